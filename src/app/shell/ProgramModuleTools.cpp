// The main window's Tools commands: playback and recording of the active
// document through the main window's MIDI devices, the cursor's jumps, the
// repeat switch and the zoom of the active view.
#include "controls/Action.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "platform/Midi.h"
#include "score/render/Window.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "shell/ProgramSettings.h"
#include "shell/Routins.h"

#include <QLineEdit>
#include <QTimer>

#include <algorithm>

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

bool TFProgramModule::OpenMidiOutput()
{
    if (!FOutputOpen) {
        TMidiOutput* output = MidiOutputDevice();
        FOutputOpen = output && output->Open();
    }
    return FOutputOpen;
}

void TFProgramModule::CloseMidiOutput()
{
    if (!FOutputOpen) return;
    if (TMidiOutput* output = MidiOutputDevice()) output->Close();
    FOutputOpen = false;
}

void TFProgramModule::PlayPreviewNote(int Channel, int Key, int Velocity, int Duration)
{
    if (!OpenMidiOutput()) return;
    TMidiOutput* output = MidiOutputDevice();
    const auto channel = static_cast<uint8_t>(Channel & 0x0F);
    const auto key = static_cast<uint8_t>(Key & 0x7F), velocity = static_cast<uint8_t>(Velocity & 0x7F);
    output->SendShort(0x80 | channel, key, velocity);
    output->SendShort(0x90 | channel, key, velocity);
    QTimer::singleShot(std::max(Duration, 0) * 1000 / 128, this, [this, output, channel, key, velocity] {
        // The devices may have changed meanwhile: only the same open output gets the note-off.
        if (FOutputOpen && MidiOutputDevice() == output) output->SendShort(0x80 | channel, key, velocity);
    });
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
    if (TMidiInput* input = MidiInputDevice(); input && input->IsOpen()) input->Close();
    FInputOpen = false;
}

void TFProgramModule::APlayExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor || FPlaying || FRecording) return;
    if (!OpenMidiOutput()) return;
    editor->StartPlaying();
    editor->CvWindow().FLoopPlay = Action("AReverce")->Checked();
    FPlaying = true;
    if (TECMenuItem* item = MenuItem("MIPlaying")) item->SetChecked(true);
    UpdateActionStates();
}

void TFProgramModule::AStopExecute()
{
    if (FRecording) {
        FRecording = false;
        CloseMidiInput();
        if (TECMenuItem* item = MenuItem("MIRecording")) item->SetChecked(false);
    } else if (FPlaying) {
        FPlaying = false;
        if (TECMenuItem* item = MenuItem("MIPlaying")) item->SetChecked(false);
    }
    if (TFFileEditor* editor = GetActiveEditor()) editor->StopPlaying();
    CloseMidiOutput();
    UpdateActionStates();
}

void TFProgramModule::ARecordExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor || FPlaying || FRecording) return;
    if (OpenMidiInput()) {
        OpenMidiOutput();
        editor->StartRecording();
        editor->CvWindow().FLoopPlay = Action("AReverce")->Checked();
        FRecording = true;
        if (TECMenuItem* item = MenuItem("MIRecording")) item->SetChecked(true);
    }
    UpdateActionStates();
}

void TFProgramModule::AGotoBeginExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvWindow().GotoBegin();
}

void TFProgramModule::AGotoEndExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvWindow().GotoEnd();
}

void TFProgramModule::AReverceExecute()
{
    TCustomAction* action = Action("AReverce");
    action->SetChecked(!action->Checked());
    SetBoolSetting(psReverce, action->Checked());
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvWindow().FLoopPlay = action->Checked();
}

void TFProgramModule::AZoomInExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TCvWindow& view = editor->CvWindow();
    if (view.Zoom() < 900) view.SetZoom(view.Zoom() + 25);
}

void TFProgramModule::AZoomOutExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TCvWindow& view = editor->CvWindow();
    if (view.Zoom() > 25) view.SetZoom(view.Zoom() - 25);
}

void TFProgramModule::AActualScaleExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvWindow().SetZoom(100);
}

void TFProgramModule::SetActiveZoom(int Zoom)
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvWindow().SetZoom(Zoom);
}

void TFProgramModule::EZoomChange()
{
    if (FUpdatingZoom) return;
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    const int value = Routins::ParseIntDefault(EZoom->text().toStdString(), 100);
    if (value > 24 && value < 900) editor->CvWindow().SetZoom(value);
}
