/*
 * Holds one open document: a tree of files kept in a secure work folder, loaded from and saved
 * into a carrier through CCryptedCarrier. Load reads the hidden payload through a buffered
 * CarrierSource into the emptied work folder. Save first runs WritePayload into a counting sink to
 * learn the exact length, then picks and checks a carrier, gets a password and writes through a
 * CarrierSink bounded by that length. Load and Save take a snapshot of the document's fields at
 * the start, restore it on failure and take a new one after success, and a SHA-1 fingerprint of
 * the work folder lets Save skip an unchanged document.
 */
#include "engine/CDevadireDoc.h"

#include "components/ComponentCalls.h"
#include "engine/CCryptedCarrier.h"
#include "engine/Fingerprint.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"
#include "shred/CSecureSpace.h"
#include "shred/Wiper.h"

#include <algorithm>
#include <cstring>

namespace devadire {

using namespace DocumentResult;

namespace {

// Buffer size for both payload adapters, so each carrier call moves at most 4096 bytes.
constexpr size_t TRANSFER_BUFFER = 4096;
constexpr uint64_t MAX_PAYLOAD = 0xFFFFFFFFull - 4; // the stream header's length field is 32 bits
// Prompt used when a save must ask for a password and the request gives no prompt.
constexpr const char* NO_PROMPT = "!!!NO PASSWORD STRING PROVIDED!!!";

// The payload goes to the engine in pieces of at most 4096 bytes, and never beyond the length
// the dry run found: a file that grew between the two passes fails the save.
class CarrierSink final : public IPayloadSink
{
public:
    CarrierSink(CCryptedCarrier& carrier, uint64_t limit)
        : m_carrier(carrier)
        , m_limit(limit)
    { }
    // The buffer may hold payload bytes, so it is wiped when the sink is destroyed.
    ~CarrierSink() override { WipeBuffer(m_buffer, sizeof m_buffer); }

    // The limit is checked against the whole piece before anything is copied, so an oversized
    // piece is refused with nothing buffered. Each time the buffer fills it goes to the carrier; a
    // partly filled buffer waits for Flush, which the caller must call after the last piece.
    // Example: pieces of 3000 and 2000 bytes pass 4096 bytes on during the second call and leave
    // 904 buffered.
    bool Write(const void* bytes, size_t count) override
    {
        if (m_written + count > m_limit)
            return false;
        const auto* in = static_cast<const uint8_t*>(bytes);
        while (count > 0) {
            size_t room = std::min(count, TRANSFER_BUFFER - m_used);
            std::memcpy(m_buffer + m_used, in, room);
            m_used += room;
            m_written += room;
            in += room;
            count -= room;
            if (m_used == TRANSFER_BUFFER && !Flush())
                return false;
        }
        return true;
    }

    bool Flush()
    {
        if (m_used == 0)
            return true;
        bool stored = m_carrier.Write(m_buffer, m_used);
        // The buffer counts as empty even when the carrier refused it, so the same bytes are never
        // passed on twice.
        m_used = 0;
        return stored;
    }

private:
    CCryptedCarrier& m_carrier;
    uint64_t m_limit;
    // Bytes accepted so far, including any still buffered.
    uint64_t m_written = 0;
    uint8_t m_buffer[TRANSFER_BUFFER] = {};
    size_t m_used = 0;
};

class CarrierSource final : public IPayloadSource
{
public:
    explicit CarrierSource(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    ~CarrierSource() override { WipeBuffer(m_buffer, sizeof m_buffer); }

    // Copies count bytes out of the buffer, refilling it from the carrier whenever it runs dry;
    // returns false as soon as a refill fails, possibly after part of the request has been copied.
    bool Read(void* bytes, size_t count) override
    {
        auto* out = static_cast<uint8_t*>(bytes);
        while (count > 0) {
            if (m_at == m_filled && !Fill())
                return false;
            size_t take = std::min(count, m_filled - m_at);
            std::memcpy(out, m_buffer + m_at, take);
            m_at += take;
            out += take;
            count -= take;
        }
        return true;
    }

    // Bytes still to come: those the carrier has not handed over yet plus those buffered but not
    // yet read.
    uint64_t Remaining() const override { return m_carrier.Remaining() + (m_filled - m_at); }

private:
    bool Fill()
    {
        // Each refill asks for 4096 bytes, or for what the carrier says remains if that is less:
        // with 5000 remaining, the first fill takes 4096 and the second 904. Nothing remaining
        // fails, since Read needed more.
        size_t want = std::min<size_t>(TRANSFER_BUFFER, m_carrier.Remaining());
        if (want == 0)
            return false;
        size_t got = m_carrier.Read(m_buffer, want);
        if (got < want)
            return false; // the file ends before its stream does
        m_at = 0;
        m_filled = want;
        return true;
    }

    CCryptedCarrier& m_carrier;
    uint8_t m_buffer[TRANSFER_BUFFER] = {};
    size_t m_at = 0;
    size_t m_filled = 0;
};

// Case-insensitive check for a ".VEF" ending: "notes.vef" and "NOTES.VEF" both match, and a name
// shorter than four characters never does. Load uses it to decide whether the document is a
// container or a carrier.
bool endsWithContainerExtension(const std::string& path)
{
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".VEF") == 0;
}

// Answers 0 to every notice; carriers opened for capacity and access checks report here instead of
// to the document's callback.
int32_t silentCallback(const EngineNotice&)
{
    return 0;
}

} // namespace

CDevadireDoc::CDevadireDoc(CComponentSet& components, CSecureSpace& secureSpace, platform::IUserInterface& ui,
                           EngineCallback callback)
    : m_components(components)
    , m_secureSpace(secureSpace)
    , m_ui(ui)
    , m_callback(std::move(callback))
{ }

// Both password copies are wiped before the strings are destroyed.
CDevadireDoc::~CDevadireDoc()
{
    WipeString(m_password);
    WipeString(m_snapshot.password);
}

const std::string& CDevadireDoc::WorkFolder() const
{
    return m_secureSpace.Folder();
}

int32_t CDevadireDoc::Notify(int32_t kind, int64_t first)
{
    EngineNotice notice;
    notice.kind = kind;
    notice.first = first;
    // Without a callback every notice is answered with 0.
    return m_callback ? m_callback(notice) : 0;
}

void CDevadireDoc::TakeSnapshot()
{
    // The old snapshot's password is wiped before it is overwritten.
    WipeString(m_snapshot.password);
    m_snapshot = Snapshot{m_displayName, m_password, m_targetPath, m_tempCopyPath, m_kind, m_fingerprint};
}

void CDevadireDoc::RestoreSnapshot()
{
    // The current password is wiped before the snapshot's copy replaces it.
    WipeString(m_password);
    m_displayName = m_snapshot.displayName;
    m_password = m_snapshot.password;
    m_targetPath = m_snapshot.targetPath;
    m_tempCopyPath = m_snapshot.tempCopyPath;
    m_kind = m_snapshot.kind;
    m_fingerprint = m_snapshot.fingerprint;
}

bool CDevadireDoc::EnsureWorkFolder()
{
    // An active secure space is reused as it is. Otherwise reports in the SecureSpace phase are
    // not shown as progress, and the pump, if set, runs on every report.
    if (m_secureSpace.IsActive())
        return true;
    // While the folder is shredded, the progress display shows how far the passes are.
    return m_secureSpace.Open([this](uint64_t total, uint64_t done, WipePhase phase, const std::string&) {
        if (phase != WipePhase::SecureSpace)
            m_ui.setProgress(done, total);
        if (m_pump)
            m_pump();
        return 1;
    });
}

std::optional<Sha1Digest> CDevadireDoc::FolderFingerprint()
{
    return ComputeFingerprint(WorkFolder());
}

// Shreds every entry of the work folder, without following links, and carries on past failures;
// returns false if the folder cannot be listed or any entry could not be wiped. An inactive secure
// space has nothing to empty.
bool CDevadireDoc::EmptyWorkFolder()
{
    if (!m_secureSpace.IsActive())
        return true;
    auto entries = platform::folderEntries(WorkFolder(), platform::FollowLinks::No);
    if (entries.isError())
        return false;
    bool wiped = true;
    for (const auto& name : entries.value()) {
        if (!WipePath(WorkFolder() + "/" + name, [](uint64_t, uint64_t, WipePhase, const std::string&) { return 1; }))
            wiped = false;
    }
    return wiped;
}

void CDevadireDoc::ShredTemporaryCopy()
{
    if (m_tempCopyPath.empty())
        return;
    Notify(EngineKind::SHREDDING, 1);
    (void)WipePath(m_tempCopyPath, [](uint64_t, uint64_t, WipePhase, const std::string&) { return 1; });
    Notify(EngineKind::SHREDDING, 0);
    // The path is cleared even if shredding failed, so this method shreds each temporary copy at
    // most once.
    m_tempCopyPath.clear();
}

int32_t CDevadireDoc::PayloadFailure(const PayloadOutcome& outcome)
{
    // The outcome's detail is stored in m_failedPath for every status, Ok included.
    m_failedPath = outcome.detail;
    switch (outcome.status) {
    case PayloadStatus::Ok:
        return OK;
    case PayloadStatus::SourceUnreadable:
        return NOT_ACCESSIBLE;
    case PayloadStatus::FileTooLarge:
        return FILE_TOO_LARGE;
    case PayloadStatus::WriteFailed:
        return WRITE_FAILED;
    case PayloadStatus::Damaged:
        return DAMAGED;
    case PayloadStatus::CannotCreate:
        return NO_TEMPORARY;
    }
    return UNKNOWN;
}

// Gets the carrier path, the chooser's temporary copy if any, and the password for List and Load.
// An explicit path skips the chooser and leaves tempCopy as it was. A missing file, a failed
// carrier check or an empty password each end the call with its own result. The check's updated
// and second paths are not used here.
int32_t CDevadireDoc::ObtainSource(const LoadRequest& request, std::string& path, std::string& tempCopy,
                                   SecretString& password)
{
    if (request.path) {
        path = *request.path;
    } else {
        CarrierPaths paths;
        if (!ChooseExistingCarrier(m_components, "", paths))
            return NO_CARRIER;
        path = paths.chosen;
        tempCopy = paths.temporaryCopy;
    }
    if (!platform::exists(path))
        return NOT_ACCESSIBLE;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, path, 0, 0, updated, second))
        return CARRIER_NOT_READY;
    password = request.password;
    if (password.str().empty()) {
        PasswordRequest ask{path, PasswordPurpose::Existing, request.prompt, 0, {}};
        password = AskPassword(m_components, ask);
        if (password.str().empty())
            return NO_PASSWORD;
    }
    return OK;
}

// Lists the stored files without loading them: the work folder, tree and password stay as they
// were. The list is empty after any failure, and once the carrier has been tried, a chooser's
// temporary copy is wiped whether or not listing succeeded.
int32_t CDevadireDoc::List(const LoadRequest& request, std::vector<StoredFile>& files)
{
    files.clear();
    m_failedPath.clear();
    std::string path, tempCopy;
    SecretString password;
    int32_t obtained = ObtainSource(request, path, tempCopy, password);
    if (obtained != OK)
        return obtained;
    CCryptedCarrier carrier;
    // REFUSED stands when the carrier does not open.
    int32_t result = REFUSED;
    if (carrier.Open(path, OpenMode::Read, m_callback, password.str(), LENGTH_NOT_GIVEN, true, "VEF", 0, true)) {
        CarrierSource source(carrier);
        CValueNode tree;
        PayloadOutcome outcome = ListPayload(source, tree, files, m_pump);
        result = PayloadFailure(outcome);
        if (result != OK)
            files.clear();
    }
    carrier.Close();
    if (!tempCopy.empty())
        (void)WipePath(tempCopy, [](uint64_t, uint64_t, WipePhase, const std::string&) { return 1; });
    return result;
}

int32_t CDevadireDoc::Load(const LoadRequest& request)
{
    // The snapshot lets every failure below put the document back as it was before the call.
    TakeSnapshot();
    m_failedPath.clear();
    std::string path;
    std::string tempCopy;
    SecretString password;
    if (int32_t obtained = ObtainSource(request, path, tempCopy, password); obtained != OK) {
        RestoreSnapshot();
        return obtained;
    }
    // The work folder is emptied first, so only the loaded files end up in it.
    if (!EnsureWorkFolder() || !EmptyWorkFolder()) {
        RestoreSnapshot();
        return NO_TEMPORARY;
    }

    CCryptedCarrier carrier;
    if (!carrier.Open(path, OpenMode::Read, m_callback, password.str(), LENGTH_NOT_GIVEN, true, "VEF", 0, true)) {
        RestoreSnapshot();
        return REFUSED;
    }
    Notify(EngineKind::OPERATION_BEGIN, 0);
    CarrierSource source(carrier);
    CValueNode tree;
    PayloadOutcome outcome = ReadPayload(source, tree, WorkFolder(), m_pump);
    carrier.Close();
    if (outcome.status != PayloadStatus::Ok) {
        // Nothing half-loaded stays behind: the document is empty afterwards.
        Notify(EngineKind::OPERATION_END, 0);
        int32_t result = PayloadFailure(outcome);
        (void)EmptyWorkFolder();
        m_tree = CValueNode();
        // Clearing the snapshot before restoring makes the restore apply empty fields.
        m_snapshot = Snapshot{};
        RestoreSnapshot();
        return result;
    }
    m_tree = std::move(tree);
    m_bytesIn = outcome.bytesIn;
    m_bytesOut = outcome.bytesOut;
    // The fingerprint of the freshly loaded folder is the baseline Save compares against; if it
    // cannot be computed, the empty digest is stored.
    m_fingerprint = FolderFingerprint().value_or(Sha1Digest{});
    m_kind = endsWithContainerExtension(path) ? DocumentKind::Container : DocumentKind::Carrier;
    m_targetPath = path;
    m_displayName = platform::fileName(path);
    WipeString(m_password);
    m_password = password.str();
    m_tempCopyPath = tempCopy;
    // The snapshot is taken before the temporary copy is shredded, so it still holds that path.
    TakeSnapshot();
    ShredTemporaryCopy();
    Notify(EngineKind::OPERATION_END, 0);
    return OK;
}

int32_t CDevadireDoc::Save(const SaveRequest& request)
{
    TakeSnapshot();
    m_failedPath.clear();
    // Nothing has changed yet, so this failure returns without a restore.
    if (!EnsureWorkFolder())
        return NO_TEMPORARY;
    std::string target = request.target.value_or(m_targetPath);
    // The unchanged-document shortcut applies only when saving to the current target as the
    // current kind.
    bool sameTarget = !target.empty() && target == m_targetPath && request.kind == m_kind;

    if (!request.force && sameTarget) {
        Notify(EngineKind::SLOW_STEP, 1);
        auto fingerprint = FolderFingerprint();
        Notify(EngineKind::SLOW_STEP, 0);
        // An empty request password means keeping the current one and does not count as a change.
        bool passwordChanged = !request.password.str().empty() && request.password.str() != m_password;
        if (fingerprint && *fingerprint == m_fingerprint && !m_tree.IsModified() && !passwordChanged)
            return OK; // nothing changed: the target is not touched
    }

    Notify(EngineKind::SLOW_STEP, 1);
    CountingSink counting;
    // The dry run stores nothing; it yields the exact payload length that Open and the real sink
    // are given.
    PayloadOutcome dryRun = WritePayload(counting, m_tree, WorkFolder(), m_pump);
    Notify(EngineKind::SLOW_STEP, 0);
    if (dryRun.status != PayloadStatus::Ok)
        return PayloadFailure(dryRun);
    if (counting.Count() > MAX_PAYLOAD)
        return FILE_TOO_LARGE;
    // After the check above the count fits in 32 bits.
    m_payloadLength = static_cast<uint32_t>(counting.Count());
    m_kind = request.kind;

    // A target named in the request does not reuse the current temporary copy.
    std::string tempCopy = request.target ? std::string() : m_tempCopyPath;
    if (m_kind == DocumentKind::Carrier) {
        CarrierPaths paths;
        if (target.empty()) {
            if (!ChooseCarrierForBytes(m_components, m_payloadLength, paths)) {
                RestoreSnapshot();
                return NO_CARRIER;
            }
            target = paths.chosen;
            tempCopy = paths.temporaryCopy;
        }
        std::string updated, second;
        // If the carrier fails its check, the chooser is asked once more, and the new choice must
        // pass or the save fails with CHECK_FAILED.
        if (!CheckChosenCarrier(m_components, target, m_payloadLength, 0, updated, second)) {
            if (!ChooseCarrierForBytes(m_components, m_payloadLength, paths)) {
                RestoreSnapshot();
                return NO_CARRIER;
            }
            target = paths.chosen;
            tempCopy = paths.temporaryCopy;
            if (!CheckChosenCarrier(m_components, target, m_payloadLength, 0, updated, second)) {
                RestoreSnapshot();
                return CHECK_FAILED;
            }
        }
        // The check may name another path for the carrier and a second temporary copy; each
        // non-empty one replaces the earlier choice.
        if (!updated.empty())
            target = updated;
        if (!second.empty())
            tempCopy = second;
    } else if (target.empty()) {
        RestoreSnapshot();
        return NO_CARRIER;
    }

    SecretString password(request.password);
    // An empty request password with keepPassword reuses the document's password; otherwise an
    // empty one makes the user be asked.
    if (password.str().empty() && request.keepPassword)
        password.str() = m_password;
    if (password.str().empty()) {
        std::string prompt = request.prompt.empty() ? NO_PROMPT : request.prompt;
        // The first "%s" in the prompt becomes the target's file name: "Save to %s" with target
        // "/data/pic.bmp" becomes "Save to pic.bmp".
        if (auto at = prompt.find("%s"); at != std::string::npos)
            prompt.replace(at, 2, platform::fileName(target));
        PasswordRequest ask{target, PasswordPurpose::New, prompt, 0, {}};
        password = AskPassword(m_components, ask);
        if (password.str().empty()) {
            RestoreSnapshot();
            return NO_PASSWORD;
        }
    }

    CCryptedCarrier carrier;
    carrier.SetEmbedding(request.embedding);
    carrier.SetReview(request.review);
    if (!carrier.Open(target, OpenMode::Write, m_callback, password.str(), m_payloadLength, true, "VEF", 0,
                      tempCopy.empty())) {
        RestoreSnapshot();
        return REFUSED;
    }
    Notify(EngineKind::OPERATION_BEGIN, 1);
    bool wasModified = m_tree.IsModified();
    // The tree is marked unmodified before the write and gets its old flag back on failure, so a
    // failed save leaves it as modified as before.
    m_tree.SetModified(false);
    CarrierSink sink(carrier, m_payloadLength);
    PayloadOutcome written = WritePayload(sink, m_tree, WorkFolder(), m_pump);
    // The sink is flushed only after a complete payload, so its buffered tail reaches the carrier
    // only then; Close must succeed as well.
    bool flushed = written.status == PayloadStatus::Ok && sink.Flush();
    bool placed = carrier.Close();
    if (!flushed || !placed) {
        Notify(EngineKind::OPERATION_END, 0);
        m_tree.SetModified(wasModified);
        RestoreSnapshot();
        // A payload error of its own is reported as such; a failed write, flush or close becomes
        // WRITE_FAILED with the target in m_failedPath.
        if (written.status != PayloadStatus::Ok && written.status != PayloadStatus::WriteFailed)
            return PayloadFailure(written);
        m_failedPath = target;
        return WRITE_FAILED;
    }
    if (!tempCopy.empty())
        (void)ConvertGraphic(m_components, m_ui, tempCopy, target);

    m_bytesIn = written.bytesIn;
    m_bytesOut = written.bytesOut;
    m_targetPath = target;
    m_displayName = platform::fileName(target);
    WipeString(m_password);
    m_password = password.str();
    // The new fingerprint makes an immediate second save with no changes return at once.
    m_fingerprint = FolderFingerprint().value_or(Sha1Digest{});
    m_tempCopyPath = tempCopy;
    TakeSnapshot();
    Notify(EngineKind::OPERATION_END, 0);
    ShredTemporaryCopy();
    return OK;
}

bool CDevadireDoc::SetPassword(const std::string& password)
{
    // An empty password is refused, and the same password is accepted without marking anything
    // changed.
    if (password.empty())
        return false;
    if (password == m_password)
        return true;
    WipeString(m_password);
    m_password = password;
    // The next save must rewrite the file even though no file changed.
    m_fingerprint = Sha1Digest{};
    m_tree.SetModified(true);
    // The snapshot holds the new password, so a later failed Load or Save restores to it, not to
    // the old one.
    TakeSnapshot();
    return true;
}

// Returns the carrier's capacity, or -1 if the file is missing, fails the carrier check or cannot
// be opened for a capacity query. The carrier is opened with a fixed password, its notices go to
// silentCallback, and a second temporary copy from the check is wiped afterwards.
int64_t CDevadireDoc::CarrierCapacity(const std::string& path)
{
    if (!platform::exists(path))
        return -1;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, path, 0, 0, updated, second))
        return -1;
    CCryptedCarrier carrier;
    int64_t capacity = -1;
    if (carrier.Open(path, OpenMode::Capacity, silentCallback, "KZ", LENGTH_NOT_GIVEN, true, ".VEF", 0, true))
        capacity = carrier.Capacity();
    carrier.Close();
    if (!second.empty())
        (void)WipePath(second, [](uint64_t, uint64_t, WipePhase, const std::string&) { return 1; });
    return capacity;
}

// Reports whether the carrier opens for reading with this password and bit index, or that the file
// is missing or fails the check; the carrier is closed at once and no payload is read.
int32_t CDevadireDoc::CheckCarrier(const std::string& path, const std::string& password, int32_t bitIndex)
{
    SecretString copy(password);
    if (!platform::exists(path))
        return CARRIER_FILE_MISSING;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, path, 0, 0, updated, second))
        return CARRIER_ACCESS_DENIED;
    CCryptedCarrier carrier;
    bool granted = carrier.Open(path, OpenMode::Read, silentCallback, copy.str(), LENGTH_NOT_GIVEN, true, ".VEF",
                                bitIndex, true);
    carrier.Close();
    if (!second.empty())
        (void)WipePath(second, [](uint64_t, uint64_t, WipePhase, const std::string&) { return 1; });
    return granted ? CARRIER_ACCESS_GRANTED : CARRIER_ACCESS_DENIED;
}

// Walks the work folder depth-first with an explicit stack of folders, without following links,
// and tries to open every regular file: read-only when its owner-write bit (0200) is clear,
// read-write otherwise. Entries whose status cannot be read, and anything that is neither a folder
// nor a regular file, are skipped. The walk stops at the first folder that cannot be listed or
// file that cannot be opened.
bool CDevadireDoc::CheckAccess()
{
    Notify(EngineKind::SLOW_STEP, 1);
    bool accessible = true;
    std::vector<std::string> folders{WorkFolder()};
    while (!folders.empty() && accessible) {
        std::string folder = folders.back();
        folders.pop_back();
        auto entries = platform::folderEntries(folder, platform::FollowLinks::No);
        if (entries.isError()) {
            accessible = false;
            break;
        }
        for (const auto& name : entries.value()) {
            std::string path = folder + "/" + name;
            auto status = platform::entryStatus(path, platform::FollowLinks::No);
            if (status.isError())
                continue;
            if (status.value().kind == platform::EntryKind::Folder) {
                folders.push_back(path);
            } else if (status.value().kind == platform::EntryKind::RegularFile) {
                bool readOnly = (status.value().mode & 0200) == 0;
                auto file
                    = platform::File::open(path, readOnly ? platform::FileMode::Read : platform::FileMode::ReadWrite);
                if (file.isError()) {
                    accessible = false;
                    break;
                }
            }
        }
    }
    Notify(EngineKind::SLOW_STEP, 0);
    return accessible;
}

// Shreds the secure space if it is active, then clears every document field; the result only tells
// whether shredding succeeded.
bool CDevadireDoc::Reset()
{
    bool wiped = true;
    if (m_secureSpace.IsActive()) {
        Notify(EngineKind::SHREDDING, 1);
        wiped = m_secureSpace.CloseSecureSpace();
        Notify(EngineKind::SHREDDING, 0);
    }
    m_tree = CValueNode();
    WipeString(m_password);
    m_password.clear();
    m_displayName.clear();
    m_targetPath.clear();
    m_tempCopyPath.clear();
    m_kind = DocumentKind::None;
    m_fingerprint = Sha1Digest{};
    // The snapshot of the empty state keeps a later restore from bringing the old document back.
    TakeSnapshot();
    return wiped;
}

} // namespace devadire
