// Hand tool: pictures of the three parameter dialogs as they open over a fresh program
// folder, for a look by eye (not a test). Usage:
//   dialog-snapshot <out-folder>
// writes config.png, linearizer.png, regulator.png, files-untranslated.png and files.png (the
// file dialog's list without and with the toolkit's Russian translation) and
// warning.png (a short warning box, its width printed) there.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "config_form.h"
#include "serve_events.h"
#include "lin_form.h"
#include "program_folder.h"
#include "regulator_form.h"
#include "russian_translations.h"

using test_support::serveEvents;

namespace {

bool save(QWidget& dialog, const QString& file) {
    dialog.show();
    serveEvents(300);
    return dialog.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog-snapshot <out-folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Message boxes of the start-up are answered with OK.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    answer.start(20);

    QTemporaryDir folder;
    if (!folder.isValid() || !test_support::prepareProgramFolder(folder)) return 1;
    auto form = test_support::startWindowWithTimersHeld(folder);
    station::Station& station = form->station();
    station.settings.flin10 = 12;
    station.settings.flin50 = -30;
    station.settings.flin100 = 55;
    station.settings.forceLinEnable = true;

    bool ok = true;
    {
        app::TConfigForm config(station, form.get());
        ok = save(config, out + QStringLiteral("/config.png")) && ok;
        std::printf("config %dx%d\n", config.width(), config.height());
    }
    {
        station.settings.flin10 = 12;
        station.settings.flin50 = -30;
        station.settings.flin100 = 55;
        station.settings.forceLinEnable = true;
        app::TLinForm lin(station, form.get());
        ok = save(lin, out + QStringLiteral("/linearizer.png")) && ok;
        std::printf("linearizer %dx%d\n", lin.width(), lin.height());
    }
    {
        app::TFormRegulator regulator(station, form.get());
        regulator.show();
        serveEvents(2000);  // the read of opening, which finds no controller here
        ok = save(regulator, out + QStringLiteral("/regulator.png")) && ok;
        std::printf("regulator %dx%d\n", regulator.width(), regulator.height());
    }
    {
        QFile results(folder.filePath(QStringLiteral("DBCustom/образец-1.kvd")));
        results.open(QIODevice::WriteOnly);
        results.write(QByteArray(1200, '\0'));
        results.close();
        // Without the toolkit's translation first (it may be missing), then with it.
        for (const QString& name : {QStringLiteral("files-untranslated"), QStringLiteral("files")}) {
            if (name == QStringLiteral("files")) app::installRussianTranslations(application);
            QFileDialog files(form.get(), QStringLiteral("Открыть файл результатов"),
                              folder.filePath(QStringLiteral("DBCustom")));
            app::russianFileList(files);
            files.resize(760, 420);
            ok = save(files, out + QStringLiteral("/") + name + QStringLiteral(".png")) && ok;
        }
    }
    answer.stop();  // the box below is for the picture
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), QStringLiteral("Настройки сохранены."),
                        QMessageBox::Ok, form.get());
        app::showWholeTitle(box);
        box.show();
        serveEvents(300);
        ok = box.grab().save(out + QStringLiteral("/warning.png")) && ok;
        std::printf("warning box %dx%d\n", box.width(), box.height());
    }
    return ok ? 0 : 1;
}
