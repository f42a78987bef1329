// The viewer lays scores out exactly as the editor does, but carries no
// selection across a relayout and records no undo steps.

#include "score/layout/LayoutDump.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/items/PageMark.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace ViewerLayoutTestCases {

namespace {

// Lays out scores with the viewer flag on and off and compares the results: page and piece dumps
// for whole files, state bits and the view's selection for single items. In the editor a layout
// uses up an item's mark, selecting the object if a view is attached; in the viewer the mark stays
// and nothing is selected. Views are detached from their scores before either goes away.
std::string DumpAll(TCvScore& Score)
{
    std::string all = DumpPages(Score);
    for (int p = 0; p < Score.PieceCount(); ++p) all += DumpPiece(*Score.GetPiece(p));
    return all;
}

// A score of three pages with design objects to place.
struct TObjects : TLayoutScore {
    TObjects()
    {
        for (int m = 0; m < 30; ++m) Rest(m, 0, 512);
    }
    // Kind 215 keeps its page number in a field of its own; the other kinds take it at offset 8,
    // along with values at offsets 4 and 6 that 215 is not given.
    TCvItem* Object(uint8_t Kind, int Page)
    {
        TCvItem* item = CvEditor::CreateItem(Kind, &Score);
        item->PutU16(Kind == 215 ? PageMarkBlock::Page : 8, static_cast<uint16_t>(Page));
        if (Kind != 215) {
            item->PutU16(4, 400);
            item->PutU16(6, 100);
        }
        return item;
    }
};

} // namespace

TEST(ViewerLayout, SameScoresGiveTheSamePagesAsTheEditor)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    TCodeMetricsScope metrics;
    const char* files[] = {"musicxml/43a-PianoStaff.xml",
                           "musicxml/45b-RepeatWithAlternatives.xml",
                           "musicxml/33c-Spanners-Slurs.xml",
                           "musicxml/41c-StaffGroups.xml",
                           "musicxml/21d-Chords-SchubertStabatMater.xml",
                           "midi/test-c-major-scale.mid"};
    for (const char* name : files) {
        const auto path = CvTest::CorpusFolder() / name;
        // A single file missing from a corpus that is there counts as a failure, but the remaining
        // files are still compared.
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "missing fixture " << path;
            continue;
        }
        TCvScore editor, viewer;
        // Set before loading, so the layout made by the load already runs in viewer mode.
        viewer.Viewer = true;
        TCvWindow editorView, viewerView;
        editorView.SetScore(&editor);
        viewerView.SetScore(&viewer);
        editor.LoadFromFile(path.string());
        viewer.LoadFromFile(path.string());
        // Two empty dumps would be equal, so there must be pages to compare.
        ASSERT_GT(editor.PageRecords().size(), 0u) << name;
        EXPECT_EQ(DumpAll(viewer), DumpAll(editor)) << name;
        // Loading leaves no undo history in the viewer.
        EXPECT_EQ(viewer.GetUndoCount(), 0) << name;
        editorView.SetScore(nullptr);
        viewerView.SetScore(nullptr);
    }
}

TEST(ViewerLayout, MarkedItemsKeepTheirMarkAndAreNeverSelected)
{
    TLayoutScore t;
    t.Score.Viewer = true;
    TCvNote* note = t.Note(0, 0, 128, 35);
    note->SetState(isSelectAfterLayout | 0x01);
    TCvWindow view;
    view.SetScore(&t.Score);
    // Repeated, because a mark used up or altered by one layout would only show in the state
    // afterwards or in the next round.
    for (int round = 0; round < 3; ++round) {
        t.Format();
        EXPECT_EQ(note->State(), isSelectAfterLayout | 0x01) << round;
    }
    EXPECT_TRUE(view.SelectionList().empty());
    // Without an active window the mark must survive just the same.
    t.Score.SetActiveWindow(nullptr);
    t.Format();
    EXPECT_EQ(note->State(), isSelectAfterLayout | 0x01);
    view.SetScore(nullptr);
}

TEST(ViewerLayout, DesignObjectSelectionStateInEditorAndViewer)
{
    // State is set before the layout; After is the state expected once it has run, and Selected
    // the number of objects the view then holds.
    struct TCase {
        bool Viewer;
        bool WithView;
        uint8_t Kind;
        uint8_t State;
        uint8_t After;
        size_t Selected;
    };
    // In the editor 0x10 is cleared and selects one object, or none without a view; 0x01 alone is
    // cleared and selects nothing. In the viewer even 0x11 comes back as 0x11.
    const TCase cases[] = {
        {true, true, 200, 0x10, 0x10, 0}, {true, false, 203, 0x10, 0x10, 0}, {true, true, 202, 0x11, 0x11, 0},
        {false, true, 200, 0x10, 0, 1},   {false, false, 200, 0x10, 0, 0},   {false, true, 203, 0x01, 0, 0},
        {false, true, 205, 0x10, 0, 1},   {false, true, 215, 0x10, 0, 1},    {true, true, 215, 0x10, 0x10, 0},
    };
    for (const TCase& c : cases) {
        TObjects t;
        t.Score.Viewer = c.Viewer;
        TCvWindow view;
        if (c.WithView) view.SetScore(&t.Score);
        TCvItem* object = t.Object(c.Kind, 1);
        object->SetState(c.State);
        t.Format();
        const std::string what = std::string(c.Viewer ? "viewer" : "editor") + " kind " + std::to_string(c.Kind) +
            " state " + std::to_string(c.State) + (c.WithView ? " with view" : "");
        EXPECT_EQ(object->State(), c.After) << what;
        EXPECT_EQ(view.FSelectedObjects.size(), c.Selected) << what;
        // A second layout must not list the object twice: in the editor its state is 0 by now, and
        // the count stays at 1.
        t.Format();
        EXPECT_EQ(view.FSelectedObjects.size(), c.Selected) << what << ", second layout";
        if (c.WithView) view.SetScore(nullptr);
    }
}

} // namespace ViewerLayoutTestCases
