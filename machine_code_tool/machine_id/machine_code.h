#pragma once

#include <string>

// The machine code: the standard Base64 text (with "=" padding) of
// "<processor id>|<firmware serial>|<adapter addresses>", with spaces and hyphens removed as
// described in machine_code.cpp. Never empty, never fails: a hardware source that yields nothing
// leaves its field empty.
std::u16string GetMachineCode();
