// Design objects placed on the cursor page in page order, the musical
// insertion, objects put on every page or on one, and the drawing order of
// the selected objects; each one undo step.

#include "platform/Keys.h"
#include "platform/OleContainer.h"
#include "score/input/InputFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Routins.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DesignObjectsTestCases {

namespace {

// Three pages of rests shown in a view, with design objects made at will.
struct TDesignScore : TViewedLayout {
    // Raised by each OnChanged call. Tests set it to 0 after their preparations, so that it counts
    // the operation alone.
    int ChangedCount = 0;

    TDesignScore() : TViewedLayout(2, 1)
    {
        for (int m = 0; m < 200; ++m) {
            Rest(m, 0, 512);
            Rest(m, 0, 512, 0x10);
        }
        Score.MaxUndo = 100;
        // The handler holds the address of this object, so a fixture must stay where it was built;
        // a copy would go on counting in the first one.
        Score.OnChanged = [this](TObject*) { ++ChangedCount; };
        Lay();
        // Tests put the cursor on page index 2 and rely on the rests filling at least three pages.
        EXPECT_GE(Score.PageCount, 3);
    }
    // The cursor on the first measure of a page.
    void CursorOnPage(int P)
    {
        // P counts from 0, while the page number stored in an object counts from 1 and uses 0 for
        // every page: CursorOnPage(1) makes new objects land on page 2. The first measure is read
        // from the page record, so the score must have been laid out, as the constructor does.
        View.FCursorMeasure = Page(P).FirstMeasure;
        View.FCursorPage = P;
    }
    // An object of a kind on a page (0 = every page), appended to Owner's list.
    TCvItem* Object(uint8_t Kind, int Page, TCvItemOwner* Owner = nullptr)
    {
        TCvItem* item = CvEditor::CreateItem(Kind, Owner ? Owner : &Score);
        // A mark of kind 215 is made a date here, because a page number is always kept on every
        // page. Tests that want a page number set the field back to 0.
        if (Kind == 215) item->PutU8(PageMarkBlock::IsDate, 1);
        CvRoutins::SetGraphicPage(*item, static_cast<uint16_t>(Page));
        return item;
    }
    // In list order, so together with the order of the items it shows whether the page groups are
    // still in sequence.
    std::vector<uint16_t> Pages(const TCvItemListOwner& List) const
    {
        std::vector<uint16_t> pages;
        for (const TCvItem* item : List.Items()) pages.push_back(CvRoutins::GetGraphicPage(*item));
        return pages;
    }
    // The first placed element of an item on any page.
    PCvCalcItem Placed(const TCvItem* Item)
    {
        // Reads only as far as the page count and each page's item count, since records beyond
        // them may be left over from an earlier layout. An object on every page has several
        // elements and the one on the lowest page is returned. The pointer is good only until the
        // next layout.
        for (int p = 0; p < Score.PageCount; ++p) {
            const TCvLayoutPage& page = *Score.PageRecords()[p];
            for (int k = 0; k < page.PageItemCount; ++k)
                if (page.PageItems[k]->Item == Item) return page.PageItems[k].get();
        }
        return nullptr;
    }
    void Select(std::initializer_list<const TCvItem*> Items)
    {
        // The layout comes first so that the elements looked up below are current ones; elements
        // found earlier may stand for other objects afterwards.
        Lay();
        View.FSelectedObjects.clear();
        for (const TCvItem* item : Items) {
            PCvCalcItem e = Placed(item);
            // A failed assertion leaves only this helper, not the test that called it, which then
            // goes on with a shorter selection.
            ASSERT_NE(e, nullptr);
            View.FSelectedObjects.push_back(e);
        }
    }
    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
    // The undo count, the kind of the newest step and the bytes come back after undo and redo.
    void ExpectOneStep(uint8_t Kind, const std::vector<uint8_t>& Before)
    {
        // Must be called while the operation is the only step in the undo list. It leaves the
        // score in the redone state, and the undo and the redo each report a change, so a test
        // checks its ChangedCount before this call or adds two to it.
        ASSERT_EQ(Score.GetUndoCount(), 1);
        EXPECT_EQ(Score.GetUndoStep(0)->Kind, Kind);
        const std::vector<uint8_t> after = Saved();
        Score.Undo(1);
        EXPECT_EQ(Saved(), Before);
        Score.Redo(1);
        EXPECT_EQ(Saved(), after);
    }
};

// A container whose insert-object dialog gives what a test sets.
struct TFakeContainer : TOleContainer {
    // Static because the factory makes the containers itself and a test never gets hold of one.
    // The value outlives a test, so whoever sets it to false has to put it back.
    static inline bool Inserts = true;
    bool InsertObjectDialog() override { return Inserts; }
    // With the height of 90 this is the container's own size; the object stores eight times as
    // much, 960 by 720.
    int Width() const override { return 120; }
    int Height() const override { return 90; }
    std::vector<uint8_t> ObjectData() const override { return {1, 2, 3}; }
};

struct TFakeContainerScope {
    // Setting the factory returns the one before it, which the destructor puts back. The fake is
    // therefore gone at the end of the scope even when an assertion leaves the test early.
    TOleContainerFactory Previous =
        SetOleContainerFactory([] { return std::unique_ptr<TOleContainer>(new TFakeContainer); });
    ~TFakeContainerScope() { SetOleContainerFactory(Previous); }
};

// Each placing operation by name, at (X, Y) on the cursor page.
const std::map<std::string, std::function<void(TCvScore&)>>& Placers()
{
    // Built at the first call and then shared. The operations keep no state, so each can be run on
    // any score. Walking the map goes by name rather than in the order written here, with capitals
    // first: "OLE object" opens the round and "text" closes it.
    static const std::map<std::string, std::function<void(TCvScore&)>> placers = {
        {"text",
         [](TCvScore& s) {
             s.AddText(80, 80, {"One", "Two"}, "Arial", 12, 1, 0xFF, 0x10);
         }},
        {"line", [](TCvScore& s) { s.AddLine(10, 20, 300, 400, 2, 0xFF00, 1, 0x21); }},
        {"rectangle", [](TCvScore& s) { s.AddRectangle(203, 10, 20, 300, 400, 3, 0xFF, 2, 0xFF0000, 4); }},
        {"ellipse", [](TCvScore& s) { s.AddRectangle(204, 10, 20, 300, 400, 3, 0xFF, 2, 0xFF0000, 4); }},
        {"arc", [](TCvScore& s) { s.AddArc(205, 100, 50, 30, 20, 1, 0xFF, 0, 0xFF00, 1); }},
        {"pie", [](TCvScore& s) { s.AddArc(206, 100, 50, 30, 20, 1, 0xFF, 0, 0xFF00, 1); }},
        {"picture",
         [](TCvScore& s) {
             s.AddImage(10, 20, 300, 400, TCvGraphic{gcBitmap, {'B', 'M', 0, 0}}, true, false, true);
         }},
        {"OLE object", [](TCvScore& s) { s.AddOleObject(10, 20, 0, 40); }},
        {"date", [](TCvScore& s) { s.AddPageMark(1, 0x10, 0, 10, 20, "Arial", 10, 0, 0, 0); }},
        {"page number", [](TCvScore& s) { s.AddPageMark(0, 0x10, 5, 10, 20, "Arial", 10, 0, 0, 2); }},
    };
    return placers;
}

} // namespace

// The list starts with pages 0, 1 and 2. A line made on page 1 goes behind the last object of that
// page, to index 2, and a picture on page 3 goes to the end. Page marks go to the front of their
// group instead: a date on page 2 takes index 2 before the rectangle there, and a page number gets
// page 0 and index 0.
TEST(DesignObjects, NewObjectsGoToTheirPagesPlaceInTheList)
{
    struct TCase {
        const char* Placer;
        int CursorPage;
        // Where the new object is expected among the four; the page after it is the stored number,
        // one more than the cursor page except for a page number, which has 0.
        int Index;
        uint16_t Page;
        uint8_t UndoKind;
    };
    // The list holds objects of pages 0, 1 and 2.
    const TCase cases[] = {
        {"line", 0, 2, 1, 10},        {"line", 1, 3, 2, 10}, {"date", 1, 2, 2, 10},
        {"page number", 1, 0, 0, 10}, {"text", 0, 2, 1, 6},  {"picture", 2, 3, 3, 9},
        {"ellipse", 1, 3, 2, 10},     {"pie", 0, 2, 1, 10},  {"OLE object", 0, 2, 1, 10},
    };
    // Needed for the OLE object only, but installed around the whole loop, since the other
    // operations do not ask for a container.
    TFakeContainerScope fake;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Placer);
        TDesignScore t;
        t.Object(200, 0);
        t.Object(202, 1);
        t.Object(203, 2);
        t.CursorOnPage(c.CursorPage);
        t.Lay();
        // Taken after the layout and before the operation, so that the undo is measured against
        // exactly this state.
        const auto before = t.Saved();
        t.ChangedCount = 0;
        Placers().at(c.Placer)(t.Score);
        ASSERT_EQ(t.Score.ScoreItemCount(), 4);
        EXPECT_EQ(CvRoutins::GetGraphicPage(*t.Score.GetScoreItem(c.Index)), c.Page);
        EXPECT_EQ(t.ChangedCount, 1);
        // The test does not lay out again after the operation, so the element can be found only if
        // the operation did that itself.
        EXPECT_NE(t.Placed(t.Score.GetScoreItem(c.Index)), nullptr);
        // Comes last because the undo takes the object out again and both undo and redo add to the
        // change count.
        t.ExpectOneStep(c.UndoKind, before);
    }
}

// All the operations run on one score, and each object is then found by its kind. The arguments
// differ from one another where possible, so that a value stored in the wrong field shows.
TEST(DesignObjects, FieldsComeFromTheArguments)
{
    TFakeContainerScope fake;
    TDesignScore t;
    t.CursorOnPage(1);
    for (const auto& [name, place] : Placers()) place(t.Score);
    auto find = [&](uint8_t kind) {
        for (TCvItem* item : t.Score.ScoreItems())
            if (item->Kind() == kind) return item;
        // Reports the missing kind and hands back the first object instead of null, so the checks
        // that follow fail without reading through a null pointer.
        ADD_FAILURE() << "no item of kind " << int(kind);
        return t.Score.GetScoreItem(0);
    };

    const auto* text = static_cast<const TCvText*>(find(200));
    EXPECT_EQ(text->Lines(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(text->FontName(), "Arial");
    EXPECT_EQ(text->GetI16(TextBlock::X), 80);
    EXPECT_EQ(text->GetU8(TextBlock::FontSize), 12);
    EXPECT_EQ(text->GetU8(TextBlock::FontStyle), 1);
    EXPECT_EQ(text->GetI32(TextBlock::Color), 0xFF);
    EXPECT_EQ(text->GetU8(TextBlock::Flags), 0x10);

    const TCvItem* line = find(202);
    // For a line the third and fourth arguments are the end point itself, stored as given; for the
    // boxes below they are a width and a height.
    EXPECT_EQ(line->GetI16(LineBlock::X2), 300);
    EXPECT_EQ(line->GetI16(LineBlock::Y2), 400);
    EXPECT_EQ(line->GetU8(LineBlock::Arrows), 0x21);
    EXPECT_EQ(line->GetU8(LineBlock::Width), 2);
    EXPECT_EQ(line->GetI32(LineBlock::Color), 0xFF00);
    EXPECT_EQ(line->GetU8(LineBlock::PenStyle), 1);

    // Both kinds come from the same call and differ only in the kind number, so they share one
    // block layout and one set of checks.
    for (uint8_t kind : {203, 204}) {
        const TCvItem* box = find(kind);
        EXPECT_EQ(box->GetI16(RectangleBlock::Height), 400);
        EXPECT_EQ(box->GetU8(RectangleBlock::LineWidth), 3);
        EXPECT_EQ(box->GetU8(RectangleBlock::PenStyle), 2);
        EXPECT_EQ(box->GetI32(RectangleBlock::FillColor), 0xFF0000);
        EXPECT_EQ(box->GetU8(RectangleBlock::FillStyle), 4);
    }

    const TCvItem* arc = find(205);
    EXPECT_EQ(arc->GetI16(ArcBlock::StartX), 100);
    EXPECT_EQ(arc->GetI16(ArcBlock::StartY), 50);
    // An arc is given by a corner and a size but stored by two points: 100 + 30 = 130 and 50 + 20
    // = 70.
    EXPECT_EQ(arc->GetI16(ArcBlock::EndX), 130);
    EXPECT_EQ(arc->GetI16(ArcBlock::EndY), 70);
    EXPECT_EQ(arc->GetU16(ArcBlock::Page), 2);
    EXPECT_EQ(arc->GetI32(ArcBlock::FillColor), 0xFF00);

    const auto* image = static_cast<const TCvImage*>(find(201));
    // The three switches were given as true, false, true, and two bits are set in the result: 0xA0
    // is 1010 0000.
    EXPECT_EQ(image->GetU8(ImageBlock::Flags), 0xA0);
    EXPECT_EQ(image->GraphicClass(), gcBitmap);
    EXPECT_EQ(image->GraphicData().size(), 4u);

    const auto* object = static_cast<const TCvOleObject*>(find(161));
    // The width was given as 0, so the height of 40 is ignored as well and the fake container's
    // 120 by 90 is used, times 8.
    EXPECT_EQ(object->GetI16(OleObjectBlock::Width), 960);
    EXPECT_EQ(object->GetI16(OleObjectBlock::Height), 720);
    EXPECT_EQ(object->ObjectData(), (std::vector<uint8_t>{1, 2, 3}));

    // Two marks share the kind 215, so find would see only the first; the date field tells them
    // apart. The date stands on the cursor's page 2, the page number on every page with its own
    // offset and alignment.
    for (const TCvItem* item : t.Score.ScoreItems()) {
        if (item->Kind() != 215) continue;
        const bool date = item->GetU8(PageMarkBlock::IsDate) == 1;
        EXPECT_EQ(item->GetU16(PageMarkBlock::Page), date ? 2 : 0);
        EXPECT_EQ(item->GetU16(PageMarkBlock::NumberOffset), date ? 0 : 2);
        EXPECT_EQ(item->GetU8(PageMarkBlock::Alignment), date ? 0 : 5);
        EXPECT_EQ(static_cast<const TCvPageMark*>(item)->Text(), "Arial");
    }
}

TEST(DesignObjects, ANewTextIsEnteredForEditing)
{
    TDesignScore t;
    t.CursorOnPage(1);
    t.Score.AddText(80, 80, {"Hi"}, "Arial", 12, 0, 0, 0);
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextElement->Item, t.Score.GetScoreItem(0));
    // Asks for the element anew, to show that the view edits the one in the present layout and not
    // one from before the text was added.
    EXPECT_EQ(t.Score.FindItemPlacement(t.Score.GetScoreItem(0), -1), t.View.FTextElement);
}

// One side given as 0 is enough to make both come from the container: 50 by 0 is stored as 960 by
// 720. A cancelled dialog adds nothing and is no error, while a system without containers throws.
TEST(DesignObjects, OleObjectsTakeTheirSizeOrAreRefused)
{
    struct TCase {
        bool Installed, Inserts;
        int16_t Width, Height;
        // Serves for the objects, the undo steps and the change calls alike: an insertion gives
        // one of each, a refusal none.
        int Count;
        int16_t StoredWidth, StoredHeight;
    };
    const TCase cases[] = {
        {true, true, 0, 40, 1, 960, 720}, {true, true, 50, 0, 1, 960, 720}, {true, true, 50, 40, 1, 50, 40},
        {true, false, 50, 40, 0, 0, 0},   {false, true, 50, 40, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Installed << c.Inserts << " " << c.Width << "x" << c.Height);
        // Null when no container is to be available, so the factory of the test program stays in
        // force for that case.
        std::unique_ptr<TFakeContainerScope> fake(c.Installed ? new TFakeContainerScope : nullptr);
        TFakeContainer::Inserts = c.Inserts;
        TDesignScore t;
        if (c.Installed) {
            t.Score.AddOleObject(10, 20, c.Width, c.Height);
        } else {
            // This system has no object embedding: the dialog says so.
            try {
                t.Score.AddOleObject(10, 20, c.Width, c.Height);
                ADD_FAILURE() << "no message";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), OleUnavailableMessage);
            }
        }
        // Put back before the assertion below, which may leave the test; otherwise a later test
        // would find the dialog still cancelling.
        TFakeContainer::Inserts = true;
        ASSERT_EQ(t.Score.ScoreItemCount(), c.Count);
        EXPECT_EQ(t.Score.GetUndoCount(), c.Count);
        EXPECT_EQ(t.ChangedCount, c.Count);
        // A refused insertion leaves no object whose size could be read.
        if (c.Count == 0) continue;
        EXPECT_EQ(t.Score.GetScoreItem(0)->GetI16(OleObjectBlock::Width), c.StoredWidth);
        EXPECT_EQ(t.Score.GetScoreItem(0)->GetI16(OleObjectBlock::Height), c.StoredHeight);
    }
}

// The target list depends on the view style: in part view the object joins the list of the
// cursor's part and the score's own list stays empty.
TEST(DesignObjects, InPartViewObjectsGoToTheActivePart)
{
    TFakeContainerScope fake;
    for (const auto& [name, place] : Placers()) {
        SCOPED_TRACE(name);
        TDesignScore t;
        t.Score.SetViewStyle(vsPart);
        place(t.Score);
        EXPECT_EQ(t.Part()->ItemCount(), 1);
        EXPECT_EQ(t.Score.ScoreItemCount(), 0);
        // Without an active part, or without a view, nothing happens.
        t.View.FCursorPart = 5;
        place(t.Score);
        // The cursor goes back to a valid part first, so that the missing view alone is what stops
        // the last call.
        t.View.FCursorPart = 0;
        t.View.SetScore(nullptr);
        place(t.Score);
        EXPECT_EQ(t.Part()->ItemCount(), 1);
        EXPECT_EQ(t.Score.GetUndoCount(), 1);
    }
}

// The insertion is no page object but a second piece with the least content that can be edited:
// one column, one part, one measure, one staff and one voice. Its page is stored counting from 1,
// so cursor page 1 gives 2.
TEST(DesignObjects, MusicalInsertionIsAPieceOfItsOwnOnTheCursorPage)
{
    TDesignScore t;
    t.CursorOnPage(1);
    const auto before = t.Saved();
    t.Score.AddMusicalInsertion(400, -80);
    ASSERT_EQ(t.Score.PieceCount(), 2);
    TCvPiece* piece = t.Score.GetPiece(1);
    EXPECT_EQ(piece->SeparatedStaves(), 1);
    EXPECT_EQ(piece->SeparatedX(), 400);
    EXPECT_EQ(piece->SeparatedY(), -80);
    EXPECT_EQ(piece->SeparatedPage(), 2);
    ASSERT_EQ(piece->ColumnCount(), 1);
    // 4 * 256 + 4, a 4/4 signature.
    EXPECT_EQ(piece->GetColumn(0)->TimeSignature(), 1028);
    ASSERT_EQ(piece->PartCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->MeasureCount(), 1);
    ASSERT_EQ(piece->GetPart(0)->StaffCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->GetStaff(0)->VoiceCount(), 1);
    // The cursor moves into the new piece, so what is entered next goes there and not into the
    // piece it was placed over.
    EXPECT_EQ(t.View.FCursorPiece, 1);
    t.ExpectOneStep(40, before);
}

// Moving onto every page puts an object at the head of the list, and moving back puts it behind
// the last object of the cursor's page. In both directions a selected page number keeps its page
// and its place among the others.
TEST(DesignObjects, SetObjectsPageToEveryPageAndBack)
{
    TDesignScore t;
    TCvItem* number = t.Object(215, 0);
    number->PutU8(PageMarkBlock::IsDate, 0);
    TCvItem* a = t.Object(200, 0);
    TCvItem* b = t.Object(202, 1);
    TCvItem* c = t.Object(203, 3);
    TCvItem* d = t.Object(205, 3);
    // The page number is selected too although it must not move, to show that it does not hinder
    // the object beside it.
    t.Select({c, number});
    t.CursorOnPage(2);
    const auto before = t.Saved();
    t.ChangedCount = 0;
    t.Score.SetObjectsPage(true);
    // Object c leaves its place before d and heads the list, because objects on every page come
    // before those of single pages.
    EXPECT_EQ(t.Score.ScoreItems(), (std::vector<TCvItem*>{c, number, a, b, d}));
    EXPECT_EQ(t.Pages(t.Score), (std::vector<uint16_t>{0, 0, 0, 1, 3}));
    EXPECT_EQ(t.ChangedCount, 1);
    t.ExpectOneStep(ukObjectOrder, before);

    // Already on every page: nothing at all.
    t.Select({t.Score.GetScoreItem(0)});
    t.Score.SetObjectsPage(true);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    // One call for the move, one for its undo and one for its redo; the second SetObjectsPage adds
    // none.
    EXPECT_EQ(t.ChangedCount, 3);

    // Back on the cursor's page, after the other objects of page 3; the
    // page-number mark stays on every page.
    TDesignScore u;
    TCvItem* mark = u.Object(215, 0);
    mark->PutU8(PageMarkBlock::IsDate, 0);
    TCvItem* e = u.Object(200, 0);
    TCvItem* f = u.Object(202, 3);
    TCvItem* g = u.Object(203, 4);
    u.Select({e, mark});
    u.CursorOnPage(2);
    const auto start = u.Saved();
    u.Score.SetObjectsPage(false);
    // The cursor's page index 2 is page 3, so e goes behind f and before g of page 4, and its page
    // becomes 3.
    EXPECT_EQ(u.Score.ScoreItems(), (std::vector<TCvItem*>{mark, f, e, g}));
    EXPECT_EQ(u.Pages(u.Score), (std::vector<uint16_t>{0, 3, 3, 4}));
    u.ExpectOneStep(ukObjectOrder, start);
}

// The score's own object stands on one of the same pages and must stay untouched: in part view
// only the part's list is changed.
TEST(DesignObjects, SetObjectsPageInPartViewReordersThePartsList)
{
    TDesignScore t;
    TCvItem* score = t.Object(200, 2);
    TCvItem* a = t.Object(200, 1, t.Part());
    TCvItem* b = t.Object(202, 2, t.Part());
    t.Score.SetViewStyle(vsPart);
    t.Select({b});
    const auto before = t.Saved();
    t.Score.SetObjectsPage(true);
    EXPECT_EQ(t.Part()->Items(), (std::vector<TCvItem*>{b, a}));
    EXPECT_EQ(t.Score.ScoreItems(), (std::vector<TCvItem*>{score}));
    t.ExpectOneStep(ukObjectOrder, before);
}

// The relayout hands the placed elements to other objects: the selection
// stays on the objects moved, so that Delete takes the one the user chose.
TEST(DesignObjects, SetObjectsPageKeepsTheSelectionOnTheMovedObject)
{
    struct TCase {
        // In the first case the chosen line moves ahead of the text, in the second the chosen text
        // moves behind the line. Each time the two objects change places, so a selection kept by
        // position would point to the wrong one.
        const char* Name;
        bool OnEveryPage;
        int Page;     // of both objects
        int Selected; // 0 the text, 1 the line
    };
    const TCase cases[] = {
        {"the line of page 1 onto every page", true, 1, 1},
        {"the text of every page onto page 1", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDesignScore t;
        TCvItem* objects[] = {t.Object(200, c.Page), t.Object(202, c.Page)};
        TCvItem* chosen = objects[c.Selected];
        TCvItem* other = objects[1 - c.Selected];
        t.CursorOnPage(0);
        t.Lay();
        // Goes through the view, unlike Select, so the flag checked below is set along with the
        // list.
        ASSERT_TRUE(t.View.AddToSelection(t.Placed(chosen)));
        t.Score.SetObjectsPage(c.OnEveryPage);
        ASSERT_FALSE(t.View.FSelectedObjects.empty());
        // On every page the object has one element for each page; however many of them are
        // selected, none may belong to the other object.
        for (PCvCalcItem e : t.View.FSelectedObjects) EXPECT_EQ(e->Item, chosen);
        EXPECT_TRUE(t.View.FHasSelection);

        // Taken between the move and the deletion: the undo below must bring back the deleted
        // object but keep the move.
        const auto moved = t.Saved();
        uint16_t key = VKey::Delete;
        t.View.KeyDown(key, 0);
        EXPECT_EQ(t.Score.ScoreItems(), (std::vector<TCvItem*>{other}));
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), moved);
        ASSERT_EQ(t.Score.ScoreItemCount(), 2);
    }
}

// The digit in a name is the page. C1 sent to the back becomes first of page 1 but stays before
// page 2, giving 2, 0, 1, 3, 4; D2 brought to the front changes places with E2 only. An object
// already first in its group keeps its place and changes just its flag.
TEST(DrawingOrder, SelectedObjectsMoveWithinTheirPageGroup)
{
    struct TCase {
        const char* Name;
        bool ToBack;
        int Selected;
        // Each entry is the original index of the object now at that position.
        std::vector<int> Order; // of A1 B1 C1 D2 E2
        bool Behind;
    };
    const TCase cases[] = {
        {"C1 to the back", true, 2, {2, 0, 1, 3, 4}, true},
        {"A1 to the front", false, 0, {1, 2, 0, 3, 4}, false},
        {"D2 to the back", true, 3, {0, 1, 2, 3, 4}, true},
        {"D2 to the front", false, 3, {0, 1, 2, 4, 3}, false},
        {"A1 to the back: only its bit", true, 0, {0, 1, 2, 3, 4}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDesignScore t;
        std::vector<TCvItem*> items = {t.Object(200, 1), t.Object(202, 1), t.Object(205, 1), t.Object(203, 2),
                                       t.Object(215, 2)};
        // All objects start with the opposite of the flag the operation sets, so the change on the
        // selected one shows, and so would a change on any other.
        for (TCvItem* item : items) CvRoutins::SetGraphicFlags(*item, c.ToBack ? 0 : 1);
        t.Select({items[static_cast<size_t>(c.Selected)]});
        const auto before = t.Saved();
        t.ChangedCount = 0;
        if (c.ToBack)
            t.View.SendSelectionToBack();
        else
            t.View.BringSelectionToFront();
        std::vector<TCvItem*> expected;
        for (int k : c.Order) expected.push_back(items[static_cast<size_t>(k)]);
        EXPECT_EQ(t.Score.ScoreItems(), expected);
        for (size_t k = 0; k < items.size(); ++k) {
            const bool own = k == static_cast<size_t>(c.Selected);
            // The selected object must have the new flag and the others the old one. To the back,
            // that is 1 for the selected and 0 for the rest; to the front it is the other way
            // round.
            EXPECT_EQ(CvRoutins::GetGraphicFlags(*items[k]) & 1, own == c.Behind ? 1 : 0) << k;
        }
        EXPECT_EQ(t.ChangedCount, 1);
        // What stays selected is its own object again after the recalculation.
        for (PCvCalcItem e : t.View.FSelectedObjects) EXPECT_EQ(e->Item, items[static_cast<size_t>(c.Selected)]);
        t.ExpectOneStep(ukObjectOrder, before);
    }
}

// The object is the first of its page and already has the flag set, so there is neither an order
// nor a bit to change: no step, no change call, and the selection stays.
TEST(DrawingOrder, NothingToChangeChangesNothing)
{
    TDesignScore t;
    TCvItem* a = t.Object(200, 1);
    t.Object(202, 1);
    CvRoutins::SetGraphicFlags(*a, 1);
    t.Select({a});
    t.ChangedCount = 0;
    t.View.SendSelectionToBack();
    EXPECT_EQ(t.ChangedCount, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    ASSERT_EQ(t.View.FSelectedObjects.size(), 1u);
}

// The view shows a part, so sending b to the back swaps it with a in the part's list, while the
// two score objects on the same page keep their order.
TEST(DrawingOrder, OnlyPageObjectsOfTheCursorPartsListMove)
{
    TDesignScore t;
    TCvItem* s1 = t.Object(200, 1);
    TCvItem* s2 = t.Object(202, 1);
    TCvItem* a = t.Object(200, 1, t.Part());
    TCvItem* b = t.Object(202, 1, t.Part());
    t.Score.SetViewStyle(vsPart);
    t.Select({b});
    // A note's element in the page-object selection is passed over.
    TCvCalcItem note;
    note.Item = t.Part()->GetMeasure(0)->GetItem(0);
    // Placed first, so that passing it over must not end the work on the elements behind it.
    t.View.FSelectedObjects.insert(t.View.FSelectedObjects.begin(), &note);
    const auto before = t.Saved();
    t.View.SendSelectionToBack();
    EXPECT_EQ(t.Part()->Items(), (std::vector<TCvItem*>{b, a}));
    EXPECT_EQ(t.Score.ScoreItems(), (std::vector<TCvItem*>{s1, s2}));
    // The list holds the address of a local element that belongs to no page. It is emptied before
    // the undo and redo, which lay out the score again.
    t.View.FSelectedObjects.clear();
    t.ExpectOneStep(ukObjectOrder, before);
}

// The second argument is a page index counting from 0, with -1 for any page. The text is on page
// 2, so index 1 and -1 find the same element and index 0 finds none. The line is placed as well
// but is not of a kind this search returns.
TEST(FindItemPlacement, TextsAndLyricsOnly)
{
    TDesignScore t;
    TCvItem* line = t.Object(202, 1);
    TCvItem* text = t.Object(200, 2);
    t.Lay();
    EXPECT_EQ(t.Score.FindItemPlacement(line, -1), nullptr);
    EXPECT_EQ(t.Score.FindItemPlacement(nullptr, 0), nullptr);
    EXPECT_EQ(t.Score.FindItemPlacement(text, 0), nullptr);
    PCvCalcItem found = t.Score.FindItemPlacement(text, -1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, t.Score.FindItemPlacement(text, 1));
    EXPECT_EQ(found->Item, text);
}

namespace {

using namespace UndoRows;

// A design object's end of the page, as the random rows pick it.
int16_t Coordinate(TRandom& r) { return static_cast<int16_t>(Pick(r, 0, 800)); }

// Each row has a name, the kind of undo step its operation makes and the operation itself, with
// random arguments. The rows can follow one another on one score, so each sets up the cursor page
// or the selection it needs instead of relying on the row before.
const TUndoRows DesignObjectRows({
    {"AddText", ukTextObject,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddText(Coordinate(r), Coordinate(r), {"Text"}, "Arial", static_cast<uint8_t>(Pick(r, 8, 20)), 0, 0,
                         0);
         // Adding a text also opens it for editing; this closes it again so that the next row does
         // not start inside a text.
         t.View.SetTextElement(nullptr);
     }},
    {"AddLine", ukDrawing,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddLine(Coordinate(r), Coordinate(r), Coordinate(r), Coordinate(r), 1, 0, 0,
                         static_cast<uint8_t>(Pick(r, 0, 0x33)));
     }},
    {"AddRectangle", ukDrawing,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         // Picks between the two kinds the call can make, so both go through undo with the same
         // numbers.
         t.Score.AddRectangle(static_cast<uint8_t>(Pick(r, 203, 204)), Coordinate(r), Coordinate(r), 80, 40, 1, 0, 0,
                              0xFFFFFF, 1);
     }},
    {"AddArc", ukDrawing,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddArc(static_cast<uint8_t>(Pick(r, 205, 207)), Coordinate(r), Coordinate(r), 80, 40, 1, 0, 0,
                        0xFFFFFF, 1);
     }},
    {"AddImage", ukPicture,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddImage(Coordinate(r), Coordinate(r), 80, 40, TCvGraphic{gcBitmap, {'B', 'M', 1, 2}},
                          Pick(r, 0, 1) == 1, Pick(r, 0, 1) == 1, false);
     }},
    {"AddOleObject", ukDrawing,
     [](TUndoScore& t, TRandom& r) {
         // Lives for this row only; without it the call would throw where no container is
         // available.
         TFakeContainerScope fake;
         t.View.FCursorPage = 0;
         // The width is 0 or 80, so both ways of finding the size occur: the container's own and
         // the one given.
         t.Score.AddOleObject(Coordinate(r), Coordinate(r), static_cast<int16_t>(Pick(r, 0, 1) * 80), 40);
     }},
    {"AddMusicalInsertion", ukInsertPiece,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddMusicalInsertion(Coordinate(r), Coordinate(r));
     }},
    {"SetObjectsPage", ukObjectOrder,
     [](TUndoScore& t, TRandom&) {
         t.Lay();
         t.View.SelectPageObjects(true);
         const TCvText* text = t.Text();
         // Follows the first text: if it is on a single page the selection goes onto every page,
         // and otherwise, also when there is no text, onto the cursor's page.
         t.Score.SetObjectsPage(text && CvRoutins::GetGraphicPage(*text) != 0);
     }},
    // One placed object, left selected for a later row to delete: the
    // relayout must keep the selection on it.
    {"SetObjectsPage of one selected object", ukObjectOrder,
     [](TUndoScore& t, TRandom& r) {
         t.Lay();
         std::vector<PCvCalcItem> placed;
         // The laid-out pages only: records past the page count may hold items an undo freed.
         const int pages = std::min<int>(t.Score.PageCount, static_cast<int>(t.Score.PageRecords().size()));
         for (int p = 0; p < pages; ++p)
             for (int k = 0, count = t.Score.PageRecords()[static_cast<size_t>(p)]->PageItemCount; k < count; ++k) {
                 const auto& page = t.Score.PageRecords()[static_cast<size_t>(p)];
                 PCvCalcItem e = page->PageItems[static_cast<size_t>(k)].get();
                 const TCvItem* item = e->Item;
                 // Elements without an item, notes and other music are skipped, and so are page
                 // numbers, which SetObjectsPage leaves where they are.
                 if (item && HasFamily(item->Kind(), kfPageObject) &&
                     !(item->Kind() == ikPageMark && item->GetU8(PageMarkBlock::IsDate) == 0))
                     placed.push_back(e);
             }
         // With no candidate the range for the random pick would end at -1.
         if (placed.empty()) return;
         PCvCalcItem e = placed[static_cast<size_t>(Pick(r, 0, static_cast<int>(placed.size()) - 1))];
         // Emptied first, because AddToSelection adds to what earlier rows left selected and this
         // row is about a single object.
         t.View.ClearSelection();
         t.View.AddToSelection(e);
         // Always asks for the opposite of the present state: an object on a single page goes onto
         // every page, one on every page goes to the cursor's page.
         t.Score.SetObjectsPage(CvRoutins::GetGraphicPage(*e->Item) != 0);
     }},
    {"SendSelectionToBack", ukObjectOrder,
     [](TUndoScore& t, TRandom&) {
         // The layout comes before the selection so that the selected elements belong to the
         // objects as they are now. If they already lie at the back with their flag set, the call
         // changes nothing.
         t.Lay();
         t.View.SelectPageObjects(true);
         t.View.SendSelectionToBack();
     }},
    {"BringSelectionToFront", ukObjectOrder,
     [](TUndoScore& t, TRandom&) {
         t.Lay();
         t.View.SelectPageObjects(true);
         t.View.BringSelectionToFront();
     }},
});

} // namespace

} // namespace DesignObjectsTestCases
