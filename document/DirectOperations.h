#pragma once

#include "document/DocumentKind.h"
#include "document/PayloadTransfer.h"
#include "document/ProtectedRead.h"
#include "document/StagedPlacement.h"
#include "engine/EngineCallback.h"
#include "engine/Payload.h"
#include "platform/ErrorOr.h"
#include "platform/Wipe.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

class CComponentSet;

namespace platform {
class IUserInterface;
}

// One-shot protection straight between the user's files and a protected file: no working
// folder, no copies, nothing shredded that the user did not ask for. The engine's notices, the
// operation's own and PUMP between pieces go to the one callback.

// The payload roots for files and folders named by the user, each stored under its own name.
// Refused before anything is read: a name that is not a file or folder, a missing source, two
// sources with the same name, and "." or "..".
ErrorOr<std::vector<PayloadRoot>> RootsForSources(const std::vector<std::string>& sources);

// The source folder that holds `target`'s folder, or empty. A protected file written inside a
// folder that is being stored would be read while it grows: such a store must be refused.
std::string SourceHoldingTarget(const std::vector<PayloadRoot>& roots, const std::string& target);

struct ProtectRequest
{
    std::vector<PayloadRoot> roots;
    DocumentKind kind = DocumentKind::Container;
    std::string target; // empty for a carrier: the carrier chooser makes or picks one
    SecretString password;
    std::function<bool()> cancelled; // asked between writes; true stops the store
    ProtectionFormat format = ProtectionFormat::Classic; // sealed: containers only
    Embedding embedding = Embedding::Matching; // how bits go into sound and picture samples
    ICarrierReview* review = nullptr; // shown a sound or picture carrier before it is replaced
};

// Encrypts the roots into a container or hides them in a carrier, reading every file once from
// where it is. A file of 4 GiB or more, or a name that would not come back the same, is refused
// before anything is written. DocumentResult codes
// in `result`; the payload's totals and skipped links in `payload`.
StoreOutcome ProtectFiles(const ProtectRequest& request, CComponentSet& components, platform::IUserInterface& ui,
                          const EngineCallback& callback);

struct RestoreRequest
{
    std::string path; // the container or carrier
    SecretString password;
    std::string destination; // made when missing
    ExistingFiles existing = ExistingFiles::Refuse;
    std::function<bool()> cancelled;
};

struct RestoreOutcome
{
    int32_t result = 0; // DocumentResult
    std::string failedPath;
    Error problem; // set when the destination stopped the restore (a file in the way, a cancel)
    uint64_t files = 0;
    uint64_t bytes = 0;
    Protection protection = Protection::Unprotected; // how the file was protected, when it was read
};

// Restores what a protected file holds into `destination`, through temporary names that are
// renamed into place only after the whole payload checked out. Any failure leaves the
// destination as it was: what was written is shredded.
RestoreOutcome RestoreFiles(const RestoreRequest& request, CComponentSet& components, const EngineCallback& callback);

} // namespace devadire
