// The protocol pages with the longest texts their set-ups accept: every text prints apart
// from the others and inside the right margin; pages of ordinary lengths stay exactly as
// laid out; a text wider than the whole line is broken over lines.
#include "records/protocol_flow.h"

#include <gtest/gtest.h>

#include <string>

#include "records/protocol_layouts.h"

using namespace station;

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kSheetHeightMm = 297.0;

// A proportional face with Arial's proportions, its capitals on the wide side: blanks and
// points 0.278 of the size, digits and underscores 0.556, Cyrillic capitals 0.8, everything else 0.6.
double proportionalMm(const PageText& text) {
    const std::string& s = text.text;
    double ems = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c == ' ' || c == '.' || c == ',') {
            ems += 0.278;
        } else if ((c >= '0' && c <= '9') || c == '_') {
            ems += 0.556;
        } else if (c == 0xD0 && ((next >= 0x90 && next <= 0xAF) || next == 0x81)) {
            ems += 0.8;
        } else {
            ems += 0.6;
        }
    }
    return ems * text.points * kMmPerPoint;
}

// Each text in its own face: Courier New monospaced, Arial proportional.
double pageFaceMm(const PageText& text) {
    return text.font == "Courier New" ? monospaceWidthMm(text) : proportionalMm(text);
}

std::string repeated(const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Every text lies inside the printable width and the sheet, and no two overlap.
void expectReadable(const ProtocolPage& page, const TextWidth& width) {
    const double right = kSheetWidthMm - page.margins.rightMm;
    struct Box {
        const PageText* text;
        double left, rightEdge, top, bottom;
    };
    std::vector<Box> boxes;
    for (const PageText& t : page.texts) {
        PageText bare = t;
        bare.widthMm = 0;
        const double own = width(bare);
        // A centred text that fits its box prints inside it.
        const double left = t.align == TextAlign::Centre && t.widthMm >= own ? t.xMm + (t.widthMm - own) / 2 : t.xMm;
        boxes.push_back({&t, left, left + own, t.yMm, t.yMm + t.points * kMmPerPoint});
        // The page's own lines of underscores may reach into the margin, as they always did.
        EXPECT_LE(left + own, t.fromRecord ? right + 1e-9 : kSheetWidthMm) << "past the right margin: " << t.text;
        EXPECT_LE(t.yMm + t.points * kMmPerPoint, kSheetHeightMm - page.margins.bottomMm) << "below the page: " << t.text;
        if (t.widthMm > 0 && t.align == TextAlign::Left) {
            EXPECT_LE(own, t.widthMm) << "cut by its box: " << t.text;
        }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool apart = a.rightEdge <= b.left || b.rightEdge <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << "\"" << a.text->text << "\" runs into \"" << b.text->text << "\"";
        }
    }
}

JournalRecord longestAsphaltSet() {
    JournalRecord r = JournalRecord::blank(Journal::Gost12801);
    r.key = 17;
    r["UserName"] = repeated("Ш", 40);   // the configuration's 40 characters
    r["MachineName"] = repeated("М", 32);  // 32
    r["MachineSerNum"] = repeated("9", 16);  // 16
    r["Date"] = std::string("12.03.2026");
    r["TestType"] = std::string("п.18 сдвигоустойчивость-сжатие");
    r["TestTypeNum"] = std::int64_t{2};
    r["SampleType"] = std::string("цилиндр");
    r["SampleSize"] = std::string("101 x 101");
    r["TSample"] = std::string("+50");
    r["TypeMix"] = repeated("Ж", 20);  // the tab's 20 characters
    r["MarkMix"] = repeated("Ж", 20);
    r["SerNum"] = repeated("Щ", 30);   // the series address's 30
    r["SerDate"] = std::string("01.03.2026");
    r["Square"] = std::string("80.12");
    r["Speed"] = std::string("50");
    r["LenPoint"] = std::string("100");
    r["Rcalc"] = std::string("12.345");
    r["Edef"] = std::string("0.0051");
    r["Emod"] = std::string("940");
    return r;
}

JournalRecord longestConcreteSeries() {
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r.key = 5;
    r["DateIsp"] = std::string("07.03.2026");
    r["TypeIsp"] = std::string("Раскалывание");
    r["TimeIsp"] = std::string("09:19:01");
    r["DateMake"] = std::string("01.02.2026");
    r["NumSample"] = std::int64_t{6};
    r["Series"] = repeated("Ш", 16);     // edGOSTseria's 16
    r["BetonType"] = std::string("Ячеистый");
    r["BetonMark"] = repeated("Ш", 16);  // edGOSTmarka's 16
    r["SampleType"] = std::string("Цилиндр");
    r["SampleSize"] = std::int64_t{300};
    r["SampleSquare"] = 70685.8;
    r["SampleWater"] = std::int64_t{25};
    for (int i = 1; i <= 6; ++i) {
        r["F" + std::to_string(i)] = 2345.6;
        r["R" + std::to_string(i)] = 33.2;
        r["BRAK" + std::to_string(i)] = std::int64_t{1};
    }
    r["RS"] = 33.2;
    return r;
}

Settings longestSettings() {
    Settings s;
    s.name = repeated("Ш", 40);
    s.machine = repeated("М", 32);
    s.serNum = repeated("9", 16);
    return s;
}

TEST(ProtocolFlow, TheLongestTextsTheSetUpsAcceptPrintApartAndInsideTheMargin) {
    const ProtocolPage asphalt = gost12801Protocol(longestAsphaltSet());
    const ProtocolPage concrete = gost10180Protocol(longestSettings(), longestConcreteSeries());
    // Before: the address runs over "от" and the sampling date.
    const PageText* address = asphalt.text("SerNum");
    ASSERT_NE(address, nullptr);
    EXPECT_GT(address->xMm + monospaceWidthMm(*address), 103.0);

    // Courier New is monospaced; Arial is not, so its page is tried with wide capitals.
    expectReadable(flowProtocolPage(asphalt, pageFaceMm), pageFaceMm);
    expectReadable(flowProtocolPage(concrete, pageFaceMm), pageFaceMm);

    // The sampling date follows the address on its line, after "от".
    const ProtocolPage laid = flowProtocolPage(asphalt, pageFaceMm);
    const PageText* from = nullptr;
    for (const PageText& t : laid.texts) {
        if (t.text == "от") from = &t;
    }
    ASSERT_NE(from, nullptr);
    const PageText& movedAddress = *laid.text("SerNum");
    const PageText& date = *laid.text("SerDate");
    EXPECT_DOUBLE_EQ(from->yMm, movedAddress.yMm);
    EXPECT_DOUBLE_EQ(date.yMm, movedAddress.yMm);
    EXPECT_GT(from->xMm, movedAddress.xMm + monospaceWidthMm(movedAddress));
    EXPECT_GT(date.xMm, from->xMm);
    // The factory number goes onto a line of its own below the machine, with its caption,
    // and everything below moves down by that line.
    EXPECT_GT(laid.text("MachineSerNum")->yMm, 40.3);
    EXPECT_GT(laid.text("TestType")->yMm, 52.7);
    EXPECT_GT(laid.text("qrlRez")->yMm, 180.6);
}

TEST(ProtocolFlow, APageOfOrdinaryTextsStaysWhereItWasLaidOut) {
    Settings settings;
    settings.name = "ЦЗЛ Дорстрой";
    settings.machine = "ПГМ-100";
    settings.serNum = "417";
    JournalRecord concrete = longestConcreteSeries();
    concrete["Series"] = std::string("С-17");
    concrete["BetonMark"] = std::string("B25");
    concrete["F1"] = 45.2;
    concrete["BRAK2"] = std::int64_t{0};
    JournalRecord asphalt = longestAsphaltSet();
    asphalt["UserName"] = std::string("ЦЗЛ Дорстрой");
    asphalt["MachineName"] = std::string("ПГМ-100");
    asphalt["MachineSerNum"] = std::string("417");
    asphalt["TypeMix"] = std::string("А");
    asphalt["MarkMix"] = std::string("I");
    asphalt["SerNum"] = std::string("км 12+300");
    for (const ProtocolPage& page : {gost10180Protocol(settings, concrete), gost12801Protocol(asphalt)}) {
        SCOPED_TRACE(page.title);
        const ProtocolPage laid = flowProtocolPage(page, pageFaceMm);
        EXPECT_EQ(laid.texts.size(), page.texts.size());
        for (const PageText& before : page.texts) {
            // Each text by its place: captions have no item name.
            bool found = false;
            for (const PageText& after : laid.texts) {
                if (after.text == before.text && after.xMm == before.xMm && after.yMm == before.yMm) {
                    found = true;
                }
            }
            EXPECT_TRUE(found) << "moved: " << before.text << " at " << before.xMm << ", " << before.yMm;
        }
        ASSERT_EQ(laid.rules.size(), page.rules.size());
        for (std::size_t i = 0; i < page.rules.size(); ++i) EXPECT_DOUBLE_EQ(laid.rules[i].yMm, page.rules[i].yMm);
    }
}

TEST(ProtocolFlow, ATextWiderThanTheLineIsBrokenOverLinesUnderTheLinesFirstValue) {
    JournalRecord r = longestAsphaltSet();
    // A sampling date typed long (the field itself takes any length).
    const std::string note = "отобрано у перекрёстка улиц Строителей и Железнодорожной после сильного дождя";
    r["SerDate"] = note;
    const ProtocolPage laid = flowProtocolPage(gost12801Protocol(r), pageFaceMm);
    expectReadable(laid, pageFaceMm);
    const PageText& address = *laid.text("SerNum");
    std::string joined;
    std::vector<const PageText*> pieces;
    for (const PageText& t : laid.texts) {
        if (t.item != "SerDate") continue;
        joined += (joined.empty() ? "" : " ") + t.text;
        pieces.push_back(&t);
    }
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0]->yMm, address.yMm) << "the first piece follows \"от\"";
    EXPECT_GT(pieces[0]->xMm, address.xMm);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_DOUBLE_EQ(pieces[i]->xMm, address.xMm) << "under the line's first value";
        EXPECT_GT(pieces[i]->yMm, pieces[i - 1]->yMm);
    }
    EXPECT_EQ(joined, note) << "nothing lost";
}

TEST(ProtocolFlow, APdfIsOfferedUnderTheJournalTheRecordAndItsDate) {
    JournalRecord concrete = longestConcreteSeries();
    EXPECT_EQ(gost10180Protocol(Settings{}, concrete).fileName, "Протокол ГОСТ 10180 №5 от 07.03.2026");
    EXPECT_EQ(gost12801Protocol(longestAsphaltSet()).fileName, "Протокол ГОСТ 12801 №17 от 12.03.2026");
    // A date stored with characters no file name takes.
    concrete["DateIsp"] = std::string("07/03/2026");
    EXPECT_EQ(gost10180Protocol(Settings{}, concrete).fileName, "Протокол ГОСТ 10180 №5 от 07-03-2026");
    concrete["DateIsp"] = FieldValue{};
    concrete.key = 0;
    EXPECT_EQ(gost10180Protocol(Settings{}, concrete).fileName, "Протокол ГОСТ 10180");
}

}  // namespace
