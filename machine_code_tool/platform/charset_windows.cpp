/*
 * Converts GBK or GB18030 bytes to UTF-8 through the Windows code pages. A first
 * MultiByteToWideChar call measures the UTF-16 length, a second fills a buffer of that size, and
 * WideToUtf8Replacing turns the result into UTF-8.
 */
#include "platform/charset.h"

#include <climits>

#include <windows.h>

#include "common/wide_to_utf8.h"

bool DecodeChineseCharset(ChineseCharset charset, const std::string& bytes, std::string& utf8)
{
    utf8.clear();
    if (bytes.empty())
        return true;
    // MultiByteToWideChar takes its length as an int, so longer input cannot be handed to it.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const UINT codePage = charset == ChineseCharset::Gbk ? 936 : 54936;
    const int size = static_cast<int>(bytes.size());
    // MB_ERR_INVALID_CHARS: fail on a byte sequence of no character rather than substitute one.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    // Zero covers both an invalid byte sequence and a code page the system lacks.
    if (length <= 0)
        return false;
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(&wide[0]),
                            length) != length)
        return false;
    utf8 = WideToUtf8Replacing(wide);
    return true;
}
