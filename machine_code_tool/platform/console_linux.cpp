#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clipboard_module_linux.h"
#include "platform/program_module.h"
#include "platform/secret_line.h"

namespace {

std::string g_streamError;

bool WriteAll(std::FILE* stream, const std::string& bytes)
{
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed)
        return true;
    g_streamError = errno != 0 ? std::strerror(errno) : "the stream is closed";
    // The stream keeps its error state; a later write is tried again.
    std::clearerr(stream);
    return false;
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

ClipboardModule g_module;
bool g_sessionStarted = false;

// Loads the module once. The toolkit stays loaded until the process ends (GTK cannot be
// unloaded).
bool LoadClipboardModule(std::string& failure)
{
    if (g_module.start)
        return true;
    using Entry = const ClipboardModule* (*)();
    const auto entry =
        reinterpret_cast<Entry>(LoadProgramModuleEntry(MCT_CLIPBOARD_MODULE, kClipboardModuleEntry, failure));
    if (!entry) {
        failure = "its clipboard module: " + failure;
        return false;
    }
    g_module = *entry();
    return true;
}

// The terminal whose echo is off while a secret is typed, and its settings before; an interrupt
// puts them back before the program ends, or the user's shell would stay without echo.
int g_quietTerminal = -1;
struct termios g_terminalBefore {};

void RestoreTerminalAndDie(int signal)
{
    if (g_quietTerminal >= 0)
        tcsetattr(g_quietTerminal, TCSAFLUSH, &g_terminalBefore);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// One line from `fd`, byte by byte so that nothing after it is taken from the input.
SecretLine ReadLineFrom(int fd, char* buffer, std::size_t capacity, std::size_t& size, std::string& reason)
{
    const auto readByte = [fd](char& byte, std::string& why) {
        for (;;) {
            const ssize_t got = read(fd, &byte, 1);
            if (got > 0)
                return ByteRead::Byte;
            if (got == 0)
                return ByteRead::End;
            if (errno != EINTR) {
                why = std::strerror(errno);
                return ByteRead::Failed;
            }
        }
    };
    return GatherSecretLine(readByte, buffer, capacity, size, reason);
}

}  // namespace

bool WriteStandardOutput(const std::string& utf8)
{
    return WriteAll(stdout, utf8);
}

bool WriteStandardError(const std::string& utf8)
{
    return WriteAll(stderr, utf8);
}

std::string StandardStreamError()
{
    return g_streamError;
}

SecretLine ReadSecretLine(bool fromTerminal, const std::string& prompt, char* buffer, std::size_t capacity,
                          std::size_t& size, std::string& reason)
{
    size = 0;
    if (!fromTerminal)
        return ReadLineFrom(STDIN_FILENO, buffer, capacity, size, reason);
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0) {
        reason = "there is no terminal to ask on (--stdin reads the password from standard input)";
        return SecretLine::Unavailable;
    }
    struct termios before {};
    if (tcgetattr(terminal, &before) != 0) {
        reason = std::string("the terminal's settings cannot be read: ") + std::strerror(errno);
        close(terminal);
        return SecretLine::Unavailable;
    }
    g_terminalBefore = before;
    g_quietTerminal = terminal;
    struct sigaction quiet {
    }, previous[4]{};
    quiet.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&quiet.sa_mask);
    for (std::size_t i = 0; i < 4; ++i)
        sigaction(kInterrupts[i], &quiet, &previous[i]);
    struct termios silent = before;
    // No echo of the typed characters; the line end is still echoed, so the cursor moves on.
    silent.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
    silent.c_lflag |= ECHONL | ICANON;
    SecretLine result = SecretLine::Unavailable;
    if (tcsetattr(terminal, TCSAFLUSH, &silent) != 0) {
        reason = std::string("the terminal's echo cannot be switched off: ") + std::strerror(errno);
    } else {
        const ssize_t shown = write(terminal, prompt.data(), prompt.size());
        (void)shown;
        result = ReadLineFrom(terminal, buffer, capacity, size, reason);
        tcsetattr(terminal, TCSAFLUSH, &before);
        if (result == SecretLine::Ended) {
            // The user ended the input (Ctrl-D) without a line end: the cursor moves on all the same.
            const ssize_t ended = write(terminal, "\n", 1);
            (void)ended;
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        sigaction(kInterrupts[i], &previous[i], nullptr);
    g_quietTerminal = -1;
    close(terminal);
    return result;
}

bool GetOutputTerminalSize(int& columns, int& rows)
{
    struct winsize size {};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

bool StartClipboardSession(std::string& failure)
{
    if (g_sessionStarted)
        return true;
    // Without a display GTK would only fail after printing its own complaint; nothing is loaded.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        failure = "there is no display here (DISPLAY, WAYLAND_DISPLAY)";
        return false;
    }
    if (!LoadClipboardModule(failure))
        return false;
    if (!g_module.start()) {
        failure = "the display cannot be opened";
        return false;
    }
    g_sessionStarted = true;
    return true;
}

void CopyTextInClipboardSession(const std::u16string& text)
{
    if (g_sessionStarted)
        g_module.copy(text.data(), text.size());
}

void EndClipboardSession()
{
    if (!g_sessionStarted)
        return;
    g_module.end();
    g_sessionStarted = false;
}

bool ReadStandardInput(std::string& bytes, std::size_t limit)
{
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = read(STDIN_FILENO, buffer, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}
