#pragma once

#include "cli/DocumentSession.h"
#include "platform/Wipe.h"

#include <string>
#include <vector>

namespace devadire::cli {

// devadire-cli keylink3d: the KeyLink tree of a protected file as a VRML world, and the demo tree.
int RunKeyLink3dCommand(const std::vector<std::string>& words);

// The names of the demo files, from the top of the tree down: high.vef links to medium.vef, which
// links to low1.vef and low2.vef.
inline constexpr const char* KEYLINK_DEMO_FILES[] = {"high.vef", "medium.vef", "low1.vef", "low2.vef"};

// Creates the demo files in `folder` with the given passwords (in the order of
// KEYLINK_DEMO_FILES), the lower files first so that every link carries its file's fingerprint.
// Existing files are not replaced. Returns a document result code; on failure the message was
// shown and `failedFile` names the file.
int32_t CreateKeyLinkDemo(DocumentSession& session, const std::string& folder, const SecretString (&passwords)[4],
                          std::string& failedFile);

} // namespace devadire::cli
