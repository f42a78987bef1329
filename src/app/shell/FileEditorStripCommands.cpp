// The commands of the strips' button panels: velocity, played length and
// start of notes, the raw MIDI events, and note entry by a click in the
// playback strip. The floating hosts forward their buttons here.
#include "controls/ECFormLanguage.h"
#include "palettes/ChooseTembr.h"
#include "palettes/Notes.h"
#include "platform/Exception.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/EventProperties.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/VelocityEditor.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QTimer>

namespace {

// The event dialog's program button shows the instrument chooser.
void ChooseProgram(TFEventProperties& Dialog)
{
    TFChooseTembr chooser(&Dialog);
    chooser.SetProgram(Dialog.Program());
    if (chooser.exec() == QDialog::Accepted) Dialog.SetProgram(chooser.GetProgram());
}

} // namespace

// Velocity and playback -----------------------------------------------------------------

void TFFileEditor::VelocityStep(bool Up, bool Held)
{
    if (!FVelocityStrip) return;
    auto& lane = static_cast<TCvVelocityEditor&>(FVelocityStrip->Control());
    // The steps of one held button join the first: holding it is one undo
    // step, which leaves the earlier edits in the undo list.
    const int count = CvScore.GetUndoCount();
    const bool join =
        Held && FHoldStep && count == FHoldCount && count > 0 && CvScore.GetUndoStep(count - 1) == FHoldStep;
    TCvUndoStep* const outer = CvScore.UndoJoinStep;
    if (join) CvScore.UndoJoinStep = FHoldStep;
    TryFinally([&] { Up ? lane.IncVelocity() : lane.DecVelocity(); }, [&] { CvScore.UndoJoinStep = outer; });
    if (Held && !join && CvScore.GetUndoCount() > count) {
        FHoldCount = CvScore.GetUndoCount();
        FHoldStep = CvScore.GetUndoStep(FHoldCount - 1);
    }
}

void TFFileEditor::SBIncVelocityClick()
{
    VelocityStep(true, FHoldRelease);
    FHoldRelease = false;
    FHoldStep = nullptr;
}

void TFFileEditor::SBDecVelocityClick()
{
    VelocityStep(false, FHoldRelease);
    FHoldRelease = false;
    FHoldStep = nullptr;
}

void TFFileEditor::SBAlignVelocityClick()
{
    if (FVelocityStrip) static_cast<TCvVelocityEditor&>(FVelocityStrip->Control()).AlignVelocity();
}

void TFFileEditor::SBIncSizeClick()
{
    if (FPlaybackStrip) static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()).IncSize();
}

void TFFileEditor::SBDecSizeClick()
{
    if (FPlaybackStrip) static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()).DecSize();
}

void TFFileEditor::SBShiftRightClick()
{
    if (FPlaybackStrip) static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()).ShiftRight();
}

void TFFileEditor::SBShiftLeftClick()
{
    if (FPlaybackStrip) static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()).ShiftLeft();
}

void TFFileEditor::SBIncVelocityMouseDown()
{
    FRepeatButton = SBIncVelocity;
    TClick->start();
    FRepeating = false;
    FHoldStep = nullptr;
    FHoldRelease = false;
}

void TFFileEditor::SBDecVelocityMouseDown()
{
    FRepeatButton = SBDecVelocity;
    TClick->start();
    FRepeating = false;
    FHoldStep = nullptr;
    FHoldRelease = false;
}

void TFFileEditor::SBVelocityMouseUp()
{
    TClick->stop();
    // The click that follows the release of a hold is the hold's last step.
    FHoldRelease = FRepeating;
    if (!FRepeating) FRepeatButton = nullptr;
    FRepeating = false;
}

void TFFileEditor::TClickTimer()
{
    if (FRepeatButton && FRepeating) VelocityStep(FRepeatButton == SBIncVelocity, true);
    FRepeating = true;
}

void TFFileEditor::StripCommand(TStripCommand Command, QWidget*)
{
    switch (Command) {
    case scIncVelocity: SBIncVelocityClick(); break;
    case scDecVelocity: SBDecVelocityClick(); break;
    case scAlignVelocity: SBAlignVelocityClick(); break;
    case scIncSize: SBIncSizeClick(); break;
    case scDecSize: SBDecSizeClick(); break;
    case scShiftRight: SBShiftRightClick(); break;
    case scShiftLeft: SBShiftLeftClick(); break;
    case scAddEvent: CBAddEventClick(); break;
    case scDeleteEvent: CBDeleteEventClick(); break;
    case scEditEvent: CBEditEventClick(); break;
    }
}

void TFFileEditor::StripButtonDown(TStripCommand Command, bool Down)
{
    if (!Down)
        SBVelocityMouseUp();
    else if (Command == scIncVelocity)
        SBIncVelocityMouseDown();
    else if (Command == scDecVelocity)
        SBDecVelocityMouseDown();
}

// MIDI events ---------------------------------------------------------------------------

std::vector<uint8_t> TFFileEditor::EventBytes(const std::string& Text) { return TFEventProperties::EventBytes(Text); }

bool TFFileEditor::ValidEventBytes(const std::vector<uint8_t>& Bytes) { return TCvMIDIEvent::IsCompleteMessage(Bytes); }

namespace {

// The dialog's text as event bytes; bytes that are no whole message are
// refused with a message and give false.
bool DialogBytes(TFEventProperties& Dialog, TECFormLanguage* Language, std::vector<uint8_t>& Bytes)
{
    Bytes = TFFileEditor::EventBytes(Dialog.EventText());
    if (TFFileEditor::ValidEventBytes(Bytes)) return true;
    MessageBlock::ShowMessageBlock(Language->GetMessage(53), Language->GetMessage(80), 1, {}, nullptr,
                                   TFMessageBlock::mbOk);
    return false;
}

} // namespace

void TFFileEditor::CBAddEventClick()
{
    if (!FEventStrip) return;
    auto& lane = static_cast<TCvEventEditor&>(FEventStrip->Control());
    TFEventProperties dialog(this, ProgramSettings());
    dialog.OnChooseProgram = ChooseProgram;
    std::vector<uint8_t> bytes;
    if (dialog.exec() != QDialog::Accepted || !DialogBytes(dialog, FLFileEditor, bytes)) return;
    // The event goes where the lane's cursor stands: measure and time both.
    if (auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
        view && view->FCursorMeasure != lane.CursorMeasure())
        view->SetCursorMeasure(lane.CursorMeasure(), lane.CursorTime(), true);
    CvScore.InsertMIDIEvent(static_cast<uint16_t>(lane.CursorTime()), bytes.data(), static_cast<int>(bytes.size()));
    lane.Refresh();
}

void TFFileEditor::CBEditEventClick()
{
    if (!FEventStrip) return;
    auto& lane = static_cast<TCvEventEditor&>(FEventStrip->Control());
    // Without a selected or focused event there is nothing to edit.
    if (!lane.HasSelection()) return;
    TFEventProperties dialog(this, ProgramSettings());
    dialog.OnChooseProgram = ChooseProgram;
    dialog.SetEventText(lane.GetSelectedEventText());
    std::vector<uint8_t> bytes;
    if (dialog.exec() != QDialog::Accepted || !DialogBytes(dialog, FLFileEditor, bytes)) return;
    lane.SetSelectedEventData(bytes.data(), static_cast<int>(bytes.size()));
    if (CvScore.OnChanged) CvScore.OnChanged(nullptr);
}

void TFFileEditor::CBDeleteEventClick()
{
    // Without a selected or focused event there is nothing to ask about.
    if (!FEventStrip || !static_cast<TCvEventEditor&>(FEventStrip->Control()).HasSelection()) return;
    const int answer = MessageBlock::ShowMessageBlock(
        FLFileEditor->GetMessage(35), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(55), FFileName), 1, {},
        nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo);
    if (answer == TFMessageBlock::mrYes) static_cast<TCvEventEditor&>(FEventStrip->Control()).DeleteSelected();
}

void TFFileEditor::UpdateEventButtons()
{
    if (!FEventStrip) return;
    const bool selected = static_cast<TCvEventEditor&>(FEventStrip->Control()).HasSelection();
    EnableButton(CBEditEvent, selected);
    EnableButton(CBDeleteEvent, selected);
    if (!FAttachedEditors)
        if (auto* host = dynamic_cast<TFEvent*>(HostOf(FEventStrip))) host->EnableEventButtons(selected);
}

void TFFileEditor::EventStripMouse(int Shift)
{
    if (Shift & ssDouble) CBEditEventClick();
}

// Note entry in the playback strip -------------------------------------------------------

void TFFileEditor::PlaybackStripNote(int Measure, int Key, int Offset)
{
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (!view) return;
    // A press right of the last measure (the strip reports the column count)
    // names no measure: the cursor would stop in the last one and the note
    // would join its first note's chord.
    const TCvPiece* piece = CvScore.GetPiece(view->FCursorPiece);
    if (!piece || Measure < 0 || Measure >= piece->ColumnCount()) return;
    view->SetCursor(view->FCursorPage, view->FCursorPiece, view->FCursorPart, Measure, view->FCursorStaff,
                    view->FCursorVoice, Offset, view->FCursorStep);
    static constexpr int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr bool Black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const int pitchClass = ((Key % 12) + 12) % 12;
    const int octave = Key / 12;
    const int step = Steps[pitchClass];
    std::vector<int> accidentals;
    int raise = 0;
    if (Black[pitchClass]) {
        accidentals.push_back(52);
        raise = 1;
    }
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    if (!notes) return;
    const int bracket = notes->Down(notes->CBBracketStyle) ? notes->BracketStyle + 1 : 0;
    const int head = GetActiveDrumNote();
    int duration = 0;
    const std::pair<TECCharButton*, int> lengths[] = {
        {notes->CBWholeNote, 1024}, {notes->CBNote, 512},  {notes->CBNote2, 256}, {notes->CBNote4, 128},
        {notes->CBNote8, 64},       {notes->CBNote16, 32}, {notes->CBNote32, 16}, {notes->CBNote64, 8}};
    for (const auto& [button, ticks] : lengths)
        if (button && notes->Down(button)) {
            duration = ticks;
            break;
        }
    if (duration == 0) return;
    // The key pressed is the key entered: a white key whose step the key or
    // the measure alters takes a natural. Past the entry's range the note is
    // clamped, and sounds as entered.
    int enteredOctave = octave, enteredStep = step;
    CvRoutins::ClampPitch(enteredOctave, enteredStep);
    if (!raise && view->AccidentalAtCursor(static_cast<uint8_t>(enteredStep)) != 0) accidentals.push_back(54);
    if (!CvScore.InsertNote(octave, step, duration, &accidentals, static_cast<uint8_t>(bracket), head, false)) return;
    if (FProgramModule->BoolSetting(psPlayMouse))
        PlayCursorNote(CvRoutins::EnteredKey(enteredOctave, enteredStep, raise), 64, 0);
}
