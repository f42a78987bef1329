// The Symbols palette's keyboard (the cycles of the letter and digit keys,
// Shift, the hidden members of collapsed groups, quick input) and the faces
// it paints itself.
#include "PaletteTestSupport.h"

#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "palettes/Symbols.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

using namespace PaletteTest;

namespace SymbolsKeysTestCases {

namespace {

class SymbolsKeys : public TPaletteFixture {
protected:
    TFSymbols& Symbols() { return *Main->Symbols(); }
    QWidget* W(const char* Name) { return Symbols().PClient->findChild<QWidget*>(Name); }
    TECCharButton* B(const char* Name) { return ButtonProbe::Find(Symbols().PClient, Name); }
    void Key(int K, Qt::KeyboardModifiers Shift = Qt::NoModifier) { Symbols().FormKeyDown(K, Shift); }
    // The pressed buttons of the palette, by name.
    std::vector<std::string> DownButtons()
    {
        std::vector<std::string> down;
        for (TECCharButton* b : Symbols().SymbolButtons())
            if (ButtonProbe::Down(b)) down.push_back(ButtonProbe::Widget(b)->objectName().toStdString());
        for (TECCharButton* b : {Symbols().CBPointSymbols, Symbols().CBEraseSymbols, Symbols().CBBlockSeparator})
            if (ButtonProbe::Down(b)) down.push_back(ButtonProbe::Widget(b)->objectName().toStdString());
        return down;
    }
    TFFileEditor& SymbolsDocument()
    {
        TFFileEditor& editor = NewDocument();
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
        return editor;
    }
    // Marks of Kind in the cursor's measure (Measure) or column.
    static int CountKind(const TCvItemListOwner* Owner, int Kind, int Value)
    {
        int n = 0;
        if (Owner)
            for (const TCvItem* item : Owner->Items())
                n += item->Kind() == Kind && item->GetU8(MarkBlock::Value) == Value;
        return n;
    }
};

using TNames = std::vector<std::string>;

TEST_F(SymbolsKeys, EachKeyStepsThroughItsCycleThenPoint)
{
    TFFileEditor& editor = SymbolsDocument();
    struct {
        int Key;
        TNames Cycle; // the buttons pressed in turn; Point follows, then the first again
    } rows[] = {
        {Qt::Key_C, {"CBCrechendo"}},
        {Qt::Key_D, {"CBDiminuendo"}},
        {Qt::Key_I, {"CBArpeggio", "CBArpeggioUp", "CBArpeggioDown"}},
        {Qt::Key_V, {"CBVibrato", "CBWideVibrato", "CBVibratoBar"}},
        {Qt::Key_T, {"CBTrill", "CBTrillB", "CBTrillD", "CBTrillBk"}},
        {Qt::Key_G, {"CBGroup1", "CBGroup2"}},
        {Qt::Key_H, {"CBBottomHang", "CBTopHang"}},
        {Qt::Key_K, {"CBBeginCoda"}},
        {Qt::Key_B, {"CBBracketUp", "CBBracketDown"}},
        {Qt::Key_N, {"CBBeginComposition", "CBEndComposition", "CBEndPartion", "CBPartComposition"}},
        {Qt::Key_O, {"CBOttavaUp", "CBOttavaDown", "CBQuindicesimaAlta", "CBQuindicesimaBassa"}},
        {Qt::Key_P, {"CBPiano", "CBPianissimo", "CBPianississimo"}},
        {Qt::Key_Z, {"CBFortepiano", "CBMezzopiano", "CBMezzoForte"}},
        {Qt::Key_L, {"CBPedalDown", "CBPedalUp"}},
        {Qt::Key_F, {"CBForte", "CBFortissimo", "CBFortississimo"}},
        {Qt::Key_S, {"CBForzando", "CBSForzando", "CBSForzato", "CBExtraForzato"}},
        {Qt::Key_M, {"CBMordent", "CBStrikeMordent", "CBDoubleMordent", "CBStrikeDoubleMordent"}},
        {Qt::Key_R, {"CBFermataUp", "CBFermataDown"}},
        {Qt::Key_X, {"CBBeginRepeat", "CBEndRepeat"}},
        {Qt::Key_0, {"CBZero"}},
        {Qt::Key_1, {"CBOne"}},
        {Qt::Key_2, {"CBTwo"}},
        {Qt::Key_3, {"CBThree"}},
        {Qt::Key_4, {"CBFour"}},
        {Qt::Key_5, {"CBFive"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Cycle.front());
        Key(Qt::Key_Escape);
        ASSERT_EQ(DownButtons(), TNames{"CBPointSymbols"});
        for (const std::string& name : r.Cycle) {
            Key(r.Key);
            EXPECT_EQ(DownButtons(), TNames{name});
            // The button's click ran: its tool is armed on the view.
            EXPECT_NE(Symbols().ToolName(), "");
            EXPECT_NE(editor.CvWindow().FInsertKind, 0);
        }
        Key(r.Key);
        EXPECT_EQ(DownButtons(), TNames{"CBPointSymbols"});
        EXPECT_EQ(editor.CvWindow().FInsertKind, 0);
        Key(r.Key);
        EXPECT_EQ(DownButtons(), TNames{r.Cycle.front()});
    }
    // The symbol armed by a key goes into the score at the next view click.
    Key(Qt::Key_Escape);
    Key(Qt::Key_P);
    Key(Qt::Key_P);
    editor.CvWindowScoreClick();
    TCvMeasure* measure = editor.CvScore.ActivePart()->GetMeasure(editor.CvWindow().FCursorMeasure);
    EXPECT_EQ(CountKind(measure, 110, 1), 1); // pianissimo
}

TEST_F(SymbolsKeys, CollapsedGroupsSkipTheirHiddenMembers)
{
    SymbolsDocument();
    Symbols().GroupButtonClick(Symbols().CBTrills);
    Symbols().GroupButtonClick(Symbols().CBArpeggios);
    for (const auto& [key, first] : {std::pair{Qt::Key_T, "CBTrill"}, std::pair{Qt::Key_M, "CBMordent"},
                                     std::pair{Qt::Key_I, "CBArpeggio"}, std::pair{Qt::Key_V, "CBVibrato"}}) {
        SCOPED_TRACE(first);
        Key(Qt::Key_Q);
        for (int round = 0; round < 2; ++round) {
            Key(key);
            EXPECT_EQ(DownButtons(), TNames{first});
            Key(key);
            EXPECT_EQ(DownButtons(), TNames{"CBPointSymbols"});
        }
    }
    // Expanded again, the whole cycle comes back.
    Symbols().GroupButtonClick(Symbols().CBTrills);
    Key(Qt::Key_M);
    Key(Qt::Key_M);
    EXPECT_EQ(DownButtons(), TNames{"CBStrikeMordent"});
}

TEST_F(SymbolsKeys, ShiftOnlyPressesAndOtherKeysLeaveTheToolAlone)
{
    TFFileEditor& editor = SymbolsDocument();
    TCvWindow& view = editor.CvWindow();
    Key(Qt::Key_F);
    ASSERT_EQ(DownButtons(), TNames{"CBForte"});
    // Shift with N presses the end of partion, not the first of the N cycle;
    // no click runs: the tool stays Forte's.
    Key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), TNames{"CBEndPartion"});
    EXPECT_EQ(view.FInsertKind, 4);
    // Shift while Point is down leaves Point down beside the symbol.
    Key(Qt::Key_Escape);
    Key(Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), (TNames{"CBForzando", "CBPointSymbols"}));
    EXPECT_EQ(view.FInsertKind, 0);
    Key(Qt::Key_3, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), (TNames{"CBThree", "CBPointSymbols"}));
    // Through the main window Shift+3 comes as the sign it types (US layout,
    // key code 12); it is still the key 3.
    Key(Qt::Key_Q);
    Main->show();
    Main->activateWindow();
    QApplication::processEvents();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_NumberSign, Qt::ShiftModifier, 12, 0, 0, "#");
        QApplication::sendEvent(Main->PCFiles, &key);
    }
    EXPECT_EQ(DownButtons(), (TNames{"CBThree", "CBPointSymbols"}));

    // Keys that do nothing: other letters, digits past 5, the numeric pad.
    Key(Qt::Key_Q);
    for (auto [k, mod] : {std::pair{Qt::Key_A, Qt::NoModifier}, std::pair{Qt::Key_6, Qt::NoModifier},
                          std::pair{Qt::Key_Y, Qt::NoModifier}, std::pair{Qt::Key_2, Qt::KeypadModifier},
                          std::pair{Qt::Key_F1, Qt::NoModifier}}) {
        Key(k, mod);
        EXPECT_EQ(DownButtons(), TNames{"CBPointSymbols"}) << k;
    }
    // E arms Erase; Esc and Q give Point back, also with Shift; W steps the mode.
    Key(Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), TNames{"CBEraseSymbols"});
    EXPECT_EQ(Symbols().ToolName(), "ERASE");
    Key(Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), TNames{"CBPointSymbols"});
    ASSERT_EQ(Symbols().InputMode(), TFPalette::imMultiple);
    Key(Qt::Key_W);
    EXPECT_EQ(Symbols().InputMode(), TFPalette::imQuick);
    Key(Qt::Key_W, Qt::ShiftModifier);
    EXPECT_EQ(Symbols().InputMode(), TFPalette::imSingle);
    Key(Qt::Key_W);
    EXPECT_EQ(Symbols().InputMode(), TFPalette::imMultiple);
}

TEST_F(SymbolsKeys, QuickInputInsertsTheFirstSymbolOfEachKeyAgainAndAgain)
{
    TFFileEditor& editor = SymbolsDocument();
    Key(Qt::Key_W);
    ASSERT_EQ(Symbols().InputMode(), TFPalette::imQuick);
    enum { Measure, Column };
    struct {
        int Key;
        int Where, Kind, Value;
    } rows[] = {
        {Qt::Key_C, Measure, 110, 50}, {Qt::Key_D, Measure, 110, 51}, {Qt::Key_I, Measure, 111, 0},
        {Qt::Key_V, Measure, 120, 0},  {Qt::Key_T, Measure, 113, 1},  {Qt::Key_G, Measure, 114, 0},
        {Qt::Key_H, Measure, 112, 0},  {Qt::Key_K, Column, 151, 2},   {Qt::Key_B, Measure, 118, 0},
        {Qt::Key_N, Column, 159, 0},   {Qt::Key_O, Measure, 169, 0},  {Qt::Key_P, Measure, 110, 0},
        {Qt::Key_Z, Measure, 110, 4},  {Qt::Key_L, Measure, 121, 1},  {Qt::Key_F, Measure, 110, 6},
        {Qt::Key_S, Measure, 110, 11}, {Qt::Key_M, Measure, 115, 0},  {Qt::Key_R, Measure, 116, 0},
        {Qt::Key_X, Column, 155, 0},   {Qt::Key_0, Measure, 122, 0},  {Qt::Key_1, Measure, 122, 1},
        {Qt::Key_2, Measure, 122, 2},  {Qt::Key_3, Measure, 122, 3},  {Qt::Key_4, Measure, 122, 4},
        {Qt::Key_5, Measure, 122, 5},
    };
    TCvScore& score = editor.CvScore;
    const int m = editor.CvWindow().FCursorMeasure;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Key);
        const TCvItemListOwner* owner = r.Where == Column
            ? static_cast<const TCvItemListOwner*>(score.ActivePiece()->GetColumn(m))
            : score.ActivePart()->GetMeasure(m);
        Key(r.Key);
        EXPECT_EQ(DownButtons(), TNames{"CBPointSymbols"});
        ASSERT_EQ(CountKind(owner, r.Kind, r.Value), 1);
        score.Undo(1);
        ASSERT_EQ(CountKind(owner, r.Kind, r.Value), 0);
        Key(r.Key);
        EXPECT_EQ(CountKind(owner, r.Kind, r.Value), 1);
    }
}

// Pixels of a button's face image.
bool Black(const QImage& I, int X, int Y) { return qGray(I.pixel(X, Y)) < 60; }
bool Grey(const QImage& I, int X, int Y) { return (I.pixel(X, Y) & 0xFFFFFF) == 0x808080; }
// Grey text is smoothed: pixels of equal channels near the grey.
bool Greyish(const QImage& I, int X, int Y)
{
    const QRgb p = I.pixel(X, Y);
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 0x60 && qRed(p) <= 0xA0;
}
// Pixels of neutral mid grey (the grey pass, also where smoothing blends it).
int GreyPixels(const QImage& I)
{
    int n = 0;
    for (int y = 2; y < I.height() - 2; ++y)
        for (int x = 2; x < I.width() - 2; ++x) {
            const QRgb p = I.pixel(x, y);
            const bool neutral = std::abs(qRed(p) - qGreen(p)) < 16 && std::abs(qGreen(p) - qBlue(p)) < 16;
            n += neutral && qGray(p) >= 0x60 && qGray(p) <= 0xA8;
        }
    return n;
}
int Ink(const QImage& I)
{
    int n = 0;
    for (int y = 2; y < I.height() - 2; ++y)
        for (int x = 2; x < I.width() - 2; ++x) n += qGray(I.pixel(x, y)) < 140;
    return n;
}

TEST_F(SymbolsKeys, DrawnFacesPlainRaisedAndPressed)
{
    // Wide enough that no scroll arrow covers (and disables) a button.
    Main->resize(1800, 700);
    Main->show();
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    Symbols().PClientResize();
    QApplication::processEvents();
    // Face rectangle of a 25 x 26 flat button: (1, 1) to (24, 25); m = 13, c = 12.
    constexpr int L = 1, T = 1, R = 24, Bt = 25, M = 13, C = 12;
    struct {
        const char* Name;
        int X, Y; // a point where the shape starts; -1: text only, ink counted
    } rows[] = {
        {"CBCrechendo", R - 2, M + 2}, {"CBDiminuendo", L + 2, M + 2},  {"CBBottomHang", L + 11, T + 6},
        {"CBTopHang", L + 11, T + 20}, {"CBBracketUp", L + 4, M},       {"CBBracketDown", L + 4, M},
        {"CBBarre", L + 10, M},        {"CBContinueUntil", L + 4, M},   {"CBBarreBracket", L + 11, T + 21},
        {"CBFlajolet", -1, -1},        {"CBPalmMute", -1, -1},          {"CBMute", -1, -1},
        {"CBArpeggio", C + 1, T + 18}, {"CBArpeggioUp", C + 1, T + 20}, {"CBArpeggioDown", C, Bt - 4},
    };
    QImage sheet(15 * 30, 3 * 30, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter paint(&sheet);
    int column = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        QWidget* b = W(r.Name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        const QImage plain = b->grab().toImage();
        EXPECT_GT(Ink(plain), 4);
        if (r.X >= 0) {
            EXPECT_TRUE(Black(plain, r.X, r.Y));
            EXPECT_FALSE(Black(plain, r.X + 1, r.Y + 1) && Grey(plain, r.X + 1, r.Y + 1));
        }
        // The pointer over the button: grey one pixel right and down, black one left and up.
        QEnterEvent enter(QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), b->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(b, &enter);
        const QImage raised = b->grab().toImage();
        if (r.X >= 0) {
            EXPECT_TRUE(Grey(raised, r.X + 1, r.Y + 1));
            EXPECT_TRUE(Black(raised, r.X - 1, r.Y - 1));
        }
        EXPECT_GT(GreyPixels(raised), GreyPixels(plain) + 3);
        // The mouse button held on it: once, in place, no grey.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        const QImage held = b->grab().toImage();
        if (r.X >= 0) EXPECT_TRUE(Black(held, r.X, r.Y));
        bool heldGrey = false;
        for (int y = 0; y < held.height(); ++y)
            for (int x = 0; x < held.width(); ++x) heldGrey |= Greyish(held, x, y);
        EXPECT_FALSE(heldGrey);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-50, -50), b->mapToGlobal(QPointF(-50, -50)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &release);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        paint.drawImage(column * 30 + 2, 2, plain);
        paint.drawImage(column * 30 + 2, 32, raised);
        paint.drawImage(column * 30 + 2, 62, held);
        ++column;
    }
    paint.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString((DialogTest::OutputFolder() / "symbols-drawn-faces.png").string())));
}

} // namespace

} // namespace SymbolsKeysTestCases
