#include "support/program_run.h"

#include <iterator>
#include <thread>

#include <Poco/Exception.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

namespace {

std::string ReadToEnd(Poco::Pipe& pipe)
{
    Poco::PipeInputStream in(pipe);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ProgramRun RunProgramToEnd(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment, std::chrono::seconds bound)
{
    ProgramRun run;
    if (command.empty())
        return run;
    Poco::Pipe out;
    Poco::Pipe err;
    const std::vector<std::string> args(command.begin() + 1, command.end());
    Poco::Process::Env env(environment.begin(), environment.end());
    try {
        Poco::ProcessHandle handle = Poco::Process::launch(command[0], args, std::string(), nullptr, &out, &err, env);
        // Both streams are read at once, so that neither can fill its pipe and stall the other.
        std::string errText;
        std::thread errReader([&err, &errText] { errText = ReadToEnd(err); });
        std::thread outReader([&out, &run] { run.m_out = ReadToEnd(out); });
        const auto deadline = std::chrono::steady_clock::now() + bound;
        int status = -1;
        while ((status = handle.tryWait()) == -1) {
            if (std::chrono::steady_clock::now() >= deadline) {
                run.m_timedOut = true;
                Poco::Process::kill(handle);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        outReader.join();
        errReader.join();
        run.m_err = errText;
        run.m_status = run.m_timedOut ? -1 : status;
    } catch (const Poco::Exception& error) {
        run.m_err = "cannot run " + command[0] + ": " + error.displayText();
    }
    return run;
}
