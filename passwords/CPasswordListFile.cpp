/*
 * Connects a password list to a CDevadireDoc. Open loads the file through the document and takes
 * its node tree as the list. Save copies the list back into the tree before the document writes
 * the file. The two static helpers build the localised prompt text and the open-failure text.
 */
#include "passwords/CPasswordListFile.h"

#include "app/LocalisedStrings.h"
#include "engine/DocumentResult.h"

namespace devadire {

namespace {

constexpr uint32_t STRING_OPEN_PASSWORD = 1288;
constexpr uint32_t STRING_OPEN_FAILED = 1203;

} // namespace

CPasswordListFile::CPasswordListFile(CDevadireDoc& document)
    : m_document(document)
{ }

int32_t CPasswordListFile::Open(const std::string& path, const SecretString& password)
{
    CDevadireDoc::LoadRequest request;
    request.path = path;
    request.password = password;
    int32_t result = m_document.Load(request);
    if (result != DocumentResult::OK)
        return result;
    // The tree is taken into a local list first, so m_list stays unchanged when the loaded tree is
    // not a valid list.
    CPasswordList loaded;
    if (!loaded.TakeTree(m_document.Tree()))
        return DocumentResult::DAMAGED;
    m_list = loaded;
    return DocumentResult::OK;
}

int32_t CPasswordListFile::Save(CDevadireDoc::SaveRequest request)
{
    if (!m_list.IsValid())
        return DocumentResult::DAMAGED;
    static_cast<CTypedValue&>(m_document.Tree()) = m_list;
    int32_t result = m_document.Save(request);
    if (result == DocumentResult::OK)
        m_list.SetModified(false);
    return result;
}

std::string CPasswordListFile::OpenPrompt(const std::string& path)
{
    return FormatString(GetString(STRING_OPEN_PASSWORD), path);
}

std::string CPasswordListFile::OpenFailureText(const std::string& path, int32_t code)
{
    return FormatInteger(FormatString(GetString(STRING_OPEN_FAILED), path), code);
}

} // namespace devadire
