// The text of `machine-code explain`: what this computer's code is made of, and what given codes
// hold. English, for support staff; every byte that comes from the firmware, the system or a
// given code is shown escaped where it is not printable text.
#pragma once

#include <string>

#include "machine_id/machine_explanation.h"

// `deniedTable`: the firmware table's path when this user may not read it (FirmwareTableDeniedPath).
std::string ReportMachine(const MachineExplanation& explanation, const std::string& deniedTable = {});

// The fields of one decoded code, or of two and which of them differ.
std::string ReportCode(const std::string& code, const DecodedMachineCode& decoded);
std::string ReportCodeComparison(const std::string& first, const DecodedMachineCode& a, const std::string& second,
                                 const DecodedMachineCode& b);
