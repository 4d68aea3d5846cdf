// The registry store's hive file: the input is the current user's hive. A hive that parses is
// changed once, which writes it anew; changing it again to the same value must write exactly the
// same file, so whatever the writer escapes reads back as it was.

#include "fuzz/FuzzSupport.h"
#include "platform/RegistryStore.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    using platform::Hive;
    fuzz::ClearScratch();
    platform::RegistryStore store(fuzz::ScratchFolder() + "/registry");
    std::filesystem::create_directory(store.folder());
    const std::string hive = store.hivePath(Hive::CurrentUser);
    fuzz::WriteScratchFile("registry/" + platform::fileName(hive), data, size);

    auto names = store.valueNames(Hive::CurrentUser, platform::SETTINGS_KEY);
    if (names.isError() && names.error().code == platform::REGISTRY_DAMAGED) {
        fuzz::Check(!platform::exists(hive), "a damaged hive was left in place");
        return 0;
    }
    store.GetProfileString(platform::SETTINGS_SECTION, "ExeDir");
    store.GetProfileInt(platform::SETTINGS_SECTION, "KeepTimeStamp", 0);
    (void)store.keyExists(Hive::CurrentUser, "Software");

    if (store.setString(Hive::CurrentUser, "Fuzz\\Check", "value", "a%b=\n").isError())
        return 0;
    const fuzz::Bytes first = fuzz::ReadWholeFile(hive);
    fuzz::Check(!store.setString(Hive::CurrentUser, "Fuzz\\Check", "value", "a%b=\n").isError(),
                "a hive the store wrote cannot be changed again");
    fuzz::Check(fuzz::ReadWholeFile(hive) == first, "a hive written twice with the same values differs");
    auto text = store.findString(Hive::CurrentUser, "fuzz\\CHECK", "VALUE");
    fuzz::Check(!text.isError() && text.value() && *text.value() == "a%b=\n", "a stored text came back changed");
    return 0;
}
