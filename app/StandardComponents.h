#pragma once

#include "app/CAppComponent.h"
#include "app/CLauncherComponent.h"
#include "app/LanguageCode.h"

#include <memory>
#include <vector>

namespace devadire {

class CAppComponentManager;

// String-table ids of the component titles.
inline constexpr uint32_t STRING_TITLE_EXPLORER = 1157;
inline constexpr uint32_t STRING_TITLE_KEYLINK_3D = 1158;
inline constexpr uint32_t STRING_TITLE_PASSWORD_MANAGEMENT = 1159;
inline constexpr uint32_t STRING_TITLE_WIPER = 1160;
inline constexpr uint32_t STRING_TITLE_DESKLOCK = 1161;
inline constexpr uint32_t STRING_TITLE_QUIET_PAD = 1162;
inline constexpr uint32_t STRING_TITLE_HELP = 1163;
inline constexpr uint32_t STRING_TITLE_VAULT = 1210;

struct StandardComponentSetup
{
    // The language of the string table that the titles come from.
    LanguageCode language;
    // The program folder for the launchers, asked at every call; empty until set, and then the
    // launchers start nothing.
    CLauncherComponent::FolderSource programFolder;
};

// The components of the suite in the order the application creates them: the explorer (10) and
// KeyLink 3D (11) as exclusive views, Password Management (12) as an overlay (CViewComponent,
// the front end attaches their views), the launchers of Vault (13), Wiper (14), DeskLock (15)
// and Quiet Pad (16), and help (17, a CHelpComponent).
std::vector<std::unique_ptr<CAppComponent>> CreateStandardComponents(const StandardComponentSetup& setup);

// Creates the standard components and adds them to the manager.
void AddStandardComponents(CAppComponentManager& manager, const StandardComponentSetup& setup);

} // namespace devadire
