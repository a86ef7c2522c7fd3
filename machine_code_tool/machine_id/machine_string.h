// The assembled string behind the machine code, the removal of separators, and the encoding.
#pragma once

#include <string>
#include <vector>

// "<processor>|<serial>|<adapters>", the adapter texts joined by "&" in the order given. Both "|"
// are always there, so no serial gives "||" and no adapters a string that ends with "|".
std::string AssembleMachineString(const std::string& processor, const std::string& serial,
                                  const std::vector<std::string>& adapters);

// Walks the text from its first byte; each space or hyphen met is removed, and the byte that
// moves into its place is kept without being looked at. So a single separator always vanishes,
// and of a run of adjacent spaces and hyphens the first, third, fifth... go and the others stay:
// two spaces leave one, "A - B" becomes "A-B", four hyphens leave two. Every other byte stays.
std::string RemoveSeparators(const std::string& text);

// The machine code of the three fields: assembled, separators removed, Base64-encoded, and
// widened one unit per character.
std::u16string ComposeMachineCode(const std::string& processor, const std::string& serial,
                                  const std::vector<std::string>& adapters);
