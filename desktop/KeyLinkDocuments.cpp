/*
 * Gives the KeyLink 3D page a document of its own, with its own callback and secure working space,
 * for reading the KeyLink tree and changing KeyLink entries. ReadLink and every change open the
 * file, do their work and reset the document, so no file stays open between those calls. Changes
 * go through ChangeList, which saves the list under the same password only when the change reports
 * success and answers DAMAGED when it does not.
 */
#include "desktop/KeyLinkDocuments.h"

#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "engine/DocumentResult.h"
#include "passwords/CPasswordListFile.h"

namespace devadire::desktop {

// The members are built in declaration order, callback and space before the document, so the
// references the document receives already point at constructed objects.
KeyLinkDocuments::KeyLinkDocuments(CComponentSet& components, platform::IUserInterface& ui)
    : m_callback(ui, ActiveLanguage(), true, ReadExeDir())
    , m_space(WipeSettings{&ui, ActiveLanguage(), 0, {}})
    , m_document(std::make_unique<CDevadireDoc>(components, m_space, ui, m_callback.Callback()))
{ }

// Resets the document before its callback and space are destroyed; the result is not needed here.
KeyLinkDocuments::~KeyLinkDocuments()
{
    (void)m_document->Reset();
}

KeyLinkNode KeyLinkDocuments::BuildTree(const std::string& rootPath, const SecretString& password)
{
    DocumentFileAccess access(*m_document);
    return BuildKeyLinkTree(access, rootPath, password);
}

// `code` is always set from Open. Fields come back only when the file opened, the entry exists and
// it is a KeyLink, so an empty result with `code` still OK means a missing or wrong entry.
std::optional<KeyLinkDocuments::LinkFields>
KeyLinkDocuments::ReadLink(const std::string& file, const SecretString& password, size_t entry, int32_t& code)
{
    CPasswordListFile list(*m_document);
    code = list.Open(file, password);
    std::optional<LinkFields> fields;
    if (code == DocumentResult::OK && entry < list.List().GetCount()) {
        CPasswordEntry link = list.List().GetEntry(entry);
        if (link.GetType() == EntryType::KEYLINK)
            fields = LinkFields{link.GetText(EntryTag::PATH), link.GetByte(EntryTag::BIT_LEVEL),
                                SecretString(link.GetText(EntryTag::PASSWORD))};
        // The local entry copy, which held the password text, is cleared once its fields are
        // taken.
        link.Clear();
    }
    (void)m_document->Reset();
    return fields;
}

int32_t KeyLinkDocuments::Change(const KeyLinkCommand& command, const SecretString& password, const LinkFields& fields)
{
    // A command without an entry index works on entry 0.
    const size_t entry = command.entry.value_or(0);
    // Add and Edit both build a fresh KeyLink from the dialog's fields, described as "KeyLink".
    auto newLink = [&fields] {
        CPasswordEntry link;
        link.CreateKeyLink(fields.path, "KeyLink", fields.password.str(), fields.bitLevel);
        return link;
    };
    switch (command.action) {
    case KeyLinkAction::Add:
        return ChangeList(command.file, password, [&](CPasswordList& list) { return list.AddEntry(newLink()); });
    case KeyLinkAction::Edit:
        return ChangeList(command.file, password, [&](CPasswordList& list) {
            // An index past the end or an entry of another type refuses the change, which
            // ChangeList reports as DAMAGED.
            if (entry >= list.GetCount() || list.GetEntry(entry).GetType() != EntryType::KEYLINK)
                return false;
            CPasswordEntry link = newLink();
            // The entry keeps its own description and info text.
            CPasswordEntry old = list.GetEntry(entry);
            link.SetText(EntryTag::DESCRIPTION, old.GetDescription());
            link.SetText(EntryTag::INFO, old.GetInfo());
            return list.ReplaceEntry(entry, link);
        });
    case KeyLinkAction::Delete:
        return ChangeList(command.file, password, [&](CPasswordList& list) {
            // The short-circuit means RemoveEntry runs only after both checks have passed.
            return entry < list.GetCount() && list.GetEntry(entry).GetType() == EntryType::KEYLINK
                && list.RemoveEntry(entry);
        });
    case KeyLinkAction::UpdateFingerprint:
        return ChangeList(command.file, password, [&](CPasswordList& list) {
            if (entry >= list.GetCount())
                return false;
            CPasswordEntry link = list.GetEntry(entry);
            // The fingerprint is updated on a copy and written back only if UpdateFingerprint
            // succeeds.
            return link.GetType() == EntryType::KEYLINK && link.UpdateFingerprint() && list.ReplaceEntry(entry, link);
        });
    // Open and SetRoot change no file here and answer OK; the page handles them itself.
    case KeyLinkAction::Open:
    case KeyLinkAction::SetRoot:
        break;
    }
    return DocumentResult::OK;
}

// Opens the list, applies `change`, and saves back to the same file with the same password only
// when it returns true; a failing open returns that open's code unchanged.
int32_t KeyLinkDocuments::ChangeList(const std::string& file, const SecretString& password,
                                     const std::function<bool(CPasswordList&)>& change)
{
    CPasswordListFile list(*m_document);
    int32_t result = list.Open(file, password);
    if (result == DocumentResult::OK) {
        if (change(list.List())) {
            CDevadireDoc::SaveRequest request;
            // Saved whatever the document thinks of its own state, in the kind of the file just
            // opened.
            request.when = SaveWhen::Always;
            request.kind = m_document->Kind();
            request.target = file;
            request.password = password;
            result = list.Save(request);
        } else {
            // A refused change is not saved and is answered as DAMAGED.
            result = DocumentResult::DAMAGED;
        }
    }
    (void)m_document->Reset();
    return result;
}

} // namespace devadire::desktop
