// `machine-code` as users run it: what it prints, writes, draws and mails, what it says on
// standard error, and its exit status.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/base64.h"
#include "support/arrival_shapes.h"
#include "support/program_run.h"
#include "support/request_mail_fixtures.h"
#include "support/smtp_server_process.h"
#include "support/stored_password.h"

extern std::vector<std::string> g_programCommand;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRelayUser = "licensing@test.invalid";  // the test settings' licensing mailbox
constexpr const char* kRelayPassword = "cli-test-password";

bool UnderWine()
{
    return std::getenv("MCT_CLI_UNDER_WINE") != nullptr;
}

unsigned short RelayPort()
{
    const char* port = std::getenv("MCT_CLI_RELAY_PORT");
    return static_cast<unsigned short>(port != nullptr ? std::atoi(port) : MCT_TEST_SMTP_PORT);
}

// A path of this computer as the program names it (on drive Z: under Wine).
std::string ProgramPath(const fs::path& path)
{
    const char* prefix = std::getenv("MCT_CLI_PATH_PREFIX");
    return (prefix != nullptr ? std::string(prefix) : std::string()) + path.string();
}

ProgramRun RunMachineCode(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = {})
{
    std::vector<std::string> command = g_programCommand;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgramToEnd(command, environment);
}

// Each of `parts` in `output`, in this order.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& parts, const std::string& what)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = output.find(part, at);
        EXPECT_NE(found, std::string::npos) << what << ": \"" << part << "\" missing or out of order in:\n" << output;
        if (found != std::string::npos)
            at = found + part.size();
    }
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A directory of its own for a test, removed with it.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        char pattern[] = "/tmp/mct-cli-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot create a scratch directory");
        m_path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const std::vector<std::string> kValidForm = {"--licensee",        "Example Co", "--reseller", "Example Reseller",
                                             "--product-version", "V3.0.0",     "--sharp",    "2"};

std::vector<std::string> Request(std::vector<std::string> extra, const std::string& language = "en")
{
    std::vector<std::string> arguments = {"request", "--lang", language};
    arguments.insert(arguments.end(), kValidForm.begin(), kValidForm.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// The code's bytes: both "|" and only Base64 characters.
std::string Decoded(const std::string& code)
{
    std::string bytes;
    return Base64Decode(code, bytes) ? bytes : "(not Base64: " + code + ")";
}

TEST(MachineCode, AloneItPrintsTheCodeAndANewlineOnly)
{
    const ProgramRun run = RunMachineCode({});
    ASSERT_EQ(run.m_status, 0) << run.m_err;
    ASSERT_FALSE(run.m_out.empty());
    EXPECT_EQ(run.m_out.find('\n'), run.m_out.size() - 1) << run.m_out;
    const std::string code = run.m_out.substr(0, run.m_out.size() - 1);
    const std::string bytes = Decoded(code);
    EXPECT_EQ(bytes.find('|'), 16u) << bytes;
    EXPECT_NE(bytes.rfind('|'), 16u) << bytes;
    if (!UnderWine()) {
        EXPECT_EQ(run.m_err, "");
    }

    // explain shows how that same code comes about.
    const ProgramRun explained = RunMachineCode({"explain"});
    ASSERT_EQ(explained.m_status, 0) << explained.m_err;
    EXPECT_NE(explained.m_out.find("\nMachine code        " + code + "\n"), std::string::npos) << explained.m_out;
    EXPECT_NE(explained.m_out.find("Encoded             \"" + bytes + "\""), std::string::npos) << explained.m_out;
}

// Codes as support gets them from customers: the worked example's, and one whose machine got a
// new network card and lost its serial.
const std::string kExampleCode = "QkZFQkZCRkYwMDA5MDZFQXxQQzAxfDAwMUEyQjNDNEQ1RSYwQzExMjIzMzQ0NTU=";
// BFEBFBFF000906EA||001A2B3C4D5E&0C1122334466
const std::string kChangedCode = "QkZFQkZCRkYwMDA5MDZFQXx8MDAxQTJCM0M0RDVFJjBDMTEyMjMzNDQ2Ng==";

TEST(Explain, ACodeIsTakenApartIntoItsFields)
{
    const ProgramRun run = RunMachineCode({"explain", kExampleCode});
    ASSERT_EQ(run.m_status, 0) << run.m_err;
    for (const char* part :
         {"Processor field     \"BFEBFBFF000906EA\"\n",
          "EDX BFEBFBFF (feature flags), EAX 000906EA (family 6 (0x6), model 158 (0x9E), stepping 10)",
          "Serial number       \"PC01\"", "Network adapters    00-1A-2B-3C-4D-5E, 0C-11-22-33-44-55\n"})
        EXPECT_NE(run.m_out.find(part), std::string::npos) << part << "\nin\n" << run.m_out;
}

TEST(Explain, TwoCodesSayWhichFieldsDiffer)
{
    const ProgramRun run = RunMachineCode({"explain", kExampleCode, kChangedCode});
    ASSERT_EQ(run.m_status, 0) << run.m_err;
    for (const char* part :
         {"  processor field   same\n", "  serial number     differs\n", "  network adapters  differ\n",
          "only in the first: 0C-11-22-33-44-55\n", "only in the second: 0C-11-22-33-44-66\n"})
        EXPECT_NE(run.m_out.find(part), std::string::npos) << part << "\nin\n" << run.m_out;
    const ProgramRun same = RunMachineCode({"explain", kExampleCode, kExampleCode});
    EXPECT_NE(same.m_out.find("The two codes are the same."), std::string::npos) << same.m_out;
}

// Exit statuses and messages of what the program refuses; standard output stays empty.
TEST(ExitStatus, RefusalsSayWhyOnStandardError)
{
    const std::vector<std::string> noLicensee = {"request",           "--lang", "en", "--reseller", "R",
                                                 "--product-version", "V"};
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string message;  // the start of standard error
    } cases[] = {
        {"unknown command", {"lookup"}, 2, "machine-code: unknown command \"lookup\""},
        {"not a machine code", {"explain", "not base64!"}, 2, "machine-code: not a machine code"},
        {"Base64, but not three fields", {"explain", "YWJj"}, 2, "machine-code: not a machine code"},
        {"three codes",
         {"explain", kExampleCode, kExampleCode, kExampleCode},
         2,
         "machine-code: explain takes at most"},
        {"unknown option", Request({"--colour", "red"}), 2, "machine-code: unknown option \"--colour\""},
        {"a value missing at the end", Request({"--reseller"}), 2, "machine-code: --reseller needs a value"},
        {"a count that is not digits", Request({"--sharp=2x"}), 2, "machine-code: --sharp takes a number"},
        {"a negative count", Request({"--panels", "-1"}), 2, "machine-code: --panels takes a number"},
        {"an unknown feature", Request({"--features", "Swipe print, Teleport"}), 2,
         "machine-code: no feature is named \"Teleport\""},
        {"an unknown product", Request({"--product", "other"}), 2, "machine-code: --product takes"},
        {"an unknown language", Request({"--lang", "fr"}), 2, "machine-code: --lang takes zh or en"},
        {"a form file that is not there", Request({"--form", ProgramPath("/nonexistent/form.txt")}), 2,
         "machine-code: cannot read the form file \"" + ProgramPath("/nonexistent/form.txt") + "\": "},
        // The window's four checks, in its order, in the language asked for.
        {"nothing given", {"request", "--lang", "en"}, 3, "Authorized user is required\n"},
        {"only the licensee missing: English", noLicensee, 3, "Authorized user is required\n"},
        {"reseller missing: Chinese",
         {"request", "--lang", "zh", "--licensee", "L"},
         3,
         "\xe4\xbb\xa3\xe7\x90\x86\xe5\x95\x86\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xba\xe5\xbf\x85\xe5\xa1\xab\xe9\xa1\xb9\n"},
        {"version missing",
         {"request", "--lang", "en", "--licensee", "L", "--reseller", "R"},
         3,
         "Authorized version is required\n"},
        {"no feature and no count", Request({"--features", ""}), 3, "Features are required\n"},
        {"the licensee before the features",
         {"request", "--lang", "en", "--features="},
         3,
         "Authorized user is required\n"},
        // Then the reply address, for a send only: at least three bytes.
        {"send without a reply address", Request({"--send"}), 3, "Mail address is required\n"},
        {"send with two characters", Request({"--send", "--reply-to", "ab"}), 3, "Mail address is required\n"},
        {"a file that cannot be written", Request({"--output", ProgramPath("/nonexistent/request.txt")}), 1,
         "machine-code: cannot write \"" + ProgramPath("/nonexistent/request.txt") + "\": "},
        {"read-request: a file that is not there",
         {"read-request", ProgramPath("/nonexistent/request.eml")},
         2,
         "machine-code: cannot read"},
        {"read-request: an unknown option", {"read-request", "--yaml"}, 2, "machine-code: unknown option \"--yaml\""},
        {"read-request: JSON and CSV at once",
         {"read-request", "--json", "--csv"},
         2,
         "machine-code: read-request takes --json or --csv, not both"},
        {"read-request: standard input twice",
         {"read-request", "-", "-"},
         2,
         "machine-code: read-request reads standard input (\"-\") once"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunMachineCode(c.arguments);
        EXPECT_EQ(run.m_status, c.status) << c.what << "\n" << run.m_err;
        EXPECT_EQ(run.m_err.substr(0, c.message.size()), c.message) << c.what;
        EXPECT_EQ(run.m_out, "") << c.what;
    }
}

// Hostile input: paths that are not form files, values that no field of the window holds, counts
// past the window's range. Each is refused with a message; none aborts, hangs or reaches the
// request. Standard error never carries a control character of the input back to the terminal.
TEST(BadInput, IsRefusedWithAMessage)
{
    ScratchDirectory scratch;
    const fs::path big = scratch.Path() / "big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string line = "licensee = " + std::string(1000, 'x') + "\n";
        for (int i = 0; i < 50 * 1024; ++i)
            out << line;
    }
    // Not "nul.txt": on Windows that name is the null device, which reads as empty.
    std::ofstream(scratch.Path() / "zero-byte.txt", std::ios::binary)
        << std::string("licensee = L\nreseller = R") + '\0' + "X\n";
    std::ofstream(scratch.Path() / "cr.txt", std::ios::binary) << "licensee = L\rproduct-version = V9\n";
    std::ofstream(scratch.Path() / "esc.txt", std::ios::binary) << "# a comment\nreseller = \x1b[2J\n";
    const bool wine = UnderWine();
    const fs::path fifo = scratch.Path() / "fifo";
    const bool haveFifo = !wine && mkfifo(fifo.c_str(), 0600) == 0;
    const struct {
        const char* what;
        bool run;
        std::vector<std::string> arguments;
        int status;
        std::string message;  // in standard error
    } cases[] = {
        {"a directory as the form", true, Request({"--form", ProgramPath(scratch.Path())}), 2,
         "cannot read the form file \"" + ProgramPath(scratch.Path()) + "\": Is a directory"},
        {"memory that cannot be read", !wine, Request({"--form", "/proc/self/mem"}), 2,
         "cannot read the form file \"/proc/self/mem\": Input/output error"},
        {"50 MB of form", true, Request({"--form", ProgramPath(big)}), 2,
         "larger than 64 KB (a form file is a few KB)"},
        {"an endless device", !wine, Request({"--form", "/dev/zero"}), 2, "\"/dev/zero\": larger than 64 KB"},
        // Nothing to read without a writer: an empty form, at once.
        {"a named pipe without a writer",
         haveFifo,
         {"request", "--lang", "en", "--form", fifo.string()},
         3,
         "Authorized user is required"},
        {"a NUL in a form value", true, Request({"--form", ProgramPath(scratch.Path() / "zero-byte.txt")}), 2,
         "zero-byte.txt\", line 2: a control character (U+0000); no field of the window holds one"},
        {"a lone CR in a form line", true, Request({"--form", ProgramPath(scratch.Path() / "cr.txt")}), 2,
         "cr.txt\", line 1: a control character (U+000D)"},
        {"an escape sequence in a form value", true, Request({"--form", ProgramPath(scratch.Path() / "esc.txt")}), 2,
         "esc.txt\", line 2: a control character (U+001B)"},
        {"a line feed in an option", true, Request({"--licensee", "L\nextra line"}), 2,
         "--licensee: a control character (U+000A) in the value; no field of the window holds one"},
        {"a tab in an option", true, Request({"--reseller=R\tS"}), 2, "--reseller: a control character (U+0009)"},
        {"C1 control in an option", true,
         Request({"--product-version",
                  "V\xc2\x9b"
                  "3"}),
         2, "--product-version: a control character (U+009B)"},
        {"an escape in an unknown option", true, Request({"--\x1b[31mred"}), 2, "unknown option \"--\\x1B[31mred\""},
        {"an escape in a count", true, Request({"--riso", "\x1b"}), 2, "--riso: a control character (U+001B)"},
        {"a count past 32 bits", true, Request({"--sharp", "2147483648"}), 3,
         "--sharp: \"2147483648\" is more than the largest count, 2147483647"},
        {"a count far past it", true, Request({"--card-readers=99999999999999999999"}), 3, "--card-readers: "},
        {"a directory as the output", true, Request({"--output", ProgramPath(scratch.Path())}), 1,
         "cannot write \"" + ProgramPath(scratch.Path()) + "\": Is a directory"},
        {"a full device as the output", !wine, Request({"--output", "/dev/full"}), 1,
         "cannot write \"/dev/full\": No space left on device"},
    };
    for (const auto& c : cases) {
        if (!c.run)
            continue;
        const ProgramRun run = RunMachineCode(c.arguments);
        EXPECT_EQ(run.m_status, c.status) << c.what << "\n" << run.m_err;
        EXPECT_NE(run.m_err.find(c.message), std::string::npos) << c.what << ": expected \"" << c.message << "\" in\n"
                                                                << run.m_err;
        EXPECT_EQ(run.m_out, "") << c.what;
        EXPECT_EQ(run.m_err.find('\x1b'), std::string::npos) << c.what << ": an escape reached the terminal";
    }
    // The largest count and leading zeros are taken.
    const ProgramRun largest = RunMachineCode(Request({"--sharp", "0002147483647"}));
    EXPECT_EQ(largest.m_status, 0) << largest.m_err;
    EXPECT_NE(largest.m_out.find("2147483647"), std::string::npos);
}

// --output replaces the file only once the whole request is written: a write that fails (here the
// file size limit, as a full disk fails it) leaves the old file as it was and nothing beside it.
TEST(BadInput, AFailedOutputLeavesTheFileAsItWas)
{
    if (UnderWine())
        GTEST_SKIP() << "the file size limit is a POSIX shell's (ulimit -f)";
    ScratchDirectory scratch;
    const fs::path file = scratch.Path() / "request.txt";
    std::ofstream(file) << "the old request\n";
    std::vector<std::string> command = {"/bin/bash", "-c", "ulimit -f 1; trap '' XFSZ; exec \"$@\"", "bash"};
    command.insert(command.end(), g_programCommand.begin(), g_programCommand.end());
    // More than the limit's 1024 bytes.
    for (const std::string& argument : Request({"--licensee", std::string(3000, 'x'), "--output", file.string()}))
        command.push_back(argument);
    const ProgramRun run = RunProgramToEnd(command);
    EXPECT_EQ(run.m_status, 1) << run.m_err;
    EXPECT_NE(run.m_err.find("cannot write \"" + file.string() + "\": File too large"), std::string::npos) << run.m_err;
    EXPECT_EQ(ReadFile(file), "the old request\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"request.txt"}) << "a fragment was left";

    // A file replaced keeps its permissions, and a link keeps pointing at it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, scratch.Path() / "link.txt");
    const ProgramRun written = RunMachineCode(Request({"--output", (scratch.Path() / "link.txt").string()}));
    ASSERT_EQ(written.m_status, 0) << written.m_err;
    EXPECT_TRUE(fs::is_symlink(scratch.Path() / "link.txt"));
    EXPECT_NE(ReadFile(file), "the old request\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A result that cannot reach standard output is reported on standard error, with exit status 1.
TEST(BadInput, AClosedOrFullStandardOutputIsReported)
{
    if (UnderWine())
        GTEST_SKIP() << "the streams are set up by a POSIX parent here";
    // Python starts the program with its standard output closed, on /dev/full, or on a pipe
    // whose reader has gone; SIGPIPE has its default action in the child, as from a shell.
    const char* script =
        "import os, subprocess, sys\n"
        "mode = sys.argv[1]\n"
        "if mode == 'closed':\n"
        "    sys.exit(subprocess.call(sys.argv[2:], preexec_fn=lambda: os.close(1)))\n"
        "if mode == 'full':\n"
        "    with open('/dev/full', 'wb') as full:\n"
        "        sys.exit(subprocess.call(sys.argv[2:], stdout=full))\n"
        "read, write = os.pipe()\n"
        "os.close(read)\n"
        "sys.exit(subprocess.call(sys.argv[2:], stdout=write))\n";
    for (const char* mode : {"closed", "full", "gone"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, std::vector<std::string>{"--help"}, Request({})}) {
            std::vector<std::string> command = {"/usr/bin/python3", "-c", script, mode};
            command.insert(command.end(), g_programCommand.begin(), g_programCommand.end());
            command.insert(command.end(), arguments.begin(), arguments.end());
            const ProgramRun run = RunProgramToEnd(command);
            const std::string what = std::string(mode) + " " + (arguments.empty() ? "(the code)" : arguments[0]);
            EXPECT_EQ(run.m_status, 1) << what << "\n" << run.m_err;
            EXPECT_EQ(run.m_err.rfind("machine-code: cannot write to standard output: ", 0), 0u) << what << "\n"
                                                                                                 << run.m_err;
        }
    }
}

TEST(Help, ListsCommandsOptionsFeaturesAndExitStatuses)
{
    const ProgramRun help = RunMachineCode({"--help"});
    ASSERT_EQ(help.m_status, 0) << help.m_err;
    for (const char* part : {"explain CODE [CODE2]", "read-request [--json | --csv] [FILE...]", "--machine-code CODE",
                             "--product-version", "--reply-to", "--output FILE", "--qr", "--send", "--copy",
                             "check-relay", "* Swipe print", "domestic OS client", "Exit status:"})
        EXPECT_NE(help.m_out.find(part), std::string::npos) << part;
    const ProgramRun version = RunMachineCode({"--version"});
    EXPECT_EQ(version.m_status, 0);
    // The test settings' relay and mailboxes (machine_code_tool/common/CMakeLists.txt).
    EXPECT_EQ(version.m_out.rfind("machine-code " MCT_EXPECTED_VERSION "\nrelay 127.0.0.1 port " +
                                      std::to_string(RelayPort()) +
                                      ", TLS opportunistic\nmailbox licensing@test.invalid, requests to ",
                                  0),
              0u)
        << version.m_out;
    EXPECT_NE(version.m_out.find("\ncertificate authorities: "), std::string::npos) << version.m_out;
}

// --output writes exactly the mail body's bytes: what the program prints, without the final line
// feed of printing; UTF-8 with line feeds alone.
TEST(Request, OutputWritesTheBytesThatArePrinted)
{
    const ProgramRun printed = RunMachineCode(Request({}));
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    ASSERT_EQ(printed.m_out.back(), '\n');
    EXPECT_EQ(printed.m_out.find('\r'), std::string::npos);
    EXPECT_EQ(printed.m_out.substr(0, 16), "\xe6\x8e\x88\xe6\x9d\x83\xe4\xba\xa7\xe5\x93\x81 \xe3\x80\x90");

    ScratchDirectory scratch;
    const ProgramRun written = RunMachineCode(Request({"--output", ProgramPath(scratch.Path() / "request.txt")}));
    ASSERT_EQ(written.m_status, 0) << written.m_err;
    EXPECT_EQ(written.m_out, "");
    EXPECT_EQ(ReadFile(scratch.Path() / "request.txt") + "\n", printed.m_out);
}

// The example form file of the repository gives the request that its values give as options, and
// an option on the command line wins over the file.
TEST(Request, TheExampleFormFileAndOptionsComposeTheSame)
{
    const std::string form = ProgramPath(fs::path(MCT_SOURCE_DIR) / "packaging" / "request-form.txt");
    const ProgramRun fromFile = RunMachineCode({"request", "--lang", "en", "--form", form});
    ASSERT_EQ(fromFile.m_status, 0) << fromFile.m_err;
    const ProgramRun fromOptions = RunMachineCode(
        {"request", "--lang=en", "--product=tolvarin", "--licensee=Example Co", "--reseller=Example Reseller",
         "--product-version=V3.0.0", "--pure-printers=5", "--sharp=2", "--card-readers=3", "--licence-type=trial",
         "--features=defaults,OCR resolve", "--safe-copy=2", "--reply-to=buyer@example.com"});
    EXPECT_EQ(fromFile.m_out, fromOptions.m_out);

    const ProgramRun overridden = RunMachineCode({"request", "--reseller", "Another Reseller", "--form", form});
    ASSERT_EQ(overridden.m_status, 0) << overridden.m_err;
    EXPECT_NE(overridden.m_out.find("\xe3\x80\x90"
                                    "Another Reseller\xe3\x80\x91"),
              std::string::npos)
        << overridden.m_out;

    ScratchDirectory scratch;
    std::ofstream(scratch.Path() / "bad.txt") << "licensee = L\ncolour = red\n";
    const ProgramRun bad = RunMachineCode({"request", "--form", ProgramPath(scratch.Path() / "bad.txt")});
    EXPECT_EQ(bad.m_status, 2);
    EXPECT_NE(bad.m_err.find("line 2: unknown key \"colour\""), std::string::npos) << bad.m_err;
}

// The QR code drawn on the terminal, read back as a phone reads it from the screen: every
// character cell is two modules, light where the cell's half block is; the picture goes to
// zbarimg, which must give back exactly the request's bytes.
std::string DecodeDrawing(const std::string& drawing, const fs::path& dir)
{
    static const std::string upper = "\xE2\x96\x80", lower = "\xE2\x96\x84", full = "\xE2\x96\x88";
    std::vector<std::vector<bool>> light;  // rows of modules
    size_t at = 0;
    while (at < drawing.size()) {
        size_t end = drawing.find('\n', at);
        if (end == std::string::npos)
            end = drawing.size();
        std::vector<bool> top, bottom;
        for (size_t i = at; i < end;) {
            if (drawing[i] == '\x1b') {
                i = drawing.find('m', i) + 1;
            } else if (drawing.compare(i, 3, full) == 0 || drawing.compare(i, 3, upper) == 0 ||
                       drawing.compare(i, 3, lower) == 0) {
                top.push_back(drawing.compare(i, 3, lower) != 0);
                bottom.push_back(drawing.compare(i, 3, upper) != 0);
                i += 3;
            } else {
                top.push_back(drawing[i] != ' ');
                bottom.push_back(drawing[i] != ' ');
                ++i;
            }
        }
        if (!top.empty()) {
            light.push_back(top);
            light.push_back(bottom);
        }
        at = end + 1;
    }
    if (light.empty())
        return "(no drawing)";
    // A PBM picture (1 is black), four pixels per module, with a light border as screens have.
    const int scale = 4, border = 4;
    const size_t width = light[0].size();
    const fs::path picture = dir / "qr.pbm";
    {
        std::ofstream pbm(picture);
        const std::size_t margin = 2 * static_cast<std::size_t>(border);
        pbm << "P1\n" << (width + margin) * scale << ' ' << (light.size() + margin) * scale << "\n";
        for (long y = -border; y < static_cast<long>(light.size()) + border; ++y) {
            std::string line;
            for (long x = -border; x < static_cast<long>(width) + border; ++x) {
                const bool isLight = y < 0 || x < 0 || y >= static_cast<long>(light.size()) ||
                                     x >= static_cast<long>(light[y].size()) || light[y][x];
                for (int k = 0; k < scale; ++k)
                    line += isLight ? "0 " : "1 ";
            }
            for (int k = 0; k < scale; ++k)
                pbm << line << "\n";
        }
    }
    // binary: the bytes as they are in the code, with no guess at their character set.
    const ProgramRun zbar = RunProgramToEnd({MCT_ZBARIMG, "--raw", "-q", "-Sbinary", picture.string()});
    return zbar.m_status == 0 ? zbar.m_out : "(zbarimg failed: " + zbar.m_err + ")";
}

TEST(Request, TheQrCodeDecodesToExactlyTheRequest)
{
    if (std::string(MCT_ZBARIMG).empty())
        GTEST_SKIP() << "zbarimg is not installed (scripts/install-deps installs zbar-tools)";
    ScratchDirectory scratch;
    // Chinese values and all the features: a request of a good size.
    const ProgramRun drawn = RunMachineCode(Request({"--licensee=\xe7\xa4\xba\xe4\xbe\x8b\xe5\x85\xac\xe5\x8f\xb8",
                                                     "--features=defaults,OCR resolve,Push print", "--qr"}));
    ASSERT_EQ(drawn.m_status, 0) << drawn.m_err;
    const ProgramRun printed = RunMachineCode(Request(
        {"--licensee=\xe7\xa4\xba\xe4\xbe\x8b\xe5\x85\xac\xe5\x8f\xb8", "--features=defaults,OCR resolve,Push print"}));
    ASSERT_EQ(printed.m_status, 0);
    EXPECT_EQ(DecodeDrawing(drawn.m_out, scratch.Path()) + "\n", printed.m_out);
    EXPECT_NE(drawn.m_err.find("characters wide"), std::string::npos) << drawn.m_err;
}

TEST(Request, TooLongForAQrCode)
{
    const ProgramRun run = RunMachineCode(Request({"--licensee=" + std::string(3000, 'x'), "--qr"}));
    EXPECT_EQ(run.m_status, 1);
    EXPECT_EQ(run.m_out, "");
    EXPECT_NE(run.m_err.find("too long for one QR code"), std::string::npos) << run.m_err;
}

// --send goes through the window's delivery, to the test settings' relay.
TEST(Request, SendMailsTheRequestOrSaysSendError)
{
    const std::map<std::string, std::string> password = {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword}};
    const ProgramRun printed = RunMachineCode(Request({}));
    {
        SmtpServerProcess relay(kRelayUser, kRelayPassword, RelayPort());
        const ProgramRun run = RunMachineCode(Request({"--send", "--reply-to", "buyer@example.test"}), password);
        EXPECT_EQ(run.m_status, 0) << run.m_err;
        EXPECT_EQ(run.m_out, "");
        EXPECT_NE(run.m_err.find("Your request has been sent"), std::string::npos) << run.m_err;
        const std::vector<ReceivedMail> mails = relay.Mails();
        ASSERT_EQ(mails.size(), 1u);
        // SMTP's line ends; the data always ends in one, so the last line arrives with one.
        std::string crlf;
        for (char c : printed.m_out)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const std::string& raw = mails[0].raw;
        EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), crlf);
    }
    {
        SmtpServerProcess refusing(kRelayUser, kRelayPassword, RelayPort(), true);
        const ProgramRun run = RunMachineCode(Request({"--send", "--reply-to", "buyer@example.test"}, "zh"), password);
        EXPECT_EQ(run.m_status, 65);  // the message refused
        EXPECT_EQ(run.m_err,
                  "\xe6\x97\xa0\xe6\xb3\x95\xe5\x8f\x91\xe9\x80\x81\n"  // 无法发送
                  "machine-code: the message failed: message refused; the relay's reply: 554 5.6.0 Message refused\n");
    }
    // No relay at all: the window's message, then the step that failed and why.
    const ProgramRun none = RunMachineCode(Request({"--send", "--reply-to", "buyer@example.test"}), password);
    EXPECT_EQ(none.m_status, 69);  // the relay not reached
    // No password: no kind of its own.
    const ProgramRun unknown = RunMachineCode(Request({"--send", "--reply-to", "buyer@example.test"}),
                                              {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", ""}});
    EXPECT_EQ(unknown.m_status, 4) << unknown.m_err;
    EXPECT_EQ(none.m_err.rfind("Send error\nmachine-code: the connection failed: ", 0), 0u) << none.m_err;
}

std::string Base64Text(const std::string& text)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// check-relay runs the window's probe and prints what it does; its last line says what the window
// does with "Send", and the exit status agrees. The password is never printed, nor its Base64.
TEST(CheckRelay, PrintsEachStepAndWhatTheWindowDoes)
{
    const struct {
        const char* what;
        bool relayRuns;
        const char* password;  // nullptr: the variable is not set
        int status;
        std::vector<std::string> shown;  // in the output, in this order
    } cases[] = {
        {"the login accepted",
         true,
         kRelayPassword,
         0,
         {"Checking the relay as the window does when it opens: 127.0.0.1 port ",
          "password  from the environment variable MACHINE_CODE_TOOL_SMTP_PASSWORD",
          "connect   connected to 127.0.0.1:", "greeting  < 220 ", "EHLO      > EHLO ", "< 250",
          "login     LOGIN offered (AUTH ", "> AUTH LOGIN with the user name " + std::string(kRelayUser),
          "> the password (not shown)", "< 235 ", "QUIT      QUIT sent",
          "\"Send\" enabled: the relay accepted the login.\n"}},
        {"the password refused",
         true,
         "not-the-password",
         77,
         {"> the password (not shown)", "< 535 ",
          "\"Send\" disabled: the login failed: LOGIN: credentials refused; the relay's reply: 535 "}},
        {"no relay listening",
         false,
         kRelayPassword,
         69,
         {"connect   trying 127.0.0.1:", "\"Send\" disabled: the connection failed: "}},
        {"no password",
         true,
         nullptr,
         5,
         {"\"Send\" disabled: the password lookup failed: no password: the environment variable "
          "MACHINE_CODE_TOOL_SMTP_PASSWORD is not set (or empty), and "}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SmtpServerProcess> relay;
        if (c.relayRuns)
            relay = std::make_unique<SmtpServerProcess>(kRelayUser, kRelayPassword, RelayPort());
        std::map<std::string, std::string> environment;
        if (c.password != nullptr)
            environment["MACHINE_CODE_TOOL_SMTP_PASSWORD"] = c.password;
        const ProgramRun run = RunMachineCode({"check-relay"}, environment);
        EXPECT_EQ(run.m_status, c.status) << c.what << ":\n" << run.m_out << run.m_err;
        ExpectInOrder(run.m_out, c.shown, c.what);
        EXPECT_EQ(run.m_out.substr(run.m_out.rfind('\n', run.m_out.size() - 2) + 1).rfind("\"Send\" ", 0), 0u)
            << c.what << ": the last line is not what the window does:\n"
            << run.m_out;
        for (const std::string& secret : {std::string(kRelayPassword), Base64Text(kRelayPassword),
                                          std::string("not-the-password"), Base64Text("not-the-password")})
            EXPECT_EQ((run.m_out + run.m_err).find(secret), std::string::npos) << c.what << ": " << secret << " shown";
    }
    EXPECT_EQ(RunMachineCode({"check-relay", "extra"}).m_status, 2);
}

// The build with an in-house certificate authority (tests/in_house_ca.cmake), whose bundle was
// removed once the build was configured: its check-relay verifies the relay whose certificate that
// CA signed, and refuses one from another CA, which the system's store would not know either. Run
// by the entries cli.in_house_ca and windows.cli.in_house_ca, with that build's program.
TEST(InHouseCa, CheckRelayVerifiesWithTheBuiltInCertificates)
{
    const char* caDirectory = std::getenv("MCT_CLI_IN_HOUSE_CA_DIR");
    if (caDirectory == nullptr)
        GTEST_SKIP() << "needs the program of the in-house CA build (the entry cli.in_house_ca runs it)";
    // --version tells support that an in-house CA is built in, and how many certificates.
    const ProgramRun version = RunMachineCode({"--version"});
    EXPECT_NE(version.m_out.find("\ncertificate authorities: 1 built in (MCT_SMTP_CA_FILE), in place of the "
                                 "system's trust store\n"),
              std::string::npos)
        << version.m_out;
    const struct {
        const char* what;
        bool signedByInHouseCa;  // else by a CA of the relay's own
        int status;
        std::vector<std::string> shown;  // in the output, in this order
    } cases[] = {
        {"signed by the in-house CA",
         true,
         0,
         {"127.0.0.1 port " + std::to_string(RelayPort()) +
              ", TLS required (trusting only the 1 built-in certificate authority)",
          "the certificate is verified", "\"Send\" enabled: the relay accepted the login.\n"}},
        {"signed by another CA",
         false,
         74,  // the TLS failure's status
         {"\"Send\" disabled: the TLS handshake failed: ", "unable to get local issuer certificate"}},
    };
    for (const auto& c : cases) {
        SmtpServerTls tls;
        tls.mode = SmtpServerTls::Mode::StartTls;
        if (c.signedByInHouseCa)
            tls.caDirectory = caDirectory;
        const SmtpServerProcess relay(kRelayUser, kRelayPassword, RelayPort(), false, tls);
        const ProgramRun run = RunMachineCode({"check-relay"}, {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword}});
        EXPECT_EQ(run.m_status, c.status) << c.what << ":\n" << run.m_out << run.m_err;
        ExpectInOrder(run.m_out, c.shown, c.what);
        bool loginReached = false;
        for (const std::string& event : relay.Events())
            loginReached = loginReached || event.rfind("auth-", 0) == 0;
        EXPECT_EQ(loginReached, c.signedByInHouseCa) << c.what << ": a login where none belongs, or none:\n"
                                                     << run.m_out;
    }
}

TEST(Request, CopyWithoutADisplaySaysSo)
{
    if (UnderWine())
        GTEST_SKIP() << "Windows has a clipboard without a display (the GUI tests copy under Wine)";
    const ProgramRun run = RunMachineCode(Request({"--copy"}), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.m_status, 1);
    EXPECT_NE(run.m_err.find("--copy needs a desktop"), std::string::npos) << run.m_err;
}

// The relay's and the credential store's commands come from the mail module on Linux. A program
// without it (a broken installation) says so, and each command ends with its own failure status.
TEST(MailCommands, WithoutTheirModuleEachSaysSo)
{
    if (UnderWine())
        GTEST_SKIP() << "the Windows program has the mail commands linked in";
    const ScratchDirectory scratch;
    const fs::path alone = scratch.Path() / "machine-code";
    fs::copy_file(g_programCommand.back(), alone);
    fs::permissions(alone, fs::perms::owner_all);
    const struct {
        std::vector<std::string> arguments;
        int status;
    } rows[] = {
        {Request({"--send", "--reply-to", "someone@example.invalid"}), 4},
        {{"check-relay"}, 5},
        {{"set-password", "--stdin"}, 6},
        {{"forget-password"}, 6},
    };
    for (const auto& row : rows) {
        std::vector<std::string> command = {alone.string()};
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        const ProgramRun run = RunProgramToEnd(command, {});
        EXPECT_EQ(run.m_status, row.status) << row.arguments[0] << ":\n" << run.m_err;
        EXPECT_NE(run.m_err.find("cannot run: machine-code-mail.so is not installed"), std::string::npos)
            << row.arguments[0] << ":\n"
            << run.m_err;
    }
}

// A user who is not root cannot read the firmware table on Linux: the code lacks the serial, and
// the program says so on standard error, the code alone on standard output.
TEST(MachineCode, WithoutRootItSaysTheCodeLacksTheSerial)
{
    if (UnderWine())
        GTEST_SKIP() << "every Windows user reads the firmware table";
    const char* table = "/sys/firmware/dmi/tables/DMI";
    if (!fs::exists(table))
        GTEST_SKIP() << "this system has no " << table;
    std::vector<std::string> command = g_programCommand;
    if (geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "root, and no setpriv to run the program as another user";
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const ProgramRun run = RunProgramToEnd(command);
    ASSERT_EQ(run.m_status, 0) << run.m_err;
    EXPECT_EQ(run.m_out.find('\n'), run.m_out.size() - 1) << run.m_out;
    EXPECT_NE(run.m_err.find("the firmware table (/sys/firmware/dmi/tables/DMI) is readable by root only"),
              std::string::npos)
        << run.m_err;
    command.push_back("explain");
    const ProgramRun explained = RunProgramToEnd(command);
    EXPECT_NE(explained.m_out.find("is readable by root only, and this is not root"), std::string::npos)
        << explained.m_out;
}

// The messages follow the user's language when --lang is not given.
TEST(Request, TheUsersLanguageByDefault)
{
    if (UnderWine())
        GTEST_SKIP() << "under Wine the language is the prefix's (English here)";
    const ProgramRun run = RunMachineCode({"request"}, {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    EXPECT_EQ(run.m_status, 3);
    EXPECT_EQ(
        run.m_err,
        "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xa8\xe6\x88\xb7\xe5\x85\xa8\xe7\xa7\xb0\xe4\xb8\xba\xe5\xbf\x85\xe5\xa1\xab\xe9\xa1\xb9\n");
}

// set-password and forget-password against the keyring of tests/support/secret-service-session:
// the password goes where the README says (read back with secret-tool and the documented
// attributes), where check-relay finds it; it is never shown.
class SetPassword : public testing::Test {
protected:
    void SetUp() override
    {
        const char* session = std::getenv("MCT_SECRET_SERVICE_SESSION");
        if (UnderWine() || session == nullptr || std::string(session) != "keyring")
            GTEST_SKIP()
                << "runs in the keyring session of tests/support/secret-service-session (cli.set_password.keyring); "
                   "under Wine, windows.exe.stored_password stores with set-password --stdin";
        StoredPassword::RemoveAll();
    }
    void TearDown() override
    {
        if (!IsSkipped())
            StoredPassword::RemoveAll();
    }

    // The environment of a user who keeps the password in the store only.
    const std::map<std::string, std::string> m_noVariable = {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", ""}};

    // `secret-tool lookup` with the attributes of the README, for the test settings' relay.
    static ProgramRun Lookup()
    {
        return RunProgramToEnd({"/usr/bin/secret-tool", "lookup", "application", "machine-code-tool", "server",
                                "127.0.0.1", "port", std::to_string(RelayPort()), "user", kRelayUser});
    }
    static std::vector<std::string> Command(std::vector<std::string> arguments)
    {
        std::vector<std::string> command = g_programCommand;
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    static std::string LastLine(const std::string& text)
    {
        const std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
        const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }
};

TEST_F(SetPassword, FromStandardInputStoredCheckedAndForgotten)
{
    // Beyond ASCII: stored as UTF-8, sent as UTF-8.
    const std::string password = "cli-\xc3\xa9\xe5\xaf\x86\xe7\xa0\x81-stored";
    SmtpServerProcess relay(kRelayUser, password, RelayPort());
    // What secret-tool stored before is replaced, not left beside the new item.
    const ProgramRun old =
        RunProgramWithInput({"/usr/bin/secret-tool", "store", "--label=old", "application", "machine-code-tool",
                             "server", "127.0.0.1", "port", std::to_string(RelayPort()), "user", kRelayUser},
                            "an-old-password");
    ASSERT_EQ(old.m_status, 0) << old.m_err;
    const ProgramRun stored = RunProgramWithInput(Command({"set-password", "--stdin"}), password + "\n", m_noVariable);
    EXPECT_EQ(stored.m_status, 0) << stored.m_out << stored.m_err;
    EXPECT_EQ(stored.m_out.rfind("Stored the relay password in the Secret Service", 0), 0u) << stored.m_out;
    EXPECT_EQ(LastLine(stored.m_out), "\"Send\" enabled: the relay accepted the login.\n") << stored.m_out;
    EXPECT_EQ((stored.m_out + stored.m_err).find(password), std::string::npos) << "the password was shown";
    EXPECT_EQ((stored.m_out + stored.m_err).find(Base64Text(password)), std::string::npos) << "its Base64 was shown";
    const ProgramRun lookup = Lookup();
    EXPECT_EQ(lookup.m_status, 0) << lookup.m_err;
    EXPECT_EQ(lookup.m_out, password);
    const ProgramRun items = RunProgramToEnd(
        {"/usr/bin/secret-tool", "search", "--all", "application", "machine-code-tool", "user", kRelayUser});
    std::size_t count = 0;
    for (std::size_t at = items.m_out.find("\n["); at != std::string::npos; at = items.m_out.find("\n[", at + 1))
        ++count;
    count += items.m_out.rfind("[", 0) == 0 ? 1 : 0;
    EXPECT_EQ(count, 1u) << items.m_out;

    // check-relay, as the window, finds it.
    const ProgramRun checked = RunMachineCode({"check-relay"}, m_noVariable);
    EXPECT_EQ(checked.m_status, 0) << checked.m_out;
    EXPECT_NE(checked.m_out.find("password  from the Secret Service"), std::string::npos) << checked.m_out;

    // A password the relay refuses: stored all the same, with check-relay's status.
    const ProgramRun refused =
        RunProgramWithInput(Command({"set-password", "--stdin"}), "not-the-password\r\nignored\n", m_noVariable);
    EXPECT_EQ(refused.m_status, 5) << refused.m_out << refused.m_err;
    EXPECT_EQ(LastLine(refused.m_out).rfind("\"Send\" disabled: the login failed", 0), 0u) << refused.m_out;
    EXPECT_EQ(Lookup().m_out, "not-the-password");

    const ProgramRun forgotten = RunMachineCode({"forget-password"});
    EXPECT_EQ(forgotten.m_status, 0) << forgotten.m_err;
    EXPECT_EQ(forgotten.m_out.rfind("Removed the relay password from the Secret Service", 0), 0u) << forgotten.m_out;
    EXPECT_NE(Lookup().m_status, 0) << "still stored";
    const ProgramRun again = RunMachineCode({"forget-password"});
    EXPECT_EQ(again.m_status, 0) << again.m_err;
    EXPECT_EQ(again.m_out.rfind("No relay password was stored in the Secret Service", 0), 0u) << again.m_out;

    // Nothing given: nothing stored.
    const ProgramRun empty = RunProgramWithInput(Command({"set-password", "--stdin"}), "", m_noVariable);
    EXPECT_EQ(empty.m_status, 6) << empty.m_err;
    EXPECT_NE(empty.m_err.find("no password given; nothing stored"), std::string::npos) << empty.m_err;
    EXPECT_EQ(RunMachineCode({"set-password", "--stdin", "extra"}).m_status, 2);
}

// What a pseudo-terminal shows of a run of `command` in which `typed` is typed once the prompt is
// there, and the exit status.
struct TerminalRun {
    std::string m_screen;
    int m_status = -1;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& command, const std::string& prompt, const std::string& typed,
                          unsigned short columns = 80, unsigned short rows = 24)
{
    TerminalRun run;
    int terminal = -1;
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = rows;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0)
        return run;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::setenv("MACHINE_CODE_TOOL_SMTP_PASSWORD", "", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool typedIn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = read(terminal, chunk, sizeof chunk);
        if (got <= 0)
            break;  // EIO: the program has ended and closed the terminal
        run.m_screen.append(chunk, static_cast<std::size_t>(got));
        if (!typedIn && !prompt.empty() && run.m_screen.find(prompt) != std::string::npos) {
            typedIn = true;
            const ssize_t written = write(terminal, typed.data(), typed.size());
            EXPECT_EQ(written, static_cast<ssize_t>(typed.size()));
        }
    }
    close(terminal);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.m_status = WEXITSTATUS(status);
    return run;
}

TEST_F(SetPassword, OnTheTerminalWithoutEcho)
{
    const std::string password = "typed-on-the-terminal-7";
    SmtpServerProcess relay(kRelayUser, password, RelayPort());
    const TerminalRun run = RunOnTerminal(Command({"set-password"}), "(not shown): ", password + "\r");
    EXPECT_EQ(run.m_status, 0) << run.m_screen;
    EXPECT_NE(run.m_screen.find("Relay password for " + std::string(kRelayUser) +
                                " on 127.0.0.1:" + std::to_string(RelayPort()) + " (not shown): "),
              std::string::npos)
        << run.m_screen;
    EXPECT_EQ(run.m_screen.find(password), std::string::npos) << "echoed:\n" << run.m_screen;
    EXPECT_NE(run.m_screen.find("\"Send\" enabled: the relay accepted the login."), std::string::npos) << run.m_screen;
    EXPECT_EQ(Lookup().m_out, password);
}

// Without a Secret Service: nothing is stored, and the message says why.
TEST(SetPasswordWithoutAStore, SaysWhyAndChangesNothing)
{
    const char* session = std::getenv("MCT_SECRET_SERVICE_SESSION");
    if (UnderWine() || session == nullptr || std::string(session) != "none")
        GTEST_SKIP() << "runs in the none session of tests/support/secret-service-session (cli.set_password.none)";
    for (const char* command : {"set-password", "forget-password"}) {
        std::vector<std::string> arguments = {command};
        if (arguments[0] == "set-password")
            arguments.push_back("--stdin");
        std::vector<std::string> full = g_programCommand;
        full.insert(full.end(), arguments.begin(), arguments.end());
        const ProgramRun run = RunProgramWithInput(full, "some-password\n");
        EXPECT_EQ(run.m_status, 6) << command << "\n" << run.m_err;
        EXPECT_NE(run.m_err.find("the credential store cannot be reached: no Secret Service answers"),
                  std::string::npos)
            << command << "\n"
            << run.m_err;
        EXPECT_EQ(run.m_out, "") << command;
    }
}

// A realistic request (Chinese names, a dozen features) gives a code wider than 80 columns: on such
// a terminal it is refused before anything is drawn, since a wrapped code is a picture no phone
// reads; a terminal large enough gets it. --qr-png writes the picture instead, which decodes to
// exactly the request's bytes.
TEST(QrCode, TooLargeForTheTerminalIsRefusedAndThePngDecodes)
{
    const std::vector<std::string> realistic = {
        "request",
        "--lang",
        "en",
        "--licensee",
        "\xe5\x8c\x97\xe4\xba\xac\xe7\xa4\xba\xe4\xbe\x8b\xe7\xa7\x91\xe6\x8a\x80\xe6\x9c\x89\xe9\x99\x90\xe5\x85\xac\xe5\x8f\xb8",
        "--reseller",
        "\xe4\xb8\x8a\xe6\xb5\xb7\xe7\xa4\xba\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86\xe5\x95\x86",
        "--product-version",
        "V3.0.0",
        "--sharp",
        "12",
        "--kyocera",
        "4",
        "--pure-printers",
        "30",
        "--card-readers",
        "20",
        "--features",
        "defaults,OCR resolve,Push print",
        "--safe-copy",
        "3",
        "--copy-snapshot",
        "2"};
    const ProgramRun printed = RunMachineCode(realistic);
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    if (!UnderWine()) {
        std::vector<std::string> command = g_programCommand;
        command.insert(command.end(), realistic.begin(), realistic.end());
        command.push_back("--qr");
        const TerminalRun narrow = RunOnTerminal(command, "", "", 80, 24);
        EXPECT_EQ(narrow.m_status, 1) << narrow.m_screen;
        EXPECT_NE(narrow.m_screen.find("and this terminal has 80 and 24: enlarge it (or make its font smaller), or "
                                       "write a picture with --qr-png FILE"),
                  std::string::npos)
            << narrow.m_screen;
        EXPECT_EQ(narrow.m_screen.find("\x1b[40;97m"), std::string::npos) << "drawn all the same";
        const TerminalRun wide = RunOnTerminal(command, "", "", 200, 80);
        EXPECT_EQ(wide.m_status, 0) << wide.m_screen;
        EXPECT_NE(wide.m_screen.find("\x1b[40;97m"), std::string::npos) << wide.m_screen;
    }
    if (std::string(MCT_ZBARIMG).empty())
        GTEST_SKIP() << "zbarimg is not installed (scripts/install-deps installs zbar-tools)";
    ScratchDirectory scratch;
    std::vector<std::string> arguments = realistic;
    arguments.push_back("--qr-png");
    arguments.push_back(ProgramPath(scratch.Path() / "request.png"));
    const ProgramRun png = RunMachineCode(arguments);
    ASSERT_EQ(png.m_status, 0) << png.m_err;
    EXPECT_EQ(png.m_out, "");
    EXPECT_EQ(ReadFile(scratch.Path() / "request.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const ProgramRun zbar =
        RunProgramToEnd({MCT_ZBARIMG, "--raw", "-q", "-Sbinary", (scratch.Path() / "request.png").string()});
    ASSERT_EQ(zbar.m_status, 0) << zbar.m_err;
    EXPECT_EQ(zbar.m_out + "\n", printed.m_out);
}

}  // namespace

namespace {

// The program with its standard input from a file: through the shell, as a user pipes a mail.
ProgramRun RunMachineCodeWithInput(const std::vector<std::string>& arguments, const fs::path& input)
{
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command;
    for (const std::string& part : g_programCommand)
        command += quoted(part) + " ";
    for (const std::string& part : arguments)
        command += quoted(part) + " ";
    return RunProgramToEnd({"/bin/sh", "-c", command + "< " + quoted(input.string())});
}

// What read-request gives for `file`, composed again by request --form.
ProgramRun ComposeFromReadRequest(const fs::path& file, const fs::path& scratch, bool fromStandardInput = false)
{
    const ProgramRun read = fromStandardInput ? RunMachineCodeWithInput({"read-request"}, file)
                                              : RunMachineCode({"read-request", ProgramPath(file)});
    EXPECT_EQ(read.m_status, 0) << file << "\n" << read.m_err;
    EXPECT_EQ(read.m_err, "") << file;
    std::ofstream(scratch / "form.txt", std::ios::binary) << read.m_out;
    return RunMachineCode({"request", "--form", ProgramPath(scratch / "form.txt")});
}

}  // namespace

// The vendor's side: the mail as the relay received it (here the test relay, which saves it as
// it came) read back into a form, from which request --form composes exactly the request that
// was sent; from a file and from standard input.
TEST(ReadRequest, TheMailAsReceivedComposesTheSentRequestAgain)
{
    const std::map<std::string, std::string> password = {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword}};
    const std::vector<std::string> form = {
        "--reseller=\xe7\xa4\xba\xe4\xbe\x8b A\xe3\x80\x91"
        "B",  // 示例 A】B
        "--licence-type=standard", "--features=defaults,OCR resolve", "--copy-snapshot=007", "--remote-nodes=0012"};
    const ProgramRun printed = RunMachineCode(Request(form));
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    ScratchDirectory scratch;
    {
        SmtpServerProcess relay(kRelayUser, kRelayPassword, RelayPort());
        std::vector<std::string> send = form;
        send.insert(send.end(), {"--send", "--reply-to", "buyer@example.test"});
        const ProgramRun sent = RunMachineCode(Request(send), password);
        ASSERT_EQ(sent.m_status, 0) << sent.m_err;
        const std::vector<ReceivedMail> mails = relay.Mails();
        ASSERT_EQ(mails.size(), 1u);
        std::ofstream(scratch.Path() / "request.eml", std::ios::binary) << mails[0].raw;
    }
    EXPECT_EQ(ComposeFromReadRequest(scratch.Path() / "request.eml", scratch.Path()).m_out, printed.m_out);
    EXPECT_EQ(ComposeFromReadRequest(scratch.Path() / "request.eml", scratch.Path(), true).m_out, printed.m_out);

    // The printed request itself, as a clerk saves it from the clipboard.
    std::ofstream(scratch.Path() / "request.txt", std::ios::binary) << "\xEF\xBB\xBF\r\n" << printed.m_out;
    EXPECT_EQ(ComposeFromReadRequest(scratch.Path() / "request.txt", scratch.Path()).m_out, printed.m_out);

    const ProgramRun json = RunMachineCode({"read-request", "--json", ProgramPath(scratch.Path() / "request.eml")});
    ASSERT_EQ(json.m_status, 0) << json.m_err;
    for (const char* part :
         {"\"reseller\": \"\xe7\xa4\xba\xe4\xbe\x8b A\xe3\x80\x91"
          "B\"",
          "\"licence-type\": \"standard\"", "\"copy-snapshot\": 7,", "\"remote-nodes\": 12,", "\"well-formed\": true",
          "\"reply-to\": \"buyer@example.test\"", "\"date\": \"", "\"message-id\": \"<",
          "\"subject\": \"\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-\xe7\xa4\xba\xe4\xbe\x8b A"})
        EXPECT_NE(json.m_out.find(part), std::string::npos) << part << "\nin\n" << json.m_out;
}

// Mails that other programs made: GB18030 in base64 with a subject of B words that split a
// character between them, and GBK quoted-printable.
TEST(ReadRequest, MailsInTheChineseCharsets)
{
    const std::vector<std::string> smile = {"request",
                                            "--lang=en",
                                            "--licensee=Smile \xf0\x9f\x98\x80 Co",
                                            "--reseller=\xe7\xa4\xba\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86",
                                            "--product-version=V3.0.0",
                                            "--pure-printers=5",
                                            "--sharp=2",
                                            "--card-readers=3",
                                            std::string("--machine-code=") + request_mail_fixtures::kFixtureCode};
    const ProgramRun expected = RunMachineCode(smile);
    ASSERT_EQ(expected.m_status, 0) << expected.m_err;
    std::vector<std::string> company = smile;
    company[2] = "--licensee=\xe7\xa4\xba\xe4\xbe\x8b\xe5\x85\xac\xe5\x8f\xb8";  // 示例公司
    const ProgramRun expectedGbk = RunMachineCode(company);

    const std::string head =
        "Received: from client.test by relay.test;\r\n\tThu, 17 Dec 2026 12:00:00 +0800\r\n"
        "From: licensing@test.invalid\r\nTo: requests@test.invalid\r\n"
        "Subject: =?GB18030?B?ytrIqMnqxw==?=\r\n =?GB18030?B?6y3KvsD9tPrA7S1idXllckBleGFtcGxlLnRlc3Q=?=\r\n"
        "Reply-To: buyer@example.test\r\nMIME-Version: 1.0\r\n";
    std::string gbk;
    ASSERT_TRUE(Base64Decode(request_mail_fixtures::kGbkBase64, gbk));
    std::string quoted;
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : gbk) {
        const unsigned char byte = static_cast<unsigned char>(c);
        quoted += byte == '\r' || byte == '\n' || (byte >= 33 && byte <= 126 && byte != '=')
                      ? std::string(1, c)
                      : std::string{'=', kHex[byte >> 4], kHex[byte & 15]};
    }
    ScratchDirectory scratch;
    std::ofstream(scratch.Path() / "gb18030.eml", std::ios::binary)
        << head << "Content-Type: text/plain; charset=\"gb18030\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        << request_mail_fixtures::kGb18030Base64 << "\r\n";
    std::ofstream(scratch.Path() / "gbk.eml", std::ios::binary)
        << head << "Content-Type: text/plain; charset=GBK\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        << quoted << "\r\n";
    EXPECT_EQ(ComposeFromReadRequest(scratch.Path() / "gbk.eml", scratch.Path()).m_out, expectedGbk.m_out);

    const ProgramRun json = RunMachineCode({"read-request", "--json", ProgramPath(scratch.Path() / "gb18030.eml")});
    if (UnderWine() && json.m_status == 7 && json.m_err.find("(gb18030)") != std::string::npos)
        GTEST_SKIP() << "this Wine has no GB18030 code page (54936): " << json.m_err;
    ASSERT_EQ(json.m_status, 0) << json.m_err;
    // 授权申请-示例代理-buyer@example.test
    EXPECT_NE(json.m_out.find("\"subject\": \"\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-\xe7\xa4\xba"
                              "\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86-buyer@example.test\""),
              std::string::npos)
        << json.m_out;
    EXPECT_EQ(ComposeFromReadRequest(scratch.Path() / "gb18030.eml", scratch.Path()).m_out, expected.m_out);
}

// What is not a request the composition writes: exit status 7, the first line that does not
// fit named on standard error, nothing on standard output.
TEST(ReadRequest, TextThatDoesNotFitIsRefusedWithItsLine)
{
    const ProgramRun printed = RunMachineCode(Request({"--pure-printers=5"}));
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    const std::string& text = printed.m_out;
    const std::size_t secondLine = text.find('\n') + 1;
    const std::size_t pure = text.find("\xe7\xba\xaf");  // 纯打印机数, line 6
    const std::string pureLine = text.substr(pure, text.find('\n', pure) + 1 - pure);
    const struct {
        const char* what;
        std::string bytes;
        std::string message;  // part of standard error
    } cases[] = {
        {"not a request", "Dear vendor,\nplease send us a licence.\n", "line 1: not a licence request"},
        {"a field twice", text.substr(0, pure) + pureLine + text.substr(pure), "line 7: the \xe7\xba\xaf"},
        {"an unknown line", text.substr(0, secondLine) + "Note: urgent\n" + text.substr(secondLine),
         "line 2: \"Note: urgent\" is not a line that the composition writes"},
        {"a count that is not digits",
         text.substr(0, pure) +
             "\xe7\xba\xaf\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba\xe6\x95\xb0 "
             "\xe3\x80\x90"
             "five\xe3\x80\x91\n" +
             text.substr(pure + pureLine.size()),
         "line 6: the \xe7\xba\xaf\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba\xe6\x95\xb0 \xe3\x80\x90 line: the count \"five\" is not"},
        {"a mail without a request", "Subject: hello\r\n\r\nHello!\r\n",
         "the mail's body, line 1: not a licence request"},
        {"bytes that are not UTF-8", "\xB0\xE6\xB1\xBE\n",
         "line 1: not UTF-8 at byte offset 0: B0 begins no UTF-8 character; the text reads as GBK"},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        std::ofstream(scratch.Path() / "input.txt", std::ios::binary | std::ios::trunc) << c.bytes;
        const ProgramRun run = RunMachineCode({"read-request", ProgramPath(scratch.Path() / "input.txt")});
        EXPECT_EQ(run.m_status, 7) << c.what << "\n" << run.m_err;
        EXPECT_EQ(run.m_out, "") << c.what;
        EXPECT_EQ(run.m_err.rfind("machine-code: ", 0), 0u) << c.what;
        EXPECT_NE(run.m_err.find(c.message), std::string::npos)
            << c.what << "\nexpected: " << c.message << "\nactual: " << run.m_err;
    }
    // A malformed machine code is kept, with a warning: the clerk decides.
    std::ofstream(scratch.Path() / "input.txt", std::ios::binary | std::ios::trunc)
        << text.substr(0, text.rfind('\n', text.size() - 2) + 1) << "not-a-code\n";
    const ProgramRun warned = RunMachineCode({"read-request", ProgramPath(scratch.Path() / "input.txt")});
    EXPECT_EQ(warned.m_status, 0) << warned.m_err;
    EXPECT_NE(warned.m_out.find("\nmachine-code = \"not-a-code\"\n"), std::string::npos) << warned.m_out;
    EXPECT_NE(warned.m_err.find("warning: the request's machine code is not well formed"), std::string::npos)
        << warned.m_err;
}

namespace {

// The request mail that the test relay received for the arrival shapes' form, and the text that
// `request` prints for that form.
struct RelayedRequest {
    std::string m_mail;
    std::string m_text;
};

RelayedRequest RelayArrivalForm()
{
    const std::map<std::string, std::string> password = {{"MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword}};
    std::vector<std::string> form = {"request", "--lang=en"};
    for (const std::string& option : arrival_shapes::ArrivalForm())
        form.push_back(option);
    RelayedRequest relayed;
    const ProgramRun printed = RunMachineCode(form);
    EXPECT_EQ(printed.m_status, 0) << printed.m_err;
    relayed.m_text = printed.m_out;
    SmtpServerProcess relay(kRelayUser, kRelayPassword, RelayPort());
    form.insert(form.end(), {"--send", "--reply-to", "buyer@example.test"});
    const ProgramRun sent = RunMachineCode(form, password);
    EXPECT_EQ(sent.m_status, 0) << sent.m_err;
    const std::vector<ReceivedMail> mails = relay.Mails();
    EXPECT_EQ(mails.size(), 1u);
    if (!mails.empty())
        relayed.m_mail = mails[0].raw;
    return relayed;
}

// The form files that read-request prints for many mails, by the name in the comment before each.
std::map<std::string, std::string> SplitForms(const std::string& output)
{
    std::map<std::string, std::string> forms;
    std::string name;
    for (const std::string& line : arrival_shapes::SplitLines(output)) {
        if (line.rfind("# ", 0) == 0 && line.rfind("# A licence request", 0) != 0 && line.rfind("# composes", 0) != 0)
            name = line.substr(2);
        else if (!name.empty() && !line.empty() && line[0] != '#')
            forms[name] += line + "\n";
    }
    return forms;
}

std::string WithoutReplyTo(const std::string& form)
{
    const std::size_t at = form.find("\nreply-to = ");
    return at == std::string::npos ? form : form.substr(0, at + 1) + form.substr(form.find('\n', at + 1) + 1);
}

}  // namespace

// Every shape in which the relay's mail can reach the vendor, read by the program as it stands,
// all at once (read-request FILE...): the form of the mail as sent, from which request --form
// composes the request as sent, byte for byte, with where it was found and what was mended in
// --json; or a refusal on standard error that names the lines.
TEST(ReadRequest, EveryArrivalShapeOfTheRelaysMail)
{
    const RelayedRequest relayed = RelayArrivalForm();
    ASSERT_FALSE(relayed.m_mail.empty());
    ScratchDirectory scratch;
    std::ofstream(scratch.Path() / "sent.eml", std::ios::binary) << relayed.m_mail;
    const ProgramRun original = RunMachineCode({"read-request", ProgramPath(scratch.Path() / "sent.eml")});
    ASSERT_EQ(original.m_status, 0) << original.m_err;
    ASSERT_NE(original.m_out.find("\nreply-to = \"buyer@example.test\"\n"), std::string::npos) << original.m_out;
    // The form file as many mails print it: without the comment lines.
    std::string originalForm;
    for (const std::string& line : arrival_shapes::SplitLines(original.m_out))
        if (line.rfind("# ", 0) != 0 && !line.empty())
            originalForm += line + "\n";

    const std::vector<arrival_shapes::ArrivalShape> shapes = arrival_shapes::ArrivalShapes(relayed.m_mail);
    std::vector<std::string> arguments = {"read-request"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const fs::path path = scratch.Path() / ("shape" + std::to_string(i) + ".eml");
        std::ofstream(path, std::ios::binary) << shapes[i].m_bytes;
        names.push_back(ProgramPath(path));
        arguments.push_back(names.back());
    }
    const ProgramRun forms = RunMachineCode(arguments);
    EXPECT_EQ(forms.m_status, 7) << "some shapes are refused";
    arguments.insert(arguments.begin() + 1, "--json");
    const ProgramRun json = RunMachineCode(arguments);
    EXPECT_EQ(json.m_status, 7);
    const std::map<std::string, std::string> read = SplitForms(forms.m_out);
    const std::vector<std::string> records = arrival_shapes::SplitLines(json.m_out);

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const arrival_shapes::ArrivalShape& shape = shapes[i];
        const std::string refusal = "machine-code: " + names[i] + " is not a request that the composition writes: ";
        const std::size_t refused = forms.m_err.find(refusal);
        if (!shape.m_refusal.empty()) {
            EXPECT_EQ(read.count(names[i]), 0u) << shape.m_what;
            ASSERT_NE(refused, std::string::npos) << shape.m_what << "\n" << forms.m_err;
            const std::string message = forms.m_err.substr(refused, forms.m_err.find('\n', refused) - refused);
            EXPECT_NE(message.find(shape.m_refusal), std::string::npos)
                << shape.m_what << "\nexpected: " << shape.m_refusal << "\nactual:   " << message;
            continue;
        }
        EXPECT_EQ(refused, std::string::npos) << shape.m_what << "\n" << forms.m_err;
        const auto form = read.find(names[i]);
        ASSERT_NE(form, read.end()) << shape.m_what << "\n" << forms.m_out;
        if (shape.m_originalHeader)
            EXPECT_EQ(form->second, originalForm) << shape.m_what;
        else
            EXPECT_EQ(WithoutReplyTo(form->second), WithoutReplyTo(originalForm)) << shape.m_what;
        std::ofstream(scratch.Path() / "form.txt", std::ios::binary | std::ios::trunc) << form->second;
        const ProgramRun composed = RunMachineCode({"request", "--form", ProgramPath(scratch.Path() / "form.txt")});
        EXPECT_EQ(composed.m_out, relayed.m_text) << shape.m_what << "\n" << composed.m_err;

        std::string repairs;
        for (const std::string& name : shape.m_repairs)
            repairs += (repairs.empty() ? "\"" : ", \"") + name + "\"";
        const std::string file = "{\"format\": 1, \"file\": \"" + names[i] + "\", ";
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&file](const std::string& line) { return line.rfind(file, 0) == 0; });
        ASSERT_NE(record, records.end()) << shape.m_what << "\n" << json.m_out;
        for (const std::string& part :
             {"\"repairs\": [" + repairs + "]}",
              "\"found\": {\"part\": " + (shape.m_part.empty() ? "null" : "\"" + shape.m_part + "\"") +
                  ", \"content-type\": ",
              "\"first-line\": " + std::to_string(shape.m_firstLine) + ", "})
            EXPECT_NE(record->find(part), std::string::npos) << shape.m_what << ": " << part << "\nin " << *record;
    }
}

namespace {

// Runs a Python script of Debian's interpreter on `arguments`; its standard output.
ProgramRun RunPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"/usr/bin/python3", "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgramToEnd(command);
}

}  // namespace

// Many mails at once: an mbox (its From_ lines, a body line quoted as ">From ") and a Maildir,
// each with a mail that holds no request among others. That one is named on standard error
// with its place, the others are read, and the status says that not all were. The JSON Lines
// read back with Python's json module, the CSV with its csv module, as a script and a
// spreadsheet read them.
TEST(ReadRequest, ManyMailsAtOnceAsJsonLinesAndCsv)
{
    const RelayedRequest relayed = RelayArrivalForm();
    ASSERT_FALSE(relayed.m_mail.empty());
    const std::string text = arrival_shapes::RequestTextOf(relayed.m_mail);
    auto lf = [](const std::string& mail) { return arrival_shapes::ReplaceAll(mail, "\r\n", "\n"); };
    const std::string formula = arrival_shapes::ReplaceAll(text, "Example Co", "=HYPERLINK(\"x\",\"y\")");
    const std::string noRequest = arrival_shapes::PlainMail("Hello,\n\n>From the desk of the reseller: a question.");
    ScratchDirectory scratch;
    std::ofstream(scratch.Path() / "inbox.mbox", std::ios::binary)
        << "From licensing@test.invalid Thu Dec 17 12:00:00 2026\n"
        << lf(relayed.m_mail) << "\n\nFrom someone@example.test Fri Dec 18 09:30:00 2026\n"
        << lf(arrival_shapes::ReplaceAll(noRequest, "\n>From", "\n>>From"))
        << "\nFrom x@example.test Fri Dec 18 10:00:00 2026\n"
        << lf(arrival_shapes::PlainMail(
               "Please:\n\n" + arrival_shapes::EachLine(formula, [](const std::string& l) { return "> " + l; })))
        << "\n";
    const fs::path maildir = scratch.Path() / "Maildir";
    for (const char* folder : {"cur", "new", "tmp"})
        fs::create_directories(maildir / folder);
    std::ofstream(maildir / "cur" / "1700000001.1.host:2,S", std::ios::binary) << relayed.m_mail;
    std::ofstream(maildir / "cur" / "1700000002.1.host:2,S", std::ios::binary) << noRequest;
    std::ofstream(maildir / "new" / "1700000003.1.host", std::ios::binary) << arrival_shapes::PlainMail(text);
    std::ofstream(maildir / "tmp" / "1700000004.1.host", std::ios::binary) << "being delivered";
    std::ofstream(maildir / "cur" / ".hidden", std::ios::binary) << "no mail";
    const std::string box = ProgramPath(scratch.Path() / "inbox.mbox"), dir = ProgramPath(maildir);

    const ProgramRun json = RunMachineCode({"read-request", "--json", box, dir});
    EXPECT_EQ(json.m_status, 7) << json.m_err;
    EXPECT_NE(json.m_err.find("machine-code: " + box + ", mail 2 (line "), std::string::npos) << json.m_err;
    EXPECT_NE(json.m_err.find("machine-code: " + dir + "/cur/1700000002.1.host:2,S is not a request"),
              std::string::npos)
        << json.m_err;
    std::ofstream(scratch.Path() / "out.jsonl", std::ios::binary) << json.m_out;
    const ProgramRun records = RunPython(
        "import json, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    r = json.loads(line)\n"
        "    assert r['format'] == 1 and isinstance(r['pure-printers'], int) and r['panels'] is None\n"
        "    assert sum([r['pure-printers'], r['card-readers'], r['safe-copy']]) == 10\n"
        "    assert [f['en'] for f in r['features']][-1] == 'Quick scan' and r['licence-type'] == 'trial'\n"
        "    print(r['file'].rsplit('/', 1)[-1], r['position'], r['licensee'], r['date'], r['found']['first-line'],\n"
        "          ','.join(r['repairs']), r['reply-to'])\n",
        {(scratch.Path() / "out.jsonl").string()});
    ASSERT_EQ(records.m_status, 0) << records.m_err << json.m_out;
    // The relay's mail has a Date field of the sending moment; a mail of one's own, this one.
    std::vector<std::string> lines = arrival_shapes::SplitLines(records.m_out);
    ASSERT_EQ(lines.size(), 5u) << records.m_out;
    auto dateless = [](std::string line) {
        const std::size_t at = line.find(" 20");
        return at == std::string::npos ? line : line.substr(0, at) + " DATE" + line.substr(line.find(' ', at + 1));
    };
    EXPECT_EQ(dateless(lines[0]), "inbox.mbox 1 Example Co DATE 1  buyer@example.test");
    EXPECT_EQ(lines[1], "inbox.mbox 3 =HYPERLINK(\"x\",\"y\") 2026-12-18T01:30:00Z 3 quoted None");
    EXPECT_EQ(dateless(lines[2]), "1700000001.1.host:2,S None Example Co DATE 1  buyer@example.test");
    EXPECT_EQ(lines[3], "1700000003.1.host None Example Co 2026-12-18T01:30:00Z 1  None");
    EXPECT_EQ(lines[4], "");

    const ProgramRun csv = RunMachineCode({"read-request", "--csv", box, dir});
    EXPECT_EQ(csv.m_status, 7) << csv.m_err;
    EXPECT_EQ(csv.m_out.rfind("\xEF\xBB\xBF"
                              "file,position,product,licensee,",
                              0),
              0u)
        << csv.m_out;
    std::ofstream(scratch.Path() / "out.csv", std::ios::binary) << csv.m_out;
    const ProgramRun rows = RunPython(
        "import csv, sys\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    for r in csv.DictReader(f):\n"
        "        print(r['file'].rsplit('/', 1)[-1], r['position'], r['licensee'], r['pure-printers'], r['panels'],\n"
        "              r['features'].split(';')[-1], r['repairs'], r['reply-to'])\n",
        {(scratch.Path() / "out.csv").string()});
    ASSERT_EQ(rows.m_status, 0) << rows.m_err << csv.m_out;
    // A value that a spreadsheet would run as a formula is text there.
    EXPECT_EQ(rows.m_out,
              "inbox.mbox 1 Example Co 5  \xe5\xbf\xab\xe6\x8d\xb7\xe6\x89\xab\xe6\x8f\x8f  buyer@example.test\n"
              "inbox.mbox 3 '=HYPERLINK(\"x\",\"y\") 5  \xe5\xbf\xab\xe6\x8d\xb7\xe6\x89\xab\xe6\x8f\x8f quoted \n"
              "1700000001.1.host:2,S  Example Co 5  \xe5\xbf\xab\xe6\x8d\xb7\xe6\x89\xab\xe6\x8f\x8f  "
              "buyer@example.test\n"
              "1700000003.1.host  Example Co 5  \xe5\xbf\xab\xe6\x8d\xb7\xe6\x89\xab\xe6\x8f\x8f  \n");

    // Every form read composes the request as sent.
    const ProgramRun forms = RunMachineCode({"read-request", box});
    EXPECT_EQ(forms.m_status, 7);
    const std::map<std::string, std::string> read = SplitForms(forms.m_out);
    ASSERT_EQ(read.size(), 2u) << forms.m_out;
    const auto first = read.find(box + ", mail 1 (line 1)");
    ASSERT_NE(first, read.end()) << forms.m_out;
    std::ofstream(scratch.Path() / "form.txt", std::ios::binary) << first->second;
    EXPECT_EQ(RunMachineCode({"request", "--form", ProgramPath(scratch.Path() / "form.txt")}).m_out, relayed.m_text);
}

// Bytes that no form holds, from each way in: a form file, an option, the request or the mail
// that read-request reads. Each is refused naming its line (or option) and, for bytes that are
// not UTF-8, their byte offset: exit 2 for request, with nothing written to --output, and 7 for
// read-request, with nothing on standard output. No control byte of the input reaches the
// terminal raw. What read-request takes, request --form composes again, byte for byte.
TEST(HostileBytes, AreRefusedWhereTheyComeIn)
{
    const ProgramRun printed = RunMachineCode(Request({"--machine-code", kExampleCode}));
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    const std::string& text = printed.m_out;
    const std::size_t licensee = text.find("Example Co");  // on line 3
    auto withLicensee = [&text, licensee](const std::string& bytes) {
        return std::string(text).replace(licensee, 10, bytes);
    };
    const std::string at = std::to_string(licensee + 2);  // "Ex" first
    auto form = [](const std::string& bytes) {
        return "reseller = R\nlicensee = Ex" + bytes + "ample Co\nproduct-version = V\n";  // its bytes at 26
    };
    const std::string mail = "From: licensing@test.invalid\r\nSubject: request\r\nMIME-Version: 1.0\r\n";
    const std::string utf8Mail = mail + "Content-Type: text/plain; charset=UTF-8\r\n\r\n";
    // GB18030 in base64, with U+0080 (81 30 81 30) in the licensee "Smile ...".
    std::string gb18030;
    ASSERT_TRUE(Base64Decode(request_mail_fixtures::kGb18030Base64, gb18030));
    gb18030.replace(gb18030.find("Smile"), 5, "Smi\x81\x30\x81\x30le");
    const bool wine = UnderWine();

    enum Via { kFormFile, kOptions, kReadRequest };
    const struct {
        const char* what;
        bool run;
        Via via;
        std::vector<std::string> options;  // kOptions: after the valid form's
        std::string bytes;                 // kFormFile: the form file; kReadRequest: its input
        int status;
        std::string message;  // in standard error; for read-request's 0, in the form it prints
        std::map<std::string, std::string> environment;
    } cases[] = {
        // 1 to 3: UTF-8 as RFC 3629 has it, or nothing. Under Wine the options arrive as Wine
        // converts the bytes of a Linux command line (U+FFFD for each of them), not as bytes.
        {"a surrogate in a form file",
         true,
         kFormFile,
         {},
         form("\xED\xA0\x80"),
         2,
         "line 2: not UTF-8 at byte offset 26: ED A0 80 encodes a UTF-16 surrogate (U+D800)",
         {}},
        {"a surrogate in --licensee",
         !wine,
         kOptions,
         {"--licensee",
          "Ex\xED\xA0\x80"
          "ample"},
         "",
         2,
         "machine-code: --licensee: not UTF-8 at byte offset 2: ED A0 80 encodes a UTF-16 surrogate (U+D800)\n",
         {}},
        {"a surrogate in --reseller=",
         !wine,
         kOptions,
         {"--reseller=R\xED\xBF\xBF"},
         "",
         2,
         "machine-code: --reseller: not UTF-8 at byte offset 1: ED BF BF encodes a UTF-16 surrogate (U+DFFF)\n",
         {}},
        {"past U+10FFFF in --licensee",
         !wine,
         kOptions,
         {"--licensee",
          "Ex\xF4\x90\x80\x80"
          "ample"},
         "",
         2,
         "machine-code: --licensee: not UTF-8 at byte offset 2: F4 90 80 80 encodes U+110000, past U+10FFFF\n",
         {}},
        {"past U+10FFFF in a request",
         true,
         kReadRequest,
         {},
         withLicensee("Ex\xF4\x90\x80\x80"
                      "ample Co"),
         7,
         "line 3: not UTF-8 at byte offset " + at + ": F4 90 80 80 encodes U+110000, past U+10FFFF",
         {}},
        {"past U+10FFFF in a mail",
         true,
         kReadRequest,
         {},
         utf8Mail + withLicensee("Ex\xF4\x90\x80\x80"
                                 "ample Co"),
         7,
         "the mail's body, line 3: not UTF-8 at byte offset " + at + ": F4 90 80 80 encodes U+110000",
         {}},
        {"an overlong \"/\" in a form file",
         true,
         kFormFile,
         {},
         form("\xE0\x80\xAF"),
         2,
         "line 2: not UTF-8 at byte offset 26: E0 80 AF is an overlong form of U+002F",
         {}},
        {"an overlong \"/\" in --product-version",
         !wine,
         kOptions,
         {"--product-version=V3\xE0\x80\xAF"
          "0"},
         "",
         2,
         "machine-code: --product-version: not UTF-8 at byte offset 2: E0 80 AF is an overlong form of U+002F\n",
         {}},
        {"an overlong \"/\" in a request",
         true,
         kReadRequest,
         {},
         withLicensee("Ex\xE0\x80\xAF"
                      "ample Co"),
         7,
         "line 3: not UTF-8 at byte offset " + at + ": E0 80 AF is an overlong form of U+002F",
         {}},
        // 4: a form file in a Chinese charset, as an older Notepad saves it.
        {"a form file in GBK",
         true,
         kFormFile,
         {},
         "reseller = R\nlicensee = \xCA\xBE\xC0\xFD\xB9\xAB\xCB\xBE\n",
         2,
         "line 2: not UTF-8 at byte offset 26: C0 is cut short (C0 begins a character of 2 bytes); the file reads as "
         "GBK text (as older Notepads save Chinese text): save it as UTF-8",
         {}},
        {"a form file in GB18030",
         !wine,
         kFormFile,
         {},
         "reseller = R\nlicensee = \xCA\xBE\xC0\xFD\x95\x32\x82\x36\n",
         2,
         "the file reads as GB18030 text",
         {}},
        // 5: control characters in a request's values, as no field of the window holds them.
        {"a tab in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\tCo"),
         7,
         "line 3: a control character (U+0009); no field of the window holds one",
         {}},
        // A CR alone ends a line, as old Mac editors write them: it cuts the licensee's line.
        {"a CR in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\rCo"),
         7,
         "line 3: the \xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xa8\xe6\x88\xb7\xe5\x85\xa8\xe7\xa7\xb0 \xe3\x80\x90 line does not end in",
         {}},
        {"an escape in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\x1B[2JCo"),
         7,
         "line 3: a control character (U+001B)",
         {}},
        {"a bell in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\aCo"),
         7,
         "line 3: a control character (U+0007)",
         {}},
        {"a NUL in a value",
         true,
         kReadRequest,
         {},
         withLicensee(std::string("Example\0Co", 10)),
         7,
         "line 3: a control character (U+0000)",
         {}},
        {"DEL in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\x7F"
                      "Co"),
         7,
         "line 3: a control character (U+007F)",
         {}},
        {"C1 in a value",
         true,
         kReadRequest,
         {},
         withLicensee("Example\xC2\x85"
                      "Co"),
         7,
         "line 3: a control character (U+0085)",
         {}},
        {"U+0080 in a GB18030 mail",
         !wine,
         kReadRequest,
         {},
         mail + "Content-Type: text/plain; charset=GB18030\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             Base64Encode(reinterpret_cast<const unsigned char*>(gb18030.data()), gb18030.size()),
         7,
         "the mail's body, line 3: a control character (U+0080)",
         {}},
        // 6: what the input declares is shown escaped.
        {"escapes in the first line",
         true,
         kReadRequest,
         {},
         "\x1B]0;title\a\x1B[2J hello\nplease send a licence\n",
         7,
         "line 1: not a licence request: it begins with \"\\x1B]0;title\\x07\\x1B[2J hello\"",
         {}},
        {"an escape in the Content-Type",
         true,
         kReadRequest,
         {},
         mail + "Content-Type: text/\x1B[31mhtml\a; charset=UTF-8\r\n\r\n" + text,
         7,
         "the mail's content is text/\\x1B[31mhtml\\x07, not",
         {}},
        {"an escape in the charset",
         true,
         kReadRequest,
         {},
         mail + "Content-Type: text/plain; charset=\"x\x1B[2J\a\"\r\n\r\n" + text,
         7,
         "(x\\x1B[2J\\x07)",
         {}},
        {"an escape in the transfer encoding",
         true,
         kReadRequest,
         {},
         utf8Mail.substr(0, utf8Mail.size() - 2) + "Content-Transfer-Encoding: x\x1B[2J\a\r\n\r\n" + text,
         7,
         "transfer encoding x\\x1B[2j\\x07 is",
         {}},
        // 7: a folded Reply-To, unfolded; fields a mail has at most once, twice.
        {"a folded Reply-To",
         true,
         kReadRequest,
         {},
         mail + "Reply-To: \"Long Name\"\r\n\t<a@b.test>\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + text,
         0,
         "\nreply-to = \"\"Long Name\" <a@b.test>\"\n",
         {}},
        {"two Reply-To",
         true,
         kReadRequest,
         {},
         mail + "Reply-To: a@b.test\r\nReply-To: c@d.test\r\n\r\n" + text,
         7,
         "two Reply-To fields in one header, where a mail has at most one",
         {}},
        {"two Content-Type",
         true,
         kReadRequest,
         {},
         mail + "Content-Type: text/plain; charset=UTF-8\r\nContent-Type: text/html\r\n\r\n" + text,
         7,
         "two Content-Type fields",
         {}},
        {"two Content-Transfer-Encoding",
         true,
         kReadRequest,
         {},
         mail + "Content-Transfer-Encoding: 8bit\r\nContent-Transfer-Encoding: base64\r\n\r\n" + text,
         7,
         "two Content-Transfer-Encoding fields",
         {}},
        // 8: a line of ideographic spaces after the request is blank, whatever the locale.
        {"U+3000 after the request, LC_ALL=C",
         true,
         kReadRequest,
         {},
         text + "\xE3\x80\x80\n",
         0,
         "\nlicensee = \"Example Co\"\n",
         {{"LC_ALL", "C"}}},
        {"U+3000 after the request, LC_ALL=C.UTF-8",
         true,
         kReadRequest,
         {},
         text + "\xE3\x80\x80\n",
         0,
         "\nlicensee = \"Example Co\"\n",
         {{"LC_ALL", "C.UTF-8"}}},
    };
    ScratchDirectory scratch;
    const fs::path input = scratch.Path() / "input.txt", output = scratch.Path() / "request.txt";
    for (const auto& c : cases) {
        if (!c.run)
            continue;
        std::ofstream(input, std::ios::binary | std::ios::trunc) << c.bytes;
        fs::remove(output);
        std::vector<std::string> arguments = c.via == kReadRequest ? std::vector<std::string>{"read-request"}
                                             : c.via == kFormFile  ? Request({"--form", ProgramPath(input)})
                                                                   : Request(c.options);
        if (c.via == kReadRequest)
            arguments.push_back(ProgramPath(input));
        else
            arguments.insert(arguments.end(), {"--output", ProgramPath(output)});
        const ProgramRun run = RunMachineCode(arguments, c.environment);
        EXPECT_EQ(run.m_status, c.status) << c.what << "\n" << run.m_err;
        EXPECT_EQ(run.m_err.find_first_of("\x1B\a"), std::string::npos) << c.what << ": raw on the terminal";
        EXPECT_EQ(run.m_out.find_first_of("\x1B\a"), std::string::npos) << c.what << ": raw on the terminal";
        if (c.status != 0) {
            EXPECT_NE(run.m_err.find(c.message), std::string::npos) << c.what << ": expected\n"
                                                                    << c.message << "\nin\n"
                                                                    << run.m_err;
            EXPECT_EQ(run.m_out, "") << c.what;
            EXPECT_FALSE(fs::exists(output)) << c.what << ": --output written";
            continue;
        }
        EXPECT_NE(run.m_out.find(c.message), std::string::npos) << c.what << ": expected\n"
                                                                << c.message << "\nin\n"
                                                                << run.m_out;
        std::ofstream(scratch.Path() / "form.txt", std::ios::binary | std::ios::trunc) << run.m_out;
        const ProgramRun again = RunMachineCode({"request", "--form", ProgramPath(scratch.Path() / "form.txt")});
        EXPECT_EQ(again.m_status, 0) << c.what << "\n" << again.m_err;
        EXPECT_EQ(again.m_out, text) << c.what;
    }
}
