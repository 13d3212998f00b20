/*
 * Switches between the serial controller and the built-in model, and lets the model answer the
 * station's requests in training mode. The menu handlers flip the exclusive mode items and the
 * serial exchange. trainingModelTick then steps the model on four ticks of five and answers a
 * freshly composed request on the fifth.
 */
#include "link/training_mode.h"

#include "link/exchange.h"

namespace station {

void mnModelModeClick(Station& station) {
    Panel& panel = station.panel;
    if (panel.mnModelMode.down) {
        return;
    }
    panel.mnModelMode.down = true;
    panel.mnNormalMode.down = false;
    station.platform.setSerialExchangeEnabled(false);
    station.platform.wait(100);
    // Reset together with the pending drive command, so the model's first answer comes five ticks
    // on. Unless a regulator job is pending, that answer is to a drive command carrying the
    // current panel state.
    station.state.link.trainingTick = 0;
    station.model.enterTrainingMode();
    station.state.link.trainingMode = true;
    station.state.link.pendingDriveCommand = true;
}

void mnNormalModeClick(Station& station) {
    Panel& panel = station.panel;
    if (panel.mnNormalMode.down) {
        return;
    }
    panel.mnNormalMode.down = true;
    panel.mnModelMode.down = false;
    // From here on, trainingModelTick returns nothing.
    station.state.link.trainingMode = false;
    station.platform.wait(100);
    station.platform.setSerialExchangeEnabled(true);
}

std::optional<Reply> trainingModelTick(Station& station) {
    ExchangeState& link = station.state.link;
    if (!link.trainingMode) {
        return std::nullopt;
    }
    // The procedure's specimen is loaded only while a GOST series is armed.
    const RunState& run = station.state.run;
    station.model.procedureRunning(run.testRunning && (run.testProgram == TestProgram::Gost10180 ||
                                                       run.testProgram == TestProgram::Gost12801));
    ++link.trainingTick;
    if (link.trainingTick != 5) {
        station.model.step(station.state.run.testSeconds);
        return std::nullopt;
    }
    link.trainingTick = 0;
    const RequestFrame& request = composeRequest(station);
    station.model.intake(request.subCommand(), link.controlWord, station.state.run.testSeconds);
    const auto& modelReply = station.model.reply();
    Reply reply;
    reply.code = modelReply.code;
    if (modelReply.code == kPoll) {
        // The payload is a span into the model's own measurement, so it must be taken before the
        // model's next step. Other replies carry their code alone.
        reply.payload = modelReply.measurement;
    }
    return reply;
}

}  // namespace station
