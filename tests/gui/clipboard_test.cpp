// Copy, close, paste: a request copied with "Copy to clipboard" is still there after the tool has
// exited, when the desktop runs a clipboard manager. On the virtual display a stand-in manager
// (tests/support/clipboard_manager.cpp) plays the desktop's part, and a copier process
// (clipboard_copier.cpp) plays the tool: it copies with CopyTextToClipboard and exits. This test
// process pastes afterwards, as any other program would.
//
// On Linux only: Windows keeps clipboard data after its program exits by itself (the platform
// tests under Wine read CopyTextToClipboard's block back), and the stand-in is an X11 client.
#ifndef __WXMSW__

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>

#include "gui/gui_support.h"
#include "support/program_run.h"
#include "text/text_catalogue.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child process that lives no longer than the object: the destructor stops exactly the process
// it started (SIGTERM, then SIGKILL).
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0]);
    }
    ~ChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            if (!WaitForExit(std::chrono::seconds(5))) {
                kill(m_pid, SIGKILL);
                WaitForExit(std::chrono::seconds(5));
            }
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the process has ended within `bound`; nothing if it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid || (done < 0 && errno == ECHILD)) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t m_pid = -1;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stand-in clipboard manager, running once its selection is taken; with a hold, one that takes
// up a hand-over only that long after it was asked.
class ClipboardManager {
public:
    explicit ClipboardManager(std::chrono::milliseconds hold = std::chrono::milliseconds(0))
        : m_dir(MakeDir()),
          m_process({MCT_CLIPBOARD_MANAGER, (m_dir / "ready").string(), (m_dir / "log").string(),
                     std::to_string(hold.count())})
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!fs::exists(m_dir / "ready")) {
            if (Clock::now() >= deadline || m_process.WaitForExit(std::chrono::milliseconds(10)))
                throw std::runtime_error("the clipboard manager stand-in did not start");
        }
    }
    ~ClipboardManager()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // One line per hand-over it was asked for ("save-targets <bytes>" or "save-targets refused"),
    // after "holding" with a hold.
    std::string Log() const { return ReadFile(m_dir / "log"); }
    // Waits (bounded) until the log starts with `lines`.
    bool WaitForLog(const std::string& lines, std::chrono::milliseconds bound) const
    {
        const auto deadline = Clock::now() + bound;
        while (Log().rfind(lines, 0) != 0) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    static fs::path MakeDir()
    {
        char pattern[] = "/tmp/mct-clipboard-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot create a directory for the clipboard manager");
        return pattern;
    }

    fs::path m_dir;
    ChildProcess m_process;
};

// Runs the copier: the text is copied, and the copier's toolkit and clipboard are gone once this
// returns. Without a manager the copy must return at once; with one, it waits for the manager,
// which answers in milliseconds. The bound is far above both and below GTK's own ten-second wait
// for a manager that does not answer.
void CopyWithAProgramThatExits(const std::string& text)
{
    ChildProcess copier({MCT_CLIPBOARD_COPIER, text});
    const std::optional<int> status = copier.WaitForExit(std::chrono::seconds(8));
    ASSERT_TRUE(status.has_value()) << "the copier did not exit: the copy waited for the clipboard manager";
    ASSERT_EQ(*status, 0);
}

// A request as the tool copies it: Chinese labels, LF line ends, a full-width bracket.
const std::string kRequest =
    "\xe6\x8e\x88\xe6\x9d\x83\xe4\xba\xa7\xe5\x93\x81 \xe3\x80\x90Quorvane Tolvarin\xe3\x80\x91\n"
    "Machine code: QkZFQk\n";

TEST(ClipboardAfterExit, AClipboardManagerKeepsWhatTheToolCopied)
{
    ClipboardManager manager;
    CopyWithAProgramThatExits(kRequest);
    EXPECT_EQ(manager.Log(), "save-targets " + std::to_string(kRequest.size()) + "\n")
        << "the copy hands its text to the clipboard manager exactly once";
    EXPECT_EQ(ReadClipboardText().utf8_string(), kRequest) << "pasted after the copier exited";
}

// The command-line program's --copy goes the same way: the manager keeps it after the program
// has ended, and it is what the program prints for the same request.
TEST(ClipboardAfterExit, AClipboardManagerKeepsWhatTheCommandLineProgramCopied)
{
    const std::vector<std::string> request = {
        MCT_CLI_PROGRAM, "request", "--licensee=Example Co", "--reseller=R", "--product-version=V3.0.0", "--lang=en"};
    ClipboardManager manager;
    std::vector<std::string> copy = request;
    copy.push_back("--copy");
    ChildProcess copier(copy);
    const std::optional<int> status = copier.WaitForExit(std::chrono::seconds(8));
    ASSERT_TRUE(status.has_value()) << "the program did not exit: the copy waited for the clipboard manager";
    ASSERT_EQ(*status, 0);
    const ProgramRun printed = RunProgramToEnd(request);
    ASSERT_EQ(printed.m_status, 0) << printed.m_err;
    EXPECT_EQ(ReadClipboardText().utf8_string() + "\n", printed.m_out) << "pasted after the program exited";
}

TEST(ClipboardAfterExit, WithoutAClipboardManagerTheCopyDiesWithTheProgram)
{
    // What the hand-over is for: an X11 clipboard is served by the program that set it.
    CopyWithAProgramThatExits(kRequest);
    EXPECT_EQ(ReadClipboardText(), "");
}

// "Copy to clipboard" in the window waits for the desktop's clipboard manager to take the text
// (GTK gives it ten seconds), and the window answers nothing meanwhile. As for a send, what the user
// does then must cost neither the "Copied" box nor a close request.
TEST(BusyWindow, KeysAndACloseRequestWhileACopyWaitsLoseNeitherTheMessageNorTheClose)
{
    constexpr std::chrono::milliseconds kHold{2000};
    constexpr std::chrono::milliseconds kLook{1000};
    const TextCatalogue texts(1);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Escape, then a close request" : "Escape");
        ClipboardManager manager(kHold);
        MyFrame* frame = OpenFilledFrame(1);
        const InputInjector input(frame);
        // The user, once the copy waits for the manager.
        std::thread user([&] {
            if (!manager.WaitForLog("holding\n", std::chrono::seconds(8)))
                return;
            input.PressKey(InjectedKey::Escape);
            if (close)
                input.RequestClose();
        });
        {
            const RealMessageBoxes boxes(input, kLook);
            Click(FindById<wxWindow>(frame, ID_COPY));
            user.join();
            EXPECT_EQ(manager.Log().rfind("holding\nsave-targets ", 0), 0u) << "the copy waited for the manager";
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, texts.Copied());
            EXPECT_TRUE(boxes.Boxes()[0].seen)
                << "the box closed after " << boxes.Boxes()[0].shown.count() << " ms, before it could be seen";
        }
        EXPECT_EQ(LiveFrames().empty(), close) << (close ? "the close request was lost" : "the window closed");
        CloseAllFrames();
        // The copy left this process owning the clipboard, handed over to a manager that is gone
        // now. The tests after this one paste while this process handles no events, which wx's
        // clipboard does not survive when another program takes the clipboard from it meanwhile:
        // they start from a clipboard that no one holds.
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        ProcessPendingEvents();
    }
}

}  // namespace

#endif  // __WXMSW__
