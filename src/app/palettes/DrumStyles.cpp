/*
 * Keeps the list of drum styles named in Drums.ini, reads their template files and draws a style
 * on a button face. Loading the list only checks that each template exists; Ensure reads the file
 * when a style is first asked for, and adding the styles to a score goes through Ensure as well.
 * When the list is replaced or cleared, its users are notified while the old style objects still
 * exist, so that they can let go of their pointers.
 */
#include "palettes/DrumStyles.h"

#include "controls/ECCharButton.h"
#include "palettes/ButtonGlyphs.h"
#include "platform/Bytes.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"
#include "services/Failures.h"
#include "services/Routins.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr uint8_t Marker = 40; // "("
constexpr uint16_t NewestVersion = 800;

bool FileExists(const std::string& Path)
{
    // With an error code the check does not throw; a missing path, a folder or a failed query all
    // give false.
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

// Shown from the event loop: the loader may run inside a paint handler.
void DefaultReport(const std::string& Message) { Failures::ReportLater(Message, "Drum style"); }

} // namespace

// ---- one style ----

TECDrumDescription::TECDrumDescription() : FontName(SymbolFont::SymbolsFamily) { Bytes::PutU32(&Block[8], 100); }

// The block is kept as raw bytes and decoded at each call, at offsets 0, 2, 4 and 8. Bytes that a
// file does not supply keep their earlier values.
int16_t TECDrumDescription::Word0() const { return Bytes::GetI16(&Block[0]); }
int16_t TECDrumDescription::StemAdjust() const { return Bytes::GetI16(&Block[2]); }
uint16_t TECDrumDescription::HeadChar() const { return Bytes::GetU16(&Block[4]); }
uint32_t TECDrumDescription::Word8() const { return Bytes::GetU32(&Block[8]); }

void TECDrumDescription::ReadFromStream(TStream& Stream)
{
    // Set before anything is read, so that a file that fails halfway is not read again at every
    // paint.
    Loaded = true;
    if (Stream.ReadU8() != Marker) throw Exception("File is not drum style");
    std::string header;
    // The header text is read only to move the stream past it.
    Routins::ReadStreamString(Stream, header);
    const uint16_t version = Stream.ReadU16();
    if (version > NewestVersion) throw Exception("Version of file is more then 3.2");
    Version = version;
    // Fields come in a fixed order and a file may stop early: with a count of 2 only Name and Hint
    // are read, and the block and font keep their defaults.
    const uint16_t fields = Stream.ReadU16();
    if (fields >= 1) Routins::ReadStreamString(Stream, Name);
    if (fields >= 2) Routins::ReadStreamString(Stream, Hint);
    if (fields >= 3) {
        // The block holds 16 bytes: a longer one stated in the file is read
        // up to that and the rest skipped; a truncated one is refused.
        const uint16_t length = Stream.ReadU16();
        Stream.RequireAvailable(length);
        // A stated length of 20 reads 16 bytes and skips 4, which leaves the stream at the font
        // name; a length of 6 fills only the first 6 bytes.
        const int take = std::min<int>(length, BlockSize);
        if (take > 0) Stream.ReadBuffer(Block.data(), take);
        if (length > take) Stream.Seek(length - take, soCurrent);
    }
    if (fields >= 4) Routins::ReadStreamString(Stream, FontName);
}

std::string TECDrumDescription::TemplatePath(const std::string& ProgramFolder) const
{
    // An entry "Rock" leads to Templates/Rock.drm below the program folder; an extension in the
    // entry is replaced.
    return IncludeTrailingPathDelimiter(ProgramFolder) + "Templates" + Paths::PathDelim +
        ChangeFileExt(FileName, ".drm");
}

void TECDrumDescription::LoadFromTemplate(const std::string& ProgramFolder)
{
    const std::string path = TemplatePath(ProgramFolder);
    // A missing file leaves Loaded unset, so the next Ensure looks for it again.
    if (!FileExists(path)) return;
    try {
        TFileStream stream(path, fmOpenRead);
        ReadFromStream(stream);
    } catch (const std::exception& error) {
        // Opening the stream can fail before ReadFromStream has set the flag, so it is set here
        // too; a bad file is then reported once.
        Loaded = true;
        if (DrumStyles::ReportError) DrumStyles::ReportError(ExtractFileName(path) + ": " + error.what());
    }
}

int TECDrumDescription::AddToScore(TCvScore& Score) const
{
    // Nothing is loaded here, so the caller must have called Ensure first. Only the low byte of
    // Word8 is passed on.
    return Score.AddDrumInstrument(Name, Word0(), StemAdjust(), Flags(), HeadChar(), FontName,
                                   static_cast<uint8_t>(Word8() & 0xFF), Byte12());
}

// ---- the list ----

void TDrumStyles::LoadDrumStyles(const std::string& Folder)
{
    // The old styles live on until the users have been told.
    std::vector<std::unique_ptr<TECDrumDescription>> old;
    std::swap(old, FStyles);
    FFolder = IncludeTrailingPathDelimiter(Folder);
    const TIniFile ini(FFolder + "Drums.ini");
    const int count = ini.ReadCount("Drums", "DrumMax", "Drum");
    for (int k = 0; k < count; ++k) {
        const std::string entry = ini.ReadString("Drums", "Drum" + std::to_string(k), "");
        // Skipped entries leave no gap, so an index in the list can differ from the number in the
        // file: if Drum1 is empty, Drum2 gets index 1.
        if (entry.empty()) continue;
        auto style = std::make_unique<TECDrumDescription>();
        style->FileName = entry;
        if (!FileExists(style->TemplatePath(FFolder))) continue;
        FStyles.push_back(std::move(style));
    }
    // Comes after the new list is complete and before old goes out of scope, so users see the new
    // styles while their old pointers are still valid.
    FNotice.Tell();
}

void TDrumStyles::ClearDrumStyles()
{
    std::vector<std::unique_ptr<TECDrumDescription>> old;
    std::swap(old, FStyles);
    FNotice.Tell();
}

TECDrumDescription* TDrumStyles::Item(int Index) const
{
    return Index >= 0 && Index < Count() ? FStyles[static_cast<size_t>(Index)].get() : nullptr;
}

TECDrumDescription* TDrumStyles::Ensure(int Index)
{
    // Null comes back only for an index outside the list; a style whose file could not be read is
    // still returned, with the values it has.
    TECDrumDescription* style = Item(Index);
    if (style && !style->Loaded) style->LoadFromTemplate(FFolder);
    return style;
}

int TDrumStyles::IndexOf(const TECDrumDescription* Style) const
{
    // Compares addresses without reading through Style; null gives -1, as the list holds no null
    // entries.
    for (int i = 0; i < Count(); ++i)
        if (FStyles[static_cast<size_t>(i)].get() == Style) return i;
    return -1;
}

void TDrumStyles::AddToScore(TCvScore& Score)
{
    for (int i = 0; i < Count(); ++i) Ensure(i)->AddToScore(Score);
}

// ---- shared list and painter ----

namespace DrumStyles {

std::function<void(const std::string& Message)> ReportError = DefaultReport;

TDrumStyles& PaletteStyles()
{
    // The program's own list, read on first use; the Notes palette reloads it when it is created.
    static TDrumStyles styles;
    // A second static runs the load once, on the first call, after the list itself has been
    // constructed.
    static const bool loaded = [] {
        styles.LoadDrumStyles(Paths::ResourcesDir());
        return true;
    }();
    (void)loaded;
    return styles;
}

namespace {

void Line(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

void SymbolAt(TCanvas& Canvas, int X, int Baseline, int Code, TColor Color, bool RightAligned)
{
    // The font stays set on the canvas afterwards; OnePass undoes it with RestoreDC.
    TFont font = Canvas.Font();
    font.Name = SymbolFont::SymbolsFamily;
    font.PixelsPerInch = 96;
    font.SetSize(16);
    font.Style = 0;
    font.Escapement = 0;
    font.Color = Color;
    Canvas.SetFont(font);
    const std::string text = SymbolFont::SymbolText(Code);
    // The width must be measured after SetFont. When right-aligned, X is where the symbol ends.
    const int x = RightAligned ? X - Canvas.TextWidth(text) : X;
    ProgramModule::TextOutQuality(Canvas, x, Baseline, fqAntialiased, text);
}

void OnePass(TCanvas& Canvas, const TECDrumDescription* Style, bool Auto, int X, int Y, TColor Color)
{
    const int level = Canvas.SaveDC();
    Canvas.SetPen(TPen{Color, 1, psSolid, pmCopy});
    Canvas.SetBrushStyle(bsClear);
    // Auto takes precedence, so a style passed along with it is ignored; with neither, a plain
    // stem and a fixed symbol are drawn.
    if (Auto) {
        Line(Canvas, X + 14, Y + 4, X + 14, Y + 16);
        Canvas.Polyline({{X + 4, Y + 4}, {X + 2, Y + 4}, {X + 2, Y + 19}, {X + 4, Y + 19}});
        Canvas.Polyline({{X + 16, Y + 4}, {X + 18, Y + 4}, {X + 18, Y + 19}, {X + 16, Y + 19}});
        Canvas.SetPenWidth(2);
        Line(Canvas, X + 8, Y + 19, X + 13, Y + 14);
        Line(Canvas, X + 13, Y + 19, X + 8, Y + 14);
    } else if (Style) {
        const int stemX = (Style->Flags() & 0x80) ? X + 12 : X + 14;
        // An adjustment of 16 moves the lower end of the stem 2 pixels down and a negative one
        // moves it up; values from -7 to 7 round to nothing.
        Line(Canvas, stemX, Y + 4, stemX, Y + 16 + Style->StemAdjust() / 8);
        SymbolAt(Canvas, X + 15, Y + 16, Style->HeadChar() & 0xFF, Color, true);
    } else {
        Line(Canvas, X + 14, Y + 4, X + 14, Y + 16);
        SymbolAt(Canvas, X + 8, Y + 16, '5', Color, false);
    }
    Canvas.RestoreDC(level);
}

} // namespace

void DrawDrumStyle(TCanvas& Canvas, const TECDrumDescription* Style, bool Auto, const TRect& R, bool TwoPass)
{
    if (TwoPass) {
        // Grey goes first, so the black copy, 2 pixels up and to the left of it, lies on top.
        OnePass(Canvas, Style, Auto, R.Left + 1, R.Top + 1, clGray);
        OnePass(Canvas, Style, Auto, R.Left - 1, R.Top - 1, clBlack);
    } else {
        OnePass(Canvas, Style, Auto, R.Left, R.Top, clBlack);
    }
}

bool HoverFace(const TECCharButton& Button)
{
    // A pressed or disabled button does not count as hovered, even with the mouse over it.
    return Button.Flat() && Button.MouseInside() && Button.State() != bsDown && Button.isEnabled();
}

} // namespace DrumStyles
