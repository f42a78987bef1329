// The Notes palette's drop parts: each opens its chooser filled with the
// setting; a choice stores the setting, writes its keys and arms the tool.
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ChooseDrum.h"
#include "palettes/DrumStyles.h"
#include "palettes/NoteChoosers.h"
#include "platform/ScreenCursors.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include <functional>
#include <string>

using namespace PaletteTest;

namespace NotesDropPartsTestCases {

namespace {

// Sends synthetic clicks to the Notes palette's drop parts and checks what each choice leaves
// behind. Drop opens a chooser, Shown finds it among the application's top-level windows, and
// ClickWidget or the chooser's own controls make the choice. The outcome is then read from the
// palette's fields, from the stored keys through Key, and from the tool name and cursor slot. The
// rows of the large test run in order on one palette and one settings store, so a later row starts
// from the settings an earlier one left.
void ClickWidget(QWidget* W)
{
    // A failed ASSERT leaves only the function it stands in, so the caller carries on after a null
    // widget.
    ASSERT_NE(W, nullptr);
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    // The button list is empty here because Qt reports the state after the event, and the left
    // button is already up.
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

// The shown window of a class; nil when none.
template <class T> T* Shown()
{
    // A closed chooser can still exist until its deferred deletion runs, so visibility is tested
    // as well as the class.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

class NotesDropParts : public TPaletteFixture {
protected:
    // A click on a button's drop part (its right 12 pixels).
    void Drop(const char* Name)
    {
        auto* b = Notes().PClient->findChild<TECCharButton*>(Name);
        ASSERT_NE(b, nullptr) << Name;
        // Four pixels from the right edge falls inside the drop part: on a button 36 wide, x is 32
        // and the part begins at 24.
        Click(Name, b->width() - 4);
    }
    // Keeps "no change of tool" apart from an empty name, which is what Point gives.
    std::string Tool()
    {
        bool changes = true;
        const std::string name = Notes().ToolName(changes);
        return changes ? name : "(unchanged)";
    }
    // The default of -99 makes a key that was not written fail, even where the expected value is
    // 0, as for Accolade.
    int Key(const char* Name) { return Ini().ReadInteger("Notes", Name, -99); }
};

TEST_F(NotesDropParts, EachChooserStoresItsChoiceAndArmsTheTool)
{
    TFFileEditor& editor = NewDocument();
    TFNotes& n = Notes();
    struct TRow {
        const char* Drop;
        std::function<void()> Choose; // works the open chooser
        std::function<void()> Check;  // the stored setting
        const char* Tool;             // the armed tool afterwards
    };
    // The lambdas hold references to the palette and the editor, so both must outlive the rows. An
    // ASSERT inside one ends that lambda only, and the loop still runs the row's remaining checks.
    const TRow rows[] = {
        {"CBClef",
         [] {
             auto* p = Shown<TFChooseClef>();
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetClef(), 1); // filled with the setting
             // The index counts from 0 and the clef from 1, so button 1 gives clef 2.
             ClickWidget(p->Buttons()[1]);
         },
         [&] {
             EXPECT_EQ(n.Clef, 2);
             EXPECT_EQ(Key("Clef"), 2);
             EXPECT_EQ(n.CBClef->toolTip(), "Bass");
         },
         "CLEFF"},
        {"CBTone",
         [] {
             auto* p = Shown<TFChooseTone>();
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetTone(), 0);
             EXPECT_TRUE(p->GetModify());
             p->RBMinor->setChecked(true);
             p->CBModify->setChecked(false); // live: reported at once
             ClickWidget(p->Buttons()[9]);   // two flats
         },
         [&] {
             EXPECT_EQ(n.Tone, 12);
             EXPECT_EQ(n.ToneStyle, 1);
             EXPECT_FALSE(n.ToneModify);
             EXPECT_EQ(Key("Tone"), 12);
             EXPECT_EQ(Key("ToneStyle"), 1);
             // The default is true, so false can come only from a written key. The same setting
             // must also reach the open document's score.
             EXPECT_FALSE(Ini().ReadBool("Notes", "ToneModify", true));
             EXPECT_FALSE(editor.CvScore.ToneModify);
         },
         "TONE2"},
        {"CBSize",
         [] {
             auto* p = Shown<TFChooseSize>();
             ASSERT_NE(p, nullptr);
             // A size is numerator times 256 plus denominator: 4 * 256 + 4 = 1028 is 4/4.
             EXPECT_EQ(p->GetSize(), 1028);
             p->UDNumerator->Click(TUpDown::btPrev); // 3/4
         },
         [&] {
             EXPECT_EQ(n.Size, 3 << 8 | 4);
             EXPECT_EQ(Key("Size"), 772);
             EXPECT_EQ(Key("SizeStyle"), 0);
         },
         "SIZE"},
        // Cut time chosen at 4/4 stays with the signature on its way to 2/2,
        // where both symbol buttons are disabled: 2/2 in cut time.
        {"CBSize",
         [] {
             auto* p = Shown<TFChooseSize>();
             ASSERT_NE(p, nullptr);
             // Starts from the 3/4 stored by the row before. The sizes run 772, 1028, 1026, 770
             // and 514, so moving this row would change every step.
             p->UDNumerator->Click(TUpDown::btNext); // 4/4
             ClickWidget(p->CBCut);
             p->LBDenominator->setCurrentRow(0);     // 4/2
             p->UDNumerator->Click(TUpDown::btPrev); // 3/2
             p->UDNumerator->Click(TUpDown::btPrev); // 2/2
             EXPECT_FALSE(p->CBCut->isEnabled());
             EXPECT_TRUE(p->CBCut->Down());
             p->close();
         },
         [&] {
             EXPECT_EQ(n.Size, 2 << 8 | 2);
             EXPECT_EQ(n.SizeStyle, 2);
             EXPECT_EQ(Key("Size"), 514);
             EXPECT_EQ(Key("SizeStyle"), 2);
         },
         "SIZE2"},
        {"CBTempo",
         [] {
             auto* p = Shown<TFChooseTempo>();
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetTempo(), 120);
             ClickWidget(p->Buttons()[3]); // the eighth
             EXPECT_TRUE(p->isVisible());  // live: stays open
             p->close();
         },
         [&] {
             EXPECT_EQ(n.TempoNote, 3);
             EXPECT_EQ(Key("TempoNote"), 3);
             // Only the note was changed, yet the unchanged tempo of 120 is written too.
             EXPECT_EQ(Key("TempoSize"), 120);
         },
         "TEMPO1"},
        {"CBVorschlag",
         [] {
             auto* p = Shown<TFChooseVorschlag>();
             ASSERT_NE(p, nullptr);
             EXPECT_TRUE(p->IsBefore());
             // Checking the radio button in code is enough to report the choice; no mouse click is
             // needed.
             p->RBAfter->setChecked(true);
             p->close();
         },
         [&] {
             EXPECT_FALSE(n.VorschlagBefore);
             EXPECT_FALSE(Ini().ReadBool("Notes", "VorschlagBefore", true));
             EXPECT_TRUE(n.CBNote8->Down()); // grace notes default to eighths
         },
         "VORSCHLAG2"},
        {"CBAccolade",
         [] {
             auto* p = Shown<TFChooseAccolade>();
             ASSERT_NE(p, nullptr);
             EXPECT_TRUE(p->CBAccolade0->isVisible()); // with the none button
             EXPECT_EQ(p->GetAccolade(), 1);
             ClickWidget(p->Buttons()[0]);
         },
         [&] {
             EXPECT_EQ(n.Accolade, 0);
             EXPECT_EQ(Key("Accolade"), 0);
         },
         "ACCOLADE"},
        {"CBMicrotone",
         [] {
             auto* p = Shown<TFMicrotone>();
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->GetMicrotone(), 101);
             // Button takes the microtone's own number, not a position in a list.
             ClickWidget(p->Button(102));
         },
         [&] {
             EXPECT_EQ(n.MicroTone, 102);
             EXPECT_EQ(Key("MicroTone"), 102);
             EXPECT_EQ(n.CBMicrotone->Byte(), 231);
             EXPECT_EQ(n.CBMicrotone->toolTip(), "+1/4");
         },
         "DIESIS"},
        {"CBBracketStyle",
         [] {
             auto* p = Shown<TFBracketStyles>();
             ASSERT_NE(p, nullptr);
             ClickWidget(p->Buttons()[2]);
         },
         [&] {
             EXPECT_EQ(n.BracketStyle, 2);
             EXPECT_EQ(Key("BracketStyle"), 2);
             EXPECT_EQ(n.CBBracketStyle->Caption(), "{  }");
         },
         "BRACKETSTYLE"},
        {"CBDrumStyles",
         [] {
             auto* p = Shown<TFChooseDrum>();
             ASSERT_NE(p, nullptr);
             // Guards the index 2 used below, which would otherwise run past a shorter list.
             ASSERT_GE(p->Buttons().size(), 3u);
             EXPECT_TRUE(p->Buttons()[0]->Down()); // "DrumStyle" 0
             ClickWidget(p->Buttons()[2]);
         },
         [&] {
             EXPECT_EQ(n.DrumStyle, 2);
             EXPECT_EQ(Key("DrumStyle"), 2);
             EXPECT_EQ(n.ActiveDrumNote(), 7);
             EXPECT_EQ(n.GetDrumStyle(), DrumStyles::PaletteStyles().Item(2));
         },
         "DRUMNOTE"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Drop);
        // Point releases the tools of the previous row, so the name read later comes from this
        // choice alone. The settings are not reset.
        Click("CBPointNotes");
        Drop(r.Drop);
        r.Choose();
        // Objects given to deleteLater wait for an event loop, and none runs here. Delivering
        // these events now keeps an old chooser from lingering into the next row.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        r.Check();
        EXPECT_EQ(Tool(), r.Tool);
        EXPECT_EQ(ScreenCursors::Slot(crToolCursor), r.Tool); // the tool is armed at once
    }

    // The head style is only pressed: the tool stays as it was.
    Click("CBNote4");
    // Puts a known name in the slot, so the later check proves that choosing a head style loads no
    // other cursor.
    ScreenCursors::Load(crToolCursor, "NOTE4");
    Drop("CBHeadStyle");
    auto* heads = Shown<TFHeadStyles>();
    ASSERT_NE(heads, nullptr);
    EXPECT_EQ(heads->GetHeadStyle(), 1);
    // Head styles count from 1: button 3 gives style 4.
    ClickWidget(heads->Buttons()[3]);
    EXPECT_EQ(n.HeadStyle, 4);
    EXPECT_EQ(Key("HeadStyle"), 4);
    EXPECT_TRUE(n.CBHeadStyle->Down());
    EXPECT_TRUE(n.CBNote4->Down());
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "NOTE4");
    EXPECT_EQ(Tool(), "NOTE4");
}

TEST_F(NotesDropParts, ADrumStyleBeyondTheListShowsThePicture)
{
    // Written before the palette is built, because the new palette takes its settings from the
    // store.
    Ini().WriteInteger("Notes", "DrumStyle", 99);
    TFNotes notes;
    EXPECT_EQ(notes.GetDrumStyle(), nullptr);
    EXPECT_TRUE(notes.CBDrumNote->CustomDraw());
    // grab renders the button at once without showing a window, which is enough to run its paint
    // handler.
    notes.CBDrumNote->grab(); // painting switches the custom face off
    EXPECT_FALSE(notes.CBDrumNote->CustomDraw());
}

} // namespace

} // namespace NotesDropPartsTestCases
