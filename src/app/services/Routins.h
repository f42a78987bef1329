#pragma once

#include "platform/Canvas.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

// Small routines shared by the windows and the library files.
namespace Routins {

// A string as a 16-bit little-endian length and its bytes.
void ReadStreamString(TStream& Stream, std::string& S);
void WriteStreamString(TStream& Stream, const std::string& S);
// The text as an integer; Default when it is none.
int ParseIntDefault(const std::string& Text, int Default);
// The integer before the first Separator (Default when that part is none),
// taken off the front of Text with the separator; without a separator Text
// stays and the result is Default.
int CutIntToken(char Separator, std::string& Text, int Default);
// The same for a text token.
void CutToken(char Separator, std::string& Text, const std::string& Default, std::string& Token);
// Creates a new empty file of a free name in Folder, exclusively, and gives
// its bare name (no folder, no extension); raises EFCreateError when the
// folder takes no new file.
void MakeTempName(const std::string& Folder, const std::string& Extension, std::string& Name);
// The text cut with ".." to fit MaxWidth pixels in the canvas's font.
void FitTextWithDots(TCanvas& Canvas, const std::string& Text, int MaxWidth, std::string& Result);
// The text broken into lines of at most MaxWidth pixels at blanks, ')', ','
// and ';' where it can be.
void WrapTextLines(TCanvas& Canvas, const std::string& Text, int MaxWidth, TStringList& Lines);
// The text with its first "%s" replaced by Value (the placeholder of the messages).
std::string ReplacePlaceholder(const std::string& Text, const std::string& Value);
// The text with its "%s" placeholders replaced by Values in order, in one pass
// (a value holding "%s" stays as it is); placeholders beyond the values vanish.
std::string ReplacePlaceholders(const std::string& Text, const std::vector<std::string>& Values);
// "hh:mm:ss", hours not wrapped.
void FormatMillisecondsAsTime(int64_t Milliseconds, std::string& Text);

} // namespace Routins
