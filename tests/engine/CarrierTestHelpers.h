/*
 * Test helpers for CCryptedCarrier. Recorder keeps every engine notice and answers questions from
 * a queue. writeStream and readStream move a whole buffer through a carrier in fixed-size pieces,
 * capacityOf opens a file only to ask its capacity, and patternData makes repeatable bytes.
 */
#pragma once

#include "engine/CCryptedCarrier.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace devadire::test {

// Records every notice the engine sends and answers questions from a script (0 when empty).
struct Recorder
{
    struct Entry
    {
        int32_t kind;
        int64_t first;
        int64_t second;
        std::string password;
        std::string path;
    };
    std::vector<Entry> notices;
    std::deque<int32_t> answers;

    // The lambda captures this, so the Recorder must outlive any carrier it is given to. Only a
    // MESSAGE whose second field equals QUESTION_FLAGS takes an answer from the queue. Every other
    // notice, and any question once the queue is empty, gets 0.
    EngineCallback callback()
    {
        return [this](const EngineNotice& notice) {
            notices.push_back(
                {notice.kind, notice.first, notice.second, std::string(notice.password), std::string(notice.path)});
            if (notice.kind == EngineKind::MESSAGE && notice.second == QUESTION_FLAGS && !answers.empty()) {
                int32_t answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return 0;
        };
    }

    // The message codes (kind 2) in order.
    std::vector<int64_t> messages() const
    {
        std::vector<int64_t> codes;
        for (const auto& entry : notices)
            if (entry.kind == EngineKind::MESSAGE)
                codes.push_back(entry.first);
        return codes;
    }
    bool sawKind(int32_t kind) const
    {
        for (const auto& entry : notices)
            if (entry.kind == kind)
                return true;
        return false;
    }
};

// Gives the exact length when opening and stops at the first failed Open or Write. With 2500 bytes
// and a piece of 1000, it writes 1000, 1000 and then 500 bytes.
inline bool writeStream(const std::string& path, const std::string& password, const std::string& data,
                        Recorder* recorder = nullptr, bool withHeader = true, size_t piece = 1000)
{
    CCryptedCarrier carrier;
    if (!carrier.Open(path, OpenMode::Write, recorder ? recorder->callback() : EngineCallback(), password,
                      static_cast<int64_t>(data.size()), withHeader))
        return false;
    for (size_t at = 0; at < data.size(); at += piece) {
        if (!carrier.Write(data.data() + at, std::min(piece, data.size() - at)))
            return false;
    }
    return carrier.Close();
}

// The buffer is sized from Remaining() after Open and filled in pieces of at most piece bytes. It
// returns nullopt only when Open fails.
inline std::optional<std::string> readStream(const std::string& path, const std::string& password,
                                             Recorder* recorder = nullptr, bool withHeader = true,
                                             int64_t length = LENGTH_NOT_GIVEN, size_t piece = 1000)
{
    CCryptedCarrier carrier;
    if (!carrier.Open(path, OpenMode::Read, recorder ? recorder->callback() : EngineCallback(), password, length,
                      withHeader))
        return std::nullopt;
    std::string data(carrier.Remaining(), '\0');
    for (size_t at = 0; at < data.size(); at += piece) {
        size_t count = std::min(piece, data.size() - at);
        carrier.Read(data.data() + at, count);
    }
    return data;
}

// Returns 0 when Open fails, so a 0 result cannot tell a failed open from an empty capacity.
inline uint32_t capacityOf(const std::string& path, bool withHeader = true)
{
    CCryptedCarrier carrier;
    if (!carrier.Open(path, OpenMode::Capacity, EngineCallback(), "KZ", LENGTH_NOT_GIVEN, withHeader))
        return 0;
    return carrier.Capacity();
}

// A linear congruential step: each byte is bits 16 to 23 of the updated state. The same seed
// always gives the same bytes, and a shorter result is a prefix of a longer one.
inline std::string patternData(size_t size, uint32_t seed = 1)
{
    std::string data(size, '\0');
    for (size_t index = 0; index < size; ++index) {
        seed = seed * 1103515245u + 12345u;
        data[index] = static_cast<char>(seed >> 16);
    }
    return data;
}

} // namespace devadire::test
