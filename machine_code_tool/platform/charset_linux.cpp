#include "platform/charset.h"

#include <cerrno>

#include <iconv.h>

bool DecodeChineseCharset(ChineseCharset charset, const std::string& bytes, std::string& utf8)
{
    iconv_t converter = iconv_open("UTF-8", charset == ChineseCharset::Gbk ? "GBK" : "GB18030");
    // iconv_open's failure value is (iconv_t)-1, a pointer made from an integer by definition.
    if (converter == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
        return false;
    utf8.clear();
    std::string in = bytes;
    char* input = in.empty() ? nullptr : &in[0];
    std::size_t inputLeft = in.size();
    // A character of either set is at most 4 bytes and at most 4 bytes of UTF-8.
    char buffer[4096];
    bool ok = true;
    while (inputLeft > 0) {
        char* output = buffer;
        std::size_t outputLeft = sizeof buffer;
        const std::size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        utf8.append(buffer, static_cast<std::size_t>(output - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ: not a character; EINVAL: the text ends inside one
            break;
        }
    }
    iconv_close(converter);
    return ok;
}
