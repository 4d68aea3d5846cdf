#pragma once

#include "platform/FileSystem.h"
#include "shred/WipeSettings.h"
#include "shred/WiperMessages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace devadire {

enum class WipeState : uint8_t {
    Idle = 1,
    Prepared = 2,
    Wiped = 3,
    Cancelled = 4,
    Destroyed = 5,
    Finishing = 7,
};

// Bytes written at most per chunk, and the size of the pattern buffer.
inline constexpr size_t WIPE_BUFFER_SIZE = 16384;
// A wiped entry's last name is this prefix and random characters, saying nothing of the old one.
inline constexpr const char* MEANINGLESS_NAME_PREFIX = "tmp";

// What the wiper did to a file's content, in order (for tests that check that each pass reaches
// the disk before the next).
enum class WipeFileStep {
    Write, // a chunk of the pass was written
    Sync, // the file was forced to the disk
    Truncate, // the file was cut to 0 bytes
};
// Told after each successful write, sync and truncation, with the pass and the bytes written (0
// for the others).
using WipeStepObserver = std::function<void(WipeFileStep step, WipePhase phase, uint64_t bytes)>;

// Wipes one regular file: Prepare, then Wipe (three passes over the file's whole allocated
// length: 0xFF, 0x00, random bytes from the operating system, each forced to the disk before
// the next, then truncation to 0 bytes), then Finish (a meaningless name, then deletion).
// Every failure is shown to the user through the settings' user interface before the call
// returns false. Symbolic links are never followed and only regular files are written to.
// One object wipes one file.
class CWipeFile
{
public:
    explicit CWipeFile(WipeSettings settings = {});
    ~CWipeFile();
    CWipeFile(const CWipeFile&) = delete;
    CWipeFile& operator=(const CWipeFile&) = delete;

    // Idle -> Prepared. Requires that `path` is an existing regular file (not a link to one),
    // gives its owner read and write permission, opens it exclusively and computes the wipe
    // length. Fails, with message 5, in any other state or when one of these steps fails; the
    // file is then untouched.
    [[nodiscard]] bool Prepare(const std::string& path, WipeProgress progress);

    // Prepared -> Wiped: the three passes. A write error shows message 7, a close error message
    // 6 (the pass goes on). A failed pass or a cancel from the progress callback shows message 4
    // and returns false; the file is then partly overwritten but still under its name.
    [[nodiscard]] bool Wipe();

    // Wiped -> Finishing: renames the file to a meaningless name in its folder and deletes it.
    // From any other state it returns to Idle and fails. Failure shows message 3.
    [[nodiscard]] bool Finish();

    // Watches what the passes do to the file; empty (the default) for none.
    void ObserveSteps(WipeStepObserver observer) { m_stepObserver = std::move(observer); }

    // The file's length rounded up to whole clusters; an empty file takes one cluster.
    static uint64_t WipeLengthFor(uint64_t fileLength, uint32_t clusterSize);

    WipeState State() const { return m_state; }
    const std::string& Path() const { return m_path; }
    uint32_t ClusterSize() const { return m_clusterSize; }
    uint64_t WipeLength() const { return m_wipeLength; }
    uint64_t TotalWork() const { return m_totalWork; }
    uint64_t WorkDone() const { return m_workDone; }
    WipePhase Phase() const { return m_phase; }

private:
    enum class PassResult {
        Done,
        Failed,
        Cancelled,
    };

    PassResult runPass(WipePhase phase);
    bool tellProgress();
    void tellStep(WipeFileStep step, uint64_t bytes);
    void show(WiperMessage message);

    WipeSettings m_settings;
    WipeState m_state = WipeState::Idle;
    std::string m_path;
    WipeProgress m_progress;
    uint32_t m_clusterSize = 0;
    uint64_t m_wipeLength = 0;
    uint64_t m_totalWork = 0;
    uint64_t m_workDone = 0;
    WipePhase m_phase = WipePhase::FirstPass;
    // The file prepared, so that a file put in its place between the steps is left alone.
    platform::FileIdentity m_identity;
    std::vector<unsigned char> m_buffer;
    WipeStepObserver m_stepObserver;
};

} // namespace devadire
