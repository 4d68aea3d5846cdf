// Throughput of the engine's hot paths: the keystream, SHA-1 (each kernel beside OpenSSL's on a
// 400 MB buffer), and hiding and reading 1 MB in a 24-bit bitmap.

#include "engine/CCryptedCarrier.h"
#include "engine/CSha1.h"
#include "engine/CStreamCipher.h"
#include "engine/Fingerprint.h"
#include "platform/Wipe.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <vector>

using namespace devadire;

// Times the classic cipher over a buffer of the argument's size, 1 MiB. The cipher is keyed once
// outside the loop, so each iteration continues the same keystream over what the previous one
// produced; only the throughput is of interest, not the bytes.
static void BM_Keystream(benchmark::State& state)
{
    CStreamCipher cipher;
    cipher.SetKey("benchmark");
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        cipher.CryptBuffer(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    // Bytes per run are iterations times the argument: 100 iterations of 1 << 20 give 104,857,600
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Keystream)->Arg(1 << 20);

// Three passes over a payload piece, as every plain-text buffer gets before it is released.
static void BM_WipePiece(benchmark::State& state)
{
    // The 0x5A fill only sets the first pass's input; later iterations wipe whatever the previous
    // one left.
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        WipeBuffer(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Two sizes are timed: one 10000-byte piece, and 1 MiB, so the per-byte rate can be seen without
// the per-call cost.
BENCHMARK(BM_WipePiece)->Arg(10000)->Arg(1 << 20);

namespace {

constexpr int64_t SHA1_BUFFER_SIZE = 400'000'000;

const std::vector<uint8_t>& sha1Buffer()
{
    // Built once, on the first call, and shared by the SHA-1, OpenSSL and file benchmarks, so
    // whichever runs first pays for filling 400 MB, outside its timed loop. Initialising a
    // function-local static is thread-safe from C++11 on.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> filled(SHA1_BUFFER_SIZE);
        uint32_t value = 1;
        for (auto& byte : filled) {
            // Linear congruential step; uint32_t arithmetic wraps modulo 2^32. Only the top byte
            // is kept, because with an odd multiplier and an odd increment the lowest bit just
            // alternates from one value to the next.
            value = value * 1664525 + 1013904223;
            byte = static_cast<uint8_t>(value >> 24);
        }
        return filled;
    }();
    return bytes;
}

} // namespace

// Argument 0: the portable code, 1: the processor's SHA instructions (skipped where absent).
static void BM_Sha1(benchmark::State& state)
{
    // Any nonzero argument selects the SHA-extension kernel; only 0 and 1 are registered.
    const Sha1Kernel kernel = state.range(0) == 0 ? Sha1Kernel::Portable : Sha1Kernel::ShaExtensions;
    if (!CSha1::KernelAvailable(kernel)) {
        state.SkipWithError("this processor has no SHA extensions");
        return;
    }
    const std::vector<uint8_t>& bytes = sha1Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(CSha1::Hash(bytes.data(), bytes.size(), kernel));
    state.SetBytesProcessed(int64_t(state.iterations()) * SHA1_BUFFER_SIZE);
}
// Milliseconds of wall-clock time, the same settings as the OpenSSL rows, so the two can be
// compared directly.
BENCHMARK(BM_Sha1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenSslSha1(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = sha1Buffer();
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        // SHA1 writes into digest and returns it; ClobberMemory makes that store count as
        // observed, so the call cannot be dropped.
        benchmark::DoNotOptimize(SHA1(bytes.data(), bytes.size(), digest));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SHA1_BUFFER_SIZE);
}
BENCHMARK(BM_OpenSslSha1)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The 400 MB buffer as a file, written once per run; it stays in the page cache.
struct Sha1File
{
    // The whole 400 MB buffer is copied into a temporary string for writeFile, so construction
    // briefly holds a second copy. The body runs after both members are initialised.
    Sha1File() { test::writeFile(path, std::string(sha1Buffer().begin(), sha1Buffer().end())); }

    // folder must stay declared before path: members are initialised in declaration order, and
    // path's initialiser calls folder.file.
    test::TempFolder folder;
    std::string path = folder.file("sha1.dat");
};

const Sha1File& sha1File()
{
    // Constructed on first use and kept until the program exits, so the file is written once
    // however many benchmarks read it.
    static const Sha1File file;
    return file;
}

} // namespace

// A file's fingerprint (its name and content through SHA-1, read in the engine's chunks) beside
// OpenSSL hashing the same file read in 64 KiB blocks, as sha1sum does.
static void BM_FingerprintFile(benchmark::State& state)
{
    const std::string& path = sha1File().path;
    for (auto _ : state) {
        if (!ComputeFingerprint(path))
            state.SkipWithError("the fingerprint failed");
    }
    // The file's name is hashed too, but the throughput counts only the 400 MB of content.
    state.SetBytesProcessed(int64_t(state.iterations()) * SHA1_BUFFER_SIZE);
}
BENCHMARK(BM_FingerprintFile)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OpenSslSha1File(benchmark::State& state)
{
    const std::string& path = sha1File().path;
    std::vector<unsigned char> block(64 * 1024);
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        // The file is opened and a fresh digest context made in every iteration, so open and setup
        // costs fall inside the timing, as they do in the fingerprint run.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        if (!file || !context || EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1)
            state.SkipWithError("cannot start hashing the file");
        // got is assigned in the condition; the loop ends at end of file or on a read error (fread
        // returns 0), and does not run at all when the open or the context creation failed.
        for (size_t got; file && context && (got = std::fread(block.data(), 1, block.size(), file)) > 0;)
            EVP_DigestUpdate(context, block.data(), got);
        unsigned int length = 0;
        if (context)
            EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SHA1_BUFFER_SIZE);
}
BENCHMARK(BM_OpenSslSha1File)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

constexpr size_t MEGABYTE = 1 << 20;

// A 24-bit bitmap just large enough for 1 MB of data at spread 1.
std::string bitmapForOneMegabyte()
{
    int width = 1024;
    // Worked: 1 MiB plus 6 bytes is 8,388,656 bits; a 1024-pixel row holds 3072 colour bytes at
    // one bit each, so 8,388,656 / 3072 gives 2730 whole rows, and 2 more take the remainder and
    // leave slack: height 2732.
    int height = static_cast<int>((MEGABYTE + 6) * 8 / (width * 3)) + 2;
    return test::makeBitmap(24, width, height);
}

} // namespace

static void BM_HideOneMegabyteInBitmap(benchmark::State& state)
{
    test::TempFolder folder;
    std::string path = folder.file("carrier.bmp");
    std::string original = bitmapForOneMegabyte();
    std::string data(MEGABYTE, 'd');
    for (auto _ : state) {
        // Hiding rewrites the carrier in place, so the clean bitmap is restored before every
        // iteration while the timer is paused.
        state.PauseTiming();
        test::writeFile(path, original);
        state.ResumeTiming();
        CCryptedCarrier carrier;
        // The payload length, 1 MiB, is given on opening; the loop below then writes exactly that
        // many bytes.
        if (!carrier.Open(path, OpenMode::Write, {}, "pw", static_cast<int64_t>(data.size()), true))
            state.SkipWithError("open failed");
        // Written in 10000-byte pieces: 104 full ones and a last one of 8576 bytes (1,048,576 =
        // 104 × 10000 + 8576).
        for (size_t at = 0; at < data.size(); at += 10000)
            (void)carrier.Write(data.data() + at, std::min<size_t>(10000, data.size() - at));
        // Close completes the hide, so its cost is part of the timing.
        if (!carrier.Close())
            state.SkipWithError("close failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
}
BENCHMARK(BM_HideOneMegabyteInBitmap)->Unit(benchmark::kMillisecond);

static void BM_ReadOneMegabyteFromBitmap(benchmark::State& state)
{
    test::TempFolder folder;
    std::string path = folder.file("carrier.bmp");
    test::writeFile(path, bitmapForOneMegabyte());
    std::string data(MEGABYTE, 'd');
    {
        CCryptedCarrier carrier;
        if (!carrier.Open(path, OpenMode::Write, {}, "pw", static_cast<int64_t>(data.size()), true)
            || !carrier.Write(data.data(), data.size()) || !carrier.Close()) {
            state.SkipWithError("preparing the carrier failed");
            return;
        }
    }
    std::vector<char> buffer(10000);
    for (auto _ : state) {
        CCryptedCarrier carrier;
        // No length is passed on reading; Remaining() below reports what is left after opening.
        if (!carrier.Open(path, OpenMode::Read, {}, "pw", LENGTH_NOT_GIVEN, true))
            state.SkipWithError("open failed");
        // Reads at most 10000 bytes per call until Remaining() reaches zero.
        while (carrier.Remaining() > 0)
            carrier.Read(buffer.data(), buffer.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
}
BENCHMARK(BM_ReadOneMegabyteFromBitmap)->Unit(benchmark::kMillisecond);
