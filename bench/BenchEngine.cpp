// Throughput of the engine's hot paths: the keystream, SHA-1, and hiding and reading 1 MB in a
// 24-bit bitmap.

#include "engine/CCryptedCarrier.h"
#include "engine/CSha1.h"
#include "engine/CStreamCipher.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace devadire;

static void BM_Keystream(benchmark::State& state)
{
    CStreamCipher cipher;
    cipher.SetKey("benchmark");
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        cipher.CryptBuffer(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Keystream)->Arg(1 << 20);

static void BM_Sha1(benchmark::State& state)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(CSha1::Hash(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1)->Arg(1 << 20);

namespace {

constexpr size_t MEGABYTE = 1 << 20;

// A 24-bit bitmap just large enough for 1 MB of data at spread 1.
std::string bitmapForOneMegabyte()
{
    int width = 1024;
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
        state.PauseTiming();
        test::writeFile(path, original);
        state.ResumeTiming();
        CCryptedCarrier carrier;
        if (!carrier.Open(path, OpenMode::Write, {}, "pw", static_cast<int64_t>(data.size()), true))
            state.SkipWithError("open failed");
        for (size_t at = 0; at < data.size(); at += 10000)
            (void)carrier.Write(data.data() + at, std::min<size_t>(10000, data.size() - at));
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
        if (!carrier.Open(path, OpenMode::Read, {}, "pw", LENGTH_NOT_GIVEN, true))
            state.SkipWithError("open failed");
        while (carrier.Remaining() > 0)
            carrier.Read(buffer.data(), buffer.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
}
BENCHMARK(BM_ReadOneMegabyteFromBitmap)->Unit(benchmark::kMillisecond);
