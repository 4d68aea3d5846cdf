// The command-line tool's Password component (through its file and descriptor inputs: there is no
// terminal in the test run), the password generator and the random collector.

#include "providers/CPasswordGeneratorComponent.h"
#include "providers/CSystemRandomComponent.h"
#include "providers/CTerminalPasswordComponent.h"
#include "components/ComponentCalls.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// Owns a component set whose Password factory builds the terminal component with a copy of the
// input and a callback that collects its messages. The lambdas capture this, so a set stays where
// it was made.
struct TerminalSet
{
    std::vector<std::string> reports;
    CComponentSet components;

    explicit TerminalSet(TerminalPasswordInput input)
    {
        components.SetPasswordFactory([this, input] {
            return std::make_shared<CTerminalPasswordComponent>(
                input, [this](const std::string& message) { reports.push_back(message); });
        });
        // Create runs the factory. Its failure is recorded with EXPECT instead of ASSERT, because
        // a constructor cannot return from the test.
        EXPECT_TRUE(components.Create(ComponentKind::Password));
    }

    // The file name and prompt are fixed, and only the purpose changes. An empty result means the
    // request was cancelled.
    std::string Ask(PasswordPurpose purpose = PasswordPurpose::Existing)
    {
        PasswordRequest request;
        request.file = "/tmp/box.vef";
        request.purpose = purpose;
        request.prompt = "Password for box.vef: ";
        return AskPassword(components, request).str();
    }
};

} // namespace

TEST(TerminalPassword, FromAFile)
{
    TempFolder folder;
    struct Case
    {
        const char* what;
        std::string content;
        // When expected is empty, report names the text that the single report must contain.
        std::string expected; // empty: cancelled, with a report
        const char* report;
    };
    // The cases show that only the first line counts, that CR LF and LF are both removed while
    // spaces and UTF-8 bytes are kept, and that the length limit is exact: MAX_PASSWORD characters
    // pass and one more is refused.
    const Case cases[] = {
        {"first line", "secret\nsecond line\n", "secret", nullptr},
        {"no line feed", "secret", "secret", nullptr},
        {"carriage return", "secret\r\n", "secret", nullptr},
        {"spaces are kept", " two words \n", " two words ", nullptr},
        {"UTF-8 comes back as it was", "P\xC3\xA4sswort\xE2\x82\xAC\n", "P\xC3\xA4sswort\xE2\x82\xAC", nullptr},
        {"empty file", "", "", "no password given"},
        {"empty first line", "\nsecret\n", "", "no password given"},
        {"too long", std::string(CTerminalPasswordComponent::MAX_PASSWORD + 1, 'a'), "", "too long"},
        {"longest accepted", std::string(CTerminalPasswordComponent::MAX_PASSWORD, 'a'),
         std::string(CTerminalPasswordComponent::MAX_PASSWORD, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("password");
        // Each case rewrites the same file and builds a new set, so nothing read in one case
        // carries into the next.
        writeFile(path, c.content);
        TerminalPasswordInput input;
        input.file = path;
        TerminalSet set(input);
        // A new password from a file is read once: there is nobody to confirm it.
        EXPECT_EQ(set.Ask(PasswordPurpose::New), c.expected);
        if (c.report) {
            ASSERT_EQ(set.reports.size(), 1u);
            EXPECT_NE(set.reports[0].find(c.report), std::string::npos) << set.reports[0];
        } else {
            EXPECT_TRUE(set.reports.empty());
        }
    }

    TerminalPasswordInput missing;
    missing.file = folder.file("no such file");
    TerminalSet set(missing);
    // The missing file's own name is "no such file", so the check below finds the path echoed in
    // the report, not an error phrase.
    EXPECT_EQ(set.Ask(), "");
    ASSERT_EQ(set.reports.size(), 1u);
    EXPECT_NE(set.reports[0].find("no such file"), std::string::npos);
}

TEST(TerminalPassword, FromADescriptorLineByLine)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string lines = "first\nsecond\n";
    // Both lines are written before any request. Closing the write end then lets a third read find
    // end of input instead of blocking.
    ASSERT_EQ(::write(pipeEnds[1], lines.data(), lines.size()), ssize_t(lines.size()));
    ::close(pipeEnds[1]);

    TerminalPasswordInput input;
    input.fd = pipeEnds[0];
    TerminalSet set(input);
    // Each request takes the next line and nothing beyond it.
    EXPECT_EQ(set.Ask(), "first");
    EXPECT_EQ(set.Ask(PasswordPurpose::New), "second");
    // After the two lines the descriptor is at its end: the third request is cancelled, and that
    // is the only report.
    EXPECT_EQ(set.Ask(), "");
    EXPECT_EQ(set.reports, std::vector<std::string>{"no password given"});
    ::close(pipeEnds[0]);

    TerminalPasswordInput closed;
    // The descriptor was closed above, so reading from it fails. The report must then mention
    // reading the password.
    closed.fd = pipeEnds[0]; // closed by now
    TerminalSet broken(closed);
    EXPECT_EQ(broken.Ask(), "");
    ASSERT_EQ(broken.reports.size(), 1u);
    EXPECT_NE(broken.reports[0].find("read password"), std::string::npos);
}

TEST(PasswordGenerator, LengthAndClasses)
{
    struct Case
    {
        int32_t length;
        int32_t classes;
    };
    // The cases include length 1 with all classes, a single class, two classes together, and the
    // MAX_LENGTH boundary.
    const Case cases[] = {
        {16, CharacterClass::ALL},
        {4, CharacterClass::ALL},
        {1, CharacterClass::ALL}, // shorter than the number of classes: any one character
        {40, CharacterClass::DIGITS},
        {12, CharacterClass::LOWER | CharacterClass::PUNCTUATION},
        {CPasswordGeneratorComponent::MAX_LENGTH, CharacterClass::UPPER | CharacterClass::DIGITS},
    };
    const std::pair<int32_t, std::string> classCharacters[] = {
        {CharacterClass::LOWER, "abcdefghijklmnopqrstuvwxyz"},
        {CharacterClass::UPPER, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {CharacterClass::DIGITS, "0123456789"},
        {CharacterClass::PUNCTUATION, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
    };
    auto generator = std::make_shared<CPasswordGeneratorComponent>();
    CComponentSet components;
    components.SetPasswordGeneratorFactory([&] { return generator; });
    ASSERT_TRUE(components.Create(ComponentKind::PasswordGenerator));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters of classes " + std::to_string(c.classes));
        // The alphabet for a mask is the union of the chosen classes. No character of the password
        // may fall outside it.
        const std::string alphabet = CPasswordGeneratorComponent::Alphabet(c.classes);
        // Twenty runs per case make it unlikely that a missing class goes unnoticed by chance.
        for (int attempt = 0; attempt < 20; ++attempt) {
            CValueSet parameters;
            parameters.SetByte(GeneratorTag::FROM_ENTRY_EDITOR, 1);
            parameters.SetLong(GeneratorTag::LENGTH, c.length);
            parameters.SetLong(GeneratorTag::CLASSES, c.classes);
            CValueSet* result = nullptr;
            // A successful RUN returns 1 and hands back a result set holding the password text.
            ASSERT_EQ(generator->Call(ComponentCommand::RUN, 0, &parameters, result), 1);
            ASSERT_NE(result, nullptr);
            const std::string password = result->GetText(GeneratorTag::PASSWORD);
            ASSERT_EQ(password.size(), size_t(c.length));
            EXPECT_EQ(password.find_first_not_of(alphabet), std::string::npos) << password;
            // Each chosen class must appear at least once. The check is skipped only when all four
            // classes are asked for in fewer than four characters, where that cannot be done.
            if (c.length >= 4 || c.classes != CharacterClass::ALL) {
                for (const auto& [bit, characters] : classCharacters) {
                    if (c.classes & bit) {
                        EXPECT_NE(password.find_first_of(characters), std::string::npos) << password;
                    }
                }
            }
        }
    }

    // The defaults, through the system's call.
    const std::string password = GeneratePassword(components, GeneratorCaller::EntryEditor).str();
    EXPECT_EQ(password.size(), 16u);
    EXPECT_EQ(password.find_first_not_of(CPasswordGeneratorComponent::Alphabet(CharacterClass::ALL)),
              std::string::npos);
    EXPECT_NE(GeneratePassword(components, GeneratorCaller::EntryEditor).str(), password);

    // Lengths of zero, below zero and above MAX_LENGTH are refused, as are the empty mask and mask
    // 0x10.
    for (auto [length, classes] : {std::pair{0, CharacterClass::ALL}, std::pair{-3, CharacterClass::ALL},
                                   std::pair{CPasswordGeneratorComponent::MAX_LENGTH + 1, CharacterClass::ALL},
                                   std::pair{8, 0}, std::pair{8, 0x10}}) {
        SCOPED_TRACE(std::to_string(length) + "/" + std::to_string(classes));
        CValueSet parameters;
        parameters.SetLong(GeneratorTag::LENGTH, length);
        parameters.SetLong(GeneratorTag::CLASSES, classes);
        CValueSet* result = nullptr;
        // A refused RUN returns 0 and leaves result null.
        EXPECT_EQ(generator->Call(ComponentCommand::RUN, 0, &parameters, result), 0);
        EXPECT_EQ(result, nullptr);
    }
}

TEST(PasswordGenerator, EveryCharacterEquallyLikely)
{
    // A source that runs through all 256 byte values again and again. Drawing `accepted` indices
    // per round must then give every index the same count: bytes that would favour the low
    // indices (a plain modulo) are drawn again.
    for (size_t limit : {10u, 26u, 62u, 94u, 255u, 256u}) {
        SCOPED_TRACE(limit);
        uint8_t next = 0;
        // The counter wraps from 255 back to 0, so the source repeats the full byte cycle without
        // end.
        const CPasswordGeneratorComponent::RandomSource cycling = [&](void* buffer, size_t size) {
            for (size_t i = 0; i < size; ++i)
                static_cast<uint8_t*>(buffer)[i] = next++;
        };
        // For limit 10: 256 - 6 = 250 bytes are accepted, 750 draws are made, and each of the 10
        // indices must come up exactly 75 times. For limit 256 all bytes are accepted and each
        // index appears 3 times.
        const size_t accepted = 256 - 256 % limit;
        std::map<size_t, size_t> counts;
        for (size_t draw = 0; draw < 3 * accepted; ++draw)
            ++counts[CPasswordGeneratorComponent::UniformIndex(limit, cycling)];
        // Exactly limit distinct indices must appear, so none is skipped and none lies out of
        // range.
        ASSERT_EQ(counts.size(), limit);
        for (const auto& [index, count] : counts)
            EXPECT_EQ(count, 3 * accepted / limit) << "index " << index;
    }
}

TEST(RandomCollector, ExactlyTheBytesAskedFor)
{
    CComponentSet components;
    components.SetRandomFactory([] { return std::make_shared<CSystemRandomComponent>(); });
    ASSERT_TRUE(components.Create(ComponentKind::Random));
    std::vector<uint8_t> first(256, 0), second(256, 0);
    ASSERT_TRUE(CollectRandom(components, first.data(), first.size()));
    ASSERT_TRUE(CollectRandom(components, second.data(), second.size()));
    // Two 256-byte collections must differ from each other and from the zero-filled start, which
    // proves the buffers were actually written.
    EXPECT_NE(first, second);
    EXPECT_NE(first, std::vector<uint8_t>(256, 0));
    uint8_t nothing = 0;
    // A request of zero bytes succeeds. The pointer refers to a real byte, but nothing is written
    // to it.
    EXPECT_TRUE(CollectRandom(components, &nothing, 0));

    // A negative count and a count one past MAX_BYTES are both refused: RUN returns 0 and result
    // stays null.
    for (int32_t count : {-1, CSystemRandomComponent::MAX_BYTES + 1}) {
        SCOPED_TRACE(count);
        CValueSet parameters;
        parameters.SetLong(RandomTag::BLOCK, count);
        CValueSet* result = nullptr;
        EXPECT_EQ(components.Random()->Call(ComponentCommand::RUN, 0, &parameters, result), 0);
        EXPECT_EQ(result, nullptr);
    }
}
