#pragma once

#include "platform/Canvas.h"
#include "platform/LibraryNotice.h"
#include "platform/Object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCvScore;
class TECCharButton;
class TStream;

// One drum style: the look of a percussion note (a note-head character of the
// music symbol font with its stem placement) and the values a score keeps for
// that drum instrument. Read from a ".drm" file of the Templates folder; the
// program never writes one.
class TECDrumDescription : public TObject {
public:
    static constexpr int BlockSize = 16;

    TECDrumDescription();

    std::string Name;     // the drum instrument's name in a score
    std::string Hint;     // the hint of the style's popup button
    bool Loaded = false;  // reading began; a style is read at most once
    std::string FileName; // the "Drums.ini" entry
    std::array<uint8_t, BlockSize> Block{};
    std::string FontName;
    uint16_t Version = 0;

    int16_t Word0() const;
    int16_t StemAdjust() const;
    uint16_t HeadChar() const;
    uint8_t Flags() const { return Block[6]; }
    uint32_t Word8() const;
    uint8_t Byte12() const { return Block[12]; }

    // Reads the ".drm" layout; raises "File is not drum style" or "Version of
    // file is more then 3.2". The loaded flag is set first, so a damaged file
    // keeps what was read before the fault and is not read again.
    void ReadFromStream(TStream& Stream);
    // Reads ProgramFolder/Templates/<file name>.drm when it exists; a missing
    // file leaves the loaded flag clear. A damaged file is reported once
    // (DrumStyles::ReportError) and never escapes: the style keeps its defaults.
    void LoadFromTemplate(const std::string& ProgramFolder);
    // The file LoadFromTemplate reads.
    std::string TemplatePath(const std::string& ProgramFolder) const;
    // Registers the style as a drum instrument of the score; its index there.
    int AddToScore(TCvScore& Score) const;
};

// The list of drum styles the Notes palette owns, built from "Drums.ini". Its
// notice is told when the list is read anew or emptied, before the old styles
// are freed.
class TDrumStyles {
public:
    // Reads [Drums] "DrumMax" and "Drum0".. of Folder/Drums.ini; keeps the
    // entries whose ".drm" file exists in Folder/Templates. Styles are not read yet.
    void LoadDrumStyles(const std::string& Folder);
    void ClearDrumStyles();
    int Count() const { return static_cast<int>(FStyles.size()); }
    // Nil outside the list.
    TECDrumDescription* Item(int Index) const;
    // The style, read first when its loaded flag is clear; nil outside the list.
    TECDrumDescription* Ensure(int Index);
    int IndexOf(const TECDrumDescription* Style) const;
    const std::string& Folder() const { return FFolder; }
    // Registers every style in the score as a drum instrument.
    void AddToScore(TCvScore& Score);
    TLibraryNotice& Notice() { return FNotice; }

private:
    std::string FFolder;
    std::vector<std::unique_ptr<TECDrumDescription>> FStyles;
    TLibraryNotice FNotice;
};

namespace DrumStyles {

// The styles of the Notes palette, shared by the windows that show drum
// styles (the popups, the drum map, the document windows); read from the
// program's resources on first use.
TDrumStyles& PaletteStyles();

// Where a damaged style file is reported; by default a message box shown
// from the event loop (never inside a paint handler). Tests replace it.
extern std::function<void(const std::string& Message)> ReportError;

// Paints a drum style's face into R: Style, or the standard head when nil,
// or the auto figure when Auto is set. TwoPass paints grey at +1,+1 and then
// black at -1,-1 (a hovered flat button). The canvas state is kept.
void DrawDrumStyle(TCanvas& Canvas, const TECDrumDescription* Style, bool Auto, const TRect& R, bool TwoPass);
// Whether a button shows its hover face: flat, mouse over it, not pressed.
bool HoverFace(const TECCharButton& Button);

} // namespace DrumStyles
