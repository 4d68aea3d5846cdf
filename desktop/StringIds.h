/*
 * Names the numeric ids under which the desktop texts are looked up in the localised string table,
 * typed uint32_t to match the text(uint32_t) helper that RandomCollectorDialog passes them to. As
 * inline constexpr, each constant has one definition across all translation units and can be used
 * in constant expressions. A name can change freely, but its number must match the table's entry,
 * since a different number shows a different text. Each number appears only once in this header.
 */
#pragma once

#include <cstdint>

namespace devadire::desktop {

// String-table ids of the texts the desktop application shows.
inline constexpr uint32_t STRING_SHREDDING_QUESTION = 176;
// The earliest ids are sparse: 176, 178 and 180, then a few between 1153 and 1323; the numbers in
// between have no constant here.
inline constexpr uint32_t STRING_CONFIGURATION = 178;
inline constexpr uint32_t STRING_SESSION_END_REFUSED = 180;
inline constexpr uint32_t STRING_APPLICATION_TITLE = 1153;
inline constexpr uint32_t STRING_COMPONENTS_GROUP = 1193;
inline constexpr uint32_t STRING_FEEDBACK_ADDRESS = 1306;
inline constexpr uint32_t STRING_LOW_RESOLUTION = 1318;
inline constexpr uint32_t STRING_ALREADY_RUNNING = 1319;
inline constexpr uint32_t STRING_ONE_FILE_ONLY = 1323;
// From 2200 to 2274 every number is used once, in rising order, so the next free id after this run
// is 2275.
inline constexpr uint32_t STRING_MENU_FILE = 2200;
inline constexpr uint32_t STRING_MENU_HIDE_ENCRYPT = 2201;
inline constexpr uint32_t STRING_MENU_UNHIDE_DECRYPT = 2202;
inline constexpr uint32_t STRING_MENU_CANCEL_PROCESS = 2203;
inline constexpr uint32_t STRING_MENU_EXIT = 2204;
inline constexpr uint32_t STRING_MENU_COMPONENTS = 2205;
inline constexpr uint32_t STRING_MENU_TOOLS = 2206;
inline constexpr uint32_t STRING_MENU_DELETE_CLIPBOARD = 2207;
inline constexpr uint32_t STRING_MENU_CONFIGURATION = 2208;
inline constexpr uint32_t STRING_MENU_HELP = 2209;
inline constexpr uint32_t STRING_MENU_HELP_TOPICS = 2210;
inline constexpr uint32_t STRING_MENU_ABOUT = 2211;
inline constexpr uint32_t STRING_MENU_FEEDBACK = 2212;
inline constexpr uint32_t STRING_READY = 2213;
inline constexpr uint32_t STRING_PAGE_GENERAL = 2214;
inline constexpr uint32_t STRING_GENERAL_INTRODUCTION = 2215;
inline constexpr uint32_t STRING_GENERAL_OPTIONS = 2216;
inline constexpr uint32_t STRING_KEEP_TIME_STAMP = 2217;
inline constexpr uint32_t STRING_STANDARD_PASSWORD_FILE = 2218;
inline constexpr uint32_t STRING_BROWSE = 2219;
inline constexpr uint32_t STRING_ENCRYPT_ONLY = 2220;
inline constexpr uint32_t STRING_USE_SMART_CARD = 2221;
inline constexpr uint32_t STRING_OK = 2222;
inline constexpr uint32_t STRING_CANCEL = 2223;
inline constexpr uint32_t STRING_INTERNAL_ERROR = 2224;
inline constexpr uint32_t STRING_ABOUT_TEXT = 2225;
inline constexpr uint32_t STRING_PASSWORD_PROMPT = 2226;
inline constexpr uint32_t STRING_PASSWORD_AGAIN = 2227;
inline constexpr uint32_t STRING_PASSWORDS_DIFFER = 2228;
inline constexpr uint32_t STRING_EXPLORER_INTRODUCTION = 2229;
inline constexpr uint32_t STRING_EXPLORER_NEW = 2230;
inline constexpr uint32_t STRING_EXPLORER_OPEN = 2231;
inline constexpr uint32_t STRING_EXPLORER_MORE_HELP = 2232;
inline constexpr uint32_t STRING_HELP_BACK = 2233;
inline constexpr uint32_t STRING_HELP_START_PAGE = 2234;
inline constexpr uint32_t STRING_CLOSE = 2235;
inline constexpr uint32_t STRING_COMING_LATER = 2236;
inline constexpr uint32_t STRING_CHOOSE_PROTECTED_FILE = 2237;
inline constexpr uint32_t STRING_YES = 2238;
inline constexpr uint32_t STRING_NO = 2239;
inline constexpr uint32_t STRING_PASSWORD_FIELD = 2240;
inline constexpr uint32_t STRING_PASSWORD_STRENGTH = 2241;
inline constexpr uint32_t STRING_CANCEL_OPERATION = 2242;
inline constexpr uint32_t STRING_EXPLORER_ADD_FILES = 2243;
inline constexpr uint32_t STRING_EXPLORER_SAVE = 2244;
inline constexpr uint32_t STRING_EXPLORER_SAVE_CONTAINER = 2245;
inline constexpr uint32_t STRING_EXPLORER_SAVE_CARRIER = 2246;
inline constexpr uint32_t STRING_EXPLORER_CHANGE_PASSWORD = 2247;
inline constexpr uint32_t STRING_EXPLORER_CLOSE_AND_SECURE = 2248;
inline constexpr uint32_t STRING_EXPLORER_CONTENT_OF = 2249;
inline constexpr uint32_t STRING_EXPLORER_NEW_FILE = 2250;
inline constexpr uint32_t STRING_CHOOSE_CARRIER = 2251;
inline constexpr uint32_t STRING_SAVE_PROTECTED_FILE = 2252;
inline constexpr uint32_t STRING_PASSWORD_FOR = 2253;
inline constexpr uint32_t STRING_NEW_PASSWORD_FOR = 2254;
inline constexpr uint32_t STRING_WORKING = 2255;
inline constexpr uint32_t STRING_EXPLORER_OPEN_ACTION = 2256;
inline constexpr uint32_t STRING_EXPLORER_PASTE = 2257;
inline constexpr uint32_t STRING_FILES_NOT_ADDED = 2258;
inline constexpr uint32_t STRING_CHOOSE_FILES_TO_ADD = 2259;
inline constexpr uint32_t STRING_EXPLORER_NEW_ACTION = 2260;
inline constexpr uint32_t STRING_FILES_NOT_RESTORED = 2261;
inline constexpr uint32_t STRING_SECURE_SPACE_NOT_SHREDDED = 2262;
inline constexpr uint32_t STRING_CARRIER_TOO_SMALL_FOR = 2263;
inline constexpr uint32_t STRING_GENERATOR_TITLE = 2264;
inline constexpr uint32_t STRING_GENERATOR_LENGTH = 2265;
inline constexpr uint32_t STRING_GENERATOR_LOWER = 2266;
inline constexpr uint32_t STRING_GENERATOR_UPPER = 2267;
inline constexpr uint32_t STRING_GENERATOR_DIGITS = 2268;
inline constexpr uint32_t STRING_GENERATOR_PUNCTUATION = 2269;
inline constexpr uint32_t STRING_GENERATOR_GENERATE = 2270;
// The title and pad instructions of RandomCollectorDialog, which its constructor looks up.
inline constexpr uint32_t STRING_RANDOM_TITLE = 2271;
inline constexpr uint32_t STRING_RANDOM_INSTRUCTIONS = 2272;
inline constexpr uint32_t STRING_EXPLORER_HELP_ENCRYPT = 2273;
inline constexpr uint32_t STRING_EXPLORER_HELP_DECRYPT = 2274;

// The KeyLink 3D view; the six states follow the order of LinkMaterial.
inline constexpr uint32_t STRING_KEYLINK_OPEN_ROOT = 2400;
// The KeyLink texts form a second run, 2400 to 2423, so 2275..2399 have no constants.
inline constexpr uint32_t STRING_KEYLINK_EXPORT = 2401;
inline constexpr uint32_t STRING_KEYLINK_VIEWPOINT = 2402;
inline constexpr uint32_t STRING_KEYLINK_CHOOSE_ROOT = 2403;
inline constexpr uint32_t STRING_KEYLINK_PASSWORD_FOR = 2404;
inline constexpr uint32_t STRING_KEYLINK_EXPORT_FOLDER = 2405;
inline constexpr uint32_t STRING_KEYLINK_EXPORTED = 2406;
inline constexpr uint32_t STRING_KEYLINK_EXPORT_FAILED = 2407;
inline constexpr uint32_t STRING_KEYLINK_DIALOG_TITLE = 2408;
inline constexpr uint32_t STRING_KEYLINK_LINKED_FILE = 2409;
inline constexpr uint32_t STRING_KEYLINK_BIT_LEVEL = 2410;
inline constexpr uint32_t STRING_KEYLINK_PASSWORD = 2411;
inline constexpr uint32_t STRING_KEYLINK_BROWSE = 2412;
inline constexpr uint32_t STRING_KEYLINK_CHOOSE_LINKED = 2413;
inline constexpr uint32_t STRING_KEYLINK_DELETE_QUESTION = 2414;
inline constexpr uint32_t STRING_KEYLINK_FAILED = 2415;
inline constexpr uint32_t STRING_KEYLINK_NO_ROOT = 2416;
inline constexpr uint32_t STRING_KEYLINK_INFO = 2417;
// The six state ids follow each other without a gap from 2418 to 2423, so inserting an id between
// them would shift the correspondence with LinkMaterial described above.
inline constexpr uint32_t STRING_KEYLINK_STATE_VALID = 2418;
inline constexpr uint32_t STRING_KEYLINK_STATE_RELINK = 2419;
inline constexpr uint32_t STRING_KEYLINK_STATE_DATALINK = 2420;
inline constexpr uint32_t STRING_KEYLINK_STATE_DEADLINK = 2421;
inline constexpr uint32_t STRING_KEYLINK_STATE_MODIFIED = 2422;
inline constexpr uint32_t STRING_KEYLINK_STATE_WRONG_PASSWORD = 2423;

// The protection options of the configuration sheet.
inline constexpr uint32_t STRING_PROTECTION_OPTIONS = 2500;
// The protection options use 2500 to 2507; 2508 to 2519 have no constant before the converter's
// block.
inline constexpr uint32_t STRING_PROTECTION_FORMAT = 2501;
inline constexpr uint32_t STRING_FORMAT_CLASSIC = 2502;
inline constexpr uint32_t STRING_FORMAT_SEALED = 2503;
inline constexpr uint32_t STRING_EMBEDDING = 2504;
inline constexpr uint32_t STRING_EMBEDDING_PLUS_MINUS_ONE = 2505;
inline constexpr uint32_t STRING_EMBEDDING_REPLACE = 2506;
inline constexpr uint32_t STRING_ASK_BEFORE_VISIBLE_HIDING = 2507;

// The graphic converter's dialog.
inline constexpr uint32_t STRING_CONVERT_TITLE = 2520;
// The converter's texts run from 2520 to 2529.
inline constexpr uint32_t STRING_CONVERT_INTRODUCTION = 2521;
inline constexpr uint32_t STRING_CONVERT_PICTURE = 2522;
inline constexpr uint32_t STRING_CONVERT_SIZE = 2523;
inline constexpr uint32_t STRING_CONVERT_COLOURS = 2524;
inline constexpr uint32_t STRING_CONVERT_TRUE_COLOUR = 2525;
inline constexpr uint32_t STRING_CONVERT_TARGET = 2526;
inline constexpr uint32_t STRING_CONVERT_FORMAT = 2527;
inline constexpr uint32_t STRING_CONVERT_BITMAP_24 = 2528;
// The highest id in this header.
inline constexpr uint32_t STRING_CONVERT_BUTTON = 2529;

} // namespace devadire::desktop
