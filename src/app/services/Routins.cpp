/*
 * Holds stateless helpers for length-prefixed strings in streams, tokens cut off the front of a
 * text, text fitted to a pixel width, and message and time texts. The fitting routines first split
 * the UTF-8 text into characters, so that a cut never falls inside a well-formed multi-byte one,
 * and then add up the characters' widths one by one. The token routines shorten the caller's text,
 * so repeated calls walk through a list.
 */
#include "services/Routins.h"

#include "platform/AtomicFile.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "score/model/ScoreMessages.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace Routins {

namespace {

// The characters of a UTF-8 text, each as its own string.
std::vector<std::string> Characters(const std::string& Text)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < Text.size();) {
        // The lead byte gives the length: 0xE2 starts a character of 3 bytes. Other bytes below
        // 0xC0 count as one character each, and a sequence cut short by the end of the text is
        // taken as far as it goes.
        size_t n = 1;
        const auto lead = static_cast<unsigned char>(Text[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        while (n > 1 && (i + n > Text.size())) --n;
        result.push_back(Text.substr(i, n));
        i += n;
    }
    return result;
}

std::string Join(const std::vector<std::string>& Chars, size_t First, size_t End)
{
    std::string s;
    for (size_t i = First; i < End && i < Chars.size(); ++i) s += Chars[i];
    return s;
}

bool IsBreak(const std::string& C) { return C == " " || C == ")" || C == "," || C == ";"; }

} // namespace

void ReadStreamString(TStream& Stream, std::string& S)
{
    const uint16_t length = Stream.ReadU16();
    // Checked before the string is sized, so that a length beyond the data is caught before the
    // read.
    Stream.RequireAvailable(length);
    S.assign(length, '\0');
    if (length > 0) Stream.ReadBuffer(S.data(), length);
}

void WriteStreamString(TStream& Stream, const std::string& S)
{
    Stream.WriteU16(static_cast<uint16_t>(S.size()));
    if (!S.empty()) Stream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

int ParseIntDefault(const std::string& Text, int Default) { return StrToIntDef(Text, Default); }

// With ',' the text "10,20" gives 10 and leaves "20". The last part has no separator behind it, so
// the caller parses it separately, as ApplyBoundsText does. A part that is no integer is still cut
// off.
int CutIntToken(char Separator, std::string& Text, int Default)
{
    const size_t at = Text.find(Separator);
    if (at == std::string::npos) return Default;
    const int value = ParseIntDefault(Text.substr(0, at), Default);
    Text.erase(0, at + 1);
    return value;
}

// Default stands in only for a missing separator; an empty part before one gives an empty Token.
void CutToken(char Separator, std::string& Text, const std::string& Default, std::string& Token)
{
    const size_t at = Text.find(Separator);
    if (at == std::string::npos) {
        Token = Default;
        return;
    }
    Token = Text.substr(0, at);
    Text.erase(0, at + 1);
}

void MakeTempName(const std::string& Folder, const std::string& Extension, std::string& Name)
{
    Name = ChangeFileExt(ExtractFileName(MakeTempFileName(Folder, Extension)), "");
}

void FitTextWithDots(TCanvas& Canvas, const std::string& Text, int MaxWidth, std::string& Result)
{
    Result = Text;
    if (Canvas.TextWidth(Text) <= MaxWidth) return;
    const std::vector<std::string> chars = Characters(Text);
    // The dots are paid for first. With MaxWidth 50, dots of 6 and characters of 10, the fifth
    // character brings the sum to 56, so four characters and the dots remain.
    int sum = Canvas.TextWidth("..");
    for (size_t i = 0; i < chars.size(); ++i) {
        sum += Canvas.TextWidth(chars[i]);
        if (sum > MaxWidth) {
            Result = Join(chars, 0, i) + "..";
            return;
        }
    }
}

void WrapTextLines(TCanvas& Canvas, const std::string& Text, int MaxWidth, TStringList& Lines)
{
    Lines.Clear();
    const std::vector<std::string> chars = Characters(Text);
    size_t first = 0;
    int width = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        width += Canvas.TextWidth(chars[i]);
        if (width <= MaxWidth) continue;
        size_t end = chars.size();
        // Looks back from the character that overflowed, itself included, to the start of the line
        // for the last place to break.
        for (size_t j = i + 1; j-- > first;)
            if (IsBreak(chars[j])) {
                end = j;
                break;
            }
        if (end == chars.size())
            for (size_t j = i + 1; j < chars.size(); ++j)
                if (IsBreak(chars[j])) {
                    end = j;
                    break;
                }
        if (end == chars.size()) {
            Lines.Add(Trim(Join(chars, first, chars.size())));
            return;
        }
        // The break character stays on its line, which keeps ')' or ',' with its word; Trim
        // removes a blank.
        Lines.Add(Trim(Join(chars, first, end + 1)));
        first = end + 1;
        i = end; // the walk goes on at end + 1
        width = 0;
    }
    const std::string rest = Trim(Join(chars, first, chars.size()));
    if (!rest.empty()) Lines.Add(rest);
}

void FormatMillisecondsAsTime(int64_t Milliseconds, std::string& Text)
{
    char buffer[64];
    // 3725000 ms gives "01:02:05"; from 100 hours on the first field simply grows wider.
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, Milliseconds / 3600000,
                  (Milliseconds / 60000) % 60, (Milliseconds / 1000) % 60);
    Text = buffer;
}

std::string ReplacePlaceholder(const std::string& Text, const std::string& Value)
{
    std::string result = Text;
    const size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, Value);
    return result;
}

std::string ReplacePlaceholders(const std::string& Text, const std::vector<std::string>& Values)
{
    return ScoreMessages::FillPlaceholders(Text, Values);
}

} // namespace Routins
