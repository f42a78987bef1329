// The rehearsal-mark, measure-numbering and colour popups, opened from the
// Symbols palette's drop parts where they belong to it.
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECPageControl.h"
#include "palettes/SymbolPopups.h"
#include "palettes/Symbols.h"

#include <QApplication>
#include <QColorDialog>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace PaletteTest;

namespace SymbolPopupsTestCases {

namespace {

// Opens the palette's popups by clicking the right-hand part of their buttons, or builds them
// directly, then changes their controls and reads the result back from the palette's fields, the
// settings store or the OnChoose callback. The popups free themselves on closing, so the tests
// hold them in a QPointer and take its turning null as the proof that the window is gone. Pending
// events are run between the closing and that check.
class SymbolPopups : public TPaletteFixture {
protected:
    TFSymbols& Symbols() { return *Main->Symbols(); }
    // Clicks the drop part of a palette button and returns the popup it opened.
    template <class TPopup> TPopup* Drop(const char* Button)
    {
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
        auto* b = Symbols().PClient->findChild<TECCharButton*>(Button);
        EXPECT_NE(b, nullptr);
        // Aims 4 pixels inside the right edge, where the drop part lies: a button 40 pixels wide
        // is clicked at x = 36. A click near the left edge would arm the tool instead.
        PaletteTest::Click(*Symbols().PClient, Button, b->width() - 4);
        // The popup is a window of its own and not a child of the palette, hence the search
        // through the application's top-level widgets. Hidden windows of the same type are passed
        // over. Null means that nothing opened, which the callers assert on.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = dynamic_cast<TPopup*>(w); popup && popup->isVisible()) return popup;
        return nullptr;
    }
};

TEST_F(SymbolPopups, TheRehearsalPopupReportsEachChangeAndStaysOpen)
{
    // Set before the drop, because the popup takes its choices from these fields as it opens. None
    // of the values is zero, so a popup left unfilled would not match them.
    Symbols().RehearsalMarkNumeration = 1;
    Symbols().RehearsalMarkKind = 1;
    Symbols().RehearsalMarkBorderKind = 2;
    Symbols().RehearsalMarkNumber = 4;
    QPointer<TFRehearsalMark> popup = Drop<TFRehearsalMark>("CBRehearsal");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), "Rehearsal marks settings");
    EXPECT_EQ(GetBorderIcons(popup), 0); // no caption buttons
    // Filled with the palette's settings, and nothing reported yet.
    EXPECT_EQ(popup->GetNumeration(), 1);
    EXPECT_EQ(popup->GetKind(), 1);
    EXPECT_EQ(popup->GetBorder(), 2);
    EXPECT_EQ(popup->GetBorderWidth(), 1);
    // Filling the controls must not count as a change by the user: had it been reported, the key
    // would already exist here.
    EXPECT_FALSE(Ini().ValueExists("Symbols", "RehearsalMarkKind"));
    EXPECT_FALSE(Symbols().CBRehearsal->Down()); // the drop part does not arm the tool

    // The rows build on each other. A click changes one of the three values and the other two
    // carry over from the row before: from 1, 1, 2 the first click sets the kind to 0, giving 1,
    // 0, 2, and the second sets the border to 0, giving 1, 0, 0.
    struct {
        QGroupBox* Group;
        int Index;
        int Numeration, Kind, Border;
    } changes[] = {
        {popup->RGKind, 0, 1, 0, 2},
        {popup->RGBorder, 0, 1, 0, 0},
        {popup->RGNumeration, 0, 0, 0, 0},
        {popup->RGBorder, 1, 0, 0, 1},
    };
    for (const auto& c : changes) {
        popup->Item(c.Group, c.Index)->click();
        ASSERT_FALSE(popup.isNull());
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(Symbols().RehearsalMarkNumeration, c.Numeration);
        EXPECT_EQ(Symbols().RehearsalMarkKind, c.Kind);
        EXPECT_EQ(Symbols().RehearsalMarkBorderKind, c.Border);
        EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkNumeration", -1), c.Numeration);
        EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkKind", -1), c.Kind);
        EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkBorderKind", -1), c.Border);
        // Neither the width nor the number was touched, yet a single change stores the whole set.
        // The default of -1 tells a missing key from a stored value.
        EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkBorderWidth", -1), 1);
        EXPECT_EQ(Ini().ReadInteger("Symbols", "RehearsalMarkNumber", -1), 4);
    }
    EXPECT_TRUE(DialogTest::SavePicture(*popup, "rehearsal-popup.png"));
    popup->move(40, 50);
    popup->close();
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull()); // freed on close
    // rfind with start 0 matches only at the very beginning, so this tests that the text starts
    // with the position and leaves open what follows it.
    EXPECT_EQ(Ini().ReadString("RehearsalMarkForm", "Bounds", "").rfind("40,50,", 0), 0u);
}

TEST_F(SymbolPopups, TheNumberingPopupReportsAChoiceAndCloses)
{
    Symbols().NumberStyle = 3;
    // A round trip through each of the four styles on a popup that is not shown, which shows that
    // setter and getter agree before the palette's own style is relied on.
    for (int style = 0; style < 4; ++style) {
        TFNumber probe;
        probe.SetStyle(style);
        EXPECT_EQ(probe.GetStyle(), style);
    }
    QPointer<TFNumber> popup = Drop<TFNumber>("CBMeasureNumber");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), "Measure numeration");
    EXPECT_TRUE(popup->RBTen->isChecked());
    EXPECT_FALSE(Ini().ValueExists("Symbols", "NumberStyle"));
    EXPECT_TRUE(DialogTest::SavePicture(*popup, "number-popup.png"));
    // Moved before the choice, since the click closes the popup and the place is stored at that
    // moment.
    popup->move(70, 80);
    popup->RBPage->click();
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(Symbols().NumberStyle, 2);
    EXPECT_EQ(Ini().ReadInteger("Symbols", "NumberStyle", -1), 2);
    // Both popups keep their place in one section: the last one closed wins.
    EXPECT_EQ(Ini().ReadString("RehearsalMarkForm", "Bounds", "").rfind("70,80,", 0), 0u);
    // A new popup of the other type takes its place from the shared section, so it appears where
    // the numbering popup was closed.
    TFRehearsalMark next;
    EXPECT_EQ(next.pos(), QPoint(70, 80));
}

TEST_F(SymbolPopups, TheColourPopupPicksAndClosesOnceMoved)
{
    std::vector<TColor> picked;
    QPointer<TFColors> popup = new TFColors();
    popup->OnChoose = [&](TObject* Sender, TColor Color) {
        EXPECT_EQ(Sender, popup.data());
        picked.push_back(Color);
    };
    EXPECT_EQ(popup->windowTitle(), "Colors");
    EXPECT_TRUE(popup->Buttons[0]->Down());
    // The grid: black, maroon, green, olive on the top row .. white last.
    EXPECT_EQ(popup->Buttons[1]->Color(), clMaroon);
    EXPECT_EQ(popup->Buttons[4]->Color(), clSilver);
    EXPECT_EQ(popup->Buttons[11]->Color(), clGray);
    EXPECT_EQ(popup->Buttons[15]->Color(), clWhite);
    // Four buttons to a row: index 5 = 1 * 4 + 1 is the second button of the second row.
    EXPECT_EQ(popup->Buttons[5]->geometry(), QRect(35, 22, 21, 20));

    popup->SetColor(0); // already current
    EXPECT_TRUE(popup->Buttons[0]->Down());
    popup->SetColor(clTeal);
    EXPECT_TRUE(popup->Buttons[10]->Down());
    EXPECT_FALSE(popup->Buttons[0]->Down());
    popup->SetColor(0x123456); // no button has it: teal stays pressed
    EXPECT_EQ(popup->Color(), 0x123456u);
    EXPECT_TRUE(popup->Buttons[10]->Down());

    popup->show();
    QApplication::processEvents();
    // The face: the colour inset 2 pixels with a grey frame.
    const QImage face = popup->Buttons[5]->grab().toImage();
    EXPECT_EQ(face.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(face.pixelColor(3, 10), QColor(128, 128, 128)); // the face starts inside the 1-pixel border
    EXPECT_TRUE(DialogTest::SavePicture(*popup, "colors-popup.png"));

    popup->Buttons[2]->Click(); // before a move: reported, stays open
    EXPECT_EQ(picked, std::vector<TColor>{clGreen});
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->Moved());
    // Any real shift of the window sets Moved, and from then on a pick also closes the popup. The
    // same kind of click left it open a moment ago.
    popup->move(popup->x() + 30, popup->y() + 20);
    QApplication::processEvents();
    EXPECT_TRUE(popup->Moved());
    popup->Buttons[5]->Click();
    QApplication::processEvents();
    EXPECT_EQ(picked.back(), clRed);
    EXPECT_TRUE(popup.isNull());
}

TEST_F(SymbolPopups, OtherColorsAsksTheColourDialog)
{
    // The answers are used up in the order they are added, so Cancel meets the first round of the
    // loop below and the accepted colour the second.
    AppTest::TModalAnswers answers;
    answers.Add(answers.Click("Cancel"));
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<QColorDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentColor(), QColor(0, 0, 128)); // the current colour, navy
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    for (bool accept : {false, true}) {
        std::vector<TColor> picked;
        QPointer<TFColors> popup = new TFColors();
        popup->SetColor(clNavy);
        popup->OnChoose = [&](TObject*, TColor Color) { picked.push_back(Color); };
        popup->show();
        popup->CBOther->click();
        QApplication::processEvents();
        // The popup goes away in both rounds; only the accepted dialog reports a colour, and the
        // cancelled one leaves the list empty.
        EXPECT_TRUE(popup.isNull());
        EXPECT_EQ(picked, accept ? std::vector<TColor>{RGB(10, 20, 30)} : std::vector<TColor>{});
    }
    EXPECT_EQ(answers.Answered(), 2u);
}

} // namespace

} // namespace SymbolPopupsTestCases
