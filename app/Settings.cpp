/*
 * Defines the application settings as a table of tag, profile entry, type and default, and drives
 * defaulting, loading and saving of a value set from it. ProfileSettings walks the table in its
 * order, repairs any entry of the wrong type, and hands each one to the value set's profile
 * binding. The registry overloads then report the errors the store swallowed. The program folder
 * is found through the process's own executable link and kept as an entry ending in a slash.
 */
#include "app/Settings.h"

#include "app/RegistryProfileStore.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "values/IProfileStore.h"

#include <iterator>

namespace devadire {

namespace {

// In the order in which the profile walks them.
const SettingDefinition DEFINITIONS[] = {
    {SETTING_FOLDER_EXPLORER_VIEW_TYPE, "FolderExplorerViewType", ValueType::Long, 1},
    {SETTING_FOLDER_EXPLORER_SORT_ORDER, "FolderExplorerSortOrder", ValueType::Long, 0},
    {SETTING_FOLDER_EXPLORER_SORT_DIR, "FolderExplorerSortDir", ValueType::Byte, 0},
    {SETTING_USE_SMART_CARD, "UseSmartCard", ValueType::Byte, 1},
    {SETTING_CARRIER_EXPLORER_VIEW_TYPE, "CarrierExplorerViewType", ValueType::Long, 1},
    {SETTING_CARRIER_EXPLORER_SORT_ORDER, "CarrierExplorerSortOrder", ValueType::Long, 0},
    {SETTING_CARRIER_EXPLORER_SORT_DIR, "CarrierExplorerSortDir", ValueType::Byte, 0},
    {SETTING_DEFAULT_PW_MANAGEMENT_FILE, "DefaultPWManagementFile", ValueType::Text, 0},
    {SETTING_ASK_FOR_DEFAULT_PW_MANAGEMENT_FILE, "AskForDefaultPWManagementFile", ValueType::Byte, 1},
    {SETTING_KEEP_TIME_STAMP, "KeepTimeStamp", ValueType::Byte, 1},
    {SETTING_ENCRYPT_ONLY, "EncryptOnly", ValueType::Byte, 0},
    {SETTING_PROTECTION_FORMAT, "ProtectionFormat", ValueType::Byte, 0},
    {SETTING_EMBEDDING, "Embedding", ValueType::Byte, 1},
    {SETTING_ASK_BEFORE_VISIBLE_HIDING, "AskBeforeVisibleHiding", ValueType::Byte, 1},
};

// The order in which SetDefaults fills a set: by tag.
const ValueTag DEFAULT_ORDER[] = {
    SETTING_KEEP_TIME_STAMP,
    SETTING_ENCRYPT_ONLY,
    SETTING_USE_SMART_CARD,
    SETTING_PROTECTION_FORMAT,
    SETTING_EMBEDDING,
    SETTING_ASK_BEFORE_VISIBLE_HIDING,
    SETTING_FOLDER_EXPLORER_VIEW_TYPE,
    SETTING_FOLDER_EXPLORER_SORT_ORDER,
    SETTING_FOLDER_EXPLORER_SORT_DIR,
    SETTING_CARRIER_EXPLORER_VIEW_TYPE,
    SETTING_CARRIER_EXPLORER_SORT_ORDER,
    SETTING_CARRIER_EXPLORER_SORT_DIR,
    SETTING_DEFAULT_PW_MANAGEMENT_FILE,
    SETTING_ASK_FOR_DEFAULT_PW_MANAGEMENT_FILE,
};

// Text settings, and any type other than Byte or Long, get the empty text. A Byte default is cut
// to its low eight bits by the cast.
void setDefault(CValueSet& settings, const SettingDefinition& definition)
{
    switch (definition.type) {
    case ValueType::Byte:
        settings.SetByte(definition.tag, static_cast<uint8_t>(definition.defaultNumber));
        break;
    case ValueType::Long:
        settings.SetLong(definition.tag, definition.defaultNumber);
        break;
    default:
        settings.SetText(definition.tag, "");
        break;
    }
}

// A stored String counts as usable for a Text setting, so it is not reset. A missing tag or any
// other type mismatch makes the caller put the default back.
bool hasUsableType(const CValueSet& settings, const SettingDefinition& definition)
{
    const CTypedValue* value = settings.Find(definition.tag);
    if (!value)
        return false;
    if (definition.type == ValueType::Text)
        return value->Type() == ValueType::Text || value->Type() == ValueType::String;
    return value->Type() == definition.type;
}

// An empty folder stays empty rather than becoming "/", so a missing ExeDir reads back as empty.
std::string withTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

const SettingDefinition* SettingDefinitions()
{
    return DEFINITIONS;
}

size_t SettingDefinitionCount()
{
    return std::size(DEFINITIONS);
}

const SettingDefinition* FindSettingDefinition(ValueTag tag)
{
    for (const SettingDefinition& definition : DEFINITIONS) {
        if (definition.tag == tag)
            return &definition;
    }
    return nullptr;
}

void SetDefaults(CValueSet& settings)
{
    // Dereferences without a check, so every tag in DEFAULT_ORDER must also appear in DEFINITIONS.
    for (ValueTag tag : DEFAULT_ORDER)
        setDefault(settings, *FindSettingDefinition(tag));
}

Embedding EmbeddingSetting(const CValueSet& settings)
{
    // Only a stored 0 selects bit replacement. A missing entry defaults to 1, and any nonzero
    // byte, such as 2, means ±1.
    return settings.GetByte(SETTING_EMBEDDING, 1) == 0 ? Embedding::Replace : Embedding::Matching;
}

bool AskBeforeVisibleHiding(const CValueSet& settings)
{
    return settings.GetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 1) != 0;
}

bool ProfileSettings(CValueSet& settings, IProfileStore& profile, ProfileMode mode)
{
    bool allWritten = true;
    for (const SettingDefinition& definition : DEFINITIONS) {
        if (!hasUsableType(settings, definition))
            setDefault(settings, definition);
        // A failed entry does not stop the walk; the remaining entries are still processed and
        // only the overall result turns false.
        if (!settings.Profile(profile, mode, SETTINGS_PROFILE_SECTION, definition.entry, definition.tag))
            allWritten = false;
    }
    return allWritten;
}

bool LoadSettings(CValueSet& settings, IProfileStore& profile)
{
    return ProfileSettings(settings, profile, ProfileMode::Load);
}

bool SaveSettings(CValueSet& settings, IProfileStore& profile)
{
    return ProfileSettings(settings, profile, ProfileMode::Store);
}

bool LoadSettings(CValueSet& settings, RegistryProfileStore& profile, platform::IUserInterface& userInterface)
{
    bool loaded = LoadSettings(settings, static_cast<IProfileStore&>(profile));
    // Problems are reported after the whole walk, whether or not it succeeded, so one box covers
    // the failures of every entry.
    profile.ReportProblems(userInterface);
    return loaded;
}

bool SaveSettings(CValueSet& settings, RegistryProfileStore& profile, platform::IUserInterface& userInterface)
{
    bool saved = SaveSettings(settings, static_cast<IProfileStore&>(profile));
    profile.ReportProblems(userInterface);
    return saved;
}

std::string ProgramFolder()
{
    const std::string self = "/proc/self/exe";
    const std::string program = platform::resolvedPath(self);
    // The result is rejected when it is the link path unchanged, empty, or not absolute.
    if (program == self || program.empty() || program.front() != '/')
        return {};
    // withTrailingSlash adds the slash only when parentFolder leaves it off.
    return withTrailingSlash(platform::parentFolder(program));
}

bool WriteExeDir(IProfileStore& profile, const std::string& folder)
{
    return profile.WriteProfileString(SETTINGS_PROFILE_SECTION, EXE_DIR_ENTRY, withTrailingSlash(folder));
}

std::string ReadExeDir(IProfileStore& profile)
{
    return withTrailingSlash(profile.GetProfileString(SETTINGS_PROFILE_SECTION, EXE_DIR_ENTRY, ""));
}

std::string ReadExeDir()
{
    // Opens the current user's store just for this read. Errors it swallows are not shown, since
    // ReportProblems is not called here.
    platform::RegistryStore store = platform::RegistryStore::forCurrentUser();
    RegistryProfileStore profile(store);
    return ReadExeDir(profile);
}

} // namespace devadire
