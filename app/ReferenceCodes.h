/*
 * Declares the fixed eight-character reference codes as compile-time string constants, plus one
 * helper that appends a code to a message. A caller builds an error text, passes it to
 * WithReferenceCode together with one of these constants, and shows the result. The codes are
 * plain text and are never parsed here.
 */
#pragma once

#include <string>

namespace devadire {

// Reference codes: error messages that a user may report end with a blank line and an
// eight-character code that names the place of failure.
inline constexpr const char* REFERENCE_APPL0002 = "APPL0002";
inline constexpr const char* REFERENCE_APPL0003 = "APPL0003";
inline constexpr const char* REFERENCE_CMDL0001 = "CMDL0001";
inline constexpr const char* REFERENCE_CRVW0001 = "CRVW0001";
inline constexpr const char* REFERENCE_CRVW0002 = "CRVW0002";
inline constexpr const char* REFERENCE_CRVW0004 = "CRVW0004";
inline constexpr const char* REFERENCE_CRVW0006 = "CRVW0006";
inline constexpr const char* REFERENCE_IDAO0001 = "IDAO0001";
inline constexpr const char* REFERENCE_SELC0001 = "SELC0001";
inline constexpr const char* REFERENCE_SELC0002 = "SELC0002";
inline constexpr const char* REFERENCE_SEVW0001 = "SEVW0001";
inline constexpr const char* REFERENCE_SEVW0002 = "SEVW0002";
inline constexpr const char* REFERENCE_SHFL0001 = "SHFL0001";
inline constexpr const char* REFERENCE_SHFL0002 = "SHFL0002";
inline constexpr const char* REFERENCE_SAPI0001 = "SAPI0001";
inline constexpr const char* REFERENCE_SAPI0002 = "SAPI0002";
inline constexpr const char* REFERENCE_SAPI0003 = "SAPI0003";
inline constexpr const char* REFERENCE_SAPI0004 = "SAPI0004";
inline constexpr const char* REFERENCE_SAPI0005 = "SAPI0005";
inline constexpr const char* REFERENCE_K1VB6667 = "K1VB6667";
inline constexpr const char* REFERENCE_SLKC0001 = "SLKC0001";
inline constexpr const char* REFERENCE_VENF0002 = "VENF0002";
inline constexpr const char* REFERENCE_PKEX0001 = "PKEX0001";
inline constexpr const char* REFERENCE_PKEX0002 = "PKEX0002";
inline constexpr const char* REFERENCE_PKEX0003 = "PKEX0003";
inline constexpr const char* REFERENCE_PKEX0004 = "PKEX0004";
inline constexpr const char* REFERENCE_PKEX0005 = "PKEX0005";
inline constexpr const char* REFERENCE_PKEX0006 = "PKEX0006";
inline constexpr const char* REFERENCE_PKEX0007 = "PKEX0007";

// The message text, an empty line, and the reference code.
inline std::string WithReferenceCode(const std::string& message, const std::string& code)
{
    // The code follows two newlines, leaving one empty line. For example, message "Failed" with
    // code "SAPI0001" gives "Failed\n\nSAPI0001". An empty message still yields the two newlines
    // before the code.
    return message + "\n\n" + code;
}

} // namespace devadire
