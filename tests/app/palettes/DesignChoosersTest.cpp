// The choosers of the Design palette: the codes their buttons report, their
// setters, the rotation popup's wrapping, the alignment byte, the date list,
// and their faces.

#include "palettes/DesignChoosers.h"
#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/Orientation.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace DesignChoosersTestCases {

namespace {

void Click(QWidget* W, QPoint P = {-1, -1})
{
    const QPointF p = P.x() < 0 ? QPointF(W->width() / 2.0, W->height() / 2.0) : QPointF(P);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

void Settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

int Pressed(const std::vector<TECCharButton*>& Buttons)
{
    int found = -1;
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->Down()) {
            EXPECT_EQ(found, -1) << "two buttons down";
            found = static_cast<int>(i);
        }
    return found;
}

struct TStylePopup {
    const char* Name;
    std::function<TFValueChooser<int>*()> Make;
    std::function<const std::vector<TECCharButton*>&(TFValueChooser<int>*)> Buttons;
    std::function<void(TFValueChooser<int>*, int)> Set;
    std::vector<int> Codes; // the code of each button, top to bottom
};

template <class T> TStylePopup Style(const char* Name, void (T::*Setter)(int), std::vector<int> Codes)
{
    return {Name, [] { return new T; },
            [](TFValueChooser<int>* P) -> const std::vector<TECCharButton*>& { return static_cast<T*>(P)->Buttons(); },
            [Setter](TFValueChooser<int>* P, int V) { (static_cast<T*>(P)->*Setter)(V); }, Codes};
}

std::vector<TStylePopup> StylePopups()
{
    return {Style<TFLineStyles>("line style", &TFLineStyles::SetLineStyle, {0, 1, 2, 3, 4, 5}),
            Style<TFBrushStyles>("brush style", &TFBrushStyles::SetBrushStyle, {0, 1, 2, 3, 4, 5, 6, 7}),
            Style<TFLineWidth>("line width", &TFLineWidth::SetLineWidth, {1, 2, 3, 4, 5}),
            Style<TFPointStyles>("point style", &TFPointStyles::SetPointStyle, {16, 17, 18, 19, 32, 34, 35, 48, 51})};
}

// Every button reports its code and closes the popup; without a listener a
// click only closes.
TEST(DesignChoosers, StyleButtonsReportTheirCodesAndClose)
{
    for (const TStylePopup& p : StylePopups()) {
        for (size_t i = 0; i < p.Codes.size(); ++i) {
            std::vector<int> got;
            QPointer<TFValueChooser<int>> popup = p.Make();
            popup->OnChoose = [&](TObject* Sender, int Value) {
                EXPECT_EQ(Sender, popup.data());
                got.push_back(Value);
            };
            popup->show();
            Click(p.Buttons(popup)[i]);
            Settle();
            EXPECT_EQ(got, std::vector<int>{p.Codes[i]}) << p.Name << " button " << i;
            EXPECT_TRUE(popup.isNull()) << p.Name;
        }
        QPointer<TFValueChooser<int>> silent = p.Make();
        silent->show();
        Click(p.Buttons(silent).back());
        Settle();
        EXPECT_TRUE(silent.isNull()) << p.Name;
    }
}

// A setter presses the button of its code, and none for a code not offered.
TEST(DesignChoosers, SettersPressTheButtonOfTheCode)
{
    const struct {
        int Popup; // index into StylePopups()
        int Value;
        int Pressed; // button index, -1 none
    } cases[] = {
        {0, 0, 0},  {0, 5, 5},  {0, 6, -1}, {0, -1, -1}, {1, 7, 7},   {1, 1, 1},  {1, 8, -1},
        {2, 1, 0},  {2, 5, 4},  {2, 3, 2},  {2, 0, -1},  {2, 6, -1},  {3, 16, 0}, {3, 35, 6},
        {3, 51, 8}, {3, 1, -1}, {3, 0, -1}, {3, 33, -1}, {3, 49, -1},
    };
    const std::vector<TStylePopup> popups = StylePopups();
    for (const auto& c : cases) {
        const TStylePopup& p = popups[static_cast<size_t>(c.Popup)];
        std::unique_ptr<TFValueChooser<int>> popup(p.Make());
        p.Set(popup.get(), c.Value);
        EXPECT_EQ(Pressed(p.Buttons(popup.get())), c.Pressed) << p.Name << " " << c.Value;
    }
}

// The up-down wraps in whole degrees; every change of the edit turns the dial
// and reports; a drag on the dial sets the edit; the popup stays open.
TEST(DesignChoosers, TextRotationWrapsAndReportsEveryChange)
{
    QPointer<TFTextRotate> popup = new TFTextRotate;
    std::vector<int> got;
    popup->OnChoose = [&](TObject*, int Value) { got.push_back(Value); };
    popup->show();
    EXPECT_EQ(popup->Dial->Caption(), "Insciption");
    EXPECT_EQ(TFTextRotate::DialCaption("RUS"), QString::fromUtf8("Надпись"));
    EXPECT_EQ(popup->Dial->geometry(), QRect(6, 6, 126, 126));

    popup->SetAngle(359);
    popup->UDAngle->Click(TUpDown::btNext);
    EXPECT_EQ(popup->EAngle->text(), "0");
    popup->UDAngle->Click(TUpDown::btPrev);
    EXPECT_EQ(popup->EAngle->text(), "359");
    popup->UDAngle->Click(TUpDown::btPrev);
    EXPECT_EQ(popup->Dial->Angle(), 358);
    Click(popup->Dial, QPoint(63, 20)); // straight above the centre
    EXPECT_EQ(popup->EAngle->text(), "90");
    EXPECT_EQ(popup->UDAngle->Position(), 90);
    popup->EAngle->setText("45");
    EXPECT_EQ(popup->Dial->Angle(), 45);
    // Text that is no angle of the dial changes nothing.
    for (const char* bad : {"abc", "400", "-5", ""}) popup->EAngle->setText(bad);
    EXPECT_EQ(popup->Dial->Angle(), 45);
    EXPECT_EQ(popup->UDAngle->Position(), 45);
    EXPECT_EQ(got, (std::vector<int>{359, 0, 359, 358, 90, 45}));
    Settle();
    ASSERT_FALSE(popup.isNull());
    delete popup;
}

// The alignment byte is horizontal + 4 x vertical; a change of either group
// reports the list index and leaves the popup open; a list click or Enter
// reports and closes.
TEST(DesignChoosers, PageNumberAlignmentAndStyle)
{
    const struct {
        int Byte, Horizontal, Vertical;
    } alignments[] = {{0, 0, 0}, {10, 2, 2}, {15, 3, 3}, {4, 0, 1}, {3, 3, 0}};
    for (const auto& a : alignments) {
        TFChoosePageNumber popup;
        popup.SetAlignment(a.Byte);
        EXPECT_TRUE(popup.Horizontal(a.Horizontal)->isChecked()) << a.Byte;
        EXPECT_TRUE(popup.Vertical(a.Vertical)->isChecked()) << a.Byte;
        EXPECT_EQ(popup.GetAlignment(), a.Byte);
    }

    QPointer<TFChoosePageNumber> popup = new TFChoosePageNumber;
    EXPECT_EQ(popup->LBList->count(), 5);
    EXPECT_EQ(popup->LBList->item(4)->text(), "I, II, III ..");
    popup->SetNumberStyle(3);
    popup->SetAlignment(0);
    std::vector<std::pair<int, int>> got; // list index, alignment then
    popup->OnChoose = [&](TObject*, int Value) { got.emplace_back(Value, popup->GetAlignment()); };
    popup->show();
    popup->Horizontal(2)->click(); // "Right"
    popup->Vertical(2)->click();   // "Bottom"
    Settle();
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(popup->Vertical(2)->text(), "Bottom");
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{3, 2}, {3, 10}}));

    popup->LBList->setFocus();
    popup->LBList->setCurrentRow(1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(popup->LBList, &enter);
    Settle();
    EXPECT_EQ(got.back().first, 1);
    EXPECT_TRUE(popup.isNull());

    QPointer<TFChoosePageNumber> clicked = new TFChoosePageNumber;
    int chosen = -1;
    clicked->OnChoose = [&](TObject*, int Value) { chosen = Value; };
    clicked->show();
    Click(clicked->LBList->viewport(), clicked->LBList->visualItemRect(clicked->LBList->item(2)).center());
    Settle();
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(clicked.isNull());
}

TEST(DesignChoosers, DateFormatsAndTheProgramFormattingUntouched)
{
    const TDateTime when = EncodeDate(2026, 12, 31) + EncodeTime(14, 5, 9, 0);
    const char* const expected[] = {"31.12.2026", "31/12/2026", "31.12.2026 14:05", "31.12.2026 14:05:09",
                                    "12/31/2026", "12.31.2026", "12/31/2026 14:05", "12/31/2026 14:05:09",
                                    "14:05",      "14:05:09"};
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DateSeparator = '-';
    for (int code = 0; code < 10; ++code) EXPECT_EQ(DesignChoosers::DateFormatText(code, when), expected[code]) << code;
    EXPECT_EQ(DesignChoosers::DateFormatText(10, when), "");
    // The time separator is the system's.
    FormatSettings().TimeSeparator = '.';
    EXPECT_EQ(DesignChoosers::DateFormatText(3, when), "31.12.2026 14.05.09");
    FormatSettings().TimeSeparator = ':';

    // The list shows the current time in code order; opening it leaves the
    // program's date separator as it was.
    TFakeClock clock;
    clock.SetNow(EncodeDate(2027, 3, 5) + EncodeTime(9, 3, 4, 0));
    SetClock(&clock);
    QPointer<TFChoosePageDate> popup = new TFChoosePageDate;
    SetClock(nullptr);
    EXPECT_EQ(FormatSettings().DateSeparator, '-');
    ASSERT_EQ(popup->LBList->count(), 10);
    EXPECT_EQ(popup->LBList->item(0)->text(), "05.03.2027");
    EXPECT_EQ(popup->LBList->item(6)->text(), "03/05/2027 09:03");
    EXPECT_EQ(popup->LBList->item(9)->text(), "09:03:04");
    popup->SetDateFormat(7);
    EXPECT_EQ(popup->LBList->currentRow(), 7);
    popup->SetDateFormat(10);
    EXPECT_EQ(popup->LBList->currentRow(), 7);
    int chosen = -1;
    popup->OnChoose = [&](TObject*, int Value) { chosen = Value; };
    popup->show();
    Click(popup->LBList->viewport(), popup->LBList->visualItemRect(popup->LBList->item(4)).center());
    Settle();
    EXPECT_EQ(chosen, 4);
    EXPECT_TRUE(popup.isNull());
    FormatSettings() = saved;
}

// The faces: line widths light the named rows; end marks sit at both ends.
TEST(DesignChoosers, Faces)
{
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    auto* width = new TFLineWidth;
    const struct {
        int Button;
        int First, Last; // rows below the button's top that are dark
    } rows[] = {{0, 5, 5}, {1, 5, 6}, {2, 4, 6}, {3, 4, 7}, {4, 3, 7}};
    for (const auto& r : rows) {
        const QImage face = width->Buttons()[static_cast<size_t>(r.Button)]->grab().toImage();
        for (int row = 1; row < 12; ++row) {
            const bool dark = qGray(face.pixel(face.width() / 2, row)) < 64;
            EXPECT_EQ(dark, row >= r.First && row <= r.Last) << "width " << r.Button + 1 << " row " << row;
        }
    }
    // Arrow to circle: the start mark reaches 11 pixels in at rows 2..8, the
    // circle fills rows around 5 near the right edge; the middle is a line.
    auto* point = new TFPointStyles;
    point->SetPointStyle(18);
    const QImage arrow = point->CBPointCircle->grab().toImage();
    const int w = arrow.width();
    EXPECT_LT(qGray(arrow.pixel(10, 3)), 64);
    EXPECT_LT(qGray(arrow.pixel(w - 6, 3)), 64);
    EXPECT_GT(qGray(arrow.pixel(w / 2, 3)), 128);
    EXPECT_LT(qGray(arrow.pixel(w / 2, 5)), 64);

    auto* line = new TFLineStyles;
    line->SetLineStyle(1);
    auto* brush = new TFBrushStyles;
    brush->SetBrushStyle(6);
    auto* rotate = new TFTextRotate;
    rotate->SetAngle(30);
    auto* number = new TFChoosePageNumber;
    number->SetNumberStyle(0);
    number->SetAlignment(10);
    auto* date = new TFChoosePageDate;
    date->SetDateFormat(0);
    const struct {
        TFChooserPopup* Popup;
        const char* File;
    } pictures[] = {{line, "line-styles.png"},     {brush, "brush-styles.png"}, {width, "line-width.png"},
                    {point, "point-styles.png"},   {rotate, "text-rotate.png"}, {number, "choose-page-number.png"},
                    {date, "choose-page-date.png"}};
    for (const auto& p : pictures) {
        const QImage image = p.Popup->grab().toImage();
        ASSERT_TRUE(image.save(QString(CV_TEST_OUTPUT_DIR "/palettes/") + p.File));
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 50) << p.File;
        delete p.Popup;
    }
}

} // namespace

} // namespace DesignChoosersTestCases
