/*
 * Static tables that describe password entry types. Each type code has a name label, an icon id
 * and the list of field tags it is created with, and a second table maps a type and tag pair to a
 * field label id. findType scans the type table in a linear pass. EntryTypeFor falls back to the
 * UNKNOWN row when no row matches, and IsKnownEntryType reports whether a row matched. FieldLabel
 * returns the first matching row, so the rows that apply to every type are tried before the
 * type-specific ones.
 */
#include "passwords/EntryTags.h"

#include <iterator>

namespace devadire {

namespace {

using namespace EntryTag;

// TYPES keeps pointers to these arrays, so they live at namespace scope for the whole program.
// Their order is the order in which fields are created.
const ValueTag KEYLINK_TAGS[] = {PATH, BIT_LEVEL};
const ValueTag PKEX_TAGS[] = {PRIVATE_KEY, PUBLIC_KEY};
const ValueTag FINGERPRINT_TAGS[] = {FINGERPRINT};
const ValueTag USER_TAGS[] = {USER_NAME};
const ValueTag ONLINE_TAGS[] = {USER_NAME, PATH};
const ValueTag POP3_TAGS[] = {USER_NAME, SMTP_SERVER, POP3_SERVER};
const ValueTag TONLINE_TAGS[] = {SUBSCRIBER_ID, TONLINE_NUMBER, SUB_USERS};
const ValueTag COMPUSERVE_TAGS[] = {COMPUSERVE_USER_NAME, COMPUSERVE_USER_ID};
const ValueTag AOL_TAGS[] = {AOL_USER_NAME};
const ValueTag BANK_TAGS[] = {ACCOUNT_NUMBER, BANK_CODE, BRANCH_OFFICE, PHONEBANKING_CODE, TANS};
const ValueTag MOBILE_TAGS[] = {PHONE_NUMBER, EntryTag::PASSWORD, SECURITY_CODE, MAILBOX_CODE, SUPER_PIN};

// Expands to the array and std::size of it, so the stored count always matches the list. std::size
// compiles only for arrays, not for pointers.
#define TAGS(list) list, std::size(list)

// Rows are kept in ascending code order, as EntryTypes() promises to its callers. The plain
// password type creates no extra fields, which is why it has nullptr and 0.
const EntryTypeInfo TYPES[] = {
    {EntryType::PASSWORD, 201, 1181, nullptr, 0},
    {EntryType::KEYLINK, 210, 1182, TAGS(KEYLINK_TAGS)},
    {EntryType::PKEX_KEY_PAIR, 211, 1189, TAGS(PKEX_TAGS)},
    {EntryType::FINGERPRINT, 212, 1183, TAGS(FINGERPRINT_TAGS)},
    {EntryType::USER_ACCOUNT, 220, 1184, TAGS(USER_TAGS)},
    {EntryType::ONLINE_ACCOUNT, 221, 1185, TAGS(ONLINE_TAGS)},
    {EntryType::POP3_ACCOUNT, 222, 1190, TAGS(POP3_TAGS)},
    {EntryType::TONLINE_ACCOUNT, 230, 1186, TAGS(TONLINE_TAGS)},
    {EntryType::COMPUSERVE_ACCOUNT, 231, 1207, TAGS(COMPUSERVE_TAGS)},
    {EntryType::AOL_ACCOUNT, 232, 1206, TAGS(AOL_TAGS)},
    {EntryType::BANK_ACCOUNT, 240, 1187, TAGS(BANK_TAGS)},
    {EntryType::MOBILE_PHONE, 250, 1188, TAGS(MOBILE_TAGS)},
};

#undef TAGS

// Its code is 0, the same code as the plain password type. Reading .code from the fallback
// therefore cannot tell the two apart; use IsKnownEntryType for that.
const EntryTypeInfo UNKNOWN = {0, 200, 1181, nullptr, 0};

// Returns a pointer into the static table, which stays valid for the life of the program, or
// nullptr when no row has this code.
const EntryTypeInfo* findType(uint8_t code)
{
    for (const auto& type : TYPES) {
        if (type.code == code)
            return &type;
    }
    return nullptr;
}

struct FieldLabelEntry
{
    // This is an int rather than uint8_t so that -1 can mark a row for every type. In the
    // comparison the uint8_t type code is promoted, so it never equals -1.
    int type; // -1: every type
    ValueTag tag;
    uint32_t label;
};

// For example, FieldLabel(KEYLINK, PATH) skips the four general rows and returns 1310, while
// FieldLabel(FINGERPRINT, PATH) returns 1330. A KeyLink's FINGERPRINT tag has no row and gives 0.
const FieldLabelEntry FIELD_LABELS[] = {
    {-1, DESCRIPTION, 1201},
    {-1, EntryTag::PASSWORD, 1202},
    {-1, INFO, 1203},
    {-1, EXPIRY, 1204},
    {EntryType::KEYLINK, PATH, 1310},
    {EntryType::KEYLINK, BIT_LEVEL, 1311},
    {EntryType::PKEX_KEY_PAIR, PRIVATE_KEY, 1320},
    {EntryType::PKEX_KEY_PAIR, PUBLIC_KEY, 1321},
    {EntryType::FINGERPRINT, PATH, 1330},
    {EntryType::FINGERPRINT, EntryTag::FINGERPRINT, 1331},
    {EntryType::USER_ACCOUNT, USER_NAME, 1302},
    {EntryType::ONLINE_ACCOUNT, USER_NAME, 1302},
    {EntryType::ONLINE_ACCOUNT, PATH, 1304},
    {EntryType::POP3_ACCOUNT, USER_NAME, 1302},
    {EntryType::POP3_ACCOUNT, POP3_SERVER, 1350},
    {EntryType::POP3_ACCOUNT, SMTP_SERVER, 1351},
    {EntryType::TONLINE_ACCOUNT, SUBSCRIBER_ID, 1391},
    {EntryType::TONLINE_ACCOUNT, TONLINE_NUMBER, 1392},
    {EntryType::TONLINE_ACCOUNT, SUB_USERS, 1393},
    {EntryType::COMPUSERVE_ACCOUNT, COMPUSERVE_USER_NAME, 1302},
    {EntryType::COMPUSERVE_ACCOUNT, COMPUSERVE_USER_ID, 1303},
    {EntryType::COMPUSERVE_ACCOUNT, COMPUSERVE_SERVICE, 1360},
    {EntryType::AOL_ACCOUNT, AOL_USER_NAME, 1302},
    {EntryType::BANK_ACCOUNT, ACCOUNT_NUMBER, 1371},
    {EntryType::BANK_ACCOUNT, BANK_CODE, 1372},
    {EntryType::BANK_ACCOUNT, BRANCH_OFFICE, 1373},
    {EntryType::BANK_ACCOUNT, PHONE_NUMBER, 1374},
    {EntryType::BANK_ACCOUNT, PHONEBANKING_CODE, 1375},
    {EntryType::BANK_ACCOUNT, TANS, 1376},
    {EntryType::MOBILE_PHONE, PHONE_NUMBER, 1381},
    {EntryType::MOBILE_PHONE, SECURITY_CODE, 1382},
    {EntryType::MOBILE_PHONE, MAILBOX_CODE, 1383},
    {EntryType::MOBILE_PHONE, SUPER_PIN, 1384},
};

} // namespace

uint32_t FieldLabel(uint8_t type, ValueTag tag)
{
    for (const auto& field : FIELD_LABELS) {
        if ((field.type < 0 || field.type == type) && field.tag == tag)
            return field.label;
    }
    return 0;
}

// The answer depends only on the tag, not on the entry type. Tags such as PHONE_NUMBER and
// USER_NAME are always shown.
bool IsSecretField(ValueTag tag)
{
    switch (tag) {
    case EntryTag::PASSWORD:
    case PRIVATE_KEY:
    case SECURITY_CODE:
    case MAILBOX_CODE:
    case SUPER_PIN:
    case PHONEBANKING_CODE:
    case TANS:
        return true;
    default:
        return false;
    }
}

// Returns a reference to static storage, so callers may keep it.
const EntryTypeInfo& EntryTypeFor(uint8_t code)
{
    const EntryTypeInfo* type = findType(code);
    return type ? *type : UNKNOWN;
}

bool IsKnownEntryType(uint8_t code)
{
    return findType(code) != nullptr;
}

// Points to the first row. Callers must bound their loop with EntryTypeCount().
const EntryTypeInfo* EntryTypes()
{
    return TYPES;
}

size_t EntryTypeCount()
{
    return std::size(TYPES);
}

} // namespace devadire
