/*
 * Carries each reply through the station. takeReply stores it, the reply interval is recorded, and
 * only a reply that carries a measurement goes on to the measurement pipeline, which calls the
 * programme step, and then to autoStopLimits. The training timer feeds the model's replies through
 * this same path.
 */
#include "station/exchange_step.h"

#include "link/exchange.h"
#include "link/training_mode.h"
#include "measure/drive_commands.h"
#include "measure/measurement_pipeline.h"
#include "procedures/free_loading.h"
#include "procedures/gost12801_run.h"
#include "procedures/gost10180_series.h"
#include "verification/procedure.h"

namespace station {

void processReply(Station& station, const Reply& reply) {
    const bool measured = takeReply(station, reply);
    // Every reply, measurement or not, counts in the reply-interval figures.
    recordReplyInterval(station.state.measure, station.state.measure.lastReplyTime);
    if (!measured) {
        return;
    }
    // The programme step is handed over as a callback, so the pipeline decides where in its work
    // the step runs. autoStopLimits follows and sees the state that the step left behind.
    processMeasurement(station.state, station.panel, station.settings, station.chart,
                       [&station] { runTestProgramStep(station); });
    autoStopLimits(station);
}

void runTestProgramStep(Station& station) {
    switch (station.state.run.testProgram) {
        case TestProgram::FreeLoading:
            freeLoadingStep(station);
            break;
        case TestProgram::Gost10180:
            gost10180Step(station);
            break;
        case TestProgram::Gost12801:
            gost12801Step(station);
            break;
        // With no programme selected, only the verification step below runs.
        case TestProgram::None:
            break;
    }
    // A force verification steps on the same beat, over free loading's hand control.
    verificationStep(station);
}

void trainingTick(Station& station) {
    // The model yields a reply only on some ticks. On the other ticks nothing reaches
    // processReply.
    if (const auto reply = trainingModelTick(station)) {
        processReply(station, *reply);
    }
}

}  // namespace station
