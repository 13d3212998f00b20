/*
 * Turns the choices on the GOST 12801 tab into an armed series. cbType12801Change refills the
 * size, speed and temperature lists from the kind table. "Принять" first runs checkSetUp, which
 * reads and checks everything into a SetUp without touching state. Only then does take write the
 * kind letter, dimensions, span and temperature into Gost12801State, show the drive set-point and
 * set the run flags. "Сброс" returns a loading press, clears the flags, rows and maxima, and
 * unlocks the set-up.
 */
#include "procedures/gost12801_setup.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/field_reading.h"
#include "core/number_text.h"
#include "measure/chart_commands.h"
#include "procedures/training_strengths.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

namespace msg = gost12801_messages;

// chosenKind reads this table directly by cbType12801's item index, so its order is the list's
// order. Empty speed or temperature strings are dropped by fill; for example 'r' offers 3 and 50
// mm/min but only 0 °C.
constexpr std::array<Gost12801Kind, 5> kKinds = {{
    {kGost12801KindNames[0], 's', false, {"3", ""}, {"0", "+20", "+50"}, "R,МПа"},
    {kGost12801KindNames[1], 'r', false, {"3", "50"}, {"0", "", ""}, "R,МПа"},
    {kGost12801KindNames[2], 'i', true, {"3", ""}, {"+20", "", ""}, "R,МПа"},
    {kGost12801KindNames[3], 'c', false, {"50", ""}, {"+50", "", ""}, "А,Дж"},
    {kGost12801KindNames[4], 'm', false, {"50", ""}, {"+50", "", ""}, "А,Дж"},
}};

constexpr std::array<std::string_view, 3> kCylinderSizes = {"50,5 х 50,5 мм", "71,4 х 71,4 мм", "101 х 101 мм"};
constexpr std::array<std::string_view, 2> kPrismSizes = {"160х40х40 мм", "400х100х100 мм"};

struct Dimensions {
    double s;  // cm²
    double d;  // mm
    double h;  // mm
    double b;  // mm
};
// Entries follow the order of kCylinderSizes, so a size item's index picks its row; b is 0 because
// only bending reads it.
constexpr std::array<Dimensions, 3> kCylinders = {{{20, 50.5, 50.5, 0}, {40, 71.4, 71.4, 0}, {80, 101, 101, 0}}};
// Entries follow kPrismSizes; d is 0 because the prism formulas do not read it.
constexpr std::array<Dimensions, 2> kPrisms = {{{16, 0, 40, 40}, {100, 0, 100, 100}}};

// Support span of the bending rig, mm; loading speeds the drive holds, mm/s.
constexpr long kMinSupportSpan = 100;
constexpr long kMaxSupportSpan = 400;
// Bounds in mm/s, compared after the listed mm/min value is divided by 60.
constexpr double kMinSpeed = 0.03;
constexpr double kMaxSpeed = 1.0;

template <std::size_t N>
void fill(Control& combo, const std::array<std::string_view, N>& items) {
    combo.items.clear();
    for (std::string_view item : items) {
        if (!item.empty()) combo.items.emplace_back(item);
    }
    // An all-empty list leaves itemIndex at -1, which chosenDimensions refuses.
    combo.itemIndex = combo.items.empty() ? -1 : 0;
}

const Gost12801Kind* chosenKind(const Panel& p) {
    const int index = p.cbType12801.itemIndex;
    // A missing or out-of-range selection gives nullptr, and both the change handler and Accept
    // then do nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= kKinds.size()) return nullptr;
    return &kKinds[static_cast<std::size_t>(index)];
}

std::optional<Dimensions> chosenDimensions(const Gost12801Kind& kind, const Panel& p) {
    const int index = p.cb12801SampleSize.itemIndex;
    if (index < 0) return std::nullopt;
    const auto i = static_cast<std::size_t>(index);
    // The index is bounds-checked against the table of the kind's own form, the same form whose
    // names filled the size list.
    if (kind.prism) return i < kPrisms.size() ? std::optional(kPrisms[i]) : std::nullopt;
    return i < kCylinders.size() ? std::optional(kCylinders[i]) : std::nullopt;
}

// The temperature item as a whole number of degrees: "+20" gives 20.
std::optional<std::int16_t> temperatureOf(std::string_view text) {
    // Only digits after an optional '+' pass. A bare "+" or a text with a sign such as "-" gives
    // nothing. Values above 1000 stop early, so the cast to int16 cannot overflow.
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 1000) return std::nullopt;
    }
    return text.empty() ? std::nullopt : std::optional(static_cast<std::int16_t>(value));
}

// Everything Accept takes, checked and converted before anything changes.
struct SetUp {
    const Gost12801Kind* kind = nullptr;
    Dimensions dimensions{};
    std::optional<double> supportSpan;  // bending only
    double speed = 0;                   // mm/s
    std::int16_t temperature = 0;
};

void refuse(Station& station, std::string_view message) {
    station.platform.errorBeep();
    station.platform.warningBox(std::string(message));
}

// The checks in the operator's order: support span, speed, size. Gives nothing after a
// refusal, which has been shown.
std::optional<SetUp> checkSetUp(Station& station, const Gost12801Kind& kind) {
    const Panel& p = station.panel;
    SetUp setUp;
    setUp.kind = &kind;
    if (kind.prism) {
        const auto span = readIntegerField(station, p.edPointLen);
        if (!span) return std::nullopt;
        if (*span < kMinSupportSpan || *span > kMaxSupportSpan) {
            refuse(station, msg::kSupportSpan);
            return std::nullopt;
        }
        setUp.supportSpan = static_cast<double>(*span);
    }
    // A text such as "3" becomes 3 / 60 = 0.05 mm/s and "50" becomes about 0.833 mm/s, both inside
    // 0.03–1.0.
    setUp.speed = readLenientDecimal(selectedText(p.cbSpeed12801)) * (1.0 / 60.0);
    if (setUp.speed < kMinSpeed || setUp.speed > kMaxSpeed) {
        refuse(station, msg::kSpeed);
        return std::nullopt;
    }
    const auto dimensions = chosenDimensions(kind, p);
    if (!dimensions) {
        refuse(station, msg::kSize);
        return std::nullopt;
    }
    setUp.dimensions = *dimensions;
    const auto temperature = temperatureOf(selectedText(p.cbSampleT));
    if (!temperature) {
        // An unreadable temperature is refused with the same message as a missing size.
        refuse(station, msg::kSize);
        return std::nullopt;
    }
    setUp.temperature = *temperature;
    return setUp;
}

void take(Station& station, const SetUp& setUp) {
    StationState& st = station.state;
    Gost12801State& g = st.gost12801;
    Panel& p = station.panel;
    g.testType12801 = setUp.kind->letter;
    g.sampleS = setUp.dimensions.s;
    g.sampleD = setUp.dimensions.d;
    g.sampleH = setUp.dimensions.h;
    g.sampleB = setUp.dimensions.b;
    p.lbRez.text = std::string(setUp.kind->resultCaption);
    p.stSQR12801.text = formatNumber("%g", g.sampleS);
    p.stD12801.text = formatNumber("%g", g.sampleD);
    p.stB12801.text = formatNumber("%g", g.sampleB);
    p.stH12801.text = formatNumber("%g", g.sampleH);
    // Only bending specimens store a span, and only the bending formulas in the run read it; for
    // cylinders the field just shows "-".
    if (setUp.supportSpan) {
        g.supportSpan = *setUp.supportSpan;
    } else {
        p.edPointLen.text = "-";
    }
    // The drive's set-point in mm/s.
    showDriveSetPoint(station.state.drive, p, formatNumber("%4.2f", setUp.speed));

    // gost12801Step watches specimens only while testRunning is set, so arming starts the
    // end-of-specimen detection.
    st.run.testRunning = true;
    st.run.recordingEnabled = true;
    st.link.pendingDriveCommand = true;
    p.gbG12801set.enabled = false;
    p.btG12801new.enabled = false;
    p.btG12801clear.enabled = true;
    p.lbDriveHint.visible = false;  // what Start waited for is done
    // recordSpecimen increments the index before using it, so starting at 0 puts the first
    // specimen in row 1.
    st.procedure.specimenIndex = 0;
    g.specimenCurves = {};
    // cm² to mm², for example 16 cm² gives 1600.
    st.procedure.specimenArea = g.sampleS * 100;
    g.sampleTemperature = setUp.temperature;
    station.model.expectSpecimen(gost12801TrainingSpecimen(g, st.zone));

    chartAcceptClear(station);
    p.st12801Rez.text.clear();
    p.st12801Rez.visible = false;
}

std::string dateText(const DateTime& t) {
    char text[16];
    // Each field is reduced modulo its width, so "dd.mm.yyyy" is at most 10 characters and fits
    // the 16-byte buffer.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day % 100, t.month % 100, t.year % 10000);
    return text;
}

}  // namespace

const std::array<Gost12801Kind, 5>& gost12801Kinds() { return kKinds; }

// Linear search over the five kinds; used to name the series from the letter stored at Accept.
const Gost12801Kind* gost12801Kind(char letter) {
    for (const Gost12801Kind& kind : kKinds) {
        if (kind.letter == letter) return &kind;
    }
    return nullptr;
}

void showSamplingDateToday(Station& station) {
    station.panel.ed12801SeriaDate.text = dateText(station.platform.now());
}

void cbType12801Change(Station& station) {
    Panel& p = station.panel;
    const Gost12801Kind* kind = chosenKind(p);
    if (kind == nullptr) return;
    if (kind->prism) {
        p.stSampleForm.text = "призма";
        fill(p.cb12801SampleSize, kPrismSizes);
        p.edPointLen.enabled = true;
        p.edPointLen.text = "100";
    } else {
        p.stSampleForm.text = "цилиндр";
        fill(p.cb12801SampleSize, kCylinderSizes);
        p.edPointLen.enabled = false;
        p.edPointLen.text = "-";
    }
    fill(p.cbSpeed12801, kind->speeds);
    fill(p.cbSampleT, kind->temperatures);
}

void btG12801newClick(Station& station) {
    const Gost12801Kind* kind = chosenKind(station.panel);
    if (kind == nullptr) return;  // no kind chosen: nothing to accept
    if (const auto setUp = checkSetUp(station, *kind)) take(station, *setUp);
}

void btG12801clearClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    // Either a pressed Play button or the play latch counts as a loading. The press is sent back
    // before the flags are cleared.
    if (p.btPlay.down || st.display.playLatch) {
        press(station, &Panel::btBack, btBackClick);
    }
    st.run.testRunning = false;
    st.run.seriesInterrupted = false;
    st.run.recordingEnabled = false;
    st.run.testComplete = false;
    st.run.specimenBroken = false;
    p.lbDriveHint.visible = false;  // whatever it said belonged to the series cleared

    p.btSaveToFile.enabled = false;
    p.gbG12801set.enabled = true;
    p.btG12801new.enabled = true;
    // edPointLen stays disabled until cbType12801Change enables it again for a prism kind.
    for (Control* c : {&p.btG12801clear, &p.btCalc12801, &p.btSave12801, &p.edPointLen}) c->enabled = false;
    for (Control* c : {&p.stFmax1, &p.stDmax1, &p.stTime1, &p.stFmax2, &p.stDmax2, &p.stTime2, &p.stFmax3,
                       &p.stDmax3, &p.stTime3, &p.stA1, &p.stA2, &p.stA3}) {
        // Rows reset to "0", which readShownNumber accepts, so a cleared row reads as zero rather
        // than stopping a calculation.
        c->text = "0";
    }
    p.st12801Rez.text.clear();
    p.st12801Rez.visible = false;
    showSamplingDateToday(station);

    MeasurementState& m = st.measure;
    // Clears the maxima so the first specimen of the next series starts from zero; gost12801Step
    // compares forceMaxCode with its loaded threshold.
    m.forceMaxCode = 0;
    m.deformationAtMaxCode = 0;
    m.forceMax = 0;
    m.deformationAtMax = 0;
    p.stFMAXind.text = "0";
    p.stDMAXind.text = "0";
    p.edAUTOSTOP.enabled = true;
    p.edAUTOSTOPLen.enabled = true;
    p.mnParam.enabled = true;
}

}  // namespace station
