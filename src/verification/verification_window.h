#pragma once
// The window "Поверка силоизмерителя" (menu "Параметры → Поверка силоизмерителя…"): the
// set-up of a verification, what the operator is to do now, the readings and figures as
// they come, the class, the corrections proposed for the linearizer and the protocol. It
// only sends the operator's commands to the procedure, which steps on the exchange's beat;
// it is not modal, so the main window's Return and АВАРИЯ stay at hand, and it has both
// buttons of its own as well.
#include <string>

#include "core/panel_model.h"
#include "core/station.h"
#include "verification/corrections.h"

namespace station {

#define STATION_VERIFICATION_CONTROLS(X)                                                           \
    X(cbVerZone) X(cbVerMethod) X(edVerSteps) X(cbVerDecreasing)                                   \
    X(edVerDynName) X(edVerDynNumber) X(edVerCertificate) X(btVerStart)                            \
    X(gbVerModel) X(edVerModelScale) X(edVerModelNonLin) X(btVerModelApply)                        \
    X(lbVerMessage) X(edVerReading) X(btVerReading) X(btVerSimulate) X(btVerRecord)                \
    X(btVerInterrupt) X(btVerResume) X(btVerStop) X(btVerBack) X(btVerEM)                          \
    X(memoVerTable) X(lbVerClass)                                                                  \
    X(btVerPropose) X(memoVerCorrections) X(btVerStore) X(btVerProtocol) X(btVerClose)

struct VerificationPanel {
#define STATION_VERIFICATION_MEMBER(name) Control name;
    STATION_VERIFICATION_CONTROLS(STATION_VERIFICATION_MEMBER)
#undef STATION_VERIFICATION_MEMBER
};

class VerificationWindow : public PanelModel {
public:
    explicit VerificationWindow(Station& station);

    VerificationPanel panel;

    void forEachControl(const ControlVisitor& visit) override;
    bool perform(std::string_view name) override;

    // Shows where the procedure stands: run on every display refresh of the window.
    void refresh();

    // Set once «Закрыть» was pressed: the window closes (the run, if any, is left interrupted).
    bool closed() const { return closed_; }

    void btVerStartClick();
    void btVerReadingClick();
    void btVerSimulateClick();
    void btVerModelApplyClick();
    void btVerProposeClick();
    void btVerStoreClick();
    void btVerProtocolClick();
    void btVerCloseClick();

private:
    Station& station_;
    std::optional<ProposedCorrections> proposal_;
    bool closed_ = false;
};

}  // namespace station
