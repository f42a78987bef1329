// Text style and drawing attributes of the selection and of the text being
// typed into: the field each setter writes by item kind, comparison, one
// step with one record per owner, recalculation or repaint only, the
// measured sizes reset, barline spans, the getters, and the selection kept.

#include "AttributeFixture.h"
#include "score/model/Column.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace SelectionAttributesTestCases {

namespace {

using TBytes = std::vector<uint8_t>;
using TSetter = std::function<void(TCvScore&)>;

constexpr uint8_t AttributeStep = 18;

TCvItem* PageObject(TAttributeScore& t, uint8_t Kind, size_t PageOffset)
{
    TCvItem* item = CvEditor::CreateItem(Kind, &t.Score);
    item->PutU16(PageOffset, 1);
    return item;
}

// Each setter on one selected item of a kind that has its field: the field
// written, one step of kind 18, OnChanged once, a recalculation only for the
// setters that recalculate, and undo giving back the bytes.
TEST(SelectionAttributes, EachSetterWritesItsFieldInOneStep)
{
    struct TCase {
        const char* Name;
        std::function<TCvItem*(TAttributeScore&)> Make;
        TSetter Set;
        size_t Offset;
        int Size;
        uint32_t Expected;
        bool Recalculates;
    };
    auto note = [](TAttributeScore& t) -> TCvItem* { return t.Measure(1)->GetItem(0); };
    auto lyric = [](TAttributeScore& t) -> TCvItem* { return t.Add(1, 33, 0, 0); };
    auto chord = [](TAttributeScore& t) -> TCvItem* { return t.Add(1, 31, 0, 0); };
    auto text = [](TAttributeScore& t) -> TCvItem* { return t.AddScoreText(1); };
    auto pageMark = [](TAttributeScore& t) { return PageObject(t, 215, PageMarkBlock::Page); };
    auto line = [](TAttributeScore& t) { return PageObject(t, 202, LineBlock::Page); };
    auto rectangle = [](TAttributeScore& t) { return PageObject(t, 203, RectangleBlock::Page); };
    auto arc = [](TAttributeScore& t) { return PageObject(t, 206, ArcBlock::Page); };
    auto pedal = [](TAttributeScore& t) -> TCvItem* { return t.Mark(1, 118, 0, 0); };
    const std::vector<TCase> cases = {
        {"colour of a note", note, [](TCvScore& s) { s.SetTextColor(0x123456); }, 20, 4, 0x123456, false},
        {"colour of a lyric", lyric, [](TCvScore& s) { s.SetTextColor(0x123456); }, 12, 4, 0x123456, false},
        {"colour of a text", text, [](TCvScore& s) { s.SetTextColor(0x123456); }, 16, 4, 0x123456, false},
        {"style of a lyric", lyric, [](TCvScore& s) { s.SetTextStyle(3); }, 9, 1, 3, true},
        {"style of a page mark", pageMark, [](TCvScore& s) { s.SetTextStyle(2); }, 14, 1, 2, true},
        {"size of a chord symbol", chord, [](TCvScore& s) { s.SetTextSize(17); }, 16, 1, 17, true},
        {"size of a text", text, [](TCvScore& s) { s.SetTextSize(17); }, 11, 1, 17, true},
        {"alignment of a lyric", lyric, [](TCvScore& s) { s.SetTextAlignment(32); }, 3, 1, 32, true},
        {"rotation of a page mark", pageMark, [](TCvScore& s) { s.SetTextRotation(90); }, 20, 2, 90, true},
        {"symbol font of a note", note, [](TCvScore& s) { s.SetSelectionSymbolFont(1); }, 26, 1, 1, true},
        {"line style of a pedal mark", pedal, [](TCvScore& s) { s.SetLineStyle(2); }, 20, 1, 2, true},
        {"line style of a rectangle", rectangle, [](TCvScore& s) { s.SetLineStyle(3); }, 16, 1, 3, true},
        {"line style of a pie", arc, [](TCvScore& s) { s.SetLineStyle(3); }, 24, 1, 3, true},
        {"line width of a line", line, [](TCvScore& s) { s.SetLineWidth(5); }, 11, 1, 5, true},
        {"point styles of a line", line, [](TCvScore& s) { s.SetPointStyles(0x21); }, 10, 1, 0x21, true},
        {"line colour of a pie", arc, [](TCvScore& s) { s.SetLineColor(0xFF); }, 20, 4, 0xFF, false},
        {"brush colour of a rectangle", rectangle, [](TCvScore& s) { s.SetBrushColor(0xFF00); }, 20, 4, 0xFF00, false},
        {"brush style of a pie", arc, [](TCvScore& s) { s.SetBrushStyle(4); }, 32, 1, 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAttributeScore t;
        TCvItem* item = c.Make(t);
        t.Lay();
        t.Select({item});
        const TBytes before = t.Saved();
        t.Changes = t.Recalculations = 0;
        c.Set(t.Score);
        const uint32_t value = c.Size == 1 ? item->GetU8(c.Offset)
            : c.Size == 2                  ? item->GetU16(c.Offset)
                                           : item->GetU32(c.Offset);
        EXPECT_EQ(value, c.Expected);
        EXPECT_EQ(t.Changes, 1);
        EXPECT_EQ(t.Recalculations > 0, c.Recalculates);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, AttributeStep);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

// A note, a rest and a lyric of one measure take the colour with one record
// of the measure and no recalculation; the same colour again changes nothing.
TEST(SelectionAttributes, OneRecordPerOwnerAndNothingForEqualValues)
{
    TAttributeScore t;
    TCvMeasure* m = t.Measure(2);
    TCvItem* lyric = t.Add(2, 33, 0, 0);
    t.Lay();
    TCvItem* note = m->GetItem(0);
    TCvItem* rest = nullptr;
    for (TCvItem* item : m->Items())
        if (item->Kind() == ikPause) rest = item;
    ASSERT_NE(rest, nullptr);
    t.Select({note, rest, lyric});
    t.Changes = t.Recalculations = 0;
    t.Score.SetTextColor(0x0000FF);
    EXPECT_EQ(note->GetI32(NoteBlock::Color), 0xFF);
    EXPECT_EQ(rest->GetI32(PauseBlock::Color), 0xFF);
    EXPECT_EQ(lyric->GetI32(LyricBlock::Color), 0xFF);
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(t.Recalculations, 0);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Snapshots(), 1);

    t.Score.SetTextColor(0x0000FF);
    t.Score.SetPointStyles(0x11); // nothing selected has point styles
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Changes, 1);
}

// A new text style has a text and a lyric measured again; the recalculation
// starts at the lowest page of them, and every-page texts count as page 0.
TEST(SelectionAttributes, FontChangesResetMeasuredSizesFromTheLowestPage)
{
    TAttributeScore t;
    TCvItem* lyric = t.Add(1, 33, 0, 0);
    TCvText* text = t.AddScoreText(1);
    t.Lay();
    text->PutU16(TextBlock::Width, 300);
    lyric->PutU16(18, 200);
    t.Select({text, lyric});
    // Inside the bracket the recalculation waits: the reset sizes show.
    t.Score.BeginUpdate();
    t.Score.SetTextStyle(1);
    EXPECT_EQ(text->GetU16(TextBlock::Width), 0);
    EXPECT_EQ(lyric->GetU16(18), 0);
    EXPECT_EQ(t.Score.PendingPage, 0);
    t.Score.EndUpdate();
    EXPECT_EQ(text->GetU8(TextBlock::FontStyle), 1);
    EXPECT_EQ(lyric->GetU8(LyricBlock::FontStyle), 1);
    // The colour measures nothing again.
    const uint16_t measured = text->GetU16(TextBlock::Width);
    t.Score.SetTextColor(0x10);
    EXPECT_EQ(text->GetU16(TextBlock::Width), measured);
}

// Alignment changes bits 4-5 only; a barline span writes its column's byte
// even when it holds the width already.
TEST(SelectionAttributes, AlignmentBitsAndBarlineSpans)
{
    TAttributeScore t;
    TCvText* text = t.AddScoreText(1);
    text->PutU8(TextBlock::Flags, 0x28);
    t.Lay();
    t.Select({text});
    t.Score.SetTextAlignment(16);
    EXPECT_EQ(text->GetU8(TextBlock::Flags), 0x18);

    t.View.ClearSelection();
    const std::vector<TCvCalcItem*> bars = t.Roles(3, prBarline);
    ASSERT_FALSE(bars.empty());
    t.View.AddToSelection(&t.View, bars.front());
    const int steps = t.Score.GetUndoCount();
    const TBytes before = t.Saved();
    t.Score.SetLineWidth(3);
    EXPECT_EQ(t.Column(3)->Block()[16], 3);
    EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
    t.Score.SetLineWidth(3);
    EXPECT_EQ(t.Score.GetUndoCount(), steps + 2);
    t.Score.SetLineStyle(2);
    EXPECT_EQ(t.Column(3)->Block()[17], 2);
    t.Score.Undo(3);
    EXPECT_EQ(t.Saved(), before);
}

// In text entry the edited text is recorded and recalculated even when it
// holds the style; its measured width stays; alignment compares.
TEST(SelectionAttributes, TextEntryWritesTheEditedText)
{
    TAttributeScore t;
    TCvText* text = t.AddScoreText(1);
    text->PutU8(TextBlock::FontStyle, 2);
    t.Lay();
    t.View.SetTextElement(t.Score.FindItemPlacement(text, -1));
    ASSERT_NE(t.View.TextElement(), nullptr);
    text->PutU16(TextBlock::Width, 300);
    t.Changes = t.Recalculations = 0;
    t.Score.SetTextStyle(2);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_GT(t.Recalculations, 0);
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(text->GetU16(TextBlock::Width), 300);

    t.Score.SetTextFont("Serif");
    EXPECT_EQ(text->FontName(), "Serif");
    t.Score.SetTextAlignment(0); // already left: OnChanged alone
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    EXPECT_EQ(t.Changes, 3);
    t.Score.SetTextRotation(45); // no text-entry branch: the empty selection
    EXPECT_EQ(text->GetU16(TextBlock::Angle), 0);

    std::string font;
    int32_t size = -1;
    EXPECT_TRUE(t.Score.GetSelectionFontName(font));
    EXPECT_EQ(font, "Serif");
    text->PutU8(TextBlock::FontSize, 14);
    EXPECT_TRUE(t.Score.GetSelectionFontSize(size));
    EXPECT_EQ(size, 14);
}

// The getters report the last selected item that has the attribute; text
// marks give the score's text font size.
TEST(SelectionAttributes, GettersTakeTheLastMatchingItem)
{
    TAttributeScore t;
    t.Score.TextFontSize = 11;
    TCvItem* barre = t.Mark(1, 170, 0, 0);
    TCvItem* chord = t.Add(1, 31, 128, 0);
    chord->PutU8(ChordBlock::FontSize, 15);
    t.Lay();
    int32_t size = 0;
    EXPECT_FALSE(t.Score.GetSelectionFontSize(size));
    t.Select({barre});
    EXPECT_TRUE(t.Score.GetSelectionFontSize(size));
    EXPECT_EQ(size, 11);
    t.Select({chord});
    EXPECT_TRUE(t.Score.GetSelectionFontSize(size));
    EXPECT_EQ(size, 15);
    uint8_t style = 9;
    t.Score.TextFontStyle = 4;
    EXPECT_TRUE(t.Score.GetSelectionTextStyle(style));
    EXPECT_EQ(style, 4);
    EXPECT_TRUE(t.Score.SelectionHasKind(31, 0));
    EXPECT_FALSE(t.Score.SelectionHasKind(200, 207));
}

// Items that the recalculation places anew stay selected, by their new elements.
TEST(SelectionAttributes, TheSelectionOutlivesTheRecalculation)
{
    TAttributeScore t;
    TCvItem* lyric = t.Add(0, 33, 0, 0);
    t.Lay();
    TCvItem* note = t.Measure(0)->GetItem(0);
    t.Select({note, lyric});
    t.Score.SetTextSize(20);
    const std::vector<PCvCalcItem> valid = t.AllElements();
    std::vector<const TCvItem*> items = t.SelectedItems();
    EXPECT_NE(std::find(items.begin(), items.end(), note), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), lyric), items.end());
    for (const auto& sel : t.View.SelectionList())
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list) EXPECT_NE(std::find(valid.begin(), valid.end(), e), valid.end());
}

using namespace UndoRows;

// Everything of the score selected: its symbols and its page objects.
void SelectEverything(TUndoScore& t)
{
    t.Lay();
    t.View.SelectAll(0);
    const int pages = std::min<int>(t.Score.PageCount, static_cast<int>(t.Score.PageRecords().size()));
    for (int p = 0; p < pages; ++p) {
        const TCvLayoutPage& page = *t.Score.PageRecords()[p];
        for (int i = 0; i < page.PageItemCount; ++i)
            if (page.PageItems[i]->Item) t.View.AddToSelection(&t.View, page.PageItems[i].get());
    }
}

TOperation Attribute(const char* Name, std::function<void(TCvScore&, int)> Set)
{
    return {Name, AttributeStep, [Set](TUndoScore& t, TRandom& r) {
                SelectEverything(t);
                Set(t.Score, Pick(r, 1, 60));
                // Later rows may free what the selection points at.
                t.View.ClearSelection();
            }};
}

const TUndoRows AttributeRows({
    Attribute("SetTextColor", [](TCvScore& s, int v) { s.SetTextColor(v * 0x10101); }),
    Attribute("SetTextStyle", [](TCvScore& s, int v) { s.SetTextStyle(static_cast<uint8_t>(v % 16)); }),
    Attribute("SetTextFont", [](TCvScore& s, int v) { s.SetTextFont(v % 2 ? "Serif" : "Sans"); }),
    Attribute("SetTextSize", [](TCvScore& s, int v) { s.SetTextSize(static_cast<uint8_t>(v)); }),
    Attribute("SetTextAlignment", [](TCvScore& s, int v) { s.SetTextAlignment(static_cast<uint8_t>(v % 4 * 16)); }),
    Attribute("SetTextRotation", [](TCvScore& s, int v) { s.SetTextRotation(static_cast<uint16_t>(v * 6)); }),
    Attribute("SetSelectionSymbolFont",
              [](TCvScore& s, int v) { s.SetSelectionSymbolFont(static_cast<uint8_t>(v % 2)); }),
    Attribute("SetLineStyle", [](TCvScore& s, int v) { s.SetLineStyle(static_cast<uint8_t>(v % 5)); }),
    Attribute("SetLineWidth", [](TCvScore& s, int v) { s.SetLineWidth(static_cast<uint8_t>(v % 8)); }),
    Attribute("SetPointStyles", [](TCvScore& s, int v) { s.SetPointStyles(static_cast<uint8_t>(v)); }),
    Attribute("SetLineColor", [](TCvScore& s, int v) { s.SetLineColor(v * 0x10101); }),
    Attribute("SetBrushColor", [](TCvScore& s, int v) { s.SetBrushColor(v * 0x10101); }),
    Attribute("SetBrushStyle", [](TCvScore& s, int v) { s.SetBrushStyle(static_cast<uint8_t>(v % 8)); }),
    // The values the Design palette hands on: every pen style with "no line",
    // the end-point codes of its chooser, any degree, the full-width alignment.
    Attribute("SetLineStyle of the Design palette",
              [](TCvScore& s, int v) { s.SetLineStyle(static_cast<uint8_t>(v % 6)); }),
    Attribute("SetPointStyles of the Design palette",
              [](TCvScore& s, int v) {
                  static const uint8_t codes[] = {1, 16, 17, 18, 19, 32, 34, 35, 48, 51};
                  s.SetPointStyles(codes[v % 10]);
              }),
    Attribute("SetTextRotation of the Design palette",
              [](TCvScore& s, int v) { s.SetTextRotation(static_cast<uint16_t>(v * 6 % 360 + v % 6)); }),
    Attribute("SetTextAlignment by width", [](TCvScore& s, int) { s.SetTextAlignment(48); }),
});

} // namespace

} // namespace SelectionAttributesTestCases
