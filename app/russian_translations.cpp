/*
 * Puts the toolkit's standard dialogs into Russian by three independent functions that share no
 * state. The first installs the qtbase_ru translator on the application. The second wraps a file
 * dialog's model in a proxy that rewrites the size, type and date columns and the headers, and
 * sets the dialog's captions and column widths. The third widens a message box by a spacer row so
 * its title bar text is not cut.
 */
#include "russian_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>
#include <QTreeView>

namespace app {

namespace {

// The file list's columns as the toolkit's file model has them.
enum Column { Name = 0, Size = 1, Type = 2, Modified = 3 };

// The file model's columns in Russian; the names themselves pass unchanged.
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Rewrites only display text, only for columns other than the name, and only when the source
    // is a QFileSystemModel; any other model, role or column passes through unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole || index.column() == Name) {
            return QIdentityProxyModel::data(index, role);
        }
        // The file model's queries need its own index, so the proxy index is mapped back first.
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
            case Size:
                // A folder shows an empty size rather than the model's byte count.
                return files->isDir(source) ? QString() : sizeText(files->size(source));
            case Type:
                return typeText(*files, source);
            case Modified:
                // A fixed pattern instead of the locale's date, e.g. "13.12.2026 14:25".
                return files->lastModified(source).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
                case Name:
                    return QStringLiteral("Имя");
                case Size:
                    return QStringLiteral("Размер");
                case Type:
                    return QStringLiteral("Тип");
                case Modified:
                    return QStringLiteral("Изменён");
                default:
                    break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Trace: 500 gives "500 байт"; 1536 gives 1.5 KiB, so "1.5 КБ"; 5242880 gives 5120 KiB, which
    // is not under 1024, so 5.0 and "5.0 МБ". Each unit keeps one decimal.
    static QString sizeText(qint64 bytes) {
        if (bytes < 1024) return QStringLiteral("%1 байт").arg(bytes);
        const double kib = static_cast<double>(bytes) / 1024.0;
        if (kib < 1024.0) return QStringLiteral("%1 КБ").arg(kib, 0, 'f', 1);
        return QStringLiteral("%1 МБ").arg(kib / 1024.0, 0, 'f', 1);
    }

    static QString typeText(const QFileSystemModel& files, const QModelIndex& source) {
        if (files.isDir(source)) return QStringLiteral("Папка");
        const QString suffix = files.fileInfo(source).suffix();
        // "data.kvd" gives "Файл KVD"; a file with no suffix gives just "Файл".
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }
};

}  // namespace

// The translator is a child of the application, so it lives as long as the application does. The
// toolkit's translations folder is tried first and the folder beside the program second; when both
// loads fail it is deleted and nothing is installed.
bool installRussianTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(QStringLiteral("qtbase_ru"), beside)) {
        delete translator;
        return false;
    }
    // Only the texts: the locale stays as it is, so the chart's numbers keep their ".".
    QCoreApplication::installTranslator(translator);
    return true;
}

void russianFileList(QFileDialog& dialog) {
    // The dialog owns the proxy, so it is deleted with the dialog.
    dialog.setProxyModel(new RussianFileColumns(&dialog));
    // The dialog's own captions too, for a toolkit without its translation.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Перейти к:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Типы файлов:"));
    // The accept mode is read now, so a mode changed after this call keeps the caption chosen
    // here.
    dialog.setLabelText(QFileDialog::Accept, dialog.acceptMode() == QFileDialog::AcceptSave
                                                 ? QStringLiteral("Сохранить")
                                                 : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    // The columns as wide as their Russian texts ("13.12.2026 14:25" is wider than the
    // toolkit's own short date), the names in the rest, so the date is never cut.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        // Size, type and date take their text's width, and the name column takes whatever width is
        // left.
        header->setSectionResizeMode(Name, QHeaderView::Stretch);
        for (const int column : {Size, Type, Modified}) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

// The title is first given the program's display name, as the window system shows it. The text is
// then measured in the bold title-bar font plus a frame allowance. Nothing changes when the layout
// is not a grid or the box is already wide enough. Example: a 200 px title wants 360; with margins
// of 10 and 10 the spacer is 340 px wide.
void showWholeTitle(QMessageBox& box) {
    QString title = box.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.contains(program)) title += QStringLiteral(" — ") + program;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // The title bar's buttons and icon take about this much beside the text.
    constexpr int kTitleBarFrame = 160;
    const int wanted = QFontMetrics(font).horizontalAdvance(title) + kTitleBarFrame;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr || box.sizeHint().width() >= wanted) return;
    const QMargins margins = grid->contentsMargins();
    // The spacer goes into a new bottom row spanning every column, zero high, so it widens the box
    // without adding height.
    grid->addItem(new QSpacerItem(wanted - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace app
