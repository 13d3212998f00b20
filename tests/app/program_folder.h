#pragma once
// A program folder of a test's own: the built images and help, a DBCustom folder, two empty
// journals made from the schema as the build makes them, and a settings file whose [CONFIG]
// section the test chooses. By default COM1 names a device that no machine has, so start-up
// fails to open it everywhere and no test touches a real line.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "journal_schema.h"
#include "main_form.h"

namespace test_support {

// The box of a start-up on the default program folder, whose COM1 names no device.
inline const QString kMissingLineBox = QStringLiteral("ошибка при попытке открыть порт связи COM1");

inline bool prepareProgramFolder(const QTemporaryDir& folder,
                                 const QByteArray& config = "LINK_PORT=COM1\r\nCOM1_DEVICE=/dev/no-such-press-line\r\n") {
    const QDir built(QStringLiteral(PRESS_PROGRAM_DIR));
    const QDir target(folder.path());
    target.mkpath(QStringLiteral("Res"));
    target.mkpath(QStringLiteral("DBCustom"));
    for (const QString& file : QDir(built.filePath(QStringLiteral("Res"))).entryList(QDir::Files)) {
        QFile::copy(built.filePath(QStringLiteral("Res/") + file), target.filePath(QStringLiteral("Res/") + file));
    }
    QFile::copy(built.filePath(QStringLiteral("TarvikVerez.html")), target.filePath(QStringLiteral("TarvikVerez.html")));
    const std::filesystem::path root(folder.path().toStdString());
    for (const station::Journal journal : {station::Journal::Gost10180, station::Journal::Gost12801}) {
        if (app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, station::journalTable(journal),
                                    root / station::journalFile(journal))) {
            return false;
        }
    }
    QFile ini(target.filePath(QStringLiteral("TarvikVerez.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        return false;
    }
    ini.write("[CONFIG]\r\n" + config);
    return true;
}

// The main window on that folder with its two timers held: ticks come only when the test
// runs them.
inline std::unique_ptr<app::TMainForm> startWindowWithTimersHeld(const QTemporaryDir& folder) {
    auto form = std::make_unique<app::TMainForm>(folder.path());
    form->platform().setTimerEnabled(station::Platform::StationTimer::Display, false);
    form->platform().setTimerEnabled(station::Platform::StationTimer::Training, false);
    form->applyPanel();
    return form;
}

}  // namespace test_support
