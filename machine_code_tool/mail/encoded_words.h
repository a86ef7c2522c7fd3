// RFC 2047 encoded words in the Q form, for unstructured header text such as a subject.
#pragma once

#include <string>

// Text of plain ASCII comes back unchanged. Anything else becomes "=?<charset>?q?...?=" words,
// joined by CRLF SPACE so that the header folds between them. Each word is at most 75 characters
// long and holds only whole characters: a UTF-8 lead byte stays in the word of the continuation
// bytes that follow it. Bytes that do not form valid UTF-8 are kept in groups of at most four, so
// the text still comes back byte for byte when the words are decoded.
std::string EncodeWords(const std::string& text, const std::string& charset);
