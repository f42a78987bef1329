/*
 * Tests of the dialog that picks staves to hide or show when empty, run against a score taken from
 * the main module's wizard document. The tests fill a dialog with SetScore, read its tree back as
 * a flat list through StaffNodes and press its buttons by calling handlers or clicking. Results
 * are then read from the piece's HideEmptyRows, where bit 0 of a row's entry is the hide flag, and
 * from the score's undo list. Settings, language and view style have to be in place before the
 * dialog that should reflect them is created or filled.
 */
#include "DialogFixture.h"
#include "ScoreDocument.h"
#include "WindowLanguage.h"

#include "controls/Action.h"
#include "controls/ECPropertyView.h"
#include "dialogs/EmptyStaffs.h"
#include "score/model/LayoutPage.h"
#include "score/model/ScoreView.h"
#include "score/model/TimbreNames.h"
#include "score/model/UndoStep.h"

#include <QPushButton>

using namespace DialogTest;

namespace EmptyStaffsTestCases {

namespace {

class EmptyStaves : public TDialogFixture {};

// A copy of one staff line's state, so a list taken earlier keeps its old check marks after the
// dialog changes. Row is -1 when the tree node carries no layout row.
struct TStaffNode {
    std::string Part, Staff;
    bool Checked, Enabled;
    int Row;
};

// Walks parts in tree order and the staves inside each, so entry 0 is the first staff of the first
// part that has any. A part without staves leaves no entry.
std::vector<TStaffNode> StaffNodes(const TFEmptyStaffs& Dialog)
{
    std::vector<TStaffNode> nodes;
    for (int i = 0; i < Dialog.PVTracks->GetNodeCount(); ++i) {
        const TECPropertyNode* part = Dialog.PVTracks->GetNode(i);
        for (int s = 0; s < part->GetCount(); ++s) {
            const TECPropertyNode* staff = part->GetItem(s);
            const auto* row = static_cast<const TCvLayoutRow*>(staff->Data());
            nodes.push_back({part->Caption(), staff->Caption(), staff->GetValue(0).AsBoolean(), staff->Enabled(),
                             row ? row->RowNumber : -1});
        }
    }
    return nodes;
}

TEST_F(EmptyStaves, HidingTwoStavesIsOneStepThatUndoesBoth)
{
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    TCvPiece* piece = score.GetPiece(0);
    // The count before the dialog acts is also the index of the step it will add: with 3 steps
    // before, the new one is number 3 and the count becomes 4.
    const int steps = score.GetUndoCount();
    TFEmptyStaffs d;
    d.SetScore(&score);
    d.SetShow(1);
    const std::vector<TStaffNode> nodes = StaffNodes(d);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].Staff, "Staff 1");
    EXPECT_TRUE(nodes[0].Checked); // the cursor's staff
    EXPECT_FALSE(nodes[1].Checked);
    EXPECT_TRUE(nodes[0].Enabled);
    // Two different rows are needed, or the flag checks below would test one entry twice.
    EXPECT_NE(nodes[0].Row, nodes[1].Row);
    EXPECT_TRUE(SavePicture(d, "empty-staves.png"));

    d.BBAllClick();
    // The tree is read afresh here, since the earlier list still holds the marks from before the
    // click.
    for (const TStaffNode& n : StaffNodes(d)) EXPECT_TRUE(n.Checked);
    d.BBOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_EQ(score.GetUndoStep(steps)->Kind, ukSpacing);
    for (const TStaffNode& n : nodes) {
        // The cast turns a Row of -1 into a huge number, so a staff without a row stops the test
        // here instead of indexing outside the list.
        ASSERT_LT(static_cast<size_t>(n.Row), piece->HideEmptyRows.size());
        EXPECT_EQ(piece->HideEmptyRows[static_cast<size_t>(n.Row)] & 1, 1) << n.Row;
    }
    score.Undo(1);
    // Undo may leave the list shorter than the row number; a row without an entry counts as not
    // hidden.
    for (const TStaffNode& n : nodes)
        if (static_cast<size_t>(n.Row) < piece->HideEmptyRows.size())
            EXPECT_EQ(piece->HideEmptyRows[static_cast<size_t>(n.Row)] & 1, 0) << n.Row;

    // "Clear" and "Show": nothing checked, a step that changes nothing.
    TFEmptyStaffs show;
    show.SetScore(&score);
    show.BBClearClick();
    for (const TStaffNode& n : StaffNodes(show)) EXPECT_FALSE(n.Checked);
}

// The dialog opens in the loaded language and follows a change of it; its
// staves and a nameless drum part are named in the language loaded when it is filled.
TEST_F(EmptyStaves, ItsTextsStandInTheChosenLanguage)
{
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    TCvPart& part = *score.GetPiece(0)->GetPart(0);
    // With no name of its own and channel 9, the zero-based MIDI percussion channel, the part has
    // to be labelled with the language's word for drums.
    part.SetName("");
    part.SetChannel(9);
    TECLanguage& engine = *main.LMain;
    engine.LoadLanguage("DEU");
    TFEmptyStaffs d;
    d.SetScore(&score);
    const std::vector<TStaffNode> nodes = StaffNodes(d);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].Part, "Schlagzeug");
    EXPECT_EQ(nodes[0].Staff, "System 1");
    WindowLanguage::ExpectTexts(engine, d, *d.FLEmptyStaffs,
                                {{"DEU",
                                  {{"Caption", "Bitte Notensysteme w\u00e4hlen!"},
                                   {"PVTracks.Columns[1].Hint", "Aus-/Einblenden"},
                                   {"BBAll.Caption", "Alle"}}},
                                 {"RUS",
                                  {{"PVTracks.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"},
                                   {"BBClear.Caption", "\u0421\u043d\u044f\u0442\u044c"}}},
                                 {"ENU",
                                  {{"Caption", "Select staves please!"},
                                   {"PVTracks.Columns[0].Caption", "Name"},
                                   {"PVTracks.Columns[1].Hint", "Hide/Show"}}}});
    TFEmptyStaffs english;
    english.SetScore(&score);
    // The English word depends on ENU being the last language in the list above; reordering that
    // list could change what is expected here.
    EXPECT_EQ(StaffNodes(english)[0].Part, "Drums");
}

TEST_F(EmptyStaves, ThePartViewListsTheShownPartOnly)
{
    TFProgramModule main;
    TFFileEditor* document = WizardDocument(main);
    TCvScore& score = document->CvScore;
    // The cursor part is zero-based, so 1 is the second part, the same one GetPart(1) names below.
    // It is set before the switch to part view and the new layout.
    score.ActiveWindow()->FCursorPart = 1;
    score.SetViewStyle(vsPart);
    score.Recalculate(0);
    TFEmptyStaffs d;
    d.SetScore(&score);
    const std::vector<TStaffNode> nodes = StaffNodes(d);
    ASSERT_EQ(nodes.size(), 1u);
    // Counted apart from the staves, because a listed part without staves would not show up in
    // StaffNodes.
    EXPECT_EQ(d.PVTracks->GetNodeCount(), 1);
    EXPECT_TRUE(nodes[0].Checked);
    // The expected label comes from the score itself: the part's name, or the timbre name of its
    // instrument if the name is empty.
    EXPECT_EQ(nodes[0].Part,
              score.GetPiece(0)->GetPart(1)->Name().empty()
                  ? CvTypes::TimbreName(score.GetPiece(0)->GetPart(1)->Instrument())
                  : score.GetPiece(0)->GetPart(1)->Name());
}

// The dialog opens where it was last closed: left and top of its place.
TEST_F(EmptyStaves, TheDialogOpensWhereItWasClosed)
{
    // Stored before the dialog is constructed, as the position is checked right after. Only the
    // first two numbers are expected to count; 900 by 700 must not become the size.
    Ini().WriteString("FEmptyStaffs", "Bounds", "57,63,900,700");
    TFEmptyStaffs d;
    EXPECT_EQ(d.pos(), QPoint(57, 63));
    EXPECT_NE(d.size(), QSize(900, 700));
}

TEST_F(EmptyStaves, TheCommandsOpenTheDialogInTheirMode)
{
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    TCvPiece* piece = score.GetPiece(0);
    // The handler is set up before the command runs, so that it can press Ok once the dialog
    // shows. No box is touched, so the command works on the staves checked at opening.
    WhenShown<TFEmptyStaffs>([](TFEmptyStaffs& d) { d.BBOk->click(); });
    main.Action("AHideEmptyStaves")->Execute();
    ASSERT_FALSE(piece->HideEmptyRows.empty());
    const uint8_t hidden = piece->HideEmptyRows[0];
    EXPECT_EQ(hidden & 1, 1);
    WhenShown<TFEmptyStaffs>([](TFEmptyStaffs& d) { d.BBOk->click(); });
    main.Action("AShowEmptyStaves")->Execute();
    // The same entry that was just seen with its flag set must now have it cleared.
    EXPECT_EQ(piece->HideEmptyRows[0] & 1, 0);
}

} // namespace

} // namespace EmptyStaffsTestCases
