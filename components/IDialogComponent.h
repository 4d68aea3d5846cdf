#pragma once

#include "values/CValueSet.h"

#include <cstdint>
#include <functional>

namespace devadire {

// The commands of the component call.
namespace ComponentCommand {
inline constexpr int32_t INITIALISE = 1; // sent once after creation; the result is the component's state
inline constexpr int32_t RUN = 100; // shows the component's dialog
} // namespace ComponentCommand

// The flags word of every call the system makes.
inline constexpr int32_t COMPONENT_CALL_FLAGS = 0;

// The parameters of command INITIALISE.
namespace InitialisationTag {
inline constexpr ValueTag TITLE = 1; // text: the application title
inline constexpr ValueTag LANGUAGE = 10; // short: language code of the active language (0 English, 1 German)
inline constexpr ValueTag SUB_LANGUAGE = 11; // short: its sub-language code
inline constexpr ValueTag HELP = 20; // help callback: the component's own help topic
inline constexpr ValueTag GENERATOR_RANDOM_HELP = 21; // help callback, PWGenerate only: the random module's topic
inline constexpr ValueTag PASSWORD_RANDOM_HELP = 22; // help callback, Password only: the random module's topic
} // namespace InitialisationTag

// Opens a help topic; takes no arguments.
using HelpCallback = std::function<void()>;

// A help callback travels in a value set as a Reference value that points to a HelpCallback owned
// by the caller. The caller keeps it alive as long as the component exists (CComponentSet owns
// the callbacks and outlives its components). An empty callback gives an empty value.
CTypedValue HelpCallbackValue(const HelpCallback& callback);
// The help callback at `tag`, or null when the set holds none there.
const HelpCallback* HelpCallbackAt(const CValueSet& parameters, ValueTag tag);

// The one operation of the three dialog components (Password, PWGenerate, Random).
//
// Protocol, as the system uses it:
// 1. INITIALISE is sent once after creation with the initialisation parameters above. The set the
//    component returns is its state: it stays valid, at the same address, until the component is
//    destroyed, and the component writes the answers of every later run into it.
// 2. RUN shows the dialog. A run that the user cancels delivers no result (`result` null).
// 3. After every call that passed a parameter set, the caller copies the state over its parameter
//    set and reads the answers from that copy. It then clears the answers in the state, so that a
//    password is kept in one place only.
class IDialogComponent
{
public:
    virtual ~IDialogComponent() = default;

    // `parameters` may be null. On return `result` points to a value set owned by the component,
    // valid until the component's next call (the state: until its destruction), or is null when
    // the call delivers no result. The return value is the component's answer code.
    virtual int32_t Call(int32_t command, int32_t flags, const CValueSet* parameters, CValueSet*& result) = 0;
};

} // namespace devadire
