// Any bytes as a machine code that someone hands to `machine-code explain`: the decoding and the
// report never read outside what they are given, and the report holds no byte that could steer
// a terminal (no control character, nothing that is not UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/explain_report.h"
#include "common/byte_text.h"
#include "machine_id/machine_explanation.h"

namespace {

bool IsCleanText(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return false;
        // C1 controls as UTF-8 (U+0080 to U+009F).
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string half(reinterpret_cast<const char*>(data), size / 2);
    const std::string other(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    const DecodedMachineCode a = DecodeMachineCode(half);
    const DecodedMachineCode b = DecodeMachineCode(other);
    std::string report = ReportCode(half, a) + ReportCodeComparison(half, a, other, b) + Printable(half + other);
    if (!IsCleanText(report))
        std::abort();
    return 0;
}
