#pragma once

#include "document/CDevadireDoc.h"
#include "keylink3d/IProtectedFileAccess.h"

namespace devadire {

// The KeyLink tree's access to protected files, through a document: a file is loaded with the
// link's password, its password list searched for KeyLink entries, and the document reset at
// once, so the working folder is shredded before the next file is looked at.
class DocumentFileAccess final : public IProtectedFileAccess
{
public:
    explicit DocumentFileAccess(CDevadireDoc& document);

    // An empty password is not asked for: the file is reported as not opened (NO_PASSWORD).
    Opened ReadKeyLinks(const std::string& path, const SecretString& password) override;
    Access CheckAccess(const std::string& path, const SecretString& password, uint8_t bitLevel) override;
    std::optional<Sha1Digest> Fingerprint(const std::string& path) override;

private:
    CDevadireDoc& m_document;
};

} // namespace devadire
