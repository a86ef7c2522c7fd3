#include "support/smtp_server_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Python and aiosmtpd start in well under a second; a loaded CI machine gets some slack.
constexpr std::chrono::seconds kStartDeadline{20};
constexpr std::chrono::seconds kStopDeadline{5};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for `pid` until `deadline`; true when it has exited (and was reaped).
bool WaitForExit(pid_t pid, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ToString(const Poco::Dynamic::Var& value)
{
    return value.isEmpty() ? std::string() : value.convert<std::string>();
}

}  // namespace

SmtpServerProcess::SmtpServerProcess(const std::string& user, const std::string& password,
                                     unsigned short port, bool refuseMessages)
{
    char pattern[] = "/tmp/mct-smtp-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create a directory for the SMTP server");
    m_dir = pattern;
    m_mailDir = m_dir + "/mail";
    const std::string readyFile = m_dir + "/ready";

    const std::string portText = std::to_string(port);
    std::vector<std::string> args = {MCT_SYSTEM_PYTHON, MCT_SMTP_SERVER_SCRIPT,
                                     "--port", portText,
                                     "--user", user,
                                     "--password", password,
                                     "--maildir", m_mailDir,
                                     "--ready-file", readyFile};
    if (refuseMessages)
        args.push_back("--refuse-messages");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        fs::remove_all(m_dir);
        throw std::runtime_error("cannot start " MCT_SYSTEM_PYTHON);
    }

    const Clock::time_point deadline = Clock::now() + kStartDeadline;
    while (!fs::exists(readyFile)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            fs::remove_all(m_dir);
            throw std::runtime_error("the SMTP server exited before it was ready");
        }
        if (Clock::now() >= deadline) {
            Stop();
            throw std::runtime_error("the SMTP server was not ready in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_port = static_cast<unsigned short>(std::stoul(ReadFile(readyFile)));
}

SmtpServerProcess::~SmtpServerProcess()
{
    Stop();
}

void SmtpServerProcess::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        if (!WaitForExit(m_pid, Clock::now() + kStopDeadline)) {
            kill(m_pid, SIGKILL);
            WaitForExit(m_pid, Clock::now() + kStopDeadline);
        }
        m_pid = -1;
    }
    if (!m_dir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        m_dir.clear();
    }
}

std::vector<ReceivedMail> SmtpServerProcess::Mails() const
{
    std::vector<fs::path> summaries;
    if (fs::exists(m_mailDir))
        for (const auto& entry : fs::directory_iterator(m_mailDir))
            if (entry.path().extension() == ".json")
                summaries.push_back(entry.path());
    std::sort(summaries.begin(), summaries.end());

    std::vector<ReceivedMail> mails;
    for (const fs::path& summary : summaries) {
        const auto object = Poco::JSON::Parser()
                                .parse(ReadFile(summary))
                                .extract<Poco::JSON::Object::Ptr>();
        ReceivedMail mail;
        mail.raw = ReadFile(fs::path(summary).replace_extension(".eml"));
        mail.mailFrom = ToString(object->get("mail_from"));
        mail.login = ToString(object->get("login"));
        mail.subject = ToString(object->get("subject"));
        for (const auto& value : *object->getArray("rcpt_tos"))
            mail.rcptTos.push_back(ToString(value));
        for (const auto& value : *object->getArray("header_names"))
            mail.headerNames.push_back(ToString(value));
        mails.push_back(std::move(mail));
    }
    return mails;
}

std::vector<std::string> SmtpServerProcess::Events() const
{
    std::vector<std::string> events;
    std::istringstream lines(ReadFile(m_mailDir + "/events.log"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        events.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return events;
}
