/*
 * Drives the PKEx wizard's pages without windows. The two main-menu check boxes pick a case, the
 * case fixes the page list, and Next runs the leaving page's handler before Enter prepares the
 * next page. The handlers share the sheet's state and pass it forward: NeedRandom fills m_random,
 * SavePrivateKey fixes m_name, and ChooseReceivedCarrier fills m_received.
 * ChooseCarrierForPublicKey then uses all of these to make the key pair, write the carrier and
 * store the entry, while Complete instead agrees from the received carrier with a stored key pair.
 * Close wipes the random bytes and any received working copy still present.
 */
#include "keyagree/PkexWizard.h"

#include "app/Formatters.h"
#include "app/LanguageCode.h"
#include "app/LocalisedStrings.h"
#include "app/ReferenceCodes.h"
#include "components/ComponentCalls.h"
#include "components/IGraphicConverterComponent.h"
#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexGroup.h"
#include "keyagree/PkexKeyPair.h"
#include "passwords/EntryTags.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "shred/Wiper.h"

#include <algorithm>
#include <cctype>

namespace devadire {

namespace {

// Compares byte by byte after std::tolower; the cast to unsigned char keeps bytes above 127 in
// tolower's valid range. For example, "A.BMP" and "a.bmp" count as equal.
bool sameIgnoringCase(const std::string& left, const std::string& right)
{
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

// Sent and received gives Complete, sent only gives Wait, received only gives Answer, and neither
// gives Start.
PkexCase PkexCaseFor(bool haveSentCarrier, bool haveReceivedCarrier)
{
    if (haveSentCarrier)
        return haveReceivedCarrier ? PkexCase::Complete : PkexCase::Wait;
    return haveReceivedCarrier ? PkexCase::Answer : PkexCase::Start;
}

// Answer puts ChooseReceivedCarrier first because its later agreement reads that file. Complete
// has no NeedRandom page, since it reuses a stored key pair.
std::vector<PkexPage> PkexPagesFor(PkexCase pkexCase)
{
    switch (pkexCase) {
    case PkexCase::Wait:
        return {PkexPage::HaveSentCarrier};
    case PkexCase::Answer:
        return {PkexPage::ChooseReceivedCarrier, PkexPage::NeedRandom, PkexPage::SavePrivateKey,
                PkexPage::ChooseCarrierForPublicKey, PkexPage::Finished};
    case PkexCase::Complete:
        return {PkexPage::ChooseReceivedCarrier, PkexPage::ChoosePrivateKey, PkexPage::Finished};
    case PkexCase::Start:
        break;
    }
    // Start, reached through the break, makes a key pair from scratch.
    return {PkexPage::NeedRandom, PkexPage::SavePrivateKey, PkexPage::ChooseCarrierForPublicKey, PkexPage::Finished};
}

std::string PkexPageText(PkexPage page)
{
    switch (page) {
    case PkexPage::MainMenu:
        return "With the PKEx Wizard you can secretly agree on a password with someone, and later use it to "
               "exchange encrypted data with that person.\n\nSimply choose the options that apply to you. You may "
               "activate none, both, or one of the two checkboxes.";
    case PkexPage::HaveSentCarrier:
        return "Sorry, but you have to wait until you receive a carrier file from your communication partner. Then "
               "restart the PKEx wizard and choose the corresponding option.";
    case PkexPage::NeedRandom:
        return "PKEx will need random data to create the public/private key pair.\n\nClick 'Next' to create random "
               "data by moving your mouse.";
    case PkexPage::SavePrivateKey:
        return "Please enter a name for the private part of the PKEx key pair. You should be able to identify your "
               "communication partner using this name. The key will be saved to the currently open password list in "
               "Devadire II Password Management.";
    case PkexPage::ChooseReceivedCarrier:
        return "Choose the carrier file you have received from your communication partner.\n\nClick 'Next' to "
               "choose this carrier file.";
    case PkexPage::ChoosePrivateKey:
        return "Choose the PKEx key pair that contains the private key belonging to the public key you secretly "
               "transmitted to your communication partner.\n\nClick 'Next' after your selection.";
    case PkexPage::ChooseCarrierForPublicKey:
    // These two pages take their text from m_pageText, which is filled on entry, so their fixed
    // text is empty.
    case PkexPage::Finished:
        break;
    }
    return {};
}

CPkexWizard::CPkexWizard(PkexWizardServices services, IPkexKeyStore& keys)
    : m_services(std::move(services))
    , m_keys(keys)
{ }

CPkexWizard::~CPkexWizard()
{
    // The random bytes become the private key, so they are wiped even when the wizard is dropped
    // without Close.
    m_random.wipe();
}

PkexButtons CPkexWizard::Buttons() const
{
    switch (CurrentPage()) {
    case PkexPage::MainMenu:
        return PkexButtons::NextOnly;
    case PkexPage::HaveSentCarrier:
    case PkexPage::Finished:
        return PkexButtons::FinishOnly;
    default:
        return PkexButtons::BackAndNext;
    }
}

std::string CPkexWizard::KeyListTitle() const
{
    return GetString(PkexString::KEY_LIST_COLUMN);
}

bool CPkexWizard::Next()
{
    // Next is refused on a page that offers only Finish, so no handler runs on the last page.
    if (m_closed || Buttons() == PkexButtons::FinishOnly)
        return false;
    bool goOn = false;
    switch (CurrentPage()) {
    case PkexPage::MainMenu:
        goOn = LeaveMainMenu();
        break;
    case PkexPage::NeedRandom:
        goOn = LeaveNeedRandom();
        break;
    case PkexPage::SavePrivateKey:
        m_name = m_nameField;
        goOn = true;
        break;
    case PkexPage::ChooseReceivedCarrier:
        goOn = LeaveChooseReceivedCarrier();
        break;
    case PkexPage::ChoosePrivateKey:
        goOn = LeaveChoosePrivateKey();
        break;
    case PkexPage::ChooseCarrierForPublicKey:
        goOn = LeaveChooseCarrierForPublicKey();
        break;
    case PkexPage::HaveSentCarrier:
    case PkexPage::Finished:
        break;
    }
    // A handler that refuses keeps the wizard on its page; the bound check also stops at the end
    // of the list.
    if (!goOn || m_current + 1 >= m_pages.size())
        return false;
    Enter(m_current + 1);
    return true;
}

bool CPkexWizard::Back()
{
    if (m_closed || m_current == 0)
        return false;
    // Going back re-runs Enter. SavePrivateKey recomputes its description, and ChoosePrivateKey
    // rebuilds its rows and clears the selection.
    Enter(m_current - 1);
    return true;
}

bool CPkexWizard::Finish()
{
    if (m_closed || Buttons() != PkexButtons::FinishOnly)
        return false;
    // Only Start and Answer have written a carrier to send. A missing or failing mailer shows an
    // error, but the wizard closes anyway.
    if (CurrentPage() == PkexPage::Finished && (m_case == PkexCase::Answer || m_case == PkexCase::Start)) {
        const std::string question = FormatString(GetString(PkexString::SEND_BY_MAIL), m_carrierToSend);
        if (m_services.ui.messageBox(question, platform::MessageButtons::YesNo, platform::MessageIcon::Question)
            == platform::ANSWER_YES) {
            if (!m_services.sendMail || !m_services.sendMail(m_carrierToSend))
                ShowError(PkexString::NO_MAIL, REFERENCE_PKEX0007);
        }
    }
    Close();
    return true;
}

void CPkexWizard::Cancel()
{
    if (!m_closed)
        Close();
}

void CPkexWizard::Close()
{
    m_closed = true;
    m_random.wipe();
    // The working copy is deleted only if it still exists, since a successful agreement may
    // already have deleted it. WipeFile's result is ignored because the wizard closes either way.
    if (m_received.isWorkingCopy() && platform::exists(m_received.toRead)) {
        WipeSettings settings;
        settings.userInterface = &m_services.ui;
        settings.language = ActiveLanguage();
        (void)WipeFile(m_received.toRead, {}, settings);
    }
}

void CPkexWizard::Enter(size_t page)
{
    m_current = page;
    // Cleared before the page's Enter handler runs, so a page without one shows no stale text.
    m_pageText.clear();
    switch (CurrentPage()) {
    case PkexPage::SavePrivateKey:
        EnterSavePrivateKey();
        break;
    case PkexPage::ChoosePrivateKey:
        EnterChoosePrivateKey();
        break;
    case PkexPage::ChooseCarrierForPublicKey:
        EnterChooseCarrierForPublicKey();
        break;
    case PkexPage::Finished:
        EnterFinished();
        break;
    default:
        break;
    }
}

bool CPkexWizard::LeaveMainMenu()
{
    // The check boxes are read only here, so ticking them changes nothing until Next on the main
    // menu.
    m_case = PkexCaseFor(m_haveSent, m_haveReceived);
    // The pages of an earlier choice are replaced, never added to.
    m_pages.assign(1, PkexPage::MainMenu);
    for (PkexPage page : PkexPagesFor(m_case))
        m_pages.push_back(page);
    return true;
}

bool CPkexWizard::LeaveNeedRandom()
{
    // Starts from a wiped buffer. On failure the user stays on NeedRandom and can try again.
    m_random.wipe();
    if (!CollectRandom(m_services.components, m_random.data(), m_random.size())) {
        m_services.ui.messageBox(GetString(PkexString::RANDOM_FAILED), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Error);
        return false;
    }
    return true;
}

void CPkexWizard::EnterSavePrivateKey()
{
    const CValueDate now = Now();
    const LanguageCode language = GetLanguage();
    std::string description = GetString(PkexString::KEY_PAIR_DESCRIPTION);
    description = FormatString(description, FormatLongDate(now, language));
    // FormatString is applied twice, first with the long date and then with the time. Both come
    // from one Now() value, so they describe the same moment.
    m_description = FormatString(description, FormatTimeWithSeconds(now, language));
    // A name the user already typed survives going back and forth; only an empty field gets the
    // default.
    if (m_nameField.empty())
        m_nameField = GetString(PkexString::DEFAULT_NAME);
}

bool CPkexWizard::LeaveChooseReceivedCarrier()
{
    CarrierPaths paths;
    if (!ChooseExistingCarrier(m_services.components, "", paths))
        return false;
    m_received.toRead = paths.chosen;
    m_received.asChosen = paths.temporaryCopy;
    // The chooser's chosen path goes to toRead and its temporary copy to asChosen. An empty path
    // keeps the user on the page.
    return !m_received.toRead.empty();
}

void CPkexWizard::EnterChoosePrivateKey()
{
    m_keyRows.clear();
    // The rows are rebuilt, so the selection is reset. On Next the row index picks from
    // KeyPairEntries() in the same order, so the list must not change between entering the page
    // and Next.
    m_selectedRow = -1;
    for (const CValueSet* entry : m_keys.KeyPairEntries())
        m_keyRows.push_back(platform::fromStoredText(entry->GetText(EntryTag::DESCRIPTION)));
}

bool CPkexWizard::LeaveChoosePrivateKey()
{
    std::vector<CValueSet*> entries = m_keys.KeyPairEntries();
    // A negative value means no selection and, like an index past the end, keeps the user on the
    // page.
    if (m_selectedRow < 0 || static_cast<size_t>(m_selectedRow) >= entries.size())
        return false;
    CValueSet& entry = *entries[static_cast<size_t>(m_selectedRow)];

    bool agreed = false;
    {
        // The wait cursor's scope ends before any error box is shown.
        platform::WaitCursor wait(m_services.ui);
        KeyBlock privateBlock;
        if (ReadEntryKeyBlock(entry, EntryTag::PRIVATE_KEY, privateBlock)) {
            auto privateText = KeyBlockToText(privateBlock, PKEX_KEY_RADIX);
            PkexServices services{m_services.ui, m_services.engineCallback};
            // true expects a check byte, since the received carrier here is the partner's answer.
            // On success AgreeFromCarrier writes the session password into the selected entry in
            // place.
            agreed = !privateText.isError()
                && AgreeFromCarrier(services, privateText.value().str(), entry, m_received, true);
        }
    }
    if (!agreed) {
        ShowError(PkexString::NO_SESSION_KEY, REFERENCE_PKEX0005);
        return false;
    }
    // The selected entry was changed in place, so the list is marked as needing saving.
    m_keys.MarkChanged();
    return true;
}

void CPkexWizard::EnterChooseCarrierForPublicKey()
{
    m_pageText = GetString(PkexString::CHOOSE_CARRIER);
    // When answering, a warning is put between the two fixed texts.
    if (m_case == PkexCase::Answer)
        m_pageText += GetString(PkexString::NOT_THE_RECEIVED_CARRIER);
    m_pageText += GetString(PkexString::CLICK_NEXT);
}

bool CPkexWizard::LeaveChooseCarrierForPublicKey()
{
    const bool answering = m_case == PkexCase::Answer;
    // An answer also carries the check byte, so it needs KEY_BLOCK_SIZE + 1 bytes (257 for a
    // 256-byte block); a start needs KEY_BLOCK_SIZE.
    const size_t payloadSize = answering ? PKEX_ANSWER_PAYLOAD_SIZE : PKEX_START_PAYLOAD_SIZE;
    CarrierPaths paths;
    if (!ChooseCarrierForBytes(m_services.components, static_cast<uint32_t>(payloadSize), paths)
        || paths.chosen.empty())
        return false;
    m_carrierToWrite = paths.chosen;
    m_finalCarrier = paths.temporaryCopy;
    // With a temporary copy, m_carrierToWrite is written and m_finalCarrier is sent; without one,
    // the chosen file is both written and sent.
    m_carrierToSend = m_finalCarrier.empty() ? m_carrierToWrite : m_finalCarrier;

    // WritePublicKeyCarrier reads the received carrier while the new one is open for writing, so
    // they must be different files. The new one is compared, ignoring case, against the file to
    // read and, for a working copy, against the chooser's other path.
    if (answering
        && (sameIgnoringCase(m_carrierToWrite, m_received.toRead)
            || (m_received.isWorkingCopy() && sameIgnoringCase(m_carrierToWrite, m_received.asChosen)))) {
        ShowError(PkexString::SAME_CARRIER, REFERENCE_PKEX0002);
        return false;
    }

    // The key pair is built in a local entry and added to the list only after the carrier is
    // written, so any failure leaves the list unchanged.
    CValueSet entry;
    {
        platform::WaitCursor wait(m_services.ui);
        KeyBlockSource drawAgain
            = [this](KeyBlock& block) { return CollectRandom(m_services.components, block.data(), block.size()); };
        auto pair = CreatePkexKeyPair(m_random, drawAgain, m_name, m_description, entry, m_services.ui);
        // Any error from CreatePkexKeyPair, whatever its cause, is shown with the random-failure
        // text.
        if (pair.isError()) {
            m_services.ui.messageBox(GetString(PkexString::RANDOM_FAILED), platform::MessageButtons::Ok,
                                     platform::MessageIcon::Error);
            return false;
        }
        KeyBlock publicBlock;
        if (!ReadEntryKeyBlock(entry, EntryTag::PUBLIC_KEY, publicBlock)
            || !WritePublicKeyCarrier(entry, pair.value().privateKeyText.str(), publicBlock))
            return false;
        m_keys.AddEntry(entry);
    }

    if (!m_finalCarrier.empty()) {
        // The carrier to send is the converted file; should the conversion fail, the written
        // carrier itself is kept and sent instead.
        if (ConvertGraphic(m_services.components, m_services.ui, m_carrierToWrite, m_finalCarrier)
            == IGraphicConverterComponent::CONVERSION_OK) {
            WipeSettings settings;
            settings.userInterface = &m_services.ui;
            settings.language = ActiveLanguage();
            (void)WipeFile(m_carrierToWrite, {}, settings);
        } else {
            m_carrierToSend = m_carrierToWrite;
        }
    }
    return true;
}

bool CPkexWizard::WritePublicKeyCarrier(CValueSet& entry, const std::string& privateKeyText, const KeyBlock& publicKey)
{
    const bool answering = m_case == PkexCase::Answer;
    // The reference code tells an answer's write failure apart from a start's.
    const char* writeFailure = answering ? REFERENCE_PKEX0001 : REFERENCE_PKEX0004;
    CCryptedCarrier carrier;
    // Conversion is allowed only when no separate final carrier will be made from this file by
    // ConvertGraphic.
    if (!OpenPkexCarrier(carrier, m_carrierToWrite, OpenMode::Write,
                         answering ? PKEX_ANSWER_PAYLOAD_SIZE : PKEX_START_PAYLOAD_SIZE, m_finalCarrier.empty(),
                         m_services.engineCallback)) {
        // A failed open is still closed, as OpenPkexCarrier requires.
        carrier.Close();
        ShowError(PkexString::CARRIER_NOT_WRITTEN, writeFailure);
        return false;
    }
    if (answering) {
        PkexServices services{m_services.ui, m_services.engineCallback};
        // Runs before any write, because the check byte written next is derived from the session
        // password this stores in `entry`. false, because the received start carrier holds only a
        // key block.
        if (!AgreeFromCarrier(services, privateKeyText, entry, m_received, false)) {
            carrier.Close(); // abandoned: the carrier stays as it was
            ShowError(PkexString::NO_SESSION_KEY, REFERENCE_PKEX0003);
            return false;
        }
        const uint8_t check = SessionCheckByte(entry.GetText(EntryTag::PASSWORD));
        // The check byte and the key block are two separate writes, in this order, as the carrier
        // format requires.
        if (!carrier.Write(&check, 1)) {
            carrier.Close();
            ShowError(PkexString::CARRIER_NOT_WRITTEN, writeFailure);
            return false;
        }
    }
    // A failed Close counts as a write failure, the same as a failed Write.
    if (!carrier.Write(publicKey.data(), publicKey.size()) || !carrier.Close()) {
        carrier.Close();
        ShowError(PkexString::CARRIER_NOT_WRITTEN, writeFailure);
        return false;
    }
    return true;
}

void CPkexWizard::EnterFinished()
{
    switch (m_case) {
    case PkexCase::Answer:
        m_pageText = GetString(PkexString::ANSWER_FINISHED);
        break;
    case PkexCase::Complete:
        m_pageText = GetString(PkexString::COMPLETE_FINISHED);
        break;
    case PkexCase::Start:
        // Only Start names the carrier to send in its finished text.
        m_pageText = FormatString(GetString(PkexString::START_FINISHED), m_carrierToSend);
        break;
    // Wait never reaches Finished, because its page list holds only HaveSentCarrier.
    case PkexCase::Wait:
        break;
    }
}

void CPkexWizard::ShowError(uint32_t stringId, const char* reference)
{
    // The localised text is shown with the reference code added by WithReferenceCode.
    m_services.ui.messageBox(WithReferenceCode(GetString(stringId), reference), platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
}

CValueDate CPkexWizard::Now() const
{
    // A clock supplied in the services replaces the system time when set.
    return m_services.clock ? m_services.clock() : CValueDate::Now();
}

} // namespace devadire
