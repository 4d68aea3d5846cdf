// The cost of the modern protection: one key derivation with the parameters new files get, the
// sealed stream's throughput beside the classic cipher's on the same bytes, and saving the 200 MiB
// mixed folder into a classic container (with its integrity record) and into a sealed one. Both
// saves compress every piece once and derive one key; the classic save's payload length is found
// before the timing, as its stream header needs it first.

#include "engine/CCryptedCarrier.h"
#include "engine/CStreamCipher.h"
#include "engine/ProtectedPayload.h"
#include "engine/SealedContainer.h"
#include "seal/SealedStream.h"
#include "tests/support/MixedFolder.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace devadire;

namespace {

// 64 MiB goes through each stream benchmark, as 16,384 writes of 4096 bytes.
constexpr size_t STREAM_SIZE = 64u << 20;
constexpr const char* PASSWORD = "bench password";

// Accepts and counts every byte, so the sealed stream's output costs no I/O; the count gives
// DoNotOptimize a value that depends on the writes.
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
    // A constant salt; only the time of one derivation is measured.
    const std::array<uint8_t, KDF_SALT_SIZE> salt{};
    for (auto _ : state) {
        DerivedKey key;
        if (DeriveKey("bench password", salt.data(), KDF_DEFAULT, key).isError())
            state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(key.data());
    }
    // The counters report the parameters that were timed: passes, and memory in MiB (memoryKiB /
    // 1024).
    state.counters["passes"] = KDF_DEFAULT.passes;
    state.counters["MiB"] = KDF_DEFAULT.memoryKiB / 1024;
}
BENCHMARK(BM_DeriveKeyDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Chunking and authenticated encryption only: the derivation is replaced by a fixed key.
void BM_SealedStream(benchmark::State& state)
{
    const std::vector<uint8_t> plain(4096, 0x5A);
    // This deriver reports success without doing any work, which keeps key derivation out of the
    // measurement.
    KeyDeriver fixed
        = [](const std::string&, const uint8_t*, const KdfParameters&, DerivedKey&) -> ErrorOr<void> { return {}; };
    for (auto _ : state) {
        DiscardingSink sink;
        // The empty password and the minimum parameters are ignored by the fixed deriver;
        // writer.value() assumes that creation succeeded.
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
        // The cipher is created and keyed inside the loop, so key setup is part of each
        // iteration's time.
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

// Adapts the carrier to the payload sink interface; it holds a reference, so the carrier must
// outlive it.
class CarrierSink final : public IPayloadSink
{
public:
    explicit CarrierSink(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    bool Write(const void* bytes, size_t count) override { return m_carrier.Write(bytes, count); }

private:
    CCryptedCarrier& m_carrier;
};

// Like the document's writer: the payload reaches the engine in pieces of at most 4096 bytes.
class BufferedSink final : public IPayloadSink
{
public:
    explicit BufferedSink(IPayloadSink& target)
        : m_target(target)
    { }
    // Example: with an empty buffer, a 5000-byte write copies 4096 bytes, passes them on, and
    // keeps the other 904 until the buffer fills again or Flush is called.
    bool Write(const void* bytes, size_t count) override
    {
        const auto* data = static_cast<const uint8_t*>(bytes);
        while (count > 0) {
            const size_t take = std::min(count, m_buffer.size() - m_used);
            std::copy(data, data + take, m_buffer.begin() + m_used);
            m_used += take;
            data += take;
            count -= take;
            if (m_used == m_buffer.size() && !Flush())
                return false;
        }
        return true;
    }
    // Must be called after the last Write, or bytes still in the buffer never reach the target.
    // m_used is reset even when the target refuses, so a failed Flush drops those bytes.
    bool Flush()
    {
        const bool stored = m_used == 0 || m_target.Write(m_buffer.data(), m_used);
        m_used = 0;
        return stored;
    }

private:
    IPayloadSink& m_target;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(4096);
    size_t m_used = 0;
};

void BM_SaveFolderClassic(benchmark::State& state)
{
    const std::string& folder = test::MixedFolder();
    test::TempFolder out;
    const std::string target = out.file("classic.vef");
    CValueNode tree;
    CountingSink counting;
    // An untimed first pass through a counting sink measures the payload, since Open needs the
    // total length before anything is written.
    if (WritePayload(counting, tree, folder).status != PayloadStatus::Ok) {
        state.SkipWithError("cannot read the folder");
        return;
    }
    // The length also covers the integrity record that signing.Finish appends.
    const int64_t length = static_cast<int64_t>(counting.Count() + INTEGRITY_RECORD_SIZE);
    for (auto _ : state) {
        CCryptedCarrier carrier;
        // The sinks chain as signing, then buffered, then engine, then the carrier.
        bool saved = carrier.Open(target, OpenMode::Write, {}, PASSWORD, length, true);
        CarrierSink engine(carrier);
        BufferedSink buffered(engine);
        SigningPayloadSink signing(buffered);
        // Order matters: Finish writes the integrity record into the buffered sink, so Flush must
        // come after it to push that tail to the carrier. A failed Open leaves saved false, and
        // short-circuiting skips the writes.
        saved = saved && WritePayload(signing, tree, folder).status == PayloadStatus::Ok
            && !signing.Finish(PASSWORD).isError() && buffered.Flush();
        // Close is called even when an earlier step failed.
        if (!carrier.Close() || !saved)
            state.SkipWithError("save failed");
    }
    // Throughput uses a nominal 200 MiB (200 << 20 = 209,715,200 bytes), not the counted payload
    // length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200 << 20));
}
// Two iterations only, each saving the whole folder.
BENCHMARK(BM_SaveFolderClassic)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SaveFolderSealed(benchmark::State& state)
{
    const std::string& folder = test::MixedFolder();
    test::TempFolder out;
    const std::string target = out.file("sealed.vef");
    CValueNode tree;
    for (auto _ : state) {
        // SaveSealedContainer calls the lambda with its own sink; the lambda feeds it in pieces of
        // at most 4096 bytes and returns the outcome.
        PayloadOutcome outcome = SaveSealedContainer(target, PASSWORD, [&](IPayloadSink& sink) {
            BufferedSink buffered(sink);
            PayloadOutcome written = WritePayload(buffered, tree, folder);
            // A failed final flush turns an otherwise good outcome into WriteFailed, so lost tail
            // bytes are not reported as success.
            if (written.status == PayloadStatus::Ok && !buffered.Flush())
                written.status = PayloadStatus::WriteFailed;
            return written;
        });
        if (outcome.status != PayloadStatus::Ok)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200 << 20));
}
BENCHMARK(BM_SaveFolderSealed)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
