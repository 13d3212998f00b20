/*
 * Drives saving, opening and printing of results files through the station's button handlers. A
 * SimulatedPlatform answers queued file dialogs and records dialogs, warnings and printed titles.
 * Each test gets its own temporary program folder with a DBCustom subfolder. Tests write samples
 * straight into the measurement state, then save or open. They check the file bytes, what a
 * reopened station shows, and that cancelled, failed or refused operations leave files, panel and
 * measurement state as they were. A saved file is 120 header bytes plus 12 bytes for each point,
 * as the sizes here show.
 */
#include "records/results_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "records/results_file.h"
#include "station/actions.h"
#include "station/hand_run_setup.h"
#include "support/simulated_clock.h"
#include "core/number_text.h"
#include "support/training_station.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// platform is declared before station because station is built on a reference to it. Members start
// in declaration order and end in reverse, so the platform outlives the station.
struct ResultsFixture : ::testing::Test {
    fs::path folder;
    std::unique_ptr<SimulatedPlatform> platform = std::make_unique<SimulatedPlatform>();
    std::unique_ptr<Station> station = std::make_unique<Station>(*platform);

    void SetUp() override {
        // The folder is named after the current test so tests do not share files. remove_all
        // clears whatever an earlier run left behind.
        folder = fs::temp_directory_path() /
                 ("results-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "DBCustom");
        platform->setProgramFolder(folder);
        performAction(*station, &Panel::mnZ1);
        station->state.run.testProgram = TestProgram::FreeLoading;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Each point fills index i of the three sample arrays, and sampleCount makes exactly those
    // points the current run.
    void setPoints(const std::vector<ResultsPoint>& points) {
        MeasurementState& m = station->state.measure;
        for (std::size_t i = 0; i < points.size(); ++i) {
            m.samples.deformationUm[i] = points[i].deformationUm;
            m.samples.forceN[i] = points[i].forceN;
            m.samples.timeMs[i] = points[i].timeMs;
        }
        m.sampleCount = static_cast<int>(points.size());
    }
    // The dialog answer must be queued before the click, because the handler asks for a path. With
    // nothing queued, the dialog counts as cancelled.
    void save(const fs::path& path) {
        platform->answerFileDialog(path);
        btSaveToFileClick(*station);
    }
    void open(const fs::path& path) {
        platform->answerFileDialog(path);
        btLoadFromFileClick(*station);
    }
};

}  // namespace

TEST_F(ResultsFixture, ThreePointsMakeA156ByteFileThatReopensWithItsMaxima) {
    // Points are deformation µm, force N, time ms. The largest force, 6000 N, shows as 6.000 kN,
    // and the deformation at that point, 300 µm, shows as 0.300 mm.
    setPoints({{100, 5000, 0}, {200, 4000, 50}, {300, 6000, 100}});
    station->panel.edFREEsize.text = "450";
    station->panel.btSaveToFile.enabled = true;
    const fs::path file = folder / "DBCustom" / "three.kvd";
    save(file);
    EXPECT_TRUE(station->state.run.testComplete);
    EXPECT_FALSE(station->panel.btSaveToFile.enabled);
    EXPECT_TRUE(station->panel.btPrintFile.enabled);
    ASSERT_EQ(platform->fileDialogs().size(), 1u);
    EXPECT_EQ(platform->fileDialogs()[0].title, "Сохранить результаты пробного нагружения...");
    EXPECT_EQ(platform->fileDialogs()[0].initialFolder, folder / "DBCustom");
    EXPECT_EQ(platform->fileDialogs()[0].defaultExtension, "kvd");

    const auto bytes = fileBytes(file);
    // 156 is the 120-byte header plus three 12-byte records.
    ASSERT_EQ(bytes.size(), 156u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), std::string("Korvo. file v.2\0", 16));

    // Reopen into a fresh station.
    station = std::make_unique<Station>(*platform);
    // A new station holds none of the saved run, so everything checked below comes from the file
    // alone.
    station->state.run.testProgram = TestProgram::FreeLoading;
    open(file);
    const Panel& p = station->panel;
    EXPECT_EQ(p.edFREEsize.text, "450");
    // The marking field was never filled before the save, and it comes back as "(...)".
    EXPECT_EQ(p.edFREEmarka.text, "(...)");
    EXPECT_EQ(p.stFMAXind.text, "   6.000");
    EXPECT_EQ(p.stDMAXind.text, "   0.300");
    EXPECT_EQ(station->chart.forceDeformation.points.size(), 3u);
    EXPECT_EQ(station->state.measure.samples.forceN[2], 6000);
    EXPECT_EQ(station->state.measure.sampleCount, 3);
    EXPECT_TRUE(p.btFE.down);
    EXPECT_FALSE(p.btFREEnew.enabled);
    EXPECT_TRUE(p.btFREEclear.enabled);
    EXPECT_TRUE(p.btPrintFile.enabled);
    // Fitted to the points: force up to 6 kN, deformation up to 0.3 mm.
    EXPECT_DOUBLE_EQ(station->chart.left.maximum, 6.6);
    // 0.315 is the 0.3 mm deformation plus a twentieth, just as 6.6 above is the 6 kN force plus a
    // tenth.
    EXPECT_DOUBLE_EQ(station->chart.bottom.maximum, 0.315);
}

// Forces 5000, 4000, 4000 N at 100, 200, 300 µm give 5.000 kN and 0.100 mm. The later points never
// exceed 5000 N, so their larger deformations are not taken as the maximum.
TEST_F(ResultsFixture, MaximumDeformationRisesOnlyWithTheForce) {
    setPoints({{100, 5000, 0}, {200, 4000, 50}, {300, 4000, 100}});
    save(folder / "a.kvd");
    open(folder / "a.kvd");
    EXPECT_EQ(station->panel.stFMAXind.text, "   5.000");
    EXPECT_EQ(station->panel.stDMAXind.text, "   0.100");
}

// With no points, only the 120-byte header is written. Opening it leaves the maxima shown by hand
// and puts nothing on the chart.
TEST_F(ResultsFixture, AnEmptyRunSavesAHeaderOnlyAndLeavesTheMaximaShown) {
    setPoints({});
    save(folder / "empty.kvd");
    EXPECT_EQ(fileBytes(folder / "empty.kvd").size(), 120u);
    station->panel.stFMAXind.text = "  12.345";
    open(folder / "empty.kvd");
    EXPECT_EQ(station->panel.stFMAXind.text, "  12.345");
    EXPECT_TRUE(station->chart.forceDeformation.points.empty());
}

// Saving into a 5000-byte file must leave exactly 132 bytes, one header and one record, and no
// over.kvd.tmp beside it.
TEST_F(ResultsFixture, SavingOverALongerFileLeavesNoTail) {
    const fs::path file = folder / "over.kvd";
    writeBytes(file, std::vector<std::uint8_t>(5000, 0xAB));
    setPoints({{1, 2, 3}});
    save(file);
    EXPECT_EQ(fileBytes(file).size(), 132u);
    EXPECT_FALSE(fs::exists(folder / "over.kvd.tmp"));
}

TEST_F(ResultsFixture, CancelledDialogsAndAFailedWriteChangeNothing) {
    setPoints({{1, 2, 3}});
    station->panel.btSaveToFile.enabled = true;
    // A cancelled save keeps the button enabled, unlike the successful save above, which disabled
    // it.
    btSaveToFileClick(*station);  // no answer queued: the dialog is cancelled
    EXPECT_TRUE(station->state.run.testComplete);
    EXPECT_TRUE(station->panel.btSaveToFile.enabled);

    // A write into a folder that does not exist gives exactly one warning and keeps the save
    // available.
    save(folder / "no-such-folder" / "x.kvd");
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find("Не удалось записать файл"), std::string::npos);
    EXPECT_TRUE(station->panel.btSaveToFile.enabled);

    // With the area field empty, no file is written at all.
    station->panel.edFREEsize.text = "";
    save(folder / "y.kvd");
    EXPECT_FALSE(fs::exists(folder / "y.kvd"));
}

TEST_F(ResultsFixture, AReadOnlyFileIsNotReplaced) {
    const fs::path file = folder / "kept.kvd";
    writeBytes(file, {1, 2, 3});
    // Removing every write bit makes the file read-only on both POSIX and Windows.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    setPoints({{1, 2, 3}});
    station->panel.btSaveToFile.enabled = true;
    save(file);
    // Write permission comes back straight after the save, before any assertion can end the test,
    // so TearDown can still delete the folder.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);  // Windows removes no read-only file
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find("kept.kvd: файл только для чтения"), std::string::npos)
        << platform->warnings()[0];
    EXPECT_EQ(fileBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(folder / "kept.kvd.tmp"));
    EXPECT_TRUE(station->panel.btSaveToFile.enabled) << "nothing was saved";
}

// Windows keeps names in UTF-16 and turns a narrow string into a path through its ANSI
// code page: a Cyrillic folder or file name must reach the disk and the messages intact.
TEST_F(ResultsFixture, CyrillicFolderAndFileNamesReachTheDiskAndTheMessages) {
    const fs::path lab = folder / fs::path(u8"Лаборатория №1");
    fs::create_directories(lab / "DBCustom");
    platform->setProgramFolder(lab);
    setPoints({{100, 5000, 0}, {200, 4000, 50}, {300, 6000, 100}});
    const fs::path file = lab / "DBCustom" / fs::path(u8"Образец 7.kvd");
    save(file);
    ASSERT_EQ(platform->fileDialogs().size(), 1u);
    EXPECT_EQ(platform->fileDialogs()[0].initialFolder, lab / "DBCustom");
    std::vector<std::string> names;  // as UTF-8
    // Names are read as UTF-8 and compared as bytes. Exactly one entry also shows that no mangled
    // copy or temporary file was left.
    for (const fs::directory_entry& entry : fs::directory_iterator(lab / "DBCustom")) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Образец 7.kvd"});
    // 156 bytes: the same three points as the first test.
    EXPECT_EQ(fileBytes(file).size(), 156u);

    station = std::make_unique<Station>(*platform);
    station->state.run.testProgram = TestProgram::FreeLoading;
    open(file);
    EXPECT_TRUE(platform->warnings().empty());
    EXPECT_EQ(station->state.measure.sampleCount, 3);

    // 100 zero bytes are shorter than a header, so the open is refused with a warning that names
    // the file.
    writeBytes(lab / fs::path(u8"Короткий.kvd"), std::vector<std::uint8_t>(100, 0));
    open(lab / fs::path(u8"Короткий.kvd"));
    ASSERT_EQ(platform->warnings().size(), 1u);
    EXPECT_NE(platform->warnings()[0].find(" Файл Короткий.kvd слишком короток"), std::string::npos)
        << platform->warnings()[0];

    save(lab / fs::path(u8"Нет такой папки") / fs::path(u8"Проба.kvd"));
    ASSERT_EQ(platform->warnings().size(), 2u);
    // The failure message must carry the whole path, Cyrillic folder included, in UTF-8.
    const std::u8string missing = (lab / fs::path(u8"Нет такой папки") / fs::path(u8"Проба.kvd")).u8string();
    EXPECT_NE(platform->warnings()[1].find("Не удалось записать файл " + std::string(missing.begin(), missing.end())),
              std::string::npos)
        << platform->warnings()[1];
}

TEST_F(ResultsFixture, BadFilesAreRefusedAndTouchNothing) {
    setPoints({{100, 5000, 0}, {200, 4000, 50}, {300, 6000, 100}});
    save(folder / "good.kvd");
    const auto good = fileBytes(folder / "good.kvd");
    // Writes n little-endian into bytes 44–47, where the point count is kept. at() would throw if
    // the file were shorter.
    auto withCount = [&](std::uint32_t n) {
        auto b = good;
        for (std::size_t i = 0; i < 4; ++i) b.at(44 + i) = static_cast<std::uint8_t>(n >> (8 * i));
        return b;
    };
    // Byte 14 makes the format wrong. Bytes 36 and 98 change the area and the marking, so a
    // refused file that reached the panel would show.
    auto wrongMarker = good;
    wrongMarker[14] = 'X';
    wrongMarker[36] = 7;  // an area and a marking that must not reach the screen
    wrongMarker.at(98) = 'Z';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // One case for each refusal: shorter than the header, short by five record bytes, a count
    // above 32767, and a count near 2^32 that must give the same message as 40000.
    const Case cases[] = {
        {"short.kvd", std::vector<std::uint8_t>(good.begin(), good.begin() + 100), "слишком короток"},
        {"truncated.kvd", std::vector<std::uint8_t>(good.begin(), good.end() - 5), "обрезан"},
        {"oversized.kvd", withCount(40000), "больше 32767"},
        {"huge-count.kvd", withCount(0xFFFFFFF0u), "больше 32767"},
        {"wrong.kvd", wrongMarker, "Неверный формат файла"},
    };

    // A run in memory that a refused file must not disturb.
    setPoints({{11, 22, 33}, {44, 55, 66}});
    // One chart point, which every refused open must leave as the only one.
    station->chart.addTestPoint(0.011, 0.022, 0.033);
    station->state.measure.forceMax = 1.5;
    station->state.measure.forceMaxCode = 123;
    station->panel.stFMAXind.text = "   1.500";
    station->panel.edFREEsize.text = "10";
    station->panel.edFREEmarka.text = "куб 7";
    // Copied before the loop, so each refusal can be checked against the header bytes as they
    // were.
    const ResultsHeader headerBefore = station->state.records.resultsHeader;
    for (const Case& c : cases) {
        writeBytes(folder / c.name, c.bytes);
        const std::size_t warningsBefore = platform->warnings().size();
        open(folder / c.name);
        ASSERT_EQ(platform->warnings().size(), warningsBefore + 1) << c.name;
        EXPECT_NE(platform->warnings().back().find(c.message), std::string::npos) << c.name;
        EXPECT_EQ(station->panel.edFREEsize.text, "10") << c.name;
        EXPECT_EQ(station->panel.edFREEmarka.text, "куб 7") << c.name;
        EXPECT_EQ(station->state.records.resultsHeader.bytes, headerBefore.bytes) << c.name;
        EXPECT_EQ(station->chart.forceDeformation.points.size(), 1u) << c.name;
        EXPECT_EQ(station->state.measure.samples.forceN[1], 55) << c.name;
        EXPECT_EQ(station->state.measure.sampleCount, 2) << c.name;
        EXPECT_EQ(station->state.measure.forceMaxCode, 123) << c.name;
        EXPECT_EQ(station->panel.stFMAXind.text, "   1.500") << c.name;
    }
}

TEST_F(ResultsFixture, OpenWorksOnlyOnTheFreeTabWithoutAnAcceptedSetUp) {
    setPoints({{1, 2, 3}});
    save(folder / "f.kvd");
    // With a test running, and again on the GOST 10180 program, opening asks for no file. The
    // dialog count stays at the one from the save.
    station->state.run.testRunning = true;
    open(folder / "f.kvd");
    station->state.run.testRunning = false;
    station->state.run.testProgram = TestProgram::Gost10180;
    open(folder / "f.kvd");
    EXPECT_EQ(platform->fileDialogs().size(), 1u);  // only the save asked
}

TEST_F(ResultsFixture, PrintoutTakesTheTitleFromTheLastFile) {
    setPoints({{1, 2, 3}});
    station->panel.edFREEsize.text = "450";
    station->state.measure.lastReplyTime = {2026, 3, 5, 10, 0, 0, 0};
    save(folder / "p.kvd");
    btPrintFileClick(*station);
    ASSERT_EQ(platform->printedTitles().size(), 1u);
    const auto& lines = platform->printedTitles()[0];
    EXPECT_NE(lines[0].find("от 05.03.2026"), std::string::npos);
    EXPECT_NE(lines[3].find("Площадь...450 мм.кв   Маркировка...(...)"), std::string::npos);
}

TEST_F(ResultsFixture, ATrainingRunSavedAndReopenedKeepsItsCurve) {
    // A separate training station with its own platform records a real hand run. The fixture's
    // station then reopens the file, so only the file links the two.
    auto run = std::make_unique<test_support::TrainingStation>();
    run->platform.setProgramFolder(folder);
    run->station.state.run.testProgram = TestProgram::FreeLoading;
    startTrainingHandRun(run->station, " 5.00");
    run->runFor(7000);  // loading, before the specimen breaks
    const MeasurementState& m = run->station.state.measure;
    ASSERT_GT(m.sampleCount, 20);
    const int count = m.sampleCount;
    const std::vector<std::int32_t> forces(m.samples.forceN.begin(), m.samples.forceN.begin() + count);
    // Formatted the way stFMAXind is, in kN with "%8.3f", so the reopened indicator can be
    // compared as text.
    const std::string fmax = formatNumber("%8.3f", *std::max_element(forces.begin(), forces.end()) / 1000.0);

    run->station.panel.edFREEmarka.text = "куб 100";
    run->platform.answerFileDialog(folder / "run.kvd");
    btSaveToFileClick(run->station);
    // The size grows by 12 bytes for every sample recorded in the run.
    EXPECT_EQ(fileBytes(folder / "run.kvd").size(), 120u + 12u * static_cast<unsigned>(count));

    // The fixture's platform has no queued answer left from the training run, so this open reads
    // run.kvd.
    open(folder / "run.kvd");
    const MeasurementState& r = station->state.measure;
    ASSERT_EQ(r.sampleCount, count);
    EXPECT_TRUE(std::equal(forces.begin(), forces.end(), r.samples.forceN.begin()));
    EXPECT_TRUE(std::equal(m.samples.timeMs.begin(), m.samples.timeMs.begin() + count, r.samples.timeMs.begin()));
    EXPECT_EQ(station->panel.edFREEmarka.text, "куб 100");
    EXPECT_EQ(station->panel.edFREEsize.text, "10");
    EXPECT_EQ(station->panel.stFMAXind.text, fmax);
    EXPECT_EQ(station->chart.forceTime.points.size(), static_cast<std::size_t>(count));
}
