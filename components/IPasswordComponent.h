#pragma once

#include "components/IDialogComponent.h"

namespace devadire {

// The run parameters of the Password component.
namespace PasswordTag {
inline constexpr ValueTag TEXT = 1; // text: in, the prompt shown in the dialog; out, the password
inline constexpr ValueTag FILE = 10; // text: the file the password is for
inline constexpr ValueTag EXISTING = 100; // byte: 1 asks for the password of existing data, 0 for a new one
inline constexpr ValueTag EXISTING_AGAIN = 101; // byte: the same value as EXISTING
inline constexpr ValueTag RESERVED = 102; // byte: 0
inline constexpr ValueTag OPTION = 110; // byte: an option of the calling operation, passed through
inline constexpr ValueTag EXTRA_TEXT = 112; // text: an additional text from the caller
inline constexpr ValueTag EXTRA_TEXT_2 = 113; // text: empty
} // namespace PasswordTag

// The password dialog. Texts in the sets are stored bytes (platform/TextCodec.h).
// A new password (EXISTING 0) is meant to be entered twice by the user.
class IPasswordComponent : public IDialogComponent
{
};

} // namespace devadire
