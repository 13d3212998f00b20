// Built only for Windows (tests/app/windows_tests.cmake); its name keeps it out of the Linux
// window tests, which take every *_test.cpp. The Windows counterparts of the POSIX parts:
// the port thread's priority and file paths with Cyrillic names.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "journal_schema.h"
#include "native_path.h"
#include "qt_path.h"
#include "realtime_priority.h"

namespace {

TEST(WindowsPriority, TheExchangeThreadIsTimeCriticalWhileItRunsAndNormalAfter) {
    int during = 0;
    int after = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        app::setTimeCritical(true);
        during = ::GetThreadPriority(::GetCurrentThread());
        app::setTimeCritical(false);
        after = ::GetThreadPriority(::GetCurrentThread());
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(5000));
    EXPECT_EQ(during, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(after, THREAD_PRIORITY_NORMAL);
}

// A folder and files named in Cyrillic: a path made from Qt's name reaches the same file as
// Qt, a journal is made there from the schema, and messages carry the name as UTF-8.
TEST(WindowsPaths, CyrillicFolderAndFileNamesReachTheSameFilesAsQt) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = QDir(root.path()).filePath(QStringLiteral("Испытания бетона"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString results = QDir(folder).filePath(QStringLiteral("Результаты №1.csv"));

    const std::filesystem::path path = app::pathFromQString(results);
    std::ofstream(path, std::ios::binary) << "сила;перемещение\n";
    QFile file(results);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "a path from Qt's name missed the file";
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("сила;перемещение\n"));
    EXPECT_EQ(QDir::cleanPath(app::qStringFromPath(path)), QDir::cleanPath(results));
    EXPECT_NE(app::utf8Path(path).find("Результаты №1.csv"), std::string::npos);

    const std::filesystem::path journal = app::pathFromQString(QDir(folder).filePath(QStringLiteral("Журнал.db")));
    const auto failure = app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "dbTest", journal);
    EXPECT_FALSE(failure.has_value()) << *failure;
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Журнал.db"))));
    EXPECT_FALSE(std::filesystem::exists(app::withSuffix(journal, ".new")));
}

}  // namespace
