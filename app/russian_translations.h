#pragma once
// The toolkit's own dialogs (file dialogs and their overwrite question, the print dialog and
// preview, message-box buttons) speak Russian like the rest of the program, and show their
// titles whole.
class QCoreApplication;
class QFileDialog;
class QMessageBox;

namespace app {

// Loads the toolkit's Russian translations (qtbase_ru) into the application, from the
// toolkit's folder or else from "translations" beside the program; false when there are
// none, and the standard dialogs' own texts then stay in English.
bool installRussianTranslations(QCoreApplication& application);

// The file list of the toolkit's file dialog in Russian whatever is installed: the type
// ("Папка", "Файл KVD"), the size in байт/КБ/МБ, the date as 13.12.2026 14:25 and the
// column titles, with the dialog's own captions and buttons. (The type and date otherwise
// come from the system's type database and locale, untranslated.) Call once the accept mode
// is set, before the dialog runs.
void russianFileList(QFileDialog& dialog);

// Widens a message box so that its whole title fits the title bar, where the window system
// adds the program's name after it: a short text otherwise makes a box so narrow that the
// title is cut ("Внимание …oziz v3.69D"). Call once its text and buttons are set.
void showWholeTitle(QMessageBox& box);

}  // namespace app
