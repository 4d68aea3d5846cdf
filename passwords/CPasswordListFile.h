#pragma once

#include "document/CDevadireDoc.h"
#include "passwords/CPasswordList.h"

#include <cstdint>
#include <string>

namespace devadire {

// The password list kept in a local container or carrier file. The list is the document's node
// tree: opening takes the tree of the loaded document, saving hands the list to the document
// and lets it write the file (with its password, carrier choice and callback).
class CPasswordListFile
{
public:
    explicit CPasswordListFile(CDevadireDoc& document);

    CPasswordList& List() { return m_list; }
    const CPasswordList& List() const { return m_list; }
    CDevadireDoc& Document() { return m_document; }
    // The file the list was opened from or last saved to.
    const std::string& Path() const { return m_document.TargetPath(); }

    // Opens the list of the file at `path` with `password` (empty: NO_PASSWORD). Returns a
    // DocumentResult code; on failure the list stays as it was.
    [[nodiscard]] int32_t Open(const std::string& path, const SecretString& password);
    // Writes the list (and the document's files) as `request` says. On success the list's
    // modified flag is 0.
    [[nodiscard]] int32_t Save(CDevadireDoc::SaveRequest request);

    // String 1288: the prompt for the password of the list at `path`.
    static std::string OpenPrompt(const std::string& path);
    // String 1203 for a failed open of `path` with `code`.
    static std::string OpenFailureText(const std::string& path, int32_t code);

private:
    CDevadireDoc& m_document;
    CPasswordList m_list;
};

} // namespace devadire
