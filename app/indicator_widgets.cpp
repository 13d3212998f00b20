#include "indicator_widgets.h"

#include <QFont>
#include <QPalette>

namespace app {

QLabel* makeIndicator(const QString& name, int pointSize, const QColor& foreground, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("DejaVu Sans Mono"), pointSize, QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, foreground);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(2);
    label->setContentsMargins(4, 0, 6, 0);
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

QLabel* makeCaption(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

}  // namespace app
