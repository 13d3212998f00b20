#pragma once
// The fixture of the window tests: the real main window on a program folder of the test's
// own, its timers held so that ticks come only when the test runs them, and modal boxes
// answered and recorded.
#include <QAbstractButton>
#include <QAction>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

#include "main_form.h"
#include "modal_answerer.h"
#include "program_folder.h"

namespace test_support {

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        // A program folder of its own: the settings file is written there.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(prepareProgramFolder(folder));
        modals.expect(kMissingLineBox);
        form = startWindowWithTimersHeld(folder);
    }

    template <typename T>
    T* widget(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <typename T>
    T* widget(const char* name) {
        return widget<T>(form.get(), name);
    }

    station::Panel& panel() { return form->station().panel; }

    // Hand control as the operator sets it up: training mode keeps the link alive (so the
    // tick does not return the drive), the programme button, then the drive leaves the
    // initial position.
    void enterHandControl() {
        widget<QAction>("mnModelMode")->trigger();
        for (int i = 0; i < 5; ++i) {
            form->onTrainingTick();
        }
        ASSERT_GT(form->station().state.link.linkWatchdog, 0);
        widget<QAbstractButton>("btFREEhand")->click();
        form->onDisplayTick();
        widget<QAbstractButton>("btStop")->click();
        form->onDisplayTick();
        ASSERT_TRUE(panel().btFREEhand.down);
        ASSERT_FALSE(panel().btBack.down);
    }

    ModalAnswerer modals;
    QTemporaryDir folder;
    std::unique_ptr<app::TMainForm> form;
};

}  // namespace test_support
