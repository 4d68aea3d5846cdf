#include "engine/OrderedPool.h"
#include "engine/PieceCodec.h"

#include "tests/engine/PieceSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace devadire;
using test::sampleBytes;
using test::SampleKind;

namespace {

struct Packed
{
    size_t index = 0;
    PieceStatus status = PieceStatus::Ok;
    std::vector<uint8_t> bytes;
};

// Splits `plain` into pieces, packs them on the pool and inflates them on the pool again, taking
// results in order as the payload writer and reader do.
std::vector<uint8_t> packAndInflate(OrderedPool<Packed>& pool, const std::vector<uint8_t>& plain)
{
    std::vector<std::vector<uint8_t>> packedPieces;
    auto takePacked = [&] {
        Packed packed = pool.Next();
        EXPECT_EQ(packed.index, packedPieces.size());
        EXPECT_EQ(packed.status, PieceStatus::Ok);
        packedPieces.push_back(std::move(packed.bytes));
    };
    for (size_t at = 0, index = 0; at < plain.size(); at += PIECE_PLAIN_LIMIT, ++index) {
        if (pool.Full())
            takePacked();
        const size_t length = std::min(PIECE_PLAIN_LIMIT, plain.size() - at);
        pool.Submit([&plain, at, length, index] {
            // Later pieces tend to finish first, so that the order has to be restored.
            std::this_thread::sleep_for(std::chrono::microseconds(index % 3 == 0 ? 300 : 0));
            Packed packed{index, PieceStatus::Ok, std::vector<uint8_t>(PIECE_PACKED_LIMIT)};
            PieceOutcome outcome = CompressPiece(plain.data() + at, length, packed.bytes.data(), packed.bytes.size());
            packed.status = outcome.status;
            packed.bytes.resize(outcome.length);
            return packed;
        });
    }
    while (!pool.Empty())
        takePacked();

    std::vector<uint8_t> restored;
    auto takePlain = [&](size_t expectedIndex) {
        Packed piece = pool.Next();
        EXPECT_EQ(piece.index, expectedIndex);
        EXPECT_EQ(piece.status, PieceStatus::Ok);
        restored.insert(restored.end(), piece.bytes.begin(), piece.bytes.end());
    };
    size_t taken = 0;
    for (size_t index = 0; index < packedPieces.size(); ++index) {
        if (pool.Full())
            takePlain(taken++);
        pool.Submit([&packedPieces, index] {
            std::this_thread::sleep_for(std::chrono::microseconds(index % 4 == 0 ? 300 : 0));
            const std::vector<uint8_t>& packed = packedPieces[index];
            Packed piece{index, PieceStatus::Ok, std::vector<uint8_t>(PIECE_PLAIN_LIMIT)};
            PieceOutcome outcome = InflatePiece(packed.data(), packed.size(), piece.bytes.data(), piece.bytes.size());
            piece.status = outcome.status;
            piece.bytes.resize(outcome.length);
            return piece;
        });
    }
    while (!pool.Empty())
        takePlain(taken++);
    return restored;
}

} // namespace

TEST(OrderedPool, KeepsPieceOrderForEveryFileSize)
{
    struct Case
    {
        size_t length;
        SampleKind kind;
    };
    const Case cases[] = {
        {0, SampleKind::Text},
        {1, SampleKind::Random},
        {PIECE_PLAIN_LIMIT, SampleKind::Text},
        {PIECE_PLAIN_LIMIT + 1, SampleKind::Random},
        {57 * PIECE_PLAIN_LIMIT + 123, SampleKind::Text}, // many pieces, a short last one
    };
    // One thread with a window of one is the sequential case; more threads than cores and a
    // window wider than the threads make the pieces overtake each other.
    for (size_t threads : {1u, 4u}) {
        OrderedPool<Packed> pool(threads, threads == 1 ? 1 : 7);
        for (const Case& c : cases) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", length " + std::to_string(c.length));
            const std::vector<uint8_t> plain = sampleBytes(c.kind, c.length, static_cast<unsigned>(c.length));
            EXPECT_EQ(packAndInflate(pool, plain), plain);
        }
    }
}

// A failing job's result comes back in its place, after every earlier result and before any
// later one; the caller stops there and the pool goes away with jobs still queued or running.
TEST(OrderedPool, ErrorSurfacesInOrderAndStopsCleanly)
{
    constexpr size_t FAILING = 5;
    std::atomic<size_t> started{0};
    std::vector<size_t> seen;
    {
        OrderedPool<Packed> pool(3, 6);
        for (size_t index = 0;; ++index) {
            if (pool.Full()) {
                Packed result = pool.Next();
                if (result.status != PieceStatus::Ok)
                    break;
                seen.push_back(result.index);
            }
            pool.Submit([index, &started] {
                ++started;
                std::this_thread::sleep_for(std::chrono::microseconds(index == FAILING ? 0 : 500));
                return Packed{index, index == FAILING ? PieceStatus::Damaged : PieceStatus::Ok, {}};
            });
        }
    }
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2, 3, 4}));
    // The window bounds the work done past the failure.
    EXPECT_LE(started.load(), FAILING + 1 + 6);
}

TEST(OrderedPool, ExceptionIsRethrownInItsPlace)
{
    OrderedPool<int> pool(2, 4);
    for (int index = 0; index < 4; ++index) {
        pool.Submit([index]() -> int {
            if (index == 2)
                throw std::runtime_error("job failed");
            return index;
        });
    }
    EXPECT_EQ(pool.Next(), 0);
    EXPECT_EQ(pool.Next(), 1);
    EXPECT_THROW((void)pool.Next(), std::runtime_error);
    EXPECT_EQ(pool.Next(), 3);
    EXPECT_TRUE(pool.Empty());
}

TEST(OrderedPool, DefaultSizesAndMoveOnlyJobs)
{
    OrderedPool<int> pool;
    EXPECT_EQ(pool.ThreadCount(), WorkerThreads::HardwareThreads());
    EXPECT_GE(pool.ThreadCount(), 1u);
    EXPECT_EQ(pool.Window(), 2 * pool.ThreadCount());
    for (size_t index = 0; index < pool.Window(); ++index)
        pool.Submit([value = std::make_unique<int>(static_cast<int>(index))] { return *value; });
    EXPECT_TRUE(pool.Full());
    for (size_t index = 0; index < pool.Window(); ++index)
        EXPECT_EQ(pool.Next(), static_cast<int>(index));
}
