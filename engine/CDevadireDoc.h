#pragma once

#include "engine/CSha1.h"
#include "engine/CarrierReview.h"
#include "engine/DocumentResult.h"
#include "engine/EngineCallback.h"
#include "engine/Payload.h"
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

enum class DocumentKind : int32_t {
    None = 0,
    Container = 1,
    Carrier = 2,
};

// The one protected file a user works on: its files live decrypted in a private working folder
// (the Secure Space, shredded when the document is reset), its other items in a node tree.
//
// Operations return the codes of DocumentResult (app/EngineMessages.h shows them). A failed load
// or save puts the document back as it was before (the snapshot), and the engine never replaces
// a target with a half-written stream.
class CDevadireDoc
{
public:
    // The components are used for passwords, carrier choice and conversion; the Secure Space
    // holds the working folder; the callback receives the engine's and the operations' notices.
    CDevadireDoc(CComponentSet& components, CSecureSpace& secureSpace, platform::IUserInterface& ui,
                 EngineCallback callback);
    ~CDevadireDoc();
    CDevadireDoc(const CDevadireDoc&) = delete;
    CDevadireDoc& operator=(const CDevadireDoc&) = delete;

    struct LoadRequest
    {
        std::optional<std::string> path; // none: the carrier chooser picks the file
        SecretString password; // empty: asked with the Password component
        std::string prompt; // for the Password dialog
    };
    [[nodiscard]] int32_t Load(const LoadRequest& request);

    // Reads the file as Load does, with the same checks, but writes nothing and leaves the
    // document as it is: `files` describes the stored files. Load's result codes.
    [[nodiscard]] int32_t List(const LoadRequest& request, std::vector<StoredFile>& files);

    struct SaveRequest
    {
        bool force = false; // write even when nothing changed
        DocumentKind kind = DocumentKind::Container;
        std::optional<std::string> target; // none: the open file (or the carrier chooser)
        bool keepPassword = false; // use the document's password instead of asking
        SecretString password; // given password (empty: ask or keep)
        std::string prompt; // for the Password dialog; "%s" is the file name
        Embedding embedding = Embedding::Matching; // how bits go into sound and picture samples
        ICarrierReview* review = nullptr; // shown a sound or picture carrier before it is replaced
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

    void SetPumpMessages(PumpMessages pump) { m_pump = std::move(pump); }

private:
    struct Snapshot
    {
        std::string displayName;
        std::string password;
        std::string targetPath;
        std::string tempCopyPath;
        DocumentKind kind = DocumentKind::None;
        Sha1Digest fingerprint{};
    };

    int32_t ObtainSource(const LoadRequest& request, std::string& path, std::string& tempCopy, SecretString& password);
    void TakeSnapshot();
    void RestoreSnapshot();
    int32_t Notify(int32_t kind, int64_t first);
    std::optional<Sha1Digest> FolderFingerprint();
    bool EmptyWorkFolder();
    void ShredTemporaryCopy();
    int32_t PayloadFailure(const PayloadOutcome& outcome);

    CComponentSet& m_components;
    CSecureSpace& m_secureSpace;
    platform::IUserInterface& m_ui;
    EngineCallback m_callback;
    PumpMessages m_pump;

    CValueNode m_tree;
    std::string m_displayName;
    std::string m_password;
    std::string m_targetPath;
    std::string m_tempCopyPath;
    DocumentKind m_kind = DocumentKind::None;
    uint32_t m_payloadLength = 0;
    Sha1Digest m_fingerprint{};
    uint64_t m_bytesIn = 0;
    uint64_t m_bytesOut = 0;
    std::string m_failedPath;
    Snapshot m_snapshot;
};

} // namespace devadire
