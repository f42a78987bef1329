#pragma once

#include <string>

// The two music symbol fonts. Every music sign is one character of one of them;
// the character code c of a sign is drawn and measured as U+F000 + c, the
// private-use mapping of symbol fonts, so that codes 0x7F-0x9F are no control
// characters. Everything that draws or measures a sign maps its code here.
namespace SymbolFont {

inline constexpr const char* SymbolsFamily = "Brevant Symbols";
inline constexpr const char* JassSymbolsFamily = "Brevant Jass Symbols";

// First character of the mapping (code 0).
inline constexpr char32_t FirstChar = 0xF000;

// The character of a code 0-255; other codes give the character of code 0,
// which neither font draws.
char32_t SymbolChar(int code);
// The same character as UTF-8 text (three bytes).
std::string SymbolText(int code);

} // namespace SymbolFont
