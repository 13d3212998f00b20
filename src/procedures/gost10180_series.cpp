/*
 * Runs a GOST 10180 series of 2, 3, 4 or 6 specimens from the panel. Accepting reads and checks
 * the lists and the mass, stores the area, coefficients and speed in the shared series state and
 * arms the run. gost10180Step then watches every measurement; when a specimen's force falls off
 * its maximum or a break is reported, it records that specimen and sends the press home by setting
 * button states. After the last specimen the run stops and calculation opens. A reject mark
 * withdraws the mean until it is calculated again, writing copies the series to the journal, and
 * clearing disarms everything and zeroes the rows.
 */
#include "procedures/gost10180_series.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/field_reading.h"
#include "core/number_text.h"
#include "core/link_types.h"
#include "measure/drive_commands.h"
#include "procedures/gost10180_rules.h"
#include "procedures/training_strengths.h"
#include "records/journal_writes.h"
#include "measure/control_press.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

namespace msg = gost10180_messages;
using namespace gost10180;

// The step waits this many test seconds under load before it looks for the end.
constexpr std::int32_t kStepFromSeconds = 2;
// A specimen has ended when the force falls this many codes below its maximum.
constexpr std::int32_t kEndFallCodes = 512;
// A loading shorter than this is not a test of the specimen: it is not recorded.
constexpr std::int32_t kShortestLoadingSeconds = 20;

using Member = Control Panel::*;
// Row k of these three arrays is specimen k+1; all three must stay in the same order, because
// every loop indexes them together by row.
constexpr std::array<Member, kMaxSpecimens> kForceFields = {&Panel::stRezF1, &Panel::stRezF2, &Panel::stRezF3,
                                                            &Panel::stRezF4, &Panel::stRezF5, &Panel::stRezF6};
constexpr std::array<Member, kMaxSpecimens> kStrengthFields = {&Panel::stRezR1, &Panel::stRezR2, &Panel::stRezR3,
                                                               &Panel::stRezR4, &Panel::stRezR5, &Panel::stRezR6};
constexpr std::array<Member, kMaxSpecimens> kRejectBoxes = {&Panel::brak1, &Panel::brak2, &Panel::brak3,
                                                            &Panel::brak4, &Panel::brak5, &Panel::brak6};

// Force, strength and reject box of one row are always enabled or disabled together.
void enableRow(Panel& p, std::size_t row, bool enabled) {
    (p.*kForceFields[row]).enabled = enabled;
    (p.*kStrengthFields[row]).enabled = enabled;
    (p.*kRejectBoxes[row]).enabled = enabled;
}

// A list's choice, or nothing (after the message naming the list) when none of its items
// is chosen.
template <std::size_t N>
std::optional<int> chosenItem(Station& station, const Control& list, const std::array<std::string_view, N>& items,
                              std::string_view caption) {
    // A negative index or one past the item table refuses with kList followed by the list's
    // caption.
    if (list.itemIndex < 0 || list.itemIndex >= static_cast<int>(items.size())) {
        station.platform.errorBeep();
        station.platform.warningBox(std::string(msg::kList) + std::string(caption));
        return std::nullopt;
    }
    return list.itemIndex;
}

template <std::size_t N>
std::string itemText(const Control& list, const std::array<std::string_view, N>& items) {
    // An index out of range gives an empty text, so writing a record never fails on an unset list.
    if (list.itemIndex < 0 || list.itemIndex >= static_cast<int>(items.size())) {
        return {};
    }
    return std::string(items[static_cast<std::size_t>(list.itemIndex)]);
}

void refuse(Station& station, std::string_view message) {
    station.platform.errorBeep();
    station.platform.warningBox(std::string(message));
}

struct Accepted {
    SetUp setUp;
    int count = 0;
};

// Reads and checks the whole set-up; nothing is changed while it reads.
std::optional<Accepted> readSetUp(Station& station) {
    // The lists are checked in order and the first failure stops the reading, so only one message
    // shows and nothing later is checked.
    const Panel& p = station.panel;
    const auto kind = chosenItem(station, p.cbGOSTtest, kTestKinds, "Вид");
    if (!kind) return std::nullopt;
    const auto shape = chosenItem(station, p.cbGOSTshape, kShapes, "Форма");
    if (!shape) return std::nullopt;
    const auto size = chosenItem(station, p.cbGOSTsize, kSizes, "Размер, мм");
    if (!size) return std::nullopt;
    const auto moisture = chosenItem(station, p.cbGOSTvlaga, kMoistures, "Влажность, %");
    if (!moisture) return std::nullopt;
    const auto concrete = chosenItem(station, p.cbGOSTbeton, kConcretes, "Тип");
    if (!concrete) return std::nullopt;
    const auto count = chosenItem(station, p.cbGOSTnum, kCounts, "Кол-во образцов");
    if (!count) return std::nullopt;

    const auto mass = readIntegerField(station, p.edGOSTmassa);
    // A mass that does not read as an integer stops the reading here; no message is added at this
    // point.
    if (!mass) return std::nullopt;
    // Below 100 g the mass is refused.
    if (*mass < kMinMassGrams) {
        refuse(station, msg::kMass);
        return std::nullopt;
    }
    Accepted a;
    a.setUp.kind = static_cast<TestKind>(*kind);
    a.setUp.shape = static_cast<Shape>(*shape);
    a.setUp.sizeIndex = *size;
    a.setUp.moistureIndex = *moisture;
    a.setUp.concrete = static_cast<Concrete>(*concrete);
    a.setUp.massGrams = *mass;
    // The count is the first character of the chosen item taken as a digit: an item starting with
    // '4' gives 4. Any other result, including 5, is refused below.
    a.count = kCounts[static_cast<std::size_t>(*count)][0] - '0';
    if (a.count != 2 && a.count != 3 && a.count != 4 && a.count != 6) {
        refuse(station, msg::kCount);
        return std::nullopt;
    }
    return a;
}

// The buttons of the menu and the thresholds, locked by Start, open again once the press
// is at rest with no specimen left to load.
void unlockDriveSettings(Panel& p) {
    p.mnParam.enabled = true;
    p.edAUTOSTOP.enabled = true;
    p.edAUTOSTOPLen.enabled = true;
}

void showRecordedRows(Station& station) {
    const Gost10180State& g = station.state.gost10180;
    Panel& p = station.panel;
    // Only rows 0 through specimenIndex-1 hold results, and there are never more than six.
    for (int j = 0; j < g.specimenIndex && j < kMaxSpecimens; ++j) {
        const auto row = static_cast<std::size_t>(j);
        (p.*kForceFields[row]).text = formatNumber("%8.2f", g.specimenFmax[row]);
        (p.*kStrengthFields[row]).text = formatNumber("%8.1f", g.specimenStrength[row]);
    }
}

Coefficients coefficientsOf(const Gost10180State& g) { return {g.alfa, g.gamma, g.kw}; }

void recordSpecimen(Station& station, double fmax) {
    StationState& st = station.state;
    Gost10180State& g = st.gost10180;
    Panel& p = station.panel;
    // A specimen beyond the series' count is ignored, so the result arrays are never written past
    // it.
    if (g.specimenIndex >= g.specimenCount || g.specimenIndex >= kMaxSpecimens) {
        return;
    }
    const auto k = static_cast<std::size_t>(g.specimenIndex);
    g.specimenFmax[k] = fmax;
    // The curve is whatever samples the measurement holds at the moment the end is detected.
    g.specimenCurves[k] = curveFromSamples(st.measure.samples, st.measure.sampleCount);
    g.specimenStrength[k] = specimenStrength(g.splitting ? TestKind::Splitting : TestKind::Compression,
                                             coefficientsOf(g), g.specimenArea, fmax);
    g.specimenIndex = static_cast<int>(k) + 1;
    // Reaching the count ends the run: with testRunning false, gost10180Step does nothing more,
    // and calculation and the database menu open.
    if (g.specimenIndex == g.specimenCount) {
        st.run.testRunning = false;
        st.run.testComplete = true;
        p.btGOSTcalculate.enabled = true;
        p.mnDB.enabled = true;
        unlockDriveSettings(p);
        showDriveHint(p, kGost10180Complete);
    }
    showRecordedRows(station);
}

}  // namespace

void btGOSTnewClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    // Once a series is accepted this button stays disabled until "Сброс", so a second click
    // changes nothing.
    if (!p.btGOSTnew.enabled) {
        return;  // a series is armed, or done and not yet cleared
    }
    const auto accepted = readSetUp(station);
    if (!accepted) {
        return;
    }
    const SetUp& setUp = accepted->setUp;
    // Area, coefficients and speed are worked out before any state changes, so a refusal below
    // leaves the previous series untouched.
    const double area = specimenArea(setUp.shape, setUp.sizeIndex);
    const Coefficients c = coefficients(setUp);
    const std::int32_t speed = loadingSpeed(setUp.kind, area);
    // The speed goes from N/s to kN/s with two decimals: 6000 becomes "6.00".
    const std::string speedText = formatNumber("%4.2f", speed * 0.001);
    // The drive is set from the speed as shown.
    if (st.zone.forceFullScale <= 0) {
        refuse(station, msg::kFullScale);
        return;
    }
    // The set-point is taken from the text read back, so the drive receives the same rounded speed
    // that is shown; a speed that does not fit 16 bits is refused.
    if (!forceSetPoint(readLenientDecimal(speedText), st.zone.forceFullScale)) {
        refuse(station, msg::kSpeed);
        return;
    }

    st.run.testComplete = false;
    st.run.specimenBroken = false;
    Gost10180State& g = st.gost10180;
    g.specimenCount = accepted->count;
    g.specimenIndex = 0;
    g.humidityIndex = setUp.moistureIndex;
    g.splitting = setUp.kind == TestKind::Splitting;
    g.cellular = setUp.concrete == Concrete::Cellular;
    g.specimenArea = area;
    st.procedure.specimenArea = area;
    g.alfa = c.alfa;
    g.gamma = c.gamma;
    g.kw = c.kw;
    g.loadingSpeed = speed;
    // Results are emptied so that values from an earlier series cannot reach the journal in unused
    // rows.
    g.specimenFmax = {};
    g.specimenCurves = {};
    g.specimenStrength = {};
    g.seriesStrength = 0;

    // Only the rows of the chosen count are enabled; the rest stay as "Сброс" left them.
    for (std::size_t row = 0; row < static_cast<std::size_t>(g.specimenCount); ++row) {
        enableRow(p, row, true);
    }
    p.stSetSpeed.text = speedText;
    showDriveSetPoint(station.state.drive, p, speedText);
    p.stGOSTgamma.text = formatNumber("%3.2f", g.gamma);
    p.stGOSTalfa.text = formatNumber("%3.2f", g.alfa);
    p.stGOSTkw.text = formatNumber("%3.2f", g.kw);
    // With the clock at zero, the step again waits kStepFromSeconds before it tests for an end.
    st.run.testSeconds = 0;

    st.run.testRunning = true;
    st.run.recordingEnabled = true;
    station.model.expectSpecimen(gost10180TrainingSpecimen());
    p.btGOSTclear.enabled = true;
    p.btGOSTnew.enabled = false;
    p.gbGOSTset.enabled = false;
    p.mnDB.enabled = false;
    p.btGOSTWrite.enabled = false;
    p.lbDriveHint.visible = false;  // what Start waited for is done
}

void btGOSTclearClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    // Nothing would watch a loading specimen once the series is disarmed: the press goes
    // home first.
    if (p.btPlay.down) {
        press(station, &Panel::btBack, btBackClick);
    }
    p.btGOSTWrite.enabled = false;
    p.btGOSTcalculate.enabled = false;
    st.run.recordingEnabled = false;
    st.run.testRunning = false;
    st.run.seriesInterrupted = false;
    st.run.specimenBroken = false;
    p.lbDriveHint.visible = false;  // whatever it said belonged to the series cleared

    // All six rows are zeroed and disabled, whatever the count was.
    for (std::size_t row = 0; row < kMaxSpecimens; ++row) {
        (p.*kForceFields[row]).text = "0";
        (p.*kStrengthFields[row]).text = "0";
        (p.*kRejectBoxes[row]).down = false;
        enableRow(p, row, false);
    }
    st.gost10180.specimenIndex = 0;
    st.gost10180.specimenCount = 0;
    st.gost10180.specimenCurves = {};

    p.stGOSTalfa.text = "1.0";
    p.stGOSTgamma.text = "1.0";
    p.stGOSTkw.text = "1.0";
    p.stRezRaver.text = "0";
    st.run.testSeconds = 0;
    p.stSetSpeed.text = "0.0";
    showDriveSetPoint(station.state.drive, p, "0.0");

    st.run.testComplete = false;
    p.btGOSTclear.enabled = false;
    p.btGOSTnew.enabled = true;
    p.gbGOSTset.enabled = true;
    p.mnDB.enabled = true;

    // The maxima are zeroed because the step's end test compares each force against forceMaxCode.
    st.measure.forceMaxCode = 0;
    st.measure.deformationAtMaxCode = 0;
    st.measure.forceMax = 0;
    st.measure.deformationAtMax = 0;
    p.stFMAXind.text = "0";
    p.stDMAXind.text = "0";

    // While the press is loading, the settings stay locked.
    if (!p.btPlay.down) {
        unlockDriveSettings(p);
    }
}

void btGOSTcalculateClick(Station& station) {
    Gost10180State& g = station.state.gost10180;
    Panel& p = station.panel;
    if (!p.btGOSTcalculate.enabled) {
        return;
    }
    // Only recorded rows count; a mark on a row not yet tested is ignored.
    const auto tested = static_cast<std::size_t>(std::min(g.specimenIndex, kMaxSpecimens));
    std::vector<double> strengths(g.specimenStrength.begin(), g.specimenStrength.begin() + tested);
    std::vector<bool> rejected;
    for (std::size_t row = 0; row < tested; ++row) {
        rejected.push_back((p.*kRejectBoxes[row]).down);
    }
    // Example: 32, 30 and 28 MPa with the 28 marked leave two usable, and the largest two average
    // to 31.
    const auto mean = seriesStrength(strengths, rejected, g.cellular);
    if (!mean) {
        // A rejected series has no strength: nothing stays on screen, or in the journal,
        // that contradicts the marks.
        g.seriesStrength = 0;
        p.stRezRaver.text = "0";
        p.btGOSTWrite.enabled = false;
        refuse(station, msg::kRejected);
        return;
    }
    g.seriesStrength = *mean;
    p.stRezRaver.text = formatNumber("%8.3f", g.seriesStrength);
    // Writing is offered only after a successful calculation; a new mark or "Сброс" withdraws it.
    p.btGOSTWrite.enabled = true;
}

void btGOSTWriteClick(Station& station) {
    const Gost10180State& g = station.state.gost10180;
    const Panel& p = station.panel;
    Gost10180Series series;
    // The record takes the lists' texts at the time of writing, not indices.
    series.testKind = itemText(p.cbGOSTtest, kTestKinds);
    series.castingDate = p.edGOSTdate.text;
    series.specimenCount = itemText(p.cbGOSTnum, kCounts);
    series.marking = p.edGOSTseria.text;
    series.concreteType = itemText(p.cbGOSTbeton, kConcretes);
    series.concreteGrade = p.edGOSTmarka.text;
    series.specimenShape = itemText(p.cbGOSTshape, kShapes);
    series.specimenSize = itemText(p.cbGOSTsize, kSizes);
    series.moisture = itemText(p.cbGOSTvlaga, kMoistures);
    series.specimenArea = g.specimenArea;
    for (std::size_t row = 0; row < kMaxSpecimens; ++row) {
        series.rejected[row] = (p.*kRejectBoxes[row]).down;
    }
    // All six rows are copied; rows not tested hold the zeros set at acceptance.
    series.maximalForce = g.specimenFmax;
    series.strength = g.specimenStrength;
    series.curves = g.specimenCurves;
    series.seriesStrength = g.seriesStrength;
    writeGost10180Record(station, series);
}

void brakClick(Station& station) {
    Panel& p = station.panel;
    p.btGOSTWrite.enabled = false;
    // The mean shown no longer matches the marks: it is withdrawn until "Расчитать", and
    // "Расчитать" is offered again once every specimen is recorded.
    station.state.gost10180.seriesStrength = 0;
    p.stRezRaver.text = "0";
    const Gost10180State& g = station.state.gost10180;
    // Calculation is offered again only when every specimen of an accepted series is recorded.
    p.btGOSTcalculate.enabled = g.specimenCount > 0 && g.specimenIndex >= g.specimenCount;
}

void gost10180Step(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    const Gost10180State& g = st.gost10180;
    // Nothing is checked until a run is armed and has lasted at least 2 test seconds.
    if (!st.run.testRunning || st.run.testSeconds < kStepFromSeconds) {
        return;
    }
    // The force code of the last measurement, already linearized.
    const std::int32_t forceNow = st.measure.forceCode;
    // Example: with a maximum of 10000 codes, a force of 9400 falls by 600 > 512 and ends the
    // specimen; a reported break ends it at any force.
    const bool ended = st.measure.forceMaxCode - forceNow > kEndFallCodes || st.run.breakReported;
    if (!ended) {
        return;
    }
    // The maximum in codes times forceScale gives the force that recordSpecimen uses as kN.
    const double fmax = st.measure.forceMaxCode * st.zone.forceScale;
    // The maxima are reset before the next specimen so its end is judged against its own peak.
    st.measure.forceMaxCode = 0;
    st.measure.deformationAtMaxCode = 0;
    st.measure.deformationZeroSet = false;
    // A loading under 20 s leaves specimenIndex unchanged, so the same row is tested again.
    if (st.run.testSeconds >= kShortestLoadingSeconds) {
        recordSpecimen(station, fmax);
    } else {
        showDriveHint(p, "нагружение " + std::to_string(st.run.testSeconds) + " с — короче " +
                             std::to_string(kShortestLoadingSeconds) + " с, образец не засчитан; повторите образец №" +
                             std::to_string(g.specimenIndex + 1));
    }
    // The clock restarts so the next specimen again waits 2 s, and its length is counted from
    // zero.
    st.run.testSeconds = 0;
    // Home, by the buttons' states alone: Return's own action would disarm the series.
    p.btBack.down = true;
    p.btPlay.down = false;
    p.btStop.down = false;
    // The pending command lets the new button states reach the drive.
    st.link.pendingDriveCommand = true;
    st.run.specimenBroken = true;
}

}  // namespace station
