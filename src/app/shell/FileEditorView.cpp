// The document window's score view: its settings and events, the routing
// state it reports, playback and recording, and the editor strips under it.
#include "controls/ECFormLanguage.h"
#include "palettes/ChooseTembr.h"
#include "palettes/DrumStyles.h"
#include "palettes/Playing.h"
#include "palettes/PlayViews.h"
#include "palettes/Recording.h"
#include "platform/Midi.h"
#include "platform/PluginHost.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/play/RecordInput.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/EventProperties.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/TermList.h"
#include "score/ui/VelocityEditor.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

TCvWindow& TFFileEditor::CvWindow() { return CvWindowHost->View(); }

// Builds the host widget first, since CvWindow() dereferences CvWindowHost and each later step
// goes through it. The handlers capture this editor by raw pointer, so TearDownView has to run
// while the editor is still whole.
void TFFileEditor::SetUpView()
{
    CvWindowHost = new TQtCvWindow(PEditor);
    CvWindowHost->setObjectName("CvWindow");
    FEditorLayout->addWidget(CvWindowHost, 1);
    TCvWindow& view = CvWindow();
    view.SetVertOffset(24);
    view.SetButtonsOffset(90);
    view.SetCursorColor(clYellow);
    view.FStyle = wsNormal;
    view.SetDataStyle(dsAll);
    // The ruler's font is taken as a copy, changed and set back, so settings other than name and
    // height stay as they were.
    TFont ruler = view.Rule().Font();
    ruler.Name = "Times New Roman";
    ruler.Height = -9;
    view.Rule().SetFont(ruler);
    view.SetScore(&CvScore);

    // Events of the score and its view.
    CvScore.OnChanged = [this](TObject*) { CvScoreChanged(); };
    CvScore.OnUndoChanged = [this](TObject*) {
        SyncTree();
        if (FProgramModule) FProgramModule->UpdateActionStates();
    };
    CvScore.OnRecalculate = [this](TObject*) { CvScoreRecalculate(); };
    CvScore.OnDamagedFile = [this](TObject*, const std::string& Report) {
        // The answer decides the handler's result: only the Yes button returns true, and any other
        // way out of the message returns false.
        return MessageBlock::ShowMessageBlock(windowTitle().toStdString(),
                                              FFileName + "\n" + FLFileEditor->GetMessage(83) + "\n" + Report + "\n" +
                                                  FLFileEditor->GetMessage(84),
                                              1, {}, nullptr,
                                              TFMessageBlock::mbYes | TFMessageBlock::mbNo) == TFMessageBlock::mrYes;
    };
    CvScore.OnGetDinamics = [](TObject*, int ItemType, int Kind) { return CvScoreGetDinamics(ItemType, Kind); };
    CvScore.OnGetTerms = [](TObject*, int Kind, void* Text, int& Value1, int& Value2, std::string& Data) {
        return CvScoreGetTerms(Kind, static_cast<const std::vector<std::string>*>(Text), Value1, Value2, Data);
    };
    view.OnActiveChanged = [this](TObject* Sender) {
        TreeFollowCursor(Sender);
        RefreshTreeEnabled();
        const TCvWindow& v = CvWindow();
        // FStripVoice holds part, staff and voice in that order. A difference in any one of them
        // runs the recalculation handler before the strips follow, so moving from voice 0 to voice
        // 1 on the same staff is enough, while a move within the voice is not.
        if (v.FCursorPart != FStripVoice[0] || v.FCursorStaff != FStripVoice[1] || v.FCursorVoice != FStripVoice[2])
            CvScoreRecalculate();
        StripsFollowCursor();
        if (FProgramModule) FProgramModule->RefreshSelectionPalettes();
        if (TFPlaying* playing = PlayingPalette()) {
            playing->SetPlayTime(PlayViews::PlayTime(CvScore));
            playing->SetFullTime(PlayViews::PlayDuration(CvScore));
        }
    };
    view.OnSelectedChanged = [this](TObject*) {
        RefreshSaveActions();
        if (FProgramModule) FProgramModule->UpdateActionStates();
        UpdateTextStyleControls();
        // Either strip pointer may be null while its strip is not open, so both are tested, as is
        // the lyric strip below.
        for (TQtLaneStrip* strip : {FVelocityStrip, FPlaybackStrip})
            if (strip) strip->Strip().SyncSelection();
        if (FLyricStrip) static_cast<TCvLyricEditor&>(FLyricStrip->Control()).RepaintSelection();
    };
    view.OnZoomChanged = [](TObject*) {
        if (FProgramModule) FProgramModule->UpdateActionStates();
    };
    // This copies the function just assigned, so it must stay after the OnZoomChanged assignment;
    // replacing OnZoomChanged later would not change the paste handler.
    view.OnPasteChanged = view.OnZoomChanged;
    view.OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int VST, bool Show) {
        CvWindowPlayShort(Status, Data1, Data2, VST, Show);
    };
    view.OnPlayLong = [this](TObject*, const void* Data, uint16_t Length, int) { CvWindowPlayLong(Data, Length); };
    // Only raises a flag. The stop itself happens in TimerTick, which tests the flag before it
    // moves the cursor or records anything.
    view.OnStopPlay = [this](TObject*) { FStopRequested = true; };
    view.OnScoreClick = [this](TObject*) { CvWindowScoreClick(); };
    view.OnItemClick = [this](TObject*, PCvCalcItem Element) { CvWindowItemClick(Element); };
    view.OnChoosePage = [this](TObject* Sender) { CvWindowChoosePage(*static_cast<TCvWindow*>(Sender)); };
    // Each button goes to CvWindowMouseDown first; the left one is then passed to DesignMouseDown
    // as well, so the second handler sees whatever state the first one left.
    view.OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        CvWindowMouseDown(*static_cast<TCvWindow*>(Sender), Button, Shift, X, Y);
        if (Button == mbLeft) DesignMouseDown(*static_cast<TCvWindow*>(Sender), Shift, X, Y);
    };
    view.OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
        CvWindowMouseUp(*static_cast<TCvWindow*>(Sender), Button, X, Y);
    };
    SetUpViewEvents();
    CvScore.OnGetVSTHandle = [](TObject*, const std::string& Name) { return CvScoreGetVSTHandle(Name); };
}

// Takes the editor apart in dependency order: the handlers are detached first so that the steps
// below do not call back into it, then the strips and hosts go, playback stops, and the view lets
// go of the score. The strip loop walks a copy of FStrips, so DestroyStrip may change the list
// during the loop.
void TFFileEditor::TearDownView()
{
    FTearingDown = true;
    CvScore.OnChanged = nullptr;
    CvScore.OnUndoChanged = nullptr;
    CvScore.OnRecalculate = nullptr;
    CvScore.OnGetDinamics = nullptr;
    CvScore.OnGetTerms = nullptr;
    CvScore.OnGetVSTHandle = nullptr;
    TCvWindow& view = CvWindow();
    view.OnActiveChanged = nullptr;
    view.OnSelectedChanged = nullptr;
    view.OnZoomChanged = nullptr;
    view.OnPasteChanged = nullptr;
    view.OnScoreClick = nullptr;
    view.OnItemClick = nullptr;
    view.OnChoosePage = nullptr;
    view.OnMouseDown = nullptr;
    view.OnMouseUp = nullptr;
    delete FPageChooser;
    TearDownViewEvents();
    // The strips point into the score's layout; the hosts go with them.
    for (QWidget* strip : std::vector<QWidget*>(FStrips)) DestroyStrip(strip, false);
    for (auto& entry : FHosts) delete entry.second;
    FHosts.clear();
    view.Stop();
    // FInputOpen tells whether this editor opened the input device. A device that was already open
    // when recording began is left open here.
    if (FInputOpen && FProgramModule && FProgramModule->MidiInputDevice()) FProgramModule->MidiInputDevice()->Close();
    // The view goes before the score it shows.
    view.SetScore(nullptr);
}

void TFFileEditor::SetShowNoteNames(bool Show) { CvWindow().SetShowNoteNames(Show); }

void TFFileEditor::FocusView() { CvWindowHost->setFocus(Qt::OtherFocusReason); }

// Playback --------------------------------------------------------------------------

namespace {

// The metronome's six values from the main window's settings.
void ApplyMetronome(TCvWindow& View)
{
    // Without a main window the view keeps the metronome values it has. Each setting is narrowed
    // to a byte, so a value outside 0 to 255 would wrap: 300 becomes 44.
    if (!FProgramModule) return;
    View.FClickFirstVelocity = static_cast<uint8_t>(FProgramModule->IntSetting(psFirstVelocity));
    View.FClickOtherVelocity = static_cast<uint8_t>(FProgramModule->IntSetting(psOtherVelocity));
    View.FClickFirstChannel = static_cast<uint8_t>(FProgramModule->IntSetting(psFirstChannel));
    View.FClickOtherChannel = static_cast<uint8_t>(FProgramModule->IntSetting(psOtherChannel));
    View.FClickFirstKey = static_cast<uint8_t>(FProgramModule->IntSetting(psFirstTembr));
    View.FClickOtherKey = static_cast<uint8_t>(FProgramModule->IntSetting(psOtherTembr));
}

// Whether a note of the play order starts at or after the view's cursor.
bool NotesFromCursor(TCvScore& Score, const TCvWindow& View)
{
    // Held for the whole scan, because PlayOrder and PlayCount are read throughout; the guard also
    // releases it on the early return.
    std::lock_guard<std::mutex> order(Score.PlayOrderLock);
    // A cursor piece below zero starts the scan at piece 0. No piece then equals FCursorPiece, so
    // the measure and time limits below do not apply and any note counts.
    for (int p = std::max(View.FCursorPiece, 0); p < Score.PieceCount(); ++p) {
        const TCvPiece& piece = *Score.GetPiece(p);
        for (int k = 0; k < piece.PlayCount; ++k) {
            const int measure = piece.PlayOrder[k].Measure;
            // Skips the entry instead of ending the loop, as a later entry of the play order can
            // lie further on. With the cursor in piece 1, measure 4, an entry for measure 3 is
            // passed over, while piece 2 is searched from its first entry.
            if (p == View.FCursorPiece && measure < View.FCursorMeasure) continue;
            if (measure < 0 || measure >= static_cast<int>(piece.MeasureLayouts.size())) continue;
            const TCvMeasureLayout* layout = piece.MeasureLayouts[static_cast<size_t>(measure)].get();
            if (!layout) continue;
            // The time limit holds in the cursor's own measure only. With the cursor at time 480 a
            // note at 480 counts and one at 479 does not; in later measures any note will do.
            const bool here = p == View.FCursorPiece && measure == View.FCursorMeasure;
            for (const TCvTimeSlot& slot : layout->TimeSlots)
                if (slot.Item && slot.Item->Kind() == ikNote && (!here || slot.Position >= View.FCursorTime))
                    return true;
        }
    }
    return false;
}

} // namespace

// The cast gives null both when the score has no active window and when that window is not a
// TCvWindow; the document's own view is used in either case.
TCvWindow& TFFileEditor::FocusedView()
{
    auto* active = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    return active ? *active : CvWindow();
}

// While FPlayView is set it wins over the focus, so a run that began in one view is followed and
// stopped in that view even if another becomes active.
TCvWindow& TFFileEditor::PlayView() { return FPlayView ? *FPlayView : FocusedView(); }

void TFFileEditor::StartPlaying()
{
    TCvWindow& view = PlayView();
    FPlayView = &view;
    if (FProgramModule) view.SetPlayMetronome(FProgramModule->BoolSetting(psPlayMetronome));
    ApplyMetronome(view);
    // Cleared before the timer starts; a request left from an earlier run would make the first
    // tick stop the new one.
    FStopRequested = false;
    // After the last note there is nothing to hear: play from the beginning.
    if (!view.PlaysSelection() && !NotesFromCursor(CvScore, view)) view.SetCursorPieceMeasure(0, 0, 0, false);
    view.Play();
    TFileEditor->start();
    view.SetCursorType(ctPiece);
    view.SetCursorColor(static_cast<TColor>(0xFF71FF));
}

// Hands the recording settings and the palette's choices over before Record() begins, then makes
// the recorder, and only then opens the input device. Without a main window the score and view
// keep their present recording settings, and no input is opened.
void TFFileEditor::StartRecording()
{
    TCvWindow& view = PlayView();
    FPlayView = &view;
    if (FProgramModule) {
        CvScore.FRecordQuantize = static_cast<uint16_t>(FProgramModule->IntSetting(psRecordQuantize));
        CvScore.FRecordTwoHands = FProgramModule->BoolSetting(psTwoHands);
        view.SetRecordRealTime(FProgramModule->BoolSetting(psRecordRealTime));
        view.SetRecordTrim(FProgramModule->BoolSetting(psRecordTrim));
        view.SetRecordMetronome(FProgramModule->BoolSetting(psRecordMetronome));
        view.SetPlayRecord(FProgramModule->BoolSetting(psPlayRecord));
    }
    ApplyMetronome(view);
    ReadRecordChoices();
    FStopRequested = false;
    view.Record();
    // Must exist before the device is opened, since MidiInput drops every key while FRecordInput
    // is null.
    FRecordInput = std::make_unique<TCvRecordInput>(view);
    // Open() is called only on a device that is still closed, and FInputOpen takes its result, so
    // a failed opening is not closed later by StopPlaying.
    TMidiInput* input = FProgramModule ? FProgramModule->MidiInputDevice() : nullptr;
    if (input && !input->IsOpen())
        FInputOpen = input->Open([this](const uint8_t* Data, size_t Count) { MidiInputMessage(Data, Count); });
    TFileEditor->start();
    view.SetCursorType(ctPiece);
    view.SetCursorColor(clAqua);
    view.SendProgramChange(0);
}

void TFFileEditor::StopPlaying()
{
    // The timer stops first so that no tick runs against a half-stopped view, and the input closes
    // before FRecordInput is destroyed below, because arriving keys use that object.
    TFileEditor->stop();
    // No key arrives once the device is closed.
    TMidiInput* input = FProgramModule ? FProgramModule->MidiInputDevice() : nullptr;
    if (FInputOpen && input) input->Close();
    FInputOpen = false;
    // Taken before FPlayView is cleared; afterwards PlayView() would return the focused view,
    // which need not be the one that was playing.
    TCvWindow& view = PlayView();
    FPlayView = nullptr;
    view.SetCursorType(ctStaff);
    view.SetCursorColor(clYellow);
    view.Stop();
    // The timer no longer does this, so whatever the view still has posted is processed here,
    // while the recorder still exists.
    view.ProcessPosted();
    FRecordInput.reset();
    // Cleared after Stop() and ProcessPosted(), so a request raised through OnStopPlay during them
    // does not outlive this run.
    FStopRequested = false;
    if (FProgramModule) FProgramModule->ReleasePianoKeys();
    CvWindowHost->update();
}

void TFFileEditor::EndOfTrack()
{
    TFileEditor->stop();
    // Fetched before the stop, because StopPlaying clears FPlayView and the cursor's look is reset
    // on this view afterwards.
    TCvWindow& view = PlayView();
    // The main window's Stop ends the document's playback and its own state.
    if (FProgramModule && FProgramModule->GetActiveEditor() == this)
        FProgramModule->AStopExecute();
    else
        StopPlaying();
    view.SetCursorType(ctStaff);
    view.SetCursorColor(clYellow);
}

void TFFileEditor::TimerTick()
{
    TCvWindow& view = PlayView();
    // Posted work comes first and may itself raise FStopRequested through OnStopPlay, in which
    // case this same tick stops the run.
    view.ProcessPosted();
    if (FStopRequested) {
        if (FProgramModule && FProgramModule->GetActiveEditor() == this)
            FProgramModule->AStopExecute();
        else
            StopPlaying();
        return;
    }
    // Step recording leaves the cursor where the user puts it.
    if (view.FPlay.FPlaying || (view.FRecording && view.FRecordRealTime)) {
        // A standard exception from following the position is dropped, so the strips and the
        // recorder below still get their turn in this tick.
        try {
            view.FollowPlayPosition();
        } catch (const std::exception&) {
        }
        if (TFPlaying* playing = PlayingPalette(); playing && view.FPlay.FPlaying)
            playing->SetPlayTime(view.GetPlayTime());
    }
    StripsFollowCursor();
    if (view.FRecording && FRecordInput) {
        // What the step enters takes the main window's text style.
        ApplyTextStyle();
        ReadRecordChoices();
        // The drum head and default velocity are put into a local copy, so FRecordChoices, which
        // MidiInput reads, does not carry them.
        TCvRecordInput::TChoices choices = FRecordChoices;
        choices.DrumHead = GetRecordingDrumNote();
        // A negative setting means no default: -1 leaves the velocity in the choices alone, while
        // 90 replaces it.
        if (FProgramModule && FProgramModule->IntSetting(psDefaultVelocity) >= 0)
            choices.Velocity = FProgramModule->IntSetting(psDefaultVelocity);
        FRecordInput->RecordTick(choices);
    }
}

void TFFileEditor::ReadRecordChoices()
{
    TFRecording* recording = FProgramModule ? FProgramModule->RecordingPalette() : nullptr;
    // With no palette the last choices stay in force.
    if (!recording) return;
    const TFRecording::TChoices c = recording->Choices();
    // Taken after the palette has been read, so it covers only the copying. MidiInput holds the
    // same lock while it copies the fields out, and so cannot get a mixture of old and new
    // choices.
    std::lock_guard<std::mutex> lock(FRecordChoicesLock);
    FRecordChoices.Note = c.Note;
    FRecordChoices.Chord = c.Chord;
    FRecordChoices.Dot = c.Dot;
    FRecordChoices.DoubleDot = c.DoubleDot;
    FRecordChoices.Tuplet = c.Tuplet;
    FRecordChoices.Tremolo = c.Tremolo;
    FRecordChoices.BlankNote = c.BlankNote;
    FRecordChoices.DrumNote = c.DrumNote;
    FRecordChoices.DrumStyle = c.DrumStyle;
}

int TFFileEditor::GetRecordingDrumNote()
{
    const int style = FRecordChoices.DrumStyle;
    // Style 255 stands apart: it gives 0 here, and MidiInput maps the active drum note for it
    // instead. Other styles return their index plus 5, so style 0 gives 5 and style 3 gives 8, and
    // the palette's styles are added to the score when the index is one of theirs.
    if (!FRecordChoices.DrumNote || style >= 255) return 0;
    TDrumStyles& styles = DrumStyles::PaletteStyles();
    if (style >= 0 && style < styles.Count()) styles.AddToScore(CvScore);
    return style + 5;
}

void TFFileEditor::MidiInputMessage(const uint8_t* Data, size_t Count)
{
    // Three bytes are read below, so shorter messages are dropped; bytes after the third are
    // ignored.
    if (Count < 3) return;
    MidiInput(Data[0], Data[1], Data[2]);
}

void TFFileEditor::MidiInput(uint8_t Status, uint8_t Key, uint8_t Velocity)
{
    if (!FRecordInput) return;
    TCvWindow& view = PlayView();
    // Tested before the message kind, so releases during the count-in are ignored along with
    // presses.
    if (view.IsRecordCountIn()) return;
    // Drops the channel from the status byte: 0x93 becomes 0x90 and is treated as a note on.
    const uint8_t kind = Status & 0xF0;
    const bool echo = !FProgramModule || FProgramModule->BoolSetting(psPlayMIDI);
    const int transposition = view.PartTransposition();
    // Only a note's velocity ends a key: a controller or pitch bend of value 0 does not.
    if (kind == 0x80 || (kind == 0x90 && Velocity == 0)) {
        // Release is asked by the key as played and returns what Press stored for it. The note off
        // therefore reaches the pitch and channel that were sounded, even if the transposition or
        // drum choice has changed since. A key that was not found is transposed afresh and keeps
        // its own status byte.
        const TCvRecordInput::TSounded sounded = FRecordInput->Release(Key);
        if (!echo || !FProgramModule) return;
        if (sounded.Found)
            FProgramModule->SendMidiShort(static_cast<uint8_t>(0x80 | sounded.Channel), sounded.Key, Velocity);
        else
            FProgramModule->SendMidiShort(Status, static_cast<uint8_t>((Key + transposition) & 0x7F), Velocity);
        return;
    }
    if (kind != 0x90) return;
    // The sounding channel starts at 0 whatever channel the keyboard sent on. Key 60 with a
    // transposition of -2 sounds as 58.
    int key = Key + transposition, channel = 0;
    TCvRecordInput::TChoices choices;
    {
        // The scope ends the lock right after the copy, so it is not held during drum mapping,
        // recording or sending.
        std::lock_guard<std::mutex> lock(FRecordChoicesLock);
        choices = FRecordChoices;
    }
    if (choices.Note && choices.DrumNote && choices.DrumStyle == 255 && FProgramModule)
        CvScore.MapDrumNote(static_cast<uint8_t>(FProgramModule->GetActiveDrumNote()), channel, key);
    TCvRecordInput::TSounded sounded;
    // Masking keeps the data byte within 0 to 127, but it wraps instead of clamping: 130 becomes
    // 2.
    sounded.Key = static_cast<uint8_t>(key & 0x7F);
    sounded.Channel = static_cast<uint8_t>(channel & 0x0F);
    // Stored under the untransposed key, which is what the matching release will bring, and before
    // the echo is sent.
    FRecordInput->Press(Key, Velocity, sounded);
    if (echo && FProgramModule)
        FProgramModule->SendMidiShort(static_cast<uint8_t>(0x90 | sounded.Channel), sounded.Key, Velocity);
}

void TFFileEditor::CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2, int VST, bool Show)
{
    const bool end = Status == 255 && Data1 == 47;
    // The end marker is no MIDI message: 0xFF would reset the device.
    if (!end) {
        // A plug-in is tried first when VST is not 0, and if it takes the event nothing goes to
        // the MIDI device. Otherwise the device gets it, and the palettes show the note only if
        // that sending succeeded and Show is set.
        TPluginHost* host = PluginHost();
        if (!(VST != 0 && host && host->ProcessEvent(VST, Status, Data1, Data2)) && FProgramModule &&
            FProgramModule->SendMidiShort(Status, Data1, Data2) && Show) {
            // The palettes are widgets: they show the note on the window thread.
            QPointer<TFProgramModule> main = FProgramModule;
            QMetaObject::invokeMethod(
                FProgramModule,
                [main, Status, Data1, Data2] {
                    // The call runs later from the event queue, so the main window may be gone by
                    // then; the QPointer is null in that case.
                    if (main) main->ShowMidiOnPalettes(Status, Data1, Data2);
                },
                Qt::QueuedConnection);
        }
    }
    // From the play thread: the window thread stops, never this thread, which
    // Stop waits for.
    if (end)
        QMetaObject::invokeMethod(
            this, [this] { EndOfTrack(); }, Qt::QueuedConnection);
}

void TFFileEditor::CvWindowPlayLong(const void* Data, uint16_t Length)
{
    const auto* bytes = static_cast<const uint8_t*>(Data);
    // The length is tested before the second byte is read. The end marker returns here and is not
    // sent to the device.
    if (Length > 1 && bytes[0] == 0xFF && bytes[1] == 47) {
        QMetaObject::invokeMethod(
            this, [this] { EndOfTrack(); }, Qt::QueuedConnection);
        return;
    }
    // The message goes out only if there is an output device and it can be opened; otherwise it is
    // dropped without notice.
    if (TMidiOutput* output = FProgramModule ? FProgramModule->MidiOutputDevice() : nullptr)
        if (FProgramModule->OpenMidiOutput()) output->SendLong(bytes, Length);
}
