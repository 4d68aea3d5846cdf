#pragma once

#include "platform/ScriptedUserInterface.h"
#include "shred/WipeSettings.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace devadire::test {

// A temporary folder, a scripted user interface and wipe settings with 4096-byte clusters that
// record every removal as "file:", "link:" or "folder:" followed by the path.
class ShredFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t CLUSTER = 4096;

    ShredFixture()
    {
        m_settings.userInterface = &m_ui;
        m_settings.clusterSize = CLUSTER;
        m_settings.removed = [this](const std::string& path, RemovedEntry kind) {
            const char* prefix = kind == RemovedEntry::File ? "file:"
                : kind == RemovedEntry::Link                ? "link:"
                                                            : "folder:";
            m_events.push_back(prefix + path);
        };
    }

    std::string path(const std::string& name) const { return m_temp.file(name); }

    // The reference codes ending the message boxes shown so far, each checked for its icon.
    std::vector<std::string> shownCodes() const
    {
        std::vector<std::string> codes;
        for (const auto& box : m_ui.messageBoxes()) {
            EXPECT_EQ(box.icon, platform::MessageIcon::Error) << box.text;
            codes.push_back(box.text.size() >= 8 ? box.text.substr(box.text.size() - 8) : box.text);
        }
        return codes;
    }

    TempFolder m_temp;
    platform::ScriptedUserInterface m_ui;
    WipeSettings m_settings;
    std::vector<std::string> m_events;
};

// Every entry below `folder` (links not followed), as paths relative to it, sorted.
inline std::vector<std::string> treeOf(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace devadire::test
