#pragma once

#include "engine/CStreamCipher.h"
#include "engine/Payload.h"
#include "passwords/SmartCardDriver.h"
#include "platform/SharedLibrary.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

// Results of QueryStatus and Open.
namespace CardStatus {
inline constexpr int32_t READY = 1; // "active"
inline constexpr int32_t INVALID = 2; // "invalid", any unknown text, or a failed status command
inline constexpr int32_t LOCKED = 3; // "locked", or another application holds the reader
inline constexpr int32_t ERROR = 4; // "error"
inline constexpr int32_t WAIT = 5; // "wait"
inline constexpr int32_t NO_MEMORY = 6; // the memory size could not be read, or it is 0
inline constexpr int32_t NO_READER = 7; // no reader, or no driver library
inline constexpr int32_t VALID = 8; // "valid": present but not yet locked for this application
} // namespace CardStatus

// A memory smart card reached through the driver library's text commands. Once opened with a
// password, the card's bytes are read and written like a file from the current position; every
// byte passes through the stream cipher, keyed at the open, so the keystream starts where the
// first read or write after the open starts.
//
// Nothing the driver answers is trusted: texts are read only up to the end of the output buffer,
// the memory size must be a plain decimal number no larger than MAX_MEMORY, and reads and writes
// never pass the end of the card memory.
class CSmartCardDevice
{
public:
    static constexpr size_t BUFFER_SIZE = 2048;
    static constexpr size_t MAX_COMMAND = 255;
    // Larger memory sizes are taken as a failed size query.
    static constexpr uint32_t MAX_MEMORY = 16 * 1024 * 1024;

    // Waits the given number of milliseconds (the pauses the reader needs between steps).
    using Wait = std::function<void(unsigned milliseconds)>;

    // `libraryPath` names the driver library; empty: $DEVADIRE_SCARD_LIBRARY when set, else
    // libscard32.so in the program's folder, else libscard32.so from the library path.
    explicit CSmartCardDevice(platform::IUserInterface& ui, std::string libraryPath = {}, Wait wait = {});
    ~CSmartCardDevice();
    CSmartCardDevice(const CSmartCardDevice&) = delete;
    CSmartCardDevice& operator=(const CSmartCardDevice&) = delete;

    // Loads the driver and selects a reader, asking to search the serial ports when the driver
    // reports none. Runs once; Open runs it when it has not run.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }
    bool HasDriver() const { return m_command != nullptr; }

    // The card's state (CardStatus).
    int32_t QueryStatus();

    // Locks the card for this application when needed, reads its memory size and keys the
    // cipher with `password`, which is wiped afterwards. CardStatus::READY on success.
    int32_t Open(SecretString password);
    // Resets and unlocks the card when one is open.
    void Close();

    // Reads up to `count` bytes from the position, never past the end of the card memory.
    // Returns the bytes read (0 when the card is not open or the read failed).
    size_t Read(void* buffer, size_t count);
    // Writes `length` bytes at the position. False, with nothing written, when the card is not
    // open, the bytes do not fit before the end of the card memory, or the driver refuses them.
    bool Write(const void* data, size_t length);

    uint32_t MemorySize() const { return m_memorySize; }
    uint32_t Position() const { return m_position; }
    // Moves the position; false (and no move) past the end of the card memory.
    bool SetPosition(uint32_t position);
    // The result of the last driver command (0: success).
    int32_t LastResult() const { return m_lastResult; }
    // The library that was loaded, or the reason it was not.
    const std::string& LibraryDescription() const { return m_libraryDescription; }

private:
    // Sends one command with the current input; the text output is in m_output.
    int32_t Send(const std::string& command);
    int32_t SendRaw(const std::string& command, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                    uint32_t outputSize);
    std::string OutputText() const;
    bool LoadLibrary();
    void Pause(unsigned milliseconds);

    platform::IUserInterface& m_ui;
    std::string m_libraryPath;
    std::string m_libraryDescription;
    Wait m_wait;
    platform::SharedLibrary m_library;
    SCardCommandFunction m_command = nullptr;
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_output;
    int32_t m_lastResult = 0;
    int32_t m_status = 0;
    uint32_t m_memorySize = 0;
    uint32_t m_position = 0;
    CStreamCipher m_cipher;
    bool m_initialised = false;
};

// Writes through an open card device; refuses bytes that do not fit.
class CardSink final : public IPayloadSink
{
public:
    explicit CardSink(CSmartCardDevice& device)
        : m_device(device)
    { }
    bool Write(const void* bytes, size_t count) override { return m_device.Write(bytes, count); }

private:
    CSmartCardDevice& m_device;
};

} // namespace devadire
