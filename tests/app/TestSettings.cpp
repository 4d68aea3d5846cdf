/*
 * Tests the settings layer. SetDefaults fills each known tag with its type and default value.
 * SaveSettings and LoadSettings pass the entries through an IProfileStore in a fixed order, and
 * RegistryProfileStore keeps them in a per-user registry file under a temporary home folder. The
 * registry tests cover round trips, values of the wrong type falling back to defaults on load and
 * on save, a damaged registry file being reported once and kept aside, and the program folder
 * being stored with a trailing slash. EXPECTED is the reference list of tags, entry names, types
 * and defaults that all these tests share.
 */
#include "app/RegistryProfileStore.h"
#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/support/TempFolder.h"
#include "values/IProfileStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace devadire;
using platform::Hive;
using platform::RegistryStore;

namespace {

// One row of the reference list. defaultNumber is ignored for Text settings, whose default is
// checked as the empty string.
struct ExpectedSetting
{
    ValueTag tag;
    const char* entry;
    ValueType type;
    int32_t defaultNumber;
};

// In the order the profile walks them.
const ExpectedSetting EXPECTED[] = {
    {150, "FolderExplorerViewType", ValueType::Long, 1},
    {151, "FolderExplorerSortOrder", ValueType::Long, 0},
    {152, "FolderExplorerSortDir", ValueType::Byte, 0},
    {112, "UseSmartCard", ValueType::Byte, 1},
    {160, "CarrierExplorerViewType", ValueType::Long, 1},
    {161, "CarrierExplorerSortOrder", ValueType::Long, 0},
    {162, "CarrierExplorerSortDir", ValueType::Byte, 0},
    {300, "DefaultPWManagementFile", ValueType::Text, 0},
    {301, "AskForDefaultPWManagementFile", ValueType::Byte, 1},
    {110, "KeepTimeStamp", ValueType::Byte, 1},
    {111, "EncryptOnly", ValueType::Byte, 0},
    {113, "ProtectionFormat", ValueType::Byte, 0},
    {114, "Embedding", ValueType::Byte, 1},
    {115, "AskBeforeVisibleHiding", ValueType::Byte, 1},
};

// Records the order of the profile calls; `failWrites` makes every write fail.
class RecordingProfile final : public IProfileStore
{
public:
    // Reads record "get " plus the entry and return the caller's default, so a load through this
    // profile leaves the set as it was.
    int32_t GetProfileInt(const std::string&, const std::string& entry, int32_t defaultValue) override
    {
        calls.push_back("get " + entry);
        return defaultValue;
    }
    std::string GetProfileString(const std::string&, const std::string& entry, const std::string& defaultValue) override
    {
        calls.push_back("get " + entry);
        return defaultValue;
    }
    // Writes record the section and the entry, for example "Settings KeepTimeStamp", and drop the
    // value. They answer false only while failWrites is set.
    bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t) override
    {
        calls.push_back(section + " " + entry);
        return !failWrites;
    }
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string&) override
    {
        calls.push_back(section + " " + entry);
        return !failWrites;
    }
    // Reads and writes append to this one list in the order they arrive, so a single comparison
    // checks the order of a save followed by a load.
    std::vector<std::string> calls;
    bool failWrites = false;
};

// Points DEVADIRE_HOME at a folder for as long as it lives.
class HomeVariable
{
public:
    // Keeps any current value so the destructor can restore it. setenv with overwrite 1 replaces
    // the variable for the lifetime of this object.
    explicit HomeVariable(const std::string& folder)
    {
        if (const char* previous = std::getenv("DEVADIRE_HOME"))
            m_previous = previous;
        ::setenv("DEVADIRE_HOME", folder.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if there was none, so the temporary home
    // does not leak into other tests.
    ~HomeVariable()
    {
        if (m_previous)
            ::setenv("DEVADIRE_HOME", m_previous->c_str(), 1);
        else
            ::unsetenv("DEVADIRE_HOME");
    }
    // Copying is disabled, because a copy would restore the variable a second time when it was
    // destroyed.
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    std::optional<std::string> m_previous;
};

// The current user's registry in a fresh folder.
class SettingsRegistryTest : public ::testing::Test
{
protected:
    // A fresh default set, used both as the starting point of a test and as the reference passed
    // to Compare.
    static CValueSet defaults()
    {
        CValueSet settings;
        SetDefaults(settings);
        return settings;
    }

    // Members are initialised in declaration order. The temporary folder therefore exists, and
    // DEVADIRE_HOME points at it, before the store is created. They are destroyed in reverse
    // order, so the variable is restored only after the store is gone.
    test::TempFolder home;
    HomeVariable variable{home.path()};
    RegistryStore store = RegistryStore::forCurrentUser();
    RegistryProfileStore profile{store};
    // Collects message boxes instead of showing them, so tests can check what the user would have
    // seen.
    platform::ScriptedUserInterface ui;
};

TEST(Settings, DefaultsOfEveryTag)
{
    CValueSet settings;
    // These non-default values, set before SetDefaults, show that SetDefaults overwrites existing
    // elements rather than keeping them.
    settings.SetByte(SETTING_KEEP_TIME_STAMP, 0);
    settings.SetText(SETTING_DEFAULT_PW_MANAGEMENT_FILE, "old.vef");
    SetDefaults(settings);
    // The count check makes sure SetDefaults adds no tag that is missing from the list.
    ASSERT_EQ(settings.Count(), std::size(EXPECTED));
    for (const ExpectedSetting& expected : EXPECTED) {
        SCOPED_TRACE(expected.entry);
        const CTypedValue* value = settings.Find(expected.tag);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Type(), expected.type);
        if (expected.type == ValueType::Byte)
            EXPECT_EQ(value->ByteValue(), expected.defaultNumber);
        else if (expected.type == ValueType::Long)
            EXPECT_EQ(value->LongValue(), expected.defaultNumber);
        else
            EXPECT_EQ(value->TextValue(), "");
        // Each tag also has a definition naming its profile entry, and that name must match the
        // list.
        const SettingDefinition* definition = FindSettingDefinition(expected.tag);
        ASSERT_NE(definition, nullptr);
        EXPECT_STREQ(definition->entry, expected.entry);
    }
}

TEST(Settings, EntriesGoThroughTheProfileInTheirOrder)
{
    CValueSet settings;
    SetDefaults(settings);
    RecordingProfile profile;
    // Saves and then loads through the same recording profile. The expected calls are every write
    // in list order under the section "Settings", followed by every read in the same order.
    EXPECT_TRUE(SaveSettings(settings, profile));
    EXPECT_TRUE(LoadSettings(settings, profile));
    std::vector<std::string> expected;
    for (const ExpectedSetting& setting : EXPECTED)
        expected.push_back(std::string("Settings ") + setting.entry);
    for (const ExpectedSetting& setting : EXPECTED)
        expected.push_back(std::string("get ") + setting.entry);
    EXPECT_EQ(profile.calls, expected);

    // With every write failing, SaveSettings answers false.
    profile.failWrites = true;
    EXPECT_FALSE(SaveSettings(settings, profile));
}

TEST_F(SettingsRegistryTest, AFreshProfileKeepsTheDefaultsAndTheFirstSaveWritesEverything)
{
    CValueSet settings = defaults();
    // A load from an empty registry finds nothing, succeeds, and leaves every default untouched.
    EXPECT_TRUE(LoadSettings(settings, profile));
    EXPECT_EQ(CTypedValue::Compare(settings, defaults()), 0);

    EXPECT_TRUE(WriteExeDir(profile, ProgramFolder()));
    // The overload taking ui reports problems through message boxes, and a fresh store gives none.
    EXPECT_TRUE(SaveSettings(settings, profile, ui));
    EXPECT_TRUE(ui.messageBoxes().empty());

    ErrorOr<std::vector<std::string>> names = store.valueNames(Hive::CurrentUser, platform::SETTINGS_KEY);
    ASSERT_FALSE(names.isError()) << names.error().message;
    // One value per setting, plus the one stored by WriteExeDir.
    EXPECT_EQ(names.value().size(), std::size(EXPECTED) + 1);
    for (const ExpectedSetting& expected : EXPECTED) {
        SCOPED_TRACE(expected.entry);
        if (expected.type == ValueType::Text) {
            // The result wraps an optional value. The outer check is that the read succeeded, the
            // inner one that the value exists.
            auto text = store.findString(Hive::CurrentUser, platform::SETTINGS_KEY, expected.entry);
            ASSERT_TRUE(text && text.value());
            EXPECT_EQ(*text.value(), "");
        } else {
            auto number = store.findInteger(Hive::CurrentUser, platform::SETTINGS_KEY, expected.entry);
            ASSERT_TRUE(number && number.value());
            // Registry integers come back as uint32_t, so the default is converted before the
            // comparison.
            EXPECT_EQ(*number.value(), uint32_t(expected.defaultNumber));
        }
    }
    // The ReadExeDir overload without arguments reads the stored folder without being given the
    // test's profile.
    EXPECT_EQ(ReadExeDir(), ProgramFolder());
}

TEST_F(SettingsRegistryTest, SaveAndLoadRoundTrip)
{
    CValueSet settings = defaults();
    // Uses edge values: a negative Long, a Byte of 255 and the largest 32-bit Long. They show that
    // signs and widths survive storage as unsigned registry integers.
    settings.SetLong(SETTING_FOLDER_EXPLORER_VIEW_TYPE, 3);
    settings.SetLong(SETTING_FOLDER_EXPLORER_SORT_ORDER, -2);
    settings.SetByte(SETTING_FOLDER_EXPLORER_SORT_DIR, 255);
    settings.SetByte(SETTING_USE_SMART_CARD, 0);
    settings.SetLong(SETTING_CARRIER_EXPLORER_VIEW_TYPE, 2147483647);
    settings.SetLong(SETTING_CARRIER_EXPLORER_SORT_ORDER, 4);
    settings.SetByte(SETTING_CARRIER_EXPLORER_SORT_DIR, 1);
    // Stored bytes: Windows-1252 umlauts, not valid UTF-8, must come back unchanged.
    settings.SetText(SETTING_DEFAULT_PW_MANAGEMENT_FILE, "/home/m\xFCller/Passw\xF6rter=1%.vef");
    settings.SetByte(SETTING_ASK_FOR_DEFAULT_PW_MANAGEMENT_FILE, 0);
    settings.SetByte(SETTING_KEEP_TIME_STAMP, 0);
    settings.SetByte(SETTING_ENCRYPT_ONLY, 1);
    ASSERT_TRUE(SaveSettings(settings, profile));

    // A second store and profile read the file afresh, so equal values show that the data was
    // written out and not just held by the first profile.
    RegistryStore another = RegistryStore::forCurrentUser();
    RegistryProfileStore anotherProfile(another);
    CValueSet loaded = defaults();
    EXPECT_TRUE(LoadSettings(loaded, anotherProfile));
    for (const ExpectedSetting& expected : EXPECTED) {
        SCOPED_TRACE(expected.entry);
        EXPECT_EQ(CTypedValue::Compare(*loaded.Find(expected.tag), *settings.Find(expected.tag)), 0);
    }
    // ReportProblems answers how many problems it showed. Here that is zero, and no message box
    // appears.
    EXPECT_EQ(anotherProfile.ReportProblems(ui), 0u);
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(SettingsRegistryTest, ValuesOfTheWrongTypeDegradeToTheDefault)
{
    const std::string key = platform::SETTINGS_KEY;
    // Writes values of the wrong registry type directly: a string where a Byte belongs, an integer
    // where text belongs, an out-of-range Byte, and one valid Long.
    ASSERT_TRUE(store.setString(Hive::CurrentUser, key, "KeepTimeStamp", "yes"));
    ASSERT_TRUE(store.setInteger(Hive::CurrentUser, key, "DefaultPWManagementFile", 7));
    ASSERT_TRUE(store.setInteger(Hive::CurrentUser, key, "FolderExplorerSortDir", 0x1FE)); // kept to 8 bits
    ASSERT_TRUE(store.setInteger(Hive::CurrentUser, key, "FolderExplorerViewType", 4));

    CValueSet settings = defaults();
    // A component that wrote the wrong type, or dropped a setting.
    settings.SetText(SETTING_FOLDER_EXPLORER_VIEW_TYPE, "list");
    settings.SetLong(SETTING_ENCRYPT_ONLY, 5);
    settings.Remove(SETTING_USE_SMART_CARD);
    EXPECT_TRUE(LoadSettings(settings, profile));

    // A registry value of the wrong type leaves the default in place, so KeepTimeStamp stays at 1
    // and the text setting stays empty.
    EXPECT_EQ(settings.Find(SETTING_KEEP_TIME_STAMP)->Type(), ValueType::Byte);
    EXPECT_EQ(settings.GetByte(SETTING_KEEP_TIME_STAMP), 1);
    EXPECT_EQ(settings.Find(SETTING_DEFAULT_PW_MANAGEMENT_FILE)->Type(), ValueType::Text);
    EXPECT_EQ(settings.GetText(SETTING_DEFAULT_PW_MANAGEMENT_FILE), "");
    // Of 0x1FE, the low 8 bits (0xFE) are kept, rather than the value falling back to the default.
    EXPECT_EQ(settings.GetByte(SETTING_FOLDER_EXPLORER_SORT_DIR), 0xFE);
    // Elements of the wrong type in the set are restored to their proper type. The Text for
    // ViewType becomes a Long holding the stored 4, and the Long for EncryptOnly becomes a Byte at
    // its default 0. The removed UseSmartCard comes back at 1 rather than the fallback 99.
    EXPECT_EQ(settings.Find(SETTING_FOLDER_EXPLORER_VIEW_TYPE)->Type(), ValueType::Long);
    EXPECT_EQ(settings.GetLong(SETTING_FOLDER_EXPLORER_VIEW_TYPE), 4);
    EXPECT_EQ(settings.Find(SETTING_ENCRYPT_ONLY)->Type(), ValueType::Byte);
    EXPECT_EQ(settings.GetByte(SETTING_ENCRYPT_ONLY), 0);
    EXPECT_EQ(settings.GetByte(SETTING_USE_SMART_CARD, 99), 1);

    // Saving a damaged set writes the defaults in the place of what it cannot use.
    settings.SetText(SETTING_CARRIER_EXPLORER_SORT_DIR, "up");
    // The Text in a Byte slot is written as that setting's default, 0. KeepTimeStamp, reloaded as
    // 1, is written back as 1.
    EXPECT_TRUE(SaveSettings(settings, profile));
    auto sortDir = store.findInteger(Hive::CurrentUser, key, "CarrierExplorerSortDir");
    ASSERT_TRUE(sortDir && sortDir.value());
    EXPECT_EQ(*sortDir.value(), 0u);
    auto keep = store.findInteger(Hive::CurrentUser, key, "KeepTimeStamp");
    ASSERT_TRUE(keep && keep.value());
    EXPECT_EQ(*keep.value(), 1u);
}

TEST_F(SettingsRegistryTest, ADamagedRegistryFileIsReportedAndKeptAside)
{
    // Overwrites the user's registry file with bytes that cannot be parsed.
    const std::string hive = store.hivePath(Hive::CurrentUser);
    const std::string garbage = "not a registry file\n\x01\x02";
    test::writeFile(hive, garbage);

    CValueSet settings = defaults();
    // The load still succeeds with the defaults, and the problem appears as one error box
    // mentioning "damaged".
    EXPECT_TRUE(LoadSettings(settings, profile, ui));
    EXPECT_EQ(CTypedValue::Compare(settings, defaults()), 0);

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::Error);
    EXPECT_NE(ui.messageBoxes()[0].text.find("damaged"), std::string::npos);
    // Because the damage was already shown during the load, ReportProblems shows nothing more.
    EXPECT_EQ(profile.ReportProblems(ui), 0u);

    // Saving afterwards starts a fresh file and says nothing more.
    EXPECT_TRUE(SaveSettings(settings, profile, ui));
    EXPECT_EQ(ui.messageBoxes().size(), 1u);
    auto keep = store.findInteger(Hive::CurrentUser, platform::SETTINGS_KEY, "KeepTimeStamp");
    ASSERT_TRUE(keep && keep.value());

    bool keptAside = false;
    // The damaged file is kept in the home folder under a name containing ".damaged-", with its
    // bytes unchanged. Any such file with the original content passes.
    for (const auto& file : std::filesystem::directory_iterator(home.path())) {
        if (file.path().filename().string().find(".damaged-") != std::string::npos)
            keptAside = keptAside || test::readFile(file.path().string()) == garbage;
    }
    EXPECT_TRUE(keptAside);
}

TEST_F(SettingsRegistryTest, ExeDirEndsWithASlashAndIsEmptyWhenMissing)
{
    // Both readers, with and without a profile, answer empty text when no folder is stored.
    EXPECT_EQ(ReadExeDir(profile), "");
    EXPECT_EQ(ReadExeDir(), "");

    // A folder given without a trailing slash is stored with one added.
    ASSERT_TRUE(WriteExeDir(profile, "/opt/devadire"));
    auto stored = store.findString(Hive::CurrentUser, platform::SETTINGS_KEY, EXE_DIR_ENTRY);
    ASSERT_TRUE(stored && stored.value());
    EXPECT_EQ(*stored.value(), "/opt/devadire/");
    EXPECT_EQ(ReadExeDir(profile), "/opt/devadire/");

    // A folder that already ends in a slash is stored without a second one.
    ASSERT_TRUE(WriteExeDir(profile, "/opt/other/"));
    EXPECT_EQ(ReadExeDir(), "/opt/other/");

    // An integer stored under the entry counts as missing and reads as empty text.
    ASSERT_TRUE(store.setInteger(Hive::CurrentUser, platform::SETTINGS_KEY, EXE_DIR_ENTRY, 3));
    EXPECT_EQ(ReadExeDir(profile), "");
}

TEST(Settings, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // /proc/self/exe links to the running executable, so its resolved parent folder plus a slash
    // must equal ProgramFolder.
    EXPECT_EQ(folder, platform::parentFolder(platform::resolvedPath("/proc/self/exe")) + "/");
}

} // namespace

// Byte 0 selects Replace embedding and turns the question off. The defaults, both byte 1, select
// Matching and asking.
TEST(Settings, EmbeddingAndTheQuestionBeforeVisibleHiding)
{
    CValueSet settings;
    EXPECT_EQ(EmbeddingSetting(settings), Embedding::Matching); // also without the element
    EXPECT_TRUE(AskBeforeVisibleHiding(settings));
    SetDefaults(settings);
    EXPECT_EQ(EmbeddingSetting(settings), Embedding::Matching);
    EXPECT_TRUE(AskBeforeVisibleHiding(settings));
    settings.SetByte(SETTING_EMBEDDING, 0);
    settings.SetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 0);
    EXPECT_EQ(EmbeddingSetting(settings), Embedding::Replace);
    EXPECT_FALSE(AskBeforeVisibleHiding(settings));
}
