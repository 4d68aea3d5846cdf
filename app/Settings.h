#pragma once

#include "engine/SampleEmbedding.h"
#include "platform/RegistryStore.h"
#include "values/CValueSet.h"

#include <cstddef>
#include <string>

namespace devadire::platform {
class IUserInterface;
}

namespace devadire {

class IProfileStore;
class RegistryProfileStore;

// Tags of the settings value set.
inline constexpr ValueTag SETTING_KEEP_TIME_STAMP = 110;
inline constexpr ValueTag SETTING_ENCRYPT_ONLY = 111;
inline constexpr ValueTag SETTING_USE_SMART_CARD = 112;
// The format new protected containers are saved in: 0 classic (every version reads it), 1 sealed.
inline constexpr ValueTag SETTING_PROTECTION_FORMAT = 113;
inline constexpr ValueTag SETTING_EMBEDDING = 114; // 1: ±1 in sample values, 0: replace bits
inline constexpr ValueTag SETTING_ASK_BEFORE_VISIBLE_HIDING = 115; // 1: ask when hiding would show
inline constexpr ValueTag SETTING_FOLDER_EXPLORER_VIEW_TYPE = 150;
inline constexpr ValueTag SETTING_FOLDER_EXPLORER_SORT_ORDER = 151;
inline constexpr ValueTag SETTING_FOLDER_EXPLORER_SORT_DIR = 152;
inline constexpr ValueTag SETTING_CARRIER_EXPLORER_VIEW_TYPE = 160;
inline constexpr ValueTag SETTING_CARRIER_EXPLORER_SORT_ORDER = 161;
inline constexpr ValueTag SETTING_CARRIER_EXPLORER_SORT_DIR = 162;
inline constexpr ValueTag SETTING_DEFAULT_PW_MANAGEMENT_FILE = 300;
inline constexpr ValueTag SETTING_ASK_FOR_DEFAULT_PW_MANAGEMENT_FILE = 301;

// The profile section of the settings and of "ExeDir".
inline constexpr const char* SETTINGS_PROFILE_SECTION = "Settings";
using platform::EXE_DIR_ENTRY;

// One setting: its tag, profile entry name, value type (Byte, Long or Text) and default (the
// number for Byte and Long; Text settings default to the empty text).
struct SettingDefinition
{
    ValueTag tag;
    const char* entry;
    ValueType type;
    int32_t defaultNumber;
};

// The settings in the order they are loaded and saved.
const SettingDefinition* SettingDefinitions();
size_t SettingDefinitionCount();
// The definition of a tag, or nullptr.
const SettingDefinition* FindSettingDefinition(ValueTag tag);

// Writes every setting with its default (replacing).
void SetDefaults(CValueSet& settings);

// How carriers are written by the settings: ±1 unless SETTING_EMBEDDING is 0.
Embedding EmbeddingSetting(const CValueSet& settings);
// Whether a write whose hidden data would show has to be confirmed first.
bool AskBeforeVisibleHiding(const CValueSet& settings);

// Loads or stores every setting through the profile binding of the value set, in the order of
// SettingDefinitions(). A setting that is missing from the set or has another type is first put
// back to its default, so a damaged set never blocks loading or saving. Loading keeps the set's
// value for an entry the profile lacks or cannot read. Returns false when an entry could not be
// written (loading always succeeds).
bool ProfileSettings(CValueSet& settings, IProfileStore& profile, ProfileMode mode);
bool LoadSettings(CValueSet& settings, IProfileStore& profile);
bool SaveSettings(CValueSet& settings, IProfileStore& profile);

// The same with the registry, for start-up and shutdown: afterwards the errors the registry
// store swallowed (a damaged registry file, a failed write) are shown in an error box, so that
// settings never fall back to their defaults or get lost without a word.
bool LoadSettings(CValueSet& settings, RegistryProfileStore& profile, platform::IUserInterface& userInterface);
bool SaveSettings(CValueSet& settings, RegistryProfileStore& profile, platform::IUserInterface& userInterface);

// The folder of the running program, ending in "/"; empty when it cannot be found.
std::string ProgramFolder();

// Writes `folder` as "ExeDir" in the settings section, with a "/" appended when it lacks one.
// Start-up calls it with ProgramFolder() so that other parts find the files beside the program.
bool WriteExeDir(IProfileStore& profile, const std::string& folder);
// "ExeDir", ending in "/"; empty when missing or empty.
std::string ReadExeDir(IProfileStore& profile);
// The same from the current user's registry store.
std::string ReadExeDir();

} // namespace devadire
