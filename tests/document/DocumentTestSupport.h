#pragma once

#include "components/CComponentSet.h"
#include "components/ScriptedComponents.h"
#include "engine/Payload.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/support/StringPayload.h"

#include <map>
#include <memory>
#include <string>

namespace devadire::test {

// The components a one-shot operation needs in the tests: a carrier chooser that accepts the
// given carrier, and a user interface that only records.
struct Components
{
    Components()
    {
        set.SetCarrierCreatorFactory([this] { return chooser; });
        set.Create(ComponentKind::CarrierCreator);
    }
    platform::ScriptedUserInterface ui;
    CComponentSet set;
    std::shared_ptr<CAcceptingCarrierCreator> chooser = std::make_shared<CAcceptingCarrierCreator>();
};

// Everything below `folder`: relative path to content ("/" for a folder, "->target" for a link).
std::map<std::string, std::string> folderContents(const std::string& folder);

} // namespace devadire::test
