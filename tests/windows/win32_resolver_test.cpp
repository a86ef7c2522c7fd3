// The Windows program's name lookup when no name server answers (an offline PC, a captive portal):
// the probe still ends with its bound. Under Wine the lookup goes to the system resolver of the
// Linux host; black-hole-run puts the program into a private mount and network namespace whose
// only name server takes the queries and never answers (that needs root).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "common/settings.h"
#include "mail/request_mail.h"
#include "support/mail_fixtures.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBound = 1s;

TEST(SystemResolverUnderWine, NameServerThatNeverAnswersEndsTheProbeWithItsBound)
{
    if (std::getenv("MCT_BLACK_HOLE_DNS") == nullptr)
        GTEST_SKIP() << "not in a black hole for the resolver (tests/windows/black-hole-run makes one as root)";
    const PasswordInEnvironment password("resolver-test-password");
    const RelaySettings relay = TestRelaySettings("relay.example.test", 25, kBound);
    const Clock::time_point start = Clock::now();
    const int result = ProbeMailServer(relay);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(result, -1);
    EXPECT_LT(elapsed, kBound + 300ms) << "the probe took " << elapsed.count() << " ms";
    // Ending early would mean the lookup failed by itself: then nothing here was held up.
    EXPECT_GE(elapsed, kBound - 50ms) << "the lookup failed after " << elapsed.count() << " ms";
}

}  // namespace
