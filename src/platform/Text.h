#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text conversions at the boundaries. In memory, text is UTF-8; byte strings of
// files ("ANSI") stay bytes in the model and are converted where they are shown,
// typed or exchanged; wide strings are UTF-16LE on disk.
namespace Text {

// The code page that "ANSI" byte strings are taken in.
int AnsiCodePage(); // 1252

// ANSI bytes to UTF-8; every byte maps (the five unassigned ones to U+FFFD).
std::string AnsiToUtf8(const std::string& ansi);
// UTF-8 to ANSI bytes; characters the code page lacks become '?', as on Windows.
std::string Utf8ToAnsi(const std::string& utf8);

// The same for the byte strings of another code page: 1252 (Western) or 1251
// (Cyrillic); any other number is taken as 1252.
std::string CodePageToUtf8(const std::string& bytes, int codePage);
std::string Utf8ToCodePage(const std::string& utf8, int codePage);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& utf16);
// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8);

// UTF-16LE bytes (2 per unit) to and from UTF-8.
std::string Utf16LeBytesToUtf8(const uint8_t* bytes, size_t units);
std::vector<uint8_t> Utf8ToUtf16LeBytes(const std::string& utf8);

// Code points of a UTF-8 string (malformed sequences as U+FFFD).
std::u32string Utf8ToUtf32(const std::string& utf8);
std::string Utf32ToUtf8(const std::u32string& text);
void AppendUtf8(std::string& out, char32_t cp);

} // namespace Text
