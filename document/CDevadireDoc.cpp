/*
 * Implements the document's operations on a decrypted working folder that the Secure Space holds.
 * Load and Save each start with a RestoreGuard: it snapshots the name, password, target, temporary
 * copy, kind and fingerprint, and writes them back on any return before Commit. A SHA-1
 * fingerprint of the working folder is taken after every successful load or save. It lets a
 * Changed save skip the write when no file, tree flag or password changed. All notices and
 * progress go through the one callback, paired as OPERATION_BEGIN/END, SHREDDING 1/0 or SLOW_STEP
 * 1/0.
 */
#include "document/CDevadireDoc.h"

#include "components/ComponentCalls.h"
#include "document/PayloadTransfer.h"
#include "engine/CCryptedCarrier.h"
#include "engine/Fingerprint.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"
#include "shred/CSecureSpace.h"
#include "shred/Wiper.h"

#include <algorithm>
#include <cctype>

namespace devadire {

using namespace DocumentResult;

namespace {

// Compares a copy upper-cased byte by byte, so "a.vef" becomes "A.VEF" and matches; a path shorter
// than four characters never matches.
bool endsWithContainerExtension(const std::string& path)
{
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".VEF") == 0;
}

// Answers every notice with 0 and shows nothing, so a carrier check sends no progress to the user
// interface.
int32_t silentCallback(const EngineNotice&)
{
    return 0;
}

} // namespace

// Puts the document back as it was when the operation began, unless the operation committed.
class CDevadireDoc::RestoreGuard
{
public:
    // The snapshot is taken here, before the operation changes any field, so it holds the state
    // the operation started from.
    explicit RestoreGuard(CDevadireDoc& document)
        : m_document(document)
        , m_snapshot(document.TakeSnapshot())
    { }
    // Runs on every exit from Load or Save, including early returns. Only the six Snapshot fields
    // go back; the tree, protection and format are handled by the operations themselves.
    ~RestoreGuard()
    {
        if (!m_committed)
            m_document.Restore(m_snapshot);
    }
    RestoreGuard(const RestoreGuard&) = delete;
    RestoreGuard& operator=(const RestoreGuard&) = delete;

    void Commit() { m_committed = true; }
    // A failure that must leave nothing of the old document either.
    void RestoreToEmpty() { m_snapshot = Snapshot{}; }

private:
    CDevadireDoc& m_document;
    Snapshot m_snapshot;
    bool m_committed = false;
};

// m_pump is declared after m_callback, so the callback has already been moved in when PumpThrough
// reads it; reordering the members would hand the pump an empty callback.
CDevadireDoc::CDevadireDoc(CComponentSet& components, CSecureSpace& secureSpace, platform::IUserInterface& ui,
                           EngineCallback callback)
    : m_components(components)
    , m_secureSpace(secureSpace)
    , m_ui(ui)
    , m_callback(std::move(callback))
    , m_pump(PumpThrough(m_callback))
{ }

CDevadireDoc::~CDevadireDoc() = default;

const std::string& CDevadireDoc::WorkFolder() const
{
    return m_secureSpace.Folder();
}

int32_t CDevadireDoc::Notify(int32_t kind, int64_t first)
{
    return SendNotice(m_callback, kind, first);
}

CDevadireDoc::Snapshot CDevadireDoc::TakeSnapshot() const
{
    return Snapshot{m_displayName, m_password, m_targetPath, m_tempCopyPath, m_kind, m_fingerprint};
}

// Puts back only the fields that say which file the document is and how it is opened; m_tree is
// not touched here.
void CDevadireDoc::Restore(const Snapshot& snapshot)
{
    m_displayName = snapshot.displayName;
    m_password = snapshot.password;
    m_targetPath = snapshot.targetPath;
    m_tempCopyPath = snapshot.tempCopyPath;
    m_kind = snapshot.kind;
    m_fingerprint = snapshot.fingerprint;
}

// An active Secure Space is reused as it is; only a new one is opened, and it reports through the
// lambda below.
bool CDevadireDoc::EnsureWorkFolder()
{
    if (m_secureSpace.IsActive())
        return true;
    // While the folder is shredded, the progress display shows how far the passes are.
    return m_secureSpace.Open([this](uint64_t total, uint64_t done, WipePhase phase, const std::string&) {
        // Phases other than SecureSpace become PROGRESS notices with the total in `first` and the
        // amount done in `second`.
        if (phase != WipePhase::SecureSpace) {
            EngineNotice progress;
            progress.kind = EngineKind::PROGRESS;
            progress.first = static_cast<int64_t>(total);
            progress.second = static_cast<int64_t>(done);
            if (m_callback)
                m_callback(progress);
        }
        // PUMP is sent on every report, whatever the phase, so the event loop keeps running while
        // the folder is prepared.
        Notify(EngineKind::PUMP, 0);
        return 1;
    });
}

std::optional<Sha1Digest> CDevadireDoc::FolderFingerprint()
{
    return ComputeFingerprint(WorkFolder());
}

// With no active Secure Space there is nothing to empty, and the result is true. A folder that
// cannot be listed gives false.
bool CDevadireDoc::EmptyWorkFolder()
{
    if (!m_secureSpace.IsActive())
        return true;
    auto entries = platform::folderEntries(WorkFolder(), platform::FollowLinks::No);
    if (entries.isError())
        return false;
    // Every top-level entry is wiped even after one fails; a single failure makes the result
    // false.
    bool wiped = true;
    for (const auto& name : entries.value()) {
        if (!WipeQuietly(WorkFolder() + "/" + name))
            wiped = false;
    }
    return wiped;
}

// Does nothing when no converted copy is recorded. The path is cleared even when the wipe fails,
// because the wipe's result is ignored.
void CDevadireDoc::ShredTemporaryCopy()
{
    if (m_tempCopyPath.empty())
        return;
    Notify(EngineKind::SHREDDING, 1);
    (void)WipeQuietly(m_tempCopyPath);
    Notify(EngineKind::SHREDDING, 0);
    m_tempCopyPath.clear();
}

// The checks run in this order: missing file, carrier check, password. A request with an empty
// path and an empty password therefore gives NOT_ACCESSIBLE, not NO_PASSWORD.
int32_t CDevadireDoc::CheckSource(const LoadRequest& request)
{
    if (request.path.empty() || !platform::exists(request.path))
        return NOT_ACCESSIBLE;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, request.path, 0, 0, updated, second))
        return CARRIER_NOT_READY;
    if (request.password.str().empty())
        return NO_PASSWORD;
    return OK;
}

int32_t CDevadireDoc::List(const LoadRequest& request, std::vector<StoredFile>& files)
{
    // Cleared first, so a failed check leaves no stale list and no failed path from an earlier
    // call.
    files.clear();
    m_failedPath.clear();
    if (int32_t checked = CheckSource(request); checked != OK)
        return checked;
    ProtectedReadOptions options;
    options.callback = m_callback;
    options.cancelled = request.cancelled;
    ProtectedReadOutcome outcome = ReadProtectedPayload(
        request.path, request.password.str(),
        [&](IPayloadSource& source) {
            CValueNode tree;
            return ListPayload(source, tree, files, m_pump);
        },
        options);
    int32_t result = ResultForRead(outcome);
    // The failed path and protection are recorded after every read that got past the checks,
    // including successful ones.
    m_failedPath = outcome.payload.detail;
    m_protection = outcome.protection;
    if (result != OK)
        files.clear();
    // The chooser's converted copy is shredded whatever the read returned, but only once
    // CheckSource has passed.
    if (!request.temporaryCopy.empty())
        (void)WipeQuietly(request.temporaryCopy);
    return result;
}

int32_t CDevadireDoc::Load(const LoadRequest& request)
{
    RestoreGuard guard(*this);
    m_failedPath.clear();
    if (int32_t checked = CheckSource(request); checked != OK)
        return checked;
    // A cancel here comes before the working folder is touched, so the guard restores an unchanged
    // document.
    if (request.cancelled && request.cancelled())
        return CANCELLED;
    // Any files of the current document are wiped before the new file is read into the same
    // folder.
    if (!EnsureWorkFolder() || !EmptyWorkFolder())
        return NO_TEMPORARY;

    ProtectedReadOptions options;
    options.callback = m_callback;
    options.cancelled = request.cancelled;
    CValueNode tree;
    // Set only once the read reaches the payload, so OPERATION_END below is sent only when
    // OPERATION_BEGIN was.
    bool begun = false;
    ProtectedReadOutcome read = ReadProtectedPayload(
        request.path, request.password.str(),
        [&](IPayloadSource& source) {
            begun = true;
            Notify(EngineKind::OPERATION_BEGIN, 0);
            return ReadPayload(source, tree, WorkFolder(), m_pump);
        },
        options);
    const PayloadOutcome& outcome = read.payload;
    if (read.status != ProtectedReadStatus::Ok) {
        // Nothing half-loaded stays behind, nothing of a changed file: the document is empty afterwards.
        // So too after a refusal or a cancel: the files of the document before were shredded when
        // the read began, and a document that kept its old name without them would save an empty
        // file over its old target.
        if (begun)
            Notify(EngineKind::OPERATION_END, 0);
        m_failedPath = outcome.detail;
        (void)EmptyWorkFolder();
        m_tree = CValueNode();
        guard.RestoreToEmpty();
        return ResultForRead(read);
    }
    m_protection = read.protection;
    // Sealed protection keeps the sealed format; every other protection is saved back as classic
    // unless a save asks otherwise.
    m_format = read.protection == Protection::Sealed ? ProtectionFormat::Sealed : ProtectionFormat::Classic;
    m_tree = std::move(tree);
    m_bytesIn = outcome.bytesIn;
    m_bytesOut = outcome.bytesOut;
    // Fingerprint of what was just unpacked; a Changed save compares against it. When it cannot be
    // computed, the default digest is stored.
    m_fingerprint = FolderFingerprint().value_or(Sha1Digest{});
    m_kind = endsWithContainerExtension(request.path) ? DocumentKind::Container : DocumentKind::Carrier;
    m_targetPath = request.path;
    m_displayName = platform::fileName(request.path);
    m_password = request.password;
    m_tempCopyPath = request.temporaryCopy;
    // Committed before shredding: ShredTemporaryCopy wipes the converted copy recorded just above
    // and clears m_tempCopyPath.
    guard.Commit();
    ShredTemporaryCopy();
    Notify(EngineKind::OPERATION_END, 0);
    return OK;
}

int32_t CDevadireDoc::Save(const SaveRequest& request)
{
    RestoreGuard guard(*this);
    m_failedPath.clear();
    m_nameProblems.clear();
    m_problem.clear();
    if (!EnsureWorkFolder())
        return NO_TEMPORARY;
    // With no explicit target, the document's own target is used; it is empty for a document that
    // was never loaded or saved.
    std::string target = request.target.value_or(m_targetPath);
    // Both the path and the kind must match. Saving the open container as a carrier at the same
    // path is not treated as the same target.
    bool sameTarget = !target.empty() && target == m_targetPath && request.kind == m_kind;

    if (request.when == SaveWhen::Changed && sameTarget) {
        Notify(EngineKind::SLOW_STEP, 1);
        auto fingerprint = FolderFingerprint();
        Notify(EngineKind::SLOW_STEP, 0);
        // An empty request password means "keep the current one", so it never counts as a change.
        bool passwordChanged = !request.password.str().empty() && request.password.str() != m_password.str();
        // A fingerprint that could not be computed never allows the skip.
        if (fingerprint && *fingerprint == m_fingerprint && !m_tree.IsModified() && !passwordChanged) {
            guard.Commit();
            return OK; // nothing changed: the target is not touched
        }
    }

    StoreRequest store;
    store.kind = request.kind;
    store.target = target;
    // Only a save to the open file passes the recorded converted copy on; an explicit target gets
    // none.
    store.temporaryCopy = request.target ? std::string() : m_tempCopyPath;
    store.password = request.password.str().empty() ? m_password : request.password;
    store.format = request.format.value_or(m_format);
    store.embedding = request.embedding;
    store.review = request.review;
    store.sources = {PayloadRoot{WorkFolder(), ""}};
    store.cancelled = request.cancelled;
    // The modified flag is cleared before the write and restored below if the store fails, so a
    // failed save leaves the tree marked as changed.
    bool wasModified = m_tree.IsModified();
    m_tree.SetModified(false);
    StoreOutcome stored = StorePayload(
        store, [this](IPayloadSink& sink) { return WritePayload(sink, m_tree, WorkFolder(), m_pump); }, m_components,
        m_ui, m_callback);
    if (stored.result != OK) {
        m_tree.SetModified(wasModified);
        m_failedPath = stored.failedPath;
        m_nameProblems = std::move(stored.names);
        m_problem = std::move(stored.problem);
        // Returns without Commit, so the guard puts the name, password, target and kind back.
        return stored.result;
    }

    m_kind = request.kind;
    // Only a container keeps the requested format; a carrier is always recorded as classic.
    m_format = request.kind == DocumentKind::Container ? store.format : ProtectionFormat::Classic;
    m_payloadLength = static_cast<uint32_t>(stored.length);
    m_bytesIn = stored.payload.bytesIn;
    m_bytesOut = stored.payload.bytesOut;
    m_targetPath = stored.target;
    m_displayName = platform::fileName(stored.target);
    m_password = store.password;
    // Retaken after the write, so the next Changed save compares against the state that was just
    // stored.
    m_fingerprint = FolderFingerprint().value_or(Sha1Digest{});
    m_tempCopyPath = stored.temporaryCopy;
    guard.Commit();
    ShredTemporaryCopy();
    return OK;
}

bool CDevadireDoc::SetPassword(const std::string& password)
{
    if (password.empty())
        return false;
    // Setting the same password again succeeds without marking anything changed.
    if (password == m_password.str())
        return true;
    m_password = password;
    // The next save must rewrite the file even though no file changed.
    m_fingerprint = Sha1Digest{};
    m_tree.SetModified(true);
    return true;
}

int64_t CDevadireDoc::CarrierCapacity(const std::string& path)
{
    // Gives -1 both for a missing file and for a carrier the component check refuses.
    if (!platform::exists(path))
        return -1;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, path, 0, 0, updated, second))
        return -1;
    int64_t capacity = EngineCarrierCapacity(path);
    // The second path that the carrier check filled in is shredded once the capacity is known.
    if (!second.empty())
        (void)WipeQuietly(second);
    return capacity;
}

int32_t CDevadireDoc::CheckCarrier(const std::string& path, const std::string& password, int32_t bitIndex)
{
    SecretString copy(password);
    if (!platform::exists(path))
        return CARRIER_FILE_MISSING;
    std::string updated, second;
    if (!CheckChosenCarrier(m_components, path, 0, 0, updated, second))
        return CARRIER_ACCESS_DENIED;
    // Granted only when the whole payload reads and nothing in it was changed.
    ProtectedReadOptions options;
    options.callback = silentCallback;
    // The same ".VEF" ending that endsWithContainerExtension tests.
    options.containerExtension = ".VEF";
    options.bitIndex = bitIndex;
    ProtectedReadOutcome read = ReadProtectedPayload(
        path, copy.str(),
        [](IPayloadSource& source) {
            CValueNode tree;
            std::vector<StoredFile> files;
            return ListPayload(source, tree, files);
        },
        options);
    // A payload that does not parse was granted before as long as the password opened the file;
    // what is refused now is a file that is known to be changed.
    bool granted = read.status == ProtectedReadStatus::Ok || read.status == ProtectedReadStatus::PayloadFailed;
    // Recorded whether access is granted or denied, so LastProtection describes the carrier that
    // was checked.
    m_protection = read.protection;
    if (!second.empty())
        (void)WipeQuietly(second);
    return granted ? CARRIER_ACCESS_GRANTED : CARRIER_ACCESS_DENIED;
}

// Walks the folder tree depth-first with an explicit stack and does not follow links. An entry
// whose status cannot be read is skipped rather than counted as a failure.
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
                // A file whose owner-write bit is clear opens read-only: mode 0444 & 0200 is 0, so
                // Read is used; 0644 opens ReadWrite.
                bool readOnly = (status.value().mode & 0200) == 0;
                auto file
                    = platform::File::open(path, readOnly ? platform::FileMode::Read : platform::FileMode::ReadWrite);
                // The first file that cannot be opened ends the walk with false; the flag also
                // stops the outer loop.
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

// The fields are cleared even when shredding fails; the result reports only whether the Secure
// Space closed cleanly.
bool CDevadireDoc::Reset()
{
    bool wiped = true;
    if (m_secureSpace.IsActive()) {
        Notify(EngineKind::SHREDDING, 1);
        wiped = m_secureSpace.CloseSecureSpace();
        Notify(EngineKind::SHREDDING, 0);
    }
    m_tree = CValueNode();
    m_password = std::string();
    m_displayName.clear();
    m_targetPath.clear();
    m_tempCopyPath.clear();
    m_kind = DocumentKind::None;
    m_fingerprint = Sha1Digest{};
    return wiped;
}

} // namespace devadire
