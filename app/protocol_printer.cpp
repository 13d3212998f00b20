#include "protocol_printer.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace app {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kRuleWidthMm = 0.2;

// The page's font, with the Liberation face of the same metrics behind it.
QFont fontOf(const station::PageText& text) {
    QFont font;
    const QString family = QString::fromStdString(text.font);
    const QString twin = family == QLatin1String("Courier New") ? QStringLiteral("Liberation Mono")
                                                                 : QStringLiteral("Liberation Sans");
    font.setFamilies({family, twin});
    font.setPointSizeF(text.points);
    font.setBold(text.bold);
    font.setItalic(text.italic);
    return font;
}

QPageLayout layoutOf(const station::ProtocolPage& page) {
    const station::PageMargins& m = page.margins;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(m.leftMm, m.topMm, m.rightMm, m.bottomMm), QPageLayout::Millimeter);
}

}  // namespace

bool printProtocolPage(QPagedPaintDevice& device, const station::ProtocolPage& page) {
    device.setPageLayout(layoutOf(page));
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // The painter starts at the corner of the printable area; the page's positions are
    // from the corner of the sheet.
    const int dpi = device.logicalDpiX();
    const QRect paintArea = device.pageLayout().paintRectPixels(dpi);
    const QRect sheet = device.pageLayout().fullRectPixels(dpi);
    painter.translate(sheet.topLeft() - paintArea.topLeft());
    const double perMm = dpi / kMmPerInch;
    const auto at = [perMm](double mm) { return mm * perMm; };

    painter.setPen(QPen(Qt::black, at(kRuleWidthMm)));
    for (const station::PageRule& rule : page.rules) {
        painter.drawLine(QPointF(at(rule.x1Mm), at(rule.yMm)), QPointF(at(rule.x2Mm), at(rule.yMm)));
    }
    const double sheetWidthMm = device.pageLayout().fullRect(QPageLayout::Millimeter).width();
    for (const station::PageText& text : page.texts) {
        const QFont font = fontOf(text);
        painter.setFont(font);
        const double height = painter.fontMetrics().height();
        int flags = Qt::AlignTop | Qt::TextSingleLine;
        flags |= text.align == station::TextAlign::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
        double width = at(text.widthMm);
        if (text.widthMm <= 0) {
            // As wide as its text: up to the sheet's edge, and never cut.
            width = at(sheetWidthMm - text.xMm);
            flags |= Qt::TextDontClip;
        }
        painter.drawText(QRectF(at(text.xMm), at(text.yMm), width, height), flags, QString::fromStdString(text.text));
    }
    return painter.end();
}

bool writeProtocolPdf(const QString& path, const station::ProtocolPage& page) {
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Tarvik Voziz v3.69D"));
    writer.setTitle(QString::fromStdString(page.title));
    writer.setResolution(600);
    return printProtocolPage(writer, page);
}

void previewProtocol(const station::ProtocolPage& page, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(page.title));
    printer.setPageLayout(layoutOf(page));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QString::fromStdString(page.title));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&page](QPrinter* target) { printProtocolPage(*target, page); });
    preview.exec();
}

}  // namespace app
