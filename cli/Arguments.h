#pragma once

#include <optional>
#include <string>
#include <vector>

namespace devadire::cli {

// A small option parser: "--name value", "--name=value", flags and one-letter aliases ("-o value");
// everything else is positional.
class Arguments
{
public:
    struct ShortName
    {
        char letter; // "-o"
        std::string name; // stands for "--output"
    };

    Arguments(std::vector<std::string> words, std::vector<std::string> valueOptions,
              std::vector<std::string> flagOptions, std::vector<ShortName> shortNames = {});

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_flags;
    std::vector<std::string> m_positional;
    std::string m_error;
};

} // namespace devadire::cli
