// The PKEx payloads. The first byte picks the payload (the starting side's key block, or the
// answer with its check byte) and where it comes from: either the rest of the input is a carrier
// file as received, or it is the payload itself, hidden in a fresh sound carrier with the fixed
// carrier settings first, so that every partner key reaches the agreement.

#include "fuzz/FuzzSupport.h"
#include "keyagree/PkexCarrier.h"
#include "passwords/EntryTags.h"
#include "platform/ScriptedUserInterface.h"
#include "tests/support/CarrierMaker.h"

#include <algorithm>

namespace {

using namespace devadire;

constexpr const char* PRIVATE_KEY = "3F2A9C17E5B4D08162A7F3C9E1D5B8046A2C7E9F1B3D5A7C9E0F2468ACE13579";

bool hidePayload(const std::string& path, const uint8_t* data, size_t size, bool withCheckByte)
{
    uint8_t payload[PKEX_ANSWER_PAYLOAD_SIZE] = {};
    const size_t payloadSize = withCheckByte ? PKEX_ANSWER_PAYLOAD_SIZE : PKEX_START_PAYLOAD_SIZE;
    std::copy(data, data + std::min(size, payloadSize), payload);
    CCryptedCarrier carrier;
    bool written = OpenPkexCarrier(carrier, path, OpenMode::Write, payloadSize, false, fuzz::AnswerYes());
    if (withCheckByte)
        written = written && carrier.Write(payload, 1) && carrier.Write(payload + 1, KEY_BLOCK_SIZE);
    else
        written = written && carrier.Write(payload, KEY_BLOCK_SIZE);
    return carrier.Close() && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool expectCheckByte = (data[0] & 1) != 0;
    const bool asPayload = (data[0] & 2) != 0;
    fuzz::ClearScratch();

    std::string path;
    if (asPayload) {
        const std::string wav = test::makeWav(16, 1, 24000);
        path = fuzz::WriteScratchFile("carrier.wav", reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
        fuzz::Check(hidePayload(path, data + 1, size - 1, expectCheckByte), "a payload cannot be hidden");
    } else {
        static const char* const names[] = {"received.wav", "received.bmp", "received.txt", "received.voc"};
        path = fuzz::WriteScratchFile(names[(data[0] >> 2) % 4], data + 1, size - 1);
    }

    platform::ScriptedUserInterface ui;
    PkexServices services{ui, fuzz::AnswerYes()};
    CValueSet entry;
    const bool agreed = AgreeFromCarrier(services, PRIVATE_KEY, entry, ReceivedCarrier{path, {}}, expectCheckByte);
    fuzz::Check(agreed == !entry.GetText(EntryTag::PASSWORD).empty(), "the session password and the result disagree");
    return 0;
}
