#pragma once
// The force verification procedure: the press goes through the force steps of a zone in
// three increasing series (and a fourth with decreasing forces, optional), the reference
// dynamometer's readings are taken at each step and the indication after each series, and
// the figures and the class follow (verification/figures.h).
//
// Two methods:
// - constant indicated force: at each step the press is loaded in force feedback to the
//   step's indicated force with the hand-control drive and held there (Стоп); once the force
//   has settled the operator types the reference's reading;
// - constant true force: the operator loads by hand until the reference shows the step's
//   force and records the indication with «Записать».
// After the last step of a series the press returns (by itself, or by the operator in the
// second method) and the indication is read as the series' zero once the force is off.
//
// The stepping runs in verificationStep(), after each processed measurement, on the
// exchange's beat; the window only sends the operator's commands. The operator's Return and
// АВАРИЯ act as always: in the middle of a series they interrupt the run, which resumes at
// the step it stood at («Продолжить»).
#include <optional>
#include <string>
#include <string_view>

#include "core/station.h"
#include "verification/figures.h"

namespace station {

// The texts the operator types, as the window holds them.
struct VerificationInput {
    std::string steps = "20 40 60 80 100";  // "Ступени, % шкалы"
    std::string dynamometerName;             // "Эталонный динамометр"
    std::string dynamometerNumber;           // "Заводской номер"
    std::string certificateUntil;            // "Свидетельство действительно до"
};

// The field captions the messages name.
namespace verification_fields {
inline constexpr std::string_view kSteps = "Ступени, % шкалы";
inline constexpr std::string_view kName = "Эталонный динамометр";
inline constexpr std::string_view kNumber = "Заводской номер";
inline constexpr std::string_view kCertificate = "Свидетельство действительно до";
inline constexpr std::string_view kReading = "Показание эталона, кН";
inline constexpr std::string_view kScaleError = "Ошибка шкалы модели, %";
inline constexpr std::string_view kNonLinearity = "Нелинейность модели, %";
}  // namespace verification_fields

// Reads and checks the set-up; on a fault the error beep and a message that names the field,
// and nothing.
std::optional<VerificationSetup> readVerificationSetup(Station& station, const VerificationInput& input, int zone,
                                                       verification::Method method, bool decreasingSeries);

// Starts a verification with this set-up: the zone is selected, free loading's hand control
// is chosen and accepted (refused while another test is armed), in training mode the model
// gets a dynamometer between its platens, and the first series begins. False when refused
// (the message was shown).
bool verificationStart(Station& station, const VerificationSetup& setup);

// The reference reading typed for the step waiting for it (constant indicated force):
// checked (a number, above 0, within 10 % of the indicated force) with a message naming the
// field; true when taken.
bool verificationReading(Station& station, std::string_view text);

// «Записать» (constant true force): the indication now is the step's reading.
bool verificationRecordIndicated(Station& station);

// Training mode: the reference's reading as the model's true force now, kN.
double simulatedReference(const Station& station);

// «Прервать»: the press returns and the run waits at its step. «Продолжить»: from that step.
void verificationInterrupt(Station& station);
bool verificationResume(Station& station);

// Ends the run (the window closed or a new verification): the model's dynamometer is taken out.
void verificationAbandon(Station& station);

// After each processed measurement.
void verificationStep(Station& station);

// The figures of the readings so far.
verification::Figures verificationFigures(const Station& station);

// Whether a run is under way (started, not complete, not abandoned).
bool verificationUnderWay(const Station& station);

}  // namespace station
