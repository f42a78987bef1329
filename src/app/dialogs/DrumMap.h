#pragma once

#include "controls/ECStringGrid.h"

#include <QDialog>

#include <array>
#include <string>

class QPushButton;
class TECFormLanguage;
class TFChooseDrum;
class TIniFile;
class TDrumMapGrid;

namespace DrumMap {

constexpr int FirstKey = 26, LastKey = 87;

// The default drum map's list file.
std::string FileName();
// The key's note name and octave: 36 is "C2", 87 is "Eb6".
std::string KeyName(int Key);

// One key's fields as the grid shows them.
struct TEntry {
    std::string Name;
    std::string Head = "255";
    std::string Pos = "64";
    std::string Use = "0";
    friend bool operator==(const TEntry&, const TEntry&) = default;
};
// A "Pitch<n>" value cut at its commas; missing fields keep their defaults.
TEntry ParseEntry(const std::string& Value);

// The small staff of the Pos column for position A: which of the five lines
// (top first) are short ledger lines, and the position the head is drawn at.
struct TStaffPicture {
    std::array<bool, 5> Ledger{};
    int HeadPos = 64;
};
TStaffPicture StaffPicture(int A);

// The drawn cells of a row after the header: the drum style's glyph of a Head
// cell (column 2), the small staff of a Pos cell (3) and the check box of a
// Use cell (4); other columns draw nothing.
void DrawCell(TCanvas& Canvas, int ACol, const std::string& Text, TRect Rect);
// The Head cell's choose button: the drum-style popup with the standard head
// under Row's Head cell of Grid; a choice goes into that cell.
TFChooseDrum* ChooseHead(TDrumMapGrid& Grid, int Row);

} // namespace DrumMap

// The grid of the drum map dialog: a name never takes a comma, which would
// shift the fields of its entry in the list file.
class TDrumMapGrid : public TECStringGrid {
public:
    // The five columns (Pitch, Name, Head, Pos, Use) under a caption row, a
    // row per key, edited in place.
    explicit TDrumMapGrid(QWidget* AParent = nullptr);
    bool CanEditAcceptKey(QChar Key) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    // The canvas of a running paint of the grid itself.
    TCanvas* DrawCanvas() const { return Canvas(); }
};

// Edits the default drum map file: one row per key of the percussion range,
// the highest key first.
class TFDrumMap : public QDialog {
public:
    explicit TFDrumMap(QWidget* AParent = nullptr);

    TDrumMapGrid* SGDrumMap;
    QPushButton* BBSave;
    QPushButton* BBCancel;
    QPushButton* BBTest;
    QPushButton* BBHelp;
    TECFormLanguage* FLDrumStyle;

    static int RowOfKey(int Key) { return 88 - Key; }
    void Fill();
    void BBSaveClick();
    // Sounds the current row's key on the drum channel through the main
    // window's MIDI output: program 0, then a preview note of 64 ticks.
    void BBTestClick();
    // A press on a Use cell turns "1" into "0" and anything else into "1".
    void ToggleUse(int ARow);
    // The Head cell's choose button: the drum-style popup with the standard
    // head, under the current row's cell; a choice goes into that cell.
    TFChooseDrum* ChooseHead();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void DrawCell(TCanvas& Canvas, int ACol, int ARow, TRect Rect);
};
