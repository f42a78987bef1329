#pragma once

#include "platform/Bytes.h"
#include "platform/Canvas.h"
#include "platform/Object.h"
#include "platform/Stream.h"

#include <cstdint>
#include <vector>

class TCvScore;

// Unit in which the page's lengths are shown to the user.
enum TCvMetrix : uint8_t { rmMM, rmInches, rmPixels };

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

enum TCvPaperSize : uint8_t {
    Default,
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Ligal,
    Statement,
    Executive,
    A3,
    A4,
    A4Small,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    qr10X14,
    qr11X17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    CSheet,
    DSheet,
    ESheet,
    Custom
};

namespace CvEditor {

// The model computes at a fixed 96 pixels per inch, whatever the screen, so
// that files and layouts are the same on every machine.
constexpr int ScreenPixelsPerInch = 96;

// A length in tenths of a millimetre shown in a unit, and back.
double UnitsToMetrix(TCvMetrix Unit, double X);
double MetrixToUnits(TCvMetrix Unit, double X);

// Portrait width and height of a paper size in millimetres; false for Default,
// Custom and values outside the enumeration.
bool PaperSizeMM(TCvPaperSize Size, double& Width, double& Height);

} // namespace CvEditor

// The page settings of a score: paper, margins, staff distances, colour and
// background, the unit lengths are shown in, book spreads. Lengths are held in
// tenths of a millimetre in the stored block; the published accessors convert
// them to Metrix.
class TCvPage : public TObject {
public:
    // Byte offsets of the stored block. Each length is an 80-bit extended
    // value followed by 6 filler bytes (LineSpace has none).
    struct TBlock {
        static constexpr size_t Color = 0; // u32
        static constexpr size_t Width = 4;
        static constexpr size_t Height = 20;
        static constexpr size_t TopMargin = 36;
        static constexpr size_t LeftMargin = 52;
        static constexpr size_t RightMargin = 68;
        static constexpr size_t BottomMargin = 84;
        static constexpr size_t Interval = 100;
        static constexpr size_t LineSpace = 116;
        static constexpr size_t Orientation = 126;
        static constexpr size_t PaperSize = 127;
        static constexpr size_t Metrix = 128;
        static constexpr size_t Book = 129;
        static constexpr uint16_t Size = 132;
    };
    // Indexes of the eight lengths for GetDimension and SetDimension.
    enum : int { diWidth, diHeight, diLeftMargin, diTopMargin, diRightMargin, diBottomMargin, diInterval, diLineSpace };
    static constexpr int DimensionCount = 8;
    // Largest length SetDimension stores, in tenths of a millimetre (10 m).
    static constexpr double MaxDimension = 100000;
    // Largest staff line distance (2 cm), so that the layout's line distances
    // in eighths of a pixel, at any scale it takes, stay far inside 16 bits.
    static constexpr double MaxLineSpace = 200;
    // A new score's staff line distance: the one its signs are drawn for at a scale of 100.
    static constexpr double NewLineSpace = 15.875;
    // A length in tenths as the editor keeps it: clamped to its range (±10 m;
    // 0 .. MaxLineSpace for the line space); NaN and infinities give Default.
    static double Bounded(int Index, double Tenths, double Default = 0);

    explicit TCvPage(TCvScore* Score);

    // Copies another page's block, brush and picture; a page of a score then
    // recalculates and repaints it.
    void Assign(const TCvPage& Source);

    TCvScore* Score() const { return FScore; }
    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    uint16_t SettingsSize = TBlock::Size;

    // Length Index in the unit Metrix; 0 for an index outside 0..7.
    double GetDimension(int Index) const;
    void SetDimension(int Index, double X);
    // Length Index in tenths of a millimetre, as the layout reads it (Bounded).
    double Tenths(int Index) const;

    double Width() const { return GetDimension(diWidth); }
    double Height() const { return GetDimension(diHeight); }
    double LeftMargin() const { return GetDimension(diLeftMargin); }
    double TopMargin() const { return GetDimension(diTopMargin); }
    double RightMargin() const { return GetDimension(diRightMargin); }
    double BottomMargin() const { return GetDimension(diBottomMargin); }
    double Interval() const { return GetDimension(diInterval); }
    double LineSpace() const { return GetDimension(diLineSpace); }

    TColor Color() const { return static_cast<TColor>(Bytes::GetU32(&FBlock[TBlock::Color])); }
    void SetColor(TColor C);
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& B);
    // The background picture as encoded bytes (BMP, GIF, JPEG, PNG); empty for none.
    const std::vector<uint8_t>& Picture() const { return FPicture; }
    void SetPicture(const std::vector<uint8_t>& P);
    TPrinterOrientation Orientation() const { return static_cast<TPrinterOrientation>(FBlock[TBlock::Orientation]); }
    void SetOrientation(TPrinterOrientation O);
    TCvPaperSize PaperSize() const { return static_cast<TCvPaperSize>(FBlock[TBlock::PaperSize]); }
    void SetPaperSize(TCvPaperSize S);
    TCvMetrix Metrix() const { return static_cast<TCvMetrix>(FBlock[TBlock::Metrix]); }
    void SetMetrix(TCvMetrix M);
    bool Book() const { return FBlock[TBlock::Book] != 0; }
    void SetBook(bool B);
    // The distance between systems, tenths of a millimetre; 0 when systems
    // stand Interval apart like the staves. Kept in a second section of the
    // page's chunk, which older readers skip.
    double SystemInterval() const { return FSystemInterval; }
    void SetSystemInterval(double Tenths);

    // Lengths in screen pixels, to the nearest integer; with Book the width is
    // halved before rounding.
    int PixelWidth() const;
    int PixelHeight() const;
    int PixelLeftMargin() const;
    int PixelTopMargin() const;
    int PixelRightMargin() const;
    int PixelBottomMargin() const;

    // Switches the unit without notifications while the rulers paint in
    // another one; one level only.
    void PushMetrix(TCvMetrix M);
    void PopMetrix();

    // The page of a new score, for an imported file that gives none: 210 x
    // 297 mm, margins 10 mm, staves 12 mm apart, staff lines 1.5875 mm apart.
    // Written as the importers build, without notifications.
    void PutNewScorePage();
    // Width and height in tenths, each Bounded, without notifications: the
    // size an import's layout grows its working page to.
    void PutSize(double Width, double Height);

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

private:
    double GetTenths(size_t Offset) const;
    void PutTenths(size_t Offset, double V);
    // A pixel value to the nearest integer (a half to the even neighbour).
    static int Pixels(double Value);
    int PixelsOf(size_t Offset) const;
    // Recalculates, repaints the rulers and the pages, as a change of the paper asks.
    void PaperChanged(bool Rules);
    void Changed();

    std::vector<uint8_t> FBlock;
    TBrush FBrush;
    std::vector<uint8_t> FPicture;
    TCvScore* FScore;
    TCvMetrix FSavedMetrix = rmMM;
    double FSystemInterval = 0;
};
