#include "passwords/EntryTags.h"

#include <iterator>

namespace devadire {

namespace {

using namespace EntryTag;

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

#define TAGS(list) list, std::size(list)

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

const EntryTypeInfo UNKNOWN = {0, 200, 1181, nullptr, 0};

const EntryTypeInfo* findType(uint8_t code)
{
    for (const auto& type : TYPES) {
        if (type.code == code)
            return &type;
    }
    return nullptr;
}

} // namespace

const EntryTypeInfo& EntryTypeFor(uint8_t code)
{
    const EntryTypeInfo* type = findType(code);
    return type ? *type : UNKNOWN;
}

bool IsKnownEntryType(uint8_t code)
{
    return findType(code) != nullptr;
}

const EntryTypeInfo* EntryTypes()
{
    return TYPES;
}

size_t EntryTypeCount()
{
    return std::size(TYPES);
}

} // namespace devadire
