#include "platform/system_error.h"

#include <cstring>
#include <string>

std::string SystemErrorText(int code)
{
    // The GNU strerror_r, which returns the text (in the buffer or a static one).
    char buffer[256] = {};
    const char* text = strerror_r(code, buffer, sizeof buffer);
    std::string said = text != nullptr ? text : "";
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
        said.pop_back();
    const std::string number = "error " + std::to_string(code);
    return said.empty() ? number : said + " (" + number + ")";
}
