#pragma once
// Draws a protocol page on any paged device (the print preview's printer, a printer, a
// PDF file) at the page's own positions in millimetres from the sheet's corner, with the
// page's fonts (Arial and Courier New, or their metric twins Liberation Sans and Liberation
// Mono where those are what is installed).
#include <QString>

#include "core/protocol_page.h"

class QAction;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QWidget;

namespace app {

// Sets the device to A4 portrait with the page's margins and draws the page on it; false
// when the device cannot be painted on.
bool printProtocolPage(QPagedPaintDevice& device, const station::ProtocolPage& page);

// Writes the page into a PDF file; false when the file cannot be written.
bool writeProtocolPdf(const QString& path, const station::ProtocolPage& page);

// Shows the page in the print preview, modal, with its printing and PDF saving; a PDF file
// is offered in `pdfFolder` under the page's file name.
void previewProtocol(const station::ProtocolPage& page, const QString& pdfFolder, QWidget* parent);

// Sets a print preview out to be read: the whole free area of a small screen (most of a
// large one), the page fitted to the window's width, "Печать" first on the toolbar.
void arrangePreview(QPrintPreviewDialog& preview);
// The preview's "Печать" (its print action), or null.
QAction* previewPrintAction(QPrintPreviewDialog& preview);

}  // namespace app
