// Runs a program as a child process and collects what it wrote and its exit status, for the
// tests of the command-line program. Portable through Poco: the same helper runs the native
// program on Linux and the Windows one from a Windows test under Wine.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
    int m_status = -1;  // the exit status; -1 when the program had to be stopped
    std::string m_out;  // standard output, as written
    std::string m_err;  // standard error, as written
    bool m_timedOut = false;
};

// `command` is the program and its arguments (UTF-8). `environment` adds to (or replaces in) the
// test's own environment. A program that runs longer than `bound` is stopped: a hang guard, far
// above what any run takes.
ProgramRun RunProgramToEnd(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment = {},
                           std::chrono::seconds bound = std::chrono::seconds(60));

// The same, with `input` on the program's standard input, which then ends.
ProgramRun RunProgramWithInput(const std::vector<std::string>& command, const std::string& input,
                               const std::map<std::string, std::string>& environment = {},
                               std::chrono::seconds bound = std::chrono::seconds(60));
