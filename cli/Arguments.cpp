/*
 * Splits a command's words into flags, name-value pairs and positional words in two passes. The
 * first pass rewrites one-letter aliases into their long form, and the second sorts every word.
 * The first problem found is kept in m_error and ends parsing, leaving the lists half filled, so
 * callers check ok() before they use flag(), value() or positional().
 */
#include "cli/Arguments.h"

#include <algorithm>

namespace devadire::cli {

Arguments::Arguments(std::vector<std::string> words, std::vector<std::string> valueOptions,
                     std::vector<std::string> flagOptions, std::vector<ShortName> shortNames)
{
    // "-o" stands for its long option; any other word of a dash and a letter is an unknown option
    // (a file whose name starts with a dash follows "--").
    for (auto& word : words) {
        // Words after "--" are left as they are, so a "-x" there stays a positional word.
        if (word == "--")
            break;
        // "-" alone, longer words such as "-ab" and words without a leading dash pass through
        // unchanged to the second pass.
        if (word.size() != 2 || word[0] != '-' || word[1] == '-')
            continue;
        auto alias = std::find_if(shortNames.begin(), shortNames.end(),
                                  [&](const ShortName& shortName) { return shortName.letter == word[1]; });
        if (alias == shortNames.end()) {
            m_error = "unknown option " + word;
            return;
        }
        word = "--" + alias->name;
    }

    auto contains = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool onlyPositional = false;
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        // Anything not starting with two dashes, including "-" and "-ab", is positional, as is
        // every word after "--".
        if (onlyPositional || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            m_positional.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = word.substr(2);
        std::string inlineValue;
        bool hasInline = false;
        // Splits at the first '=', so "--name=a=b" gives the value "a=b" and "--name=" gives an
        // empty one.
        if (auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasInline = true;
        }
        // A flag written with "=value" is not taken as a flag, and unless the name is also a value
        // option it ends as an unknown option.
        if (contains(flagOptions, name) && !hasInline) {
            m_flags.push_back(name);
        } else if (contains(valueOptions, name)) {
            if (hasInline) {
                m_values.emplace_back(name, inlineValue);
            } else if (index + 1 < words.size()) {
                // The next word is taken as the value whatever it looks like, so ["--output",
                // "--force"] stores "--force" under output and skips it.
                m_values.emplace_back(name, words[++index]);
            } else {
                m_error = "option --" + name + " needs a value";
                return;
            }
        } else {
            m_error = "unknown option --" + name;
            return;
        }
    }
}

bool Arguments::flag(const std::string& name) const
{
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    // Searches from the back so the last occurrence wins: "--format a --format b" gives "b".
    for (auto it = m_values.rbegin(); it != m_values.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

} // namespace devadire::cli
