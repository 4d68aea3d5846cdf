// One key-agreement exponentiation: a 2048-bit base to a 2048-bit exponent modulo the group prime,
// with the project's big_powmod beside GMP's mpz_powm on the same numbers. Both must give the same
// result; the benchmark stops with an error otherwise.

#include "keyagree/BigArithmetic.h"
#include "keyagree/PkexGroup.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>

using namespace devadire;

namespace {

// Fixed operands below the modulus (hexadecimal digits of e and of sqrt(2)).
const std::string BASE_TEXT = std::string("B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFEF")
    + "324E7738926CFBE5F4BF8D8D8C31D763DA06C80ABB1185EB4F7C7B5757F59584"
    + "90CFD47D7C19BB42158D9554F7B46BCED55C4D79FD5F24D6613C31C3839A2DDF"
    + "8A9A276BCFBFA1C877C56284DAB79CD4C2B3293D20E9E5EAF02AC60ACC93ED87"
    + "4422A52ECB238FEEE5AB6ADD835FD1A0753D0A8F78E537D2B95BB79D8DCAEC64"
    + "2C1E9F23B829B5C2780BF38737DF8BB300D01334A0D0BD8645CBFA73A6160FFE"
    + "393C48CBBBCA060F0FF8EC6D31BEB5CCEED7F2F0BB088017163BC60DF45A0ECB"
    + "1BCD289B06CBBFEA21AD08E1847F3F7378D56CED94640D6EF0D3D37BE67008E1";
const std::string EXPONENT_TEXT = std::string("6A09E667F3BCC908B2FB1366EA957D3E3ADEC17512775099DA2F590B0667322A")
    + "95F9060875714587517536F2C05D7DD3EB8D52C3D2E2CAD8B0E5C1D3B43DCE40"
    + "3FE2F51B4D4DA3B1C3E6A1EF21C1E2D9DCB0F2B4F94D97F1E7C9C4E58A8A3A77"
    + "E4C0C0A3D9DA3F50C2E8F2D0E1A4B9C7F0D3B6E5A8C1F4E7D0A3B6C9F2E5D8A1"
    + "C4F7A0D3B6E9C2F5A8D1B4E7C0F3A6D9B2E5C8F1A4D7B0E3C6F9A2D5B8E1C4F7"
    + "A0D3B6E9C2F5A8D1B4E7C0F3A6D9B2E5C8F1A4D7B0E3C6F9A2D5B8E1C4F7A0D3"
    + "B6E9C2F5A8D1B4E7C0F3A6D9B2E5C8F1A4D7B0E3C6F9A2D5B8E1C4F7A0D3B6E9"
    + "C2F5A8D1B4E7C0F3A6D9B2E5C8F1A4D7B0E3C6F9A2D5B8E1C4F7A0D3B6E9C2F5";

// Runs the project's path end to end (parse, exponentiate, print in base 16) and returns the
// digits, or an empty string on any error, which resultsAgree treats as disagreement.
std::string projectPowmod()
{
    BigContext context;
    BigNumber base, exponent, modulus, result;
    // The || chain stops at the first step that fails.
    if (big_from_text(context, BASE_TEXT, 16, base) != BigError::None
        || big_from_text(context, EXPONENT_TEXT, 16, exponent) != BigError::None
        || big_from_text(context, PKEX_MODULUS_TEXT, 16, modulus) != BigError::None
        || big_powmod(context, base, exponent, modulus, result) != BigError::None)
        return {};
    auto text = big_to_text(context, result, 16);
    return text.isError() ? std::string() : std::string(text.value());
}

// Owns four GMP integers for the object's lifetime; the destructor clears all four together.
struct GmpNumbers
{
    GmpNumbers()
    {
        mpz_init_set_str(base, BASE_TEXT.c_str(), 16);
        mpz_init_set_str(exponent, EXPONENT_TEXT.c_str(), 16);
        mpz_init_set_str(modulus, std::string(PKEX_MODULUS_TEXT).c_str(), 16);
        mpz_init(result);
    }
    ~GmpNumbers() { mpz_clears(base, exponent, modulus, result, nullptr); }
    // Copying is deleted because a copied mpz_t would share its limb storage, and both destructors
    // would free it.
    GmpNumbers(const GmpNumbers&) = delete;
    GmpNumbers& operator=(const GmpNumbers&) = delete;

    std::string resultText() const
    {
        // mpz_sizeinbase gives the digit count; the two extra characters leave room for a minus
        // sign and the terminating NUL that mpz_get_str writes.
        std::string text(mpz_sizeinbase(result, 16) + 2, '\0');
        mpz_get_str(text.data(), 16, result);
        // Cuts the string at the terminator, dropping any unused room.
        text.resize(text.find('\0'));
        // GMP prints lowercase hex digits; they are uppercased before the exact string comparison
        // in resultsAgree.
        for (char& c : text)
            c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
        return text;
    }

    mpz_t base, exponent, modulus, result;
};

bool resultsAgree()
{
    GmpNumbers gmp;
    mpz_powm(gmp.result, gmp.base, gmp.exponent, gmp.modulus);
    const std::string ours = projectPowmod();
    // An empty project result never counts as agreement, even if GMP's text were also empty.
    return !ours.empty() && ours == gmp.resultText();
}

} // namespace

static void BM_BigPowmod2048(benchmark::State& state)
{
    // The check runs on each call of this function, before its timed loop.
    if (!resultsAgree()) {
        state.SkipWithError("big_powmod and mpz_powm disagree");
        return;
    }
    BigContext context;
    BigNumber base, exponent, modulus, result;
    (void)big_from_text(context, BASE_TEXT, 16, base);
    (void)big_from_text(context, EXPONENT_TEXT, 16, exponent);
    (void)big_from_text(context, PKEX_MODULUS_TEXT, 16, modulus);
    for (auto _ : state) {
        // result is overwritten in every iteration; DoNotOptimize holds the returned error code
        // and ClobberMemory the written result.
        benchmark::DoNotOptimize(big_powmod(context, base, exponent, modulus, result));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BigPowmod2048)->Unit(benchmark::kMillisecond);

static void BM_GmpPowm2048(benchmark::State& state)
{
    // The operands are set up once outside the loop, like the parse-once setup of the big_powmod
    // row; this row does no agreement check of its own.
    GmpNumbers gmp;
    for (auto _ : state) {
        mpz_powm(gmp.result, gmp.base, gmp.exponent, gmp.modulus);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GmpPowm2048)->Unit(benchmark::kMillisecond);
