#pragma once
// The toolkit's own dialogs (file dialogs and their overwrite question, the print dialog and
// preview, message-box buttons) speak Russian like the rest of the program.
class QCoreApplication;

namespace app {

// Loads the toolkit's Russian translations (qtbase_ru) into the application; false when
// they are not installed, and the standard dialogs then stay in English.
bool installRussianTranslations(QCoreApplication& application);

}  // namespace app
