/*
 * Checks a grid that shows a tree of nodes as rows, with a caption column and typed value columns.
 * Nodes added through the view are flattened into a table of shown rows, which changes as nodes
 * are expanded, hidden, moved or removed. Focusing a cell brings up an in-place editor whose keys,
 * buttons and popups write to the node, and value changes come back through OnChangeData into
 * FChanged. Two index bases meet here: a node's grid row is its RowIndex plus one, and value index
 * n belongs to grid column n + 1.
 */
#include "controls/ECPropertyView.h"
#include "controls/EcCalendar.h"
#include "controls/PropInplaceEditor.h"
#include "platform/FormatSettings.h"
#include "platform/RecordingCanvas.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ECPropertyView;
using namespace TestInput;

namespace ECPropertyViewTestCases {

namespace {

// Holds a 400 x 240 view inside a window that owns it as a Qt child, so the fixture never deletes
// the view itself. FClock is declared before FWindow and so is built before the view and destroyed
// after it.
class PropertyView : public ::testing::Test {
protected:
    PropertyView()
    {
        // The handler captures this, so the destructor has to take it away again; a later beep
        // would otherwise reach a destroyed fixture.
        SetMessageBeepHandler([this] { ++FBeeps; });
        FWindow.resize(420, 260);
        FView = new TECPropertyView(&FWindow);
        FView->setGeometry(0, 0, 400, 240);
        FView->OnChangeData = [this](TObject* Sender) { FChanged.push_back(static_cast<TECPropertyNode*>(Sender)); };
    }
    ~PropertyView() override { SetMessageBeepHandler(nullptr); }

    // Captions of the rows in order.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        // GetShownNodeCount counts the slots of the table, spare ones included, so the empty slots
        // return null and are skipped here.
        for (int i = 0; i < FView->GetShownNodeCount(); ++i)
            if (TECPropertyNode* node = FView->GetShownNode(i)) rows.push_back(node->Caption());
        return rows;
    }
    // A grid of the project tree's kind: caption, a channel list, a mute box, a volume.
    void ProjectColumns()
    {
        FView->SetColCount(4);
        const struct {
            const char* Caption;
            TEditStyle Style;
            TEditType Type;
        } columns[] = {{"Part", esReadOnly, etString},
                       {"Channel", esDropDown, etString},
                       {"Mute", esEdit, etBoolean},
                       {"Volume", esUpDown, etInteger}};
        for (const auto& c : columns) {
            TECPropertyColumn* column = FView->Columns().Add();
            column->SetCaption(c.Caption);
            column->SetEditStyle(c.Style);
            column->SetEditType(c.Type);
            column->SetWidth(90);
        }
        // The order matters to the tests that pick by index: "2" is item 1 and "10" is item 3.
        FView->Columns().Items(1)->SetDropDownList({"1", "2", "3", "10"});
        FView->Columns().Items(1)->SetChooseOnly(true);
        // goAlwaysShowEditor lets EditAt get an editor just by focusing the cell, with no key or
        // click to start editing.
        FView->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    }
    TPropInplaceEditor* EditAt(TECPropertyNode* node, int col)
    {
        // Node rows start at grid row 1, hence the added one. The focus must move before
        // PropEditor is asked, as the editor belongs to the focused cell.
        FView->FocusCell(col, node->RowIndex() + 1);
        return FView->PropEditor();
    }
    TPoint CellCentre(TECPropertyNode* node, int col) const
    {
        // The rectangle is taken from the current row, so a point must be fetched again after the
        // tree's rows change.
        const TRect r = FView->CellRect(col, node->RowIndex() + 1);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    TTestClock FClock;
    QWidget FWindow;
    TECPropertyView* FView;
    std::vector<TECPropertyNode*> FChanged;
    int FBeeps = 0;
};

TEST_F(PropertyView, RowTableFollowsTheTree)
{
    // The row count does not drop below 2: it is 2 with no nodes and still 2 with one. From there
    // on it is the number of shown nodes plus one.
    EXPECT_EQ(FView->RowCount(), 2);
    EXPECT_EQ(FView->GetShownNodeCount(), 0);
    TECPropertyNode* a = FView->AddNode(nullptr, "A", esEdit, nullptr);
    EXPECT_EQ(FView->RowCount(), 2);
    TECPropertyNode* a1 = FView->AddNode(a, "A1", esEdit, nullptr);
    FView->AddNode(a1, "A1x", esEdit, nullptr);
    FView->AddNode(a, "A2", esEdit, nullptr);
    TECPropertyNode* b = FView->AddNode(nullptr, "B", esEdit, nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "A1", "A1x", "A2", "B"}));
    EXPECT_EQ(FView->RowCount(), 6);
    // The table grows ahead of need: 16 slots for five rows here, 32 for seventeen rows below. A
    // slot past the last row gives null.
    EXPECT_EQ(FView->GetShownNodeCount(), 16);
    EXPECT_EQ(FView->GetShownNode(5), nullptr);
    EXPECT_EQ(a1->Level(), 1);
    a->SetExpanded(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B"}));
    a->SetExpanded(true);
    // Hiding A1 also takes its child A1x out of the rows, but the child's own Visible flag stays
    // true, so showing A1 again brings both back.
    a1->SetVisible(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "A2", "B"}));
    EXPECT_TRUE(a1->GetItem(0)->Visible());
    a1->SetVisible(true);
    FView->InsertNode(0, a, "A0", esEdit, nullptr);
    // Moving B to index 0 reorders the top level, and A travels with its whole subtree.
    b->SetIndex(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "A", "A0", "A1", "A1x", "A2"}));
    EXPECT_EQ(FView->Row(), 1);
    // Eleven children take the six rows to seventeen, which makes 18 grid rows and passes the
    // first 16 slots.
    for (int i = 0; i < 11; ++i) FView->AddNode(b, "b" + std::to_string(i), esEdit, nullptr);
    EXPECT_EQ(FView->RowCount(), 18);
    EXPECT_EQ(FView->GetShownNodeCount(), 32);
    a->SetExpanded(false);
    // A1x lies under the collapsed A, so selecting it has to open A first for the node to have a
    // row.
    FView->SelectNode(a1->GetItem(0));
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(FView->GetSelectedNode(), a1->GetItem(0));
    // Removing A drops five rows with it (A, A0, A1, A1x, A2): 17 - 5 = 12 rows, and 13 with the
    // one above the nodes.
    FView->RemoveNode(a);
    EXPECT_EQ(FView->GetNodeCount(), 1);
    EXPECT_EQ(Rows().size(), 12u);
    EXPECT_EQ(FView->RowCount(), 13);
    EXPECT_EQ(FView->GetNode(1), nullptr);
}

TEST_F(PropertyView, ValuesChangeOnlyWhenTypeOrValueDiffers)
{
    TECPropertyNode* node = FView->AddNode(nullptr, "Piano", esEdit, nullptr);
    // Reading an index that was not set gives an empty string value, not an error.
    EXPECT_EQ(node->GetValue(4).Type(), varString);
    // Setting index 2 first leaves the lower indexes empty.
    node->SetValue(2, TVariant(5));
    EXPECT_TRUE(node->GetValue(0).IsEmpty());
    node->SetValue(2, TVariant(5));
    EXPECT_EQ(FChanged.size(), 1u);
    // The text is the same, but integer 5 and string "5" differ in type, so this counts as a
    // second change; repeating the integer above did not.
    node->SetValue(2, TVariant("5"));
    EXPECT_EQ(FChanged, (std::vector<TECPropertyNode*>{node, node}));
    EXPECT_TRUE(node->GetCellVisible(7));
    node->SetCellVisible(3, false);
    EXPECT_FALSE(node->GetCellVisible(3));
    EXPECT_TRUE(node->GetCellVisible(2));
    // Column 3 of the grid reads and writes value index 2.
    EXPECT_EQ(FView->GetEditText(3, 1), "5");
    FView->SetEditText(3, 1, "6");
    EXPECT_EQ(node->GetValue(2).AsString(), "6");
}

TEST_F(PropertyView, BooleanCellsToggle)
{
    ProjectColumns();
    TECPropertyNode* node = FView->AddNode(nullptr, "Piano", esEdit, nullptr);
    TECPropertyNode* other = FView->AddNode(nullptr, "Flute", esEdit, nullptr);
    FWindow.show();
    const TPoint mute = CellCentre(node, 2);
    Click(FView->viewport(), mute.X, mute.Y);
    EXPECT_TRUE(node->GetValue(1).AsBoolean()); // the empty text counts as False
    Click(FView->viewport(), mute.X, mute.Y);
    EXPECT_EQ(node->GetValue(1).Type(), varBoolean);
    EXPECT_FALSE(node->GetValue(1).AsBoolean());
    // SetCellVisible takes the grid column, 2, while the value of the same cell has index 1. The
    // click that follows leaves the value alone because the cell is hidden.
    node->SetCellVisible(2, false);
    Click(FView->viewport(), mute.X, mute.Y);
    EXPECT_FALSE(node->GetValue(1).AsBoolean());
    FView->FocusCell(2, other->RowIndex() + 1);
    // On an unset cell the first Space yields a Boolean False and the second True, whereas the
    // first click above went straight to True.
    Key(FView, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(other->GetValue(1).Type(), varBoolean);
    EXPECT_FALSE(other->GetValue(1).AsBoolean());
    Key(FView, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(other->GetValue(1).AsBoolean());
    // Boolean cells toggle in place, so no editor may be visible even with goAlwaysShowEditor on;
    // having no editor at all passes too.
    EXPECT_EQ(FView->InplaceEditor() ? FView->InplaceEditor()->isVisible() : false, false);
}

TEST_F(PropertyView, AccordionKeepsTheClickedNodeCurrent)
{
    FView->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    // With this on, entering one top-level node opens it and closes its open sibling.
    FView->SetAutoExpand(true);
    TECPropertyNode* first = FView->AddNode(nullptr, "Strings", esEdit, nullptr);
    for (const char* c : {"Violin", "Viola", "Cello"}) FView->AddNode(first, c, esEdit, nullptr);
    TECPropertyNode* second = FView->AddNode(nullptr, "Winds", esEdit, nullptr);
    TECPropertyNode* oboe = FView->AddNode(second, "Oboe", esEdit, nullptr);
    second->SetExpanded(false);
    FView->AddNode(second, "Flute", esEdit, nullptr);
    FWindow.show();
    // Opening Winds closes Strings, which removes three rows above and moves Winds from row 5 to
    // row 2. The current node has to follow the node, not the old row number.
    FView->FocusCell(1, 5); // Winds, below the open strings
    EXPECT_FALSE(first->Expanded());
    EXPECT_TRUE(second->Expanded());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Strings", "Winds", "Oboe", "Flute"}));
    EXPECT_EQ(FView->GetCurrentNode(), second);
    // Row 3 is now Oboe, after Strings and Winds. Focusing a child leaves the expansion as it is.
    FView->FocusCell(1, 3);
    EXPECT_EQ(FView->GetCurrentNode(), oboe);
    FView->FocusCell(1, 1);
    EXPECT_EQ(FView->GetCurrentNode(), first);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Strings", "Violin", "Viola", "Cello", "Winds"}));
}

TEST_F(PropertyView, CellTextIsCutWithAnEllipsis)
{
    TRecordingCanvas canvas;
    const int w = canvas.TextWidth("x");
    // Sixteen characters in a cell ten wide, starting 2 pixels in, must be cut.
    DrawCellText(canvas, {0, 0, 10 * w, 20}, 2, TAlignment::taLeftJustify, "xxxxxxxxxxxxxxxx", 3);
    ASSERT_EQ(canvas.Log("TextOut").size(), 1u);
    const TCanvasCall* call = canvas.Find("TextOut").front();
    EXPECT_EQ(call->Text.substr(call->Text.size() - 3), "...");
    // The cut text may run over the cell's edge by at most one character's width.
    EXPECT_LE(canvas.TextWidth(call->Text) + 2, 10 * w + canvas.TextWidth("x"));
    canvas.Clear();
    // A cell one pixel wide has no room for text, so nothing is drawn at all.
    DrawCellText(canvas, {0, 0, 1, 20}, 2, TAlignment::taLeftJustify, "xx", 3);
    EXPECT_TRUE(canvas.Find("TextOut").empty());
    canvas.Clear();
    DrawCellText(canvas, {10, 0, 10 + 10 * w, 20}, 2, TAlignment::taRightJustify, "xx", 3);
    // Right-aligned text ends 2 pixels before the right edge: the edge, less two characters, less
    // 2.
    EXPECT_EQ(canvas.Find("TextOut").front()->Args[0], 10 + 10 * w - 2 * w - 2);
}

TEST_F(PropertyView, AutoSizeSharesTheWidth)
{
    FView->SetColCount(3);
    FView->SetAutoSize(true);
    // Frame and scroll bars are removed so that the columns share exactly 100 pixels. Each gets
    // 100 / 3 = 33, and the last also takes the remaining pixel.
    FView->setFrameStyle(QFrame::NoFrame);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->resize(100, 80);
    FWindow.show();
    EXPECT_EQ(FView->ColWidths(0), 33);
    EXPECT_EQ(FView->ColWidths(1), 33);
    EXPECT_EQ(FView->ColWidths(2), 34);
}

TEST_F(PropertyView, ChooseOnlyListKeepsTheValueWithoutASelection)
{
    ProjectColumns();
    TECPropertyNode* node = FView->AddNode(nullptr, "Piano", esEdit, nullptr);
    node->SetValue(0, TVariant("2"));
    FWindow.show();
    TPropInplaceEditor* editor = EditAt(node, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ButtonKind(), TPropInplaceEditor::bkList);
    // The focused column widens by the button, so the text keeps its 90 pixels.
    EXPECT_EQ(FView->ColWidths(1), 90 + editor->ButtonWidth());
    // In a choose-only cell neither typing nor Delete may alter the value; the two keys together
    // beep once.
    Type(editor, "3");
    Key(editor, Qt::Key_Delete);
    EXPECT_EQ(FBeeps, 1);
    EXPECT_EQ(node->GetValue(0).AsString(), "2");
    Key(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->DroppedDown());
    TPopupListbox* list = editor->DropDownHost().List;
    // The open list starts on the cell's current value, "2", the second item.
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->height(), 4 * list->ItemHeight() + 4);
    EXPECT_TRUE(RowsFitTheFont(list, editor->font()));
    // Accepting with no item selected keeps the old value instead of clearing it.
    list->SetItemIndex(-1);
    Key(editor, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(node->GetValue(0).AsString(), "2");
    Key(editor, Qt::Key_Down, Qt::AltModifier);
    list->SetItemIndex(3);
    Key(editor, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(node->GetValue(0).AsString(), "10");
    EXPECT_EQ(editor->text(), QStringLiteral("10"));
    FView->FocusCell(3, 1);
    EXPECT_EQ(FView->ColWidths(1), 90); // the width comes back on leaving the cell
}

TEST_F(PropertyView, UpDownStepsThenRepeatsFaster)
{
    ProjectColumns();
    TECPropertyNode* node = FView->AddNode(nullptr, "Piano", esEdit, nullptr);
    node->SetValue(2, TVariant("7"));
    FWindow.show();
    TPropInplaceEditor* editor = EditAt(node, 3);
    ASSERT_EQ(editor->ButtonKind(), TPropInplaceEditor::bkUpDown);
    const TRect button = editor->ButtonRect();
    // The lower half of the button steps down, and the first step comes with the press, not the
    // release. The string "7" becomes the integer 6.
    Press(editor, button.Left + 2, button.Bottom - 2);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 6);
    EXPECT_EQ(node->GetValue(2).Type(), varInteger);
    // The first repeat waits longer than the later ones: nothing by 200 ms, one step by 250 ms,
    // then two more in the next 100 ms, giving 6, 5 and 3.
    FClock.Advance(200);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 6);
    FClock.Advance(50);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 5);
    FClock.Advance(100);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 3);
    // The release must stop the repeat; the 200 ms after it change nothing.
    Release(editor, button.Left + 2, button.Bottom - 2);
    FClock.Advance(200);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 3);
    // Text that is no number counts as 0, so one step up gives 1.
    node->SetValue(2, TVariant("loud"));
    Click(editor, button.Left + 2, 1);
    EXPECT_EQ(node->GetValue(2).AsInteger(), 1);
    // No step leaves the integer's range.
    const struct {
        // Stepping up from the largest integer or down from the smallest leaves the value
        // unchanged rather than wrapping round. The smallest is written as a subtraction because
        // 2147483648 does not fit an int literal.
        int Value, Y, Stepped;
    } ends[] = {{2147483647, 1, 2147483647}, {-2147483647 - 1, button.Bottom - 2, -2147483647 - 1}};
    for (const auto& e : ends) {
        node->SetValue(2, TVariant(e.Value));
        editor = EditAt(node, 3);
        Click(editor, button.Left + 2, e.Y);
        EXPECT_EQ(node->GetValue(2).AsInteger(), e.Stepped);
    }
}

TEST_F(PropertyView, EllipsisFiresOnReleaseOverTheButton)
{
    FView->SetColCount(2);
    FView->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    TECPropertyNode* node = FView->AddNode(nullptr, "Sound", esEllipsis, nullptr);
    int clicks = 0;
    FView->OnEditButtonClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, FView);
        // EditButtonClicking is true while the handler runs, so code called from it can tell that
        // a button click is under way.
        EXPECT_TRUE(FView->EditButtonClicking());
        node->SetValue(0, TVariant("Grand piano"));
        ++clicks;
    };
    FWindow.show();
    TPropInplaceEditor* editor = EditAt(node, 1);
    ASSERT_EQ(editor->ButtonKind(), TPropInplaceEditor::bkEllipsis);
    const TRect button = editor->ButtonRect();
    Click(editor, button.Left + 2, 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("Grand piano")); // the handler's value reaches the editor
    // Pressed on the button but released at x = 2, outside it, the click is dropped and the count
    // stays at 1.
    Press(editor, button.Left + 2, 3);
    Move(editor, 2, 3, Qt::LeftButton);
    Release(editor, 2, 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PropertyView, TypedCellsFilterAndCarryTheirPopup)
{
    FView->SetColCount(2);
    FView->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    TECPropertyNode* gain = FView->AddNode(nullptr, "Gain", esEdit, nullptr);
    gain->SetEditType(etReal);
    TECPropertyNode* price = FView->AddNode(nullptr, "Price", esEdit, nullptr);
    price->SetEditType(etCurrency);
    TECPropertyNode* day = FView->AddNode(nullptr, "Day", esEdit, nullptr);
    day->SetEditType(etDate);
    day->SetValue(0, TVariant::Date(EncodeDate(2008, 2, 29)));
    FWindow.show();
    TPropInplaceEditor* editor = EditAt(gain, 1);
    editor->setText("");
    // The letter e is refused with one beep and the other characters go in, which leaves "15.5".
    Type(editor, "1e5.5");
    EXPECT_EQ(editor->text(), QStringLiteral("15.5"));
    EXPECT_EQ(FBeeps, 1);
    editor = EditAt(price, 1);
    editor->setText("");
    Type(editor, "2.50");
    // The typed text reaches the node without Return or leaving the cell, and it stays as typed,
    // trailing zero included.
    EXPECT_EQ(price->GetValue(0).AsString(), "2.50");
    editor = EditAt(day, 1);
    EXPECT_EQ(editor->ButtonWidth(), 20);
    // A date cell uses a popup supplied by a strategy in place of the plain list; the cast below
    // shows that it is a calendar.
    EXPECT_TRUE(editor->DropDownHost().StrategyInUse);
    editor->DropDown();
    auto* popup = dynamic_cast<TECPopupCalendar*>(editor->DropDownHost().Popup.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Calendar()->CalendarDate(), EncodeDate(2008, 2, 29));
    popup->Calendar()->SetDay(3);
    // Closing with true takes the chosen day over into the cell, so 29 February becomes 3 February
    // 2008.
    popup->CloseUp(true);
    EXPECT_EQ(day->GetValue(0).AsDate(), EncodeDate(2008, 2, 3));
}

TEST_F(PropertyView, PictureOfATreeWithAnOpenList)
{
    ProjectColumns();
    FView->SetShowButtons(true);
    TECPropertyNode* piano = FView->AddNode(nullptr, "Piano", esEdit, nullptr);
    TECPropertyNode* upper = FView->AddNode(piano, "Upper staff", esEdit, nullptr);
    FView->AddNode(upper, "Voice 1", esEdit, nullptr);
    FView->AddNode(piano, "Lower staff", esEdit, nullptr);
    TECPropertyNode* strings = FView->AddNode(nullptr, "Strings with a long name", esEdit, nullptr);
    FView->AddNode(strings, "Violin", esEdit, nullptr);
    strings->SetExpanded(false);
    piano->SetValue(0, TVariant("1"));
    piano->SetValue(1, TVariant(true));
    piano->SetValue(2, TVariant(100));
    strings->SetValue(0, TVariant("2"));
    strings->SetValue(1, TVariant(false));
    strings->SetValue(2, TVariant(80));
    FWindow.show();
    TPropInplaceEditor* editor = EditAt(piano, 1);
    // The list must be open before the rendering below, which draws it into the picture.
    editor->DropDown();
    QImage image(420, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    FWindow.render(&image);
    QWidget* list = editor->DropDownHost().List;
    // The window's own rendering does not include the dropped-down list, so it is drawn
    // separately, at its screen position mapped back into the window.
    list->render(&image, FWindow.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))));
    image.save(QString::fromStdString(TestPicturePath("property-view.png")));
    // The picture is for looking at; the test itself asserts just that the list is open.
    EXPECT_TRUE(list->isVisible());
}

} // namespace

} // namespace ECPropertyViewTestCases
