#pragma once

#include "components/CComponentSet.h"
#include "engine/EngineCallback.h"
#include "keyagree/KeyBlock.h"
#include "keyagree/PkexCarrier.h"
#include "platform/UserInterface.h"
#include "values/CValueDate.h"
#include "values/CValueSet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

// String-table texts of the wizard.
namespace PkexString {
inline constexpr uint32_t RANDOM_FAILED = 1218;
inline constexpr uint32_t START_FINISHED = 1224;
inline constexpr uint32_t ANSWER_FINISHED = 1284;
inline constexpr uint32_t COMPLETE_FINISHED = 1285;
inline constexpr uint32_t CHOOSE_CARRIER = 1307;
inline constexpr uint32_t NOT_THE_RECEIVED_CARRIER = 1308;
inline constexpr uint32_t CLICK_NEXT = 1309;
inline constexpr uint32_t SAME_CARRIER = 1310;
inline constexpr uint32_t CARRIER_NOT_WRITTEN = 1311;
inline constexpr uint32_t DEFAULT_NAME = 1312;
inline constexpr uint32_t NO_SESSION_KEY = 1313;
inline constexpr uint32_t KEY_LIST_COLUMN = 1314;
inline constexpr uint32_t SEND_BY_MAIL = 1315;
inline constexpr uint32_t NO_MAIL = 1321;
inline constexpr uint32_t KEY_PAIR_DESCRIPTION = 57638;
} // namespace PkexString

// What the user is doing, from the two check boxes of the main menu.
enum class PkexCase : int32_t {
    Wait = 1, // sent a carrier, nothing received yet
    Answer = 2, // received a partner's first carrier
    Complete = 3, // sent a carrier and received the answer
    Start = 4, // neither: start an agreement
};

enum class PkexPage {
    MainMenu,
    HaveSentCarrier,
    NeedRandom,
    SavePrivateKey,
    ChooseCarrierForPublicKey,
    Finished,
    ChooseReceivedCarrier,
    ChoosePrivateKey,
};

// The buttons a page offers.
enum class PkexButtons {
    NextOnly,
    BackAndNext,
    FinishOnly,
};

// Fixed texts of the wizard's windows.
inline constexpr const char* PKEX_WIZARD_CAPTION = "PKEx";
inline constexpr const char* PKEX_PAGE_TITLE = "PKEx Wizard";
inline constexpr const char* PKEX_SENT_CHECK_BOX
    = "I &have already sent a carrier file containing my public key to my communication partner.";
inline constexpr const char* PKEX_RECEIVED_CHECK_BOX
    = "I &think that I have received a carrier file which contains the public key of my communication partner.";
inline constexpr const char* PKEX_NAME_LABEL = "PKEx key pair name:";

PkexCase PkexCaseFor(bool haveSentCarrier, bool haveReceivedCarrier);
// The pages that follow the main menu in a case.
std::vector<PkexPage> PkexPagesFor(PkexCase pkexCase);
// The fixed text of a page (English); empty for the pages whose text is filled on entry.
std::string PkexPageText(PkexPage page);

// The password list that is open in Password Management, as far as the wizard uses it.
class IPkexKeyStore
{
public:
    virtual ~IPkexKeyStore() = default;
    // The entries of the key pair type, in list order; valid until the list changes.
    virtual std::vector<CValueSet*> KeyPairEntries() = 0;
    // Appends a new entry to the list.
    virtual void AddEntry(const CValueSet& entry) = 0;
    // The list has changed and needs saving.
    virtual void MarkChanged() = 0;
};

// What the wizard uses of the application.
struct PkexWizardServices
{
    platform::IUserInterface& ui;
    CComponentSet& components;
    EngineCallback engineCallback;
    // Sends a file as an e-mail attachment; empty when mail is not available. Returns success.
    std::function<bool(const std::string& path)> sendMail;
    // The current date and time; empty for the clock.
    std::function<CValueDate()> clock;
};

// The PKEx wizard without its windows: the sequence of pages, the data of the sheet and what the
// pages do on entry and on Next and Finish. A front end shows CurrentPage() with the fields below
// and calls Next(), Back(), Finish() or Cancel() as the user clicks.
//
// The main menu's Next builds the pages of the chosen case after it; going back to the main menu
// and choosing again replaces them, so the sheet never holds a page twice. Every failure is shown
// through the user interface and keeps the wizard on its page.
class CPkexWizard
{
public:
    CPkexWizard(PkexWizardServices services, IPkexKeyStore& keys);
    // Wipes the random buffer.
    ~CPkexWizard();
    CPkexWizard(const CPkexWizard&) = delete;
    CPkexWizard& operator=(const CPkexWizard&) = delete;

    const std::vector<PkexPage>& Pages() const { return m_pages; }
    PkexPage CurrentPage() const { return m_pages[m_current]; }
    PkexButtons Buttons() const;
    PkexCase Case() const { return m_case; }
    bool IsClosed() const { return m_closed; }

    // Main menu check boxes 1045 and 1046.
    void SetHaveSentCarrier(bool ticked) { m_haveSent = ticked; }
    void SetHaveReceivedCarrier(bool ticked) { m_haveReceived = ticked; }
    // The key pair name field of SavePrivateKey (UTF-8).
    const std::string& NameField() const { return m_nameField; }
    void SetNameField(std::string name) { m_nameField = std::move(name); }
    // The text field of ChooseCarrierForPublicKey and Finished, filled on entry.
    const std::string& PageText() const { return m_pageText; }
    // The key pair list of ChoosePrivateKey: one column, its title and width in pixels, and the
    // entry names (UTF-8) in list order.
    std::string KeyListTitle() const;
    static constexpr int KEY_LIST_WIDTH = 200;
    const std::vector<std::string>& KeyListRows() const { return m_keyRows; }
    // -1 for no selection.
    void SelectKeyPair(int row) { m_selectedRow = row; }

    // The sheet's data.
    const std::string& KeyPairName() const { return m_name; }
    const std::string& KeyPairDescription() const { return m_description; }
    const std::string& CarrierToWrite() const { return m_carrierToWrite; }
    const std::string& FinalCarrier() const { return m_finalCarrier; }
    const std::string& CarrierToSend() const { return m_carrierToSend; }
    const ReceivedCarrier& Received() const { return m_received; }

    // Runs the current page's Next handler and, when it lets the user go on, enters the next page.
    // Returns whether the wizard moved.
    bool Next();
    // Enters the previous page; false on the first page.
    bool Back();
    // On a page with the Finish button: runs its Finish handler and closes the wizard.
    bool Finish();
    // Closes the wizard without finishing. A received working copy that is still there is
    // securely deleted.
    void Cancel();

private:
    void Enter(size_t page);
    bool LeaveMainMenu();
    bool LeaveNeedRandom();
    bool LeaveChooseReceivedCarrier();
    bool LeaveChoosePrivateKey();
    bool LeaveChooseCarrierForPublicKey();
    void EnterSavePrivateKey();
    void EnterChoosePrivateKey();
    void EnterChooseCarrierForPublicKey();
    void EnterFinished();
    void Close();

    bool WritePublicKeyCarrier(CValueSet& entry, const std::string& privateKeyText, const KeyBlock& publicKey);
    void ShowError(uint32_t stringId, const char* reference);
    CValueDate Now() const;

    PkexWizardServices m_services;
    IPkexKeyStore& m_keys;
    std::vector<PkexPage> m_pages{PkexPage::MainMenu};
    size_t m_current = 0;
    bool m_closed = false;

    PkexCase m_case = PkexCase::Start;
    bool m_haveSent = false;
    bool m_haveReceived = false;
    KeyBlock m_random;
    std::string m_nameField;
    std::string m_pageText;
    std::vector<std::string> m_keyRows;
    int m_selectedRow = -1;

    std::string m_name;
    std::string m_description;
    std::string m_carrierToWrite;
    std::string m_finalCarrier;
    std::string m_carrierToSend;
    ReceivedCarrier m_received;
};

} // namespace devadire
