// Writes the seed corpus of the fuzz targets (tests/fuzz/corpus) from the shared fixtures (the
// shapes among read_request's seeds from its seed of a relay's mail):
//   mct_write_fuzz_seeds <corpus directory>
// The corpus is kept in the repository; run this only to refresh it after the fixtures change.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/arrival_shapes.h"
#include "support/machine_id_cases.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return static_cast<bool>(file);
}

std::string Slug(const char* what)
{
    std::string out;
    for (const char* p = what; *p != '\0' && out.size() < 48; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

std::string Utf16le(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    int n = 0;
    for (const auto& c : machine_id_cases::SmbiosCases()) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d_", n++);
        ok = WriteFile(dir + "/smbios/" + prefix + Slug(c.m_what), c.m_table) && ok;
    }
    const struct {
        const char* name;
        std::u16string text;
    } texts[] = {
        {"ascii", u"PF1ABCDE 01"},    {"cjk", u"\u673A\u5668\u7801"},     {"surrogate_pair", u"a\U0001F600b"},
        {"lead_at_end", u"ab\xD800"}, {"lead_then_letter", u"ab\xDBFFx"}, {"lone_trail", u"ab\xDC00yz"},
    };
    for (const auto& t : texts)
        ok = WriteFile(dir + "/wide_to_utf8/" + t.name, Utf16le(t.text)) && ok;
    // The shapes in which a request arrives, made of the relay's mail among read_request's seeds.
    std::ifstream relayMail(dir + "/read_request/relay_mail_8bit", std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(relayMail)), std::istreambuf_iterator<char>());
    ok = !sent.empty() && ok;
    n = 0;
    for (const auto& shape : arrival_shapes::ArrivalShapes(sent)) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d_", n++);
        ok = WriteFile(dir + "/read_request/shape_" + prefix + Slug(shape.m_what.c_str()), shape.m_bytes) && ok;
    }
    return ok ? 0 : 1;
}
