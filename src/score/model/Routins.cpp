/*
 * Shared helpers for the score model. The stream functions store texts and lists behind a 16-bit
 * count, and the list versions build on the single-text ones, so each writer must stay in step
 * with its reader. The others stand alone: they make temporary files, turn fonts, format numbers,
 * normalize rectangles, work out tuplet and pitch values and reach the page fields of graphic
 * items.
 */
#include "score/model/Routins.h"

#include "platform/Text.h"
#include "score/model/Item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>

namespace CvRoutins {

void ReadString(TStream& Stream, std::string& S)
{
    const std::vector<uint8_t> bytes = Stream.ReadBytes(Stream.ReadU16());
    S.assign(bytes.begin(), bytes.end());
}

std::string ReadString(TStream& Stream)
{
    std::string s;
    ReadString(Stream, s);
    return s;
}

void WriteString(TStream& Stream, const std::string& S)
{
    // Checked before the first write, so a text that is too long leaves the stream as it was.
    if (S.size() > MaxStoredLength) throw Exception("Text too long to store (more than 65535 bytes)");
    Stream.WriteU16(static_cast<uint16_t>(S.size()));
    Stream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void ReadWideString(TStream& Stream, std::string& S)
{
    uint16_t n = Stream.ReadU16();
    // The stored count is in UTF-16 units of two bytes each, so a count of 3 reads 6 bytes.
    const std::vector<uint8_t> units = Stream.ReadBytes(int64_t(n) * 2);
    S = Text::Utf16LeBytesToUtf8(units.data(), n);
}

std::string ReadWideString(TStream& Stream)
{
    std::string s;
    ReadWideString(Stream, s);
    return s;
}

void WriteWideString(TStream& Stream, const std::string& Utf8)
{
    std::vector<uint8_t> units = Text::Utf8ToUtf16LeBytes(Utf8);
    // The limit is on UTF-16 units; a character outside the basic plane takes two of them.
    if (units.size() / 2 > MaxStoredLength) throw Exception("Text too long to store (more than 65535 characters)");
    Stream.WriteU16(static_cast<uint16_t>(units.size() / 2));
    Stream.WriteBytes(units);
}

void ReadStrings(TStream& Stream, std::vector<std::string>& Lines)
{
    Lines.clear();
    uint16_t count = Stream.ReadU16();
    // The count is checked against the stream before memory is reserved for it.
    Stream.RequireAvailable(int64_t(count) * 2); // each line takes its length word at least
    Lines.reserve(count);
    for (unsigned i = 0; i < count; ++i) Lines.push_back(ReadString(Stream));
}

void WriteStrings(TStream& Stream, const std::vector<std::string>& Lines)
{
    WriteCount(Stream, Lines.size());
    for (const std::string& s : Lines) WriteString(Stream, s);
}

void ReadStrings(TStream& Stream, TStringList& Lines)
{
    std::vector<std::string> read;
    try {
        ReadStrings(Stream, read);
    } catch (...) {
        // On a failure the lines read completely so far are kept in the list before the exception
        // goes on.
        Lines.Clear();
        for (const std::string& s : read) Lines.Add(s);
        throw;
    }
    Lines.Clear();
    for (const std::string& s : read) Lines.Add(s);
}

void WriteStrings(TStream& Stream, const TStringList& Lines)
{
    WriteCount(Stream, static_cast<size_t>(Lines.Count()));
    for (int i = 0; i < Lines.Count(); ++i) WriteString(Stream, Lines.Strings(i));
}

void ReadWideList(TStream& Stream, std::vector<std::string>& List)
{
    List.clear();
    uint16_t count = Stream.ReadU16();
    // Even an empty text takes two bytes for its count.
    Stream.RequireAvailable(int64_t(count) * 2);
    List.reserve(count);
    for (unsigned i = 0; i < count; ++i) List.push_back(ReadWideString(Stream));
}

void WriteWideList(TStream& Stream, const std::vector<std::string>& List)
{
    WriteCount(Stream, List.size());
    for (const std::string& s : List) WriteWideString(Stream, s);
}

void WriteCount(TStream& Stream, size_t Count)
{
    // Without this check the cast would wrap, and 65536 entries would be stored as 0.
    if (Count > MaxStoredLength) throw Exception("List too long to store (more than 65535 entries)");
    Stream.WriteU16(static_cast<uint16_t>(Count));
}

namespace {

bool TempFileTaken(const std::string& File)
{
    // A trial opening answers the question; the stream closes again on leaving the block.
    try {
        TFileStream existing(File, fmOpenRead);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

} // namespace

// Returns the bare name, without folder or extension, and leaves the new file in place for the
// caller. With "out", ".tmp" and the number 7 it creates out/md7.tmp and returns md7.
std::string MakeTempName(const std::string& Folder, const std::string& Extension)
{
    // "md" and a number below 100, in random order; the file is made at once,
    // so that no other writer takes the name. With every name taken the
    // search ends.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::string folder = Folder.empty() ? "./" : Folder;
    if (folder.back() != '/') folder += '/';
    std::array<int, 100> numbers;
    std::iota(numbers.begin(), numbers.end(), 0);
    // Shuffling the full list tries each number at most once, so the loop is bound to end.
    std::shuffle(numbers.begin(), numbers.end(), generator);
    for (int n : numbers) {
        const std::string name = "md" + std::to_string(n);
        const std::string file = folder + name + Extension;
        try {
            TFileStream created(file, fmCreateExclusive);
            return name;
        } catch (const EFCreateError&) {
            // A name that is taken gives way to the next; any other failure is the folder's.
            if (!TempFileTaken(file)) throw;
        }
    }
    throw EFCreateError("No free temporary file name in " + folder);
}

TFont CreateRotatedFont(const TFont& Font, double Angle)
{
    TFont rotated = Font;
    // A negative height means character height in pixels: 12 points at 96 pixels per inch give
    // -16.
    rotated.Height = -static_cast<int>(std::nearbyint(Font.Size() * Font.PixelsPerInch / 72.0));
    const double tenths = std::nearbyint(Angle * 10);
    // Escapement counts tenths of a degree. Whole turns are dropped before the cast, so 450
    // degrees become 900 and a huge angle cannot overflow; an infinite or undefined one becomes 0.
    rotated.Escapement = std::isfinite(tenths) ? static_cast<int>(std::fmod(tenths, 3600.0)) : 0;
    rotated.Quality = fqDefault;
    return rotated;
}

std::string IntToRoman(int N)
{
    static const char* const units[10] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (N <= 0) return std::string();
    // Each full ten adds an X and the table gives the rest: 27 becomes XXVII.
    return std::string(static_cast<size_t>(N / 10), 'X') + units[N % 10];
}

std::string IntToLetters(int N)
{
    // Before "A" there is no letter (a rehearsal counter of 0).
    if (N < 0) return {};
    std::string s;
    while (N > 25) {
        s.insert(s.begin(), static_cast<char>('A' + N % 26));
        // The 1 is taken off because these letters have no zero digit: 25 is Z, 26 is AA, 701 is
        // ZZ and 702 is AAA.
        N = N / 26 - 1;
    }
    s.insert(s.begin(), static_cast<char>('A' + N));
    return s;
}

uint8_t CharToDigit(char C)
{
    uint8_t b = static_cast<uint8_t>(C);
    // Expects a digit or a capital letter: '7' gives 7 and 'A' (65) gives 10. Nothing is checked
    // here.
    return static_cast<uint8_t>(b > '9' ? b - 55 : b - '0');
}

TRect NormalizeRect(const TRect& R)
{
    return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)};
}

TRect RectToBounds(const TRect& R)
{
    TRect n = NormalizeRect(R);
    // The result holds left, top, width and height, so Right and Bottom are no longer coordinates:
    // {30, 10, 10, 50} becomes {10, 10, 20, 40}.
    return {n.Left, n.Top, n.Right - n.Left, n.Bottom - n.Top};
}

uint16_t TupletSpan(uint8_t N, uint16_t Length)
{
    unsigned factor;
    switch (N) {
    case 2:
    case 4: factor = 3; break;
    case 3: factor = 2; break;
    case 5:
    case 6: factor = 4; break;
    case 7:
    case 9:
    case 10: factor = 8; break;
    case 8: factor = 6; break;
    default: factor = 1; break;
    }
    // The product is cut to 16 bits, so callers must keep it below 65536. Values of N not listed
    // above leave the length unchanged.
    return static_cast<uint16_t>(Length * factor);
}

uint16_t TupletNoteLength(uint8_t N, uint16_t Length)
{
    // Three notes of 120 span 240, so each takes 80. The division rounds down, and an N of 0
    // divides by 1.
    return static_cast<uint16_t>(TupletSpan(N, Length) / std::max<unsigned>(N, 1));
}

void ClampPitch(int& Octave, int& Step)
{
    // Octave and step are compared as one step number, from 12 (octave 1, step 5) to 63 (octave 9,
    // step 0). Values inside that range are left as they are.
    int value = Octave * 7 + Step;
    if (value < 1 * 7 + 5) {
        Octave = 1;
        Step = 5;
    } else if (value > 9 * 7 + 0) {
        Octave = 9;
        Step = 0;
    }
}

int EnteredKey(int Octave, int Step, int Alteration)
{
    static constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    // Works on this function's own copies. The limits give keys 21 to 108, but the alteration
    // comes afterwards and can pass them by its own amount.
    ClampPitch(Octave, Step);
    return 12 * Octave + Semitones[std::clamp(Step, 0, 6)] + Alteration;
}

namespace {

// Block offset of the page number of a page-bound graphic item; -1 for other kinds.
int GraphicPageOffset(uint8_t Kind)
{
    switch (Kind) {
    case ikOleObject:
    case ikText:
    case ikImage:
    case ikLine:
    case ikRectangle:
    case ikEllipse: return 8;
    case ikArc:
    case ikPie:
    case ikSegment: return 16;
    case ikPageMark: return 10;
    default: return -1;
    }
}

} // namespace

uint16_t GetGraphicPage(const TCvItem& Item)
{
    int offset = GraphicPageOffset(Item.Kind());
    // Kinds without a page field read as 0.
    return offset < 0 ? 0 : Item.GetU16(static_cast<size_t>(offset));
}

uint16_t GetGraphicFlags(const TCvItem& Item)
{
    int offset = GraphicPageOffset(Item.Kind());
    // The flags word directly follows the 16-bit page number.
    return offset < 0 ? 0 : Item.GetU16(static_cast<size_t>(offset) + 2);
}

void SetGraphicPage(TCvItem& Item, uint16_t Page)
{
    int offset = GraphicPageOffset(Item.Kind());
    // Other kinds are left untouched, without an error.
    if (offset >= 0) Item.PutU16(static_cast<size_t>(offset), Page);
}

void SetGraphicFlags(TCvItem& Item, uint16_t Flags)
{
    int offset = GraphicPageOffset(Item.Kind());
    if (offset >= 0) Item.PutU16(static_cast<size_t>(offset) + 2, Flags);
}

} // namespace CvRoutins
