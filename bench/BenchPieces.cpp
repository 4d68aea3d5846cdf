// Packing and inflating 10000-byte payload pieces: zlib at level 6 (what the format has always
// used) beside the piece codec, on the three kinds of data a payload mostly holds, and the codec
// on the ordered pool with one thread per core. The "ratio" counter is packed size over plain size.

#include "engine/OrderedPool.h"
#include "engine/PieceCodec.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace devadire;

namespace {

// Each sample is 8,000,000 bytes; the piece loops read a full PIECE_PLAIN_LIMIT at every step, so
// this size must stay a multiple of it.
constexpr size_t SAMPLE_SIZE = 8'000'000;
constexpr int ZLIB_LEVEL = 6;

// Kind values serve as benchmark arguments and as indexes into the samples and label arrays, so
// their order must match those arrays.
enum Kind { Words, Source, Random, Zeros };
enum Codec { Zlib, Pieces };

// Words: the text of the document benchmark, a few words repeated. Source: this project's C++
// files, as real text. Random: what already compressed files look like.
std::vector<uint8_t> makeSample(Kind kind)
{
    // Zeros needs no branch, as the vector starts zero-filled. The fixed seed 7 gives every run
    // the same words and random bytes.
    std::vector<uint8_t> bytes(SAMPLE_SIZE, 0);
    std::mt19937 random(7);
    if (kind == Words) {
        const char* words[] = {"meadow", "river ", "letter", "winter", "garden", "window", "silver", "lantern"};
        // Each word is 6 bytes ("river " carries its own space) plus a separator, hence the step
        // of 7; the bound leaves a short zero tail at the end.
        for (size_t at = 0; at + 8 <= bytes.size(); at += 7) {
            const char* word = words[random() % 8];
            std::copy(word, word + 6, bytes.begin() + static_cast<std::ptrdiff_t>(at));
            // About one separator in nine is a newline, the others spaces.
            bytes[at + 6] = (random() % 9 == 0) ? '\n' : ' ';
        }
    } else if (kind == Source) {
        std::string text;
        // Only .cpp files directly inside these folders under DEVADIRE_SOURCE_DIR are read; a
        // folder that cannot be opened is passed over.
        for (const char* folder : {"engine", "keyagree", "platform", "values", "shred", "passwords", "cli"}) {
            const std::string path = std::string(DEVADIRE_SOURCE_DIR) + "/" + folder;
            DIR* directory = ::opendir(path.c_str());
            for (dirent* entry = directory ? ::readdir(directory) : nullptr; entry; entry = ::readdir(directory)) {
                const std::string name = entry->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0) {
                    std::ifstream file(path + "/" + name, std::ios::binary);
                    std::ostringstream content;
                    content << file.rdbuf();
                    text += content.str();
                }
            }
            if (directory)
                ::closedir(directory);
        }
        // The gathered text is repeated cyclically to fill all 8,000,000 bytes; if no file was
        // found, the sample stays all zero.
        for (size_t at = 0; !text.empty() && at < bytes.size(); ++at)
            bytes[at] = static_cast<uint8_t>(text[at % text.size()]);
    } else if (kind == Random) {
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

const std::vector<uint8_t>& sample(Kind kind)
{
    // All four samples, 32 MB together, are built on the first call and kept; the array order
    // matches Kind.
    static const std::vector<uint8_t> samples[]
        = {makeSample(Words), makeSample(Source), makeSample(Random), makeSample(Zeros)};
    return samples[kind];
}

size_t compressOne(Codec codec, const uint8_t* plain, size_t length, uint8_t* packed)
{
    if (codec == Zlib) {
        // On entry packedLength is the room in packed, and compress2 replaces it with the packed
        // size. Output that does not fit fails and yields 0, the same failure value as the codec
        // path.
        uLongf packedLength = PIECE_PACKED_LIMIT;
        return ::compress2(packed, &packedLength, plain, length, ZLIB_LEVEL) == Z_OK ? packedLength : 0;
    }
    PieceOutcome outcome = CompressPiece(plain, length, packed, PIECE_PACKED_LIMIT);
    return outcome ? outcome.length : 0;
}

// The sample cut into pieces and packed by zlib, for the inflation runs.
std::vector<std::vector<uint8_t>> packedPieces(Kind kind)
{
    const std::vector<uint8_t>& plain = sample(kind);
    std::vector<std::vector<uint8_t>> pieces;
    // Pieces are packed by zlib whichever codec later inflates them, so both codec rows of a kind
    // get the same input bytes.
    for (size_t at = 0; at < plain.size(); at += PIECE_PLAIN_LIMIT) {
        std::vector<uint8_t> packed(PIECE_PACKED_LIMIT);
        // The resize trims to the packed size; a piece that failed becomes empty.
        packed.resize(compressOne(Zlib, plain.data() + at, PIECE_PLAIN_LIMIT, packed.data()));
        pieces.push_back(std::move(packed));
    }
    return pieces;
}

void setLabels(benchmark::State& state)
{
    static const char* kinds[] = {"words", "source", "random", "zeros"};
    // Example: arguments (2, 1) give the label "random codec".
    state.SetLabel(std::string(kinds[state.range(0)]) + (state.range(1) == Zlib ? " zlib" : " codec"));
}

} // namespace

// Arguments: kind, codec.
static void BM_CompressPieces(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto codec = static_cast<Codec>(state.range(1));
    const std::vector<uint8_t>& plain = sample(kind);
    std::vector<uint8_t> packed(PIECE_PACKED_LIMIT);
    size_t packedTotal = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counters below describe one pass over the sample, not a
        // sum over all iterations.
        packedTotal = 0;
        for (size_t at = 0; at < plain.size(); at += PIECE_PLAIN_LIMIT) {
            const size_t length = compressOne(codec, plain.data() + at, PIECE_PLAIN_LIMIT, packed.data());
            if (length == 0)
                state.SkipWithError("a piece did not compress");
            packedTotal += length;
        }
    }
    setLabels(state);
    state.counters["packed"] = double(packedTotal);
    // Example: 2,000,000 packed bytes from the 8,000,000-byte sample give a ratio of 0.25.
    state.counters["ratio"] = double(packedTotal) / double(plain.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_CompressPieces)
    ->ArgsProduct({{Words, Source, Random, Zeros}, {Zlib, Pieces}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_InflatePieces(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto codec = static_cast<Codec>(state.range(1));
    // Built before the loop, so the zlib packing is not timed.
    const std::vector<std::vector<uint8_t>> pieces = packedPieces(kind);
    std::vector<uint8_t> plain(PIECE_PLAIN_LIMIT);
    for (auto _ : state) {
        for (const auto& piece : pieces) {
            size_t length = 0;
            if (codec == Zlib) {
                uLongf plainLength = PIECE_PLAIN_LIMIT;
                if (::uncompress(plain.data(), &plainLength, piece.data(), piece.size()) == Z_OK)
                    length = plainLength;
            } else {
                PieceOutcome outcome = InflatePiece(piece.data(), piece.size(), plain.data(), plain.size());
                length = outcome.length;
            }
            // Every piece must come back at exactly the full piece size.
            if (length != PIECE_PLAIN_LIMIT)
                state.SkipWithError("a piece did not inflate");
        }
    }
    setLabels(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pieces.size() * PIECE_PLAIN_LIMIT));
}
BENCHMARK(BM_InflatePieces)
    ->ArgsProduct({{Words, Source, Random, Zeros}, {Zlib, Pieces}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The codec on an OrderedPool with one thread per core, results taken in order.
static void BM_CompressPiecesOnPool(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const std::vector<uint8_t>& plain = sample(kind);
    OrderedPool<size_t> pool;
    for (auto _ : state) {
        size_t packedTotal = 0;
        // Takes the oldest outstanding result; a length of zero means that piece did not compress.
        auto take = [&] {
            const size_t length = pool.Next();
            if (length == 0)
                state.SkipWithError("a piece did not compress");
            packedTotal += length;
        };
        for (size_t at = 0; at < plain.size(); at += PIECE_PLAIN_LIMIT) {
            // When the pool holds as much pending work as it allows, one result is taken first,
            // which bounds the pieces in flight.
            if (pool.Full())
                take();
            // at is captured by value because the loop variable moves on before the task runs;
            // plain outlives every task because the pool is drained before the iteration ends.
            pool.Submit([&plain, at] {
                // Each task packs into its own stack buffer; only the length is returned and kept.
                uint8_t packed[PIECE_PACKED_LIMIT];
                return compressOne(Pieces, plain.data() + at, PIECE_PLAIN_LIMIT, packed);
            });
        }
        // Drains the rest in order, so no result spills into the next iteration.
        while (!pool.Empty())
            take();
        benchmark::DoNotOptimize(packedTotal);
    }
    state.SetLabel(std::to_string(pool.ThreadCount()) + " threads");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
// DenseRange(Words, Zeros) registers one run per kind, with arguments 0 to 3.
BENCHMARK(BM_CompressPiecesOnPool)->DenseRange(Words, Zeros)->Unit(benchmark::kMillisecond)->UseRealTime();
