/*
 * Turns user-named files and folders into payload roots and runs one-shot store and restore
 * without the working folder. ProtectFiles maps a ProtectRequest onto a StoreRequest and writes
 * the roots directly through StorePayload with an empty tree. RestoreFiles checks the source as a
 * document load does, then reads into a StagedPlacement. The placement is prepared only when the
 * read reaches the payload, then committed or discarded depending on how the read ended.
 */
#include "document/DirectOperations.h"

#include "components/ComponentCalls.h"
#include "engine/CCryptedCarrier.h"
#include "engine/DocumentResult.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

namespace devadire {

using namespace DocumentResult;
using platform::EntryKind;
using platform::FollowLinks;

namespace { } // namespace

ErrorOr<std::vector<PayloadRoot>> RootsForSources(const std::vector<std::string>& sources)
{
    std::vector<PayloadRoot> roots;
    std::set<std::string> names;
    for (const auto& source : sources) {
        std::string trimmed = source;
        // Trailing slashes go, so "docs/" is stored as "docs". The loop keeps at least one
        // character.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        std::string name = platform::fileName(trimmed);
        if (name.empty() || name == "." || name == "..")
            return Error{EINVAL, source + ": name a file or folder by its own name"};
        // "a/docs" and "b/docs" both give the name "docs", so the second is refused with EEXIST.
        if (!names.insert(name).second)
            return Error{EEXIST, source + ": two sources are both named " + name};
        // Links are followed, so a link to a folder counts as a folder. The first bad source ends
        // the call and nothing is returned.
        auto status = platform::entryStatus(trimmed, FollowLinks::Yes);
        if (status.isError())
            return status.error();
        if (status.value().kind == EntryKind::Missing)
            return Error{ENOENT, source + ": no such file or folder"};
        if (status.value().kind != EntryKind::Folder && status.value().kind != EntryKind::RegularFile)
            return Error{EINVAL, source + ": neither a file nor a folder"};
        roots.push_back({trimmed, name});
    }
    // Stored in name order, as a folder holding them would be.
    std::sort(roots.begin(), roots.end(),
              [](const PayloadRoot& a, const PayloadRoot& b) { return a.storedName < b.storedName; });
    return roots;
}

std::string SourceHoldingTarget(const std::vector<PayloadRoot>& roots, const std::string& target)
{
    // Both sides end in "/", so a root "/data/a" does not match a target in "/data/ab". Example:
    // target "/home/u/docs/out.vef" gives "/home/u/docs/", which starts with root "/home/u/docs/".
    std::string folder = platform::resolvedPath(platform::parentFolder(target)) + "/";
    for (const auto& root : roots) {
        auto status = platform::entryStatus(root.path, FollowLinks::Yes);
        // Files and roots whose status cannot be read cannot hold the target and are skipped.
        if (status.isError() || status.value().kind != EntryKind::Folder)
            continue;
        std::string source = platform::resolvedPath(root.path) + "/";
        if (folder.compare(0, source.size(), source) == 0)
            return root.path;
    }
    return {};
}

StoreOutcome ProtectFiles(const ProtectRequest& request, CComponentSet& components, platform::IUserInterface& ui,
                          const EngineCallback& callback)
{
    StoreRequest store;
    store.kind = request.kind;
    store.target = request.target;
    store.password = request.password;
    store.format = request.format;
    store.embedding = request.embedding;
    store.review = request.review;
    store.sources = request.roots;
    store.cancelled = request.cancelled;
    // Stays empty: every stored file comes from the roots, not from a tree.
    CValueNode tree;
    return StorePayload(
        store, [&](IPayloadSink& sink) { return WritePayload(sink, tree, request.roots, PumpThrough(callback)); },
        components, ui, callback);
}

RestoreOutcome RestoreFiles(const RestoreRequest& request, CComponentSet& components, const EngineCallback& callback)
{
    RestoreOutcome outcome;
    // The same checks, in the same order, as a document load.
    if (request.path.empty() || !platform::exists(request.path)) {
        outcome.result = NOT_ACCESSIBLE;
        return outcome;
    }
    std::string updated, second;
    if (!CheckChosenCarrier(components, request.path, 0, 0, updated, second)) {
        outcome.result = CARRIER_NOT_READY;
        return outcome;
    }
    if (request.password.str().empty()) {
        outcome.result = NO_PASSWORD;
        return outcome;
    }
    StagedPlacement placement(request.destination, request.existing, request.cancelled);
    ProtectedReadOptions options;
    // Only the callback is set; the cancel test goes to the placement instead.
    options.callback = callback;
    bool begun = false;
    std::optional<Error> unprepared;
    CValueNode tree;
    // The destination is prepared only once the password opened the file, and the staged files
    // are committed only after the whole file checked out: a changed file leaves nothing behind.
    ProtectedReadOutcome checked = ReadProtectedPayload(
        request.path, request.password.str(),
        [&](IPayloadSource& source) {
            begun = true;
            if (auto prepared = placement.Prepare(); prepared.isError()) {
                unprepared = prepared.error();
                PayloadOutcome failed;
                failed.status = PayloadStatus::CannotCreate;
                failed.detail = request.destination;
                return failed;
            }
            SendNotice(callback, EngineKind::OPERATION_BEGIN, 0);
            return ReadPayload(source, tree, placement, PumpThrough(callback));
        },
        options);
    // The read failed before reaching the payload, for example on the password: nothing was
    // prepared and no OPERATION_BEGIN was sent.
    if (!begun) {
        outcome.result = ResultForRead(checked);
        return outcome;
    }
    // The destination could not be prepared. OPERATION_END is skipped because OPERATION_BEGIN was
    // never sent.
    if (unprepared) {
        outcome.result = NO_TEMPORARY;
        outcome.problem = *unprepared;
        outcome.failedPath = request.destination;
        return outcome;
    }
    const PayloadOutcome& read = checked.payload;
    outcome.protection = checked.protection;
    if (checked.status == ProtectedReadStatus::Ok) {
        // A commit that fails is reported as NO_TEMPORARY together with its error.
        if (auto committed = placement.Commit(); committed.isError()) {
            outcome.result = NO_TEMPORARY;
            outcome.problem = committed.error();
        }
    } else {
        (void)placement.Discard();
        outcome.result = ResultForRead(checked);
        outcome.failedPath = read.detail;
        // The placement's problem is reported only when the placement itself stopped the read.
        if (placement.Stopped())
            outcome.problem = placement.Problem();
    }
    SendNotice(callback, EngineKind::OPERATION_END, 0);
    // The counts are filled in on failure as well, from whatever the read reported.
    outcome.files = read.files;
    outcome.bytes = read.bytesIn;
    return outcome;
}

} // namespace devadire
