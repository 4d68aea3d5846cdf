/*
 * Tests the three-pass file wipe, both through WipeFile and through the CWipeFile steps Prepare,
 * Wipe and Finish, with the fixture's 4096-byte clusters. The progress callback sees byte totals
 * that keep growing over all three passes, and ChunkRecorder turns them into chunk sizes per pass.
 * The tests check the cluster-rounded length and chunking, the pass contents on disk, and the
 * write, sync and truncate order. They also cover calls out of order, cancellation, a read-only
 * file, a refused write and a file that disappears mid-wipe. Each result is judged by the error
 * codes shown and the removal events recorded.
 */
#include "shred/CWipeFile.h"

#include "ShredFixture.h"
#include "shred/Wiper.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace devadire;
using devadire::test::readFile;
using devadire::test::treeOf;
using devadire::test::writeFile;

namespace {

class WipeFileTest : public devadire::test::ShredFixture
{
};

// Writes through the progress callback: the bytes of every chunk, by pass.
struct ChunkRecorder
{
    std::map<WipePhase, std::vector<uint64_t>> chunks;
    uint64_t lastDone = 0;
    uint64_t lastTotal = 0;
    int calls = 0;

    WipeProgress callback()
    {
        // done is a running total over all passes, so each chunk is its difference from the
        // previous call. A call with no progress adds no chunk, and returning 1 lets the wipe go
        // on.
        return [this](uint64_t total, uint64_t done, WipePhase phase, const std::string&) {
            ++calls;
            if (done != lastDone)
                chunks[phase].push_back(done - lastDone);
            lastDone = done;
            lastTotal = total;
            return 1;
        };
    }
};

TEST_F(WipeFileTest, ChunksFollowTheClusterRoundedLength)
{
    struct Case
    {
        size_t length;
        uint64_t wipeLength;
        std::vector<uint64_t> chunks;
    };
    // The last chunk of a pass ends on the cluster boundary behind the file's last byte, so the
    // slack of the last cluster is overwritten too.
    const Case cases[] = {
        {1, 4096, {4096}},
        {0, 4096, {4096}},
        {8192, 8192, {8192}},
        {40000, 40960, {16384, 16384, 8192}},
    };
    // Lengths round up to whole clusters: 1 and even 0 become 4096, and 8192 stays. 40000 becomes
    // 10 clusters, 40960, written per pass as 16384 + 16384 + 8192.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.length);
        const std::string file = path("data-" + std::to_string(test.length));
        writeFile(file, std::string(test.length, 'x'));

        ChunkRecorder recorder;
        // The file as the disk holds it at the end of each pass, and its length at the last call.
        std::vector<std::string> afterPass;
        uint64_t lengthAtLastCall = 99;
        WipeProgress progress = [&, inner = recorder.callback()](uint64_t total, uint64_t done, WipePhase phase,
                                                                 const std::string& name) {
            EXPECT_EQ(name, file);
            // The size is read at every call, so the value left is the size at the final report.
            lengthAtLastCall = std::filesystem::file_size(file);
            // Pass k ends when done reaches k times the wipe length, for example 4096, 8192 and
            // 12288 for a one-byte file. That is when each pass is read back.
            if (done == (afterPass.size() + 1) * test.wipeLength)
                afterPass.push_back(readFile(file));
            return inner(total, done, phase, name);
        };
        ASSERT_TRUE(WipeFile(file, progress, m_settings));

        EXPECT_EQ(recorder.chunks[WipePhase::FirstPass], test.chunks);
        EXPECT_EQ(recorder.chunks[WipePhase::SecondPass], test.chunks);
        EXPECT_EQ(recorder.chunks[WipePhase::ThirdPass], test.chunks);
        EXPECT_EQ(recorder.lastTotal, 3 * test.wipeLength);
        EXPECT_EQ(recorder.lastDone, 3 * test.wipeLength);
        ASSERT_EQ(afterPass.size(), 3u);
        // The first pass writes 0xFF and the second 0x00 over the whole rounded length. The third
        // only has to differ from both.
        EXPECT_EQ(afterPass[0], std::string(test.wipeLength, '\xFF'));
        EXPECT_EQ(afterPass[1], std::string(test.wipeLength, '\x00'));
        EXPECT_EQ(afterPass[2].size(), test.wipeLength);
        EXPECT_NE(afterPass[2], afterPass[0]);
        EXPECT_NE(afterPass[2], afterPass[1]);
        EXPECT_EQ(lengthAtLastCall, 0u) << "truncated before the last report";

        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(m_events, std::vector<std::string>{"file:" + file});
        m_events.clear();
    }
    EXPECT_TRUE(treeOf(m_temp.path()).empty()) << "no renamed leftovers";
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

TEST_F(WipeFileTest, EachPassReachesTheDiskBeforeTheNextBegins)
{
    // 20000 bytes: two chunks per pass (16384 + 4096 up to the cluster boundary).
    writeFile(path("secret"), std::string(20000, 's'));
    std::vector<std::string> steps;
    CWipeFile file(m_settings);
    file.ObserveSteps([&](WipeFileStep step, WipePhase phase, uint64_t bytes) {
        // Phases print as their numbers; the three passes are 4, 5 and 6.
        const char* name = step == WipeFileStep::Write ? "write" : step == WipeFileStep::Sync ? "sync" : "truncate";
        steps.push_back(std::to_string(static_cast<int>(phase)) + " " + name
                        + (step == WipeFileStep::Write ? " " + std::to_string(bytes) : ""));
    });
    ASSERT_TRUE(file.Prepare(path("secret"), {}));
    ASSERT_TRUE(file.Wipe());
    // Each pass is followed by a sync before the next one writes. The truncate, still in the third
    // pass, gets its own sync.
    const std::vector<std::string> expected = {
        "4 write 16384", "4 write 4096", "4 sync", // 0xFF
        "5 write 16384", "5 write 4096", "5 sync", // 0x00
        "6 write 16384", "6 write 4096", "6 sync", // random bytes
        "6 truncate",    "6 sync",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(file.Finish());
}

TEST_F(WipeFileTest, StepsOutOfOrderLeaveTheFileAlone)
{
    const std::string file = path("one");
    writeFile(file, "1");
    CWipeFile wipe(m_settings);
    EXPECT_EQ(wipe.State(), WipeState::Idle);
    ASSERT_TRUE(wipe.Prepare(file, {}));
    EXPECT_EQ(wipe.State(), WipeState::Prepared);
    // A one-byte file wipes one cluster, and the total work is three passes of it: 3 * 4096 =
    // 12288.
    EXPECT_EQ(wipe.WipeLength(), 4096u);
    EXPECT_EQ(wipe.TotalWork(), 12288u);
    EXPECT_FALSE(wipe.Prepare(file, {}));

    // Finish before Wipe is refused, returns the object to Idle and leaves the file as written.
    EXPECT_FALSE(wipe.Finish()) << "finishing before the passes";
    EXPECT_EQ(wipe.State(), WipeState::Idle);
    EXPECT_EQ(readFile(file), "1");
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"SAPI0005", "SAPI0003"}));
}

TEST_F(WipeFileTest, CancelInTheSecondPassKeepsTheFile)
{
    const std::string file = path("cancelled");
    writeFile(file, std::string(40000, 'x'));
    // Returning 0 from a report in the second pass cancels the wipe after the first pass has
    // completed.
    WipeProgress progress = [](uint64_t, uint64_t, WipePhase phase, const std::string&) {
        return phase == WipePhase::SecondPass ? 0 : 1;
    };
    EXPECT_FALSE(WipeFile(file, progress, m_settings));
    EXPECT_EQ(shownCodes(), std::vector<std::string>{"SAPI0004"});
    EXPECT_EQ(m_ui.messageBoxes()[0].text, "Wiper: DoD shredding of " + file + " failed.\n\nSAPI0004");
    // One chunk of the second pass was written over the first pass.
    EXPECT_EQ(readFile(file), std::string(16384, '\x00') + std::string(40960 - 16384, '\xFF'));
    // The cancelled file is kept, so no removal is reported.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(WipeFileTest, ReadOnlyFileIsWiped)
{
    const std::string file = path("read-only");
    writeFile(file, "secret");
    // Mode 0400 removes write permission, yet the file is still overwritten and removed.
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    EXPECT_TRUE(WipeFile(file, {}, m_settings));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

// The file size limit makes the kernel cut the first write short and refuse the next one.
TEST_F(WipeFileTest, WriteErrorEndsTheWipe)
{
    const std::string file = path("too-big");
    writeFile(file, std::string(40000, 'x'));
    bool wiped = true;
    {
        // The limit holds only inside this block. With 8192 bytes allowed, the first 16384-byte
        // write stores 8192 bytes of 0xFF and the next write is refused.
        test::FileSizeLimit full(8192);
        ASSERT_TRUE(full.active());
        wiped = WipeFile(file, {}, m_settings);
    }

    EXPECT_FALSE(wiped);
    // The write error is shown first, then the failed shred.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"SHFL0002", "SAPI0004"}));
    EXPECT_EQ(m_ui.messageBoxes()[0].text, "Wiper: Error while writing to " + file + ".\n\nSHFL0002");
    EXPECT_EQ(readFile(file), std::string(8192, '\xFF') + std::string(40000 - 8192, 'x'));
}

TEST_F(WipeFileTest, FileGoneBeforeRenamingFails)
{
    const std::string file = path("vanishing");
    writeFile(file, "abc");
    WipeProgress progress = [&](uint64_t, uint64_t, WipePhase phase, const std::string&) {
        // Removing the file during the third pass makes the wipe fail with SAPI0003, and no
        // removal event is recorded.
        if (phase == WipePhase::ThirdPass)
            std::filesystem::remove(file);
        return 1;
    };
    EXPECT_FALSE(WipeFile(file, progress, m_settings));
    EXPECT_EQ(shownCodes(), std::vector<std::string>{"SAPI0003"});
    EXPECT_TRUE(m_events.empty());
}

} // namespace
