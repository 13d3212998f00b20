// The toolkit's file dialog as the program runs it: its list gives the type, size and date in
// Russian, whether or not the toolkit's own translation is installed.
#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "russian_translations.h"
#include "serve_events.h"

// Builds a folder holding one 1200-byte results file and one subfolder, opens the dialog on it
// after app::russianFileList, and checks that the size, type and date cells and the date header
// come out in Russian.
TEST(RussianFileList, TypeSizeAndDateOfAResultsFileAndAFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile results(folder.filePath(QStringLiteral("образец-1.kvd")));
    ASSERT_TRUE(results.open(QIODevice::WriteOnly));
    results.write(QByteArray(1200, '\0'));
    results.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("архив")));

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder.path());
    // Only the widget-based dialog has the child list view that is looked up by name below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    app::russianFileList(dialog);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* model = list->model();
    // Gives the row under the list's root whose first column shows `name`, or -1 while that entry
    // is not listed yet.
    const auto row = [&](const QString& name) {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r) {
            if (model->index(r, 0, root).data().toString() == name) return r;
        }
        return -1;
    };
    // The folder is read in the background.
    for (int i = 0; i < 100 && (row(QStringLiteral("образец-1.kvd")) < 0 || row(QStringLiteral("архив")) < 0); ++i) {
        test_support::serveEvents(20);
    }
    const int file = row(QStringLiteral("образец-1.kvd"));
    const int sub = row(QStringLiteral("архив"));
    ASSERT_GE(file, 0);
    ASSERT_GE(sub, 0);
    const QModelIndex root = list->rootIndex();
    const auto cell = [&](int r, int column) { return model->index(r, column, root).data().toString(); };
    // 1200 bytes give 1.2 to one decimal whether divided by 1000 or by 1024 (1.17).
    EXPECT_EQ(cell(file, 1), QStringLiteral("1.2 КБ"));
    EXPECT_EQ(cell(file, 2), QStringLiteral("Файл KVD"));
    // Compared with the file's own modification time, so no clock value is fixed in the test.
    EXPECT_EQ(cell(file, 3), QFileInfo(results).lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    EXPECT_EQ(cell(sub, 1), QString());
    EXPECT_EQ(cell(sub, 2), QStringLiteral("Папка"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Изменён"));
}
