#pragma once
// The main menu's commands and the main window's own key command. The dialogs, the help
// viewer and the notes window belong to the platform; these commands decide when they are
// shown and what follows when they close.
#include "core/station.h"

namespace station {

// "Открыть Журнал" (F5): on the free-loading tab the notes window is shown when hidden and
// hidden when shown; on the other tabs it is hidden. The application shows or hides the
// window after the state's notesWindowVisible.
void menuBaseOpenClick(Station& station);

// The operator closed the notes window with its own close button: it counts as hidden, so
// the next F5 shows it again.
void noteFormClosed(Station& station);

// "Выход": closes the main window; the close sequence runs from its close event.
void menuExitClick(Station& station);

// "Конфигурация...": the configuration dialog; when LINK_PORT has changed the new port is
// selected; then the action of the active zone's menu item applies the (new) scales and the
// default auto-stop thresholds.
void menuConfigClick(Station& station);

// "Параметры управления...": the regulator parameters dialog.
void menuControlClick(Station& station);

// "Помощь" (F1): the help file, unless a help viewer showing it is already open.
void menuHelpClick(Station& station);

// "О программе...": the about box.
void menuAboutClick(Station& station);


}  // namespace station
