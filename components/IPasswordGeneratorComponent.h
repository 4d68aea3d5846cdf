#pragma once

#include "components/IDialogComponent.h"

namespace devadire {

// The run parameters and answer of the PWGenerate component.
namespace GeneratorTag {
inline constexpr ValueTag PASSWORD = 0; // text, out: the generated password (used only when the call returns 1)
inline constexpr ValueTag FROM_ENTRY_EDITOR = 1; // byte: 1 from the entry editor, 0 from the management view
// Settings that a caller may add; a component without settings of its own uses them.
inline constexpr ValueTag LENGTH = 2; // long: number of characters
inline constexpr ValueTag CLASSES = 3; // long: a combination of the CharacterClass bits
} // namespace GeneratorTag

// Character classes a generated password draws from.
namespace CharacterClass {
inline constexpr int32_t LOWER = 0x01; // a-z
inline constexpr int32_t UPPER = 0x02; // A-Z
inline constexpr int32_t DIGITS = 0x04; // 0-9
inline constexpr int32_t PUNCTUATION = 0x08; // the 32 printable ASCII punctuation characters
inline constexpr int32_t ALL = LOWER | UPPER | DIGITS | PUNCTUATION;
} // namespace CharacterClass

// The password generator; run answers 1 with the password at GeneratorTag::PASSWORD.
class IPasswordGeneratorComponent : public IDialogComponent
{
};

} // namespace devadire
