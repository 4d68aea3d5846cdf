#pragma once

#include "values/CTypedValue.h"

#include <cstddef>
#include <cstdint>

namespace devadire {

// The tags of a password entry's fields.
namespace EntryTag {
inline constexpr ValueTag DESCRIPTION = 1; // text: the entry's name
inline constexpr ValueTag TYPE = 10; // byte: the entry type code
inline constexpr ValueTag RESERVED = 50; // long: always 0
inline constexpr ValueTag EXPIRY = 60; // date: "Good through"; absent when the entry never expires
inline constexpr ValueTag INFO = 101; // text: free multi-line text
inline constexpr ValueTag PASSWORD = 200; // text
inline constexpr ValueTag PRIVATE_KEY = 220; // block of 256 bytes
inline constexpr ValueTag PUBLIC_KEY = 221; // block of 256 bytes
inline constexpr ValueTag FINGERPRINT = 230; // block of 20 bytes: SHA-1 fingerprint
inline constexpr ValueTag USER_NAME = 250;
inline constexpr ValueTag PATH = 260; // a path (KeyLink, Fingerprint) or a URL (Online account)
inline constexpr ValueTag SMTP_SERVER = 270;
inline constexpr ValueTag POP3_SERVER = 271;
inline constexpr ValueTag PHONE_NUMBER = 300;
inline constexpr ValueTag SECURITY_CODE = 310;
inline constexpr ValueTag MAILBOX_CODE = 320;
inline constexpr ValueTag SUPER_PIN = 330;
inline constexpr ValueTag BIT_LEVEL = 500; // byte
inline constexpr ValueTag BANK_CODE = 700;
inline constexpr ValueTag ACCOUNT_NUMBER = 701;
inline constexpr ValueTag BRANCH_OFFICE = 705;
inline constexpr ValueTag PHONEBANKING_CODE = 710;
inline constexpr ValueTag TANS = 720;
inline constexpr ValueTag SUBSCRIBER_ID = 1200;
inline constexpr ValueTag TONLINE_NUMBER = 1201;
inline constexpr ValueTag SUB_USERS = 1202;
inline constexpr ValueTag COMPUSERVE_USER_NAME = 1210;
inline constexpr ValueTag COMPUSERVE_USER_ID = 1211;
inline constexpr ValueTag COMPUSERVE_SERVICE = 1215;
inline constexpr ValueTag AOL_USER_NAME = 1220;
} // namespace EntryTag

// Entry type codes.
namespace EntryType {
inline constexpr uint8_t PASSWORD = 0;
inline constexpr uint8_t KEYLINK = 1;
inline constexpr uint8_t PKEX_KEY_PAIR = 10;
inline constexpr uint8_t FINGERPRINT = 20;
inline constexpr uint8_t USER_ACCOUNT = 50;
inline constexpr uint8_t ONLINE_ACCOUNT = 51;
inline constexpr uint8_t POP3_ACCOUNT = 52;
inline constexpr uint8_t TONLINE_ACCOUNT = 55;
inline constexpr uint8_t COMPUSERVE_ACCOUNT = 56;
inline constexpr uint8_t AOL_ACCOUNT = 57;
inline constexpr uint8_t BANK_ACCOUNT = 100;
inline constexpr uint8_t MOBILE_PHONE = 200;
} // namespace EntryType

// Column codes of the management view (GetColumnText).
namespace EntryColumn {
inline constexpr int INFO = 1;
inline constexpr int TYPE = 10;
inline constexpr int EXPIRY = 50;
inline constexpr int DAYS_LEFT = 51;
} // namespace EntryColumn

// What a type code brings with it: its name label, its icon and the fields created with it.
struct EntryTypeInfo
{
    uint8_t code;
    uint32_t nameLabel; // label id of the type's name (GetEntryLabel)
    uint32_t iconId; // 16x16 icon
    const ValueTag* tags; // created in this order when the type is set
    size_t tagCount;
};

// The description of `code`; for a code outside the table the "Unknown password type" row
// (label 200, icon 1181, no fields).
const EntryTypeInfo& EntryTypeFor(uint8_t code);
// Whether `code` is one of the known types.
bool IsKnownEntryType(uint8_t code);
// Every known type in the order of their codes.
const EntryTypeInfo* EntryTypes();
size_t EntryTypeCount();

// The label id of a field of an entry of type `type` (GetEntryLabel); 0 for a field without a
// label (a KeyLink's fingerprint, tags the type does not have).
uint32_t FieldLabel(uint8_t type, ValueTag tag);

// Whether a field holds a secret that is shown only on request: the password, the private key,
// and the codes, PINs and TANs of the account types.
bool IsSecretField(ValueTag tag);

} // namespace devadire
