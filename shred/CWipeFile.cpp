#include "shred/CWipeFile.h"

#include "platform/File.h"
#include "platform/FileSystem.h"

#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace devadire {

using platform::EntryKind;
using platform::File;
using platform::FollowLinks;

namespace {

// The regular file under `path` (never one behind a symbolic link), for reading and writing,
// with an exclusive lock so that cooperating programs keep out while it is overwritten.
ErrorOr<File> openForWipe(const std::string& path)
{
    auto file = File::open(path, platform::FileMode::ReadWrite, FollowLinks::No);
    if (file.isError())
        return file.error();
    if (auto locked = file.value().tryLockExclusive(); locked.isError())
        return locked.error();
    return file.releaseValue();
}

} // namespace

CWipeFile::CWipeFile(WipeSettings settings)
    : m_settings(std::move(settings))
    , m_buffer(WIPE_BUFFER_SIZE)
{ }

CWipeFile::~CWipeFile()
{
    m_state = WipeState::Destroyed;
}

uint64_t CWipeFile::WipeLengthFor(uint64_t fileLength, uint32_t clusterSize)
{
    if (clusterSize == 0)
        return 0;
    if (fileLength == 0)
        return clusterSize;
    uint64_t clusters = fileLength / clusterSize + (fileLength % clusterSize != 0 ? 1 : 0);
    return clusters * clusterSize;
}

void CWipeFile::show(WiperMessage message)
{
    ShowWiperMessage(m_settings.ui(), m_settings.language, message, m_path);
}

bool CWipeFile::tellProgress()
{
    if (!m_progress)
        return true;
    return m_progress(m_totalWork, m_workDone, m_phase, m_path) != 0;
}

bool CWipeFile::Prepare(const std::string& path, WipeProgress progress)
{
    if (m_state != WipeState::Idle) {
        show(WiperMessage::FileNotOpened);
        return false;
    }
    m_path = path;
    m_progress = std::move(progress);

    auto refuse = [this] {
        show(WiperMessage::FileNotOpened);
        return false;
    };
    auto status = platform::entryStatus(path, FollowLinks::No);
    if (status.isError() || status.value().kind != EntryKind::RegularFile)
        return refuse();
    // Clearing the read-only attribute: the owner needs to write the file and read it back.
    if (platform::addPermissions(path, status.value().mode, S_IRUSR | S_IWUSR).isError())
        return refuse();
    auto handle = openForWipe(path);
    if (handle.isError())
        return refuse();
    auto identity = handle.value().identity();
    if (identity.isError() || identity.value() != status.value().identity)
        return refuse();
    m_identity = identity.value();

    m_clusterSize = m_settings.clusterSize != 0 ? m_settings.clusterSize : handle.value().clusterSize();
    auto length = handle.value().length();
    // Without a cluster size there is no wipe length, and a wipe of 0 bytes must not pass
    // for a wipe.
    if (m_clusterSize == 0 || length.isError())
        return refuse();
    m_wipeLength = WipeLengthFor(length.value(), m_clusterSize);
    m_totalWork = 3 * m_wipeLength;
    m_workDone = 0;
    m_state = WipeState::Prepared;
    (void)handle.value().close();
    return true;
}

void CWipeFile::tellStep(WipeFileStep step, uint64_t bytes)
{
    if (m_stepObserver)
        m_stepObserver(step, m_phase, bytes);
}

CWipeFile::PassResult CWipeFile::runPass(WipePhase phase)
{
    m_phase = phase;
    auto opened = openForWipe(m_path);
    if (opened.isError())
        return PassResult::Failed;
    File& file = opened.value();
    // Another file put under the name since preparation is not ours to overwrite.
    auto identity = file.identity();
    if (identity.isError() || identity.value() != m_identity)
        return PassResult::Failed;
    if (file.seek(0).isError())
        return PassResult::Failed;

    if (phase == WipePhase::FirstPass)
        std::memset(m_buffer.data(), 0xFF, m_buffer.size());
    else if (phase == WipePhase::SecondPass)
        std::memset(m_buffer.data(), 0x00, m_buffer.size());

    PassResult result = PassResult::Done;
    auto writeFailed = [&] {
        show(WiperMessage::WriteFailed);
        result = PassResult::Failed;
    };
    uint64_t position = 0;
    for (;;) {
        // The end is taken afresh from the file's length, so the pass always ends on the
        // cluster boundary behind the file's last byte.
        auto length = file.length();
        if (length.isError()) {
            writeFailed();
            break;
        }
        uint64_t wipeLength = WipeLengthFor(length.value(), m_clusterSize);
        if (position >= wipeLength)
            break;
        size_t chunk
            = position + WIPE_BUFFER_SIZE < wipeLength ? WIPE_BUFFER_SIZE : static_cast<size_t>(wipeLength - position);
        if (phase == WipePhase::ThirdPass)
            platform::randomBytes(m_buffer.data(), m_buffer.size());
        if (file.write(m_buffer.data(), chunk).isError()) {
            writeFailed();
            break;
        }
        tellStep(WipeFileStep::Write, chunk);
        position += chunk;
        m_workDone += chunk;
        if (!tellProgress()) {
            m_state = WipeState::Cancelled;
            result = PassResult::Cancelled;
            break;
        }
    }

    // Each pass goes to the disk before the next begins; otherwise the passes would only meet
    // in the page cache and the disk would see the last one at best. The random pass is synced
    // before the truncation too, or its pages might be dropped unwritten.
    auto synced = [&] {
        if (file.sync().isError())
            return false;
        tellStep(WipeFileStep::Sync, 0);
        return true;
    };
    if (result == PassResult::Done && !synced())
        writeFailed();
    if (result == PassResult::Done && phase == WipePhase::ThirdPass) {
        bool truncated = !file.truncate(0).isError();
        if (truncated)
            tellStep(WipeFileStep::Truncate, 0);
        if (!truncated || !synced())
            writeFailed();
    }
    if (file.close().isError())
        show(WiperMessage::FileNotClosed);
    return result;
}

bool CWipeFile::Wipe()
{
    if (m_state != WipeState::Prepared) {
        show(WiperMessage::ShreddingFailed);
        return false;
    }
    for (WipePhase phase : {WipePhase::FirstPass, WipePhase::SecondPass, WipePhase::ThirdPass}) {
        PassResult result = runPass(phase);
        if (result != PassResult::Done) {
            if (result == PassResult::Failed)
                m_state = WipeState::Idle;
            show(WiperMessage::ShreddingFailed);
            return false;
        }
    }
    m_workDone = m_totalWork;
    (void)tellProgress();
    m_state = WipeState::Wiped;
    return true;
}

bool CWipeFile::Finish()
{
    if (m_state != WipeState::Wiped) {
        m_state = WipeState::Idle;
        show(WiperMessage::DeletionFailed);
        return false;
    }
    m_state = WipeState::Finishing;
    auto fail = [this] {
        show(WiperMessage::DeletionFailed);
        return false;
    };
    auto status = platform::entryStatus(m_path, FollowLinks::No);
    if (status.isError() || status.value().kind != EntryKind::RegularFile || status.value().identity != m_identity)
        return fail();
    auto renamed = platform::renameToRandomName(m_path, MEANINGLESS_NAME_PREFIX);
    if (renamed.isError())
        return fail();
    if (platform::removeFile(renamed.value()).isError())
        return fail();
    auto gone = platform::entryStatus(renamed.value(), FollowLinks::No);
    if (gone.isError() || gone.value().kind != EntryKind::Missing)
        return fail();
    if (m_settings.removed)
        m_settings.removed(m_path, RemovedEntry::File);
    return true;
}

} // namespace devadire
