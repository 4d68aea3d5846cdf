#include "engine/CSha1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace devadire;

namespace {

std::string hexOf(const Sha1Digest& digest)
{
    return HexText(digest.data(), digest.size(), HexCase::Upper, "");
}

// Every kernel this processor runs; the processor's instructions are left out where it has none.
std::vector<Sha1Kernel> availableKernels()
{
    std::vector<Sha1Kernel> kernels{Sha1Kernel::Portable};
    if (CSha1::KernelAvailable(Sha1Kernel::ShaExtensions))
        kernels.push_back(Sha1Kernel::ShaExtensions);
    return kernels;
}

const char* kernelName(Sha1Kernel kernel)
{
    return kernel == Sha1Kernel::Portable ? "portable" : "SHA extensions";
}

} // namespace

// Known answers from FIPS 180-1 (appendices A and B, C) and the empty message.
TEST(CSha1, KnownAnswers)
{
    struct Case
    {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    };
    for (Sha1Kernel kernel : availableKernels()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kernelName(kernel)) + ": " + c.message.substr(0, 20));
            EXPECT_EQ(hexOf(CSha1::Hash(c.message, kernel)), c.digest);
        }
    }
}

// The kernels agree on every message length around the block and padding boundaries and on
// messages of many blocks, so that a fault in either shows as a difference.
TEST(CSha1, KernelsGiveIdenticalDigests)
{
    if (!CSha1::KernelAvailable(Sha1Kernel::ShaExtensions))
        GTEST_SKIP() << "this processor has no SHA extensions";
    EXPECT_EQ(CSha1::ResolveKernel(Sha1Kernel::Automatic), Sha1Kernel::ShaExtensions);
    std::mt19937 random(11);
    std::string message(70000, '\0');
    for (auto& byte : message)
        byte = static_cast<char>(random());
    for (size_t length = 0; length <= 200; ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(CSha1::Hash(message.data(), length, Sha1Kernel::Portable),
                  CSha1::Hash(message.data(), length, Sha1Kernel::ShaExtensions));
    }
    EXPECT_EQ(CSha1::Hash(message, Sha1Kernel::Portable), CSha1::Hash(message, Sha1Kernel::ShaExtensions));
}

TEST(CSha1, UpdatesInPiecesGiveTheSameDigest)
{
    std::string message(1000, '\0');
    for (size_t k = 0; k < message.size(); ++k)
        message[k] = static_cast<char>(k * 7);
    Sha1Digest whole = CSha1::Hash(message);
    // Piece sizes that straddle the 64-byte block and the 56-byte padding boundary.
    for (Sha1Kernel kernel : availableKernels()) {
        for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 120u, 300u}) {
            SCOPED_TRACE(std::string(kernelName(kernel)) + ", piece " + std::to_string(piece));
            CSha1 context(kernel);
            for (size_t at = 0; at < message.size(); at += piece)
                context.Update(message.data() + at, std::min(piece, message.size() - at));
            context.Final();
            EXPECT_EQ(context.Digest(), whole);
        }
    }
}

TEST(CSha1, HexTextCaseAndSeparator)
{
    const uint8_t bytes[] = {0x0A, 0xBC, 0xFF};
    EXPECT_EQ(HexText(bytes, 3, HexCase::Upper, " "), "0A BC FF");
    EXPECT_EQ(HexText(bytes, 3, HexCase::Lower, ":"), "0a:bc:ff");
    EXPECT_EQ(HexText(bytes, 0, HexCase::Upper, " "), "");
}
