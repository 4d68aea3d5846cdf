#pragma once

#include "app/ApplicationCallback.h"
#include "document/CDevadireDoc.h"
#include "keylink3d/KeyLinkCommand.h"
#include "keylink3d/KeyLinkTree.h"
#include "passwords/DocumentFileAccess.h"
#include "shred/CSecureSpace.h"

#include <functional>
#include <memory>

namespace devadire {
class CComponentSet;
class CPasswordList;
} // namespace devadire

namespace devadire::desktop {

// The protected files behind the KeyLink 3D view: a document of its own (with its working
// folder) that reads the KeyLink tree and changes KeyLink entries of a file's password list.
class KeyLinkDocuments
{
public:
    KeyLinkDocuments(CComponentSet& components, platform::IUserInterface& ui);
    ~KeyLinkDocuments();

    KeyLinkNode BuildTree(const std::string& rootPath, const SecretString& password);

    // What the add and edit dialog asks for.
    struct LinkFields
    {
        std::string path; // stored bytes
        uint8_t bitLevel = 0;
        SecretString password;
    };
    // The KeyLink fields of entry `entry` of the list in `file`; nothing when the file does not
    // open or the entry is no KeyLink. `code` receives the document result.
    std::optional<LinkFields> ReadLink(const std::string& file, const SecretString& password, size_t entry,
                                       int32_t& code);
    // Runs an add, edit, delete or fingerprint command on the list in `file`, opened and saved
    // with `password`. `fields` is used by add and edit. Returns a document result code.
    int32_t Change(const KeyLinkCommand& command, const SecretString& password, const LinkFields& fields);

private:
    int32_t ChangeList(const std::string& file, const SecretString& password,
                       const std::function<bool(CPasswordList&)>& change);

    CApplicationCallback m_callback;
    CSecureSpace m_space;
    std::unique_ptr<CDevadireDoc> m_document;
};

} // namespace devadire::desktop
