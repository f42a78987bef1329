// The Symbols palette: each button's tool and what the insert routine puts
// into the score for it, quick and single input, clicks on elements, the
// groups, the settings and the palette's picture.
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "controls/ECPageControl.h"
#include "controls/ECScrollPanel.h"
#include "dialogs/MarkDialogs.h"
#include "dialogs/ValueDialogs.h"
#include "palettes/SymbolPopups.h"
#include "palettes/Symbols.h"
#include "platform/ScreenCursors.h"
#include "platform/Stream.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "shell/CommandLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <map>
#include <utility>

using namespace PaletteTest;

namespace SymbolsPaletteTestCases {

namespace {

// Arms a tool by clicking a palette button, lets the document's view insert with it, then looks
// the new item up in the score and reads its bytes. Tests of the insert routine call the editor's
// click handler directly, with cursor and offsets preset in the view; tests of placement send real
// mouse events at points worked out from the layout. Marks that belong to a staff are sought in
// the measure of the active part, marks for the whole score, such as repeats and voltas, in the
// piece's column.
class SymbolsPalette : public TPaletteFixture {
protected:
    TFSymbols& Symbols() { return *Main->Symbols(); }
    // X is the place of the click inside the button. The tests pass 6 to stay near the left edge,
    // on the part that arms the tool, clear of a drop part at the right.
    void ClickSymbol(const char* Name, int X = -1) { PaletteTest::Click(*Symbols().PClient, Name, X); }
    TFFileEditor& SymbolsDocument()
    {
        TFFileEditor& editor = NewDocument();
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
        return editor;
    }
    TCvWindow& View(TFFileEditor& Editor) { return Editor.CvWindow(); }
    // A control of the palette by name (the control headers and the view's do not mix).
    QWidget* W(const char* Name) { return Symbols().PClient->findChild<QWidget*>(Name); }
    // The click offsets a view keeps from its last mouse-down.
    static void Offsets(TCvWindow& View, int System, int Part, int Staff)
    {
        // Written straight into the view because CvWindowScoreClick is called without a mouse-down
        // before it. The insert routine takes its vertical offsets from these fields, so they must
        // be set before that call.
        View.FPointerSystemY = System;
        View.FPointerPartY = Part;
        View.FPointerStaffY = Staff;
    }
    TCvMeasure* CursorMeasure(TFFileEditor& Editor)
    {
        TCvScore& score = Editor.CvScore;
        // Looked up afresh on each call, so it follows the cursor and the active part. Null when
        // there is no active part.
        return score.ActivePart() ? score.ActivePart()->GetMeasure(View(Editor).FCursorMeasure) : nullptr;
    }
    TCvColumn* CursorColumn(TFFileEditor& Editor)
    {
        TCvScore& score = Editor.CvScore;
        // The column hangs on the piece and not on a part, so what is found here is the same
        // whichever part is active.
        return score.ActivePiece() ? score.ActivePiece()->GetColumn(View(Editor).FCursorMeasure) : nullptr;
    }
    // The item of Kind (and sub-code Value, -1 any) in the cursor's measure or column.
    static TCvItem* Find(const TCvItemListOwner* Owner, int Kind, int Value)
    {
        // A missing measure or column gives null like a missing item, so the caller's check on the
        // result covers both.
        if (!Owner) return nullptr;
        // The first match in the owner's order wins. With Value -1 the sub-code byte is not read
        // at all, which lets the same search serve notes and bends, whose bytes are laid out
        // differently from a mark's.
        for (TCvItem* item : Owner->Items())
            if (item->Kind() == Kind && (Value < 0 || item->GetU8(MarkBlock::Value) == Value)) return item;
        return nullptr;
    }
    static int Count(const TCvItemListOwner* Owner) { return Owner ? static_cast<int>(Owner->Items().size()) : 0; }
};

TEST_F(SymbolsPalette, EveryButtonArmsItsToolAndInsertsItsSymbol)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& view = View(editor);
    TCvWindow second; // the tool reaches every view
    second.SetScore(&editor.CvScore);
    // Attaching the second view must not decide where symbols go: the insert works from the active
    // view, and it is the first one whose offsets the loop sets.
    editor.CvScore.SetActiveWindow(&view);
    ASSERT_NE(CursorMeasure(editor), nullptr);
    ASSERT_NE(CursorColumn(editor), nullptr);
    // Three different offsets, so the stored one shows which of them the symbol took: a segno must
    // end at -300, a rehearsal mark at -200 and a dynamic at -96.
    constexpr int System = -300, PartY = -200, Staff = -96, Len = 128;
    enum { Measure, Column, Bend };
    // One row per button. Where says which owner holds the item; Word, Flags, Offset and Third are
    // its length, flags, vertical offset and extra byte, with -1 for an extra byte that is not
    // checked. In the bend rows Value is the form and Offset is compared with the bend's value
    // word. The arpeggios sit 112 above the staff offset, at -96 - 112 = -208, and differ from
    // each other only in Flags.
    struct {
        const char* Button;
        const char* Tool;
        int InsertKind;
        int Where, Kind, Value, Word, Flags, Offset, Third;
    } rows[] = {
        {"CBBlockSeparator", "BLOCKSEPARATOR", 12, Column, 37, 0, 0, 0, 0, -1},
        {"CBBeginComposition", "BEGINCOMPOSITION", 9, Column, 159, 0, 0, 0, 0, -1},
        {"CBEndPartion", "ENDPARTION", 10, Column, 157, 0, 0, 0, 0, -1},
        {"CBEndComposition", "ENDCOMPOSITION", 10, Column, 158, 0, 0, 0, 0, -1},
        {"CBBeginRepeat", "BEGINREPEAT", 9, Column, 155, 0, 0, 0, 0, -1},
        {"CBEndRepeat", "ENDREPEAT", 10, Column, 156, 0, 0, 0, 0, -1},
        {"CBSegno", "SEGNO", 9, Column, 150, 0, 0, 0, System, -1},
        {"CBBeginCoda", "CODA", 9, Column, 151, 2, 0, 0, System, -1},
        {"CBDaCapo", "DACAPO", 10, Column, 153, 0, 0, 0, System, -1},
        {"CBDalSegno", "DALSEGNO", 10, Column, 154, 0, 0, 0, System, -1},
        {"CBRehearsal", "REHEARSALMARK", 9, Column, 28, 0, 0, 0x45, PartY, -1},
        {"CBOttavaUp", "OTTAVAALTA1", 4, Measure, 169, 0, Len, 0, Staff, 2},
        {"CBOttavaDown", "OTTAVABASSA1", 4, Measure, 169, 1, Len, 0, Staff, 2},
        {"CBQuindicesimaAlta", "QUINDICESIMAALTA", 4, Measure, 169, 2, Len, 0, Staff, 2},
        {"CBQuindicesimaBassa", "QUINDICESIMABASSA", 4, Measure, 169, 3, Len, 0, Staff, 2},
        {"CBPiano", "PIANO", 4, Measure, 110, 0, 0, 0, Staff, 2},
        {"CBPianissimo", "PIANISSIMO", 4, Measure, 110, 1, 0, 0, Staff, 2},
        {"CBPianississimo", "PIANISSISSIMO", 4, Measure, 110, 2, 0, 0, Staff, 2},
        {"CBMezzopiano", "MEZZOPIANO", 4, Measure, 110, 3, 0, 0, Staff, 2},
        {"CBFortepiano", "FORTEPIANO", 4, Measure, 110, 4, 0, 0, Staff, 2},
        {"CBMezzoForte", "MEZZOFORTE", 4, Measure, 110, 5, 0, 0, Staff, 2},
        {"CBForte", "FORTE", 4, Measure, 110, 6, 0, 0, Staff, 2},
        {"CBFortissimo", "FORTISSIMO", 4, Measure, 110, 7, 0, 0, Staff, 2},
        {"CBFortississimo", "FORTISSISSIMO", 4, Measure, 110, 8, 0, 0, Staff, 2},
        {"CBSForzato", "SFORZATO", 4, Measure, 110, 9, 0, 0, Staff, 2},
        {"CBExtraForzato", "EXTRAFORZATO", 4, Measure, 110, 10, 0, 0, Staff, 2},
        {"CBForzando", "FORZANDO", 4, Measure, 110, 11, 0, 0, Staff, 2},
        {"CBSForzando", "SFORZANDO", 4, Measure, 110, 12, 0, 0, Staff, 2},
        {"CBArpeggio", "ARPEGGIO", 4, Measure, 111, 0, 4, 0, Staff - 112, 2},
        {"CBArpeggioUp", "ARPEGGIO", 4, Measure, 111, 0, 4, 1, Staff - 112, 2},
        {"CBArpeggioDown", "ARPEGGIO", 4, Measure, 111, 0, 4, 2, Staff - 112, 2},
        {"CBTopHang", "BOTTOMHANG", 4, Measure, 112, 1, 192, 0, Staff, 2},
        {"CBBottomHang", "TOPHANG", 4, Measure, 112, 0, 192, 0, Staff, 2},
        {"CBVibrato", "TRILLARE1", 4, Measure, 120, 0, Len, 0, Staff, 2},
        {"CBWideVibrato", "TRILLARE1", 4, Measure, 120, 1, Len, 0, Staff, 2},
        {"CBVibratoBar", "TRILLARE1", 4, Measure, 120, 2, Len, 0, Staff, 2},
        {"CBTrill", "TRILLARE", 4, Measure, 113, 1, 0, 0, Staff, 2},
        {"CBTrillB", "TRILLAREB", 4, Measure, 113, 2, 0, 0, Staff, 2},
        {"CBTrillD", "TRILLARED", 4, Measure, 113, 3, 0, 0, Staff, 2},
        {"CBTrillBk", "TRILLAREBK", 4, Measure, 113, 4, 0, 0, Staff, 2},
        {"CBGroup1", "GROUP1", 4, Measure, 114, 0, 0, 0, Staff, 2},
        {"CBGroup2", "GROUP2", 4, Measure, 114, 1, 0, 0, Staff, 2},
        {"CBMordent", "MONDERT", 4, Measure, 115, 0, 0, 0, Staff, 2},
        {"CBStrikeMordent", "SMONDERT", 4, Measure, 115, 1, 0, 0, Staff, 2},
        {"CBDoubleMordent", "DMONDERT", 4, Measure, 115, 2, 0, 0, Staff, 2},
        {"CBStrikeDoubleMordent", "DSMONDERT", 4, Measure, 115, 3, 0, 0, Staff, 2},
        {"CBFermataUp", "FERMATAUP", 4, Measure, 116, 0, 0, 0, Staff, 2},
        {"CBFermataDown", "FERMATADOWN", 4, Measure, 116, 1, 0, 0, Staff, 2},
        {"CBShortFermata1", "SHORTFERMATA1", 4, Measure, 116, 5, 0, 0, Staff, 2},
        {"CBShortFermata2", "SHORTFERMATA2", 4, Measure, 116, 6, 0, 0, Staff, 2},
        {"CBLongFermata1", "LONGFERMATA1", 4, Measure, 116, 7, 0, 0, Staff, 2},
        {"CBLongFermata2", "LONGFERMATA2", 4, Measure, 116, 8, 0, 0, Staff, 2},
        {"CBCrechendo", "CRECHENDO", 4, Measure, 110, 50, Len, 0, Staff, 2},
        {"CBDiminuendo", "DIMINUENDO", 4, Measure, 110, 51, Len, 0, Staff, 2},
        {"CBBracketUp", "BRACKETUP", 4, Measure, 118, 0, Len, 0, Staff, 0},     // the engine keeps its placement byte
        {"CBBracketDown", "BRACKETDOWN", 4, Measure, 118, 1, Len, 0, Staff, 0}, // the engine keeps its placement byte
        {"CBBowUp", "BOWUP", 4, Measure, 133, 0, 0, 0, Staff, 2},
        {"CBBowDown", "BOWDOWN", 4, Measure, 133, 1, 0, 0, Staff, 2},
        {"CBBarreBracket", "BARREBRACKET", 4, Measure, 173, 0, 300, 0, Staff, 2},
        {"CBContinueUntil", "CONTINUEUNTIL", 4, Measure, 130, 0, Len, 0, Staff, 0},
        {"CBPalmMute", "PALMMUTE", 4, Measure, 130, 1, Len, 0, Staff, 2},
        {"CBMute", "MUTE", 4, Measure, 130, 2, Len, 0, Staff, 0}, // as the brackets
        {"CBPedalDown", "PRESSPEDAL", 4, Measure, 121, 1, 0, 0, Staff, 2},
        {"CBPedalUp", "RELEASEPEDAL", 4, Measure, 121, 0, 0, 0, Staff, 2},
        {"CBBreath", "BREATH", 4, Measure, 125, 0, 0, 0, Staff, 2},
        {"CBZero", "ZERO", 4, Measure, 122, 0, 0, 0, Staff, 2},
        {"CBOne", "ONE", 4, Measure, 122, 1, 0, 0, Staff, 2},
        {"CBTwo", "TWO", 4, Measure, 122, 2, 0, 0, Staff, 2},
        {"CBThree", "THREE", 4, Measure, 122, 3, 0, 0, Staff, 2},
        {"CBFour", "FOUR", 4, Measure, 122, 4, 0, 0, Staff, 2},
        {"CBFive", "FIVE", 4, Measure, 122, 5, 0, 0, Staff, 2},
        {"CBRFinger1", "RFINGER1", 4, Measure, 122, 11, 0, 0, Staff, 2},
        {"CBRFinger2", "RFINGER2", 4, Measure, 122, 12, 0, 0, Staff, 2},
        {"CBRFinger3", "RFINGER3", 4, Measure, 122, 13, 0, 0, Staff, 2},
        {"CBRFinger4", "RFINGER4", 4, Measure, 122, 14, 0, 0, Staff, 2},
        {"CBRFinger5", "RFINGER5", 4, Measure, 122, 15, 0, 0, Staff, 2},
        {"CBHammerOn", "HAMMERON", 4, Measure, 124, 0, 0, 0, Staff, 2},
        {"CBPullOff", "PULLOFF", 4, Measure, 124, 1, 0, 0, Staff, 2},
        {"CBTapOn", "TAPON", 4, Measure, 124, 2, 0, 0, Staff, 2},
        {"CBSlide", "SLIDEM", 4, Measure, 124, 3, 0, 0, Staff, 2},
        {"CB1String", "1STRING", 4, Measure, 123, 1, 0, 0, Staff, 2},
        {"CB2String", "2STRING", 4, Measure, 123, 2, 0, 0, Staff, 2},
        {"CB3String", "3STRING", 4, Measure, 123, 3, 0, 0, Staff, 2},
        {"CB4String", "4STRING", 4, Measure, 123, 4, 0, 0, Staff, 2},
        {"CB5String", "5STRING", 4, Measure, 123, 5, 0, 0, Staff, 2},
        {"CB6String", "6STRING", 4, Measure, 123, 6, 0, 0, Staff, 2},
        {"CB7String", "7STRING", 4, Measure, 123, 7, 0, 0, Staff, 2},
        {"CB8String", "8STRING", 4, Measure, 123, 8, 0, 0, Staff, 2},
        {"CBTenuto", "TENUTO", 4, Measure, 117, 9, 0, 0, Staff, 2},
        {"CBTenutoStaccato1", "ACCEPTTOP", 4, Measure, 117, 10, 0, 0, Staff, 2},
        {"CBTenutoStaccato2", "ACCEPTTOP", 4, Measure, 117, 11, 0, 0, Staff, 2},
        {"CBStaccatoPressurePercussive1", "ACCEPTTOP", 4, Measure, 117, 12, 0, 0, Staff, 2},
        {"CBStaccatoPressurePercussive2", "ACCEPTTOP", 4, Measure, 117, 13, 0, 0, Staff, 2},
        {"CBTenutoPressurePercussive1", "ACCEPTTOP", 4, Measure, 117, 14, 0, 0, Staff, 2},
        {"CBTenutoPressurePercussive2", "ACCEPTTOP", 4, Measure, 117, 15, 0, 0, Staff, 2},
        {"CBTenutoPercussive1", "ACCEPTTOP", 4, Measure, 117, 16, 0, 0, Staff, 2},
        {"CBTenutoPercussive2", "ACCEPTTOP", 4, Measure, 117, 17, 0, 0, Staff, 2},
        {"CBStaccatoPercussive1", "ACCEPTTOP", 4, Measure, 117, 18, 0, 0, Staff, 2},
        {"CBStaccatoPercussive2", "ACCEPTTOP", 4, Measure, 117, 19, 0, 0, Staff, 2},
        {"CBTenutoWedge1", "ACCEPTTOP", 4, Measure, 117, 20, 0, 0, Staff, 2},
        {"CBTenutoWedge2", "ACCEPTTOP", 4, Measure, 117, 21, 0, 0, Staff, 2},
        {"CBWedgePressurePercussive1", "ACCEPTTOP", 4, Measure, 117, 22, 0, 0, Staff, 2},
        {"CBWedgePressurePercussive2", "ACCEPTTOP", 4, Measure, 117, 23, 0, 0, Staff, 2},
        {"CBPreBend", "BENDUP", 4, Bend, 119, 0, 0, 0, Staff, -1},
        {"CBBendUp", "PREBEND", 4, Bend, 119, 1, 0, 0, Staff, -1},
        {"CBPreBendRelease", "BENDUP", 4, Bend, 119, 2, 0, 0, Staff, -1},
        {"CBBendUpRelease", "PREBEND", 4, Bend, 119, 3, 0, 0, Staff, -1},
        {"CBPreBendReleaseOverTime", "BENDUP", 4, Bend, 119, 4, 0, 0, Staff, -1},
        {"CBBendUpReleaseOverTime", "PREBEND", 4, Bend, 119, 5, 0, 0, Staff, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        // Each row starts from Point, so no tool of the row before is still armed when the button
        // is clicked.
        ClickSymbol("CBPointSymbols");
        ClickSymbol(r.Button, 6);
        EXPECT_EQ(Symbols().ToolName(), r.Tool);
        // The tool must reach both views of the score, also the one that is not active.
        for (TCvWindow* v : {&view, &second}) {
            EXPECT_EQ(v->FInsertKind, r.InsertKind);
            EXPECT_EQ(v->ToolCursor(), 5);
            EXPECT_FALSE(v->VoiceSnap());
        }
        EXPECT_EQ(ScreenCursors::Slot(crToolCursor), r.Tool);
        // Set after the button clicks and just before the insertion that reads them.
        Offsets(view, System, PartY, Staff);
        editor.CvWindowScoreClick();
        const int undo = editor.CvScore.GetUndoCount();
        if (r.Where == Bend) {
            // Any bend is accepted here, so the first one found must be this row's own: its form
            // is compared next, and a bend of an earlier row found first would fail.
            auto* bend = Find(CursorMeasure(editor), 119, -1);
            ASSERT_NE(bend, nullptr);
            EXPECT_EQ(bend->GetU8(BendBlock::Form), r.Value);
            // The word is read unsigned, so the expected -96 is cast to the same type and compared
            // as 65536 - 96 = 65440.
            EXPECT_EQ(bend->GetU16(BendBlock::Value), static_cast<uint16_t>(r.Offset));
            continue;
        }
        const TCvItemListOwner* owner =
            r.Where == Column ? static_cast<const TCvItemListOwner*>(CursorColumn(editor)) : CursorMeasure(editor);
        // Marks of earlier rows may still be in the same owner, so kind and sub-code together pick
        // the row's mark. The arpeggio rows alone share one pair, 111 and 0; there the first one
        // found must already carry this row's flags.
        TCvItem* mark = Find(owner, r.Kind, r.Value);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetU16(MarkBlock::Length), r.Word);
        EXPECT_EQ(mark->GetU8(MarkBlock::Flags), r.Flags);
        EXPECT_EQ(mark->GetI16(MarkBlock::OffsetY), r.Offset);
        if (r.Third >= 0) EXPECT_EQ(mark->GetU8(MarkBlock::Extra), r.Third);
        // Multiple input: the tool stays armed for the next click.
        EXPECT_EQ(Symbols().ToolName(), r.Tool);
        EXPECT_GT(undo, 0);
    }
    // The local view is detached while both it and the score still exist, so the score is not left
    // with a view that ends with this function.
    second.SetScore(nullptr);
}

// A hairpin drawn in the view spans the drag: pressed on a note and released
// on a note of the next measure, it ends there, in the one undo step of the
// press; a click without a drag gives the default length.
TEST_F(SymbolsPalette, AHairpinDrawnByADragSpansIt)
{
    // The mouse points below come from the layout of the score on screen, so the window gets a
    // fixed size and is shown before anything is measured.
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = SymbolsDocument();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = View(editor);
    // Eight notes of 128 ticks, four to a measure of 512: k = 5 goes to measure 1 at tick 128. The
    // drag can thus start and end on real notes on either side of the barline.
    for (int k = 0; k < 8; ++k) {
        view.SetCursorMeasure(k / 4, k % 4 * 128, false);
        score.InsertNote(4, k % 7, 128, nullptr, 0, 0, false);
    }
    ASSERT_GE(score.ActivePart()->MeasureCount(), 2);
    // The client point of a tick of a measure, on the middle line of the first staff.
    auto at = [&](int Measure, int Tick) {
        const TCvMeasureLayout& m = *score.GetPiece(0)->MeasureLayouts.at(static_cast<size_t>(Measure));
        const TCvLayoutRow& row = *m.System->Page->Rows.at(m.System->FirstRow);
        return view.ElementPointToClient(nullptr, {m.SlotX(Tick), (row.FirstLine + row.LastLine) / 2}, 0);
    };
    // A search at each use and not a kept pointer, since the undo below takes the hairpin out of
    // the measure.
    auto hairpin = [&]() -> TCvItem* { return Find(score.ActivePart()->GetMeasure(0), 110, 50); };
    ClickSymbol("CBPointSymbols");
    ClickSymbol("CBCrechendo", 6);
    // In quick mode the button itself would insert at the cursor and leave nothing armed for the
    // drag.
    ASSERT_NE(Symbols().InputMode(), TFPalette::imQuick);
    const int steps = score.GetUndoCount();
    const TPoint from = at(0, 128), to = at(1, 256);
    view.MouseDown(mbLeft, 0, from.X, from.Y);
    // The drag passes a point halfway before it reaches its end, so the hairpin is stretched more
    // than once between press and release.
    view.MouseMove(0, (from.X + to.X) / 2, to.Y);
    view.MouseMove(0, to.X, to.Y);
    view.MouseUp(mbLeft, 0, to.X, to.Y);
    ASSERT_NE(hairpin(), nullptr);
    EXPECT_EQ(hairpin()->GetU16(MarkBlock::Position), 128);
    // From tick 128 there are 512 - 128 = 384 ticks to the barline, plus 256 into the next
    // measure: 640. The length of the note released on is not added.
    EXPECT_EQ(hairpin()->GetU16(MarkBlock::Length), 512 - 128 + 256);
    // Inserting and stretching form a single step, which is why one Undo then removes the hairpin
    // altogether.
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    score.Undo(1);
    EXPECT_EQ(hairpin(), nullptr);

    // A click: the default length.
    ClickSymbol("CBPointSymbols");
    ClickSymbol("CBCrechendo", 6);
    // Press and release at the same point with no move between them, so there is no drag to take a
    // length from.
    view.MouseDown(mbLeft, 0, from.X, from.Y);
    view.MouseUp(mbLeft, 0, from.X, from.Y);
    ASSERT_NE(hairpin(), nullptr);
    // Compared with the setting itself, so the test holds whatever default duration is set.
    EXPECT_EQ(hairpin()->GetU16(MarkBlock::Length), Main->IntSetting(psDefaultDuration));
}

// A dynamic clicked just under a note of the second system goes to that
// note, wherever the cursor stood before.
TEST_F(SymbolsPalette, AMarkClickedBesideAStaffGoesToTheNoteThere)
{
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = SymbolsDocument();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = View(editor);
    // Sixteen measures of four notes, meant to be too long for one system at this window size. k =
    // 63 ends up in measure 15 at tick 384.
    for (int k = 0; k < 64; ++k) {
        view.SetCursorMeasure(k / 4, k % 4 * 128, false);
        score.InsertNote(4, k % 7, 128, nullptr, 0, 0, false);
    }
    const TCvPiece& piece = *score.GetPiece(0);
    int second = -1;
    // Finds the first measure whose layout names another system than measure 0 does. The loop ends
    // as soon as second is set; if all measures shared one system it would stay -1 and the
    // assertion would stop the test.
    for (int m = 1; m < piece.MeasureCount && second < 0; ++m)
        if (piece.MeasureLayouts.at(static_cast<size_t>(m))->System != piece.MeasureLayouts.at(0)->System) second = m;
    ASSERT_GT(second, 0);
    // A client point of a measure's tick, Lines staff heights below the top line of its first staff.
    auto at = [&](int Measure, int Tick, double Lines) {
        const TCvMeasureLayout& m = *piece.MeasureLayouts.at(static_cast<size_t>(Measure));
        const TCvLayoutRow& row = *m.System->Page->Rows.at(m.System->FirstRow);
        // Lines runs from 0 on the top line to 1 on the bottom line. With a staff 100 units high,
        // 0.5 is its middle and 1.6 lies 60 units under the bottom line.
        const int y = row.FirstLine + static_cast<int>(Lines * (row.LastLine - row.FirstLine));
        return view.ElementPointToClient(nullptr, {m.SlotX(Tick), y}, m.System->Page->PageIndex);
    };
    auto forte = [&](int Measure) { return Find(score.ActivePart()->GetMeasure(Measure), 110, 6); };
    auto click = [&](TPoint P) {
        view.MouseDown(mbLeft, 0, P.X, P.Y);
        view.MouseUp(mbLeft, 0, P.X, P.Y);
    };
    // The cursor on the first note, by a click with no tool.
    ClickSymbol("CBPointSymbols");
    // Puts the cursor in measure 0, far from the click to come. A mark inserted at the old cursor
    // instead of at the mouse would then turn up in measure 0, where it is looked for.
    click(at(0, 0, 0.5));
    ASSERT_EQ(view.FCursorMeasure, 0);

    ClickSymbol("CBForte", 6);
    ASSERT_NE(Symbols().InputMode(), TFPalette::imQuick);
    click(at(second, 128, 1.6));
    EXPECT_EQ(forte(0), nullptr);
    TCvItem* f = forte(second);
    ASSERT_NE(f, nullptr);
    // The tick comes from the click as well: 128 is the note aimed at, not the start of the
    // measure where the cursor stood.
    EXPECT_EQ(f->GetU16(MarkBlock::Position), 128);
    // Below the staff, by less than its height.
    EXPECT_GT(f->GetI16(MarkBlock::OffsetY), 0);
}

// Between the flute and the oboe, nearer the oboe's lines than the flute's,
// a dynamic and a hairpin go to the flute, whose notes they stand under: its
// measure holds them, MusicXML writes them in its part, and they change its
// playback, not the oboe's. A click on the oboe's lines stays with the oboe.
TEST_F(SymbolsPalette, ADynamicClickedBetweenStavesGoesToTheStaffAboveIt)
{
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = NewDocument(1);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    TCvScore& score = editor.CvScore;
    TCvWindow& view = View(editor);
    TCvPiece& piece = *score.GetPiece(0);
    ASSERT_EQ(piece.PartCount(), 2);
    for (int p = 0; p < 2; ++p) {
        // Notes go into the part the cursor is in, so the part is switched before each round. Both
        // staves get the same notes, which leaves only the position of a click to decide between
        // them.
        view.FCursorPart = p;
        for (int k = 0; k < 8; ++k) {
            view.SetCursorMeasure(k / 4, k % 4 * 128, false);
            score.InsertNote(4, k % 7, 128, nullptr, 0, 0, false);
        }
    }
    const TCvMeasureLayout& first = *piece.MeasureLayouts.at(0);
    const TCvLayoutPage& page = *first.System->Page;
    const TCvLayoutRow& upper = *page.Rows.at(first.System->FirstRow);
    const TCvLayoutRow& lower = *page.Rows.at(first.System->FirstRow + 1);
    // Confirms that the second row of the system really is the other part, since the rows are
    // addressed by position only.
    ASSERT_EQ(lower.Staff->Part()->Index, 1);
    // A third of the gap above the oboe's top line: nearer the oboe, off its lines.
    const int gap = lower.TopLine - upper.BottomLine;
    // Guards the geometry: a third of the gap has to be more than a quarter of the staff height,
    // or the point would be too close to the oboe to count as off its lines.
    ASSERT_GT(gap / 3, (upper.LastLine - upper.FirstLine) / 4);
    auto at = [&](int Tick, int Y) { return view.ElementPointToClient(nullptr, {first.SlotX(Tick), Y}, 0); };
    // With a gap of 90 the point lies 30 above the oboe and 60 below the flute, so choosing simply
    // the nearest staff would give the oboe.
    const int y = lower.TopLine - gap / 3;
    auto click = [&](TPoint P) {
        view.MouseDown(mbLeft, 0, P.X, P.Y);
        view.MouseUp(mbLeft, 0, P.X, P.Y);
    };
    // Looks in the first measure of the given part among the marks of kind 110, where value 6 is
    // the forte, 50 the crescendo and 0 the piano.
    auto mark = [&](int Part, int Value) { return Find(piece.GetPart(Part)->GetMeasure(0), 110, Value); };

    ClickSymbol("CBPointSymbols");
    ClickSymbol("CBForte", 6);
    click(at(128, y));
    // The hairpin pressed there and dragged on along the gap.
    ClickSymbol("CBPointSymbols");
    ClickSymbol("CBCrechendo", 6);
    // Both ends lie at the same height in the gap, 128 ticks apart, which is the length expected
    // of the hairpin further down.
    const TPoint from = at(256, y), to = at(384, y);
    view.MouseDown(mbLeft, 0, from.X, from.Y);
    view.MouseMove(0, to.X, to.Y);
    view.MouseUp(mbLeft, 0, to.X, to.Y);
    ClickSymbol("CBPointSymbols");
    ClickSymbol("CBPiano", 6);
    // The counter-case, exactly on the oboe's top line: this mark must stay with the oboe.
    click(at(128, lower.TopLine));
    // Value and expected tick of the two marks clicked in the gap. Each must be in the flute and
    // absent from the oboe.
    for (auto [value, position] : {std::pair{6, 128}, std::pair{50, 256}}) {
        SCOPED_TRACE(value);
        ASSERT_NE(mark(0, value), nullptr);
        EXPECT_EQ(mark(1, value), nullptr);
        EXPECT_EQ(mark(0, value)->GetU16(MarkBlock::Position), position);
        // Below the flute's staff.
        EXPECT_GT(mark(0, value)->GetI16(MarkBlock::OffsetY), 0);
    }
    EXPECT_EQ(mark(0, 50)->GetU16(MarkBlock::Length), 128);
    EXPECT_NE(mark(1, 0), nullptr);
    EXPECT_EQ(mark(0, 0), nullptr);

    // Heard in the flute: f from its second beat; the oboe is p there.
    EXPECT_GT(piece.VelocityAt(piece.GetPart(0)->GetMeasure(0), 128),
              piece.VelocityAt(piece.GetPart(0)->GetMeasure(0), 0));
    // At the same tick the oboe, under its own piano, must be softer than the flute under its
    // forte.
    EXPECT_LT(piece.VelocityAt(piece.GetPart(1)->GetMeasure(0), 128),
              piece.VelocityAt(piece.GetPart(0)->GetMeasure(0), 128));

    TMemoryStream xml;
    score.WriteMusicXML(xml);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    // The parts follow one another in the text, so whatever stands before the opening of P2
    // belongs to the first part. The part list at the head uses another element name and does not
    // match this search.
    const size_t second = text.find("<part id=\"P2\"");
    ASSERT_NE(second, std::string::npos);
    // Each search gives the first occurrence. For the piano that is the stronger statement: if
    // even the first one lies after P2 opens, the flute has none.
    const size_t forte = text.find("<f/>"), wedge = text.find("<wedge type=\"crescendo\""), piano = text.find("<p/>");
    ASSERT_NE(forte, std::string::npos);
    ASSERT_NE(wedge, std::string::npos);
    ASSERT_NE(piano, std::string::npos);
    EXPECT_LT(forte, second);
    EXPECT_LT(wedge, second);
    EXPECT_GT(piano, second);
}

TEST_F(SymbolsPalette, DialogToolsInsertWhatTheDialogGives)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& view = View(editor);
    Ini().WriteInteger("Symbols", "NumberStyle", 2);
    Symbols().NumberStyle = 2;
    // The dialog is filled from these fields: in letters, number 3 is shown as C.
    Symbols().RehearsalMarkNumeration = 1;
    Symbols().RehearsalMarkKind = 0; // letters
    Symbols().RehearsalMarkNumber = 3;
    // The answers are queued in the order in which the tools are clicked below. Each one casts the
    // window to the type it expects, so a dialog out of turn fails at once.
    AppTest::TModalAnswers answers;
    std::string shown;
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFMeasureNumber*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->CBActivePartOnly->isHidden());
        dialog->UDStart->setValue(5);
        dialog->BBOk->click();
    });
    answers.Add([&](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFRehearsalMarkCount*>(Modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->CBValue->currentText().toStdString();
        EXPECT_FALSE(dialog->Numeric());
        // Typed over the C that was offered. E is the fifth letter, so the mark and the palette's
        // own counter must both become 5.
        dialog->CBValue->setEditText("E");
        dialog->BBOk->click();
    });
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFPartComposition*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->ENumber->setText("1,2,4-6");
        dialog->UDCount->setValue(2);
        dialog->BBOk->click();
    });
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFBarreProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetFret(7);
        dialog->SetBarreStyle(0x92);
        dialog->SetLineStyle(1);
        dialog->BBOk->click();
    });
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFFlajoletProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetButtonIndex(12);
        dialog->SetContinue(1);
        dialog->SetLineStyle(2);
        dialog->BBOk->click();
    });
    answers.Add(answers.Click("Cancel")); // a cancelled volta
    for (const char* b : {"CBMeasureNumber", "CBRehearsal", "CBPartComposition", "CBBarre", "CBFlajolet"}) {
        ClickSymbol("CBPointSymbols");
        ClickSymbol(b, 6);
        // Set anew for each tool, so every item can be checked against the same three offsets.
        Offsets(view, -300, -200, -96);
        editor.CvWindowScoreClick();
    }
    // Five of the six answers are used up here; the cancelled one waits for the single-input part
    // below.
    ASSERT_EQ(answers.Answered(), 5u);
    TCvItem* number = Find(CursorColumn(editor), 27, -1);
    ASSERT_NE(number, nullptr);
    // The measure number keeps its start value in the length word and the numbering style in the
    // flags. It ignores the view's offsets and stays at 0.
    EXPECT_EQ(number->GetU16(MarkBlock::Length), 5);
    EXPECT_EQ(number->GetU8(MarkBlock::Flags), 2);
    EXPECT_EQ(number->GetI16(MarkBlock::OffsetY), 0);
    TCvItem* rehearsal = Find(CursorColumn(editor), 28, -1);
    ASSERT_NE(rehearsal, nullptr);
    EXPECT_EQ(shown, "C"); // the third mark
    // The length word holds the mark's number, not a duration.
    EXPECT_EQ(rehearsal->GetU16(MarkBlock::Length), 5);
    EXPECT_EQ(rehearsal->GetU8(MarkBlock::Flags), 0x45);
    // The palette keeps the number entered, 5, and not the one after it.
    EXPECT_EQ(Symbols().RehearsalMarkNumber, 5);
    EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkNumber", 0), 5);
    auto* volta = static_cast<TCvMark*>(Find(CursorColumn(editor), 171, -1));
    ASSERT_NE(volta, nullptr);
    // The list is kept as typed, with a full stop added at the end.
    EXPECT_EQ(volta->PassList(), "1,2,4-6.");
    EXPECT_EQ(volta->GetU16(MarkBlock::Length), 2);
    EXPECT_EQ(volta->GetI16(MarkBlock::OffsetY), -300);
    TCvItem* barre = Find(CursorMeasure(editor), 170, -1);
    ASSERT_NE(barre, nullptr);
    // The fret goes into the value byte, the barre style into the flags and the line style into
    // the extra byte.
    EXPECT_EQ(barre->GetU8(MarkBlock::Value), 7);
    EXPECT_EQ(barre->GetU8(MarkBlock::Flags), 0x92);
    EXPECT_EQ(barre->GetU8(MarkBlock::Extra), 1);
    EXPECT_EQ(barre->GetI16(MarkBlock::OffsetY), -96);
    TCvItem* harmonic = Find(CursorMeasure(editor), 172, -1);
    ASSERT_NE(harmonic, nullptr);
    // Same layout as the barre, with the chosen button as the value and the continuation as the
    // flags.
    EXPECT_EQ(harmonic->GetU8(MarkBlock::Value), 12);
    EXPECT_EQ(harmonic->GetU8(MarkBlock::Flags), 1);
    EXPECT_EQ(harmonic->GetU8(MarkBlock::Extra), 2);
    EXPECT_EQ(harmonic->GetU16(MarkBlock::Length), 128);

    // Single input: one insertion, then Point, also after a cancelled dialog.
    ClickSymbol("CBMultiplySymbols"); // to quick
    ClickSymbol("CBQuickSymbols");    // to single
    ASSERT_EQ(Symbols().InputMode(), TFPalette::imSingle);
    EXPECT_EQ(Ini().ReadInteger("Symbols", "SymbolsRegime", -1), 0);
    // Taken before the cancelled dialog, so an equal count afterwards proves that cancelling left
    // no step behind.
    const int undo = editor.CvScore.GetUndoCount();
    ClickSymbol("CBPartComposition", 6);
    editor.CvWindowScoreClick();
    EXPECT_EQ(answers.Answered(), 6u);
    EXPECT_EQ(editor.CvScore.GetUndoCount(), undo);
    EXPECT_TRUE(Symbols().IsPointDown());
    // Kind 0 means that the view has no symbol to insert: Point has reached the view and is not
    // merely shown pressed.
    EXPECT_EQ(view.FInsertKind, 0);
    ClickSymbol("CBForte", 6);
    editor.CvWindowScoreClick();
    EXPECT_TRUE(Symbols().IsPointDown());
    EXPECT_NE(Find(CursorMeasure(editor), 110, 6), nullptr);
}

// Voltas numbered "1" and "2" in the dialog: the first plays the first
// time, the second the second, and the export gives each its number.
TEST_F(SymbolsPalette, VoltasPlayOnTheirPassesAndExportTheirNumbers)
{
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = SymbolsDocument();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = View(editor);
    // Sixteen notes fill four measures, which leaves one measure after the second volta to show
    // that play goes on.
    for (int k = 0; k < 16; ++k) {
        view.SetCursorMeasure(k / 4, k % 4 * 128, false);
        score.InsertNote(4, k % 7, 128, nullptr, 0, 0, false);
    }
    AppTest::TModalAnswers answers;
    // The number is captured by value, because the answers run only when the dialogs open, long
    // after the loop has ended.
    for (const char* number : {"1", "2"})
        answers.Add([number](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFPartComposition*>(Modal);
            ASSERT_NE(dialog, nullptr);
            dialog->ENumber->setText(number);
            dialog->BBOk->click();
        });
    // The repeat ends in measure 1 under the first volta, and the second volta follows in measure
    // 2. Three steps but only two dialogs: the repeat sign asks nothing.
    const struct {
        int Measure;
        const char* Button;
    } steps[] = {{1, "CBEndRepeat"}, {1, "CBPartComposition"}, {2, "CBPartComposition"}};
    const TCvPiece& piece = *score.GetPiece(0);
    for (const auto& s : steps) {
        ClickSymbol("CBPointSymbols");
        ClickSymbol(s.Button, 6);
        // A click on the measure's first note.
        const TCvMeasureLayout& m = *piece.MeasureLayouts.at(static_cast<size_t>(s.Measure));
        const TCvLayoutRow& row = *m.System->Page->Rows.at(m.System->FirstRow);
        const TPoint p = view.ElementPointToClient(nullptr, {m.SlotX(0), (row.FirstLine + row.LastLine) / 2},
                                                   m.System->Page->PageIndex);
        view.MouseDown(mbLeft, 0, p.X, p.Y);
        view.MouseUp(mbLeft, 0, p.X, p.Y);
    }
    ASSERT_EQ(answers.Answered(), 2u);
    for (int m : {1, 2}) {
        auto* volta = static_cast<const TCvMark*>(Find(piece.GetColumn(m), 171, -1));
        ASSERT_NE(volta, nullptr);
        // The measures were chosen so that the index equals the volta's number: measure 1 must
        // give "1." and measure 2 "2.".
        EXPECT_EQ(volta->PassList(), std::to_string(m) + ".");
    }
    std::string plays;
    // Writes each played measure as measure:pass, with passes counted from 0, and stops at five
    // entries so that a longer order does not flood the message.
    for (int k = 0; k < std::min(piece.PlayCount, 5); ++k)
        plays +=
            (k ? " " : "") + std::to_string(piece.PlayOrder[k].Measure) + ":" + std::to_string(piece.PlayOrder[k].Pass);
    // Measures 0 and 1 play on the first pass. After the jump back, measure 0 plays again on pass
    // 1, measure 1 is skipped because its volta is for the first time only, and play goes on with
    // 2 and 3.
    EXPECT_EQ(plays, "0:0 1:0 0:1 2:1 3:1");

    TMemoryStream xml;
    score.WriteMusicXML(xml);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    EXPECT_NE(text.find("<ending number=\"1\" type=\"start\">1.</ending>"), std::string::npos);
    EXPECT_NE(text.find("<ending number=\"2\" type=\"start\">2.</ending>"), std::string::npos);
    // Passes count from 0 inside the score but from 1 in MusicXML, so a 0 in the text would mean
    // that the internal count had been written out.
    EXPECT_EQ(text.find("number=\"0\""), std::string::npos);
}

TEST_F(SymbolsPalette, QuickInputInsertsAtOnceOrChangesTheSelectedNotes)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& view = View(editor);
    // A level dragged on the view's ruler becomes the palette's level.
    view.FObjectLevel = -64;
    // The callback must be connected before it is called. Calling it by hand stands for the end of
    // a drag on the ruler.
    ASSERT_TRUE(view.OnChangeLevel);
    view.OnChangeLevel(&view);
    EXPECT_EQ(Symbols().Level(), -64);
    // Hands the palette's level on to the views, since the quick insertion below is placed at the
    // view's level.
    Main->ApplyToolLevelToViews();
    ClickSymbol("CBMultiplySymbols");
    ASSERT_EQ(Symbols().InputMode(), TFPalette::imQuick);
    // Quick mode leaves the view without an armed symbol; the palette button does the inserting.
    EXPECT_EQ(view.FInsertKind, 0);

    // A click in the view inserts nothing; the palette button inserts at the
    // cursor, at the view's level, and gives Point back.
    ClickSymbol("CBForte", 6);
    EXPECT_EQ(view.FInsertKind, 0);
    TCvItem* forte = Find(CursorMeasure(editor), 110, 6);
    ASSERT_NE(forte, nullptr);
    EXPECT_EQ(forte->GetI16(MarkBlock::OffsetY), -64);
    EXPECT_TRUE(Symbols().IsPointDown());
    const int undo = editor.CvScore.GetUndoCount();
    ClickSymbol("CBQuickSymbols");  // to single
    ClickSymbol("CBSingleSymbols"); // to multiple
    ClickSymbol("CBPiano", 6);
    // Changes the mode with the piano still pressed. Going through the buttons could release it,
    // and the click below would then prove nothing about quick mode.
    Symbols().ShowInputMode(TFPalette::imQuick);
    editor.CvWindowScoreClick();
    EXPECT_EQ(editor.CvScore.GetUndoCount(), undo);
    Symbols().PressPoint();

    // With a note selected a turn goes onto the note, not to the cursor; a
    // dynamic does nothing then.
    ASSERT_NE(editor.CvScore.InsertNote(4, 2, 128, nullptr, 0, 0, false), nullptr);
    view.SelectAll(0);
    // Kind 20 is the note. Quick input takes its other path only with a note selected, so this is
    // checked before anything is clicked.
    ASSERT_TRUE(editor.CvScore.SelectionHasKind(20, 20));
    const int before = Count(CursorMeasure(editor));
    ClickSymbol("CBGroup2", 6);
    EXPECT_TRUE(Symbols().IsPointDown());
    EXPECT_FALSE(Symbols().Down(Symbols().CBGroup2));
    TCvItem* turn = Find(CursorMeasure(editor), 114, 1);
    ASSERT_NE(turn, nullptr);
    EXPECT_NE(turn->GetI16(MarkBlock::OffsetY), -64); // placed by the note, not at the level
    // Exactly one item more: the turn went onto the note once and not also to the cursor.
    EXPECT_EQ(Count(CursorMeasure(editor)), before + 1);
    // Selected again, so the dynamic too is tried with a note in the selection. An unchanged undo
    // count then shows that the click did nothing at all.
    view.SelectAll(0);
    const int undo2 = editor.CvScore.GetUndoCount();
    ClickSymbol("CBPianissimo", 6);
    EXPECT_EQ(editor.CvScore.GetUndoCount(), undo2);
    EXPECT_EQ(Find(CursorMeasure(editor), 110, 1), nullptr);
}

TEST_F(SymbolsPalette, ClicksOnElementsAttachEraseOrInsert)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& view = View(editor);
    ASSERT_NE(editor.CvScore.InsertNote(4, 2, 128, nullptr, 0, 0, false), nullptr);
    TCvItem* note = Find(CursorMeasure(editor), 20, -1);
    ASSERT_NE(note, nullptr);
    // Brings the cursor back to the note's own tick, in case the insertion moved it on.
    view.FCursorTime = 0;
    // Stands in for the element under the mouse. Only the link to the score item is filled in
    // here.
    TCvCalcItem element; // the element the view reports under the mouse
    element.Item = note;
    PCvCalcItem placed = &element;

    ClickSymbol("CBLongFermata1", 6);
    Offsets(view, -300, -200, -96);
    editor.CvWindowItemClick(placed);
    TCvItem* fermata = Find(CursorMeasure(editor), 116, 7);
    ASSERT_NE(fermata, nullptr);
    // Clicked on a note, the fermata is attached to it: the flags become 16 and the offset 0,
    // although the view's staff offset is -96.
    EXPECT_EQ(fermata->GetU8(MarkBlock::Flags), 16);
    EXPECT_EQ(fermata->GetI16(MarkBlock::OffsetY), 0);

    // A symbol not attached by the click goes in as a view click does.
    ClickSymbol("CBTrill", 6);
    editor.CvWindowItemClick(placed);
    TCvItem* trill = Find(CursorMeasure(editor), 113, 1);
    ASSERT_NE(trill, nullptr);
    EXPECT_EQ(trill->GetI16(MarkBlock::OffsetY), -96);

    ClickSymbol("CBEraseSymbols");
    // Erasing is not an insertion, so the view's kind stays 0 and only the palette's tool and its
    // cursor tell it from Point.
    EXPECT_EQ(view.FInsertKind, 0);
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "ERASE");
    editor.CvWindowItemClick(placed);
    EXPECT_EQ(Find(CursorMeasure(editor), 20, -1), nullptr);
}

TEST_F(SymbolsPalette, FingeringFiveAndTheRightHandTakeTheDocumentViewsOffset)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& own = View(editor);
    TCvWindow second; // another view of the score, active
    second.SetScore(&editor.CvScore);
    // Makes the other view the active one, so the document's own view and the active view differ
    // and each offset betrays its source.
    editor.CvScore.SetActiveWindow(&second);
    Offsets(own, 0, 0, -40);
    Offsets(second, 0, 0, -160);
    struct {
        const char* Button;
        // -160 comes from the active view and -40 from the document's own: the fingers 0 and 4
        // follow the former, the 5 and the right hand the latter.
        int Value, Offset;
    } rows[] = {{"CBFour", 4, -160}, {"CBFive", 5, -40}, {"CBRFinger3", 13, -40}, {"CBZero", 0, -160}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        ClickSymbol(r.Button, 6);
        editor.CvWindowScoreClick();
        TCvItem* mark = Find(CursorMeasure(editor), 122, r.Value);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetI16(MarkBlock::OffsetY), r.Offset);
    }
    // The document's view becomes active again before the local one is detached, so the score does
    // not keep a departing view as its active one.
    editor.CvScore.SetActiveWindow(&own);
    second.SetScore(nullptr);
}

TEST_F(SymbolsPalette, ButtonsOfOneGroupReleaseEachOther)
{
    TFFileEditor& editor = SymbolsDocument();
    TFSymbols& s = Symbols();
    ClickSymbol("CBBlockSeparator");
    EXPECT_TRUE(s.Down(s.CBBlockSeparator));
    EXPECT_FALSE(s.IsPointDown());
    ClickSymbol("CBForte", 6);
    EXPECT_FALSE(s.Down(s.CBBlockSeparator));
    EXPECT_FALSE(s.IsPointDown());
    int down = 0;
    // Each pressed button adds 1, so a sum of 1 means that the forte is the only symbol left down.
    // The separator is checked on its own above.
    for (TECCharButton* b : s.SymbolButtons()) down += s.Down(b);
    EXPECT_EQ(down, 1);
    editor.CvWindowScoreClick();
    EXPECT_NE(Find(CursorMeasure(editor), 110, 6), nullptr);
    // The released separator must not be inserted along with the forte by the same click.
    EXPECT_EQ(Find(CursorColumn(editor), 37, -1), nullptr);
    // A second click on the pressed symbol releases it and arms Point.
    ClickSymbol("CBForte", 6);
    EXPECT_TRUE(s.IsPointDown());
    EXPECT_EQ(editor.CvWindow().FInsertKind, 0);
    EXPECT_EQ(editor.CvWindow().ToolCursor(), 0);
}

TEST_F(SymbolsPalette, GroupsCollapseAndExpandTheirSection)
{
    TFSymbols& s = Symbols();
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    // Remembers where each direct child of the panel stands before anything collapses; both the
    // shift and the return are measured against these places.
    std::map<QWidget*, int> start;
    for (QWidget* w : s.SPSymbols->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) start[w] = w->x();
    // A member that disappears when its group collapses is armed on purpose, to show that a tool
    // with a hidden button does not stay active.
    ClickSymbol("CBFortissimo", 6);
    ASSERT_TRUE(s.Down(s.CBFortissimo));

    // Collapsing the dynamics moves sections 1 to 8 left by 156 and arms Point.
    ClickSymbol("CBDinamics");
    EXPECT_TRUE(s.Collapsed(s.CBDinamics));
    EXPECT_TRUE(s.IsPointDown());
    EXPECT_FALSE(s.Down(s.CBFortissimo));
    EXPECT_TRUE(W("CBFortissimo")->isHidden());
    EXPECT_FALSE(W("CBForte")->isHidden());
    for (const auto& [w, x] : start) {
        // Section 0 keeps its place and later ones move: a control at x = 400 goes to 244. A
        // negative section marks a control outside this scheme, which is left out of the check.
        const int section = TFSymbols::Section(w);
        if (section < 0) continue;
        EXPECT_EQ(w->x(), section > 0 ? x - 156 : x) << w->objectName().toStdString();
    }
    // True is stored for a collapsed group. The default passed is the opposite of the value
    // expected, here and after expanding, so a missing key would fail both checks.
    EXPECT_TRUE(Ini().ReadBool("FSymbols", "ExDinamics", false));

    // Expanding leaves the tool alone and restores every place.
    ClickSymbol("CBTrill", 6);
    ClickSymbol("CBDinamics");
    EXPECT_FALSE(s.Collapsed(s.CBDinamics));
    EXPECT_TRUE(s.Down(s.CBTrill));
    EXPECT_FALSE(W("CBFortissimo")->isHidden());
    for (const auto& [w, x] : start) EXPECT_EQ(w->x(), x) << w->objectName().toStdString();
    EXPECT_FALSE(Ini().ReadBool("FSymbols", "ExDinamics", true));

    // Groups stored collapsed are collapsed at the next start.
    ClickSymbol("CBBends");
    ClickSymbol("CBAccepts");
    // A second palette built now starts from the stored state alone, with no click made on it.
    TFSymbols again;
    EXPECT_TRUE(again.Collapsed(again.CBBends));
    EXPECT_TRUE(again.Collapsed(again.CBAccepts));
    EXPECT_FALSE(again.Collapsed(again.CBTrills));
    auto at = [](QWidget& Form, const char* Name) { return Form.findChild<QWidget*>(Name); };
    EXPECT_TRUE(at(again, "CBTenutoWedge1")->isHidden());
    // The live palette reached its places through clicks, the new one through its start-up; both
    // must arrive at the same positions.
    EXPECT_EQ(at(again, "CBPedalDown")->x(), W("CBPedalDown")->x());
    EXPECT_EQ(at(again, "CBPreBend")->x(), W("CBPreBend")->x());
    EXPECT_TRUE(again.IsPointDown());
}

TEST_F(SymbolsPalette, SettingsAndLevel)
{
    TFSymbols& s = Symbols();
    EXPECT_EQ(s.Level(), -140);
    EXPECT_EQ(s.InputMode(), TFPalette::imMultiple);
    // The rehearsal style byte: kind + 1, border kind, border width.
    struct {
        // The byte is (kind + 1) * 64 + border kind * 4 + width. Kind 0, border 1 and width 1 give
        // 64 + 4 + 1 = 0x45. Border 15 and width 3 fill their bits completely without spilling
        // into the kind: 64 + 60 + 3 = 0x7F.
        int Kind, Border, Width, Byte;
    } flags[] = {{0, 1, 1, 0x45}, {1, 2, 1, 0x89}, {1, 0, 3, 0x83}, {0, 15, 3, 0x7F}};
    for (const auto& f : flags) {
        s.RehearsalMarkKind = f.Kind, s.RehearsalMarkBorderKind = f.Border, s.RehearsalMarkBorderWidth = f.Width;
        EXPECT_EQ(s.RehearsalMarkFlags(), f.Byte);
    }

    // A level set in a view reaches the Symbols palette, and survives a restart.
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    // Goes through the main window, which passes the level to the palette of the active tool page.
    // The page must therefore be chosen first.
    Main->SetToolLevel(-200);
    EXPECT_EQ(s.Level(), -200);
    EXPECT_EQ(Ini().ReadInteger("Symbols", "Level", 0), -200);
    // While the Design page is active the level is the Design palette's, not this one's.
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpDesign]);
    Main->SetToolLevel(-80);
    EXPECT_EQ(s.Level(), -200);

    // ResetTool shows Multiple and keeps the stored mode; a stored mode out of range is single.
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    ClickSymbol("CBMultiplySymbols");
    ASSERT_EQ(s.InputMode(), TFPalette::imQuick);
    s.ResetTool();
    EXPECT_EQ(s.InputMode(), TFPalette::imMultiple);
    // The stored value is still 2, the quick mode chosen before: the reset changes what is shown,
    // not what is remembered.
    EXPECT_EQ(Ini().ReadInteger("Symbols", "SymbolsRegime", -1), 2);
    // 7 is no valid mode. It is written directly, past the palette, because only a newly built
    // palette reads it.
    Ini().WriteInteger("Symbols", "SymbolsRegime", 7);
    Ini().WriteInteger("Symbols", "RehearsalMarkBorderKind", 2);
    Ini().WriteInteger("Symbols", "NumberStyle", 3);
    TFSymbols again;
    EXPECT_EQ(again.InputMode(), TFPalette::imSingle);
    // The out-of-range mode spoils nothing else: level, border kind and number style are read as
    // they were stored.
    EXPECT_EQ(again.Level(), -200);
    EXPECT_EQ(again.RehearsalMarkBorderKind, 2);
    EXPECT_EQ(again.NumberStyle, 3);
}

TEST_F(SymbolsPalette, PaletteAndPopupPictures)
{
    TFSymbols& s = Symbols();
    Main->resize(1100, 700);
    Main->show();
    Main->SetToolsHeight(140);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    ClickSymbol("CBForte", 6);
    const QImage palette = s.PClient->grab().toImage();
    EXPECT_GE(palette.width(), 800);
    EXPECT_GE(palette.height(), 58);
    EXPECT_TRUE(palette.save(QString::fromStdString((DialogTest::OutputFolder() / "symbols-palette.png").string())));
    // Every face with a character, caption or picture shows ink, also those scrolled out of sight.
    for (const char* name :
         {"CBMeasureNumber", "CBRehearsal", "CBBeginCoda", "CBDaCapo", "CBOttavaUp", "CBForte", "CBPiano", "CBSegno",
          "CBZero", "CBHammerOn", "CBPreBend", "CB1String", "CBTrill", "CBTenutoWedge1", "CBPedalDown", "CBBowUp"}) {
        // Each button is drawn into its own image, so the result does not depend on whether it is
        // scrolled into view.
        const QImage face = W(name)->grab().toImage();
        int ink = 0;
        // The outer 3 pixels are left out, so a dark frame does not count as ink and a blank face
        // is not taken for a drawn one.
        for (int y = 3; y < face.height() - 3; ++y)
            for (int x = 3; x < face.width() - 3; ++x) ink += qGray(face.pixel(x, y)) < 100;
        EXPECT_GT(ink, 8) << name;
    }
}

} // namespace

} // namespace SymbolsPaletteTestCases
