#pragma once
// The station's platform ports on Qt: the system clock, waits that keep the event loop
// turning, the system sounds and the modal message boxes.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "core/platform.h"

namespace app {

class QtPlatform : public station::Platform {
public:
    QtPlatform();

    // The window the message boxes belong to (none: they are centred on the screen).
    void setDialogParent(QWidget* parent) { dialogParent_ = parent; }

    station::DateTime now() const override;
    std::uint32_t milliseconds() const override;

    void setSerialExchangeEnabled(bool enabled) override;
    bool serialExchangeEnabled() const { return serialExchangeEnabled_; }

    void wait(int milliseconds) override;
    void processPendingEvents() override;

    void errorBeep() override;
    void questionBeep() override;
    void warningBox(const std::string& text) override;
    bool confirmBox(const std::string& text) override;

private:
    QElapsedTimer counter_;
    QPointer<QWidget> dialogParent_;
    // The serial port adapter comes later; until then the switch is only remembered.
    bool serialExchangeEnabled_ = false;
};

}  // namespace app
