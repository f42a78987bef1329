#pragma once

#include "libraries/ECFrameEditor.h"
#include "libraries/FrameChordParts.h"
#include "palettes/UserFrame.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QPushButton;
class TECChordEditor;
class TECCharButton;
class TECFormDesigner;

// The modal "Diagram" dialog: chord-part buttons build the chord code, whose
// name shows in a disabled chord-name editor, and the frame editor below
// takes the fingering.
class TFFrameEditor : public QDialog {
public:
    explicit TFFrameEditor(QWidget* AParent = nullptr);

    TECCharButton *CBChordNote = nullptr, *CBChordBase = nullptr, *CBChordDiesis = nullptr, *CBChordBemol = nullptr,
                  *CBChordMinor = nullptr, *CBChordMajor = nullptr, *CBChordSus = nullptr, *CBChordOmit = nullptr,
                  *CBChordNote1 = nullptr, *CBChordDiesis1 = nullptr, *CBChordBemol1 = nullptr;
    // The additions 5, 7, 9, 11 and 13.
    std::array<TECCharButton*, 5> CBChordAdd{};
    TECFrameEditor* FEFrame = nullptr;
    TECChordEditor* CEChord = nullptr;
    QPushButton *BBSave = nullptr, *BBCancel = nullptr;
    // After OK, the code built from the buttons (allocated at 20 bytes).
    std::vector<uint8_t> ChordCode = std::vector<uint8_t>(20, 0);

    void SetStringCount(uint8_t Value) { FEFrame->SetStringCount(Value); }
    void SetFretCount(uint8_t Value) { FEFrame->SetFretCount(Value); }
    uint8_t StartFret() const { return FEFrame->StartFret(); }
    void SetStartFret(uint8_t Value) { FEFrame->SetStartFret(Value); }
    uint8_t UsedFretCount() const { return FEFrame->UsedFretCount(); }
    void SetUsedFretCount(uint8_t Value) { FEFrame->SetUsedFretCount(Value); }
    int32_t GetStringMark(int Index) const;
    void SetStringMark(int Index, int32_t Packed);
    uint8_t GetFretFlag(int Row) const { return FEFrame->GetFretFlag(Row); }
    void SetFretFlag(int Row, uint8_t Flag) { FEFrame->SetFretFlag(Row, Flag); }
    // Copies the code (byte 0 + byte 1 + 2 bytes, as far as it goes), loads
    // the buttons from it and rebuilds the name.
    void SetChordCode(const std::vector<uint8_t>& Code);

    // The code of the buttons and part values.
    std::vector<uint8_t> BuildChordCode() const;
    void LoadChordCode();
    void ClearChordButtons();
    void RebuildChordName();
    // The part values beside the buttons.
    const TFrameChordParts& Parts() const { return FParts; }
    void SetRoot(int Value);
    void SetBase(int Value);
    void SetSus(int Value);
    void SetOmit(int Value);
    void SetBass(int Value);
    void SetMinor(int Value) { FParts.MinorVariant = static_cast<uint8_t>(Value); }
    void SetMajor(int Value) { FParts.MajorVariant = static_cast<uint8_t>(Value); }

    // The choosers of the drop parts, open until they deliver or close.
    void CBChordNoteButtonClick();
    void CBChordBaseButtonClick();
    void CBChordNote1ButtonClick();
    void CBChordAddButtonClick(int Index);
    void BBSaveClick();

private:
    TFrameChordParts ButtonParts() const;
    void ApplyParts();
    void CaptionAdditions();

    TECFormDesigner* FDesigner = nullptr;
    TFrameChordParts FParts;
};

namespace Guitars {
class TCvFrame;
}

namespace FrameDialogs {

// The editor's frame into Frame: its chord code (as far as its two counts
// say), the marks of StringCount strings, the start fret, the used frets and
// their flags.
void TakeFrame(Guitars::TCvFrame& Frame, const TFFrameEditor& Editor, int StringCount);

} // namespace FrameDialogs
