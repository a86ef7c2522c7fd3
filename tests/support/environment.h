// Changes to this process's environment that the code under test sees (std::getenv, and on Windows
// GetEnvironmentVariableW).
#pragma once

#include <string>

// One implementation file per platform: on Windows the C library keeps a copy of the environment
// of its own, which SetEnvironmentVariable does not change; both are set there. Names and values
// are UTF-8.
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);
