/*
 * Shows the guide in a standalone text-browser window that deletes itself when closed. An existing
 * file is loaded as its source; otherwise an HTML notice naming the escaped path is shown.
 */
#include "help_window.h"

#include <QFileInfo>
#include <QUrl>

namespace app {

THelpForm::THelpForm(const QString& path, QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Tarvik Справка"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setOpenExternalLinks(false);
    resize(760, 640);
    if (QFileInfo::exists(path)) {
        setSource(QUrl::fromLocalFile(path));
    } else {
        setHtml(QStringLiteral("<p>Файл справки не найден: %1</p>").arg(path.toHtmlEscaped()));
    }
}

}  // namespace app
