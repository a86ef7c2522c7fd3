// The contract of platform/hardware.h that both implementations share. Also built with MinGW and
// run under Wine (tests/windows), where the Win32 implementation answers.
#include <gtest/gtest.h>

#include "machine_id/identifier_text.h"
#include "platform/hardware.h"
#include "support/machine_id_cases.h"

namespace {

using namespace machine_id_cases;

TEST(ConvertOemToUtf16, SharedCases)
{
    for (const auto& c : OemCases())
        EXPECT_TRUE(ConvertOemToUtf16(c.m_bytes) == c.m_text)
            << c.m_what << ": " << c.m_bytes.size() << " bytes gave " << ConvertOemToUtf16(c.m_bytes).size()
            << " units, expected " << c.m_text.size();
}

TEST(ReadProcessorRegisters, LeafOneIsStableAcrossReads)
{
    // EBX holds the number of the core that ran the instruction; EAX and EDX must not move.
    for (int i = 0; i < 100; ++i) {
        const ProcessorRegisters a = ReadProcessorRegisters();
        const ProcessorRegisters b = ReadProcessorRegisters();
        ASSERT_EQ(FormatProcessorId(a), FormatProcessorId(b)) << "read " << i;
    }
    EXPECT_NE(ReadProcessorRegisters().m_eax, 0u) << "an x86-64 processor has a signature";
}

}  // namespace
