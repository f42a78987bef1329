// The choosers the library dialogs open: chord parts, finger, pitch, timbre, name.

#include "palettes/Choosers.h"
#include "../ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECPageControl.h"
#include "controls/ECPropertyView.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChooseTembr.h"
#include "palettes/ChordChoosers.h"
#include "palettes/GetName.h"
#include "palettes/GuitarName.h"
#include "score/ui/ChoosePitch.h"
#include "services/ProgramSettings.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace ChoosersTestCases {

namespace {

// Clef and key names are the score model's tables, whatever the interface
// language; the two treble clefs share their name.
TEST(ChooserNames, ClefsAndKeysFromTheModelTables)
{
    // Codes start at 1, so code 1 reads entry 0 and code 15 the last one. Codes 1 and 12 are both
    // "Violin"; 0 and 16, just outside the range, give an empty name.
    const char* clefs[] = {
        "Violin",        "Bass",         "Alt",         "Violin octava", "Violin octava basso", "Bass octava basso",
        "Bariton(Bass)", "Tenor",        "Soprano",     "Mezzosoprano",  "Bariton(C)",          "Violin",
        "Tablature",     "Percussion 1", "Percussion 2"};
    for (int code = 1; code <= 15; ++code) EXPECT_EQ(Choosers::ClefName(code), clefs[code - 1]) << code;
    EXPECT_EQ(Choosers::ClefName(0), "");
    EXPECT_EQ(Choosers::ClefName(16), "");
    // Codes 0 to 7 count sharps, and 11 to 17 are ten more than the number of flats: 12 is two
    // flats, B-dur in the German naming, where H is the note a semitone higher. Code 9 falls in
    // the gap between the two runs and has no name.
    const struct {
        int Code;
        bool Minor;
        const char* Name;
    } keys[] = {{0, false, "C-dur"},   {0, true, "a-moll"},  {5, false, "H-dur"},  {6, false, "Fis-dur"},
                {7, true, "ais-moll"}, {11, false, "F-dur"}, {12, false, "B-dur"}, {17, true, "as-moll"},
                {9, false, ""},        {18, false, ""},      {-1, true, ""}};
    for (const auto& k : keys) {
        EXPECT_EQ(Choosers::KeyName(k.Code, k.Minor), k.Name) << k.Code;
        // The key-signature button's face names it the same way.
        EXPECT_EQ(ProgramModule::KeyName(k.Code, k.Minor), k.Name) << k.Code;
    }
}

// Sends a left press and release to the middle of the widget. Both are delivered synchronously, so
// a handler has run when this returns. W is used again after the press and must survive it.
void ClickButton(QWidget* W)
{
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    // The last button argument is the state after the event, so a release reports no button held.
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

// Deleted windows go at the next turn of the event loop.
void Settle()
{
    // Deferred deletes are asked for by type, because processEvents can leave them queued while no
    // event loop is running.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The name prompt and the guitar-kind popup open in the loaded language and
// follow a change of it.
TEST(NamePrompts, TheirTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before either window is built, so the two checks that follow read texts the windows
    // took up on construction, before ExpectTexts is called.
    engine.LoadLanguage("DEU");
    TFGetName name;
    TFGuitarName guitar;
    EXPECT_EQ(name.BBCancel->text().toStdString(), "Abbrechen");
    EXPECT_EQ(guitar.windowTitle().toStdString(), "Gitarrenart");
    // A key is either a property of the window itself, such as Caption, or a control's name and
    // its property, such as BBOk.Caption.
    WindowLanguage::ExpectTexts(engine, name, *name.FLGetName,
                                {{"DEU", {{"Caption", "Name"}, {"BBOk.Caption", "OK"}}},
                                 {"RUS",
                                  {{"Caption", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"},
                                   {"BBCancel.Caption", "\u041e\u0442\u043c\u0435\u043d\u0430"}}},
                                 {"ENU", {{"Caption", "Name"}, {"BBOk.Caption", "&Ok"}}}});
    WindowLanguage::ExpectTexts(engine, guitar, *guitar.FLGuitarName,
                                {{"DEU", {{"CBRightBottom.Hint", "Darstellung"}}},
                                 {"UKR",
                                  {{"Caption", "\u0412\u0438\u0434 \u0433\u0456\u0442\u0430\u0440\u0438"},
                                   {"CBLeftTop.Hint", "\u0412\u0438\u0434 \u0433\u0440\u0438\u0444\u0430"}}},
                                 {"ENU", {{"Caption", "Guitar kind"}, {"CBRightTop.Hint", "Display style"}}}});
}

TEST(ChordChoosers, ValuesComeFromThePressedButton)
{
    auto* note = new TFChooseChordNote();
    EXPECT_EQ(note->ButtonCount(), 7);
    // With nothing pressed the answer is 6, the same as for the last button, B. A caller cannot
    // tell the two apart from GetNote alone.
    EXPECT_EQ(note->GetNote(), 6); // none pressed
    for (int v : {0, 3, 5, 6}) {
        note->SetNote(v);
        EXPECT_EQ(note->GetNote(), v);
    }
    // A valid value other than 6 goes in first, so that a press lost to the out-of-range 7 would
    // show as 6 instead of 2.
    note->SetNote(2);
    note->SetNote(7); // outside: nothing changes
    EXPECT_EQ(note->GetNote(), 2);
    EXPECT_EQ(note->Button(6)->Caption(), "B");
    delete note;

    auto* base = new TFChooseChordBase();
    // Nothing is pressed yet, and the base chooser answers 5 for that.
    EXPECT_EQ(base->GetBase(), 5);
    base->SetBase(4);
    EXPECT_EQ(base->GetBase(), 4);
    EXPECT_EQ(base->Button(4)->Caption(), "11");
    delete base;
}

TEST(ChordChoosers, AChoiceTellsTheOwnerAndCloses)
{
    // The QPointer turns null when the chooser is deleted, which is how these tests see that it
    // has closed.
    QPointer<TFChooseChordNote> note = new TFChooseChordNote();
    note->show();
    int chosen = -1;
    note->OnChoose = [&](TObject* Sender) { chosen = static_cast<TFChooseChordNote*>(Sender)->GetNote(); };
    ClickButton(note->Button(4));
    // Checked before Settle: the owner's handler runs within the click, while the chooser still
    // exists.
    EXPECT_EQ(chosen, 4);
    Settle();
    EXPECT_TRUE(note.isNull());

    QPointer<TFChooseFinger> finger = new TFChooseFinger();
    // Set by the owner and handed back unchanged, so the handler knows which string the finger is
    // for.
    finger->StringIndex = 3;
    finger->show();
    int got = 0, string = -1;
    finger->OnChoose = [&](TObject* Sender) {
        got = static_cast<TFChooseFinger*>(Sender)->Finger;
        string = static_cast<TFChooseFinger*>(Sender)->StringIndex;
    };
    ClickButton(finger->Button(4));
    // Finger is not the button's index: button 4 gives 5.
    EXPECT_EQ(got, 5); // "T", the thumb
    EXPECT_EQ(string, 3);
    Settle();
    EXPECT_TRUE(finger.isNull());
}

// The style choosers press the given style, ignore one they do not offer, and
// read back the value of the button the user picks.
TEST(ChordChoosers, StyleChoosersPressTheirStyleAndReturnTheChosenOne)
{
    // One row of the table. Set and Get take the common base class, so that one loop can drive all
    // four chooser types.
    struct Case {
        const char* Name;
        std::function<TFChordPartChooser*()> Make;
        std::function<void(TFChordPartChooser*, int)> Set;
        std::function<int(TFChordPartChooser*)> Get;
        int Opened;        // the style the owner opens it with
        int DownAtOpening; // the button index shown down; -1 none
        int Clicked;       // the button the user picks
        int Chosen;        // the value read back
    };
    // These casts are unchecked, so the Make, Set and Get of a row must name the same class.
    auto minor = [](TFChordPartChooser* C) { return static_cast<TFChooseChordMinor*>(C); };
    auto major = [](TFChordPartChooser* C) { return static_cast<TFChooseChordMajor*>(C); };
    auto sus = [](TFChordPartChooser* C) { return static_cast<TFChooseChordSus*>(C); };
    auto omit = [](TFChordPartChooser* C) { return static_cast<TFChooseChordOmit*>(C); };
    // A style is not always a button index. The sus chooser has style 0 on button 0 and style 2 on
    // button 1, with no button for style 1: opened with 1 it shows nothing down, and a click on
    // button 1 reads back 2.
    const Case cases[] = {
        {"minor", [] { return new TFChooseChordMinor(); }, [&](auto* C, int S) { minor(C)->SetStyle(S); },
         [&](auto* C) { return minor(C)->GetStyle(); }, 1, 1, 2, 2},
        {"major", [] { return new TFChooseChordMajor(); }, [&](auto* C, int S) { major(C)->SetStyle(S); },
         [&](auto* C) { return major(C)->GetStyle(); }, 1, 1, 0, 0},
        {"sus2 is not offered", [] { return new TFChooseChordSus(); }, [&](auto* C, int S) { sus(C)->SetStyle(S); },
         [&](auto* C) { return sus(C)->GetStyle(); }, 1, -1, 1, 2},
        {"sus4", [] { return new TFChooseChordSus(); }, [&](auto* C, int S) { sus(C)->SetStyle(S); },
         [&](auto* C) { return sus(C)->GetStyle(); }, 2, 1, 0, 0},
        {"omit", [] { return new TFChooseChordOmit(); }, [&](auto* C, int S) { omit(C)->SetStyle(S); },
         [&](auto* C) { return omit(C)->GetStyle(); }, 4, -1, 2, 2},
    };
    for (const Case& c : cases) {
        QPointer<TFChordPartChooser> chooser = c.Make();
        c.Set(chooser, c.Opened);
        // With DownAtOpening at -1 no index matches, so every button is expected up.
        for (int i = 0; i < chooser->ButtonCount(); ++i)
            EXPECT_EQ(chooser->Button(i)->Down(), i == c.DownAtOpening) << c.Name << " button " << i;
        int chosen = -1;
        // The value is read inside the handler, since the chooser is gone after Settle.
        chooser->OnChoose = [&](TObject*) { chosen = c.Get(chooser); };
        chooser->show();
        ClickButton(chooser->Button(c.Clicked));
        EXPECT_EQ(chosen, c.Chosen) << c.Name;
        Settle();
        EXPECT_TRUE(chooser.isNull()) << c.Name;
    }
    // Esc closes a chooser and tells the owner nothing.
    QPointer<TFChooseChordSus> closed = new TFChooseChordSus();
    // Style 1 is the one without a button, so the chooser opens with nothing pressed.
    closed->SetStyle(1);
    int told = 0;
    closed->OnChoose = [&](TObject*) { ++told; };
    closed->show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the chooser, so the test does not depend on which window has the focus.
    QApplication::sendEvent(closed, &esc);
    Settle();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(told, 0);
}
TEST(ChordChoosers, AddedToneLabelsFollowDegreeAndStylePage)
{
    // The page decides how the degree is marked: a sign behind it on page 0, a sign before it on
    // page 1, # or b on page 2, aug or dim on page 3. Style 3 with degree 13 gives "aug13" and
    // "dim13". Style 4 still opens page 3, and -2 opens page 0.
    struct {
        int Style, Degree;
        const char *Plain, *Raised, *Lowered;
        int Page;
    } cases[] = {{0, 5, "5", "5+", "5-", 0},         {1, 7, "7", "+7", "-7", 1},         {2, 9, "9", "#9", "b9", 2},
                 {3, 13, "13", "aug13", "dim13", 3}, {4, 11, "11", "aug11", "dim11", 3}, {-2, 9, "9", "9+", "9-", 0}};
    for (const auto& c : cases) {
        TFChooseChordAdd add;
        int changes = 0;
        // Set before SetStyle, so that a report wrongly made by the setter would be counted.
        add.OnStyleChange = [&](TObject*) { ++changes; };
        add.SetStyle(c.Style);
        add.SetDegree(c.Degree);
        EXPECT_EQ(add.GetStyle(), c.Page) << c.Style;
        EXPECT_EQ(add.CBAdd->Caption(), c.Plain);
        EXPECT_EQ(add.CBDiesis->Caption(), c.Raised);
        EXPECT_EQ(add.CBBemol->Caption(), c.Lowered);
        EXPECT_EQ(changes, 0) << "setting the style is no user's change";
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(add.PCStyles->GetPage(i)->TabVisible());
    }
    // Past the page count only the first page is left; a page the user picks tells the owner at once.
    TFChooseChordAdd add;
    int changes = 0;
    add.OnStyleChange = [&](TObject*) { ++changes; };
    // The degree comes before the style here, the reverse of the loop above, and the labels must
    // still follow both.
    add.SetDegree(9);
    // Style 4 was held to the last page with all tabs visible; 7 goes to page 0 and hides the tabs
    // checked below.
    add.SetStyle(7);
    EXPECT_EQ(add.GetStyle(), 0);
    EXPECT_FALSE(add.PCStyles->GetPage(1)->TabVisible());
    EXPECT_FALSE(add.PCStyles->GetPage(3)->TabVisible());
    // Activating a page through the page control counts as the user's pick, unlike SetStyle, and
    // works although the tab of page 3 is hidden. The labels change with it: degree 9 becomes
    // "aug9".
    add.PCStyles->SetActivePage(add.PCStyles->GetPage(3));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(add.CBDiesis->Caption(), "aug9");
    // Alterations: 1 raised, 2 lowered, anything else plain.
    for (auto [set, get] : {std::pair{1, 1}, {2, 2}, {0, 0}, {9, 0}}) {
        // The order of the values matters: 0 follows 2 and so must clear an alteration that is
        // set, and 9 must then leave it plain.
        add.SetAlteration(set);
        EXPECT_EQ(add.GetAlteration(), get) << set;
    }
}

TEST(ChoosePitch, OctaveTenOffersCToG)
{
    QPointer<TFChoosePitch> pitch = new TFChoosePitch();
    // 200 is held to 127, the highest MIDI note: 10 * 12 + 7, which is octave 10 and note 7, G.
    pitch->SetPitch(200);
    EXPECT_EQ(pitch->GetPitch(), 127);
    EXPECT_TRUE(pitch->CBOctave[10]->Down());
    EXPECT_TRUE(pitch->CBNote[7]->Down());
    // Notes 8 to 11 of octave 10 would be 128 to 131. isHidden is asked because the window is not
    // shown yet, and isVisible would be false for all the notes.
    for (int n = 8; n < 12; ++n) EXPECT_TRUE(pitch->CBNote[static_cast<size_t>(n)]->isHidden()) << n;
    pitch->show();
    // Leaving octave 10 must bring the four hidden notes back.
    ClickButton(pitch->CBOctave[9]);
    for (int n = 0; n < 12; ++n) EXPECT_FALSE(pitch->CBNote[static_cast<size_t>(n)]->isHidden()) << n;
    int chosen = -1;
    // This chooser passes the pitch to the handler as an argument, so the sender need not be cast.
    pitch->OnChoose = [&](TObject*, uint8_t P) { chosen = P; };
    ClickButton(pitch->CBNote[4]);
    EXPECT_EQ(chosen, 9 * 12 + 4);
    Settle();
    EXPECT_TRUE(pitch.isNull());
    TFChoosePitch other;
    other.SetPitch(64);
    EXPECT_EQ(other.GetPitch(), 64);
}

TEST(ChooseTembr, ProgramsBanksAndTheNoneRow)
{
    TFChooseTembr tembr;
    tembr.SetProgram(40);
    ASSERT_NE(tembr.CVInstruments->GetSelectedNode(), nullptr);
    EXPECT_EQ(tembr.CVInstruments->GetSelectedNode()->Caption(), "40.Violin");
    EXPECT_EQ(tembr.GetProgram(), 40);
    // The none row is not there yet, so -1 has no row of its own and falls to the first family.
    tembr.SetProgram(-1);
    EXPECT_EQ(tembr.GetProgram(), 0) << "the first family, Piano";
    tembr.ShowNoneItem(true);
    tembr.SetProgram(-1);
    EXPECT_EQ(tembr.GetProgram(), -1);
    EXPECT_EQ(tembr.CVInstruments->GetSelectedNode()->Caption(), "(none)");
    // Taking the none row away leaves the 16 families as the top rows.
    tembr.ShowNoneItem(false);
    EXPECT_EQ(tembr.CVInstruments->GetNodeCount(), 16);
    // A family row gives its first program.
    tembr.CVInstruments->SelectNode(tembr.CVInstruments->GetNode(4));
    // A family holds eight programs, so row 4 starts at 4 * 8 = 32.
    EXPECT_EQ(tembr.GetProgram(), 32);
    // The bank controls stay hidden until SetBank is called.
    EXPECT_TRUE(tembr.CBBankMSB->isHidden());
    // Each byte carries a flag in its top bit and a value below it: -32768 is bit 15, the flag of
    // the MSB value 5, and 128 is bit 7, the flag of the LSB value 3. Together they make 0x8583.
    const auto word = static_cast<int16_t>(-32768 + 5 * 256 + 128 + 3);
    tembr.SetBank(word);
    EXPECT_FALSE(tembr.CBBankMSB->isHidden());
    EXPECT_TRUE(tembr.CBBankMSB->isChecked());
    EXPECT_EQ(tembr.EBankMSB->text(), "5");
    EXPECT_EQ(tembr.EBankLSB->text(), "3");
    // As int16_t the word is -31357, while GetBank gives 34179; without the cast the two would not
    // compare equal.
    EXPECT_EQ(tembr.GetBank(), static_cast<uint16_t>(word));
    tembr.SetBank(0x0500); // the MSB value without its flag stays unsent
    EXPECT_FALSE(tembr.CBBankMSB->isChecked());
    EXPECT_EQ(tembr.GetBank(), 0);
}

TEST(ChooseTembr, StoredLeftBelowMinusTheWidthOpensAtZero)
{
    const std::filesystem::path file = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "palettes" / "tembr.ini";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    InitializeProgramSettings(file.string());
    // A window at -900 would lie wholly off the left edge and is put at 0. At -300 it is kept,
    // although that is far below minus the stored width of 10, so the dialog's own width sets the
    // limit.
    for (auto [left, expected] : {std::pair{-900, 0}, {-300, -300}, {120, 120}}) {
        // Written before the dialog is built, which takes its position from the string: left, top,
        // width, height.
        ProgramSettings()->WriteString("ChooseTembrForm", "Bounds", std::to_string(left) + ",40,10,10");
        TFChooseTembr tembr;
        EXPECT_EQ(tembr.x(), expected) << left;
        EXPECT_EQ(tembr.y(), 40);
        EXPECT_GT(tembr.width(), 10) << "the stored width is not applied";
    }
    {
        TFChooseTembr tembr;
        tembr.move(33, 44);
        // Closing by reject must store the position too, not only an accepted choice.
        tembr.reject();
    }
    // rfind with position 0 tests for a prefix; the width and height that follow are left open.
    EXPECT_EQ(ProgramSettings()->ReadString("ChooseTembrForm", "Bounds", "").rfind("33,44,", 0), 0u);
    FinalizeProgramSettings();
}

TEST(GetName, TheOwnersCheckKeepsTheDialogOpen)
{
    for (bool accept : {false, true}) {
        TFGetName dialog;
        dialog.EName->setText("Bass");
        int checks = 0;
        dialog.OnCheck = [&](TFGetName* Sender) {
            ++checks;
            EXPECT_EQ(Sender, &dialog);
            return accept;
        };
        // Starts the result at Rejected, so that Accepted can come only from BBOkClick, once the
        // owner's check has returned true.
        dialog.setResult(QDialog::Rejected);
        dialog.BBOkClick();
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(dialog.result(), accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.EName->text(), "Bass");
    }
}

// The new-score wizard names its template through the program's name dialog.
TEST(GetName, AskNameShowsTheNameDialog)
{
    for (const char* button : {"&Ok", "Cancel"}) {
        AppTest::TModalAnswers answers;
        std::string shown;
        // The answer is queued before AskName is called, because that call does not return until
        // the modal dialog is closed.
        answers.Add([&](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFGetName*>(Modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->EName->text().toStdString();
            // The text is changed before either button is clicked, so the Cancel round shows that
            // an edit is dropped and the caller's name stays "Trio".
            dialog->EName->setText("Quartet");
            // Click returns a handler for the named button, which is run at once on this dialog.
            answers.Click(button)(Modal);
        });
        std::string name = "Trio";
        const bool ok = Choosers::AskName(nullptr, name);
        EXPECT_EQ(answers.Answered(), 1u);
        EXPECT_EQ(shown, "Trio");
        EXPECT_EQ(ok, std::string(button) == "&Ok");
        EXPECT_EQ(name, ok ? "Quartet" : "Trio");
    }
}

TEST(GetName, OpensCentredWithoutCaptionButtons)
{
    TFGetName dialog;
    // Searches direct children only, so a designer deeper in the window would not be taken for the
    // dialog's own.
    auto* designer = dialog.findChild<TECFormDesigner*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->Buttons().Count(), 0);
    // Moved to the corner first, so the centred position can come only from showing the dialog.
    dialog.move(0, 0);
    dialog.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area leaves out task bars and docks. The halves are whole-number divisions, so
    // an odd width or height is rounded down.
    EXPECT_EQ(dialog.pos(), area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.close();
}

// Saves pictures of four choosers to be looked at. Only their existence, a width over 40 and the
// saving are checked, not what they show.
TEST(Choosers, Pictures)
{
    // QImage::save does not create folders, so the output folder must exist first.
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    TFChooseChordAdd add;
    add.SetStyle(2);
    add.SetDegree(9);
    add.SetAlteration(1);
    TFChooseTembr tembr;
    // The same bank word as in the test above, which brings the bank controls into the picture.
    tembr.SetBank(static_cast<int16_t>(0x8583));
    tembr.SetProgram(25);
    TFChoosePitch pitch;
    pitch.SetPitch(64);
    TFGetName name;
    name.EName->setText("Twelve-string");
    const struct {
        QWidget* Window;
        const char* File;
    } pictures[] = {
        {&add, "chooser-add.png"}, {&tembr, "choose-tembr.png"}, {&pitch, "choose-pitch.png"}, {&name, "get-name.png"}};
    for (const auto& p : pictures) {
        // grab renders a widget that was never shown, so no window has to open.
        const QImage image = p.Window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 40);
        ASSERT_TRUE(image.save(QString(CV_TEST_OUTPUT_DIR "/palettes/") + p.File));
    }
}

} // namespace

} // namespace ChoosersTestCases
