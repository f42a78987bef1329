/*
 * Keeps a page's settings in one byte block that is also what gets saved, with lengths as 10-byte
 * extended numbers in tenths of a millimetre. Getters and setters convert between these and the
 * unit chosen in Metrix. A setter drops an unchanged value, stores a new one and then has the
 * score recalculate or repaint as the setting requires. The Put methods write without notifying
 * anyone. A page may exist without a score, so the score is tested before it is called.
 */
#include "score/model/Page.h"

#include "platform/Extended.h"
#include "score/model/file/Chunk.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Offsets of the lengths in the order of the dimension indexes.
constexpr size_t DimensionOffset[TCvPage::DimensionCount] = {
    TCvPage::TBlock::Width,     TCvPage::TBlock::Height,      TCvPage::TBlock::LeftMargin,
    TCvPage::TBlock::TopMargin, TCvPage::TBlock::RightMargin, TCvPage::TBlock::BottomMargin,
    TCvPage::TBlock::Interval,  TCvPage::TBlock::LineSpace,
};

struct TPaper {
    double Width, Height; // millimetres, portrait
};

// Indexed by TCvPaperSize; Default and Custom have no size.
constexpr TPaper PaperSizes[] = {
    {0, 0},         // Default
    {215.9, 279.4}, // Letter
    {215.9, 279.4}, // LetterSmall
    {279.4, 431.8}, // Tabloid
    {431.8, 279.4}, // Ledger
    {215.9, 355.6}, // Ligal
    {139.7, 215.9}, // Statement
    {190.5, 254},   // Executive
    {297, 420},     // A3
    {210, 297},     // A4
    {210, 297},     // A4Small
    {148, 210},     // A5
    {250, 354},     // B4
    {182, 257},     // B5
    {215.9, 330.2}, // Folio
    {215, 275},     // Quarto
    {254, 355.6},   // qr10X14
    {279.4, 431.8}, // qr11X17
    {215.9, 279},   // Note
    {98.43, 225.4}, // Env9
    {104.8, 241.3}, // Env10
    {114.3, 263.5}, // Env11
    {101.6, 279.4}, // Env12
    {127, 292.1},   // Env14
    {100, 100},     // CSheet
    {100, 100},     // DSheet
    {100, 100},     // ESheet
};
// PaperSizeMM indexes the table with values below Custom, so a new paper size needs its row at the
// same position.
static_assert(std::size(PaperSizes) == Custom);

} // namespace

namespace CvEditor {

// X is in tenths of a millimetre: 254 gives 1 inch, 25.4 mm, or 96 pixels on a screen with 96
// pixels per inch.
double UnitsToMetrix(TCvMetrix Unit, double X)
{
    switch (Unit) {
    case rmInches: return X / 254;
    case rmPixels: return X / (254.0 / ScreenPixelsPerInch);
    default: return X / 10;
    }
}

double MetrixToUnits(TCvMetrix Unit, double X)
{
    switch (Unit) {
    case rmInches: return X * 254;
    case rmPixels: return X * (254.0 / ScreenPixelsPerInch);
    default: return X * 10;
    }
}

// Sizes come out in portrait; the caller turns them for landscape. On false, Width and Height keep
// their values.
bool PaperSizeMM(TCvPaperSize Size, double& Width, double& Height)
{
    if (Size == Default || Size >= Custom) return false;
    Width = PaperSizes[Size].Width;
    Height = PaperSizes[Size].Height;
    return true;
}

} // namespace CvEditor

// Sets up a custom page of 100 by 80 mm with 10 mm margins. It writes the block directly, so the
// score is not called while the page is being built.
TCvPage::TCvPage(TCvScore* Score) : FBlock(TBlock::Size, 0), FScore(Score)
{
    Bytes::PutU32(&FBlock[TBlock::Color], static_cast<uint32_t>(clWhite));
    PutTenths(TBlock::Width, 1000);
    PutTenths(TBlock::Height, 800);
    PutTenths(TBlock::TopMargin, 100);
    PutTenths(TBlock::LeftMargin, 100);
    PutTenths(TBlock::RightMargin, 100);
    PutTenths(TBlock::BottomMargin, 100);
    PutTenths(TBlock::Interval, 120);
    PutTenths(TBlock::LineSpace, NewLineSpace);
    FBlock[TBlock::Orientation] = poPortrait;
    FBlock[TBlock::PaperSize] = Custom;
    FBlock[TBlock::Metrix] = rmMM;
}

// Copies the block only as far as the source's SettingsSize and both blocks reach; bytes beyond
// that keep this page's values. The page stays with its own score, which is laid out again but not
// marked as changed.
void TCvPage::Assign(const TCvPage& Source)
{
    if (&Source == this) return;
    const size_t n = std::min<size_t>({Source.SettingsSize, Source.FBlock.size(), FBlock.size()});
    std::copy_n(Source.FBlock.begin(), n, FBlock.begin());
    FBrush = Source.FBrush;
    FPicture = Source.FPicture;
    FSystemInterval = Source.FSystemInterval;
    if (FScore) PaperChanged(true);
}

double TCvPage::GetTenths(size_t Offset) const { return Extended::ToDouble(&FBlock[Offset]); }

void TCvPage::PutTenths(size_t Offset, double V) { Extended::FromDouble(V, &FBlock[Offset]); }

// Lengths of an A4 sheet, 210 by 297 mm, with 10 mm margins. The paper size setting itself is not
// touched.
void TCvPage::PutNewScorePage()
{
    static const std::pair<size_t, double> page[] = {{TBlock::Width, 2100},      {TBlock::Height, 2970},
                                                     {TBlock::LeftMargin, 100},  {TBlock::TopMargin, 100},
                                                     {TBlock::RightMargin, 100}, {TBlock::BottomMargin, 100},
                                                     {TBlock::Interval, 120},    {TBlock::LineSpace, NewLineSpace}};
    for (const auto& [offset, tenths] : page) PutTenths(offset, tenths);
}

void TCvPage::PutSize(double Width, double Height)
{
    PutTenths(TBlock::Width, Bounded(diWidth, Width));
    PutTenths(TBlock::Height, Bounded(diHeight, Height));
}

// Default replaces infinity and values that are no number, which clamp could not bring into range
// sensibly. Line space cannot go below 0, while other lengths may be negative down to
// -MaxDimension.
double TCvPage::Bounded(int Index, double Tenths, double Default)
{
    if (!std::isfinite(Tenths)) Tenths = Default;
    return Index == diLineSpace ? std::clamp(Tenths, 0.0, MaxLineSpace)
                                : std::clamp(Tenths, -MaxDimension, MaxDimension);
}

double TCvPage::Tenths(int Index) const
{
    if (Index < 0 || Index >= DimensionCount) return 0;
    return Bounded(Index, GetTenths(DimensionOffset[Index]));
}

double TCvPage::GetDimension(int Index) const
{
    if (Index < 0 || Index >= DimensionCount) return 0;
    return CvEditor::UnitsToMetrix(Metrix(), Tenths(Index));
}

// X is in the current unit: in millimetres, 25 is stored as 250. Width and height can be set only
// for Custom paper, since a named size dictates them.
void TCvPage::SetDimension(int Index, double X)
{
    if ((Index == diWidth || Index == diHeight) && PaperSize() != Custom) return;
    if (Index < 0 || Index >= DimensionCount) return;
    double v = CvEditor::MetrixToUnits(Metrix(), X);
    // Lengths beyond 10 m, and values that are no number, are none the layout can place.
    if (std::isnan(v)) return;
    v = Bounded(Index, v);
    // Compared after bounding, so a value beyond the limit causes no new layout when the length is
    // already at that limit.
    if (v == Tenths(Index)) return;
    PutTenths(DimensionOffset[Index], v);
    if (FScore) {
        FScore->Recalculate(0);
        FScore->InvalidateWindows();
    }
    Changed();
}

void TCvPage::SetColor(TColor C)
{
    if (C == Color()) return;
    Bytes::PutU32(&FBlock[TBlock::Color], static_cast<uint32_t>(C));
    if (FScore) FScore->InvalidateWindows();
    Changed();
}

void TCvPage::SetBrush(const TBrush& B)
{
    if (B == FBrush) return;
    FBrush = B;
    if (FScore) FScore->InvalidateWindows();
    Changed();
}

void TCvPage::SetPicture(const std::vector<uint8_t>& P)
{
    if (P == FPicture) return;
    FPicture = P;
    if (FScore) FScore->InvalidateWindows();
    Changed();
}

// Swaps the stored width and height; the margins stay with their sides.
void TCvPage::SetOrientation(TPrinterOrientation O)
{
    if (O == Orientation()) return;
    FBlock[TBlock::Orientation] = O;
    double w = GetTenths(TBlock::Width);
    PutTenths(TBlock::Width, GetTenths(TBlock::Height));
    PutTenths(TBlock::Height, w);
    if (FScore) {
        PaperChanged(true);
        Changed();
    }
}

// A named size overwrites width and height, turned for landscape: A4 becomes 2100 by 2970 tenths
// in portrait. Default and Custom keep the present lengths.
void TCvPage::SetPaperSize(TCvPaperSize S)
{
    if (S == PaperSize()) return;
    FBlock[TBlock::PaperSize] = S;
    double w = 0, h = 0;
    if (CvEditor::PaperSizeMM(S, w, h)) {
        if (Orientation() == poLandscape) std::swap(w, h);
        PutTenths(TBlock::Width, w * 10);
        PutTenths(TBlock::Height, h * 10);
    }
    if (FScore) PaperChanged(true);
    Changed();
}

// Stored lengths do not depend on the unit, so only the rulers need redrawing and the score is not
// marked as changed.
void TCvPage::SetMetrix(TCvMetrix M)
{
    if (M == Metrix()) return;
    FBlock[TBlock::Metrix] = M;
    if (FScore) FScore->InvalidateRules();
}

// Book halves PixelWidth, so the score has to be laid out again.
void TCvPage::SetBook(bool B)
{
    if (B == Book()) return;
    FBlock[TBlock::Book] = B ? 1 : 0;
    if (FScore) PaperChanged(false);
    Changed();
}

int TCvPage::Pixels(double Value)
{
    double px = std::nearbyint(Value);
    // A damaged file may hold any value; keep the conversion defined.
    if (!std::isfinite(px)) return 0;
    return static_cast<int>(std::clamp<double>(px, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// In book mode the width is halved before rounding, so only one rounding takes place.
int TCvPage::PixelWidth() const
{
    double px = CvEditor::UnitsToMetrix(rmPixels, GetTenths(TBlock::Width));
    if (Book()) px /= 2;
    return Pixels(px);
}

int TCvPage::PixelsOf(size_t Offset) const { return Pixels(CvEditor::UnitsToMetrix(rmPixels, GetTenths(Offset))); }

int TCvPage::PixelHeight() const { return PixelsOf(TBlock::Height); }
int TCvPage::PixelLeftMargin() const { return PixelsOf(TBlock::LeftMargin); }
int TCvPage::PixelTopMargin() const { return PixelsOf(TBlock::TopMargin); }
int TCvPage::PixelRightMargin() const { return PixelsOf(TBlock::RightMargin); }
int TCvPage::PixelBottomMargin() const { return PixelsOf(TBlock::BottomMargin); }

// A value that is no number, or is infinite, becomes 0, which SaveToStream treats as having no
// interval.
void TCvPage::SetSystemInterval(double Tenths)
{
    const double v = std::isfinite(Tenths) ? std::clamp(Tenths, 0.0, MaxDimension) : 0.0;
    if (v == FSystemInterval) return;
    FSystemInterval = v;
    if (FScore) PaperChanged(false);
    Changed();
}

// Holds a single saved unit: a second push before PopMetrix would overwrite the first. Neither
// method redraws the rulers.
void TCvPage::PushMetrix(TCvMetrix M)
{
    FSavedMetrix = Metrix();
    FBlock[TBlock::Metrix] = M;
}

void TCvPage::PopMetrix() { FBlock[TBlock::Metrix] = FSavedMetrix; }

// Needs a score: callers test FScore first.
void TCvPage::PaperChanged(bool Rules)
{
    FScore->Recalculate(0);
    if (Rules) FScore->InvalidateRules();
    FScore->InvalidateWindows();
}

void TCvPage::Changed()
{
    if (FScore) FScore->Changed();
}

void TCvPage::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    // Reset first, because a chunk below version 2 has no interval and the old one would otherwise
    // survive the load.
    FSystemInterval = 0;
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) {
            uint8_t bytes[10];
            chunk.Stream().ReadBuffer(bytes, sizeof bytes);
            const double v = Extended::ToDouble(bytes);
            FSystemInterval = std::isfinite(v) ? std::clamp(v, 0.0, MaxDimension) : 0.0;
        }
    });
    // A length out of the editor's range takes its nearest value in it; one
    // that is no number, a new page's. Lengths in range keep their bytes.
    const TCvPage fresh(nullptr);
    for (int i = 0; i < DimensionCount; ++i) {
        const double v = GetTenths(DimensionOffset[i]);
        const double bounded = Bounded(i, v, fresh.GetTenths(DimensionOffset[i]));
        // Written only when the value changes, so that lengths in range are not re-encoded through
        // double. A value that is no number compares unequal to everything and therefore gets
        // replaced.
        if (bounded != v) PutTenths(DimensionOffset[i], bounded);
    }
}

void TCvPage::SaveToStream(TStream& Stream) const
{
    // A page without a system interval of its own stays as older versions wrote it.
    TCvChunkWriter chunk(Stream, FSystemInterval > 0 ? 2 : 1);
    chunk.WriteBlock(FBlock);
    // Must match the condition that chose the chunk version: the loader reads these ten bytes
    // exactly when the chunk has version 2.
    if (FSystemInterval > 0) {
        uint8_t bytes[10];
        Extended::FromDouble(FSystemInterval, bytes);
        Stream.WriteBuffer(bytes, sizeof bytes);
    }
    chunk.Finish();
}
