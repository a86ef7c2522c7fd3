/*
 * Builds the machine code from its three field texts. The fields are joined with '|' and the
 * adapters with '&', spaces and hyphens are thinned out, and the resulting bytes are
 * Base64-encoded and widened one unit per character.
 */
#include "machine_id/machine_string.h"

#include "common/base64.h"

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '-';
}

}  // namespace

std::string AssembleMachineString(const std::string& processor, const std::string& serial,
                                  const std::vector<std::string>& adapters)
{
    std::string out = processor;
    out += '|';
    out += serial;
    out += '|';
    // '&' goes only between texts, so a single adapter gives none. An empty text still keeps its
    // place, so {"A", "", "B"} gives "A&&B".
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (i != 0)
            out += '&';
        out += adapters[i];
    }
    return out;
}

std::string RemoveSeparators(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsSeparator(text[i])) {
            out += text[i];
            continue;
        }
        // The separator goes; its successor takes its place unexamined.
        if (i + 1 < text.size())
            out += text[++i];
    }
    return out;
}

std::u16string ComposeMachineCode(const std::string& processor, const std::string& serial,
                                  const std::vector<std::string>& adapters)
{
    const std::string kept = RemoveSeparators(AssembleMachineString(processor, serial, adapters));
    const std::string code = Base64Encode(reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
    // Every Base64 character is ASCII, so widening each char to one UTF-16 unit keeps the text as
    // it is.
    return std::u16string(code.begin(), code.end());
}
