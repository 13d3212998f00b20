/*
 * Builds the main window's instrument pieces as plain Qt widgets styled by hand. Both indicator
 * kinds share one style: black ground, monospaced bold face. The fitting kind shrinks its font on
 * resize. Lamps and plates are framed silver panels. Status panels elide their text through
 * elideKeepingTail().
 */
#include "indicator_widgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

namespace app {

namespace {

// Keeps the font as large as largest_ allows while widestText_ still fits inside the contents
// width.
class FittingIndicator : public QLabel {
public:
    FittingIndicator(int pointSize, QString widestText, QWidget* parent)
        : QLabel(parent), largest_(pointSize), widestText_(std::move(widestText)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Two pixels are kept spare. The loop counts down from largest_ and stops at the first
        // size that fits. If none fits, it ends with the face at 8, the last size set before the
        // loop condition fails.
        const int room = contentsRect().width() - 2;
        QFont face = font();
        int size = largest_;
        for (; size > 7; --size) {
            face.setPointSize(size);
            if (QFontMetrics(face).horizontalAdvance(widestText_) <= room) break;
        }
        // The font is set only when the size actually differs from the current one.
        if (face.pointSize() != font().pointSize()) {
            setFont(face);
        }
    }

private:
    int largest_;
    QString widestText_;
};

}  // namespace

QString elideKeepingTail(const QString& text, const QString& keepFrom, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // A tailAt of 0 means keepFrom is at the very start. A tailAt of -1 means keepFrom is absent
    // or empty. Both fall through to a plain right elision of the whole text.
    const qsizetype tailAt = keepFrom.isEmpty() ? -1 : text.indexOf(keepFrom);
    if (tailAt > 0) {
        const QString tail = text.mid(tailAt);
        const int headRoom = width - metrics.horizontalAdvance(tail);
        // The head is cut only if its room is wider than one ellipsis. For example, width 200 and
        // a tail 150 wide leave 50 pixels for the head.
        if (headRoom > metrics.horizontalAdvance(QStringLiteral("…"))) {
            return metrics.elidedText(text.left(tailAt), Qt::ElideRight, headRoom) + tail;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

namespace {

class StatusPanel : public QLabel {
public:
    StatusPanel(QString keepFrom, QWidget* parent) : QLabel(parent), keepFrom_(std::move(keepFrom)) {}

protected:
    // A text that fits is painted by QLabel as usual. Otherwise the frame and the elided text are
    // drawn here, left-aligned and centred vertically, while text() keeps the whole string.
    void paintEvent(QPaintEvent* event) override {
        const QRect room = contentsRect();
        const QFontMetrics metrics = fontMetrics();
        const QString whole = text();
        if (metrics.horizontalAdvance(whole) <= room.width()) {
            QLabel::paintEvent(event);
            return;
        }
        const QString shown = elideKeepingTail(whole, keepFrom_, metrics, room.width());
        QPainter painter(this);
        drawFrame(&painter);
        painter.drawText(room, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), shown);
    }

private:
    QString keepFrom_;
};

void styleIndicator(QLabel* label, const QString& name, int pointSize, const QColor& foreground) {
    label->setObjectName(name);
    // The monospace hint lets Qt pick another fixed-width face if DejaVu Sans Mono is not
    // installed.
    QFont font(QStringLiteral("DejaVu Sans Mono"), pointSize, QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, foreground);
    label->setPalette(palette);
    // Auto-fill makes the Window colour paint the black ground.
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(2);
    label->setContentsMargins(4, 0, 6, 0);
}

}  // namespace

QLabel* makeIndicator(const QString& name, int pointSize, const QColor& foreground, QWidget* parent) {
    auto* label = new QLabel(parent);
    styleIndicator(label, name, pointSize, foreground);
    return label;
}

QLabel* makeFittingIndicator(const QString& name, int pointSize, const QString& widestText, const QColor& foreground,
                             QWidget* parent) {
    auto* label = new FittingIndicator(pointSize, widestText, parent);
    styleIndicator(label, name, pointSize, foreground);
    return label;
}

QFrame* makeLamp(const QString& name, int width, int height, QWidget* parent) {
    auto* lamp = new QFrame(parent);
    lamp->setObjectName(name);
    lamp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lamp->setLineWidth(1);
    lamp->setFixedSize(width, height);
    QPalette palette = lamp->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    lamp->setPalette(palette);
    lamp->setAutoFillBackground(true);
    return lamp;
}

QLabel* makePlate(const QString& name, const QString& text, QWidget* parent) {
    auto* plate = new QLabel(text, parent);
    plate->setObjectName(name);
    plate->setAlignment(Qt::AlignCenter);
    plate->setFrameStyle(QFrame::Panel | QFrame::Raised);
    plate->setLineWidth(1);
    QFont font = plate->font();
    font.setBold(true);
    plate->setFont(font);
    QPalette palette = plate->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, QColor(96, 96, 96));
    plate->setPalette(palette);
    plate->setAutoFillBackground(true);
    plate->setMinimumHeight(24);
    return plate;
}

QLabel* makeStatusPanel(const QString& name, const QString& keepFrom, QWidget* parent) {
    auto* label = new StatusPanel(keepFrom, parent);
    label->setObjectName(name);
    return label;
}

QLabel* makeCaption(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    // An empty name leaves the object name unset.
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

}  // namespace app
