/*
 * Gives the protected-file checks their access to document files. It reads the key-link entries of
 * a password list file, checks a carrier's password and bit level, and computes a file
 * fingerprint.
 */
#include "passwords/DocumentFileAccess.h"

#include "engine/DocumentResult.h"
#include "engine/Fingerprint.h"
#include "passwords/CPasswordList.h"

#include <algorithm>

namespace devadire {

DocumentFileAccess::DocumentFileAccess(CDevadireDoc& document)
    : m_document(document)
{ }

IProtectedFileAccess::Opened DocumentFileAccess::ReadKeyLinks(const std::string& path, const SecretString& password)
{
    Opened opened;
    // An empty password is refused before the document is touched.
    if (password.str().empty()) {
        opened.result = DocumentResult::NO_PASSWORD;
        return opened;
    }
    // The document is reset once the links are read, whatever the load result, so it keeps no
    // loaded tree after this call.
    CDevadireDoc::LoadRequest request;
    request.path = path;
    request.password = password;
    opened.result = m_document.Load(request);
    if (opened.result == DocumentResult::OK) {
        CPasswordList list;
        if (!list.TakeTree(m_document.Tree()))
            opened.result = DocumentResult::DAMAGED;
        // Indices are positions in the whole list, so entryIndex still names the right entry when
        // other kinds of entry lie between key links.
        for (size_t index = 0; index < list.GetCount(); ++index) {
            CPasswordEntry entry = list.GetEntry(index);
            if (entry.GetType() != EntryType::KEYLINK)
                continue;
            KeyLinkRecord link;
            link.entryIndex = index;
            link.description = entry.GetDescription();
            link.path = entry.GetText(EntryTag::PATH);
            link.bitLevel = entry.GetByte(EntryTag::BIT_LEVEL);
            link.password = entry.GetText(EntryTag::PASSWORD);
            const CTypedValue* stored = entry.Find(EntryTag::FINGERPRINT);
            // A missing fingerprint, or an empty block, leaves link.fingerprint unset.
            if (stored && stored->Type() == ValueType::Block && !stored->Bytes().empty()) {
                // A stored value that is not a whole digest can never match the file.
                Sha1Digest digest{};
                if (stored->Bytes().size() == digest.size())
                    std::copy(stored->Bytes().begin(), stored->Bytes().end(), digest.begin());
                else
                    digest.fill(0xFF);
                link.fingerprint = digest;
            }
            opened.links.push_back(std::move(link));
        }
    }
    (void)m_document.Reset();
    return opened;
}

IProtectedFileAccess::Access DocumentFileAccess::CheckAccess(const std::string& path, const SecretString& password,
                                                             uint8_t bitLevel)
{
    // Only the two named carrier results map to Missing and Granted; every other result is Denied.
    switch (m_document.CheckCarrier(path, password.str(), bitLevel)) {
    case CDevadireDoc::CARRIER_FILE_MISSING:
        return Access::Missing;
    case CDevadireDoc::CARRIER_ACCESS_GRANTED:
        return Access::Granted;
    default:
        return Access::Denied;
    }
}

std::optional<Sha1Digest> DocumentFileAccess::Fingerprint(const std::string& path)
{
    return ComputeFingerprint(path);
}

} // namespace devadire
