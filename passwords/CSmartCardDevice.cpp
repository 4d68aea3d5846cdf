/*
 * Drives a memory smart card through one driver entry point that takes text commands and answers
 * with a result code and either text or bytes. Initialise loads the library and selects a reader,
 * once. Open locks the card, reads its memory size and keys the cipher. Read and Write then move
 * through card memory from the position, crypting every byte, until Close resets and unlocks the
 * card. Read and Write work only while a successful Open has set the status to READY.
 */
#include "passwords/CSmartCardDevice.h"

#include "app/Settings.h"
#include "passwords/CardMessages.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace devadire {

namespace {

constexpr int STATUS_RETRIES = 20;

// Any answer not listed counts as INVALID, including a "detect" still left after the retries.
int32_t statusCode(const std::string& text)
{
    if (text == "active")
        return CardStatus::READY;
    if (text == "locked")
        return CardStatus::LOCKED;
    if (text == "error")
        return CardStatus::ERROR;
    if (text == "wait")
        return CardStatus::WAIT;
    if (text == "valid")
        return CardStatus::VALID;
    return CardStatus::INVALID;
}

// A plain decimal number (blanks around it allowed) no larger than `limit`.
bool parseMemorySize(const std::string& text, uint32_t limit, uint32_t& size)
{
    // Blanks are trimmed only at the ends, so "20 48" fails at the inner blank, while " 2048"
    // followed by a line end gives 2048.
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    uint64_t value = 0;
    for (size_t index = begin; index <= end; ++index) {
        char c = text[index];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // The check after every digit keeps the value at most `limit` before the next multiply, so
        // it cannot overflow; with the 16 MiB limit, "99999999" stops at its eighth digit.
        if (value > limit)
            return false;
    }
    size = static_cast<uint32_t>(value);
    return true;
}

std::string formatCommand(const char* pattern, long first, long second)
{
    char text[CSmartCardDevice::MAX_COMMAND + 1];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

} // namespace

CSmartCardDevice::CSmartCardDevice(platform::IUserInterface& ui, std::string libraryPath, Wait wait)
    : m_ui(ui)
    , m_libraryPath(std::move(libraryPath))
    , m_wait(std::move(wait))
    , m_input(BUFFER_SIZE)
    , m_output(BUFFER_SIZE)
{ }

CSmartCardDevice::~CSmartCardDevice()
{
    Close();
    WipeBuffer(m_input.data(), m_input.size());
    WipeBuffer(m_output.data(), m_output.size());
}

void CSmartCardDevice::Pause(unsigned milliseconds)
{
    if (m_wait)
        m_wait(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CSmartCardDevice::LoadLibrary()
{
    std::vector<std::string> candidates;
    // The order of preference is an explicit path, then the environment variable, then the program
    // folder; only the last branch adds a second candidate.
    if (!m_libraryPath.empty()) {
        candidates.push_back(m_libraryPath);
    } else if (std::string named = platform::environmentValue(SMART_CARD_LIBRARY_VARIABLE); !named.empty()) {
        candidates.push_back(named);
    } else {
        std::string folder = ProgramFolder(); // with a trailing '/'
        if (!folder.empty() && platform::isRegularFile(folder + SMART_CARD_LIBRARY))
            candidates.push_back(folder + SMART_CARD_LIBRARY);
        candidates.push_back(SMART_CARD_LIBRARY);
    }
    for (const auto& candidate : candidates) {
        auto library = platform::SharedLibrary::open(candidate);
        if (library.isError()) {
            m_libraryDescription = library.error().message;
            continue;
        }
        auto entry = reinterpret_cast<SCardCommandFunction>(library.value().symbol(SMART_CARD_ENTRY));
        if (!entry) {
            m_libraryDescription = candidate + ": no entry point " + SMART_CARD_ENTRY;
            continue;
        }
        m_library = library.releaseValue();
        m_command = entry;
        m_libraryDescription = candidate;
        return true;
    }
    return false;
}

void CSmartCardDevice::Initialise()
{
    // The flag is set before loading, so a missing driver is not searched for again; Open then
    // finds m_command null and returns NO_READER.
    if (m_initialised)
        return;
    m_initialised = true;
    if (!LoadLibrary())
        return;

    Send("Device,List");
    // An empty device list means the driver sees no reader. Any failed port search ends set-up
    // with no reader selected.
    if (OutputText().empty()) {
        if (m_ui.messageBox(DriverMessage(1), platform::MessageButtons::YesNo, platform::MessageIcon::Question)
            != platform::ANSWER_YES)
            return;
        {
            platform::WaitCursor waitCursor(m_ui);
            Pause(500);
            for (int port = 1; port <= 2; ++port) {
                if (Send(formatCommand("Device,SearchComPort,%li", port, 0)) != 0)
                    return;
            }
        }
        Send("Device,List");
        if (OutputText().empty()) {
            m_ui.messageBox(DriverMessage(2), platform::MessageButtons::Ok, platform::MessageIcon::Information);
            return;
        }
    }
    Send("Device,Select,-1");
    m_ui.pumpMessages();
}

int32_t CSmartCardDevice::QueryStatus()
{
    {
        platform::WaitCursor waitCursor(m_ui);
        Pause(500);
    }
    m_ui.pumpMessages();
    if (!m_command)
        return CardStatus::NO_READER;
    Send("Device,List");
    if (OutputText().empty())
        return CardStatus::NO_READER;
    if (Send("Card,Info,Status") != 0)
        return CardStatus::INVALID;
    std::string status = OutputText();
    // While the card answers "detect", the status is asked again at most STATUS_RETRIES times,
    // with messages pumped in between; a failed command gives INVALID.
    for (int retry = 0; retry < STATUS_RETRIES && status == "detect"; ++retry) {
        m_ui.pumpMessages();
        if (Send("Card,Info,Status") != 0)
            return CardStatus::INVALID;
        status = OutputText();
    }
    return statusCode(status);
}

int32_t CSmartCardDevice::Open(SecretString password)
{
    Pause(1000);
    if (!m_initialised)
        Initialise();
    // Size, position and status are reset before any check, so every failed open leaves the device
    // closed: Read and Write refuse, and Close sends nothing.
    m_memorySize = 0;
    m_position = 0;
    m_status = 0;
    if (!m_command)
        return CardStatus::NO_READER;

    int32_t status = QueryStatus();
    if (status == CardStatus::NO_READER)
        return status; // "used by another application" would be wrong without a reader
    if (Send("System,TaskList,") != 0)
        return CardStatus::LOCKED;
    std::string tasks = OutputText();
    // A task list with more than one line end is taken to mean another application shares the
    // reader.
    if (std::count(tasks.begin(), tasks.end(), '\r') > 1)
        return CardStatus::LOCKED;
    // A VALID card is present but not locked for this application, so it is locked and its status
    // asked again; only READY goes on.
    if (status == CardStatus::VALID) {
        Send("Card,Lock,");
        status = QueryStatus();
    }
    if (status != CardStatus::READY)
        return status;

    if (Send("Card,Info,MemSize") != 0)
        return CardStatus::NO_MEMORY;
    uint32_t size = 0;
    if (!parseMemorySize(OutputText(), MAX_MEMORY, size))
        return CardStatus::NO_MEMORY;
    // The cipher is keyed even when the size turns out to be 0, but without READY status no read
    // or write uses it.
    m_cipher.SetKey(password.str());
    WipeString(password.str());
    if (size == 0)
        return CardStatus::NO_MEMORY;
    m_memorySize = size;
    m_status = CardStatus::READY;
    return CardStatus::READY;
}

void CSmartCardDevice::Close()
{
    // m_memorySize is nonzero only after a successful open, so reset and unlock go only to a card
    // that this object opened.
    if (m_memorySize != 0 && m_command) {
        Send("Card,Reset");
        Send("Card,Unlock");
    }
    m_memorySize = 0;
    m_position = 0;
    m_status = 0;
}

bool CSmartCardDevice::SetPosition(uint32_t position)
{
    // The position may equal the memory size, which keeps position at most size; Read and Write
    // rely on this for their subtractions.
    if (position > m_memorySize)
        return false;
    m_position = position;
    return true;
}

size_t CSmartCardDevice::Read(void* buffer, size_t count)
{
    if (m_status != CardStatus::READY || m_position >= m_memorySize || count == 0)
        return 0;
    // On a 100-byte card at position 96, a request for 10 bytes reads 4.
    count = std::min<size_t>(count, m_memorySize - m_position);
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The buffer is zeroed first and wiped on failure, so a failed read returns 0, leaves the
    // position unchanged and leaves no driver output in the buffer.
    std::memset(bytes, 0, count);
    std::string command
        = formatCommand("Card,MemRead,%li,%li", static_cast<long>(m_position), static_cast<long>(count));
    if (SendRaw(command, nullptr, 0, bytes, static_cast<uint32_t>(count)) != 0) {
        WipeBuffer(bytes, count);
        return 0;
    }
    m_cipher.CryptBuffer(bytes, count);
    m_position += static_cast<uint32_t>(count);
    return count;
}

bool CSmartCardDevice::Write(const void* data, size_t length)
{
    // Comparing with the room left, rather than position plus length, means the check cannot wrap
    // around.
    if (m_status != CardStatus::READY || length > m_memorySize - m_position)
        return false;
    if (length == 0)
        return true;
    // A copy is encrypted, so the caller's plain bytes stay untouched; the copy is wiped whatever
    // the driver answers.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    m_cipher.CryptBuffer(copy.data(), copy.size());
    std::string command
        = formatCommand("Card,MemWrite,%li,%li", static_cast<long>(m_position), static_cast<long>(length));
    std::fill(m_output.begin(), m_output.end(), 0);
    int32_t result = SendRaw(command, copy.data(), static_cast<uint32_t>(length), m_output.data(),
                             static_cast<uint32_t>(BUFFER_SIZE));
    WipeBuffer(copy.data(), copy.size());
    if (result != 0)
        return false;
    m_position += static_cast<uint32_t>(length);
    return true;
}

int32_t CSmartCardDevice::Send(const std::string& command)
{
    std::fill(m_output.begin(), m_output.end(), 0);
    return SendRaw(command, m_input.data(), 0, m_output.data(), static_cast<uint32_t>(BUFFER_SIZE));
}

int32_t CSmartCardDevice::SendRaw(const std::string& command, const uint8_t* input, uint32_t inputLength,
                                  uint8_t* output, uint32_t outputSize)
{
    if (!m_command) {
        m_lastResult = -1;
        return m_lastResult;
    }
    std::string text = command.substr(0, MAX_COMMAND);
    uint32_t shared = 0;
    uint32_t third = 0;
    uint32_t length = inputLength;
    uint32_t size = outputSize;
    m_lastResult = m_command(&shared, &shared, text.c_str(), input, &length, output, &size, &third);
    return m_lastResult;
}

std::string CSmartCardDevice::OutputText() const
{
    const char* text = reinterpret_cast<const char*>(m_output.data());
    // strnlen stops at the buffer end, so an answer without a terminator yields at most
    // BUFFER_SIZE characters.
    return std::string(text, ::strnlen(text, m_output.size()));
}

} // namespace devadire
