// The choosers the Notes palette opens and the duration chooser: their
// getters and setters, what a click or a change reports, and their faces.

#include "palettes/NoteChoosers.h"
#include "controls/ECCharButton.h"
#include "controls/ECEditor.h"
#include "controls/ECPageControl.h"
#include "controls/SpeedButton.h"
#include "libraries/Tones.h"
#include "platform/qt/QtCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NoteChoosersTestCases {

namespace {

// Sends a left press and release at the widget's centre through sendEvent, which returns only
// after the widget has handled each one. Whatever the click reports has therefore already arrived
// when this returns. Only deletion is left to Settle.
void Click(QWidget* W)
{
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

// Sends a press without a release. ScanCode is passed as the event's native scan code and stays 0
// in calls that test the Qt key alone.
void Key(QWidget* W, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, quint32 ScanCode = 0)
{
    QKeyEvent press(QEvent::KeyPress, K, Mods, ScanCode, 0, 0);
    QApplication::sendEvent(W, &press);
}

// Carries out pending deleteLater calls now. No event loop runs in these tests, so without this a
// closed popup would still exist when its QPointer is checked.
void Settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Single-choice choosers: a click reports the value of the clicked button and
// closes; setters press the button of a value, unknown values press none.
TEST(NoteChoosers, SingleChoiceReportsTheClickedValueAndCloses)
{
    struct TCase {
        const char* Name;
        std::function<TFChooserPopup*()> Make;
        int ButtonIndex; // the button clicked
        int Reported;    // the value OnChoose carries
    };
    std::vector<int> got;
    // Generic because OnChoose is set on the concrete chooser type. The popup comes back with that
    // type and is turned into the base pointer only when Make returns it.
    auto listen = [&](auto* popup) {
        popup->OnChoose = [&](TObject*, int Value) { got.push_back(Value); };
        return popup;
    };
    // The value is not always the position: clef button 13 reports 14 and head button 3 reports 4,
    // while bracket button 2 reports 2. Duration button 2 is the third from the top and reports
    // 128.
    const TCase cases[] = {
        {"clef", [&] { return listen(new TFChooseClef); }, 13, 14},
        {"duration", [&] { return listen(new TFDuration); }, 2, 128},
        {"bracket", [&] { return listen(new TFBracketStyles); }, 2, 2},
        {"head", [&] { return listen(new TFHeadStyles); }, 3, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        got.clear();
        // The chooser deletes itself after the click, so a QPointer is held. It turns null on
        // deletion where a plain pointer would dangle.
        QPointer<TFChooserPopup> popup = c.Make();
        popup->show();
        const QList<TECCharButton*> found = popup->findChildren<TECCharButton*>();
        std::vector<TECCharButton*> buttons(found.begin(), found.end());
        // findChildren gives the buttons in child order, so they are sorted into reading order, by
        // row and then by column, to make ButtonIndex a place on the face.
        std::sort(buttons.begin(), buttons.end(),
                  [](auto* a, auto* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
        if (std::string(c.Name) == "duration") // a column
            std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        // at() throws if a chooser has fewer buttons than the row expects, so the test fails
        // instead of reading past the end.
        Click(buttons.at(static_cast<size_t>(c.ButtonIndex)));
        Settle();
        // Comparing the whole vector also fails when one click reports twice.
        EXPECT_EQ(got, (std::vector<int>{c.Reported}));
        EXPECT_TRUE(popup.isNull());
    }

    TFChooseClef clef;
    EXPECT_EQ(clef.GetClef(), 0);
    // 16 is followed by 0 to show that 0 is read back whatever the call before it did.
    clef.SetClef(16);
    clef.SetClef(0);
    EXPECT_EQ(clef.GetClef(), 0);
    clef.SetClef(15);
    EXPECT_EQ(clef.GetClef(), 15);
    clef.SetClef(1);
    EXPECT_EQ(clef.GetClef(), 1);

    TFDuration duration;
    EXPECT_EQ(duration.GetDuration(), 8);
    // 100 belongs to no button, so the getter falls back to 8, the same answer a fresh chooser
    // gives. That is why 8 is missing from the loop below: reading it back would not show that a
    // button had been pressed.
    duration.SetDuration(100);
    EXPECT_EQ(duration.GetDuration(), 8);
    for (int ticks : {512, 256, 128, 64, 32, 16}) {
        duration.SetDuration(ticks);
        EXPECT_EQ(duration.GetDuration(), ticks);
    }

    TFBracketStyles bracket;
    EXPECT_EQ(bracket.GetBracketStyle(), 0);
    bracket.SetBracketStyle(1);
    EXPECT_EQ(bracket.GetBracketStyle(), 1);
    EXPECT_EQ(bracket.Buttons()[1]->Caption(), "[  ]");

    TFHeadStyles head;
    EXPECT_EQ(head.GetHeadStyle(), 0);
    head.SetHeadStyle(5);
    EXPECT_EQ(head.GetHeadStyle(), 0);
    head.SetHeadStyle(3);
    EXPECT_EQ(head.GetHeadStyle(), 3);
    // Buttons() counts from 0 and the styles from 1, so style 3, pressed just above, is button 2.
    EXPECT_EQ(head.Buttons()[2]->toolTip(), "Flajolet note");
}

// Esc closes the choosers but the clef and accolade ones.
TEST(NoteChoosers, EscClosesAllButClefAndAccolade)
{
    const struct {
        std::function<TFChooserPopup*()> Make;
        bool Closes;
    } cases[] = {
        {[] { return new TFChooseClef; }, false}, {[] { return new TFChooseAccolade; }, false},
        {[] { return new TFChooseTone; }, true},  {[] { return new TFDuration; }, true},
        {[] { return new TFChooseSize; }, true},  {[] { return new TFChooseTempo; }, true},
        {[] { return new TFMicrotone; }, true},   {[] { return new TFBracketStyles; }, true},
        {[] { return new TFHeadStyles; }, true},  {[] { return new TFChooseVorschlag; }, true},
    };
    for (const auto& c : cases) {
        QPointer<TFChooserPopup> popup = c.Make();
        // The title is read before the key is sent, since the popup may be gone afterwards.
        SCOPED_TRACE(popup->windowTitle().toStdString());
        popup->show();
        Key(popup, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(popup.isNull(), c.Closes);
        // Frees the choosers that ignored Esc. For the others the QPointer is null and deleting
        // null does nothing.
        delete popup.data();
    }
}

TEST(NoteChoosers, KeySignatureCodesUserKeysAndShortcuts)
{
    // Declared before the popup that receives its address, so it is destroyed after it.
    TCvTones tones;
    TCvToneDescription* tone = tones.Add();
    tone->MajorName = "Mine";
    tone->MinorName = "mine-moll";
    tone->SetEntry(0, ToneEntry::Make(3, 2, 5));

    TFChooseTone popup(&tones);
    // Fifteen fixed keys and one user key. Codes 0 to 7 are buttons 0 to 7, codes 11 to 17 are
    // buttons 8 to 14, and the first user key has code 20 and button 15. For example, 11 gives
    // button 8 and 17 gives button 14.
    ASSERT_EQ(popup.Buttons().size(), 16u);
    EXPECT_EQ(popup.GetTone(), 0);
    const struct {
        int Set, Get;
    } codes[] = {{20, 20}, {11, 11}, {17, 17}, {7, 7}, {3, 3}, {0, 0}};
    for (const auto& c : codes) {
        popup.SetTone(c.Set);
        EXPECT_EQ(popup.GetTone(), c.Get) << c.Set;
    }
    popup.SetTone(20);
    EXPECT_TRUE(popup.Buttons()[15]->Down());
    popup.SetTone(11);
    EXPECT_TRUE(popup.Buttons()[8]->Down()); // F
    popup.SetTone(17);
    EXPECT_TRUE(popup.Buttons()[14]->Down()); // Ces
    // The user key sits right of the flat column at the second row.
    EXPECT_EQ(popup.Buttons()[15]->x(), popup.Buttons()[8]->geometry().right() + 2);
    EXPECT_EQ(popup.Buttons()[15]->y(), popup.Buttons()[8]->y());
    // right() is the button's last own pixel column, so this demands at least three free columns
    // between the user key and the client's edge.
    EXPECT_GE(popup.Client()->width(), popup.Buttons()[15]->geometry().right() + 4);

    EXPECT_EQ(popup.Buttons()[15]->toolTip(), "Mine");
    // Switching to minor also renames the user key: its hint changes from MajorName to MinorName.
    popup.SetMinor(true);
    EXPECT_TRUE(popup.IsMinor());
    EXPECT_EQ(popup.Buttons()[15]->toolTip(), "mine-moll");

    // The digit row by its key code (10 for 1 to 19 for 0) whatever sign the
    // layout types: Shift+6 gives "&" and Shift+7 "/" on a German keyboard.
    const struct {
        // Shift with a digit gives codes 0 to 7 and Alt adds ten, so Alt+7 is 17. Rows with scan
        // code 0 must be solved from the Qt key alone. Where a scan code is given it decides: "&"
        // is on the 7 of a US keyboard, yet code 15 has to give 6.
        int Key;
        Qt::KeyboardModifiers Mods;
        int Tone;
        quint32 ScanCode;
    } keys[] = {{Qt::Key_0, Qt::ShiftModifier, 0, 0},          {Qt::Key_Exclam, Qt::ShiftModifier, 1, 0},
                {Qt::Key_7, Qt::ShiftModifier, 7, 0},          {Qt::Key_1, Qt::AltModifier, 11, 0},
                {Qt::Key_7, Qt::AltModifier, 17, 0},           {Qt::Key_NumberSign, Qt::ShiftModifier, 3, 0},
                {Qt::Key_Ampersand, Qt::ShiftModifier, 6, 15}, {Qt::Key_Slash, Qt::ShiftModifier, 7, 16},
                {Qt::Key_Equal, Qt::ShiftModifier, 0, 19}};
    int reports = 0;
    popup.OnChoose = [&](TObject*) { ++reports; };
    for (const auto& k : keys) {
        // Each row expects a tone other than the one left by the row before, the first starting
        // from 17, so a key that is ignored cannot pass.
        Key(&popup, k.Key, k.Mods, k.ScanCode);
        EXPECT_EQ(popup.GetTone(), k.Tone) << k.Key;
    }
    EXPECT_EQ(reports, 0); // the keys only press
    // Unlike the keys, a change of the check box reports at once, even when it is set from code.
    popup.CBModify->setChecked(true);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(popup.GetModify());
}

TEST(NoteChoosers, AccoladePositionsAndTheNoneButton)
{
    TFChooseAccolade popup;
    EXPECT_EQ(popup.width(), 68);
    EXPECT_EQ(popup.GetAccolade(), 0);
    EXPECT_TRUE(popup.CBAccolade0->isHidden());
    popup.SetAccolade(2);
    EXPECT_EQ(popup.GetAccolade(), 2);
    // An unknown position is ignored and 2 stays selected. The single-choice choosers differ here:
    // they release their buttons.
    popup.SetAccolade(7);
    EXPECT_EQ(popup.GetAccolade(), 2);
    popup.ShowNoneButton();
    // The None button widens the popup by 20 pixels, from 68 to 88. Its value is 255, since 0 is
    // already a position.
    EXPECT_EQ(popup.width(), 88);
    popup.SetAccolade(255);
    EXPECT_EQ(popup.GetAccolade(), 255);
}

TEST(NoteChoosers, TimeSignatureSymbolsFollowTheSignature)
{
    TFChooseSize popup;
    std::vector<std::pair<int, int>> reports;
    popup.OnChoose = [&](TObject*, int Size, int Symbol) { reports.emplace_back(Size, Symbol); };
    // A size holds the numerator in the high byte and the denominator in the low byte: 0x0404 is
    // 4/4, 0x0304 is 3/4 and 0x0C08 is 12/8.
    popup.SetSize(0x0404);
    popup.CBCommon->SetDown(true);
    EXPECT_EQ(popup.GetSymbol(), 1);
    EXPECT_TRUE(reports.empty()); // setters do not report

    // At 3/4 the common time button is disabled but stays down, and the report carries symbol 0.
    // Going back to 4/4 therefore brings symbol 1 back without another press.
    popup.UDNumerator->Click(TUpDown::btPrev); // 3/4
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), std::make_pair(0x0304, 0));
    EXPECT_FALSE(popup.CBCommon->isEnabled());
    EXPECT_FALSE(popup.CBCut->isEnabled());
    popup.UDNumerator->Click(TUpDown::btNext); // 4/4 again
    EXPECT_EQ(reports.back(), std::make_pair(0x0404, 1));

    // 2/2: both disabled; a button left down from 4/4 is still reported.
    popup.SetSize(0x0202);
    EXPECT_FALSE(popup.CBCommon->isEnabled());
    EXPECT_FALSE(popup.CBCut->isEnabled());
    EXPECT_TRUE(popup.CBCommon->Down());
    EXPECT_EQ(popup.GetSymbol(), 1);
    popup.SetSymbol(2);
    EXPECT_EQ(popup.GetSymbol(), 2);
    // 3/4 reports no symbol, whatever is left down.
    popup.SetSize(0x0304);
    EXPECT_EQ(popup.GetSymbol(), 0);
    // 2/4 offers cut time only.
    popup.SetSize(0x0204);
    popup.SetSymbol(2);
    EXPECT_TRUE(popup.CBCut->isEnabled());
    EXPECT_EQ(popup.GetSymbol(), 2);

    // A denominator outside the list selects none; the size then reads "4".
    popup.SetSize(0x0503);
    EXPECT_EQ(popup.LBDenominator->currentRow(), -1);
    // The numerator 5 is kept and only the denominator is replaced, so 0x0503 reads as 0x0504.
    EXPECT_EQ(popup.GetSize(), 0x0504);
    // Row 2 of the list is the denominator 8. Selecting it reports, with symbol 0 because 5/8 has
    // none.
    popup.LBDenominator->setCurrentRow(2);
    EXPECT_EQ(reports.back(), std::make_pair(0x0508, 0));
    // The numerator stops at 1 and 12.
    popup.SetSize(0x0C08);
    popup.UDNumerator->Click(TUpDown::btNext);
    EXPECT_EQ(popup.GetSize(), 0x0C08);
}

TEST(NoteChoosers, TempoAndGraceNotesReportEveryChange)
{
    TFChooseTempo tempo;
    int reports = 0;
    tempo.OnChoose = [&](TObject*) { ++reports; };
    EXPECT_EQ(tempo.GetTempoNote(), 2);
    // 2 is left out because it is also the answer for an unknown note.
    for (int n : {0, 1, 3, 4}) {
        tempo.SetTempoNote(n);
        EXPECT_EQ(tempo.GetTempoNote(), n);
    }
    // The loop ended on 4, so reading 2 shows that an unknown note falls back and does not keep
    // the previous one.
    tempo.SetTempoNote(9);
    EXPECT_EQ(tempo.GetTempoNote(), 2);
    tempo.SetTempo(96);
    EXPECT_EQ(tempo.GetTempo(), 96);
    EXPECT_EQ(reports, 0);
    // Writing to the edit field itself counts as a change by the user and reports once, whereas
    // SetTempo above stayed silent.
    tempo.ETempo->setText("100");
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(tempo.GetTempo(), 100);
    tempo.show();
    Click(tempo.Buttons()[3]);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(tempo.GetTempoNote(), 3);
    EXPECT_TRUE(tempo.isVisible()); // live: stays open

    TFChooseVorschlag grace;
    std::vector<int> durations;
    // The duration is read inside the callback, so the chooser must have updated its state before
    // it reports. Sender is cast down in two steps, through the common popup base.
    grace.OnChoose = [&](TObject* Sender) {
        durations.push_back(static_cast<TFChooseVorschlag*>(static_cast<TFChooserPopup*>(Sender))->GetDuration());
    };
    EXPECT_EQ(grace.GetDuration(), 0); // "Default"
    grace.SetDuration(16);
    EXPECT_EQ(grace.GetDuration(), 16);
    // The track runs against the duration: 16 ticks stand at 56 and 32 ticks at 40, each pair
    // adding up to 72.
    EXPECT_EQ(grace.TBDuration->value(), 56);
    grace.SetDuration(0);
    EXPECT_TRUE(grace.CBDefault->isChecked());
    EXPECT_TRUE(durations.empty());
    grace.TBDuration->setValue(40); // moving the track leaves "Default"
    EXPECT_FALSE(grace.CBDefault->isChecked());
    // One move gives one report, although it also clears the "Default" box. Position 40 is 72 -
    // 32, hence 32 ticks.
    EXPECT_EQ(durations, (std::vector<int>{32}));
    grace.RBAfter->setChecked(true);
    grace.RBLong->setChecked(true);
    grace.CBSlur->setChecked(true);
    grace.UDInterval->Click(TUpDown::btNext);
    // One report from the track and one from each of the four changes above. Checking a radio
    // button must not report a second time for the partner it releases.
    EXPECT_EQ(durations.size(), 5u);
    EXPECT_FALSE(grace.IsBefore());
    EXPECT_FALSE(grace.IsShort());
    EXPECT_TRUE(grace.GetSlur());
    EXPECT_EQ(grace.GetInterval(), 1);
    // Values above the range are cut to 100, not refused.
    grace.SetInterval(150);
    EXPECT_EQ(grace.GetInterval(), 100);
}

TEST(NoteChoosers, MicrotonesReadTheActivePageOnly)
{
    TFMicrotone popup;
    EXPECT_EQ(popup.width(), 106);
    EXPECT_EQ(popup.GetMicrotone(), 0);
    popup.SetMicrotone(136);
    // Setting a value also brings its page to the front, since the getter looks at the active page
    // only.
    EXPECT_EQ(popup.PCPages->ActivePage()->GetPageIndex(), 1);
    EXPECT_TRUE(popup.Button(136)->Down());
    EXPECT_EQ(popup.Button(136)->toolTip(), "+1/4");
    EXPECT_EQ(popup.GetMicrotone(), 136);
    popup.PCPages->SetActivePage(popup.PCPages->GetPage(0));
    // 136 was set on the other page, so with page 0 in front the answer is 0.
    EXPECT_EQ(popup.GetMicrotone(), 0);
    popup.SetMicrotone(103);
    EXPECT_EQ(popup.PCPages->ActivePage()->GetPageIndex(), 0);
    EXPECT_EQ(popup.GetMicrotone(), 103);
    EXPECT_EQ(popup.Button(103)->Byte(), 232);
    EXPECT_EQ(popup.Button(138)->Byte(), 239);
}

// Pixels dark enough to be ink.
int Ink(const QImage& Image, const QRect& Area)
{
    // bottom() and right() of a QRect lie inside it, so both loops include them. With "<" an area
    // one pixel wide, as used for styles 1 and 3, would count nothing. The area must lie within
    // the image.
    int n = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 110) ++n;
    return n;
}

TEST(NoteChoosers, HeadStyleFacesAndPictures)
{
    // Each head style draws where its figure lies; style 5 draws nothing.
    const struct {
        // Least is a share of the area, leaving room for soft edges: for styles 1 and 3 it is 9 of
        // the 10 pixels in a single column, for style 4 it is 12 of 72.
        int Style;
        QRect Ink; // an area that must carry ink
        int Least;
    } faces[] = {{1, QRect(9, 4, 1, 10), 9},
                 {2, QRect(8, 12, 3, 10), 12},
                 {3, QRect(9, 4, 1, 10), 9},
                 {4, QRect(12, 10, 6, 12), 12}};
    for (const auto& f : faces) {
        QImage image(26, 26, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled before ink is counted.
        image.fill(Qt::white);
        {
            // The inner block destroys the canvas before the image is read, so nothing is still
            // painting on it.
            TQtCanvas canvas(&image);
            NoteChoosers::DrawHeadStyleGlyph(canvas, f.Style, TRect{0, 0, 26, 26}, false);
        }
        EXPECT_GE(Ink(image, f.Ink), f.Least) << f.Style;
    }
    QImage none(26, 26, QImage::Format_RGB32);
    none.fill(Qt::white);
    {
        TQtCanvas canvas(&none);
        NoteChoosers::DrawHeadStyleGlyph(canvas, 5, TRect{0, 0, 26, 26}, false);
    }
    EXPECT_EQ(Ink(none, none.rect()), 0);

    TCvTones tones;
    TCvToneDescription* tone = tones.Add();
    tone->MajorName = "Mine";
    tone->SetEntry(0, ToneEntry::Make(3, 2, 5));
    // Saving does not create folders, so the pictures below need this one to exist. mkpath also
    // succeeds when it is already there.
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    // These choosers are created on the heap because the loop at the end deletes each one after
    // its picture is taken.
    auto* clef = new TFChooseClef;
    clef->SetClef(4);
    auto* key = new TFChooseTone(&tones);
    key->SetTone(3);
    auto* accolade = new TFChooseAccolade;
    accolade->ShowNoneButton();
    accolade->SetAccolade(0);
    auto* duration = new TFDuration;
    duration->SetDuration(128);
    auto* size = new TFChooseSize;
    size->SetSize(0x0404);
    size->SetSymbol(1);
    auto* tempo = new TFChooseTempo;
    auto* grace = new TFChooseVorschlag;
    grace->SetDuration(32);
    auto* micro = new TFMicrotone;
    micro->SetMicrotone(102);
    auto* bracket = new TFBracketStyles;
    bracket->SetBracketStyle(2);
    auto* head = new TFHeadStyles;
    head->SetHeadStyle(1);
    const struct {
        TFChooserPopup* Popup;
        const char* File;
    } pictures[] = {{clef, "choose-clef.png"},       {key, "choose-tone.png"},  {accolade, "choose-accolade.png"},
                    {duration, "duration.png"},      {size, "choose-size.png"}, {tempo, "choose-tempo.png"},
                    {grace, "choose-vorschlag.png"}, {micro, "microtone.png"},  {bracket, "bracket-styles.png"},
                    {head, "head-styles.png"}};
    for (const auto& p : pictures) {
        // grab() renders a widget that was never shown, so no window has to open.
        const QImage image = p.Popup->grab().toImage();
        ASSERT_TRUE(image.save(QString(CV_TEST_OUTPUT_DIR "/palettes/") + p.File));
        // A low bar that only catches a blank face. How it looks is left to the saved picture.
        EXPECT_GT(Ink(image, image.rect()), 50) << p.File;
        delete p.Popup;
    }
}

} // namespace

} // namespace NoteChoosersTestCases
