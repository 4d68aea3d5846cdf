/*
 * Generates random passwords from the union of the chosen character classes. Alphabet builds the
 * character pool in class order, and UniformIndex turns single random bytes into unbiased indices
 * into that pool. Generate repeats whole drawings until every chosen class appears, when the
 * length allows it. Run reads the length and classes from the run parameters, with the
 * construction settings as defaults, and stores the result in the state after removing any earlier
 * password.
 */
#include "providers/CPasswordGeneratorComponent.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <cassert>

namespace devadire {

namespace {

struct ClassCharacters
{
    int32_t bit;
    const char* characters;
};

// Each entry's bit in the classes mask selects its characters; the array order fixes the alphabet
// order and the class count taken in Generate.
const ClassCharacters CLASSES[] = {
    {CharacterClass::LOWER, "abcdefghijklmnopqrstuvwxyz"},
    {CharacterClass::UPPER, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {CharacterClass::DIGITS, "0123456789"},
    {CharacterClass::PUNCTUATION, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
};

bool containsAny(const std::string& text, const char* characters)
{
    return text.find_first_of(characters) != std::string::npos;
}

} // namespace

CPasswordGeneratorComponent::CPasswordGeneratorComponent(GeneratorSettings settings, RandomSource random)
    : m_settings(settings)
    , m_random(std::move(random))
{
    // Calling an empty std::function throws, so an empty source is replaced by the operating
    // system's.
    if (!m_random)
        m_random = [](void* buffer, size_t size) { platform::randomBytes(buffer, size); };
}

std::string CPasswordGeneratorComponent::Alphabet(int32_t classes)
{
    std::string alphabet;
    for (const auto& characterClass : CLASSES) {
        // Mask bits that match no entry are ignored, and a mask of 0 gives an empty alphabet.
        if (classes & characterClass.bit)
            alphabet += characterClass.characters;
    }
    return alphabet;
}

size_t CPasswordGeneratorComponent::UniformIndex(size_t limit, const RandomSource& random)
{
    assert(limit >= 1 && limit <= 256);
    // Bytes from the largest multiple of `limit` up are drawn again: every index keeps the same
    // number of byte values.
    const unsigned accepted = 256u - 256u % static_cast<unsigned>(limit);
    for (;;) {
        uint8_t byte = 0;
        random(&byte, 1);
        if (byte < accepted) {
            size_t index = byte % limit;
            byte = 0;
            return index;
        }
    }
}

ErrorOr<SecretString> CPasswordGeneratorComponent::Generate(int32_t length, int32_t classes, const RandomSource& random)
{
    if (length < 1 || length > MAX_LENGTH)
        return Error::withMessage("the password length must be 1 to " + std::to_string(MAX_LENGTH));
    const std::string alphabet = Alphabet(classes);
    if (alphabet.empty())
        return Error::withMessage("no character class chosen");

    int classCount = 0;
    for (const auto& characterClass : CLASSES)
        classCount += (classes & characterClass.bit) ? 1 : 0;
    // With fewer characters than chosen classes, no password can hold every class, so the check is
    // dropped; for example, length 2 with all four classes returns the first drawing.
    const bool everyClass = length >= classCount;

    SecretString password;
    // Reserving the full length once lets clear and push_back reuse the same buffer across
    // drawings without reallocating.
    password.str().reserve(static_cast<size_t>(length));
    for (;;) {
        password.str().clear();
        for (int32_t i = 0; i < length; ++i)
            password.str().push_back(alphabet[UniformIndex(alphabet.size(), random)]);
        bool complete = true;
        for (const auto& characterClass : CLASSES) {
            if ((classes & characterClass.bit) && !containsAny(password.str(), characterClass.characters))
                complete = false;
        }
        // The first drawing that contains each chosen class is returned; a rejected drawing is
        // wiped before the next try.
        if (complete || !everyClass)
            return password;
        WipeString(password.str());
    }
}

CPasswordGeneratorComponent::RunAnswer CPasswordGeneratorComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    state.Remove(GeneratorTag::PASSWORD);
    int32_t length = parameters.GetLong(GeneratorTag::LENGTH, m_settings.length);
    int32_t classes = parameters.GetLong(GeneratorTag::CLASSES, m_settings.classes);
    auto password = Generate(length, classes, m_random);
    // An invalid length or an empty class set gives the default answer with no password, and the
    // error message is dropped.
    if (password.isError())
        return {};
    // Plain ASCII: the stored bytes are the text itself.
    state.SetText(GeneratorTag::PASSWORD, password.value().str());
    return {1, true};
}

} // namespace devadire
