// The document window's insert routine with the Design palette, driven by
// mouse events on the view: the drawing tools drag out their objects, the
// placing tools put theirs where the mouse is released (through their
// dialogs), the lyric tools and instrument name go in at the click, and the
// Notes palette's musical insertion places a small section.
#include "ButtonProbe.h"
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "controls/ECPageControl.h"
#include "dialogs/ItemDialogs.h"
#include "dialogs/TextDialogs.h"
#include "dialogs/ValueDialogs.h"
#include "palettes/Design.h"
#include "palettes/Notes.h"
#include "platform/OleContainer.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <set>

using namespace PaletteTest;

namespace DesignInsertTestCases {
namespace BP = ButtonProbe;

namespace {

// Sends real mouse events to the widget that hosts the document view and reads the outcome from
// the score model. The constructor shows the main window, opens a document and turns to the Design
// palette, so each test starts with a laid-out page. A test presses a tool, records the page
// objects and the undo count, drags or clicks at a point derived from the layout, and compares
// what was added. View points are turned into model coordinates before they are compared with
// stored fields. The palette, the view and the score belong to one document and keep their state
// within a test, so the order of the steps matters.
class DesignInsert : public TPaletteFixture {
protected:
    // The window gets its size and is shown before the document is made, and pending events are
    // handled before the host widget is kept, because the tests take pixel positions from the
    // finished layout.
    DesignInsert()
    {
        Main->resize(1100, 760);
        Main->show();
        Editor = &NewDocument();
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpDesign]);
        QApplication::processEvents();
        Host = Editor->CvWindowHost;
    }
    TFDesign& Design() { return *static_cast<TFDesign*>(Main->Palettes[TFProgramModule::tpDesign]); }
    void Press(const char* Name) { PaletteTest::Click(*Design().PClient, Name, 6); }
    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    // Builds the event in the host's own coordinates and sends it synchronously, so its handlers
    // have run when this returns. Qt's button state leaves out the button that has just gone up,
    // hence no held button on a release.
    void Mouse(QEvent::Type Type, TPoint P, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        const QPointF at(P.X, P.Y);
        const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, at, Host->mapToGlobal(at), Qt::LeftButton, held, Modifiers);
        QApplication::sendEvent(Host, &e);
    }
    // A whole gesture: press, a move to the halfway point, a move to the end, release. From (100,
    // 200) to (180, 240) the halfway move is at (140, 220). Pending events are handled at the end,
    // so posted work is done before the caller looks at the score.
    void Drag(TPoint From, TPoint To)
    {
        Mouse(QEvent::MouseButtonPress, From);
        Mouse(QEvent::MouseMove, {(From.X + To.X) / 2, (From.Y + To.Y) / 2});
        Mouse(QEvent::MouseMove, To);
        Mouse(QEvent::MouseButtonRelease, To);
        QApplication::processEvents();
    }
    // A click is a drag of no length: the two moves are still sent, at the same point.
    void ClickAt(TPoint P) { Drag(P, P); }
    // A point of the first page below the staff of measure 2, and one further right and down.
    TPoint Below(int DX = 0, int DY = 0)
    {
        // The fourth argument is the measure counted from 0, so 1 is the second measure. DX and DY
        // are added in view pixels, after the conversion from score to view.
        const TPoint p = View().PositionPoint(0, 0, 0, 1, 0, 22, -1);
        return {p.X + DX, p.Y + DY};
    }
    // Uses the page the cursor is on at the time of the call, so the result belongs to the clicked
    // page only while the cursor stays on that page.
    TPoint Model(TPoint P) { return View().ClientToModel(P, View().FCursorPage); }
    // The page objects of the score that were not there before.
    std::vector<TCvItem*> NewObjects(const std::set<TCvItem*>& Before)
    {
        // New objects are told by address, not by content, so an object equal to an old one still
        // counts. They keep the order of the score's own list.
        std::vector<TCvItem*> made;
        for (TCvItem* item : Score().ScoreItems())
            if (!Before.count(item)) made.push_back(item);
        return made;
    }
    std::set<TCvItem*> Objects() { return {Score().ScoreItems().begin(), Score().ScoreItems().end()}; }
    // Gives the first pressed tool button. "Point" means no tool is down and the Point button is,
    // while "none" means not even Point is down, a state the tests would report as a failure.
    std::string DownTool()
    {
        for (TECCharButton* b : Design().ToolButtons())
            if (BP::Down(b)) return BP::Widget(b)->objectName().toStdString();
        return BP::Down(Design().CBPointDesign) ? "Point" : "none";
    }

    TFFileEditor* Editor = nullptr;
    QWidget* Host = nullptr;
};

// Every drawing tool dragged across the page: its kind, the palette's pen
// and fill, the dragged box, one undo step.
TEST_F(DesignInsert, DrawingToolsDragOutTheirObjects)
{
    TFDesign& d = Design();
    // The palette's fields are set directly, without the choosers. The values differ from each
    // other, so a value stored in the wrong field of an object shows up.
    d.LineColor = 0x0000FF;
    d.LineStyle = 2;
    d.LineWidth = 3;
    d.PointStyle = 0x21;
    d.BrushColor = 0x00FF00;
    d.BrushStyle = 4;
    struct {
        const char* Button;
        int Kind;
        // Only CBPointLine takes the palette's point style; the plain line is expected to have 0
        // although the palette holds 0x21. In the same way the outline shapes expect fill style 1
        // and only the filled ones the palette's 4.
        int Arrows;    // lines
        int FillStyle; // shapes
    } rows[] = {
        {"CBLine", ikLine, 0, 0},
        {"CBPointLine", ikLine, 0x21, 0},
        {"CBRectangle", ikRectangle, 0, 1},
        {"CBFillRectangle", ikRectangle, 0, 4},
        {"CBEllipse", ikEllipse, 0, 1},
        {"CBFillEllipse", ikEllipse, 0, 4},
        {"CBArc", ikArc, 0, 1},
        {"CBPie", ikPie, 0, 1},
        {"CBFillPie", ikPie, 0, 4},
        {"CBSegment", ikSegment, 0, 1},
        {"CBFillSegment", ikSegment, 0, 4},
    };
    const TPoint from = Below(), to = Below(80, 40);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        Press(r.Button);
        ASSERT_EQ(DownTool(), r.Button);
        // Taken again for each tool and just before the drag, so the comparison covers this one
        // gesture.
        const std::set<TCvItem*> before = Objects();
        const int steps = Score().GetUndoCount();
        Drag(from, to);
        const std::vector<TCvItem*> made = NewObjects(before);
        ASSERT_EQ(made.size(), 1u);
        const TCvItem& item = *made[0];
        EXPECT_EQ(item.Kind(), r.Kind);
        EXPECT_EQ(Score().GetUndoCount(), steps + 1);
        const TPoint a = Model(from), b = Model(to);
        if (r.Kind == ikLine) {
            // The ends are compared as sets because the line may store them in either order. X and
            // Y are checked separately.
            const std::set<int> xs{item.GetI16(LineBlock::X1), item.GetI16(LineBlock::X2)};
            const std::set<int> ys{item.GetI16(LineBlock::Y1), item.GetI16(LineBlock::Y2)};
            EXPECT_EQ(xs, (std::set<int>{a.X, b.X}));
            EXPECT_EQ(ys, (std::set<int>{a.Y, b.Y}));
            EXPECT_EQ(item.GetU32(LineBlock::Color), 0x0000FFu);
            EXPECT_EQ(item.GetU8(LineBlock::PenStyle), 2);
            EXPECT_EQ(item.GetU8(LineBlock::Width), 3);
            EXPECT_EQ(item.GetU8(LineBlock::Arrows), r.Arrows);
        } else {
            // Kinds from ikArc upwards keep pen and fill at the ArcBlock offsets, while the box is
            // read at the RectangleBlock offsets for every shape. This relies on ikPie and
            // ikSegment being numbered above ikArc, and ikRectangle and ikEllipse below it.
            const bool arc = r.Kind >= ikArc;
            EXPECT_EQ(item.GetI16(RectangleBlock::X), a.X);
            EXPECT_EQ(item.GetI16(RectangleBlock::Y), a.Y);
            // The block stores a size, not a second corner, so the expected width is the
            // difference of the two converted points.
            EXPECT_EQ(item.GetI16(RectangleBlock::Width), b.X - a.X);
            EXPECT_EQ(item.GetI16(RectangleBlock::Height), b.Y - a.Y);
            EXPECT_EQ(item.GetU32(arc ? ArcBlock::LineColor : RectangleBlock::LineColor), 0x0000FFu);
            EXPECT_EQ(item.GetU8(arc ? ArcBlock::PenStyle : RectangleBlock::PenStyle), 2);
            EXPECT_EQ(item.GetU8(arc ? ArcBlock::LineWidth : RectangleBlock::LineWidth), 3);
            EXPECT_EQ(item.GetU32(arc ? ArcBlock::FillColor : RectangleBlock::FillColor), 0x00FF00u);
            EXPECT_EQ(item.GetU8(arc ? ArcBlock::FillStyle : RectangleBlock::FillStyle), r.FillStyle);
        }
        // Multiple input: the tool stays for the next object.
        EXPECT_EQ(DownTool(), r.Button);
        // One undo must take the whole object away, which also lets the next tool start on the
        // same empty spot.
        Score().Undo(1);
        EXPECT_TRUE(NewObjects(before).empty());
    }
    // A press on the ruler or with Shift (panning) draws nothing, then or at a later release.
    Press("CBRectangle");
    // This set serves the rest of the object counts, so they add up: one object after the refused
    // gestures, two after the single-input drag.
    const std::set<TCvItem*> before = Objects();
    // Starts 4 pixels from the left edge, on the ruler. The plain drag after it must make exactly
    // one rectangle, which shows that the refused press left nothing behind to be finished later.
    Drag({4, 200}, {40, 240});
    Drag(from, to);
    Mouse(QEvent::MouseButtonPress, from, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, to, Qt::ShiftModifier);
    EXPECT_EQ(NewObjects(before).size(), 1u);
    // No drag may be left pending after the Shift release; otherwise the next mouse event would go
    // on with it.
    EXPECT_EQ(View().FDragKind, 0);
    // Single input: back to Point at the press, the drag still makes its object.
    Design().ShowInputMode(TFPalette::imSingle);
    Press("CBFillEllipse");
    // Lies below the rectangle, from (0, 60) to (60, 100) relative to the base point. Its middle,
    // (30, 80), is the point looked up in the picture further down.
    Drag(Below(0, 60), Below(60, 100));
    EXPECT_EQ(NewObjects(before).size(), 2u);
    EXPECT_EQ(DownTool(), "Point");

    // The picture: the line and the filled ellipse where they were dragged.
    Press("CBLine");
    Drag(Below(100, 0), Below(300, 30));
    const QImage picture = Host->grab().toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "design-drawn.png").string())));
    // Counts the matching pixels in the 5 x 5 square around a point, which allows for two pixels
    // of rounding. The bounds test comes first, so no pixel outside the picture is read. View
    // points serve directly as picture coordinates, which holds when one logical pixel is one
    // picture pixel.
    auto near = [&](TPoint P, auto Test) {
        int count = 0;
        for (int y = P.Y - 2; y <= P.Y + 2; ++y)
            for (int x = P.X - 2; x <= P.X + 2; ++x)
                count += picture.rect().contains(x, y) && Test(picture.pixel(x, y));
        return count;
    };
    // Midpoints of the two drags: the line runs from (100, 0) to (300, 30), so (200, 15); the
    // ellipse from (0, 60) to (60, 100), so (30, 80). One matching pixel near each is enough, so
    // smoothing or gaps in the pattern don't matter.
    const TPoint lineMiddle = Below(200, 15), ellipseMiddle = Below(30, 80);
    EXPECT_GT(near(lineMiddle, [](QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }), 0); // 0x0000FF is red
    EXPECT_GT(near(ellipseMiddle, [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 100; }), 0);
}

// A container that gives an object of 40 x 30 pixels.
class TGivenContainer : public TOleContainer {
public:
    // Accepts at once, as if the user had chosen an object, so no dialog has to be answered.
    bool InsertObjectDialog() override { return true; }
    // In pixels. The model stores eight units to the pixel, so 40 x 30 is expected as 320 x 240 in
    // the placed object.
    int Width() const override { return 40; }
    int Height() const override { return 30; }
    std::vector<uint8_t> ObjectData() const override { return {1, 2, 3}; }
};

// The placing tools at a release: where, in which font, through which dialog;
// Point afterwards as the input mode says.
TEST_F(DesignInsert, PlacedObjectsGoWhereTheMouseIsReleased)
{
    Main->SetStrSetting(psTextFontName, "Liberation Serif");
    Main->SetIntSetting(psTextFontSize, 14);
    Main->SetIntSetting(psTextColor, 0x800000);
    Main->SetTextFontStyle(3);
    Main->SetBoolSetting(psInvertText, true);
    TFDesign& d = Design();
    // Three different numbers, because the checks below look for each in a field of its own: the
    // number's format and alignment, and the date's format.
    d.PageNumber = 2;
    d.PageState = 6;
    d.PageDate = 7;
    AppTest::TModalAnswers answers;
    // Starts as true although false is expected at the end, so the final check also proves that
    // the dialog's answer ran.
    bool partOnlyShown = true;
    std::string message;
    // Stays null until the last row swaps the container factory, then holds the one that was in
    // force before.
    std::unique_ptr<TOleContainerFactory> restore;
    struct TRow {
        const char* Button;
        int Mode;
        // Runs after the tool is pressed and before the click. A modal dialog holds up the click
        // until it is closed, so its answer has to be queued beforehand.
        std::function<void()> Setup;
        int Kind; // 0: nothing made
        std::function<void(const TCvItem&, TPoint)> Check;
        const char* After; // the tool down afterwards
    };
    // Text and page marks keep their font at different offsets, so the caller passes the offsets
    // and the expected values stay in one place.
    auto fontOf = [](const TCvItem& Item, size_t Size, size_t Style, size_t Color) {
        EXPECT_EQ(Item.GetU8(Size), 14);
        EXPECT_EQ(Item.GetU8(Style), 3);
        EXPECT_EQ(Item.GetU32(Color), 0x800000u);
    };
    const TRow rows[] = {
        {"CBText", TFPalette::imMultiple, nullptr, ikText,
         [&](const TCvItem& Item, TPoint At) {
             const auto& text = static_cast<const TCvText&>(Item);
             EXPECT_EQ(Item.GetI16(TextBlock::X), At.X);
             EXPECT_EQ(Item.GetI16(TextBlock::Y), At.Y);
             EXPECT_EQ(Item.GetU8(TextBlock::Flags), 40);
             EXPECT_EQ(text.Lines(), std::vector<std::string>{""});
             EXPECT_EQ(text.FontName(), "Liberation Serif");
             fontOf(Item, TextBlock::FontSize, TextBlock::FontStyle, TextBlock::Color);
             // Typing goes into the new text.
             ASSERT_NE(View().FTextElement, nullptr);
             EXPECT_EQ(View().FTextElement->Item, &Item);
             // Ends the entry before the undo count is compared, so opening and leaving an empty
             // text must add no step beyond the insertion itself.
             View().LeaveTextEntry();
         },
         "Point"},
        {"CBImage", TFPalette::imMultiple,
         [&] {
             answers.Add([](QWidget* Modal) {
                 auto* dialog = dynamic_cast<TFImageProperties*>(Modal);
                 ASSERT_NE(dialog, nullptr);
                 // Entered in pixels and stored eight to one: 30 becomes 240 and 20 becomes 160.
                 // Even with the centre box ticked, X and Y stay at the point of release.
                 dialog->EWidth->setValue(30);
                 dialog->EHeight->setValue(20);
                 dialog->CBCenter->setChecked(true);
                 dialog->BBOk->click();
             });
         },
         ikImage,
         [](const TCvItem& Item, TPoint At) {
             EXPECT_EQ(Item.GetI16(ImageBlock::X), At.X);
             EXPECT_EQ(Item.GetI16(ImageBlock::Y), At.Y);
             EXPECT_EQ(Item.GetI16(ImageBlock::Width), 240);
             EXPECT_EQ(Item.GetI16(ImageBlock::Height), 160);
             EXPECT_EQ(Item.GetU8(ImageBlock::Flags), 0x80);
         },
         "CBImage"},
        {"CBImage", TFPalette::imSingle,
         [&] { answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); }); }, 0, nullptr, "Point"},
        {"CBPageNumber", TFPalette::imMultiple,
         [&] {
             answers.Add([&](QWidget* Modal) {
                 auto* dialog = dynamic_cast<TFMeasureNumber*>(Modal);
                 ASSERT_NE(dialog, nullptr);
                 // Asks whether the box would show inside its dialog, whatever the state of the
                 // windows around it.
                 partOnlyShown = dialog->CBActivePartOnly->isVisibleTo(dialog);
                 // The mark stores the distance from the normal count, so a start of 3 is expected
                 // as an offset of 2 and the first page shows 3.
                 dialog->UDStart->setValue(3);
                 dialog->BBOk->click();
             });
         },
         ikPageMark,
         [&](const TCvItem& Item, TPoint) {
             // Aligned by the layout: the click gives no place.
             EXPECT_EQ(Item.GetU8(PageMarkBlock::IsDate), 0);
             EXPECT_EQ(Item.GetU16(PageMarkBlock::Page), 0); // every page
             // The chosen format sits in the upper four bits: format 2 gives 32, and the date's
             // format 7 gives 112.
             EXPECT_EQ(Item.GetU8(PageMarkBlock::Field), 2 << 4);
             EXPECT_EQ(Item.GetU8(PageMarkBlock::Alignment), 6);
             EXPECT_EQ(Item.GetU16(PageMarkBlock::NumberOffset), 2);
             fontOf(Item, PageMarkBlock::FontSize, PageMarkBlock::FontStyle, PageMarkBlock::Color);
         },
         "CBPageNumber"},
        {"CBPageNumber", TFPalette::imMultiple,
         [&] { answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); }); }, 0, nullptr,
         "CBPageNumber"},
        {"CBPageDate", TFPalette::imSingle, nullptr, ikPageMark,
         [&](const TCvItem& Item, TPoint At) {
             EXPECT_EQ(Item.GetI16(PageMarkBlock::X), At.X);
             EXPECT_EQ(Item.GetI16(PageMarkBlock::Y), At.Y);
             EXPECT_EQ(Item.GetU8(PageMarkBlock::IsDate), 1);
             // Pages are stored counting from 1 because 0 stands for every page. The date goes on
             // the clicked page only, unlike the number above.
             EXPECT_EQ(Item.GetU16(PageMarkBlock::Page), View().FCursorPage + 1);
             EXPECT_EQ(Item.GetU8(PageMarkBlock::Field), 7 << 4);
             EXPECT_EQ(Item.GetU8(PageMarkBlock::Alignment), 0);
             EXPECT_EQ(Item.GetU16(PageMarkBlock::NumberOffset), 0);
         },
         "Point"},
        // No object embedding here: the message, nothing placed, Point.
        {"CBOLEObject", TFPalette::imMultiple,
         [&] {
             answers.Add([&](QWidget* Modal) {
                 // Line breaks become spaces so the wrapped text can be compared with the one-line
                 // constant. Without a memo in the dialog the message stays empty and the last
                 // check fails.
                 if (auto* memo = Modal->findChild<QPlainTextEdit*>())
                     message = memo->toPlainText().replace('\n', ' ').toStdString();
                 static_cast<QDialog*>(Modal)->accept();
             });
         },
         0, nullptr, "Point"},
        {"CBOLEObject", TFPalette::imMultiple,
         [&] {
             // Setting a factory returns the one it replaces; that one is kept so it can be put
             // back after the loop and the swap does not reach later tests.
             restore = std::make_unique<TOleContainerFactory>(
                 SetOleContainerFactory([] { return std::make_unique<TGivenContainer>(); }));
         },
         ikOleObject,
         [](const TCvItem& Item, TPoint At) {
             EXPECT_EQ(Item.GetI16(OleObjectBlock::X), At.X);
             EXPECT_EQ(Item.GetI16(OleObjectBlock::Width), 320);
             EXPECT_EQ(Item.GetI16(OleObjectBlock::Height), 240);
         },
         "Point"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(std::string(r.Button) + " mode " + std::to_string(r.Mode));
        Design().ShowInputMode(r.Mode);
        // Point is pressed first because a second click on an armed tool releases it. CBImage and
        // CBPageNumber stay down after a row in multiple input, and the next row presses the same
        // button again.
        Press("CBPointDesign");
        Press(r.Button);
        if (r.Setup) r.Setup();
        const std::set<TCvItem*> before = Objects();
        const int steps = Score().GetUndoCount();
        const TPoint p = Below(20, 10);
        ClickAt(p);
        const std::vector<TCvItem*> made = NewObjects(before);
        if (r.Kind) {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->Kind(), r.Kind);
            // The release point is converted after the click, when the cursor's page is the one
            // the object went to.
            r.Check(*made[0], Model(p));
            EXPECT_EQ(Score().GetUndoCount(), steps + 1);
        } else {
            EXPECT_TRUE(made.empty());
            // A cancelled dialog must leave no empty undo step behind.
            EXPECT_EQ(Score().GetUndoCount(), steps);
        }
        EXPECT_EQ(DownTool(), r.After);
    }
    if (restore) SetOleContainerFactory(*restore);
    // Two image dialogs, two page number dialogs and the message about embedding. The text, the
    // date and the given container ask nothing.
    EXPECT_EQ(answers.Answered(), 5u);
    EXPECT_FALSE(partOnlyShown);
    EXPECT_EQ(message, OleUnavailableMessage);
}

// The lyric line, the inscription and the instrument name go in at the
// press, in the main window's font, and the tool returns to Point.
TEST_F(DesignInsert, TextToolsOfTheClickUseTheMainWindowFont)
{
    Main->SetStrSetting(psTextFontName, "Liberation Sans");
    Main->SetIntSetting(psTextFontSize, 12);
    AppTest::TModalAnswers answers;
    std::vector<std::string> shown, shownBrief;
    bool helpShown = false;
    answers.Add([&](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFNameProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        // Reads what the dialog was filled with before overwriting it; the checks on these values
        // follow after the loop.
        shown = dialog->Lines();
        shownBrief = dialog->BriefLines();
        helpShown = dialog->BBHelp->isVisibleTo(dialog);
        dialog->SetLines({"Flauto"});
        dialog->SetBriefLines({"Fl."});
        dialog->BBOk->click();
    });
    TCvPart* part = Score().ActivePart();
    ASSERT_NE(part, nullptr);
    // Walks every measure of the active part and picks items by kind. The cast holds because the
    // kinds asked for here, 33 to 35, are the lyric, the inscription and the instrument name.
    auto lyricsOf = [&](int Kind) {
        std::vector<const TCvLyric*> found;
        for (TCvMeasure* m : part->Measures())
            for (TCvItem* item : m->Items())
                if (item->Kind() == Kind) found.push_back(static_cast<const TCvLyric*>(item));
        return found;
    };
    const struct {
        const char* Button;
        int Kind;
        // The instrument name makes two items from one dialog, the full name and the brief one.
        // The counts are totals for the part, which starts with none of these kinds.
        size_t Count;
    } rows[] = {{"CBLyric", 33, 1}, {"CBInscription", 34, 1}, {"CBInstrumentName", 35, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        Press(r.Button);
        ClickAt(View().PositionPoint(0, 0, 0, 1, 0, 4, -1));
        // Closes the text entry opened by the click, so the items are counted in their settled
        // state and the next tool starts fresh.
        View().LeaveTextEntry();
        const std::vector<const TCvLyric*> made = lyricsOf(r.Kind);
        ASSERT_EQ(made.size(), r.Count);
        for (const TCvLyric* lyric : made) {
            // Text() gives the font's name here; the words themselves come from Lines().
            EXPECT_EQ(lyric->Text(), "Liberation Sans");
            EXPECT_EQ(lyric->GetU8(LyricBlock::FontSize), 12);
        }
        EXPECT_EQ(DownTool(), "Point");
    }
    EXPECT_EQ(answers.Answered(), 1u);
    // The dialog was filled from the part; its names went in.
    EXPECT_EQ(shown.size(), 1u);
    // The test for an empty list comes first, so the first line is read only if there is one.
    EXPECT_FALSE(shown.empty() || shown[0].empty());
    EXPECT_TRUE(helpShown);
    const std::vector<const TCvLyric*> names = lyricsOf(35);
    ASSERT_EQ(names.size(), 2u);
    std::set<std::string> texts;
    for (const TCvLyric* name : names) texts.insert(name->Lines().at(0));
    // Compared as a set, since the order of the two names in the measure is not part of the rule.
    EXPECT_EQ(texts, (std::set<std::string>{"Flauto", "Fl."}));

    // A press that no click consumed (Shift pans): the release places them,
    // the name through an empty dialog without Help, at the part offset less 80.
    answers.Add([&](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFNameProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->Lines();
        helpShown = dialog->BBHelp->isVisibleTo(dialog);
        dialog->SetLines({"Vl."});
        dialog->BBOk->click();
    });
    const TPoint p = View().PositionPoint(0, 0, 0, 2, 0, 4, -1);
    for (const char* button : {"CBLyric", "CBInstrumentName"}) {
        SCOPED_TRACE(button);
        const bool name = std::string(button) == "CBInstrumentName";
        // The part already holds items from the first half, so the new one is found by comparing
        // with this list.
        const std::vector<const TCvLyric*> before = lyricsOf(name ? 35 : 33);
        Press(button);
        Mouse(QEvent::MouseButtonPress, p, Qt::ShiftModifier);
        Mouse(QEvent::MouseButtonRelease, p, Qt::ShiftModifier);
        QApplication::processEvents();
        View().LeaveTextEntry();
        const std::vector<const TCvLyric*> after = lyricsOf(name ? 35 : 33);
        ASSERT_EQ(after.size(), before.size() + 1);
        const TCvLyric* made = nullptr;
        for (const TCvLyric* l : after)
            if (std::find(before.begin(), before.end(), l) == before.end()) made = l;
        ASSERT_NE(made, nullptr);
        // The two kinds measure from different origins. With the pointer at 30 from the staff the
        // lyric gets -30; with it at 50 in the part the name gets 50 - 80 = -30.
        const int offset = name ? View().FPointerPartY - 80 : -View().FPointerStaffY;
        EXPECT_EQ(made->GetI16(LyricBlock::OffsetY), offset);
        EXPECT_EQ(made->Lines(), std::vector<std::string>{name ? "Vl." : ""});
        // In this path the instrument name stays armed while the lyric goes back to Point; after
        // an ordinary click both went back.
        EXPECT_EQ(DownTool(), name ? "CBInstrumentName" : "Point");
    }
    EXPECT_EQ(answers.Answered(), 2u);
    // The second dialog overwrote the values of the first, so these tell that it opened empty and
    // without Help.
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(helpShown);
}

// "Musical insertions": a small section of its own where the mouse is released.
TEST_F(DesignInsert, AMusicalInsertionIsPlacedAtTheRelease)
{
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpNotes]);
    Click("CBInserted");
    const int pieces = Score().PieceCount(), steps = Score().GetUndoCount();
    const TPoint p = Below(40, 120);
    // Converted before the click this time, so the check relies on the click staying on the
    // cursor's page.
    const TPoint at = Model(p);
    ClickAt(p);
    ASSERT_EQ(Score().PieceCount(), pieces + 1);
    // A new section is appended, so its index is the number of sections there were before.
    const TCvPiece* piece = Score().GetPiece(pieces);
    EXPECT_EQ(piece->SeparatedStaves(), 1);
    EXPECT_EQ(piece->SeparatedX(), at.X);
    EXPECT_EQ(piece->SeparatedY(), at.Y);
    EXPECT_EQ(piece->SeparatedPage(), View().FCursorPage + 1);
    EXPECT_EQ(Score().GetUndoCount(), steps + 1);
    Score().Undo(1);
    EXPECT_EQ(Score().PieceCount(), pieces);
}

// The inserted section's staff takes the clef in force where it was placed
// from; in single input the tool stays armed through the press, places the
// section at the release and only then returns to Point.
TEST_F(DesignInsert, AMusicalInsertionKeepsTheClefAndDisarmsAfterTheRelease)
{
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpNotes]);
    TFNotes& notes = Notes();
    // A bass clef from the second measure on in the first staff.
    TCvMeasure* second = Score().GetPiece(0)->GetPart(0)->NeedMeasure(1);
    TCvItem* bass = second->NewUnlistedItem(ikClef);
    // The clef's value is set before the item is inserted into the measure. Both edits bypass the
    // user interface, so the score is told of the change before positions are asked for.
    bass->PutU8(MarkBlock::Value, 2);
    second->InsertItem(0, bass);
    Score().Changed();
    const int pieces = Score().PieceCount();
    // The press puts the cursor on the staff under the mouse; the second
    // section goes left of the first.
    struct {
        // Measure 2 lies after the bass clef and expects its value 2; measure 0 lies before it and
        // expects 1, the clef the staff started with.
        int Measure;
        int Clef;
        int Mode;
    } rows[] = {{2, 2, TFPalette::imSingle}, {0, 1, TFPalette::imMultiple}};
    int made = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Measure);
        notes.ShowInputMode(r.Mode);
        Click("CBPointNotes");
        Click("CBInserted");
        ASSERT_TRUE(notes.Down(notes.CBInserted));
        const TPoint on = View().PositionPoint(0, 0, 0, r.Measure, 0, 4, -1);
        const TPoint p{on.X + 10, on.Y};
        // Press and release are sent one by one, not as a drag, so the state between them can be
        // checked: the cursor has moved to the measure, but the tool is still armed.
        Mouse(QEvent::MouseButtonPress, p);
        EXPECT_EQ(View().FCursorMeasure, r.Measure);
        EXPECT_TRUE(notes.Down(notes.CBInserted));
        Mouse(QEvent::MouseButtonRelease, p);
        QApplication::processEvents();
        // The count goes up inside the assertion, which evaluates its arguments once. In the first
        // row it becomes 1, so the new section is at index pieces + 1 - 1.
        ASSERT_EQ(Score().PieceCount(), pieces + ++made);
        const TCvMeasure* m = Score().GetPiece(pieces + made - 1)->GetPart(0)->GetMeasure(0);
        ASSERT_EQ(m->ItemCount(), 1);
        EXPECT_EQ(m->GetItem(0)->Kind(), ikClef);
        EXPECT_EQ(m->GetItem(0)->GetU8(MarkBlock::Value), r.Clef);
        EXPECT_EQ(m->GetItem(0)->GetU8(MarkBlock::VoiceKey), 0);
        EXPECT_EQ(m->GetItem(0)->GetU16(MarkBlock::Position), 0);
        // Point is down after single input only; in multiple input the tool stays armed for the
        // next section.
        EXPECT_EQ(notes.IsPointDown(), r.Mode == TFPalette::imSingle);
    }
}

} // namespace

} // namespace DesignInsertTestCases
