// The main window's commands that open the score dialogs.

#include "controls/Action.h"
#include "dialogs/CompositionProperties.h"
#include "dialogs/EmptyStaffs.h"
#include "dialogs/MeasureProperties.h"
#include "dialogs/ModifyPopups.h"
#include "dialogs/ValueDialogs.h"
#include "score/model/Page.h"
#include "score/render/Window.h"
#include "services/Failures.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <optional>

// Each table row ties an action name to the member function that runs it, so a new score command
// needs its handler and one row here. The table is local to this call: what outlives it is the
// handler stored in each action, which holds this and its own copy of the member pointer.
void TFProgramModule::InstallScoreDialogCommands()
{
    const std::pair<const char*, void (TFProgramModule::*)()> commands[] = {
        {"ACompositionProperties", &TFProgramModule::ACompositionPropertiesExecute},
        {"AMeasureProperties", &TFProgramModule::AMeasurePropertiesExecute},
        {"AMeasureUnion", &TFProgramModule::AMeasureUnionExecute},
        {"AAddPageBreak", &TFProgramModule::AAddPageBreakExecute},
        {"AHideEmptyStaves", &TFProgramModule::AHideEmptyStavesExecute},
        {"AShowEmptyStaves", &TFProgramModule::AShowEmptyStavesExecute},
        {"AStaffTopOffset", &TFProgramModule::AStaffTopOffsetExecute},
        {"AStaffRightOffset", &TFProgramModule::AStaffRightOffsetExecute},
        {"AMeasureOffset", &TFProgramModule::AMeasureOffsetExecute},
        {"AStaffLeftOffset", &TFProgramModule::AStaffLeftOffsetExecute},
        {"ADoleOffset", &TFProgramModule::ADoleOffsetExecute},
        {"AChangeBeam", &TFProgramModule::AChangeBeamExecute},
        {"AAddMeasure", &TFProgramModule::AAddMeasureExecute},
        {"ADeleteMeasure", &TFProgramModule::ADeleteMeasureExecute},
        {"ACopyMeasure", &TFProgramModule::ACopyMeasureExecute}};
    // A name for which Action returns null is skipped, leaving just that command unbound. The
    // member pointer is copied into the lambda by an init-capture, because a structured binding
    // cannot be captured by name before C++20.
    for (const auto& [name, handler] : commands)
        if (TCustomAction* action = Action(name))
            action->SetOnExecute([this, handler = handler](TObject*) { (this->*handler)(); });
}

// The dialog gets a pointer to the editor's own score, so the result of exec is not read and
// nothing is copied back here. The editor must therefore outlive the dialog.
void TFProgramModule::ACompositionPropertiesExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFCompositionProperties dialog(this);
    dialog.SetScore(&editor->CvScore);
    // A new document shows its name in the interface language.
    dialog.EFileName->setText(editor->Untitled() ? editor->DocumentCaption()
                                                 : QString::fromStdString(editor->FileName()));
    dialog.exec();
}

// Works on copies: five values are read from the score, edited in the dialog and written back
// together on OK. Any other way of closing leaves the score as it was.
void TFProgramModule::AMeasurePropertiesExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->CvScore;
    TFMeasureProperties dialog(this);
    // The zeros give the dialog defined values even for an output that GetMeasureProperties does
    // not assign.
    uint16_t signature = 0, staffBreak = 0, pageBreak = 0;
    uint8_t on = 0, style = 0;
    score.GetMeasureProperties(signature, staffBreak, pageBreak, on, style);
    dialog.SetTimeSignature(signature);
    dialog.SetStaffBreak(staffBreak);
    dialog.SetPageBreak(pageBreak);
    dialog.SetJoinActive(on);
    dialog.SetJoinStyle(style);
    if (dialog.exec() != QDialog::Accepted) return;
    // All five values go back in the order they were read, the unedited ones too.
    score.ApplyMeasureProperties(dialog.GetTimeSignature(), dialog.GetStaffBreak(), dialog.GetPageBreak(),
                                 dialog.GetJoinActive(), dialog.GetJoinStyle());
}

void TFProgramModule::AMeasureUnionExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->CvScore;
    uint8_t on = 0, style = 0;
    score.GetMeasureUnion(on, style);
    // The command owns the dialog: it is read after it closes and freed here.
    TFBarUnion dialog(this);
    // Busy is held just while the starting values are set and is dropped before exec, so it is off
    // while the user edits.
    dialog.Busy = true;
    // The flag is reduced to yes or no here and on the way back: a stored 2 would be shown as
    // active and written back as 1.
    dialog.SetActive(on != 0);
    dialog.SetUnionStyle(style);
    dialog.Busy = false;
    if (dialog.exec() != QDialog::Accepted) return;
    score.SetMeasureUnion(dialog.GetActive() ? 1 : 0, dialog.GetUnionStyle());
}

// Cancelling changes neither the score nor the buttons; UpdateModifyButtons runs only after the
// break has been set.
void TFProgramModule::AAddPageBreakExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    int pages = 0;
    if (!AskEmptyPages(this, pages)) return;
    // The score takes one more than the number of empty pages asked for: 0 empty pages passes 1,
    // and 2 passes 3.
    editor->CvScore.SetPageBreak(static_cast<int16_t>(pages + 1));
    UpdateModifyButtons();
}

// Count is written on OK alone, so after a false return the caller's variable still holds what it
// held before.
bool TFProgramModule::AskEmptyPages(QWidget* Parent, int& Count)
{
    TFPageCount dialog(Parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    Count = dialog.UDCount->value();
    return true;
}

// The popup is created on the heap with the window of Control as its parent, or the main window
// when Control is null, and the caller gets the pointer back. OnChange must hold a function,
// because it is called without a check.
QWidget* TFProgramModule::ShowTransposePopup(QWidget* Control, bool Direct, int Semitones,
                                             std::function<void(int Semitones)> OnChange)
{
    auto* popup = new TFHeightTranspose(Control ? Control->window() : this);
    popup->Busy = true;
    popup->SetDirect(Direct ? 1 : 0);
    popup->SetPitch(Semitones);
    popup->Busy = false;
    // Attached after the starting values are set, so those setters cannot reach the caller's
    // function. The function is moved into the lambda because the parameter is gone once this
    // method returns.
    popup->OnChange = [OnChange = std::move(OnChange)](TObject*, int Value) { OnChange(Value); };
    popup->Popup(Control);
    return popup;
}

// The same form that AMeasureUnionExecute runs with exec, here made non-modal and reporting
// through OnChange instead of being read after it closes. Style is narrowed to eight bits, so it
// must lie within 0 to 255; 256 would arrive as 0.
QWidget* TFProgramModule::ShowBeamingPopup(QWidget* Control, bool Active, int Style,
                                           std::function<void(bool Active, int Style)> OnChange)
{
    auto* popup = new TFBarUnion(Control ? Control->window() : this);
    popup->SetModal(false);
    popup->Busy = true;
    popup->SetActive(Active);
    popup->SetUnionStyle(static_cast<uint8_t>(Style));
    popup->Busy = false;
    // The lambda reads both values from the popup at each change, so the caller gets the full
    // state and not just the part that changed. It is stored in the popup whose pointer it
    // captures.
    popup->OnChange = [popup, OnChange = std::move(OnChange)](TObject*) {
        OnChange(popup->GetActive(), popup->GetUnionStyle());
    };
    popup->Popup(Control);
    return popup;
}

// Follows the pattern of ShowBeamingPopup with four values. Alignment is read only while the popup
// is filled, so the caller's object need not live on afterwards.
QWidget* TFProgramModule::ShowAlignmentPopup(QWidget* Control, const TMeasureAlignment& Alignment,
                                             std::function<void(const TMeasureAlignment& Alignment)> OnChange)
{
    auto* popup = new TFAlignMeasure(Control ? Control->window() : this);
    popup->SetModal(false);
    popup->Busy = true;
    popup->SetActive(Alignment.Active);
    popup->SetAlignStyle(Alignment.Style);
    popup->SetNoteInterval(Alignment.NoteInterval);
    popup->SetMeasureCount(Alignment.MeasureCount);
    popup->Busy = false;
    popup->OnChange = [popup, OnChange = std::move(OnChange)](TObject*) {
        // The braces fill the alignment by position, so these four getters must stay in the order
        // that TMeasureAlignment expects.
        OnChange({popup->GetActive(), popup->GetAlignStyle(), popup->GetNoteInterval(), popup->GetMeasureCount()});
    };
    popup->Popup(Control);
    return popup;
}

void TFProgramModule::AHideEmptyStavesExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFEmptyStaffs dialog(this);
    dialog.SetScore(&editor->CvScore);
    dialog.SetShow(1);
    dialog.exec();
}

// SetShow is not called here, so the dialog opens in its own starting mode; otherwise the steps
// match AHideEmptyStavesExecute. The dialog works on the score through the pointer and its result
// is not read.
void TFProgramModule::AShowEmptyStavesExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFEmptyStaffs dialog(this);
    dialog.SetScore(&editor->CvScore);
    dialog.exec();
}

namespace {

// The offset dialog in the page's unit with Value; the typed length in
// layout units on OK, nothing otherwise. A text that is no number is
// reported and gives nothing.
std::optional<int> AskOffset(QWidget* Parent, TCvScore& Score, int16_t Value)
{
    // The unit is set before the value, so it is already in place when the value is shown.
    TFOffsetValue dialog(Parent);
    dialog.SetUnit(Score.Page()->Metrix());
    dialog.SetValue(Value);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const std::optional<int> length = dialog.GetValue();
    // Cancelling and an unreadable text both end in an empty result, so callers need one test for
    // "change nothing"; only the unreadable text is reported.
    if (!length) Failures::Report("'" + dialog.EStart->text().toStdString() + "' is not a valid floating point value");
    return length;
}

// Get and Set are pointers to TCvScore members. The current offset starts the dialog, and Set runs
// only when a length comes back. That length is narrowed to int16_t, so it has to lie within
// -32768 to 32767.
template <class G, class S> void OffsetCommand(TFProgramModule& Main, G&& Get, S&& Set)
{
    TFFileEditor* editor = Main.GetActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->CvScore;
    if (const std::optional<int> value = AskOffset(&Main, score, (score.*Get)()))
        (score.*Set)(static_cast<int16_t>(*value));
}

} // namespace

// This and the other offset commands differ only in the pair of accessors; both must name the same
// offset, or the dialog would show one value and change another.
void TFProgramModule::AStaffTopOffsetExecute()
{
    OffsetCommand(*this, &TCvScore::GetStaffTopOffset, &TCvScore::SetStaffTopOffset);
}

void TFProgramModule::AStaffRightOffsetExecute()
{
    OffsetCommand(*this, &TCvScore::GetStaffRightOffset, &TCvScore::SetStaffRightOffset);
}

void TFProgramModule::AMeasureOffsetExecute()
{
    OffsetCommand(*this, &TCvScore::GetMeasureOffset, &TCvScore::SetMeasureOffset);
}

void TFProgramModule::AStaffLeftOffsetExecute()
{
    OffsetCommand(*this, &TCvScore::GetStaffLeftOffset, &TCvScore::SetStaffLeftOffset);
}

void TFProgramModule::ADoleOffsetExecute() { OffsetCommand(*this, &TCvScore::GetDoleOffset, &TCvScore::SetDoleOffset); }

// The dialog starts at 1 and not at a value read from the score, which is why OffsetCommand is not
// used. The integer division by 8 drops the remainder towards zero: 20 gives 2, while 7 and -7
// both give 0.
void TFProgramModule::AChangeBeamExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    if (const std::optional<int> value = AskOffset(this, editor->CvScore, 1))
        editor->CvScore.ChangeBeam(*value / 8, false);
}

// Shares TFMeasureNumber with the delete and copy commands, and alone shows CBBeforeAfter, since
// only an insertion has a side to choose.
void TFProgramModule::AAddMeasureExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFMeasureNumber dialog(this);
    dialog.SetCountCaption();
    dialog.CBBeforeAfter->show();
    if (dialog.exec() != QDialog::Accepted) return;
    editor->CvScore.InsertMeasures(dialog.UDStart->value(), dialog.CBActivePartOnly->isChecked(),
                                   dialog.CBBeforeAfter->isChecked());
}

// CBBeforeAfter is neither shown nor read here; the number and the active part choice are all that
// DeleteMeasures takes.
void TFProgramModule::ADeleteMeasureExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFMeasureNumber dialog(this);
    dialog.SetCountCaption();
    if (dialog.exec() != QDialog::Accepted) return;
    editor->CvScore.DeleteMeasures(dialog.UDStart->value(), dialog.CBActivePartOnly->isChecked());
}

// Needs the active view and not the editor, because CopyMeasures belongs to the window; without a
// view no dialog opens.
void TFProgramModule::ACopyMeasureExecute()
{
    TCvWindow* view = GetActiveView();
    if (!view) return;
    TFMeasureNumber dialog(this);
    dialog.SetCountCaption();
    if (dialog.exec() != QDialog::Accepted) return;
    view->CopyMeasures(dialog.UDStart->value(), dialog.CBActivePartOnly->isChecked());
}
