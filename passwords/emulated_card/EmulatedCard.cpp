// An emulated memory-card reader with the driver entry point "SCardComand", for tests and for
// users without a reader. The card memory lives in a file. Settings come from environment
// variables, or from a configuration file of NAME=VALUE lines named by DEVADIRE_SCARD_CONFIG
// (an environment variable wins over the file); they are read again for every command:
//
//   DEVADIRE_SCARD_FILE     the file holding the card memory (default: emulated-card.bin in the
//                           temporary folder); created, and grown with zero bytes, as needed
//   DEVADIRE_SCARD_MEMSIZE  the answer to "Card,Info,MemSize" (default 8192)
//   DEVADIRE_SCARD_READERS  the answer to "Device,List" (default "Emulated memory card reader");
//                           set it empty for "no reader"
//   DEVADIRE_SCARD_COMPORT  1 or 2: a reader appears after "Device,SearchComPort" with that port
//   DEVADIRE_SCARD_STATUS   the answer to "Card,Info,Status" (default "active"); "valid" turns
//                           into "active" after "Card,Lock," until "Card,Unlock"
//   DEVADIRE_SCARD_TASKS    the answer to "System,TaskList," (default "Devadire\r\n")
//   DEVADIRE_SCARD_FAIL     commands that fail, separated by ';', each matched as the start of
//                           the command text (for example "Card,MemWrite;Card,Info,MemSize")
//   DEVADIRE_SCARD_LOG      a file to which every command is appended as one line
//
// In the texts "\r" and "\n" stand for carriage return and line feed.

#include "passwords/SmartCardDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int32_t OK = 0;
constexpr int32_t FAILED = 1;
constexpr int32_t BAD_ARGUMENT = 2;
constexpr int32_t NO_CARD_FILE = 3;
constexpr uint64_t MAX_MEMORY = 64ull * 1024 * 1024;

bool g_locked = false;
bool g_foundOnPort = false;

std::string unescape(const std::string& text)
{
    std::string result;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 1 < text.size() && (text[index + 1] == 'r' || text[index + 1] == 'n')) {
            result += text[index + 1] == 'r' ? '\r' : '\n';
            ++index;
        } else {
            result += text[index];
        }
    }
    return result;
}

std::map<std::string, std::string> configFile()
{
    std::map<std::string, std::string> values;
    const char* path = std::getenv("DEVADIRE_SCARD_CONFIG");
    if (!path || !*path)
        return values;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// The setting `name`; `fallback` when neither the environment nor the file sets it.
std::string setting(const char* name, const std::string& fallback)
{
    if (const char* value = std::getenv(name))
        return unescape(value);
    auto values = configFile();
    auto found = values.find(name);
    return found == values.end() ? fallback : unescape(found->second);
}

std::string cardFile()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    return setting("DEVADIRE_SCARD_FILE", folder + "/emulated-card.bin");
}

bool parseNumber(const char* text, uint64_t& value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || (*end != '\0' && *end != ','))
        return false;
    value = parsed;
    return true;
}

uint64_t memorySize()
{
    uint64_t size = 0;
    std::string text = setting("DEVADIRE_SCARD_MEMSIZE", "8192");
    if (!parseNumber(text.c_str(), size) || size > MAX_MEMORY)
        return 0;
    return size;
}

bool fails(const std::string& command)
{
    std::string list = setting("DEVADIRE_SCARD_FAIL", "");
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!item.empty() && command.compare(0, item.size(), item) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

void logCommand(const std::string& command)
{
    std::string path = setting("DEVADIRE_SCARD_LOG", "");
    if (path.empty())
        return;
    if (FILE* log = std::fopen(path.c_str(), "a")) {
        std::fprintf(log, "%s\n", command.c_str());
        std::fclose(log);
    }
}

int32_t answer(const std::string& text, uint8_t* output, uint32_t* outputSize)
{
    if (!output || !outputSize || *outputSize == 0)
        return BAD_ARGUMENT;
    size_t count = std::min<size_t>(text.size(), *outputSize - 1);
    std::memcpy(output, text.data(), count);
    output[count] = 0;
    return OK;
}

// "Card,MemRead,<position>,<count>" and "Card,MemWrite,<position>,<count>".
bool parseRange(const std::string& command, size_t prefix, uint64_t& position, uint64_t& count)
{
    const char* text = command.c_str() + prefix;
    if (!parseNumber(text, position))
        return false;
    const char* comma = std::strchr(text, ',');
    return comma && parseNumber(comma + 1, count);
}

int32_t memoryAccess(const std::string& command, bool write, const uint8_t* input, const uint32_t* inputLength,
                     uint8_t* output, const uint32_t* outputSize)
{
    uint64_t position = 0;
    uint64_t count = 0;
    if (!parseRange(command, write ? std::strlen("Card,MemWrite,") : std::strlen("Card,MemRead,"), position, count))
        return BAD_ARGUMENT;
    uint64_t size = memorySize();
    if (position > size || count > size - position)
        return BAD_ARGUMENT;
    if (write ? (!input || !inputLength || *inputLength != count) : (!output || !outputSize || *outputSize < count))
        return BAD_ARGUMENT;
    if (count == 0)
        return OK;

    int descriptor = ::open(cardFile().c_str(), write ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC), 0600);
    if (descriptor < 0) {
        if (!write && errno == ENOENT) {
            std::memset(output, 0, count); // a card that was never written holds zero bytes
            return OK;
        }
        return NO_CARD_FILE;
    }
    int32_t result = OK;
    size_t done = 0;
    while (done < count) {
        ssize_t moved = write ? ::pwrite(descriptor, input + done, count - done, static_cast<off_t>(position + done))
                              : ::pread(descriptor, output + done, count - done, static_cast<off_t>(position + done));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0) {
            result = FAILED;
            break;
        }
        if (moved == 0) {
            if (write) {
                result = FAILED;
            } else {
                std::memset(output + done, 0, count - done); // past the file's end: zero bytes
                done = count;
            }
            break;
        }
        done += static_cast<size_t>(moved);
    }
    if (write && result == OK && ::fsync(descriptor) != 0)
        result = FAILED;
    ::close(descriptor);
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t SCardComand(uint32_t* reserved1, uint32_t* reserved2,
                                                                      const char* commandText, const uint8_t* input,
                                                                      uint32_t* inputLength, uint8_t* output,
                                                                      uint32_t* outputSize, uint32_t* reserved3)
{
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    if (!commandText)
        return BAD_ARGUMENT;
    std::string command(commandText, ::strnlen(commandText, 256));
    logCommand(command);
    if (fails(command))
        return FAILED;

    if (setting("DEVADIRE_SCARD_COMPORT", "").empty())
        g_foundOnPort = false; // a reader found on a port stays only while the port is configured
    std::string readers = setting("DEVADIRE_SCARD_READERS", "Emulated memory card reader");
    if (readers.empty() && g_foundOnPort)
        readers = "Emulated memory card reader";

    if (command == "Device,List")
        return answer(readers, output, outputSize);
    if (command.rfind("Device,SearchComPort,", 0) == 0) {
        std::string port = setting("DEVADIRE_SCARD_COMPORT", "");
        if (!port.empty() && command == "Device,SearchComPort," + port)
            g_foundOnPort = true;
        return answer("", output, outputSize);
    }
    if (command == "System,TaskList,")
        return answer(setting("DEVADIRE_SCARD_TASKS", "Devadire\r\n"), output, outputSize);
    if (command == "Device,Select,-1")
        return readers.empty() ? FAILED : answer("", output, outputSize);
    if (readers.empty())
        return FAILED;
    if (command == "Card,Info,Status") {
        std::string status = setting("DEVADIRE_SCARD_STATUS", "active");
        if (status == "valid" && g_locked)
            status = "active";
        return answer(status, output, outputSize);
    }
    if (command == "Card,Lock,") {
        g_locked = true;
        return answer("", output, outputSize);
    }
    if (command == "Card,Unlock") {
        g_locked = false;
        return answer("", output, outputSize);
    }
    if (command == "Card,Reset")
        return answer("", output, outputSize);
    if (command == "Card,Info,MemSize")
        return answer(setting("DEVADIRE_SCARD_MEMSIZE", "8192"), output, outputSize);
    if (command.rfind("Card,MemRead,", 0) == 0)
        return memoryAccess(command, false, input, inputLength, output, outputSize);
    if (command.rfind("Card,MemWrite,", 0) == 0)
        return memoryAccess(command, true, input, inputLength, output, outputSize);
    return BAD_ARGUMENT;
}
