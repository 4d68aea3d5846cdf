// The cost of the modern protection: one key derivation with the parameters new files get, and
// the sealed stream's throughput beside the classic cipher's on the same bytes.

#include "engine/CStreamCipher.h"
#include "seal/SealedStream.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace devadire;

namespace {

constexpr size_t STREAM_SIZE = 64u << 20;

class DiscardingSink final : public IByteSink
{
public:
    bool Write(const void*, size_t count) override
    {
        m_count += count;
        return true;
    }
    size_t m_count = 0;
};

void BM_DeriveKeyDefault(benchmark::State& state)
{
    const std::array<uint8_t, KDF_SALT_SIZE> salt{};
    for (auto _ : state) {
        DerivedKey key;
        if (DeriveKey("bench password", salt.data(), KDF_DEFAULT, key).isError())
            state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(key.data());
    }
    state.counters["passes"] = KDF_DEFAULT.passes;
    state.counters["MiB"] = KDF_DEFAULT.memoryKiB / 1024;
}
BENCHMARK(BM_DeriveKeyDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Chunking and authenticated encryption only: the derivation is replaced by a fixed key.
void BM_SealedStream(benchmark::State& state)
{
    const std::vector<uint8_t> plain(4096, 0x5A);
    KeyDeriver fixed
        = [](const std::string&, const uint8_t*, const KdfParameters&, DerivedKey&) -> ErrorOr<void> { return {}; };
    for (auto _ : state) {
        DiscardingSink sink;
        auto writer = SealedWriter::Create(sink, "", KDF_MINIMUM, fixed);
        for (size_t done = 0; done < STREAM_SIZE; done += plain.size())
            (void)writer.value()->Write(plain.data(), plain.size());
        (void)writer.value()->Finish();
        benchmark::DoNotOptimize(sink.m_count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * STREAM_SIZE));
}
BENCHMARK(BM_SealedStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClassicCipher(benchmark::State& state)
{
    std::vector<uint8_t> bytes(4096, 0x5A);
    for (auto _ : state) {
        CStreamCipher cipher;
        cipher.SetKey("bench password");
        for (size_t done = 0; done < STREAM_SIZE; done += bytes.size())
            for (uint8_t& byte : bytes)
                cipher.Crypt(byte);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * STREAM_SIZE));
}
BENCHMARK(BM_ClassicCipher)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
