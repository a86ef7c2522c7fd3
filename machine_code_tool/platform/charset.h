// Text in the Chinese national character sets, as mail from Chinese systems declares it, turned
// into UTF-8. The tables are the system's (iconv on Linux, the code pages of Windows), so the
// program carries none. One implementation file per OS (charset_linux.cpp, charset_windows.cpp).
#pragma once

#include <string>

enum class ChineseCharset {
    Gbk,      // GBK, of which GB2312 is a part (Windows code page 936)
    Gb18030,  // GB18030, which contains GBK (Windows code page 54936)
};

// `bytes` in `charset` as UTF-8, into `utf8`. False, with `utf8` unspecified, when `bytes` hold a
// sequence that is not a character of the charset, or when the system has no table for it.
bool DecodeChineseCharset(ChineseCharset charset, const std::string& bytes, std::string& utf8);
