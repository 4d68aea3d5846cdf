#pragma once

#include "document/DocumentKind.h"
#include "document/ProtectedRead.h"
#include "engine/CSha1.h"
#include "engine/CarrierReview.h"
#include "engine/DocumentResult.h"
#include "engine/EngineCallback.h"
#include "engine/Payload.h"
#include "engine/StoredNames.h"
#include "platform/Wipe.h"
#include "values/CValueNode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace devadire {

class CComponentSet;
class CSecureSpace;

namespace platform {
class IUserInterface;
}

// When a save writes the target.
enum class SaveWhen {
    Changed, // only when a file, the tree or the password changed since the last load or save
    Always,
};

// The one protected file a user works on: its files live decrypted in a private working folder
// (the Secure Space, shredded when the document is reset), its other items in a node tree.
//
// The caller resolves what the user must be asked (the file, the password) before an operation;
// the document loads, saves, lists, checks and changes passwords. Operations return the codes of
// DocumentResult (app/EngineMessages.h shows them). A failed load or save puts the document back
// as it was before, and the engine never replaces a target with a half-written stream.
class CDevadireDoc
{
public:
    // The components serve carriers only (the chooser's checks, the graphic converter); the Secure
    // Space holds the working folder; the callback is the one channel of the engine's and the
    // operations' notices and progress, PUMP between pieces included.
    CDevadireDoc(CComponentSet& components, CSecureSpace& secureSpace, platform::IUserInterface& ui,
                 EngineCallback callback);
    ~CDevadireDoc();
    CDevadireDoc(const CDevadireDoc&) = delete;
    CDevadireDoc& operator=(const CDevadireDoc&) = delete;

    struct LoadRequest
    {
        std::string path;
        std::string temporaryCopy; // the carrier chooser's converted copy of `path`, shredded afterwards
        SecretString password; // empty: NO_PASSWORD
        // Asked before every piece that is read; true stops the read (CANCELLED). A load stopped
        // before the working folder was touched leaves the document as it was; one stopped later
        // leaves it empty, with nothing of either file on the disk.
        std::function<bool()> cancelled;
    };
    [[nodiscard]] int32_t Load(const LoadRequest& request);

    // Reads the file as Load does, with the same checks, but writes nothing and leaves the
    // document as it is: `files` describes the stored files. Load's result codes.
    [[nodiscard]] int32_t List(const LoadRequest& request, std::vector<StoredFile>& files);

    struct SaveRequest
    {
        SaveWhen when = SaveWhen::Changed;
        DocumentKind kind = DocumentKind::Container;
        std::optional<std::string> target; // none: the open file (or, for a carrier, the chooser's pick)
        SecretString password; // empty: the document's own password
        // None: the format the file was loaded in (classic for a new document). Carriers are
        // always classic.
        std::optional<ProtectionFormat> format;
        Embedding embedding = Embedding::Matching; // how bits go into sound and picture samples
        ICarrierReview* review = nullptr; // shown a sound or picture carrier before it is replaced
        std::function<bool()> cancelled; // asked before every piece; true stops the save
    };
    [[nodiscard]] int32_t Save(const SaveRequest& request);

    // Sets a new password for the next save (empty: refused). Returns false when nothing was set.
    bool SetPassword(const std::string& password);

    // Data bytes that fit into the carrier at `path`, or -1.
    int64_t CarrierCapacity(const std::string& path);

    // 1 the carrier is missing, 2 access denied, 3 access granted.
    static constexpr int32_t CARRIER_FILE_MISSING = 1;
    static constexpr int32_t CARRIER_ACCESS_DENIED = 2;
    static constexpr int32_t CARRIER_ACCESS_GRANTED = 3;
    int32_t CheckCarrier(const std::string& path, const std::string& password, int32_t bitIndex);

    // Whether every file in the working folder can be opened.
    bool CheckAccess();

    // Shreds the working folder and forgets the document.
    bool Reset();

    // Makes the working folder when there is none yet. False when it cannot be created.
    [[nodiscard]] bool EnsureWorkFolder();

    DocumentKind Kind() const { return m_kind; }
    const std::string& TargetPath() const { return m_targetPath; }
    const std::string& DisplayName() const { return m_displayName; }
    const std::string& WorkFolder() const;
    CValueNode& Tree() { return m_tree; }
    uint32_t PayloadLength() const { return m_payloadLength; }
    uint64_t BytesIn() const { return m_bytesIn; }
    uint64_t BytesOut() const { return m_bytesOut; }
    // The path of the last file that made an operation fail, for messages.
    const std::string& FailedPath() const { return m_failedPath; }
    // How the file last loaded, listed or checked is protected against changes; Unprotected
    // files open, but the user is told (STRING_NO_TAMPER_PROTECTION).
    Protection LastProtection() const { return m_protection; }
    ProtectionFormat Format() const { return m_format; }
    // After UNSTORABLE_NAME: the names of the working folder that would not come back the same.
    const std::vector<NameCheck>& NameProblems() const { return m_nameProblems; }
    // After TARGET_BUSY: why the target could not be locked.
    const std::string& Problem() const { return m_problem; }

private:
    // What a failed operation puts back.
    struct Snapshot
    {
        std::string displayName;
        SecretString password;
        std::string targetPath;
        std::string tempCopyPath;
        DocumentKind kind = DocumentKind::None;
        Sha1Digest fingerprint{};
    };
    class RestoreGuard;

    Snapshot TakeSnapshot() const;
    void Restore(const Snapshot& snapshot);
    int32_t CheckSource(const LoadRequest& request);
    int32_t Notify(int32_t kind, int64_t first);
    std::optional<Sha1Digest> FolderFingerprint();
    bool EmptyWorkFolder();
    void ShredTemporaryCopy();

    CComponentSet& m_components;
    CSecureSpace& m_secureSpace;
    platform::IUserInterface& m_ui;
    EngineCallback m_callback;
    PumpMessages m_pump; // PUMP notices through m_callback

    CValueNode m_tree;
    std::string m_displayName;
    SecretString m_password;
    std::string m_targetPath;
    std::string m_tempCopyPath;
    DocumentKind m_kind = DocumentKind::None;
    Protection m_protection = Protection::Unprotected;
    ProtectionFormat m_format = ProtectionFormat::Classic;
    uint32_t m_payloadLength = 0;
    Sha1Digest m_fingerprint{};
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesOut = 0;
    std::string m_failedPath;
    std::vector<NameCheck> m_nameProblems;
    std::string m_problem;
};

} // namespace devadire
