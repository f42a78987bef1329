// A palette tool clicked on an element that stands off its own staff, nearer
// another staff's lines: whatever the palette puts in is drawn at the click,
// in the staff the cursor stands on after the click.
#include "PaletteTestSupport.h"

#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "libraries/SymbolDescription.h"
#include "palettes/Expanded.h"
#include "palettes/Symbols.h"
#include "palettes/Terms.h"
#include "platform/Geometry.h"
#include "platform/IniFile.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/TermList.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace ItemClickPlacementTestCases {

namespace {

// One test arms a palette tool, clicks it on the middle of a forte's ink and checks that a single
// new item is drawn near that point, under the expected owner. Sets of item pointers taken before
// and after the click show what was added and where. Placed then finds the new item in the layout,
// and the window turns its box into client pixels. Each case is undone before the next, so all of
// them click the same point on the same forte.
class ItemClickPlacement : public TPaletteFixture {
protected:
    void Sheet(int Page) { Main->PCTools->SetActivePage(Main->ToolSheets[Page]); }
    TFTerms& Terms() { return *dynamic_cast<TFTerms*>(Main->Palettes[TFProgramModule::tpTerms]); }
    // Every item of a part's measures; past the last part, of the piece's columns.
    static std::set<const TCvItem*> Items(const TCvPiece& Piece, int Part)
    {
        std::set<const TCvItem*> found;
        if (Part >= Piece.PartCount()) {
            for (const TCvColumn* c : Piece.Columns())
                for (const TCvItem* item : c->Items()) found.insert(item);
            return found;
        }
        for (const TCvMeasure* m : Piece.GetPart(Part)->Measures())
            for (const TCvItem* item : m->Items()) found.insert(item);
        return found;
    }
    // The placed element of an item itself (not its stem or lines), nil when none.
    static PCvCalcItem Placed(TCvScore& Score, const TCvItem* Item)
    {
        // Walks pages, systems and measure layouts. Only the first SystemCount and CalcCount
        // entries are read, and an empty measure slot is skipped. The result points into the
        // layout's own storage, so callers look it up again after an edit instead of keeping it.
        for (const auto& page : Score.PageRecords())
            for (int s = 0; s < page->SystemCount; ++s)
                for (TCvMeasureLayout* m : page->Systems[static_cast<size_t>(s)]->Measures)
                    for (int i = 0; m && i < m->CalcCount; ++i) {
                        TCvCalcItem& e = m->CalcItems[static_cast<size_t>(i)];
                        if (e.Item == Item && e.Role == prItem) return &e;
                    }
        return nullptr;
    }
};

TEST_F(ItemClickPlacement, WhatAToolPutsInOnAnElementIsDrawnWhereItWasClicked)
{
    {
        // The inner block destroys the file object before LoadTerms runs. The list then holds a
        // single term, the one the "term" case takes as Items(0).
        TIniFile file(TECTermList::DefaultFileName());
        file.WriteInteger("Terms", "TermMax", 1);
        file.WriteString("Terms", "Term0", "dolce,0,0,0,");
    }
    Terms().LoadTerms();
    // The buttons are rebuilt after loading, because the "term" case asks for the button that
    // belongs to the loaded term.
    Terms().RebuildButtons(1024);
    TFExpanded& expanded = *Main->Expanded();
    {
        // The symbol is built in memory with one line item, and Loaded is set by hand. The "user
        // symbol" case later reaches it as Library.front().
        auto box = std::make_unique<TCvSymbolDescription>();
        box->Name = "Box";
        box->Group = "Shapes";
        box->FileName = "box";
        box->Width = box->Height = 80;
        TCvItem* line = CvEditor::CreateItem(ikLine, box.get());
        line->PutI16(LineBlock::Y1, 80);
        line->PutI16(LineBlock::X2, 80);
        line->PutU8(LineBlock::Width, 8);
        box->AddItem(line);
        box->Loaded = true;
        expanded.AddSymbol(std::move(box));
    }
    // The window gets its size and is shown before anything is measured, since every click and
    // drawn box below is in client pixels.
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = NewDocument(1);
    TCvScore& score = editor.CvScore;
    TCvWindow& view = editor.CvWindow();
    TCvPiece& piece = *score.GetPiece(0);
    ASSERT_EQ(piece.PartCount(), 2);
    // Fills two measures of four quarters in both parts. For k = 6 the note goes to measure 1 at
    // position 256, and k = 7 wraps the step back to 0.
    for (int p = 0; p < 2; ++p) {
        view.FCursorPart = p;
        for (int k = 0; k < 8; ++k) {
            view.SetCursorMeasure(k / 4, k % 4 * 128, false);
            score.InsertNote(4, k % 7, 128, nullptr, 0, 0, false);
        }
    }
    auto click = [&](TPoint P) {
        view.MouseDown(mbLeft, 0, P.X, P.Y);
        view.MouseUp(mbLeft, 0, P.X, P.Y);
    };
    auto symbols = [&](const char* Name) { PaletteTest::Click(*Main->Symbols()->PClient, Name, 6); };
    const TCvMeasureLayout& first = *piece.MeasureLayouts.at(0);
    const TCvLayoutPage& page = *first.System->Page;
    const TCvLayoutRow& upper = *page.Rows.at(first.System->FirstRow);
    const TCvLayoutRow& lower = *page.Rows.at(first.System->FirstRow + 1);
    // Confirms that the second row of the system belongs to the second part. The gap below would
    // otherwise not lie between the two staves the test is about.
    ASSERT_EQ(lower.Staff->Part()->Index, 1);
    const int gap = lower.TopLine - upper.BottomLine;
    // Four spaces lie between the first and the last staff line, hence the division by 4.
    const int space = (upper.LastLine - upper.FirstLine) / 4; // a line space, 1/8 layout units
    // The forte is clicked a third of the gap above the lower staff. With a gap of 120 that is 40
    // units above it, and this must exceed a line space to stay clear of the staff.
    ASSERT_GT(gap / 3, space);

    // The flute's forte, drawn below the flute nearer the oboe's lines.
    Sheet(TFProgramModule::tpSymbols);
    symbols("CBPointSymbols");
    symbols("CBForte");
    click(view.ElementPointToClient(nullptr, {first.SlotX(128), lower.TopLine - gap / 3}, 0));
    symbols("CBPointSymbols");
    // The forte's ink, in client pixels; an undo may give the forte a new item.
    auto forteInk = [&](TRect& Ink) {
        const TCvItem* forte = nullptr;
        for (const TCvItem* item : Items(piece, 0))
            if (item->Kind() == 110 && item->GetU8(MarkBlock::Value) == 6) forte = item;
        ASSERT_NE(forte, nullptr);
        const PCvCalcItem f = Placed(score, forte);
        ASSERT_NE(f, nullptr);
        Ink = view.ElementToClientRect(f, f->Box, 0);
    };
    TRect ink;
    ASSERT_NO_FATAL_FAILURE(forteInk(ink));
    const TPoint at{(ink.Left + ink.Right) / 2, (ink.Top + ink.Bottom) / 2};
    // Nearer the oboe's lines than the flute's.
    const TRect rows = view.ElementToClientRect(nullptr, Rect(0, upper.BottomLine, 0, lower.TopLine), 0);
    ASSERT_GT(at.Y, (rows.Top + rows.Bottom) / 2);
    // Two line spaces converted to pixels, so the allowed distance follows the scale of the view.
    const int tolerance = view.ElementToClientRect(nullptr, Rect(0, 0, 0, 2 * space), 0).Height();

    // The cursor goes to the clicked forte's staff, and what goes in with it;
    // a term stands over the notes of the staff below it. Owner 2: the columns.
    const struct {
        const char* Road;
        int Sheet;
        std::function<void()> Arm;
        int Cursor, Owner;
    } roads[] = {
        {"crescendo", TFProgramModule::tpSymbols, [&] { symbols("CBCrechendo"); }, 0, 0},
        {"trill", TFProgramModule::tpSymbols, [&] { symbols("CBTrill"); }, 0, 0},
        {"rehearsal mark", TFProgramModule::tpSymbols, [&] { symbols("CBRehearsal"); }, 0, 2},
        {"user symbol", TFProgramModule::tpExpanded,
         [&] { ButtonProbe::Click(expanded.SymbolButton(expanded.Library.front().get())); }, 0, 0},
        {"term", TFProgramModule::tpTerms,
         [&] { ButtonProbe::Click(Terms().TermButton(&Terms().Library()->Items(0))); }, 1, 1},
        {"note", TFProgramModule::tpNotes, [&] { Click("CBNote4", 6); }, 0, 0},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.Road);
        Sheet(r.Sheet);
        r.Arm();
        // Proves the button armed a tool, so that a missing item further down can be blamed on the
        // click.
        ASSERT_NE(view.FInsertKind, 0);
        const std::set<const TCvItem*> before[] = {Items(piece, 0), Items(piece, 1), Items(piece, 2)};
        const int undo = score.GetUndoCount();
        click(at);
        // Exactly one step may be recorded, because the single Undo at the end of the loop has to
        // take back the whole insertion.
        ASSERT_EQ(score.GetUndoCount(), undo + 1);
        // The one item added, in the staff the cursor stands on.
        const TCvItem* added = nullptr;
        int part = -1;
        for (int p = 0; p < 3; ++p)
            for (const TCvItem* item : Items(piece, p))
                if (!before[p].count(item)) {
                    // Fails on a second new item, since added is then already set.
                    EXPECT_EQ(added, nullptr);
                    added = item;
                    part = p;
                }
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(part, r.Owner);
        EXPECT_EQ(view.FCursorPart, r.Cursor);
        const PCvCalcItem e = Placed(score, added);
        ASSERT_NE(e, nullptr);
        const TRect drawn = view.ElementToClientRect(e, e->Box, 0);
        // Vertical distance from the click to the drawn box, 0 when the click is inside it. For a
        // box from 100 to 120 and a click at 130 the values are -30, 10 and 0, so off is 10.
        const int off = std::max({drawn.Top - at.Y, at.Y - drawn.Bottom, 0});
        EXPECT_LE(off, tolerance) << "drawn " << drawn.Top << ".." << drawn.Bottom << ", clicked at " << at.Y
                                  << ", in part " << part;
        score.Undo(1);
        TRect again;
        ASSERT_NO_FATAL_FAILURE(forteInk(again));
        // The point at is computed once, before the loop. The next case is only valid if undo puts
        // the forte's ink back exactly where it was.
        ASSERT_EQ(again, ink);
    }
}

} // namespace

} // namespace ItemClickPlacementTestCases
