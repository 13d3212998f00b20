/*
 * Builds the modal about box: a drawn press picture, three centred lines of name and version text,
 * and a drawn load curve, side by side in one row on a white background. Both pictures are painted
 * in code onto 96 by 120 pixmaps and shown in labels owned by the dialog. The box has a fixed
 * size, is centred on the primary screen, and closes on any mouse press.
 */
#include "about_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

namespace {

// A testing press: base, two columns, crosshead, piston and a specimen between the plates.
QPixmap pressPicture() {
    QPixmap pixmap(96, 120);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor steel(70, 90, 120);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(steel);
    p.drawRect(QRectF(6, 104, 84, 12));   // base
    p.drawRect(QRectF(14, 10, 8, 94));    // columns
    p.drawRect(QRectF(74, 10, 8, 94));
    p.drawRect(QRectF(8, 6, 80, 14));     // crosshead
    p.setBrush(QColor(180, 190, 200));
    p.drawRect(QRectF(40, 20, 16, 22));   // piston
    p.drawRect(QRectF(30, 42, 36, 6));    // upper plate
    p.drawRect(QRectF(30, 88, 36, 6));    // lower plate
    // The stem between the lower plate, which ends at y 94, and the base, which starts at y 104.
    p.drawRect(QRectF(42, 94, 12, 10));
    p.setBrush(QColor(170, 170, 160));
    p.drawRect(QRectF(36, 60, 24, 28));   // specimen
    // A red arrow above the specimen: a stem from y 52 to 58 and two strokes that meet at its tip,
    // pointing down at the specimen's top at y 60.
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(QPointF(48, 52), QPointF(48, 58));
    p.drawLine(QPointF(44, 54), QPointF(48, 58));
    p.drawLine(QPointF(52, 54), QPointF(48, 58));
    return pixmap;
}

// A load curve on a small chart: rising force, the maximum and the break.
QPixmap curvePicture() {
    QPixmap pixmap(96, 120);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashDotDotLine));
    // Dashed grid lines at y 30, 50, 70 and 90.
    for (int y = 30; y <= 90; y += 20) {
        p.drawLine(14, y, 90, y);
    }
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(14, 108, 14, 14);
    p.drawLine(14, 108, 92, 108);
    QPainterPath curve(QPointF(14, 108));
    // The first segment rises from the axes' corner to the peak at (66, 26), and the second falls
    // from there to the break at (84, 70).
    curve.cubicTo(QPointF(40, 100), QPointF(50, 30), QPointF(66, 26));
    curve.cubicTo(QPointF(74, 24), QPointF(78, 40), QPointF(84, 70));
    p.setPen(QPen(QColor(220, 0, 0), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(QPen(QColor(0, 0, 200), 1.5));
    // The blue ring marks the peak where the two segments meet.
    p.drawEllipse(QPointF(66, 26), 3, 3);
    return pixmap;
}

QLabel* picture(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе..."));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // This is needed so that the white Window colour is actually painted as the dialog's
    // background.
    setAutoFillBackground(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(18);
    row->addWidget(picture(pressPicture(), this));
    auto* texts = new QVBoxLayout;
    texts->addStretch(1);
    const auto text = [this, texts](const QString& s, int size, bool bold) {
        auto* label = new QLabel(s, this);
        QFont font(QStringLiteral("DejaVu Sans"), size);
        font.setBold(bold);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        texts->addWidget(label);
    };
    text(QStringLiteral("Управляющая программа"), 11, false);
    text(QStringLiteral("\"Tarvik Voziz\""), 18, true);
    text(QStringLiteral("Версия 3.69D"), 10, false);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(picture(curvePicture(), this));

    // expandedTo keeps the larger value in each dimension, so a hint of 400 by 200 gives 480 by
    // 200.
    setFixedSize(sizeHint().expandedTo(QSize(480, 180)));
    // When no screen is present, primaryScreen is null and the box keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// A press of any button accepts the event, so it goes no further, and closes the dialog with the
// Accepted result.
void TFormAbout::mousePressEvent(QMouseEvent* event) {
    event->accept();
    accept();
}

}  // namespace app
