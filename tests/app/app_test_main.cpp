// One QApplication for all window tests, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

#include "russian_translations.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer stops the whole process at exit to scan it, which fails now and then with
// the toolkit's own threads still running. Leaks are checked in the station-logic tests;
// the address and undefined-behaviour checks stay on here.
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
#ifdef _WIN32
        _putenv_s("QT_QPA_PLATFORM", "offscreen");
#else
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    }
    QApplication application(argc, argv);
    // The window tests see the standard dialogs as the operator does, in Russian.
    app::installRussianTranslations(application);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
