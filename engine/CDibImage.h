#pragma once
// Placeholder until the layout rewriting lands: every carrier counts as plain, no conversion.
#include <string>
namespace devadire {
class CDibImage
{
public:
    bool Load(const std::string&) { return false; }
    int SaveAs24Bit(const std::string&) { return 4; }
};
} // namespace devadire
