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
#include <cmath>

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

// A label of an axis: as many decimals as its step needs.
QString axisLabel(double value, double step) {
    int decimals = 0;
    while (decimals < 4 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

// A specimen's chart: its title over a framed plot with grid, labels and axis titles, and
// the curve as a line clipped to the plot.
void drawChart(QPainter& painter, const station::PageChart& chart, double perMm) {
    const auto at = [perMm](double mm) { return mm * perMm; };
    QFont labelFont;
    labelFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    labelFont.setPointSizeF(7);
    QFont titleFont = labelFont;
    titleFont.setPointSizeF(9);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(at(chart.xMm), at(chart.yMm), at(chart.widthMm), at(5)), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(chart.title));
    // The plot leaves room for the labels on the left and below.
    const QRectF plot(at(chart.xMm + 14), at(chart.yMm + 6), at(chart.widthMm - 16), at(chart.heightMm - 18));
    const station::PageAxis& ax = chart.x;
    const station::PageAxis& ay = chart.y;
    const double spanX = ax.maximum - ax.minimum;
    const double spanY = ay.maximum - ay.minimum;
    if (!(spanX > 0) || !(spanY > 0)) return;
    const auto px = [&](double x) { return plot.left() + (x - ax.minimum) / spanX * plot.width(); };
    const auto py = [&](double y) { return plot.bottom() - (y - ay.minimum) / spanY * plot.height(); };
    painter.setFont(labelFont);
    const double lineHeight = painter.fontMetrics().height();
    QPen grid(QColor(170, 170, 170), at(0.1));
    const auto ticks = [](const station::PageAxis& axis) {
        std::vector<double> out;
        if (!(axis.step > 0)) return out;
        const double first = std::ceil(axis.minimum / axis.step - 1e-9) * axis.step;
        for (double v = first; v <= axis.maximum + axis.step * 1e-9 && out.size() < 60; v += axis.step) out.push_back(v);
        return out;
    };
    for (double v : ticks(ax)) {
        painter.setPen(grid);
        painter.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(px(v) - at(8), plot.bottom() + at(0.5), at(16), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, axisLabel(v, ax.step));
    }
    for (double v : ticks(ay)) {
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - at(13), py(v) - lineHeight / 2, at(12), lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, axisLabel(v, ay.step));
    }
    painter.setPen(QPen(Qt::black, at(0.2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.drawText(QRectF(plot.left(), plot.bottom() + at(0.5) + lineHeight, plot.width(), lineHeight),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(ax.title));
    painter.save();
    painter.translate(at(chart.xMm), plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(ay.title));
    painter.restore();
    if (chart.points.empty()) return;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(chart.points.size()));
    for (const station::PageChart::Point& p : chart.points) line.append(QPointF(px(p.x), py(p.y)));
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(QPen(chart.rejected ? QColor(170, 0, 0) : QColor(0, 0, 200), at(0.3)));
    painter.drawPolyline(line);
    painter.restore();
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
    const auto drawTexts = [&](const std::vector<station::PageText>& texts) {
        for (const station::PageText& text : texts) {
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
            painter.drawText(QRectF(at(text.xMm), at(text.yMm), width, height), flags,
                             QString::fromStdString(text.text));
        }
    };
    drawTexts(laid.texts);
    for (const station::PageSheet& sheet : page.sheets) {
        if (!device.newPage()) return false;
        drawTexts(sheet.texts);
        for (const station::PageChart& chart : sheet.charts) {
            drawChart(painter, chart, perMm);
        }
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
