// The radarrec program run as a subprocess, as the test suite and operators
// use it.
#include "RecordingTestSupport.h"

#include "recording/tRecordingSummary.h"

#include <cstdlib>
#include <regex>

#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace RecordingTest;

namespace {

// What one run of the program left behind. The code stays -1 when the program did not end by
// itself, so it cannot pass for one of the exit codes the tests expect.
struct tRun
{
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program through the shell and waits for it. Both output streams go to files in dir that
// the next run overwrites, so the texts are read back before returning. The args go into the
// command as they are: callers wrap paths with quoted().
tRun radarrec(const tTempDir& dir, const std::string& args)
{
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const std::string command = std::string("'") + RADARREC_EXE + "' " + args + " >'" + out.string() + "' 2>'"
        + err.string() + "'";
    tRun run;
    const int status = std::system(command.c_str());
#ifdef _WIN32
    run.code = status;
#else
    // system() returns a wait status here, not the exit code itself; the macros take the code out,
    // and a run ended by a signal gives -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

// Single quotes keep spaces in the path from splitting it; the path must not contain a single
// quote itself.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Finds "name":number in the JSON text and returns the number. The pattern takes digits and dots
// only, so a found value is never negative and -1 can only mean that the field is absent.
double field(const std::string& json, const std::string& name)
{
    std::smatch m;
    const std::regex re("\"" + name + "\":([0-9.]+)");
    if (!std::regex_search(json, m, re))
        return -1;
    return std::stod(m[1]);
}

} // namespace

TEST(RadarrecTool, InfoPrintsOneLineOfJsonWithTheRecordingsFigures)
{
    tTempDir dir;
    const fs::path path = dir / "info.rrec";
    // 48 rpm is 1638.4 spokes a second, so 3 s make 4915 spokes. Numbers 2100 to 2129 are left
    // out, which leaves 4885 and one gap.
    writeRecording(path, makeRecords(3.0, 48, 1797300000000000, 2100, 30));
    const tRun run = radarrec(dir, "info " + quoted(path));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    // regex_match has to cover the whole output, so this also fixes the order of the fields and
    // rules out extra text.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(
        R"(\{"duration_s":[0-9.]+,"revolutions":[0-9]+,"spokes":[0-9]+,"gaps":[0-9]+,"bytes":[0-9]+,"compression":[0-9.]+,"chunks_bad":[0-9]+\}\n)")))
        << run.out;
    EXPECT_NEAR(field(run.out, "duration_s"), 3.0, 0.01);
    // 4915 spokes at 2048 a revolution are 2.4 turns; only whole ones count.
    EXPECT_EQ(field(run.out, "revolutions"), 2);
    EXPECT_EQ(field(run.out, "spokes"), unsigned(3.0 * 2048 * 48 / 60) - 30);
    EXPECT_EQ(field(run.out, "gaps"), 1);
    EXPECT_EQ(field(run.out, "bytes"), double(fs::file_size(path)));
    EXPECT_GT(field(run.out, "compression"), 1.0);
    EXPECT_EQ(field(run.out, "chunks_bad"), 0);
}

TEST(RadarrecTool, InfoOnADamagedFileCountsTheBadChunkAndSaysWhich)
{
    tTempDir dir;
    const fs::path path = dir / "damaged.rrec";
    const auto chunks = writeRecording(path, makeRecords(3.5));
    auto bytes = fileBytes(path);
    // One flipped bit inside the chunk's compressed data breaks its CRC but leaves its header and
    // the index as they were. Chunks count from 0, so this is the third of four.
    bytes[chunks[2].offset + kChunkHeaderBytes + 100] ^= 0x01;
    writeBytes(path, bytes);
    const tRun run = radarrec(dir, "info " + quoted(path));
    // Damage to a chunk is reported, not treated as a failure: the exit code stays 0.
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(field(run.out, "chunks_bad"), 1);
    EXPECT_NE(run.err.find("chunk 2 at byte " + std::to_string(chunks[2].offset) + " has a bad CRC: skipped"),
              std::string::npos) << run.err;
}

TEST(RadarrecTool, CutWritesTheTimeRangeAsANewRecording)
{
    tTempDir dir;
    const fs::path path = dir / "long.rrec";
    const auto records = makeRecords(6.0);
    writeRecording(path, records);
    const fs::path out = dir / "cut.rrec";
    const tRun run = radarrec(dir, "cut " + quoted(path) + " 1.5 4 " + quoted(out));
    ASSERT_EQ(run.code, 0) << run.err;

    tRecordingReader reader;
    ASSERT_TRUE(reader.open(out)) << reader.error();
    EXPECT_FALSE(reader.indexRebuilt());
    std::vector<tRecord> expected;
    // The range is half open: a record at exactly 1.5 s belongs to the cut, one at exactly 4 s
    // does not.
    const int64_t from = records.front().time_us + 1500000;
    const int64_t to = records.front().time_us + 4000000;
    for (const tRecord& r : records)
        if (r.time_us >= from && r.time_us < to)
            expected.push_back(r);
    // The state in force at 1.5 s opens the cut as carried records; the
    // rest is the range, record for record.
    std::vector<tRecord> got;
    for (const tRecord& r : readAll(reader)) {
        if (r.carried) {
            EXPECT_TRUE(got.empty()) << "carried state only at the head";
            EXPECT_EQ(r.time_us, from);
            EXPECT_NE(r.type, eRecordType::Spoke);
        } else {
            got.push_back(r);
        }
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(sameRecord(expected[i], got[i])) << i;
    EXPECT_EQ(reader.header().serial, "SIMR-0001");
    // No spoke falls on 1.5 s exactly. The first one in the range is number 2458, at 1.500244 s,
    // so the start time may lie anywhere between the two.
    EXPECT_GE(reader.header().startTime_us, from);
    EXPECT_LE(reader.header().startTime_us, expected.front().time_us);
    // A cut must not overwrite a file.
    const tRun again = radarrec(dir, "cut " + quoted(path) + " 0 1 " + quoted(out));
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("cannot create"), std::string::npos) << again.err;
}

TEST(RadarrecTool, BadInputIsOneClearLineAndAnExitCode)
{
    tTempDir dir;
    writeBytes(dir / "empty.rrec", {});
    writeBytes(dir / "text.rrec", {'n', 'o', 't', ' ', 'r', 'a', 'd', 'a', 'r', '\n'});
    writeRecording(dir / "ok.rrec", makeRecords(1.5));
    struct tCase { std::string args; int code; std::string message; };
    // Exit code 1 stands for a file or range that cannot be used, 2 for a command line that makes
    // no sense, such as a range that ends before it begins.
    const std::vector<tCase> cases = {
        {"info " + quoted(dir / "empty.rrec"), 1, "empty file"},
        {"info " + quoted(dir / "text.rrec"), 1, "not a radar recording"},
        {"info " + quoted(dir / "missing.rrec"), 1, "cannot read"},
        {"cut " + quoted(dir / "ok.rrec") + " 100 200 " + quoted(dir / "none.rrec"), 1, "nothing recorded between"},
        {"cut " + quoted(dir / "ok.rrec") + " 2 1 " + quoted(dir / "none.rrec"), 2, "usage"},
        {"cut " + quoted(dir / "ok.rrec") + " x 1 " + quoted(dir / "none.rrec"), 2, "usage"},
        {"info", 2, "usage"},
        {"play " + quoted(dir / "ok.rrec"), 2, "usage"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.args);
        const tRun run = radarrec(dir, c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // None of the refused cuts may leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "none.rrec"));
}
