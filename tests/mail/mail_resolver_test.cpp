// The relay's name looked up by the system resolver when no name server answers (an offline PC,
// a captive portal, a dead DNS server): the probe still ends with its bound. The black hole is a
// private mount and network namespace made for the test, so the test is Linux-only and needs
// root; a name server on its loopback takes the queries and never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/mail_fixtures.h"
#include "common/settings.h"
#include "mail/request_mail.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBound = 1s;
// However the child fares, the test waits no longer than this for its answer.
constexpr std::chrono::seconds kChildDeadline{30};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Runs in the child. Returns an empty text when the black hole is in place, or why it is not.
std::string EnterBlackHole(const std::string& dir, const std::string& resolvConf)
{
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return std::string("unshare(CLONE_NEWNS | CLONE_NEWNET): ") + std::strerror(errno);
    // Nothing mounted here may show outside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making / private: ") + std::strerror(errno);

    // The new namespace's loopback starts down; queries to a name server on it must leave.
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (control < 0 || ioctl(control, SIOCGIFFLAGS, &loopback) != 0)
        return std::string("reading the flags of lo: ") + std::strerror(errno);
    loopback.ifr_flags |= IFF_UP;
    if (ioctl(control, SIOCSIFFLAGS, &loopback) != 0)
        return std::string("bringing lo up: ") + std::strerror(errno);

    // The name server: port 53 on every loopback address, taking queries and never reading them.
    // Without it a query would be refused at once, and the lookup would fail fast.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(53);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(control, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return std::string("binding UDP port 53: ") + std::strerror(errno);

    // Only DNS answers for host names: no hosts file entry, no other name service that could
    // reach past the namespace.
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"resolv.conf", resolvConf},
        {"nsswitch.conf", "hosts: dns\n"},
        {"hosts", "127.0.0.1 localhost\n"},
    };
    for (const auto& file : files) {
        const std::string source = dir + "/" + file.name;
        const std::string target = std::string("/etc/") + file.name;
        WriteFile(source, file.text);
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "mounting over " + target + ": " + std::strerror(errno);
    }
    return {};
}

struct ChildAnswer {
    std::string skipped;  // why the black hole could not be made
    int result = 0;
    long long elapsedMs = 0;
};

// Forks a child that makes the black hole and probes "relay.example.test" through it.
ChildAnswer ProbeInBlackHole(const std::string& resolvConf, std::string& failure)
{
    char pattern[] = "/tmp/mct-resolver-XXXXXX";
    if (!mkdtemp(pattern)) {
        failure = "cannot create a directory for the resolver files";
        return {};
    }
    const std::string dir = pattern;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        failure = "cannot create a pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string answer;
        const std::string why = EnterBlackHole(dir, resolvConf);
        if (!why.empty()) {
            answer = "skip " + why;
        } else {
            const PasswordInEnvironment password("resolver-test-password");
            const RelaySettings relay = TestRelaySettings("relay.example.test", 25, kBound);
            const Clock::time_point start = Clock::now();
            const int result = ProbeMailServer(relay);
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            answer = std::to_string(result) + " " + std::to_string(elapsed.count());
        }
        const ssize_t written = write(pipeEnds[1], answer.data(), answer.size());
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);

    ChildAnswer answer;
    std::string text;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    const Clock::time_point deadline = Clock::now() + kChildDeadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            failure = "the child gave no answer within " + std::to_string(kChildDeadline.count()) + " s";
            kill(child, SIGKILL);
            break;
        }
        char buffer[256];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    if (text.rfind("skip ", 0) == 0)
        answer.skipped = text.substr(5);
    else if (failure.empty() && std::sscanf(text.c_str(), "%d %lld", &answer.result, &answer.elapsedMs) != 2)
        failure = "the child's answer was \"" + text + "\"";
    return answer;
}

TEST(SystemResolver, NameServerThatNeverAnswersEndsTheProbeWithItsBound)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the black-hole name server needs a private mount and network namespace, "
                        "which only root can make; run as root to test the system resolver";
    const struct {
        const char* what;
        std::string resolvConf;
    } cases[] = {
        // The resolver's own give-up time: 10 s (5 s, twice).
        {"one name server", "nameserver 127.0.0.1\n"},
        // Every further name server and search domain adds as much again.
        {"two name servers and a search domain", "nameserver 127.0.0.1\nnameserver 127.0.0.2\nsearch example.test\n"},
    };
    for (const auto& c : cases) {
        std::string failure;
        const ChildAnswer answer = ProbeInBlackHole(c.resolvConf, failure);
        if (!answer.skipped.empty())
            GTEST_SKIP() << "no black hole for the resolver: " << answer.skipped;
        ASSERT_TRUE(failure.empty()) << c.what << ": " << failure;
        EXPECT_EQ(answer.result, -1) << c.what;
        EXPECT_LT(answer.elapsedMs, (kBound + 300ms).count())
            << c.what << ": the probe took " << answer.elapsedMs << " ms, bound " << kBound.count() << " ms";
        // Ending early would mean the lookup failed by itself: then nothing here was held up.
        EXPECT_GE(answer.elapsedMs, (kBound - 50ms).count())
            << c.what << ": the lookup failed after " << answer.elapsedMs << " ms, before the bound";
    }
}

}  // namespace
