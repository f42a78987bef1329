// The insert routine's Symbols palette part: the pressed symbol button
// turned into a mark, a column mark or a bend at the cursor, a click on an
// element, and the ornaments applied to the selected notes.
#include "dialogs/MarkDialogs.h"
#include "dialogs/ValueDialogs.h"
#include "palettes/Symbols.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace {

// Gives the palette only while its page is the active tool page, so the insert and click routines
// below decline with false on another page. ApplySymbolToSelection does not go through here and
// works whatever page is active.
TFSymbols* ActiveSymbols()
{
    if (!FProgramModule) return nullptr;
    TFSymbols* symbols = FProgramModule->Symbols();
    return symbols && FProgramModule->GetActiveToolSheet() == FProgramModule->ToolSheets[TFProgramModule::tpSymbols]
        ? symbols
        : nullptr;
}

// A mark of the measure: kind, value, third byte, offset, flags and word.
struct TMarkRow {
    // A pointer to member, so the table is constant and holds no widget; the button is reached
    // through the live palette with symbols->*Button.
    TECCharButton* TFSymbols::*Button;
    // All three are narrowed to a byte on the way to InsertMark, so a row's values must stay
    // within 0 to 255. Third goes in as the last argument.
    int Kind, Value, Third;
    // Tells which vertical offset the mark gets. oStaff takes the pointer's staff offset in the
    // active view, or 0 when there is no such view; oOwnViewStaff asks this document's CvWindow
    // instead; oArpeggio takes the staff offset less 112, so 40 becomes -72.
    enum { oStaff, oOwnViewStaff, oArpeggio } Offset;
    // Rows may differ in this alone: the three arpeggio buttons share kind 111 and value 0 and are
    // told apart by flags 0, 1 and 2.
    int Flags;
    // A 0 here is a real word and is passed on as it is. The default length also marks the row as
    // a line that can be drawn out by dragging, see EndDrawnLine.
    int Word; // -1: the default length
};

// Negative on purpose of the comparison with Word: no word that fits in 16 unsigned bits can be
// mistaken for it.
constexpr int Len = -1;

// Searched from the top, and the first row whose button is down wins. Kind 110 holds the hairpins
// (values 50 and 51) as well as the dynamics, and InsertSymbolsItem relies on that when it picks
// the marks that move to the staff above. A new row of kind 110 gets that treatment too.
const TMarkRow MarkRows[] = {
    {&TFSymbols::CBOttavaUp, 169, 0, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBOttavaDown, 169, 1, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBQuindicesimaAlta, 169, 2, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBQuindicesimaBassa, 169, 3, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBPiano, 110, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBPianissimo, 110, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBPianississimo, 110, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBMezzopiano, 110, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFortepiano, 110, 4, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBMezzoForte, 110, 5, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBForte, 110, 6, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFortissimo, 110, 7, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFortississimo, 110, 8, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBSForzato, 110, 9, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBExtraForzato, 110, 10, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBForzando, 110, 11, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBSForzando, 110, 12, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBArpeggio, 111, 0, 2, TMarkRow::oArpeggio, 0, 4},
    {&TFSymbols::CBArpeggioUp, 111, 0, 2, TMarkRow::oArpeggio, 1, 4},
    {&TFSymbols::CBArpeggioDown, 111, 0, 2, TMarkRow::oArpeggio, 2, 4},
    {&TFSymbols::CBTopHang, 112, 1, 2, TMarkRow::oStaff, 0, 192},
    {&TFSymbols::CBBottomHang, 112, 0, 2, TMarkRow::oStaff, 0, 192},
    {&TFSymbols::CBVibrato, 120, 0, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBWideVibrato, 120, 1, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBVibratoBar, 120, 2, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBTrill, 113, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTrillB, 113, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTrillD, 113, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTrillBk, 113, 4, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBGroup1, 114, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBGroup2, 114, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBMordent, 115, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStrikeMordent, 115, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBDoubleMordent, 115, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStrikeDoubleMordent, 115, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFermataUp, 116, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFermataDown, 116, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBShortFermata1, 116, 5, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBShortFermata2, 116, 6, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBLongFermata1, 116, 7, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBLongFermata2, 116, 8, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBCrechendo, 110, 50, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBDiminuendo, 110, 51, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBBracketUp, 118, 0, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBBracketDown, 118, 1, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBBowUp, 133, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBBowDown, 133, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBBarreBracket, 173, 0, 2, TMarkRow::oStaff, 0, 300},
    {&TFSymbols::CBContinueUntil, 130, 0, 0, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBPalmMute, 130, 1, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBMute, 130, 2, 2, TMarkRow::oStaff, 0, Len},
    {&TFSymbols::CBPedalDown, 121, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBPedalUp, 121, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBBreath, 125, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBZero, 122, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBOne, 122, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTwo, 122, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBThree, 122, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFour, 122, 4, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBFive, 122, 5, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBRFinger1, 122, 11, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBRFinger2, 122, 12, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBRFinger3, 122, 13, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBRFinger4, 122, 14, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBRFinger5, 122, 15, 2, TMarkRow::oOwnViewStaff, 0, 0},
    {&TFSymbols::CBHammerOn, 124, 0, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBPullOff, 124, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTapOn, 124, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBSlide, 124, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB1String, 123, 1, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB2String, 123, 2, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB3String, 123, 3, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB4String, 123, 4, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB5String, 123, 5, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB6String, 123, 6, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB7String, 123, 7, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CB8String, 123, 8, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenuto, 117, 9, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoStaccato1, 117, 10, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoStaccato2, 117, 11, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStaccatoPressurePercussive1, 117, 12, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStaccatoPressurePercussive2, 117, 13, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoPressurePercussive1, 117, 14, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoPressurePercussive2, 117, 15, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoPercussive1, 117, 16, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoPercussive2, 117, 17, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStaccatoPercussive1, 117, 18, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBStaccatoPercussive2, 117, 19, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoWedge1, 117, 20, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBTenutoWedge2, 117, 21, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBWedgePressurePercussive1, 117, 22, 2, TMarkRow::oStaff, 0, 0},
    {&TFSymbols::CBWedgePressurePercussive2, 117, 23, 2, TMarkRow::oStaff, 0, 0},
};

// Column marks without a dialog: kind, value and whether the offset is the system offset.
struct TColumnRow {
    // Resolved against the live palette in the same way as in TMarkRow.
    TECCharButton* TFSymbols::*Button;
    int Kind, Value;
    // When false the mark is inserted with offset 0, wherever the pointer stands; when true it
    // takes the pointer's offset within the system.
    bool SystemOffset;
};

// These rows go in with word 0, flags 0 and an empty text. A column mark that needs a number,
// flags or a text has its own branch in InsertSymbolsItem.
const TColumnRow ColumnRows[] = {
    {&TFSymbols::CBBlockSeparator, 37, 0, false}, {&TFSymbols::CBBeginComposition, 159, 0, false},
    {&TFSymbols::CBEndPartion, 157, 0, false},    {&TFSymbols::CBEndComposition, 158, 0, false},
    {&TFSymbols::CBBeginRepeat, 155, 0, false},   {&TFSymbols::CBEndRepeat, 156, 0, false},
    {&TFSymbols::CBSegno, 150, 0, true},          {&TFSymbols::CBBeginCoda, 151, 2, true},
    {&TFSymbols::CBDaCapo, 153, 0, true},         {&TFSymbols::CBDalSegno, 154, 0, true},
};

// The bends, in the order of their bend types.
TECCharButton* TFSymbols::*const BendButtons[] = {&TFSymbols::CBPreBend,
                                                  &TFSymbols::CBBendUp,
                                                  &TFSymbols::CBPreBendRelease,
                                                  &TFSymbols::CBBendUpRelease,
                                                  &TFSymbols::CBPreBendReleaseOverTime,
                                                  &TFSymbols::CBBendUpReleaseOverTime};

// The ornaments a click on an element attaches, and those the selection takes.
struct TAttachRow {
    // Compared by address with the pressed button in ApplySymbolToSelection, but tested for being
    // down in SymbolsItemClick.
    TECCharButton* TFSymbols::*Button;
    int Kind, Value;
};

// The kinds and values repeat those in MarkRows for the same buttons, so a change to one table has
// to be made in the other as well. The fermatas are also listed a third time, in SymbolsItemClick.
const TAttachRow SelectionRows[] = {
    {&TFSymbols::CBGroup1, 114, 0},        {&TFSymbols::CBGroup2, 114, 1},
    {&TFSymbols::CBMordent, 115, 0},       {&TFSymbols::CBStrikeMordent, 115, 1},
    {&TFSymbols::CBDoubleMordent, 115, 2}, {&TFSymbols::CBStrikeDoubleMordent, 115, 3},
    {&TFSymbols::CBFermataUp, 116, 0},     {&TFSymbols::CBFermataDown, 116, 1},
    {&TFSymbols::CBShortFermata1, 116, 5}, {&TFSymbols::CBShortFermata2, 116, 6},
    {&TFSymbols::CBLongFermata1, 116, 7},  {&TFSymbols::CBLongFermata2, 116, 8},
};

} // namespace

// Inserts what the pressed button stands for and returns true whenever the palette is active, even
// if a dialog was cancelled or no button matched. False therefore means that the palette's page is
// not the active one, not that nothing was inserted.
bool TFFileEditor::InsertSymbolsItem(bool FromViewClick)
{
    TFSymbols* symbols = ActiveSymbols();
    if (!symbols) return false;
    // In quick mode a click in the view inserts nothing, yet it is reported as handled.
    if (FromViewClick && symbols->InputMode() == TFPalette::imQuick) return true;
    ApplyTextStyle();
    // Null when there is no active window or it is not a TCvWindow; the offsets below then fall
    // back to 0.
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    auto down = [&](TECCharButton* TFSymbols::*Button) { return symbols->Down(symbols->*Button); };
    // A dynamic or hairpin clicked between two staves belongs to the staff
    // whose notes it stands under, however near the lower staff's lines.
    const bool dynamic = std::any_of(std::begin(MarkRows), std::end(MarkRows),
                                     [&](const TMarkRow& r) { return r.Kind == 110 && down(r.Button); });
    // MovePointerToStaffAbove changes the pointer, so it stands last in the condition and runs
    // just for a dynamic clicked in a view. If it did move, the cursor has to follow, because the
    // mark is inserted at the cursor.
    if (FromViewClick && dynamic && view && view->MovePointerToStaffAbove())
        view->SetCursorAtPointer(view->FPointerPoint);
    // The offsets are read after the possible move above. Read earlier, they would still be
    // measured from the staff that was clicked, while the cursor was already on the upper one.
    const int staffOffset = view ? view->FPointerStaffY : 0;
    const int partOffset = view ? view->FPointerPartY : 0;
    const int systemOffset = view ? view->FPointerSystemY : 0;
    // The length for rows marked Len and for the flajolet, taken afresh from the program settings
    // at each insert.
    const int len = FProgramModule->IntSetting(psDefaultDuration);
    // Gathers the narrowing casts for column marks in one place. Word is cut to 16 unsigned bits,
    // while Offset stays signed so that a mark can stand above the reference line.
    auto column = [&](int Kind, int Value, int Word, int Flags, int Offset, const std::string& Text) {
        CvScore.InsertColumnMark(static_cast<uint8_t>(Kind), static_cast<uint8_t>(Value), static_cast<uint16_t>(Word),
                                 static_cast<uint8_t>(Flags), static_cast<int16_t>(Offset), Text);
    };
    // The choice runs in a lambda called on the spot, so that a return ends the choice alone. The
    // code after it, which releases the button in single mode, is reached on every normal path, a
    // cancelled dialog included.
    [&] {
        if (down(&TFSymbols::CBMeasureNumber)) {
            TFMeasureNumber dialog(this);
            // The check box is not read here, so it is hidden rather than offered without effect.
            dialog.CBActivePartOnly->hide();
            // The start number travels as the word and the palette's number style as the flags.
            if (dialog.exec() == QDialog::Accepted) column(27, 0, dialog.UDStart->value(), symbols->NumberStyle, 0, "");
            return;
        }
        if (down(&TFSymbols::CBBlockSeparator)) return column(37, 0, 0, 0, 0, "");
        if (down(&TFSymbols::CBRehearsal)) {
            // Stays 0 when the palette's numeration is below 1; the mark is then inserted without
            // asking for a number.
            int word = 0;
            if (symbols->RehearsalMarkNumeration >= 1) {
                // The dialog opens with the palette's current number, shown as a number or not
                // depending on the mark kind. Cancelling leaves both the score and the palette's
                // number as they were.
                TFRehearsalMarkCount dialog(this);
                dialog.SetNumeric(symbols->RehearsalMarkKind != 0);
                dialog.SetValue(symbols->RehearsalMarkNumber);
                if (dialog.exec() != QDialog::Accepted) return;
                try {
                    word = dialog.GetValue();
                } catch (const std::invalid_argument&) {
                    return; // a text that is no number inserts nothing
                }
                // The accepted number is handed back to the palette before the insert, since the
                // next dialog is filled from RehearsalMarkNumber.
                symbols->SetRehearsalMarkNumber(word);
            }
            // The flags are asked for after the dialog. This mark takes the offset within the
            // part, unlike the other column marks here, which use 0 or the system offset.
            return column(28, 0, word, symbols->RehearsalMarkFlags(), partOffset, "");
        }
        for (const TColumnRow& r : ColumnRows)
            if (down(r.Button)) return column(r.Kind, r.Value, 0, 0, r.SystemOffset ? systemOffset : 0, "");
        // The count becomes the word, and the text typed in the dialog is converted from Qt's
        // UTF-8 to the ANSI form before it is handed to the score.
        if (down(&TFSymbols::CBPartComposition)) {
            TFPartComposition dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                column(171, 0, dialog.UDCount->value(), 0, systemOffset,
                       Text::Utf8ToAnsi(dialog.ENumber->text().toStdString()));
            return;
        }
        // At most one mark is inserted per call: the return at the end of the body leaves the
        // choice after the first pressed button, whether or not the insert gave a mark.
        for (const TMarkRow& r : MarkRows) {
            if (!down(r.Button)) continue;
            // Only oOwnViewStaff reads CvWindow; the other two build on the offset taken above,
            // after any move to the staff above.
            const int offset = r.Offset == TMarkRow::oOwnViewStaff ? CvWindow().FPointerStaffY
                : r.Offset == TMarkRow::oArpeggio                  ? staffOffset - 112
                                                                   : staffOffset;
            // Taken before the insert so that it becomes the index of the step the insert adds.
            // With 7 steps before and 8 after, GetUndoStep(7) is the new one. If the count did not
            // grow by exactly one, no line is remembered, because there would be no single step
            // for EndDrawnLine to join.
            const int steps = CvScore.GetUndoCount();
            TCvMark* mark =
                CvScore.InsertMark(static_cast<uint8_t>(r.Kind), static_cast<uint8_t>(r.Value),
                                   static_cast<uint16_t>(r.Word == Len ? len : r.Word), static_cast<uint8_t>(r.Flags),
                                   static_cast<int16_t>(offset), static_cast<uint8_t>(r.Third));
            // A line begun by a press in the view ends where the drag is released.
            if (FromViewClick && r.Word == Len && mark && view && CvScore.GetUndoCount() == steps + 1)
                FDrawnLine = {
                    mark, CvScore.GetUndoStep(steps), view->FCursorMeasure, r.Kind, r.Value, r.Flags, offset, r.Third};
            return;
        }
        // The fret goes in as the value, the barre style as the flags and the line style as the
        // third byte. The word is 0, so no length is given.
        if (down(&TFSymbols::CBBarre)) {
            TFBarreProperties dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                CvScore.InsertMark(170, dialog.GetFret(), 0, dialog.GetBarreStyle(), static_cast<int16_t>(staffOffset),
                                   dialog.GetLineStyle());
            return;
        }
        // Here the chosen button's index is the value, the continue choice fills the flags, and
        // the length is the default one. The mark is not remembered in FDrawnLine, so a drag does
        // not change its length.
        if (down(&TFSymbols::CBFlajolet)) {
            TFFlajoletProperties dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                CvScore.InsertMark(172, static_cast<uint8_t>(dialog.GetButtonIndex()), static_cast<uint16_t>(len),
                                   dialog.GetContinue(), static_cast<int16_t>(staffOffset), dialog.GetLineStyle());
            return;
        }
        // The index in BendButtons is itself the bend type: CBPreBend gives 0 and
        // CBBendUpReleaseOverTime gives 5. Reordering the array would change the bends inserted,
        // and the bound 6 must match its size.
        for (int type = 0; type < 6; ++type)
            if (down(BendButtons[type])) {
                CvScore.InsertBend(119, static_cast<uint8_t>(type), static_cast<uint16_t>(staffOffset));
                return;
            }
    }();
    // Done after the insert, since the choice above depends on which button is down; pressing the
    // point button earlier would lose it.
    if (symbols->InputMode() == TFPalette::imSingle) symbols->PressPoint();
    return true;
}

// A click on an element ends in one of three ways: the element is erased, a mark is attached, or
// the click is passed on to the insert routine as if no element had been hit. Returns false only
// when the palette is not active.
bool TFFileEditor::SymbolsItemClick(PCvCalcItem Element)
{
    TFSymbols* symbols = ActiveSymbols();
    if (!symbols) return false;
    // Both an absent element and an element without an item count as no item, which rules out
    // erasing and attaching.
    TCvItem* item = Element ? Element->Item : nullptr;
    if (item && symbols->Down(symbols->CBEraseSymbols)) {
        CvScore.EraseItem(item);
        return true;
    }
    // The buttons whose mark is attached to the clicked element instead of placed at the pointer's
    // height. Buttons left out, such as the mordents of kind 115, fall through to
    // InsertPaletteItem.
    static const TAttachRow attached[] = {
        {&TFSymbols::CBFermataUp, 116, 0},
        {&TFSymbols::CBFermataDown, 116, 1},
        {&TFSymbols::CBShortFermata1, 116, 5},
        {&TFSymbols::CBBowUp, 133, 0},
        {&TFSymbols::CBBowDown, 133, 1},
        {&TFSymbols::CBShortFermata2, 116, 6},
        {&TFSymbols::CBLongFermata1, 116, 7},
        {&TFSymbols::CBLongFermata2, 116, 8},
        {&TFSymbols::CBTenuto, 117, 9},
        {&TFSymbols::CBTenutoStaccato1, 117, 10},
        {&TFSymbols::CBTenutoStaccato2, 117, 11},
        {&TFSymbols::CBStaccatoPressurePercussive1, 117, 12},
        {&TFSymbols::CBStaccatoPressurePercussive2, 117, 13},
        {&TFSymbols::CBTenutoPressurePercussive1, 117, 14},
        {&TFSymbols::CBTenutoPressurePercussive2, 117, 15},
        {&TFSymbols::CBTenutoPercussive1, 117, 16},
        {&TFSymbols::CBTenutoPercussive2, 117, 17},
        {&TFSymbols::CBStaccatoPercussive1, 117, 18},
        {&TFSymbols::CBStaccatoPercussive2, 117, 19},
        {&TFSymbols::CBTenutoWedge1, 117, 20},
        {&TFSymbols::CBTenutoWedge2, 117, 21},
        {&TFSymbols::CBWedgePressurePercussive1, 117, 22},
        {&TFSymbols::CBWedgePressurePercussive2, 117, 23},
    };
    if (item)
        for (const TAttachRow& r : attached)
            if (symbols->Down(symbols->*r.Button)) {
                // Flags 16 and offset 0 set this apart from the same button's row in MarkRows,
                // which has flags 0 and the pointer's offset. The item is not passed along: it
                // decides just whether this path is taken.
                CvScore.InsertMark(static_cast<uint8_t>(r.Kind), static_cast<uint8_t>(r.Value), 0, 16, 0, 2);
                return true;
            }
    InsertPaletteItem(true, false, false);
    return true;
}

// Works from the button it is given, not from which one is down, and needs no active page. True
// means the button belongs to the palette, even when it has no row in SelectionRows and the
// selection is left as it was.
bool TFFileEditor::ApplySymbolToSelection(TECCharButton* Button)
{
    TFSymbols* symbols = FProgramModule ? FProgramModule->Symbols() : nullptr;
    if (!symbols || !symbols->Owns(Button)) return false;
    for (const TAttachRow& r : SelectionRows)
        if (symbols->*r.Button == Button) {
            // The row's kind and value are all that differ from one ornament to the next; the
            // remaining arguments are fixed.
            CvScore.ApplyNoteSymbol(nullptr, static_cast<uint8_t>(r.Kind), r.Value, 0, 0);
            break;
        }
    return true;
}

// Finishes a line mark begun by a press in the view: the mark is inserted again with the length
// that the drag covered, and the new step is joined to the one from the press. Any doubt about the
// state since the press ends the routine early and leaves the mark at its default length.
void TFFileEditor::EndDrawnLine(TCvWindow& View, int X, int Y)
{
    // Copied and cleared before any test, so that each early return below also forgets the line
    // and a later release cannot act on a stale mark.
    const TDrawnLine line = FDrawnLine;
    FDrawnLine = {};
    if (!line.Mark || &View != CvScore.ActiveWindow()) return;
    // A press without a drag keeps the default length.
    if (std::abs(X - View.FDragStart.X) <= 3 && std::abs(Y - View.FDragStart.Y) <= 3) return;
    // Nothing may have replaced the step or the mark since the press.
    const int count = CvScore.GetUndoCount();
    // The test for 0 must come first, as count - 1 would otherwise ask for step -1. The step
    // remembered at the press has to be the newest one still.
    if (count == 0 || CvScore.GetUndoStep(count - 1) != line.Step) return;
    // The mark is looked for before it is read: it may have gone since.
    TCvPart* part = CvScore.ActivePart();
    // IndexOfItem is given the pointer just to search for it; the mark's own fields are read only
    // after it has been found in the measure.
    const TCvMeasure* measure = part ? part->GetMeasure(line.Measure) : nullptr;
    if (!measure || measure->IndexOfItem(line.Mark) < 0) return;
    const int start = line.Mark->GetU16(MarkBlock::Position);
    // The end is counted from the start of the line's measure, like the mark's position. Pressed
    // in measure 4 at position 96 and released in measure 6 at time 48, with measures 4 and 5
    // lasting 768 together, the end is 816 and the length 720. A release in an earlier measure
    // gives -1, which the length test then rejects.
    const int end = View.FPointerMeasure > line.Measure
        ? CvScore.ActivePieceDuration(line.Measure, View.FPointerMeasure - 1) + View.FPointerTime
        : View.FPointerMeasure == line.Measure ? View.FPointerTime
                                               : -1;
    const int length = end - start;
    // The length must fit the mark's 16-bit field, so above 65535 it is refused instead of
    // wrapping. An unchanged length is skipped because it would redo the same mark.
    if (length <= 0 || length > UINT16_MAX || length == line.Mark->GetU16(MarkBlock::Length)) return;
    // The same mark at the cursor, made again with its length: one step with the press's.
    CvScore.UndoJoinStep = line.Step;
    // The join step has to be cleared even if the insert throws; left set, it would still name
    // this step when the next edit comes.
    TryFinally(
        [&] {
            // Everything but the length comes from the values saved at the press, so a palette
            // button changed during the drag has no influence. The offset is the saved one too,
            // which keeps the line at the height where it began.
            CvScore.InsertMark(static_cast<uint8_t>(line.Kind), static_cast<uint8_t>(line.Value),
                               static_cast<uint16_t>(length), static_cast<uint8_t>(line.Flags),
                               static_cast<int16_t>(line.OffsetY), static_cast<uint8_t>(line.Third));
        },
        [&] { CvScore.UndoJoinStep = nullptr; });
}
