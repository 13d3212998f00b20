#include "protocol_printer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

#include "records/protocol_flow.h"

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

    // Texts longer than their places move what follows them, or go onto lines of their
    // own, as they measure in their fonts on this device.
    const station::ProtocolPage laid = station::flowProtocolPage(page, [&device, perMm](const station::PageText& text) {
        const QFontMetricsF metrics(fontOf(text), &device);
        return metrics.horizontalAdvance(QString::fromStdString(text.text)) / perMm;
    });
    painter.setPen(QPen(Qt::black, at(kRuleWidthMm)));
    for (const station::PageRule& rule : laid.rules) {
        painter.drawLine(QPointF(at(rule.x1Mm), at(rule.yMm)), QPointF(at(rule.x2Mm), at(rule.yMm)));
    }
    const double sheetWidthMm = device.pageLayout().fullRect(QPageLayout::Millimeter).width();
    for (const station::PageText& text : laid.texts) {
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

QAction* previewPrintAction(QPrintPreviewDialog& preview) {
    // The preview names its print action only by its (translated) text.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() == print) return action;
    }
    return nullptr;
}

void arrangePreview(QPrintPreviewDialog& preview) {
    // Large enough to read the page: the whole free area of a small screen (1024 × 768 or
    // the like), most of a large one.
    const QScreen* screen = preview.screen() != nullptr ? preview.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        constexpr QSize kSmallScreen(1280, 800);
        if (area.width() <= kSmallScreen.width() || area.height() <= kSmallScreen.height()) {
            preview.setGeometry(area);
            preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        } else {
            preview.resize(std::min(area.width() * 4 / 5, 1400), area.height() * 9 / 10);
        }
    }
    // The page as wide as the window; the zoom box and the buttons say so.
    if (auto* fitWidth = preview.findChild<QAction*>(QStringLiteral("fitWidthAction"))) {
        fitWidth->trigger();
    } else if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) {
        pages->fitToWidth();
    }
    // "Печать" first on the toolbar, so no narrow window hides it behind the overflow arrow.
    auto* toolbar = preview.findChild<QToolBar*>();
    QAction* print = previewPrintAction(preview);
    if (toolbar != nullptr && print != nullptr && !toolbar->actions().isEmpty() &&
        toolbar->actions().front() != print) {
        QAction* first = toolbar->actions().front();
        toolbar->removeAction(print);
        toolbar->insertAction(first, print);
        toolbar->insertSeparator(first);
    }
}

void previewProtocol(const station::ProtocolPage& page, const QString& pdfFolder, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(page.title));
    printer.setPageLayout(layoutOf(page));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QString::fromStdString(page.title));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&page](QPrinter* target) { printProtocolPage(*target, page); });
    arrangePreview(preview);
    // "Печать" opens the print dialog with its "Print to File (PDF)" file in the results
    // folder, named after the journal, the record and its date (the dialog's own choice is
    // the home folder and one name for every protocol); the printer chosen stays as it is.
    const QString name = QString::fromStdString(page.fileName.empty() ? page.title : page.fileName);
    const QString pdf = QDir(pdfFolder).filePath(name + QStringLiteral(".pdf"));
    if (QAction* print = previewPrintAction(preview)) {
        QObject::disconnect(print, nullptr, &preview, nullptr);
        QObject::connect(print, &QAction::triggered, &preview, [&preview, &printer, pdf] {
            QPrintDialog dialog(&printer, &preview);
            if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
                fileName->setText(pdf);
            }
            if (dialog.exec() != QDialog::Accepted) return;
            if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) pages->print();
            preview.accept();
        });
    }
    preview.exec();
}

}  // namespace app
