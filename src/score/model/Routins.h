#pragma once

#include "platform/Canvas.h"
#include "platform/Geometry.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

class TCvItem;

// Stream routines for strings and string lists, and small routines shared by
// the model, the layout, the painter and the editor.
namespace CvRoutins {

// Longest string (bytes, or UTF-16 units for wide strings) and longest list
// that the u16-counted stream forms can hold. Writers raise beyond it.
constexpr size_t MaxStoredLength = 0xFFFF;

// u16 byte count, then the bytes; kept as bytes (no conversion).
// A length running past the readable data raises EReadError and leaves S unchanged.
void ReadString(TStream& Stream, std::string& S);
std::string ReadString(TStream& Stream);
void WriteString(TStream& Stream, const std::string& S);

// u16 UTF-16 unit count, then the units; UTF-8 in memory.
void ReadWideString(TStream& Stream, std::string& S);
std::string ReadWideString(TStream& Stream);
void WriteWideString(TStream& Stream, const std::string& Utf8);

// u16 line count, then each line as WriteString. The list is cleared first.
void ReadStrings(TStream& Stream, std::vector<std::string>& Lines);
void WriteStrings(TStream& Stream, const std::vector<std::string>& Lines);
void ReadStrings(TStream& Stream, TStringList& Lines);
void WriteStrings(TStream& Stream, const TStringList& Lines);

// u16 count, then each entry as WriteWideString. The list is cleared first.
void ReadWideList(TStream& Stream, std::vector<std::string>& List);
void WriteWideList(TStream& Stream, const std::vector<std::string>& List);

// A u16 count of a list about to be written; raises when it does not fit.
void WriteCount(TStream& Stream, size_t Count);

// A new, empty file in folder with a name no other file had; returns the bare
// name (no folder, no extension). The caller writes it and moves it over its target.
std::string MakeTempName(const std::string& Folder, const std::string& Extension);

// The font turned by angle degrees (counter-clockwise), its height set from its
// point size at its resolution, as text along a slanted line is drawn.
TFont CreateRotatedFont(const TFont& Font, double Angle);

// Roman numeral as the system writes it: N div 10 letters X, then the unit digit
// (14 "XIV", 40 "XXXX"); empty for 0 and negative N.
std::string IntToRoman(int N);
// Spreadsheet-style label: 0 "A", 25 "Z", 26 "AA" ...
std::string IntToLetters(int N);
// "0".."9" give 0..9, characters above "9" their code - 55 ("A" = 10); low byte only.
uint8_t CharToDigit(char C);

// The same corners with Left <= Right and Top <= Bottom.
TRect NormalizeRect(const TRect& R);
// Two corner points as (left, top, width, height) in the rectangle's four fields;
// width and height never negative.
TRect RectToBounds(const TRect& R);

// Time of a group of N notes of the given length in a tuplet.
uint16_t TupletSpan(uint8_t N, uint16_t Length);
// TupletSpan(N, Length) div N; N = 0 is taken as 1.
uint16_t TupletNoteLength(uint8_t N, uint16_t Length);
// Keeps a pitch (octave, step) inside MIDI keys 21..108.
void ClampPitch(int& Octave, int& Step);
// The keys ClampPitch keeps: A0 and C8.
constexpr int LowestEntryKey = 21, HighestEntryKey = 108;
// The MIDI key of a note entered at (Octave, Step) with Alteration
// semitones: the pitch as the entry clamps it.
int EnteredKey(int Octave, int Step, int Alteration);

// Page number (1-based, 0 = every page) of a page-bound graphic item, and the
// flag word after it; 0 for other kinds.
uint16_t GetGraphicPage(const TCvItem& Item);
uint16_t GetGraphicFlags(const TCvItem& Item);
// Their setters; nothing for other kinds.
void SetGraphicPage(TCvItem& Item, uint16_t Page);
void SetGraphicFlags(TCvItem& Item, uint16_t Flags);

} // namespace CvRoutins
