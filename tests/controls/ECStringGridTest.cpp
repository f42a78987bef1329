/*
 * Drives a string grid and its in-place editor with simulated keys, clicks and clock steps, then
 * checks what reaches the cells and the event handlers. The fixture shows a grid with five typed
 * columns, so how a cell behaves follows from the edit style and edit type of its column. Tests
 * that edit go through EditAt, send input to the editor or its popup, and read the result back
 * from the grid. Beeps, ended inputs and data changes collect in fixture members, which start
 * fresh for each test.
 */
#include "controls/ECStringGrid.h"
#include "controls/EcCalculator.h"
#include "controls/EcCalendar.h"
#include "platform/FormatSettings.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ECStringGrid;
using namespace TestInput;

namespace ECStringGridTestCases {

namespace {

class StringGrid : public ::testing::Test {
protected:
    StringGrid()
    {
        // The handler captures this but is installed through a free function, so the destructor
        // has to clear it before the fixture is gone.
        SetMessageBeepHandler([this] { ++FBeeps; });
        FWindow.resize(420, 200);
        FGrid = new TECStringGrid(&FWindow);
        FGrid->setGeometry(0, 0, 400, 150);
        // Without fixed columns, index n in Columns() is also grid column n; the tests use the two
        // interchangeably.
        FGrid->SetFixedCols(0);
        FGrid->SetColCount(5);
        FGrid->SetRowCount(4);
        // Before the editor exists: it copies the handler when it is created.
        FGrid->OnEndInput = [this](TObject*) { ++FEndInputs; };
        FGrid->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
        const struct {
            TEditStyle Style;
            TEditType Type;
            const char* Caption;
        } columns[] = {{esDropDownList, etString, "Note"},
                       {esUpDown, etInteger, "Count"},
                       {esEdit, etCurrency, "Price"},
                       {esEllipsis, etString, "Sound"},
                       {esEdit, etReal, "Gain"}};
        for (const auto& c : columns) {
            TECStringColumn* column = FGrid->Columns().Add();
            column->SetEditStyle(c.Style);
            column->SetEditType(c.Type);
            column->SetCaption(c.Caption);
        }
        FGrid->Columns().Items(0)->SetDropDownList({"C", "D", "E", "F#"});
        FGrid->SetCells(0, 1, "D");
        FGrid->SetCells(1, 1, "5");
        FGrid->SetCells(2, 1, "1.50");
        // Installed after the cells are filled, so nothing done during set-up can end up in
        // FChanges.
        FGrid->OnChangeData = [this](TObject* Sender) { FChanges.push_back(Sender); };
        FWindow.show();
    }
    ~StringGrid() override
    {
        SetMessageBeepHandler(nullptr);
        FormatSettings() = FSaved;
    }
    // Moves the focus, then returns the editor now serving that cell. The result is null if the
    // grid has no editor or one of another class, and tests fetch it again after moving to another
    // cell.
    TStringInplaceEdit* EditAt(int col, int row)
    {
        FGrid->FocusCell(col, row);
        return dynamic_cast<TStringInplaceEdit*>(FGrid->InplaceEditor());
    }

    // Copied before the constructor body runs, so it holds the settings as they were before a test
    // changed them.
    TFormatSettings FSaved = FormatSettings();
    // Declared ahead of FWindow and therefore destroyed after it: the clock outlives the widgets
    // that run on it.
    TTestClock FClock;
    QWidget FWindow;
    // Created with FWindow as its Qt parent, which deletes it; the destructor must not.
    TECStringGrid* FGrid;
    // Keeps the senders and not just a count, because tests also check who reported the change.
    std::vector<TObject*> FChanges;
    int FEndInputs = 0;
    int FBeeps = 0;
};

TEST_F(StringGrid, ColumnsMapToGridColumns)
{
    EXPECT_EQ(FGrid->Cells(2, 0), "Price");
    EXPECT_EQ(FGrid->Columns().Items(2)->Caption(), "Price");
    // A column width of 0 leaves the grid column at 64 pixels; only the later 80 is taken over.
    FGrid->Columns().Items(1)->SetWidth(0);
    EXPECT_EQ(FGrid->ColWidths(1), 64);
    FGrid->Columns().Items(1)->SetWidth(80);
    EXPECT_EQ(FGrid->Columns().Items(1)->Width(), 80);
    TECStringGrid bare;
    bare.SetFixedRows(0);
    TECStringColumn* column = bare.Columns().Add();
    EXPECT_EQ(column->EditStyle(), esReadOnly);
    EXPECT_EQ(column->EditType(), etString);
    EXPECT_EQ(column->Width(), 0);
    EXPECT_EQ(column->Caption(), "");
    // With no fixed rows there is no title row, so the caption must not spill into cell (0, 0).
    column->SetCaption("x");
    EXPECT_EQ(bare.Cells(0, 0), "");
    bare.SetFixedCols(0);
    bare.FocusCell(0, 1);
    bare.SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    EXPECT_FALSE(bare.CanEditShow()); // a read-only column shows no editor
}

TEST_F(StringGrid, ValuesFormattedByColumnType)
{
    // The etTime case depends on this format, while the date case uses the short date format
    // already in force.
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    const struct {
        TEditType Type;
        TVariant Value;
        const char* Text;
    } cases[] = {
        {etInteger, TVariant(7.8), "7"},
        {etInteger, TVariant(-7.8), "-7"},
        {etCurrency, TVariant(2.999), "2.99"},
        {etCurrency, TVariant(2.99), "2.99"},
        {etCurrency, TVariant(-2.999), "-2.99"},
        {etReal, TVariant(2.5), "2.5"},
        {etDate, TVariant::Date(EncodeDate(2008, 2, 29)), "2/29/2008"},
        {etTime, TVariant::Date(EncodeTime(7, 5, 0, 0)), "07:05:00"},
    };
    for (const auto& c : cases) {
        // The collection has no grid, which shows that formatting needs only the column's edit
        // type.
        TECStringColumns columns(nullptr);
        TECStringColumn column(&columns);
        column.SetEditType(c.Type);
        EXPECT_EQ(FormatColumnValue(&column, c.Value), c.Text) << c.Text;
    }
    // Without a column no type applies, and the number appears as it is.
    EXPECT_EQ(FormatColumnValue(nullptr, TVariant(3.25)), "3.25");
}

TEST_F(StringGrid, CharacterFiltersOfTheColumns)
{
    TStringInplaceEdit* edit = EditAt(4, 1); // etReal
    ASSERT_NE(edit, nullptr);
    edit->setText("");
    // The filter judges single characters, not the whole number: the e is refused with one beep,
    // yet the minus passes, and the malformed 1.5-2 reaches the cell as it is typed.
    Type(edit, "1.5e-2");
    EXPECT_EQ(edit->text(), QStringLiteral("1.5-2"));
    EXPECT_EQ(FBeeps, 1);
    EXPECT_EQ(FGrid->Cells(4, 1), "1.5-2");
    EXPECT_TRUE(FGrid->CanEditAcceptKey(QLatin1Char('e'))); // the grid's own filter takes it
    edit = EditAt(0, 2);                                    // pick-only list
    FBeeps = 0;
    // C is an entry of the list, but typing it neither selects it nor stores it. The typed key and
    // Delete together cause a single beep.
    Type(edit, "C");
    Key(edit, Qt::Key_Delete);
    EXPECT_EQ(FBeeps, 1);
    EXPECT_EQ(FGrid->Cells(0, 2), "");
    EXPECT_EQ(edit->ButtonKind(), TStringInplaceEdit::bkList);
}

TEST_F(StringGrid, ListKeepsTheCellWithoutASelection)
{
    TStringInplaceEdit* edit = EditAt(0, 1);
    Key(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->DroppedDown());
    // Fetched once and used through three openings, so the host must keep the same list box.
    TPopupListbox* list = edit->DropDownHost().List;
    // The list opens on the cell's present text: D is entry 1 of C, D, E, F#.
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->height(), 4 * list->ItemHeight() + 4);
    EXPECT_TRUE(RowsFitTheFont(list, edit->font()));
    // Enter with nothing selected closes the list and ends the input, but keeps D and reports no
    // change.
    list->SetItemIndex(-1);
    Key(edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(FGrid->Cells(0, 1), "D");
    EXPECT_TRUE(FChanges.empty());
    EXPECT_EQ(FEndInputs, 1);
    Key(edit, Qt::Key_Down, Qt::AltModifier);
    // Escape discards the selected F#. The input still counts as ended, so FEndInputs goes up
    // however the list is closed.
    list->SetItemIndex(3);
    Key(edit, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(FGrid->Cells(0, 1), "D");
    EXPECT_EQ(FEndInputs, 2);
    Key(edit, Qt::Key_Down, Qt::AltModifier);
    list->SetItemIndex(3);
    Key(edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(FGrid->Cells(0, 1), "F#");
    // Exactly one change is reported in the whole test, and its sender is the editor, not the
    // grid.
    EXPECT_EQ(FChanges, std::vector<TObject*>{edit});
    EXPECT_EQ(FEndInputs, 3);
}

TEST_F(StringGrid, UpDownStepsAtOnceThenRepeats)
{
    TStringInplaceEdit* edit = EditAt(1, 1);
    ASSERT_EQ(edit->ButtonKind(), TStringInplaceEdit::bkUpDown);
    const int x = edit->width() - 3;
    // The lower half of the button counts down, and the first step comes with the press itself: 5
    // becomes 4.
    Press(edit, x, edit->height() - 2);
    EXPECT_EQ(FGrid->Cells(1, 1), "4");
    // The first repeat waits longer than the later ones: nothing happens after 150, 3 appears
    // after 300, and 2 follows just 150 later.
    FClock.Advance(150);
    EXPECT_EQ(FGrid->Cells(1, 1), "4");
    FClock.Advance(150);
    EXPECT_EQ(FGrid->Cells(1, 1), "3");
    FClock.Advance(150);
    EXPECT_EQ(FGrid->Cells(1, 1), "2");
    Release(edit, x, edit->height() - 2);
    // Enough time for several repeats, so an unchanged 2 proves that the release stopped them.
    FClock.Advance(600);
    EXPECT_EQ(FGrid->Cells(1, 1), "2");
    EXPECT_TRUE(FChanges.empty());
    // Text that is not a number counts as 0, so one step up gives 1.
    FGrid->SetCells(1, 2, "many");
    edit = EditAt(1, 2);
    Click(edit, x, 1);
    EXPECT_EQ(FGrid->Cells(1, 2), "1");
    // No step leaves the integer's range.
    const struct {
        const char* Cell;
        // Picks the half to click: 1 is near the top and steps up, height() - 2 is near the bottom
        // and steps down.
        int Y;
        const char* Stepped;
    } ends[] = {{"2147483647", 1, "2147483647"}, {"-2147483648", edit->height() - 2, "-2147483648"}};
    for (const auto& e : ends) {
        FGrid->SetCells(1, 2, e.Cell);
        edit = EditAt(1, 2);
        Click(edit, x, e.Y);
        EXPECT_EQ(FGrid->Cells(1, 2), e.Stepped);
    }
}

TEST_F(StringGrid, CalculatorStoresTruncatedCurrency)
{
    TStringInplaceEdit* edit = EditAt(2, 1);
    EXPECT_EQ(edit->ButtonWidth(), 20);
    // A plain esEdit column still gets a drop-down here, because its etCurrency type brings the
    // calculator.
    EXPECT_TRUE(edit->DropDownHost().StrategyInUse);
    Click(edit, edit->width() - 5, 5);
    ASSERT_TRUE(edit->DroppedDown());
    auto* popup = dynamic_cast<TECPopupCalculator*>(edit->DropDownHost().Popup.data());
    ASSERT_NE(popup, nullptr);
    // The calculator loads the number and not its text, so 1.50 is shown as 1.5. The first digit
    // typed next replaces it.
    EXPECT_EQ(popup->Panel()->DisplayText(), "1.5");
    for (QChar c : QStringLiteral("2.999")) popup->Panel()->CalcKey(c);
    EXPECT_EQ(FGrid->Cells(2, 1), "2.99"); // live
    popup->Panel()->CalcKey(QLatin1Char('='));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(FGrid->Cells(2, 1), "2.99");
    // Only a lower bound: how many times the closing reports the end of input is left open.
    EXPECT_GE(FEndInputs, 1);
}

TEST_F(StringGrid, EmptyListColumnEditsAsTextOrWithItsPopup)
{
    // A list style with no entries falls back on the edit type: etString has no popup and loses
    // its button, while etDate brings the calendar.
    FGrid->Columns().Items(0)->SetDropDownList({});
    TStringInplaceEdit* edit = EditAt(0, 1);
    EXPECT_EQ(edit->ButtonKind(), TStringInplaceEdit::bkNone);
    EXPECT_FALSE(edit->DropDownHost().StrategyInUse);
    FGrid->Columns().Items(0)->SetEditType(etDate);
    edit = EditAt(0, 2);
    EXPECT_TRUE(edit->DropDownHost().StrategyInUse);
    EXPECT_NE(dynamic_cast<TECOverCalendar*>(edit->DropDownHost().Strategy.data()), nullptr);
}

TEST_F(StringGrid, OwnerDrawnColumnsAlsoWhileEdited)
{
    std::vector<std::pair<TObject*, int>> drawn;
    FGrid->OnDrawCell = [&](TObject* Sender, int ACol, int, TRect, TGridDrawState) { drawn.push_back({Sender, ACol}); };
    FGrid->Columns().Items(3)->SetDefaultDrawing(false);
    FGrid->SetCells(3, 1, "Piano");
    // With default drawing off, the cell's text is hidden from the editor and edits are not
    // written back, so Piano survives both calls.
    EXPECT_EQ(FGrid->GetEditText(3, 1), "");
    FGrid->SetEditText(3, 1, "Organ");
    EXPECT_EQ(FGrid->Cells(3, 1), "Piano");
    TStringInplaceEdit* edit = EditAt(3, 1);
    // Drops calls made by the grid itself, so that the first entry left comes from painting the
    // editor.
    drawn.clear();
    Render(edit);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().first, edit);
    EXPECT_EQ(drawn.front().second, 3);
    int clicks = 0;
    // The sender is the grid here, whereas OnDrawCell gets the editor when the editor is painted.
    FGrid->OnEditButtonClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, FGrid);
        ++clicks;
    };
    Key(edit, Qt::Key_Return, Qt::ControlModifier, "\r");
    Click(edit, edit->width() - 3, 3);
    EXPECT_EQ(clicks, 2);
    Key(edit, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r"); // the pad's Enter too
    EXPECT_EQ(clicks, 3);
    Key(edit, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "\r"); // exactly Ctrl
    EXPECT_EQ(clicks, 3);
}

TEST_F(StringGrid, PictureOfATypedGrid)
{
    FGrid->SetCells(3, 1, "Grand piano");
    FGrid->SetCells(4, 1, "0.75");
    TStringInplaceEdit* edit = EditAt(0, 2);
    edit->DropDown();
    // Taller than the 200-pixel window, to leave room for the open list below it.
    QImage image(420, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    FWindow.render(&image);
    QWidget* list = edit->DropDownHost().List;
    // The list is rendered separately, at its screen position converted to window coordinates. The
    // saved picture is for viewing and is not compared with anything.
    const QPoint at = FWindow.mapFromGlobal(list->mapToGlobal(QPoint(0, 0)));
    list->render(&image, at);
    image.save(QString::fromStdString(TestPicturePath("string-grid.png")));
    EXPECT_TRUE(list->isVisible());
}

} // namespace

} // namespace ECStringGridTestCases
