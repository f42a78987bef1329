// The main window's Tools commands: playback and recording of the active
// document through the main window's MIDI devices, the cursor's jumps, the
// repeat switch and the zoom of the active view.
#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECSubMenu.h"
#include "palettes/Playing.h"
#include "platform/Midi.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/PreviewNotes.h"
#include "shell/ProgramModule.h"

#include <QLineEdit>
#include <QPoint>
#include <QTimer>

#include <algorithm>

// Looks up the output and input devices by the index in the settings at the time of use, while
// FOutputOpen and FInputOpen remember whether they are taken. FMidiOutputLock guards the output's
// state, because the preview notes' callbacks use the output as well as the commands here. Play
// and record both refuse to start while FPlaying or FRecording is set, and AStopExecute clears the
// flag, restores the tools page and closes the output after the editors have stopped. The cursor,
// loop and zoom commands go to the view that ActiveViewOfDocument picks and do nothing without a
// document.
TMidiOutput* TFProgramModule::MidiOutputDevice() const
{
    if (!FMidiDevices) return nullptr;
    const int index = IntSetting(psOutputDevice);
    return index >= 0 && index < FMidiDevices->OutputCount() ? FMidiDevices->Output(index) : nullptr;
}

TMidiInput* TFProgramModule::MidiInputDevice() const
{
    if (!FMidiDevices) return nullptr;
    const int index = IntSetting(psInputDevice);
    return index >= 0 && index < FMidiDevices->InputCount() ? FMidiDevices->Input(index) : nullptr;
}

// Callers such as SendMidiShort already hold the lock when they come here, so the mutex has to be
// recursive. A failed open leaves FOutputOpen false, and the next call tries again.
bool TFProgramModule::OpenMidiOutput()
{
    std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
    if (!FOutputOpen) {
        TMidiOutput* output = MidiOutputDevice();
        // A device chosen after the bar was set takes the bar's volume.
        const auto volume = static_cast<uint16_t>(IntSetting(psVolume) & 0xFFFF);
        if (output) output->SetVolume(volume, volume);
        FOutputOpen = output && output->Open();
    }
    return FOutputOpen;
}

void TFProgramModule::CloseMidiOutput()
{
    std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
    if (!FOutputOpen) return;
    // The device is found through the current setting, so the index must not change between
    // opening and closing; SelectMidiDevice closes first for this reason.
    if (TMidiOutput* output = MidiOutputDevice()) output->Close();
    FOutputOpen = false;
}

bool TFProgramModule::MidiOutputOpen()
{
    std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
    return FOutputOpen;
}

// The lock spans both the opening and the sending, so that CloseMidiOutput cannot come in between
// on another thread. False means that no output could be opened.
bool TFProgramModule::SendMidiShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
    if (!OpenMidiOutput()) return false;
    MidiOutputDevice()->SendShort(Status, Data1, Data2);
    return true;
}

void TFProgramModule::CreatePreviewNotes()
{
    // The thread opens the output when it is closed and sends each note-off
    // only on the open output.
    FPreviewNotes = std::make_unique<TPreviewNotes>([this] { return OpenMidiOutput(); },
                                                    [this](uint8_t Status, uint8_t Data1, uint8_t Data2) {
                                                        std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
                                                        if (FOutputOpen)
                                                            MidiOutputDevice()->SendShort(Status, Data1, Data2);
                                                    });
    TKeyboard = new QTimer(this);
    TKeyboard->setObjectName("TKeyboard");
    // A QTimer repeats by default, so TKeyboardTimer stops it itself and acts once per start.
    TKeyboard->setInterval(3000);
    connect(TKeyboard, &QTimer::timeout, this, [this] { TKeyboardTimer(); });
}

void TFProgramModule::EndPreviewNotes()
{
    if (TKeyboard) TKeyboard->stop();
    // The notes are shut down before the output closes: their callback drops a message when
    // FOutputOpen is false.
    if (FPreviewNotes) FPreviewNotes->Shutdown();
    CloseMidiOutput();
}

void TFProgramModule::PlayPreviewNote(int Channel, int Key, int Velocity, bool KeepTimer, int Duration)
{
    {
        // The inner block releases the lock before FPreviewNotes->Add, so this thread does not
        // hold it while calling into an object whose callbacks take the same lock.
        std::lock_guard<std::recursive_mutex> lock(FMidiOutputLock);
        if (!OpenMidiOutput()) return;
        TMidiOutput* output = MidiOutputDevice();
        const auto channel = static_cast<uint8_t>(Channel & 0x0F);
        const auto key = static_cast<uint8_t>(Key & 0x7F), velocity = static_cast<uint8_t>(Velocity & 0x7F);
        // The note-off ends the same key if it still sounds, so that the note-on strikes it
        // afresh. For channel 9 the two status bytes are 0x89 and 0x99.
        output->SendShort(0x80 | channel, key, velocity);
        output->SendShort(0x90 | channel, key, velocity);
    }
    FPreviewNotes->Add(Channel & 0x0F, Key & 0x7F, Duration);
    // Starting a running timer begins its three seconds again, so a series of notes keeps the
    // output open. Without KeepTimer the output stays open until something else closes it.
    if (KeepTimer)
        TKeyboard->start();
    else
        TKeyboard->stop();
}

void TFProgramModule::TKeyboardTimer()
{
    // Playback and recording keep the output they send on.
    if (!FPreviewNotes->Running() && !FPlaying && !FRecording) CloseMidiOutput();
    TKeyboard->stop();
}

bool TFProgramModule::OpenMidiInput()
{
    // The recording document opens the device with its own handler.
    if (!FInputOpen) FInputOpen = MidiInputDevice() != nullptr;
    return FInputOpen;
}

void TFProgramModule::CloseMidiInput()
{
    if (!FInputOpen) return;
    // FInputOpen can be set although the device was not opened, since OpenMidiInput merely finds
    // it; hence the IsOpen test.
    if (TMidiInput* input = MidiInputDevice(); input && input->IsOpen()) input->Close();
    FInputOpen = false;
}

std::vector<std::string> TFProgramModule::MidiDeviceNames(bool Input) const
{
    if (!FMidiDevices) return {};
    return Input ? FMidiDevices->InputNames() : FMidiDevices->OutputNames();
}

int TFProgramModule::MidiDevice(bool Input) const { return IntSetting(Input ? psInputDevice : psOutputDevice); }

// Without a device list the count is 0 and no index is accepted; with two devices 0 and 1 are. The
// old device is closed before the setting changes, because closing looks it up by the stored
// index. Choosing the same device again leaves it open.
bool TFProgramModule::SelectMidiDevice(bool Input, int Index)
{
    const int count = !FMidiDevices ? 0 : Input ? FMidiDevices->InputCount() : FMidiDevices->OutputCount();
    if (Index < 0 || Index >= count) return false;
    if (Input && Index != FInts[psInputDevice]) CloseMidiInput();
    if (!Input && Index != FInts[psOutputDevice]) CloseMidiOutput();
    FInts[Input ? psInputDevice : psOutputDevice] = Index;
    return true;
}

void TFProgramModule::WriteMidiDevices()
{
    WriteSetting(psOutputDevice);
    WriteSetting(psInputDevice);
}

void TFProgramModule::APlayExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor || FPlaying || FRecording) return;
    // Tested before anything is changed, so a missing or busy output leaves the document and the
    // menu as they were.
    if (!OpenMidiOutput()) return;
    editor->StartPlaying();
    editor->PlayView().FLoopPlay = Action("AReverce")->Checked();
    TFPlaying* playing = PlayingPalette();
    if (playing) editor->PlayView().SetTempoScale(playing->TempoScale());
    UpdateActionStates();
    FPlaying = true;
    if (TECMenuItem* item = MenuItem("MIPlaying")) item->SetChecked(true);
    // Remembered before the palette is opened, so that RestorePageBeforePlay can bring this page
    // back on stop.
    FPageBeforePlay = PCTools->ActivePage();
    if (playing && !Attached(tpPlaying)) {
        // The view that plays: the split window's when it has it.
        TQtCvWindow* host = editor->SecondView() && &editor->SecondView()->View() == &editor->PlayView()
            ? editor->SecondView()
            : editor->CvWindowHost;
        playing->PlaceBesideMusic(host, editor->PlayView(), this);
    }
    if (PaletteForm(tpPlaying)) PaletteMenuClick(tpPlaying);
    if (playing) playing->SetFullTime(editor->PlayView().GetPlayDuration());
}

void TFProgramModule::AStopExecute()
{
    if (FRecording) {
        FRecording = false;
        CloseMidiInput();
        if (TECMenuItem* item = MenuItem("MIRecording")) item->SetChecked(false);
        if (PaletteForm(tpRecording)) PaletteMenuClick(tpRecording);
        RestorePageBeforePlay();
    } else if (FPlaying) {
        FPlaying = false;
        if (TECMenuItem* item = MenuItem("MIPlaying")) item->SetChecked(false);
        if (PaletteForm(tpPlaying)) PaletteMenuClick(tpPlaying);
        RestorePageBeforePlay();
    }
    // StopPlaying serves recording too: there is no separate call to the editor for it, and it is
    // made even when neither flag was set.
    if (TFFileEditor* editor = GetActiveEditor()) editor->StopPlaying();
    // A document whose tab was left while it played stops too.
    for (TFFileEditor* editor : FEditors)
        if (editor->Plays()) editor->StopPlaying();
    // Comes after the editors have stopped, since until then they may still send on the output.
    CloseMidiOutput();
    UpdateActionStates();
}

void TFProgramModule::ARecordExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor || FPlaying || FRecording) return;
    if (OpenMidiInput()) {
        // Recording needs the input alone; the result is ignored here, so it goes on without an
        // output.
        OpenMidiOutput();
        editor->StartRecording();
        editor->PlayView().FLoopPlay = Action("AReverce")->Checked();
        FRecording = true;
        if (TECMenuItem* item = MenuItem("MIRecording")) item->SetChecked(true);
        FPageBeforePlay = PCTools->ActivePage();
        if (PaletteForm(tpRecording)) PaletteMenuClick(tpRecording);
    }
    UpdateActionStates();
}

// Quantizing and the two-hands switch go to the score, the other settings to the active view,
// which may be missing. An Id not named here has no effect. The value is applied and not stored.
void TFProgramModule::ApplyPlaySetting(TProgramSettingId Id, int Value)
{
    if (TFFileEditor* editor = GetActiveEditor()) {
        if (Id == psRecordQuantize) editor->CvScore.FRecordQuantize = static_cast<uint16_t>(Value & 0xFFFF);
        if (Id == psTwoHands) editor->CvScore.FRecordTwoHands = Value != 0;
    }
    TCvWindow* view = GetActiveView();
    if (!view) return;
    if (Id == psRecordRealTime) view->SetRecordRealTime(Value != 0);
    if (Id == psRecordTrim) view->SetRecordTrim(Value != 0);
    if (Id == psRecordMetronome) view->SetRecordMetronome(Value != 0);
    if (Id == psPlayRecord) view->SetPlayRecord(Value != 0);
    if (Id == psPlayMetronome) view->SetPlayMetronome(Value != 0);
}

// Clearing the pointer makes a second call harmless to a page the user has chosen since.
void TFProgramModule::RestorePageBeforePlay()
{
    if (FPageBeforePlay) PCTools->SetActivePage(FPageBeforePlay);
    FPageBeforePlay = nullptr;
}

void TFProgramModule::SyncRecordPosition()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->PlayView().AdvanceRecordPosition();
}

TCvWindow* TFProgramModule::ActiveViewOfDocument()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return nullptr;
    // The split window's second view when it has the focus, else the document's own.
    TCvWindow* view = dynamic_cast<TCvWindow*>(editor->CvScore.ActiveWindow());
    return view ? view : &editor->CvWindow();
}

void TFProgramModule::AGotoBeginExecute()
{
    if (TCvWindow* view = ActiveViewOfDocument()) view->GotoBegin();
}

void TFProgramModule::AGotoEndExecute()
{
    if (TCvWindow* view = ActiveViewOfDocument()) view->GotoEnd();
}

void TFProgramModule::AReverceExecute()
{
    TCustomAction* action = Action("AReverce");
    // The switch is flipped first; the setting and the view then take the new state. Starting to
    // play or record copies it again to the playing view.
    action->SetChecked(!action->Checked());
    SetBoolSetting(psReverce, action->Checked());
    if (TCvWindow* view = ActiveViewOfDocument()) view->FLoopPlay = action->Checked();
}

void TFProgramModule::AZoomInExecute()
{
    TCvWindow* view = ActiveViewOfDocument();
    // The limit is tested before the step: 875 still goes to 900, and at 900 nothing more happens.
    if (view && view->Zoom() < 900) view->SetZoom(view->Zoom() + 25);
}

void TFProgramModule::AZoomOutExecute()
{
    TCvWindow* view = ActiveViewOfDocument();
    // From 50 the zoom goes to 25 and stays there, so steps from a multiple of 25 do not arrive at
    // 0.
    if (view && view->Zoom() > 25) view->SetZoom(view->Zoom() - 25);
}

void TFProgramModule::AActualScaleExecute()
{
    if (TCvWindow* view = ActiveViewOfDocument()) view->SetZoom(100);
}

void TFProgramModule::SetActiveZoom(int Zoom)
{
    if (TCvWindow* view = ActiveViewOfDocument()) view->SetZoom(Zoom);
}

// The zoom menu pops up under the zoom box, at its bottom-left corner.
void TFProgramModule::MIZoomDropDownClick()
{
    const QPoint corner = EZoom->mapToGlobal(QPoint(0, EZoom->height()));
    CMZoom->Popup(corner.x(), corner.y(), nullptr, true);
}

void TFProgramModule::EZoomChange()
{
    // Set while the box's text is changed by the program, so that the change is not taken for
    // typing.
    if (FUpdatingZoom) return;
    TCvWindow* view = ActiveViewOfDocument();
    if (!view) return;
    const int value = Routins::ParseIntDefault(EZoom->text().toStdString(), 100);
    // Accepts 25 to 899. While 150 is being typed, the 1 and the 15 are passed over and the view
    // changes at the third digit.
    if (value > 24 && value < 900) view->SetZoom(value);
}
