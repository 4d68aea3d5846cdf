// keylink3d: the KeyLink tree of a protected file, written as a VRML world for 3D viewers.
#include "cli/KeyLinkCommands.h"

#include "app/LocalisedStrings.h"
#include "cli/CommandLine.h"
#include "passwords/DocumentFileAccess.h"
#include "cli/ExitCodes.h"
#include "components/ComponentCalls.h"
#include "engine/DocumentResult.h"
#include "keylink3d/KeyLinkCommand.h"
#include "keylink3d/KeyLinkScene.h"
#include "passwords/CPasswordListFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace devadire::cli {

namespace {

constexpr uint32_t STRING_CREATE_DEMO = 142;
constexpr uint32_t STRING_FIRST_LINK_STATE = 1400; // one per LinkMaterial, in its order
constexpr uint32_t STRING_WORLD_INFO = 1406;

const char* USAGE = "usage: devadire-cli keylink3d ROOT [-o DIR] [--depth N] [--password-file F | --password-fd N]\n"
                    "       devadire-cli keylink3d demo DIR [--yes] [--password-file F | --password-fd N]\n"
                    "\n"
                    "Follows the KeyLinks of the protected file ROOT (a container or carrier) from file to file,\n"
                    "checks each linked file with the link's password, bit level and fingerprint, prints the tree\n"
                    "and writes it as the VRML world DIR/keylink.wrl (default: the current folder), with the node\n"
                    "icons beside it. Links are followed at most N levels deep (default 8); a file is entered once.\n"
                    "\n"
                    "States: KeyLink_Valid, KeyLink_Valid_Relink (shown already), KeyLink_Datalink (a plain file),\n"
                    "KeyLink_Deadlink (missing or unreadable), KeyLink_Modified (fingerprint differs),\n"
                    "KeyLink_WrongPW (the password or bit level does not open it).\n"
                    "\n"
                    "'demo DIR' creates the demo files high.vef, medium.vef, low1.vef and low2.vef in DIR, asking a\n"
                    "password for each (from --password-fd, one line per file in that order), and writes their\n"
                    "world. It asks before creating them unless --yes is given.\n";

void PrintTree(const KeyLinkNode& node, const std::string& parentPath)
{
    // Two spaces of indent per level of depth, so a node at depth 3 starts after six spaces and
    // its children after eight.
    std::string line(node.depth * 2, ' ');
    line += node.label.empty() ? platform::fromStoredText(node.path) : node.label;
    line += "  ";
    line += MaterialName(node.material);
    if (node.revisitOf)
        line += "  (shown above)";
    if (node.depthLimitReached)
        line += "  (not followed: too deep)";
    // Only linked files get this note: the root's own read result is checked in WriteTreeWorld,
    // which returns before anything is printed when that read failed.
    if (node.readResult != 0 && node.depth > 0)
        line += "  (could not be read)";
    line += "  " + CommandUrl(DefaultCommand(node, parentPath));
    std::printf("%s\n", line.c_str());
    for (const KeyLinkNode& child : node.children)
        PrintTree(child, node.path);
}

// Builds the tree through the session's document, prints it, then writes the scene as a VRML world
// into `folder`. It returns the session's report when the root could not be read, EXIT_IO when the
// world cannot be written, else EXIT_OK. The tree is printed before the world is attempted, so it
// still appears when writing fails.
int WriteTreeWorld(DocumentSession& session, const std::string& root, const SecretString& password,
                   const std::string& folder, const KeyLinkTreeOptions& options)
{
    DocumentFileAccess access(session.Document());
    KeyLinkNode tree = BuildKeyLinkTree(access, root, password, options);
    if (tree.readResult != DocumentResult::OK)
        return session.Report(tree.readResult);
    PrintTree(tree, std::string());
    KeyLinkSceneTexts texts;
    // Every state text comes from consecutive string ids: with STRING_FIRST_LINK_STATE at 1400,
    // states[3] gets string 1403, and std::size stops the loop at the array's own length.
    for (uint32_t i = 0; i < std::size(texts.states); ++i)
        texts.states[i] = GetString(STRING_FIRST_LINK_STATE + i);
    texts.info = GetString(STRING_WORLD_INFO);
    auto written = WriteKeyLinkWorld(BuildKeyLinkScene(tree, texts), folder);
    if (written.isError()) {
        std::fprintf(stderr, "devadire-cli: the world could not be written: %s\n", written.error().message.c_str());
        return EXIT_IO;
    }
    std::printf("Wrote %s/%s\n", folder.c_str(), KEYLINK_WORLD_FILE);
    return EXIT_OK;
}

// Handles 'keylink3d ROOT': exactly one positional word, the value options --output (alias -o) and
// --depth, and the options for the file's password.
int RunTree(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    CommandSyntax syntax{USAGE, {"output", "depth"}, {}, {{'o', "output"}}, 1, 1, true};
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    const std::string root = arguments->positional()[0];
    const std::string folder = arguments->value("output").value_or(".");
    KeyLinkTreeOptions options;
    if (auto depth = arguments->value("depth")) {
        char* end = nullptr;
        long number = std::strtol(depth->c_str(), &end, 10);
        // strtol alone would accept '8x' or an empty value; here `end` must reach the terminator
        // and the number must lie in 1..64, so '0', '65' and '8x' are all refused with EXIT_USAGE.
        if (depth->empty() || *end != '\0' || number < 1 || number > 64) {
            std::fprintf(stderr, "devadire-cli: --depth needs a number from 1 to 64\n");
            return EXIT_USAGE;
        }
        options.maximumDepth = static_cast<size_t>(number);
    }
    // Both paths are checked before the session is set up, so no password is asked for a missing
    // folder or root file.
    if (!platform::isDirectory(folder)) {
        std::fprintf(stderr, "devadire-cli: %s: no such folder\n", folder.c_str());
        return EXIT_IO;
    }
    if (!platform::isRegularFile(root)) {
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", root.c_str());
        return EXIT_IO;
    }
    DocumentSession session(password, ExistingFile(root));
    if (!session.Ready())
        return EXIT_PASSWORD;
    SecretString rootPassword
        = AskPassword(session.Components(), {root, PasswordPurpose::Existing, "Password for " + root + ": ", 0, {}});
    // An empty password means none was given, and the tree is not built without one.
    if (rootPassword.str().empty())
        return EXIT_PASSWORD;
    return WriteTreeWorld(session, root, rootPassword, folder, options);
}

// Handles 'keylink3d demo DIR'. The whole word list is parsed, so 'demo' itself is positional()[0]
// and DIR is positional()[1]; exactly two positional words are allowed, and --yes (alias -y) is
// the only flag.
int RunDemo(const std::vector<std::string>& words)
{
    std::optional<Arguments> arguments;
    PasswordOptions password;
    CommandSyntax syntax{USAGE, {}, {"yes"}, {{'y', "yes"}}, 2, 2, true};
    if (auto done = ParseCommand(words, syntax, arguments, &password))
        return *done;
    const std::string folder = arguments->positional()[1];
    if (!platform::isDirectory(folder)) {
        std::fprintf(stderr, "devadire-cli: %s: no such folder\n", folder.c_str());
        return EXIT_IO;
    }
    // Every demo name is checked before anything is asked or written, so a single existing file
    // stops the command with nothing created.
    for (const char* name : KEYLINK_DEMO_FILES) {
        if (platform::exists(folder + "/" + name)) {
            std::fprintf(stderr, "devadire-cli: %s/%s exists; the demo files are never replaced\n", folder.c_str(),
                         name);
            return EXIT_USAGE;
        }
    }
    DocumentSession session(password, ExistingFile(folder));
    if (!session.Ready())
        return EXIT_PASSWORD;
    // Without --yes a yes/no box decides; any answer but yes ends the command with EXIT_OK and no
    // files written, since declining is not an error.
    if (!arguments->flag("yes")
        && session.UserInterface().messageBox(GetString(STRING_CREATE_DEMO), platform::MessageButtons::YesNo,
                                              platform::MessageIcon::Question)
            != platform::ANSWER_YES)
        return EXIT_OK;
    SecretString passwords[4];
    // Passwords are asked in KEYLINK_DEMO_FILES order, which is the order their lines must have on
    // --password-fd; an empty one stops the command before any file is written.
    for (size_t i = 0; i < 4; ++i) {
        const std::string name = KEYLINK_DEMO_FILES[i];
        passwords[i]
            = AskPassword(session.Components(), {name, PasswordPurpose::New, "New password for " + name + ": ", 0, {}});
        if (passwords[i].str().empty())
            return EXIT_PASSWORD;
    }
    std::string failed;
    if (int32_t result = CreateKeyLinkDemo(session, folder, passwords, failed); result != DocumentResult::OK) {
        std::fprintf(stderr, "devadire-cli: %s could not be created\n", failed.c_str());
        return session.Report(result);
    }
    // The world is built from high.vef, the top of the demo tree, with its password and default
    // tree options.
    return WriteTreeWorld(session, folder + "/" + KEYLINK_DEMO_FILES[0], passwords[0], folder, {});
}

} // namespace

// Writes the four demo containers one after another through the session's single document, each
// holding KeyLinks to the files below it that carry the target's password with bit level 0. On the
// first failed save it names that file in failedFile and returns the save's result; files saved
// before it stay on disk.
int32_t CreateKeyLinkDemo(DocumentSession& session, const std::string& folder, const SecretString (&passwords)[4],
                          std::string& failedFile)
{
    const std::string base = platform::resolvedPath(folder);
    // Paths are built on the resolved folder, so the stored links do not depend on the folder the
    // tool runs in.
    auto pathOf = [&](size_t index) { return base + "/" + KEYLINK_DEMO_FILES[index]; };
    // Which files each file links to: the tree is built from the bottom up.
    const std::vector<size_t> links[4] = {{1}, {2, 3}, {}, {}};
    // Counts down 3, 2, 1, 0, that is low2, low1, medium, then high, so each link target already
    // exists when the file linking to it is saved.
    for (size_t i = 4; i-- > 0;) {
        // A fresh list for each file, over the shared document.
        CPasswordListFile file(session.Document());
        for (size_t target : links[i]) {
            CPasswordEntry link;
            link.CreateKeyLink(platform::toStoredText(pathOf(target)), "KeyLink demo", passwords[target].str(), 0);
            file.List().AddEntry(link);
        }
        CDevadireDoc::SaveRequest request;
        request.when = SaveWhen::Always;
        request.kind = DocumentKind::Container;
        request.target = pathOf(i);
        request.password = passwords[i];
        // The save's result is kept while the shared document is reset, whether the save failed or
        // not, so the next file starts from a reset document; the reset's own result is ignored.
        int32_t result = file.Save(request);
        (void)session.Document().Reset();
        if (result != DocumentResult::OK) {
            failedFile = pathOf(i);
            return result;
        }
    }
    return DocumentResult::OK;
}

// A first word 'demo' selects the demo; anything else, including no words at all, goes to the tree
// command, so a root file named demo must be given with a path such as ./demo.
int RunKeyLink3dCommand(const std::vector<std::string>& words)
{
    if (!words.empty() && words[0] == "demo")
        return RunDemo(words);
    return RunTree(words);
}

} // namespace devadire::cli
