/** @file Tests of the report log: files, instance numbers, severities, fatal exits and the debug trace. */
#include "client/core/kz_report.h"

#include "platform/instance/named_instance.h"
#include "tests/core/report_sandbox.h"
#include "tests/support/file_damage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::exitCodeOf;
using testsupport::ReportSandbox;

namespace {

// These are the three lines a fresh start writes. Later tests use sizeof kStartedLog - 1 as their
// length without the terminator, to skip past them.
const char kStartedLog[] =
    "KZReport::message: KZReport: created file 'KZReport0.log' for writing.\n"
    "KZReport::message: KZReport: starting up...\n"
    "KZReport::message: KZReport: started.\n";

} // namespace

// A first start takes instance 0, writes KZReport0.log, and leaves the named object
// "KZReport::startup" behind, without showing any box.
TEST(KZReport, FirstStartCreatesLogZeroAndTakesInstanceZero)
{
    ReportSandbox sandbox;
    KZReport::start();
    EXPECT_EQ(KZReport::getInstanceNumber(), 0);
    EXPECT_EQ(sandbox.read("KZReport0.log"), kStartedLog);
    EXPECT_TRUE(platform::NamedInstance::exists("KZReport::startup"));
    EXPECT_EQ(sandbox.boxes().count(), 0u);
}

TEST(KZReport, SecondClientWritesLogOneAndLeavesTheFirstClientsLogWhole)
{
    ReportSandbox sandbox;
    bool existed = true;
    // The test takes the name itself, as a running client would, and existed false confirms it was
    // first. start then finds the name taken, uses instance 1, and writes KZReport1.log, leaving
    // the first client's log untouched.
    auto firstClient = platform::NamedInstance::create("KZReport::startup", &existed);
    ASSERT_TRUE(firstClient && firstClient->holdsName());
    ASSERT_FALSE(existed);
    sandbox.dir().write("KZReport0.log", std::string("first client's lines\n"));

    KZReport::start();
    EXPECT_EQ(KZReport::getInstanceNumber(), 1);
    EXPECT_EQ(sandbox.read("KZReport0.log"), "first client's lines\n");
    EXPECT_NE(sandbox.read("KZReport1.log").find("KZReport: created file 'KZReport1.log' for writing."),
              std::string::npos);
}

TEST(KZReport, InstanceObjectThatCannotBeMadeShowsItsBoxAndKeepsZero)
{
    ReportSandbox sandbox;
    // A plain file where the runtime folder should be: no lock file can be made inside it.
    sandbox.setRuntimeDir(sandbox.dir().write("not-a-folder", std::string("x")));
    KZReport::start();
    EXPECT_EQ(KZReport::getInstanceNumber(), 0);
    const auto boxes = sandbox.boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "KZReport::startup:");
    EXPECT_EQ(boxes[0].text, "Cannot CreateMutex.");
}

TEST(KZReport, ReportingWorksWithoutALogFile)
{
    ReportSandbox sandbox;
    // A folder of the log's name: the file cannot be opened for writing.
    std::filesystem::create_directory(sandbox.dir().path() / "KZReport0.log");
    KZReport::start();
    KZReport::error("dropped\n");
    EXPECT_EQ(sandbox.boxes().count(), 0u);
    EXPECT_EQ(exitCodeOf([] { KZReport::fatal("still shown\n"); }), 1);
    ASSERT_EQ(sandbox.boxes().count(), 1u);
    EXPECT_EQ(sandbox.boxes().boxes()[0].text, "still shown\n");
}

// Each severity prefixes "KZReport::<name>: " to its printf-formatted text, and print adds no
// prefix. Only fatal shows a box, with caption "KZReport::fatal: " (trailing space included), and
// it is also logged.
TEST(KZReport, EverySeverityIsLoggedWithItsCaptionAndOnlyFatalShowsABox)
{
    ReportSandbox sandbox;
    KZReport::start();
    KZReport::error("e %d\n", 1);
    KZReport::warning("w %s\n", "two");
    KZReport::message("m\n");
    KZReport::print("plain %c\n", 'p');
    EXPECT_EQ(sandbox.boxes().count(), 0u);
    EXPECT_EQ(sandbox.read("KZReport0.log"), std::string(kStartedLog) +
                                                 "KZReport::error: e 1\n"
                                                 "KZReport::warning: w two\n"
                                                 "KZReport::message: m\n"
                                                 "plain p\n");

    EXPECT_EQ(exitCodeOf([] { KZReport::fatal("f %d\n", 3); }), 1);
    const auto boxes = sandbox.boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "KZReport::fatal: ");
    EXPECT_EQ(boxes[0].text, "f 3\n");
    EXPECT_NE(sandbox.read("KZReport0.log").find("KZReport::fatal: f 3\n"), std::string::npos);
}

TEST(KZReport, FatalBeforeStartShowsItsOwnTextAndRunsTheExitList)
{
    ReportSandbox sandbox;
    bool shutdownRan = false;
    // The handler registered with platform::atExit must run on the fatal exit, even though
    // reporting was never started.
    platform::atExit([&] { shutdownRan = true; });
    EXPECT_EQ(exitCodeOf([] { KZReport::fatal("no data file %s\n", "map0.mul"); }), 1);
    EXPECT_TRUE(shutdownRan);

    const auto boxes = sandbox.boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "no data file map0.mul\n");
    const std::string log = sandbox.read("KZReport0.log");
    EXPECT_NE(log.find("KZReport::warning: KZReport::outputText: had to call 'start'\n"), std::string::npos);
    EXPECT_NE(log.find("KZReport::fatal: no data file map0.mul\n"), std::string::npos);
}

// A report before start starts reporting itself. It logs the started lines and a warning that
// start had to be called, then the report under its own "message" caption.
TEST(KZReport, ReportBeforeStartKeepsItsOwnSeverity)
{
    ReportSandbox sandbox;
    KZReport::message("hello\n");
    EXPECT_EQ(sandbox.boxes().count(), 0u);
    EXPECT_EQ(sandbox.read("KZReport0.log"), std::string(kStartedLog) +
                                                 "KZReport::warning: KZReport::outputText: had to call 'start'\n"
                                                 "KZReport::message: hello\n");
}

TEST(KZReport, ReportsAfterStopGoToTheErrataLogOpenedOnce)
{
    ReportSandbox sandbox;
    KZReport::start();
    KZReport::stop();
    EXPECT_EQ(sandbox.read("KZReport0.log"), std::string(kStartedLog) + "KZReport::message: KZReport: stopping...\n");

    // After stop, reports go to KZErrata0.log, which is created on the first late report and gets
    // its own "created file" line.
    KZReport::error("late\n");
    const std::string errata = sandbox.read("KZErrata0.log");
    EXPECT_NE(errata.find("KZReport::message: KZReport: created file 'KZErrata0.log' for writing.\n"),
              std::string::npos);
    EXPECT_NE(errata.find("KZReport::error: late\n"), std::string::npos);

    // A second stop closes the errata log; later starts only warn and open nothing.
    KZReport::stop();
    KZReport::start();
    KZReport::stop();
    KZReport::warning("after all\n");
    const std::string closed = sandbox.read("KZErrata0.log");
    EXPECT_NE(closed.find("KZReport::message: KZReport: stopping...\n"), std::string::npos);
    EXPECT_EQ(closed.find("after all"), std::string::npos);
    EXPECT_EQ(sandbox.read("KZReport0.log").find("late"), std::string::npos);
}

TEST(KZReport, RepeatedStartAndStopWarn)
{
    ReportSandbox sandbox;
    KZReport::start();
    KZReport::start();
    EXPECT_NE(sandbox.read("KZReport0.log").find("KZReport::warning: KZReport::start: already started!\n"),
              std::string::npos);
    // The first stop closes KZReport0.log. The second stop's warning therefore reopens reporting
    // in KZErrata0.log, as the checks below expect.
    KZReport::stop();
    KZReport::stop();
    EXPECT_EQ(sandbox.read("KZReport0.log").find("already stopped"), std::string::npos)
        << "the log closes at the first stop";
    EXPECT_NE(sandbox.read("KZErrata0.log").find("KZReport::warning: KZReport::stop: already stopped!\n"),
              std::string::npos)
        << "the warning of the second stop reopens reporting in the errata log";
}

TEST(KZReport, LongReportIsCutTo2047Characters)
{
    ReportSandbox sandbox;
    KZReport::start();
    const std::string text(3000, 'x');
    KZReport::print("%s", text.c_str());
    const std::string log = sandbox.read("KZReport0.log");
    // The log grows by exactly 2047 characters, the cut text with no newline added.
    EXPECT_EQ(log.size(), sizeof kStartedLog - 1 + 2047);
    EXPECT_EQ(log.substr(sizeof kStartedLog - 1), std::string(2047, 'x'));
}

// A stream of one report (an unknown packet after another) and a stream of ever new ones.
TEST(KZReport, RepeatedLinesAreCountedAndTheLogIsHeldToItsSize)
{
    ReportSandbox sandbox;
    KZReport::start();
    // The 5000 warnings differ in their numbers, yet they are expected to count as one repeated
    // line. The first kRepeatsWritten are written in full. After that only a count line at each
    // doubling from 16 to 4096 appears, which is nine counts.
    for (int i = 0; i < 5000; ++i)
        KZReport::warning("Unknown Packet: %d (last packet %d)\n", i % 256, i);
    KZReport::message("something else\n");
    std::string log = sandbox.read("KZReport0.log").substr(sizeof kStartedLog - 1);
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Unknown Packet"), KZReport::kRepeatsWritten + 9) << "the first, then a count at 16 ... 4096";
    EXPECT_NE(log.find("KZReport::warning: Unknown Packet: 7 (last packet 7)\n"), std::string::npos);
    EXPECT_NE(log.find("4096 lines like this one"), std::string::npos);
    EXPECT_NE(log.find("KZReport::message: something else\n"), std::string::npos);

    const std::string line(1000, 'w');
    // Writes 2 * kMostLogBytes / 1000 lines of 1000 characters. Each line's first characters spell
    // i in base 26, so no two lines match and none is counted as a repeat. For example, i = 27
    // writes 'b' then 'b'.
    for (int i = 0; i < 2 * KZReport::kMostLogBytes / 1000; ++i) {
        std::string text = line;
        for (int v = i, at = 0; v > 0; v /= 26, ++at)
            text[static_cast<size_t>(at)] = static_cast<char>('a' + v % 26);
        KZReport::print("%s\n", text.c_str());
    }
    log = sandbox.read("KZReport0.log");
    // The log may pass kMostLogBytes by at most 4096 bytes before it stops taking reports and says
    // it is full.
    EXPECT_LE(log.size(), static_cast<size_t>(KZReport::kMostLogBytes) + 4096);
    EXPECT_NE(log.find("the log is full"), std::string::npos);
    // The report that ends the program is written still.
    EXPECT_EQ(exitCodeOf([] { KZReport::fatal("out of %s\n", "memory"); }), 1);
    EXPECT_NE(sandbox.read("KZReport0.log").find("KZReport::fatal: out of memory\n"), std::string::npos);
}

TEST(KZReport, ImpossibleStateEndsWithOneFatalInsteadOfEndlessRestarts)
{
    ReportSandbox sandbox;
    // Sets reporting to not started but stopped. The next report must end the program with exactly
    // one box showing this text.
    KZReport::setStateForTests(false, true);
    EXPECT_EQ(exitCodeOf([] { KZReport::message("anything\n"); }), 1);
    const auto boxes = sandbox.boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "KZReport::start: !started && stopped => freak occurance!\n");
}

TEST(DebugTrace, WritesFileLineAndTextAsAPlainReportCutTo255)
{
    ReportSandbox sandbox;
    KZReport::start();
    // DebugTrace writes "file(line): text" plus a newline, as a plain report with no caption. In
    // the long case "long(1): " takes 9 characters and 246 'y's fill the 255, so the newline is
    // cut off as well.
    DebugTrace("socklib", 355, "socket creation failed");
    DebugTrace("long", 1, std::string(400, 'y').c_str());
    const std::string log = sandbox.read("KZReport0.log").substr(sizeof kStartedLog - 1);
    const std::string first = "socklib(355): socket creation failed\n";
    ASSERT_EQ(log.substr(0, first.size()), first);
    EXPECT_EQ(log.substr(first.size()), "long(1): " + std::string(255 - 9, 'y'));
}

// The report log, damaged in each way a previous run or a disk leaves it, is opened without
// waiting and without a sanitizer's report: a pipe or a folder in its place is no log (reports go
// on without it, and the pipe stays), and a file, however large or cut, is emptied and written.
TEST(KZReport, ALogDamagedEveryWayIsOpenedWithoutHarm)
{
    const std::string lines = std::string(kStartedLog) + "KZReport::error: the last run's line\n";
    const std::vector<uint8_t> pristine(lines.begin(), lines.end());
    // Each damage from fileDamages, applied to lineCuts of the previous run's lines, is tried in a
    // fresh sandbox. start and one error must finish within 30 seconds.
    for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(pristine))) {
        SCOPED_TRACE(damage.what);
        ReportSandbox sandbox;
        const std::filesystem::path path = sandbox.dir().path() / "KZReport0.log";
        damage.apply(path, pristine);
        const bool file = std::filesystem::is_regular_file(path);
        testsupport::withinSeconds(30, "the report log over " + damage.what, [] {
            KZReport::start();
            KZReport::error("a report\n");
        });
        EXPECT_EQ(std::filesystem::is_regular_file(path), file) << "a pipe or folder was replaced";
        if (file) {
            // rfind with a start position of 0 succeeds only when the log begins with the started
            // lines. So any old content must have been emptied before writing.
            EXPECT_EQ(sandbox.read("KZReport0.log").rfind(kStartedLog, 0), 0u) << "not emptied first";
        }
    }
}
