#pragma once

#include "components/CDialogComponent.h"
#include "components/IPasswordGeneratorComponent.h"
#include "platform/ErrorOr.h"
#include "platform/Wipe.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace devadire {

struct GeneratorSettings
{
    int32_t length = 16;
    int32_t classes = CharacterClass::ALL; // CharacterClass bits
};

// A password generator without a dialog: every character is drawn uniformly from the union of
// the chosen classes with bytes of the operating system's random source (rejection sampling, no
// modulo bias). When the password is at least as long as the number of classes, passwords that
// lack a chosen class are drawn again, so that every class occurs; the result is then uniform
// over all passwords that contain every class.
//
// Run takes the length and classes from the run parameters (GeneratorTag::LENGTH and CLASSES)
// when they are there, else from the settings given at construction. It answers 1 with the
// password; 0 without a result for a length outside 1..MAX_LENGTH or no classes.
class CPasswordGeneratorComponent final : public CDialogComponent<IPasswordGeneratorComponent>
{
public:
    static constexpr int32_t MAX_LENGTH = 1024;

    // Fills a buffer with random bytes.
    using RandomSource = std::function<void(void* buffer, size_t size)>;

    // An empty source means the operating system's.
    explicit CPasswordGeneratorComponent(GeneratorSettings settings = {}, RandomSource random = {});

    // The characters of the chosen classes, in class order (lower, upper, digits, punctuation).
    static std::string Alphabet(int32_t classes);
    // A uniformly distributed number in [0, limit) from single random bytes; 1 <= limit <= 256.
    static size_t UniformIndex(size_t limit, const RandomSource& random);
    static ErrorOr<SecretString> Generate(int32_t length, int32_t classes, const RandomSource& random);

private:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;

    GeneratorSettings m_settings;
    RandomSource m_random;
};

} // namespace devadire
