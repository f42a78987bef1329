// The Design palette: tool names and insert kinds, the keys, input modes,
// the attribute buttons and their choosers applied to the selection (with
// undo), the page commands and the quick insertion of a lyric line.
#include "ButtonProbe.h"
#include "PaletteTestSupport.h"

#include "controls/ECPageControl.h"
#include "dialogs/NewComposition.h"
#include "palettes/Design.h"
#include "palettes/DesignChoosers.h"
#include "palettes/SymbolPopups.h"
#include "platform/ScreenCursors.h"
#include "platform/Stream.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "services/ProgramSettings.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace PaletteTest;

namespace DesignPaletteTestCases {
namespace BP = ButtonProbe;

namespace {

// Drives the Design palette by clicks, keys and direct calls, and checks what follows in four
// places: the pressed buttons, the views' cursor and insert kind, the settings file, and the
// objects of the score. Most tests open a document, turn to the palette's page and press buttons
// by name; others build a palette on its own to see what it reads from the settings. An attribute
// reaches an object only through the active view's selection, so the tests select laid-out
// elements before pressing an attribute button. Choosers open as separate popup windows, which are
// looked up by class after the press.
class DesignPalette : public TPaletteFixture {
protected:
    TFDesign& Design() { return *static_cast<TFDesign*>(Main->Palettes[TFProgramModule::tpDesign]); }
    void Page() { Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpDesign]); }
    // X picks the part of a two-part button. At 6 the click lands on the face, which uses the
    // current value; at the width less 4 it lands on the edge that opens the chooser.
    void Press(const char* Name, int X = -1) { PaletteTest::Click(*Design().PClient, Name, X); }
    void Key(int K) { Design().FormKeyDown(K, Qt::NoModifier); }
    // The default "-" marks a key that has not been written, so a test can tell "nothing stored"
    // from any stored value.
    std::string Ini(const char* Key) { return ProgramSettings()->ReadString("Design", Key, "-"); }
    // The names of the pressed tool buttons.
    std::string DownTools()
    {
        std::string s;
        for (TECCharButton* b : Design().ToolButtons())
            if (BP::Down(b)) s += (s.empty() ? "" : " ") + BP::Widget(b)->objectName().toStdString();
        return s.empty() ? (BP::Down(Design().CBPointDesign) ? "Point" : "none") : s;
    }
    // Selects the laid-out elements of the items in the active view.
    static void Select(TFFileEditor& Editor, const std::vector<TCvItem*>& Items)
    {
        TCvScore& score = Editor.CvScore;
        TCvWindow& view = Editor.CvWindow();
        view.ClearSelection();
        // The smaller of the two counts, so no page is read beyond either the score's page count
        // or its page records.
        const int pages = std::min<int>(score.PageCount, static_cast<int>(score.PageRecords().size()));
        for (TCvItem* item : Items)
            for (int p = 0; p < pages; ++p) {
                const TCvLayoutPage& page = *score.PageRecords()[p];
                // The view selects laid-out elements, not score items, so each element that
                // belongs to the item is added; an item shown on several pages is selected on all
                // of them.
                for (int i = 0; i < page.PageItemCount; ++i)
                    if (page.PageItems[i]->Item == item) view.AddToSelection(&view, page.PageItems[i].get());
            }
    }
    // The popup of a class that is open now.
    template <class T> static T* OpenPopup()
    {
        // A popup that was closed may still exist as a hidden top-level widget, hence the test for
        // visibility. The first match wins, so two open popups of one class could not be told
        // apart.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<T*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
};

TEST_F(DesignPalette, EveryToolButtonArmsItsCursorAndInsertKind)
{
    TFFileEditor& editor = NewDocument();
    Page();
    TCvWindow& view = editor.CvWindow();
    // A second view of the same score: arming a tool must reach every view of the document, not
    // just the one in the editor.
    TCvWindow second;
    second.SetScore(&editor.CvScore);
    EXPECT_TRUE(BP::Down(Design().CBPointDesign));
    struct {
        const char* Button;
        const char* Tool;
        // What the view is told to insert: 4 for the lyric and the inscription, 7 for the
        // instrument name, 0 for the others. The tool name is not always the button's: CBPointLine
        // goes by "POINT".
        int Kind;
    } rows[] = {
        {"CBText", "TEXT", 0},
        {"CBOLEObject", "OLEOBJECT", 0},
        {"CBInscription", "INSCRIPTION", 4},
        {"CBLyric", "LYRIC", 4},
        {"CBInstrumentName", "INSTRUMENTNAME", 7},
        {"CBPageNumber", "PAGENUMBER", 0},
        {"CBPageDate", "PAGEDATE", 0},
        {"CBLine", "LINE", 0},
        {"CBPointLine", "POINT", 0},
        {"CBRectangle", "RECTANGLE", 0},
        {"CBFillRectangle", "FILLRECTANGLE", 0},
        {"CBEllipse", "ELLIPSE", 0},
        {"CBFillEllipse", "FILLELLIPSE", 0},
        {"CBImage", "IMAGE", 0},
        {"CBArc", "ARC", 0},
        {"CBPie", "PIE", 0},
        {"CBFillPie", "FILLPIE", 0},
        {"CBSegment", "SEGMENT", 0},
        {"CBFillSegment", "FILLSEGMENT", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        // Each tool is pressed while the one before is still armed, so the single name in the next
        // check also proves that the old tool was released.
        Press(r.Button, 6);
        EXPECT_EQ(DownTools(), r.Button);
        EXPECT_FALSE(BP::Down(Design().CBPointDesign));
        EXPECT_EQ(Design().ToolName(), r.Tool);
        EXPECT_EQ(ScreenCursors::Slot(crToolCursor), r.Tool);
        for (TCvWindow* v : {&view, &second}) {
            EXPECT_EQ(v->FInsertKind, r.Kind);
            EXPECT_EQ(v->ToolCursor(), 5);
        }
    }
    // A second click releases the tool: back to Point and the plain pointer.
    Press("CBFillSegment", 6);
    EXPECT_EQ(DownTools(), "Point");
    EXPECT_EQ(view.ToolCursor(), 0);
    EXPECT_EQ(second.ToolCursor(), 0);
    // Erase over an armed tool names the Erase cursor; the tool stays down.
    Press("CBLine", 6);
    // Erase is not one of the tool buttons, so the armed line tool still counts as the pressed one
    // while the name and the cursor change.
    Press("CBEraseDesign");
    EXPECT_EQ(Design().ToolName(), "ERASE");
    EXPECT_EQ(DownTools(), "CBLine");
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "ERASE");
    EXPECT_EQ(view.ToolCursor(), 5);
}

TEST_F(DesignPalette, KeysPressCycleAndReturnToPoint)
{
    NewDocument();
    Page();
    struct {
        int Key;
        const char* First;
        const char* Second;
    } pairs[] = {{Qt::Key_L, "CBLine", "CBPointLine"},
                 {Qt::Key_R, "CBRectangle", "CBFillRectangle"},
                 {Qt::Key_C, "CBEllipse", "CBFillEllipse"},
                 {Qt::Key_P, "CBPie", "CBFillPie"},
                 {Qt::Key_S, "CBSegment", "CBFillSegment"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.First);
        // Three presses make a full round: the plain tool, its second form, then Point. The round
        // ends where it began, so the next key starts clean.
        Key(p.Key);
        EXPECT_EQ(DownTools(), p.First);
        Key(p.Key);
        EXPECT_EQ(DownTools(), p.Second);
        Key(p.Key);
        EXPECT_EQ(DownTools(), "Point");
    }
    const std::pair<int, const char*> singles[] = {{Qt::Key_T, "CBText"},        {Qt::Key_O, "CBOLEObject"},
                                                   {Qt::Key_N, "CBInscription"}, {Qt::Key_K, "CBLyric"},
                                                   {Qt::Key_A, "CBArc"},         {Qt::Key_I, "CBImage"}};
    for (const auto& [key, button] : singles) {
        SCOPED_TRACE(button);
        // A key with one tool works as a switch: the first press arms it, the second returns to
        // Point.
        Key(key);
        EXPECT_EQ(DownTools(), button);
        Key(key);
        EXPECT_EQ(DownTools(), "Point");
    }
    Key(Qt::Key_L);
    Key(Qt::Key_E);
    EXPECT_EQ(Design().ToolName(), "ERASE");
    // Escape has to clear both the Erase cursor and the line tool under it, so the tool name is
    // empty afterwards.
    Key(Qt::Key_Escape);
    EXPECT_EQ(DownTools(), "Point");
    EXPECT_EQ(Design().ToolName(), "");
    Key(Qt::Key_T);
    Key(Qt::Key_Q);
    EXPECT_EQ(DownTools(), "Point");
    // W: multiple, quick (Point pressed), single, multiple; each written.
    ASSERT_EQ(Design().InputMode(), TFPalette::imMultiple);
    // A tool is armed first so that the change to quick input can be seen to release it.
    Key(Qt::Key_K);
    Key(Qt::Key_W);
    EXPECT_EQ(Design().InputMode(), TFPalette::imQuick);
    EXPECT_EQ(DownTools(), "Point");
    EXPECT_EQ(Ini("DesignRegime"), "2");
    Key(Qt::Key_W);
    EXPECT_EQ(Design().InputMode(), TFPalette::imSingle);
    EXPECT_EQ(Ini("DesignRegime"), "0");
    // The button also leaves single input for multiple, the same step the W key takes from there.
    Press("CBSingleDesign");
    EXPECT_EQ(Design().InputMode(), TFPalette::imMultiple);
}

TEST_F(DesignPalette, StoredSettingsAndTheLessonReset)
{
    TIniFile* ini = ProgramSettings();
    // No known mode has this number. It must be read as single input, whereas a missing key,
    // tested at the end, gives multiple input.
    ini->WriteInteger("Design", "DesignRegime", 7);
    ini->WriteInteger("Design", "LineWidth", 4);
    ini->WriteInteger("Design", "PointStyle", 35);
    ini->WriteInteger("Design", "Level", -90);
    {
        // The palette reads its settings while it is being built, so they are written before this
        // line, and the block ends its life before the file is looked at again.
        TFDesign palette;
        EXPECT_EQ(palette.InputMode(), TFPalette::imSingle);
        EXPECT_EQ(palette.LineWidth, 4);
        EXPECT_EQ(palette.PointStyle, 35);
        EXPECT_EQ(palette.Level(), -90);
        // The full alignment button is never shown, which is why another test has to reach its
        // command by a direct call.
        EXPECT_TRUE(BP::Widget(palette.CBAlignFull)->isHidden());
        // Pressed without arming the tool, so the reset must put the buttons right by itself.
        BP::SetDown(palette.CBLine, true);
        palette.ResetTool();
        EXPECT_EQ(palette.InputMode(), TFPalette::imMultiple);
        EXPECT_FALSE(BP::Down(palette.CBLine));
        EXPECT_TRUE(BP::Down(palette.CBPointDesign));
        // The reset gives 1 here, not the 16 that an unusable stored point style is replaced with.
        EXPECT_EQ(palette.PointStyle, 1);
        EXPECT_EQ(palette.LineWidth, 1);
        // Without a document: a chosen value is stored and written; the
        // quick lyric and the commands do nothing.
        palette.AttributeChosen(palette.CBLineWidth, 2);
        // Choosing a value writes it at once, in contrast to the reset above, which changes the
        // palette and leaves the file alone.
        EXPECT_EQ(palette.LineWidth, 2);
        EXPECT_EQ(ini->ReadString("Design", "LineWidth", ""), "2");
        palette.CommandClick(palette.CBAllPages);
        palette.ShowInputMode(TFPalette::imQuick);
        // Quick input needs a cursor in a score. Without one the lyric button must come up again
        // instead of staying armed.
        palette.LyricClick(palette.CBLyric);
        EXPECT_FALSE(BP::Down(palette.CBLyric));
    }
    // The reset writes nothing.
    EXPECT_EQ(ini->ReadString("Design", "DesignRegime", ""), "7");
    EXPECT_EQ(ini->ReadString("Design", "PointStyle", ""), "35");
    TFDesign fresh;
    EXPECT_EQ(fresh.InputMode(), TFPalette::imSingle);
    ini->DeleteKey("Design", "DesignRegime");
    TFDesign byDefault;
    EXPECT_EQ(byDefault.InputMode(), TFPalette::imMultiple);
}

// Stored attributes that no chooser offers (a hand-edited file) read as their defaults.
TEST_F(DesignPalette, StoredAttributesOutOfRangeReadAsDefaults)
{
    TIniFile* ini = ProgramSettings();
    struct {
        const char* Key;
        int Stored, Expected;
        // A pointer to the palette's field, so one loop can check attributes of different names.
        int TFDesign::*Field;
    } const cases[] = {
        {"LineWidth", 300, 1, &TFDesign::LineWidth},     {"LineWidth", 0, 1, &TFDesign::LineWidth},
        {"LineWidth", 5, 5, &TFDesign::LineWidth},       {"TextRotate", 720, 0, &TFDesign::TextRotate},
        {"TextRotate", -5, 0, &TFDesign::TextRotate},    {"TextRotate", 359, 359, &TFDesign::TextRotate},
        {"PointStyle", 0x44, 16, &TFDesign::PointStyle}, {"PointStyle", 300, 16, &TFDesign::PointStyle},
        {"PointStyle", 51, 51, &TFDesign::PointStyle},   {"BrushStyle", 8, 0, &TFDesign::BrushStyle},
        {"LineStyle", 6, 0, &TFDesign::LineStyle},       {"PageNumber", 5, 0, &TFDesign::PageNumber},
        {"PageDate", 10, 0, &TFDesign::PageDate},        {"PageDate", 9, 9, &TFDesign::PageDate},
    };
    for (const auto& c : cases) {
        // Written before the palette is built, since it is read only then, and deleted afterwards
        // so the next case meets no leftover. Point style 51 is 0x33 and is kept, while 68 is 0x44
        // and falls back to 16; an angle of 359 is kept, while 720 falls back to 0.
        ini->WriteInteger("Design", c.Key, c.Stored);
        TFDesign palette;
        EXPECT_EQ(palette.*c.Field, c.Expected) << c.Key << " " << c.Stored;
        ini->DeleteKey("Design", c.Key);
    }
}

// A click on an attribute's face applies the palette's value to the selected
// objects as one undo step; a chooser's value is stored, written and applied.
TEST_F(DesignPalette, AttributesGoToTheSelectionWithUndo)
{
    TFFileEditor& editor = NewDocument();
    Page();
    TCvScore& score = editor.CvScore;
    score.AddRectangle(203, 200, 300, 400, 300, 1, 0, 0, 0, 1);
    score.AddLine(200, 900, 800, 1100, 1, 0, 0, 0);
    TCvItem* rectangle = nullptr;
    TCvItem* line = nullptr;
    // The objects are found by their kind, 203 for the rectangle and 202 for the line; the
    // pointers are used through all the changes and undos that follow.
    for (TCvItem* item : score.ScoreItems()) {
        if (item->Kind() == 203) rectangle = item;
        if (item->Kind() == 202) line = item;
    }
    ASSERT_NE(rectangle, nullptr);
    ASSERT_NE(line, nullptr);
    TFDesign& d = Design();
    d.BrushColor = 0x00FF00;
    d.BrushStyle = 4;
    d.LineColor = 0x0000FF;
    d.LineStyle = 2;
    d.LineWidth = 3;
    d.PointStyle = 0x21;
    struct {
        const char* Button;
        TCvItem* Item;
        size_t Offset;
        // Bytes in the item's block: 1 for styles and widths, 4 for colours. It decides how the
        // value is read before and after.
        int Size;
        uint32_t Expected;
    } rows[] = {
        {"CBBrushColor", rectangle, RectangleBlock::FillColor, 4, 0x00FF00},
        {"CBBrushStyle", rectangle, RectangleBlock::FillStyle, 1, 4},
        {"CBLineColor", rectangle, RectangleBlock::LineColor, 4, 0x0000FF},
        {"CBLineStyle", rectangle, RectangleBlock::PenStyle, 1, 2},
        {"CBLineWidth", line, LineBlock::Width, 1, 3},
        {"CBPointStyles", line, LineBlock::Arrows, 1, 0x21},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        // Both objects are selected although a row looks at only one. Line colour, for instance,
        // concerns both, and the press must still make a single undo step.
        Select(editor, {rectangle, line});
        const int steps = score.GetUndoCount();
        const uint32_t before = r.Size == 1 ? r.Item->GetU8(r.Offset) : r.Item->GetU32(r.Offset);
        Press(r.Button, 6);
        const uint32_t after = r.Size == 1 ? r.Item->GetU8(r.Offset) : r.Item->GetU32(r.Offset);
        EXPECT_EQ(after, r.Expected);
        EXPECT_EQ(score.GetUndoCount(), steps + 1);
        score.Undo(1);
        EXPECT_EQ(r.Size == 1 ? r.Item->GetU8(r.Offset) : r.Item->GetU32(r.Offset), before);
    }
    // Nothing selected: the face changes nothing and writes nothing.
    editor.CvWindow().ClearSelection();
    // The face applies a value but never stores it: the width 3 was set directly in the palette,
    // so the file has no entry for it even now.
    const int steps = score.GetUndoCount();
    Press("CBLineWidth", 6);
    EXPECT_EQ(score.GetUndoCount(), steps);
    EXPECT_EQ(Ini("LineWidth"), "-");

    // The choosers: the value stored, written and applied to the selection.
    Select(editor, {rectangle, line});
    // The selection made above has to last through all the choosers that follow, as nothing is
    // selected again.
    Press("CBLineWidth", BP::Widget(d.CBLineWidth)->width() - 4);
    auto* widths = OpenPopup<TFLineWidth>();
    ASSERT_NE(widths, nullptr);
    // The widths start at 1, so the button at index 4 stands for 5. The value is expected in the
    // line and the rectangle, since both have a pen width.
    BP::Click(widths->Buttons()[4]);
    EXPECT_EQ(d.LineWidth, 5);
    EXPECT_EQ(Ini("LineWidth"), "5");
    EXPECT_EQ(line->GetU8(LineBlock::Width), 5);
    EXPECT_EQ(rectangle->GetU8(RectangleBlock::LineWidth), 5);
    Press("CBBrushStyle", BP::Widget(d.CBBrushStyle)->width() - 4);
    auto* brushes = OpenPopup<TFBrushStyles>();
    ASSERT_NE(brushes, nullptr);
    BP::Click(brushes->CBCross);
    EXPECT_EQ(Ini("BrushStyle"), "6");
    EXPECT_EQ(rectangle->GetU8(RectangleBlock::FillStyle), 6);
    Press("CBPointStyles", BP::Widget(d.CBPointStyles)->width() - 4);
    auto* points = OpenPopup<TFPointStyles>();
    ASSERT_NE(points, nullptr);
    BP::Click(points->CBCircleRhombus);
    EXPECT_EQ(Ini("PointStyle"), "35");
    // The chosen style is 35, or 0x23, with one end in each half of the byte. Only the upper half,
    // 0x20, is checked on the line.
    EXPECT_EQ(line->GetU8(LineBlock::Arrows) & 0xF0, 0x20);
    Press("CBLineStyle", BP::Widget(d.CBLineStyle)->width() - 4);
    auto* styles = OpenPopup<TFLineStyles>();
    ASSERT_NE(styles, nullptr);
    BP::Click(styles->CBDashDot);
    EXPECT_EQ(Ini("LineStyle"), "3");
    EXPECT_EQ(rectangle->GetU8(RectangleBlock::PenStyle), 3);
    // Both colour buttons open the colour chooser; the colour goes to the one that opened it.
    Press("CBLineColor", BP::Widget(d.CBLineColor)->width() - 4);
    auto* lineColors = OpenPopup<TFColors>();
    ASSERT_NE(lineColors, nullptr);
    BP::Click(lineColors->Buttons[5]);
    EXPECT_EQ(d.LineColor, static_cast<int>(clRed));
    EXPECT_EQ(Ini("LineColor"), std::to_string(clRed));
    EXPECT_EQ(line->GetU32(LineBlock::Color), static_cast<uint32_t>(clRed));
    EXPECT_EQ(rectangle->GetU32(RectangleBlock::LineColor), static_cast<uint32_t>(clRed));
    // Closed before the fill button is tried, because the next lookup searches for the same popup
    // class and must not find this one.
    lineColors->close();
    Press("CBBrushColor", BP::Widget(d.CBBrushColor)->width() - 4);
    auto* fillColors = OpenPopup<TFColors>();
    ASSERT_NE(fillColors, nullptr);
    // The chooser opens with the colour of the button that called it, here the green fill and not
    // the red just chosen for lines.
    EXPECT_EQ(fillColors->Color(), static_cast<TColor>(d.BrushColor));
    BP::Click(fillColors->Buttons[12]);
    EXPECT_EQ(d.BrushColor, static_cast<int>(clBlue));
    EXPECT_EQ(Ini("BrushColor"), std::to_string(clBlue));
    EXPECT_EQ(rectangle->GetU32(RectangleBlock::FillColor), static_cast<uint32_t>(clBlue));
    // Choosing the fill must leave the line colour as it was, though both buttons use one kind of
    // chooser.
    EXPECT_EQ(d.LineColor, static_cast<int>(clRed));
}

TEST_F(DesignPalette, PageCommandsAlignmentsAndRotation)
{
    TFFileEditor& editor = NewDocument();
    Page();
    TCvScore& score = editor.CvScore;
    score.AddText(300, 300, {"word"}, "Arial", 10, 0, 0, 0);
    TCvItem* text = nullptr;
    for (TCvItem* item : score.ScoreItems())
        if (item->Kind() == 200) text = item;
    ASSERT_NE(text, nullptr);
    editor.CvWindow().LeaveTextEntry();
    // Left comes last because its bits are 0, the value a new text starts with here; after the
    // right alignment's 32 it has to be a real change.
    const std::pair<const char*, int> alignments[] = {{"CBAlignCenter", 16}, {"CBAlignRight", 32}, {"CBAlignLeft", 0}};
    for (const auto& [button, bits] : alignments) {
        SCOPED_TRACE(button);
        Select(editor, {text});
        Press(button);
        // The alignment takes up two bits of the flags, 0x30, and the mask keeps the other flags
        // out of the comparison.
        EXPECT_EQ(text->GetU8(TextBlock::Flags) & 0x30, bits);
    }
    // Called directly because the button is hidden. It works on the selection left by the last
    // pass of the loop.
    Design().CommandClick(Design().CBAlignFull);
    EXPECT_EQ(text->GetU8(TextBlock::Flags) & 0x30, 48);
    Select(editor, {text});
    Design().TextRotate = 45;
    Press("CBTextRotate", 6);
    EXPECT_EQ(text->GetU16(TextBlock::Angle), 45);
    // Page placement: one undo step each way.
    Select(editor, {text});
    const int steps = score.GetUndoCount();
    Press("CBAllPages");
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    // Page 0 means every page; otherwise pages count from 1, so the current page of this document
    // is stored as 1.
    EXPECT_EQ(text->GetU16(TextBlock::Page), 0);
    Select(editor, {text});
    Press("CBCurrentPage");
    EXPECT_EQ(text->GetU16(TextBlock::Page), 1);
}

TEST_F(DesignPalette, PageNumberAndDateChoosersArmTheirTools)
{
    NewDocument();
    Page();
    TFDesign& d = Design();
    Press("CBPageNumber", BP::Widget(d.CBPageNumber)->width() - 4);
    auto* numbers = OpenPopup<TFChoosePageNumber>();
    ASSERT_NE(numbers, nullptr);
    // The popup sets both directions in one number: the horizontal choice gives 2, then the
    // vertical choice 1 adds 4 to make 6. It therefore stays open after the first click.
    numbers->Horizontal(2)->click();
    EXPECT_TRUE(BP::Down(d.CBPageNumber));
    EXPECT_EQ(d.ToolName(), "PAGENUMBER");
    EXPECT_EQ(Ini("PageState"), "2");
    EXPECT_TRUE(numbers->isVisible());
    numbers->Vertical(1)->click();
    EXPECT_EQ(d.PageState, 6);
    numbers->close();
    // The chooser has already armed the tool, so a click on the button's face counts as the second
    // one and releases it.
    Press("CBPageNumber", 6); // released: back to Point
    EXPECT_FALSE(BP::Down(d.CBPageNumber));
    Press("CBPageDate", BP::Widget(d.CBPageDate)->width() - 4);
    auto* dates = OpenPopup<TFChoosePageDate>();
    ASSERT_NE(dates, nullptr);
    dates->LBList->setCurrentRow(7);
    // Moving the current row does not send the list's click signal, so it is sent by hand, with
    // the item a real click would report.
    emit dates->LBList->itemClicked(dates->LBList->item(7));
    EXPECT_EQ(d.PageDate, 7);
    EXPECT_EQ(Ini("PageDate"), "7");
    EXPECT_EQ(d.ToolName(), "PAGEDATE");
}

// In quick input the lyric tool places a lyric line at the cursor at once.
TEST_F(DesignPalette, QuickInputPlacesALyricLineAtOnce)
{
    TFFileEditor& editor = NewDocument();
    Page();
    Key(Qt::Key_W);
    ASSERT_EQ(Design().InputMode(), TFPalette::imQuick);
    // Counts the lyric items, kind 33, in every measure of the active part.
    auto lyrics = [&] {
        int count = 0;
        for (TCvMeasure* m : editor.CvScore.ActivePart()->Measures())
            for (TCvItem* item : m->Items()) count += item->Kind() == 33;
        return count;
    };
    const int steps = editor.CvScore.GetUndoCount();
    Press("CBLyric");
    EXPECT_EQ(lyrics(), 1);
    // Only asks that the insertion can be undone and leaves the number of steps open.
    EXPECT_GT(editor.CvScore.GetUndoCount(), steps);
    EXPECT_EQ(DownTools(), "Point");
}

// Words typed after a click between the soprano's and the alto's staves
// belong to the soprano's note above the click, even where the click is
// nearer the alto and the alto had the cursor: on screen, in the file and in
// the export.
TEST_F(DesignPalette, ALyricClickedUnderAStaffBelongsToItsNote)
{
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    // The wizard is modal and holds up the next call until it closes. The timer is set first and
    // fires inside the wizard's own event loop, where the wizard is the active modal window.
    QTimer::singleShot(0, [] {
        auto* wizard = dynamic_cast<TFNewComposition*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        wizard->AddSelected();
        wizard->BBOk->click();
    });
    ASSERT_TRUE(NewDocumentFromWizard(*Main));
    TFFileEditor& editor = *Main->GetActiveEditor();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = editor.CvWindow();
    // The wizard has to deliver two parts; everything below addresses soprano as 0 and alto as 1.
    ASSERT_EQ(score.GetPiece(0)->PartCount(), 2);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k) {
            // The part is set before the cursor is moved, then a note goes in at 0, 128, 256 and
            // 384, so both staves have a note above and below the click.
            view.FCursorPart = p;
            view.SetCursorMeasure(0, k * 128, false);
            score.InsertNote(4 - p, k, 128, nullptr, 0, 0, false);
        }
    const TCvMeasureLayout& m = *score.GetPiece(0)->MeasureLayouts.at(0);
    // The system's rows follow each other on the page, so the soprano is its first row and the
    // alto the next.
    const TCvLayoutRow& soprano = *m.System->Page->Rows.at(m.System->FirstRow);
    const TCvLayoutRow& alto = *m.System->Page->Rows.at(m.System->FirstRow + 1);
    // Clicks at the horizontal place of the first slot, so only the height decides which staff is
    // meant. The point is given in page coordinates and converted for the view's mouse handlers,
    // which are called directly.
    auto click = [&](int Y) {
        const TPoint p = view.ElementPointToClient(nullptr, {m.SlotX(0), Y}, m.System->Page->PageIndex);
        view.MouseDown(mbLeft, 0, p.X, p.Y);
        view.MouseUp(mbLeft, 0, p.X, p.Y);
    };
    Page();
    Press("CBPointDesign");
    // The middle of the alto's staff puts the cursor in part 1, the unfavourable start this test
    // needs.
    click((alto.FirstLine + alto.LastLine) / 2);
    ASSERT_EQ(view.FCursorPart, 1);

    Press("CBLyric");
    // A quarter of the gap above the alto. If the soprano ended at 100 and the alto began at 200,
    // the click would be at 175, which is 75 from the soprano and only 25 from the alto.
    click(alto.FirstLine - (alto.FirstLine - soprano.LastLine) / 4);
    view.WMChar('l', false);
    view.WMChar('a', false);
    // The typed letters are read from the score only after the entry is closed.
    view.LeaveTextEntry();
    // Writes each lyric as its text, "@" and its position in the measure, so one comparison covers
    // the words, their place and their number.
    auto words = [&](int Part) {
        std::string s;
        for (TCvItem* item : score.GetPiece(0)->GetPart(Part)->GetMeasure(0)->Items())
            if (item->Kind() == ikLyric)
                s += static_cast<TCvLyric*>(item)->Lines().at(0) + "@" +
                    std::to_string(item->GetU16(LyricBlock::Position)) + " ";
        return s;
    };
    EXPECT_EQ(words(0), "la@0 ");
    EXPECT_EQ(words(1), "");
    TMemoryStream xml;
    score.WriteMusicXML(xml);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    // The first lyric must stand before the second part's content begins. If there is none, the
    // search gives the largest possible value and the comparison fails as well. The part list uses
    // a different element, so it cannot match the first search.
    const size_t second = text.find("<part id=\"P2\">"), lyric = text.find("<lyric");
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(lyric, second);
}

TEST_F(DesignPalette, ThePaletteAsItLooks)
{
    Page();
    TFDesign& d = Design();
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue, as the pixel
    // checks below expect.
    d.BrushColor = 0x0000FF;
    d.LineColor = 0xFF0000;
    d.BrushStyle = 6;
    d.LineStyle = 1;
    d.LineWidth = 4;
    d.PointStyle = 0x13;
    d.TextRotate = 60;
    // The buttons are set without a click, so the picture shows a pressed tool while no tool is
    // armed.
    BP::SetDown(d.CBEllipse, true);
    BP::SetDown(d.CBPointDesign, false);
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    const QImage picture = d.PClient->grab().toImage();
    ASSERT_GE(picture.width(), 560);
    // The colour bars show the colours.
    const QPoint fill =
        BP::Widget(d.CBBrushColor)->mapTo(d.PClient, QPoint(8, BP::Widget(d.CBBrushColor)->height() - 5));
    const QPoint pen = BP::Widget(d.CBLineColor)->mapTo(d.PClient, QPoint(8, BP::Widget(d.CBLineColor)->height() - 5));
    EXPECT_EQ(picture.pixelColor(fill), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(pen), QColor(0, 0, 255));
    int ink = 0;
    // Counts dark pixels, with a grey value under 80 of 255. More than 500 of them show that
    // symbols were drawn and the palette is not just empty buttons.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 80;
    EXPECT_GT(ink, 500);
    EXPECT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "design-palette.png").string())));
}

} // namespace

} // namespace DesignPaletteTestCases
