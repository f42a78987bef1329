#pragma once

#include "libraries/ECFrameEditor.h"
#include "libraries/Guitars.h"
#include "palettes/ChooserPopup.h"

#include <cstdint>

// The frame editor's settings shared by both frame windows: the font,
// border, strings and rows, and the note names and finger chooser of its events.
void SetupFrameEditor(TECFrameEditor* Frame, bool* FingerOpen = nullptr);
// The orientation the program's setting gives the frame windows.
TECFrameOrientation ProgramFrameOrientation();
// A string mark packed into one value: pitch in bits 0-7, finger in 8-15, fret row in 16-23.
int32_t PackStringMark(const Guitars::TStringMark& Mark);

// The stay-on-top "Diagram" popup of the chord palette: every change of its
// frame goes straight back to the palette.
class TFUserFrame : public TFChooserPopup {
public:
    explicit TFUserFrame(QWidget* AParent = nullptr);

    TECFrameEditor* FEFrame = nullptr;

    uint8_t StringCount() const { return FEFrame->StringCount(); }
    void SetStringCount(uint8_t Value) { FEFrame->SetStringCount(Value); }
    uint8_t FretCount() const { return FEFrame->FretCount(); }
    void SetFretCount(uint8_t Value) { FEFrame->SetFretCount(Value); }
    uint8_t StartFret() const { return FEFrame->StartFret(); }
    void SetStartFret(uint8_t Value) { FEFrame->SetStartFret(Value); }
    uint8_t UsedFretCount() const { return FEFrame->UsedFretCount(); }
    void SetUsedFretCount(uint8_t Value) { FEFrame->SetUsedFretCount(Value); }
    int32_t GetStringMark(int Index) const;
    void SetStringMark(int Index, int32_t Packed);
    uint8_t GetFretFlag(int Row) const { return FEFrame->GetFretFlag(Row); }
    void SetFretFlag(int Row, uint8_t Flag) { FEFrame->SetFretFlag(Row, Flag); }
};
