/*
 * Prepares a chord diagram editor and wraps one in the palette's popup. SetupFrameEditor gives the
 * editor six strings and five used frets, then installs callbacks that name notes and open a
 * finger chooser. TFUserFrame adds the program's orientation and passes the editor's changes to
 * the chord palette through ApplyUserFrame. Its string marks travel as one packed integer, which
 * GetStringMark and SetStringMark convert.
 */
#include "palettes/UserFrame.h"

#include "palettes/ChordChoosers.h"
#include "palettes/Chords.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"

namespace {

const char* const DefaultNoteNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

} // namespace

TECFrameOrientation ProgramFrameOrientation()
{
    // Only the setting 1 gives foLeft; any other value, or no program services, gives foTop.
    return ProgramServices() && ProgramServices()->FrameOrientation() == 1 ? foLeft : foTop;
}

// Pitch 64, finger 2 and row 3 pack to 64 + 512 + 196608 = 197184.
int32_t PackStringMark(const Guitars::TStringMark& Mark) { return Mark[0] | Mark[1] << 8 | Mark[2] << 16; }

void SetupFrameEditor(TECFrameEditor* Frame, bool* FingerOpen)
{
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Style = fsBold;
    Frame->Font = font;
    Frame->SetStringCount(6);
    Frame->SetFretCount(0);
    Frame->SetUsedFretCount(5);
    Frame->SetStartFret(0);
    Frame->OnGetNoteName = [](TObject*, uint8_t Note) -> std::string {
        // The remainder drops the octave, so notes 52 and 64 both use entry 4, "E" in the default
        // table.
        if (ProgramServices()) return ProgramServices()->NoteNames()[Note % 12];
        return DefaultNoteNames[Note % 12];
    };
    Frame->OnGetFinger = [Frame, FingerOpen](TObject*, uint8_t String) {
        auto* chooser = new TFChooseFinger(Frame->window());
        BrevantInterface::PlacePopupUnder(Frame, chooser);
        const TRect box = Frame->GetFingerRect(String);
        // The popup was placed from the frame's bottom edge, so this lifts it to the finger cell:
        // with a frame 181 high and a cell bottom at 20, it moves up 161.
        chooser->move(chooser->x() + box.Left, chooser->y() + box.Bottom - Frame->height());
        chooser->StringIndex = String;
        chooser->OnChoose = [Frame, FingerOpen](TObject* Sender) {
            auto* popup = static_cast<TFChooseFinger*>(Sender);
            if (FingerOpen) *FingerOpen = false;
            Frame->SetFinger(popup->StringIndex, static_cast<uint8_t>(popup->Finger));
        };
        if (FingerOpen) {
            *FingerOpen = true;
            // A chooser closed without a choice lets the frame window close again.
            QObject::connect(chooser, &QObject::destroyed, Frame, [FingerOpen] { *FingerOpen = false; });
        }
        chooser->show();
        chooser->activateWindow();
    };
}

// ---- TFUserFrame ----

TFUserFrame::TFUserFrame(QWidget* AParent) : TFChooserPopup("Diagram", true, AParent)
{
    setObjectName("FUserFrame");
    SetClientSize(251, 181);
    FEFrame = new TECFrameEditor(Client());
    FEFrame->setObjectName("FEFrame");
    FEFrame->setGeometry(0, 0, 251, 181);
    SetupFrameEditor(FEFrame, &HoldOpen);
    FEFrame->SetOrientation(ProgramFrameOrientation());
    FEFrame->OnChanged = [this](TObject*) {
        if (FChords) FChords->ApplyUserFrame(this);
    };
    TranslateTexts();
}

int32_t TFUserFrame::GetStringMark(int Index) const
{
    Guitars::TStringMark mark{};
    FEFrame->GetStringMark(Index, mark);
    return PackStringMark(mark);
}

void TFUserFrame::SetStringMark(int Index, int32_t Packed)
{
    // Each cast keeps the low eight bits, so 197184 comes apart as 64, 2 and 3 again.
    FEFrame->SetStringMark(
        Index, {static_cast<uint8_t>(Packed), static_cast<uint8_t>(Packed >> 8), static_cast<uint8_t>(Packed >> 16)});
}
