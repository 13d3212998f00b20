/*
 * Checks the results file codec directly on bytes, with no station. encodeResultsFile writes a
 * 120-byte header followed by 12-byte records of deformation, force and time, each four bytes
 * little-endian. parseResultsFile reads bytes back into a header and points and reports any
 * problem. The cases pin the header offsets and the text encoding and limits. Each defect maps to
 * its own problem value, random input must never be read past its end, and chartPrintoutTitle must
 * build its lines from the header fields.
 */
#include "records/results_file.h"
#include "records/chart_printout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace station;

namespace {

std::unique_ptr<SampleBuffer> threePoints() {
    auto buf = std::make_unique<SampleBuffer>();
    // The last time is -1, so the record's signed value must survive as four 0xFF bytes and parse
    // back as -1.
    const std::int32_t d[] = {100, 200, 300}, f[] = {5000, 4000, 6000}, t[] = {0, 50, -1};
    for (int i = 0; i < 3; ++i) {
        buf->deformationUm[i] = d[i];
        buf->forceN[i] = f[i];
        buf->timeMs[i] = t[i];
    }
    return buf;
}

}  // namespace

TEST(ResultsFile, LayoutOfAThreePointFile) {
    const auto buf = threePoints();
    const auto header = ResultsHeader::make("12.12.2026", 100, 250, 450, "(...)", 3);
    const auto bytes = encodeResultsFile(header, *buf, 3);
    ASSERT_EQ(bytes.size(), 156u);
    EXPECT_EQ(std::memcmp(bytes.data(), "Korvo. file v.2\0", 16), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "12.12.2026\0", 11), 0);
    // Bytes 32 and 34 hold the second and third arguments to make, 100 and 250 here.
    EXPECT_EQ(bytes[32], 100);
    EXPECT_EQ(bytes[34], 250);
    EXPECT_EQ(bytes[36] | (bytes[37] << 8), 450);
    EXPECT_EQ(bytes[44], 3);
    EXPECT_EQ(std::memcmp(bytes.data() + 98, "(...)\0", 6), 0);
    // First record: 100 µm, 5000 N, 0 ms; last time -1 as FF FF FF FF.
    EXPECT_EQ(bytes[120], 100);
    EXPECT_EQ(bytes[124] | (bytes[125] << 8), 5000);
    EXPECT_EQ(bytes[155], 0xFF);

    const auto parsed = parseResultsFile(bytes);
    ASSERT_EQ(parsed.problem, ResultsFileProblem::None);
    ASSERT_EQ(parsed.points.size(), 3u);
    EXPECT_EQ(parsed.points[2].deformationUm, 300);
    EXPECT_EQ(parsed.points[2].forceN, 6000);
    EXPECT_EQ(parsed.points[2].timeMs, -1);
    EXPECT_EQ(parsed.header.area(), 450);
    EXPECT_EQ(parsed.header.marking(), "(...)");
    EXPECT_EQ(parsed.header.dateText(), "12.12.2026");
}

TEST(ResultsFile, TextsAreWindows1251AndCutToTheirFields) {
    const SampleBuffer buf;
    // The date and marking are longer than their fields, so both must be cut. A count of 0 gives a
    // header-only file.
    const auto header = ResultsHeader::make("12.12.2026-too-long-date", 100, 250, 1, "Образец бетона №1 длинный", 0);
    const auto bytes = encodeResultsFile(header, buf, 0);
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(bytes[16 + 15], 0);  // 15 characters of date and the zero
    EXPECT_EQ(bytes[98], 0xCE);    // "О" in Windows-1251
    EXPECT_EQ(bytes[98 + 20], 0);  // 20 characters of marking and the zero
    EXPECT_EQ(parseResultsFile(bytes).header.marking(), "Образец бетона №1 дл");
}

TEST(ResultsFile, BadFilesAreRecognisedWithoutReadingPastTheEnd) {
    const auto buf = threePoints();
    const auto good = encodeResultsFile(ResultsHeader::make("d", 100, 250, 1, "m", 3), *buf, 3);
    auto withCount = [&](std::uint32_t n) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[44 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        return b;
    };
    auto wrongMarker = good;
    wrongMarker[14] = '3';
    // Byte 14 is set to a different character, and the file is refused as a wrong format.
    auto otherMarkerBytes = good;  // only byte 14 is the format check
    // Bytes 0–13 are overwritten but byte 14 is kept, and the file still parses without a problem.
    std::memset(otherMarkerBytes.data(), 'x', 14);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ResultsFileProblem problem;
    };
    const Case cases[] = {
        {"empty", {}, ResultsFileProblem::TooShortForHeader},
        {"half a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 60), ResultsFileProblem::TooShortForHeader},
        {"wrong marker", wrongMarker, ResultsFileProblem::WrongFormat},
        {"one record missing", std::vector<std::uint8_t>(good.begin(), good.end() - 12), ResultsFileProblem::Truncated},
        {"one byte missing", std::vector<std::uint8_t>(good.begin(), good.end() - 1), ResultsFileProblem::Truncated},
        {"more points than fit", withCount(32768), ResultsFileProblem::TooManyPoints},
        {"count near 2^32", withCount(0xFFFFFFFFu), ResultsFileProblem::TooManyPoints},
        {"other leading bytes", otherMarkerBytes, ResultsFileProblem::None},
        {"longer than needed", withCount(2), ResultsFileProblem::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseResultsFile(c.bytes).problem, c.problem) << c.what;
    }
    // A count of 2 in a three-record file is read as two points; the extra record is ignored.
    EXPECT_EQ(parseResultsFile(withCount(2)).points.size(), 2u);
}

TEST(ResultsFile, RandomFilesNeverCrashTheReader) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length(rng)));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
        // Only files of at least 48 bytes have a full count field at 44–47. A count below 50
        // against at most 600 bytes gives both accepted and truncated files.
        if (bytes.size() >= 48 && round % 2 == 0) {
            bytes[14] = '2';  // let half of them pass the marker check
            bytes[44] = static_cast<std::uint8_t>(byte(rng) % 50);
            bytes[45] = bytes[46] = bytes[47] = 0;
        }
        const auto parsed = parseResultsFile(bytes);
        if (parsed.problem == ResultsFileProblem::None) {
            ++accepted;
            // An accepted file must hold its header and every record it claims, and the point
            // count must equal the header's count.
            ASSERT_LE(ResultsHeader::kSize + parsed.points.size() * 12, bytes.size());
            ASSERT_EQ(parsed.points.size(), parsed.header.pointCount());
        }
    }
    EXPECT_GT(accepted, 100);
}

TEST(ChartPrintout, TitleLinesComeFromTheHeader) {
    const auto header = ResultsHeader::make("05.03.2026", 100, 250, 450, "(...)", 0);
    const auto lines = chartPrintoutTitle(header);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "                            ПРОТОКОЛ ПРОБНОГО НАГРУЖЕНИЯ №______ от 05.03.2026 ");
    EXPECT_EQ(lines[3], "        Образец:   Площадь...450 мм.кв   Маркировка...(...)");
    EXPECT_EQ(lines[2], "  ");
}
