// The main window's menu and status bar. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "indicator_widgets.h"
#include "laboratory_view.h"
#include "station_lock.h"
#include "verification_form.h"

namespace app {

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    // Alt with the underlined letter opens a menu: Ф, П and С, one each.
    const auto item = [](QMenu* menu, const char* name, const QString& text, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("mnFile"));
    item(file, "menuBaseOpen", QStringLiteral("Открыть Журнал"))->setShortcut(QKeySequence(Qt::Key_F5));
    // Shown while a laboratory server is named.
    item(file, "menuLabSendOld", QStringLiteral("Отправить прежние записи…"))->setVisible(false);
    file->addSeparator();
    item(file, "menuExit", QStringLiteral("Выход"));

    QMenu* param = bar->addMenu(QStringLiteral("&Параметры"));
    param->setObjectName(QStringLiteral("mnParam"));
    item(param, "menuConfig", QStringLiteral("Конфигурация..."));
    item(param, "menuControl", QStringLiteral("Параметры управления..."));
    // The force verification's window: not modal, one at a time, brought forward when open.
    connect(item(param, "menuVerification", QStringLiteral("Поверка силоизмерителя…")), &QAction::triggered, this,
            [this] {
                auto* window = findChild<TVerificationForm*>(QStringLiteral("VerificationForm"), Qt::FindDirectChildrenOnly);
                if (window == nullptr) {
                    StationAccess access;
                    window = new TVerificationForm(station(), this);
                }
                window->show();
                window->raise();
                window->activateWindow();
            });
    QMenu* zone = param->addMenu(QStringLiteral("Выбор зоны нагружения..."));
    item(zone, "mnZ1", QStringLiteral("Зона 1"), true);
    item(zone, "mnZ2", QStringLiteral("Зона 2 ( малая )"), true);
    QMenu* mode = param->addMenu(QStringLiteral("Режим работы..."));
    item(mode, "mnNormalMode", QStringLiteral("Нормальный"), true);
    item(mode, "mnModelMode", QStringLiteral("Учебный"), true);

    QMenu* help = bar->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("mnHelp"));
    item(help, "menuHelp", QStringLiteral("Помощь"))->setShortcut(QKeySequence(Qt::Key_F1));
    item(help, "menuAbout", QStringLiteral("О программе..."));
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stBar"));
    bar->setSizeGripEnabled(false);
    // The panels keep their widths; a condensed face lets the longest link text fit.
    QFont small(QStringLiteral("DejaVu Sans Condensed"), 8);
    small.setStretch(QFont::SemiCondensed);
    bar->setFont(small);
    // The panels share the bar in these proportions and give way together on a narrow
    // window.
    const int widths[] = {120, 250, 220, 230, 200};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                                        Qt::AlignHCenter};
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        // The machine's name gives way before the scale beside it.
        auto* label = makeStatusPanel(QStringLiteral("stBarPanel%1").arg(i), i == 1 ? QStringLiteral(" / Шкала=") : QString(), bar);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(widths[i] / 2);
        label->setMaximumWidth(widths[i] * 2);
        label->setAlignment(alignments[i] | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        bar->addWidget(label, widths[i]);
        statusPanels_[i] = label;
    }
    // The laboratory journal's delivery, while a laboratory server is named.
    laboratoryPanel_ = new QLabel(bar);
    laboratoryPanel_->setObjectName(QStringLiteral("stBarLaboratory"));
    laboratoryPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laboratoryPanel_->setMinimumWidth(130);
    laboratoryPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    laboratoryPanel_->setContentsMargins(3, 0, 3, 0);
    bar->addWidget(laboratoryPanel_, 260);
    laboratoryPanel_->setVisible(false);
}

}  // namespace app
