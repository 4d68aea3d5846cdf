// pkex: agree on a password with a partner through two carrier files, from the terminal. The
// steps are those of the PKEx wizard, driven page by page with the choices given on the command
// line; the key pairs live in a password list file.
#include "cli/PkexCommands.h"

#include "cli/CommandLine.h"
#include "cli/DocumentSession.h"
#include "cli/ExitCodes.h"
#include "cli/TerminalCallback.h"
#include "engine/DocumentResult.h"
#include "keyagree/PkexKeyPair.h"
#include "keyagree/PkexWizard.h"
#include "passwords/CPasswordListFile.h"
#include "platform/FileSystem.h"
#include "providers/CPathCarrierCreator.h"
#include "providers/CSystemRandomComponent.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace devadire::cli {

namespace {

// Printed on standard output for help and on standard error with each usage failure; it is also
// given to each CommandSyntax below.
const char* PKEX_USAGE
    = "usage: devadire-cli pkex start LIST CARRIER [--name NAME]\n"
      "       devadire-cli pkex answer LIST RECEIVED CARRIER [--name NAME]\n"
      "       devadire-cli pkex complete LIST RECEIVED --key NAME\n"
      "       (each with [--password-file F | --password-fd N] for the password of LIST)\n"
      "\n"
      "Agrees on a secret password with a partner: each side hides a public key in a picture or sound\n"
      "and sends it to the other; both end up with the same password in a PKEx key pair entry of\n"
      "their password list LIST (a container or carrier file, see 'devadire-cli pw').\n"
      "\n"
      "start     makes a key pair named NAME in LIST and hides its public key in CARRIER. Send\n"
      "          CARRIER to your partner.\n"
      "answer    reads your partner's public key from RECEIVED, makes your own key pair, derives the\n"
      "          password and hides your public key with a check value in CARRIER (not RECEIVED).\n"
      "          Send CARRIER back.\n"
      "complete  reads the answer RECEIVED with the key pair NAME made by 'start', derives the same\n"
      "          password and checks it against your partner's check value.\n"
      "\n"
      "A CARRIER that does not exist is made: a picture when it ends in .bmp, a sound for .wav.\n"
      "The agreed password is shown by 'devadire-cli pw show LIST NAME --reveal'.\n";

// The carrier chooser of the agreement: mode 0 answers the received carrier, mode 1 the carrier
// to write (made when it is missing).
class AgreementCarrierChooser final : public ICarrierCreatorComponent
{
public:
    // Two separate choosers: the received carrier must already exist, while the carrier to write
    // is made when it is missing.
    AgreementCarrierChooser(const std::string& received, const std::string& toWrite)
        : m_received(existingOnly(received))
        , m_toWrite(newWhenMissing(toWrite))
    { }

    // Reading the partner's text goes only to the received carrier; the writing, updating and
    // checking calls below all go to the other chooser, so writes are routed away from RECEIVED.
    int32_t ChooseCarrier(const std::string& text, CarrierPaths& paths) override
    {
        return m_received.ChooseCarrier(text, paths);
    }
    int32_t ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths) override
    {
        return m_toWrite.ChooseCarrierForBytes(bytes, paths);
    }
    int32_t UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                          std::string& updatedPath) override
    {
        return m_toWrite.UpdateCarrier(path, number, secondPath, updatedPath);
    }
    int32_t CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second, std::string& updatedPath,
                         std::string& secondPath) override
    {
        return m_toWrite.CheckCarrier(path, neededBytes, second, updatedPath, secondPath);
    }

private:
    // Turns creation off so that a missing received path is not made.
    static CarrierChoiceOptions existingOnly(const std::string& path)
    {
        CarrierChoiceOptions options;
        options.path = path;
        options.createWhenMissing = false;
        return options;
    }
    // Leaves createWhenMissing at the CarrierChoiceOptions default.
    static CarrierChoiceOptions newWhenMissing(const std::string& path)
    {
        CarrierChoiceOptions options;
        options.path = path;
        return options;
    }

    CPathCarrierCreator m_received;
    CPathCarrierCreator m_toWrite;
};

// The key pairs of a password list as the wizard uses them: copies of the entries, written back
// into the list when the wizard says they changed.
class ListKeyStore final : public IPkexKeyStore
{
public:
    // Takes a snapshot of the list's PKEx key pair entries at once, so the wizard sees them from
    // its first page.
    explicit ListKeyStore(CPasswordList& list)
        : m_list(list)
    {
        Reload();
    }

    // Pointers into m_pairs stay valid only until the next Reload, which clears the vector;
    // AddEntry triggers a Reload.
    std::vector<CValueSet*> KeyPairEntries() override
    {
        std::vector<CValueSet*> entries;
        for (auto& pair : m_pairs)
            entries.push_back(&pair.second);
        return entries;
    }
    // Reloads after adding so that the new entry is picked up with its list index and is offered
    // among the key pairs.
    void AddEntry(const CValueSet& entry) override
    {
        m_list.AddEntry(CPasswordEntry(entry));
        Reload();
    }
    // Writes every cached pair back at its recorded index, whether or not that particular entry
    // changed.
    void MarkChanged() override
    {
        for (const auto& [index, entry] : m_pairs)
            m_list.ReplaceEntry(index, entry);
    }

private:
    // Keeps each entry with its position in the list, so MarkChanged can replace it in place; for
    // example, key pairs at positions 1 and 4 of a five-entry list become (1, entry) and (4,
    // entry).
    void Reload()
    {
        m_pairs.clear();
        for (size_t index = 0; index < m_list.GetCount(); ++index) {
            CPasswordEntry entry = m_list.GetEntry(index);
            if (IsPkexKeyPairEntry(entry))
                m_pairs.emplace_back(index, std::move(entry));
        }
    }

    CPasswordList& m_list;
    std::vector<std::pair<size_t, CPasswordEntry>> m_pairs;
};

enum class Step { Start, Answer, Complete };

// One parsed command line; which fields are filled depends on the step, as noted per field.
struct Request
{
    Step step = Step::Start;
    std::string list;
    std::string received; // answer, complete
    std::string carrier; // start, answer
    std::optional<std::string> name; // start, answer: the new key pair's name
    std::string key; // complete: the key pair to use
};

// The wizard's rows that carry `name`: its index when there is exactly one.
std::optional<int> findKeyRow(const std::vector<std::string>& rows, const std::string& name)
{
    std::optional<int> found;
    for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row] != name)
            continue;
        // A second match is an error rather than a choice: with rows {"a", "b", "a"} and name "a",
        // row 0 is found first, row 2 hits here, and nothing is returned.
        if (found) {
            std::fprintf(stderr, "devadire-cli: more than one PKEx key pair is named '%s'\n", name.c_str());
            return std::nullopt;
        }
        found = static_cast<int>(row);
    }
    // No match prints its own message; the caller only cancels the wizard and exits with a usage
    // error.
    if (!found)
        std::fprintf(stderr, "devadire-cli: no PKEx key pair named '%s'\n", name.c_str());
    return found;
}

// Opens LIST with its password, drives the PKEx wizard page by page with the request's choices,
// and saves LIST only when the wizard reached its Finished page.
int runAgreement(const Request& request, const PasswordOptions& password)
{
    // Both input paths are checked before any password is asked for, so a wrong path fails without
    // a prompt.
    if (!platform::exists(request.list)) {
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", request.list.c_str());
        return EXIT_IO;
    }
    if (request.step != Step::Start && !platform::exists(request.received)) {
        std::fprintf(stderr, "devadire-cli: %s: no such file\n", request.received.c_str());
        return EXIT_IO;
    }
    DocumentSession session(password, ExistingFile(request.list));
    if (!session.Ready())
        return EXIT_PASSWORD;
    CPasswordListFile file(session.Document());
    int32_t opened
        = file.Open(request.list, session.AskPassword(request.list, CPasswordListFile::OpenPrompt(request.list)));
    // NO_PASSWORD gets no extra text here; Report maps every open result to the exit code
    // returned.
    if (opened != DocumentResult::OK) {
        if (opened != DocumentResult::NO_PASSWORD)
            std::fprintf(stderr, "devadire-cli: %s\n",
                         CPasswordListFile::OpenFailureText(request.list, opened).c_str());
        return session.Report(opened);
    }

    CComponentSet components;
    components.SetRandomFactory([] { return std::make_shared<CSystemRandomComponent>(); });
    // The chooser is built later by Create and captures request by reference; request outlives
    // components, since both live for this call.
    components.SetCarrierCreatorFactory(
        [&request] { return std::make_shared<AgreementCarrierChooser>(request.received, request.carrier); });
    // Both components must exist before the wizard is built, because the wizard receives the whole
    // set.
    if (!components.Create(ComponentKind::Random) || !components.Create(ComponentKind::CarrierCreator)) {
        std::fprintf(stderr, "devadire-cli: the random source or the carrier chooser could not be started\n");
        return EXIT_IO;
    }
    TerminalCallback terminal;
    // Bound to the opened file's list, so entries the wizard adds or changes end up in what is
    // saved below.
    ListKeyStore keys(file.List());
    CPkexWizard wizard(PkexWizardServices{session.UserInterface(), components, terminal.callback(), {}, {}}, keys);

    // The two flags place the wizard at the step: start has sent and received nothing, answer has
    // only received, and complete has both received and sent.
    wizard.SetHaveSentCarrier(request.step == Step::Complete);
    wizard.SetHaveReceivedCarrier(request.step != Step::Start);
    bool done = wizard.Next();
    // Next returns false when a page fails, which ends the loop with done false; otherwise the
    // loop passes each page until Finished.
    while (done && wizard.CurrentPage() != PkexPage::Finished) {
        // Without --name, the wizard keeps whatever name its page already holds.
        if (wizard.CurrentPage() == PkexPage::SavePrivateKey && request.name)
            wizard.SetNameField(*request.name);
        if (wizard.CurrentPage() == PkexPage::ChoosePrivateKey) {
            auto row = findKeyRow(wizard.KeyListRows(), request.key);
            // A missing or ambiguous key name cancels the wizard, and LIST is left unsaved.
            if (!row) {
                wizard.Cancel();
                return EXIT_USAGE;
            }
            wizard.SelectKeyPair(*row);
        }
        done = wizard.Next();
    }
    // The agreement is made; there is no mail from the terminal, so the wizard closes without the
    // Finish page's offer to send the carrier.
    const std::string finished = wizard.PageText();
    wizard.Cancel();
    // On failure nothing is saved, so the list file on disk keeps its earlier key pairs.
    if (!done) {
        std::fprintf(stderr, "devadire-cli: the key agreement did not succeed; %s was not changed\n",
                     request.list.c_str());
        return EXIT_REFUSED;
    }

    CDevadireDoc& document = session.Document();
    // Saves with the same kind and path that the document was opened with, so LIST is overwritten
    // in place.
    CDevadireDoc::SaveRequest save;
    save.kind = document.Kind();
    save.target = document.TargetPath();
    int code = session.Report(file.Save(save));
    // A failed save returns Report's code and prints no result text.
    if (code != EXIT_OK)
        return code;
    std::printf("%s\n", finished.c_str());
    return EXIT_OK;
}

} // namespace

// Picks the step from the first word, parses the remaining words for that step, and hands a single
// Request to runAgreement.
int RunPkexCommand(const std::vector<std::string>& words)
{
    const std::string step = words.empty() ? std::string() : words[0];
    // No step at all is a usage error with the text on standard error; asking for help prints it
    // on standard output and succeeds.
    if (step.empty() || step == "--help" || step == "-h" || step == "help") {
        std::fputs(PKEX_USAGE, step.empty() ? stderr : stdout);
        return step.empty() ? EXIT_USAGE : EXIT_OK;
    }
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    std::optional<Arguments> arguments;
    PasswordOptions password;
    Request request;
    if (step == "start" || step == "answer") {
        request.step = step == "start" ? Step::Start : Step::Answer;
        // start takes LIST CARRIER, and answer takes LIST RECEIVED CARRIER.
        const size_t count = request.step == Step::Start ? 2 : 3;
        CommandSyntax syntax{PKEX_USAGE, {"name"}, {}, {}, count, count, true};
        // A returned value is the exit code of a command that parsing already ended; otherwise
        // arguments is set.
        if (auto finished = ParseCommand(rest, syntax, arguments, &password))
            return *finished;
        const auto& positional = arguments->positional();
        request.list = positional[0];
        request.received = request.step == Step::Answer ? positional[1] : std::string();
        // CARRIER is always last: index 1 of [LIST, CARRIER] for start, and index 2 of [LIST,
        // RECEIVED, CARRIER] for answer.
        request.carrier = positional.back();
        request.name = arguments->value("name");
    } else if (step == "complete") {
        request.step = Step::Complete;
        CommandSyntax syntax{PKEX_USAGE, {"key"}, {}, {}, 2, 2, true};
        if (auto finished = ParseCommand(rest, syntax, arguments, &password))
            return *finished;
        auto key = arguments->value("key");
        // --key is parsed as an option but is required for complete, so its absence is checked
        // here.
        if (!key) {
            std::fprintf(stderr, "devadire-cli: pkex complete needs --key NAME\n");
            std::fputs(PKEX_USAGE, stderr);
            return EXIT_USAGE;
        }
        request.list = arguments->positional()[0];
        request.received = arguments->positional()[1];
        request.key = *key;
    } else {
        std::fprintf(stderr, "devadire-cli: unknown pkex step '%s'\n", step.c_str());
        std::fputs(PKEX_USAGE, stderr);
        return EXIT_USAGE;
    }
    return runAgreement(request, password);
}

} // namespace devadire::cli
