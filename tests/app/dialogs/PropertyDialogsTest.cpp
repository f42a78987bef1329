/*
 * Tests the section, part, staff and voice property dialogs against a small score in memory. A
 * test usually puts starting values into the model with undo locked, saves the object's bytes,
 * loads a dialog, checks and edits its controls and clicks OK; it then reads the model and lets
 * ExpectOneUndoableStep go through undo and redo. Table-driven tests reuse one object, so a case
 * begins with what the previous one left wherever its setup does not overwrite it. Transpositions,
 * VST entries and guitars come from DialogServices, outside the fixture, and are filled in before
 * a dialog is loaded.
 */
#include "DialogFixture.h"
#include "WindowLanguage.h"

#include "../ModalAnswers.h"
#include "controls/ECStringGrid.h"
#include "controls/SpeedButton.h"
#include "dialogs/PropertyDialogs.h"
#include "dialogs/VSTDialogs.h"
#include "libraries/Guitars.h"
#include "libraries/Transports.h"
#include "libraries/VST.h"
#include "platform/Stream.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "services/BrevantInterface.h"
#include "ShownScore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include <functional>
#include <vector>

using namespace DialogTest;

namespace PropertyDialogsTestCases {

namespace {

// A score of one section with one part shown in a view; the part has a
// second staff and its first staff a second voice.
class PropertyDialogs : public TDialogFixture {
protected:
    // Millimetres and an interval of 12 are what the part dialog later shows as "12.0mm" for a
    // part without its own interval. The undo list is cleared last, so building the score does not
    // count in tests that expect 0 or 1 steps.
    PropertyDialogs()
    {
        Score.Page()->SetMetrix(rmMM);
        Score.Page()->SetDimension(TCvPage::diInterval, 12);
        Score.InsertPiece();
        Score.InsertStaff();
        Score.InsertVoice();
        Piece().SetPickup(4);
        Score.ClearUndo();
    }

    TCvPiece& Piece() { return *Score.GetPiece(0); }
    TCvPart& Part() { return *Piece().GetPart(0); }
    TCvStaff& Staff(int I) { return *Part().GetStaff(I); }

    // Objects are compared by their saved form, which covers all the fields the stream writes at
    // once; a change that SaveToStream does not write would go unnoticed.
    template <class T> static std::vector<uint8_t> Bytes(const T& Object)
    {
        TMemoryStream s;
        Object.SaveToStream(s);
        return s.TakeBytes();
    }

    // OK writes the dialog's values as one undo step; undo gives back the
    // object's bytes, redo the written ones.
    template <class T> void ExpectOneUndoableStep(const T& Object, const std::vector<uint8_t>& Before)
    {
        // Needs an undo list that was empty before OK, and Before taken after the setup. A failed
        // ASSERT leaves only this helper, not the calling test. On return the edited values are in
        // place again, because redo comes last.
        ASSERT_EQ(Score.GetUndoCount(), 1);
        const std::vector<uint8_t> after = Bytes(Object);
        EXPECT_NE(after, Before);
        Score.Undo(1);
        EXPECT_EQ(Bytes(Object), Before);
        Score.Redo(1);
        EXPECT_EQ(Bytes(Object), after);
    }

    // Score stands before View because View is built from it; members are destroyed in reverse
    // order, so the view goes first.
    TCvScore Score;
    TShownScore View{Score};
};

TEST_F(PropertyDialogs, TheSectionDialogShowsTheUpbeatAndWritesItBack)
{
    struct TCase {
        // The number of upbeat notes is in the high byte and their size in the low byte: 3 * 256 +
        // 8 = 776 is three notes of size 8. A count of 0 means no upbeat, and switching it off in
        // the first case writes plain 4, not 8.
        uint16_t Pickup;
        bool Shown;
        int Notes;
        // Entries 0 to 3 of the list are the sizes 2, 4, 8 and 16, so choosing entry 3 turns 256 +
        // 2 into 256 + 16.
        int SizeIndex; // -1: no entry
        std::function<void(TFPieceProperties&)> Edit;
        uint16_t Written;
    };
    const TCase cases[] = {
        {3 * 256 + 8, true, 3, 2, [](TFPieceProperties& D) { D.CBAuftakt->setChecked(false); }, 4},
        {4, false, 0, 1,
         [](TFPieceProperties& D) {
             D.CBAuftakt->setChecked(true);
             D.UDAufTaktNotes->setValue(2);
         },
         2 * 256 + 4},
        {256 + 2, true, 1, 0, [](TFPieceProperties& D) { D.CBAuftaktSize->setCurrentIndex(3); }, 256 + 16},
        // A size the list does not offer stays as it was.
        {2 * 256 + 32, true, 2, -1, [](TFPieceProperties& D) { D.UDAufTaktNotes->setValue(5); }, 5 * 256 + 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pickup);
        // The setup runs with undo locked and ends with an empty list, so the single step counted
        // afterwards comes from OK.
        Score.LockUndo(true);
        Piece().SetPickup(c.Pickup);
        Piece().SetName("Allegro");
        Piece().SetTempo(96);
        Score.LockUndo(false);
        Score.ClearUndo();
        const std::vector<uint8_t> before = Bytes(Piece());
        TFPieceProperties d;
        d.SetPiece(&Piece());
        EXPECT_EQ(d.EName->text(), "Allegro");
        EXPECT_EQ(d.UDTempo->value(), 96);
        EXPECT_EQ(d.CBAuftakt->isChecked(), c.Shown);
        EXPECT_EQ(d.UDAufTaktNotes->value(), c.Notes);
        EXPECT_EQ(d.CBAuftaktSize->currentIndex(), c.SizeIndex);
        c.Edit(d);
        d.UDTempo->setValue(120);
        d.EName->setText(QString::fromUtf8("Adagio \u00e9"));
        d.BBOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(Piece().Pickup(), c.Written);
        EXPECT_EQ(Piece().Tempo(), 120);
        // Two encodings meet here: the dialog got the name from UTF-8, while the model is expected
        // to hold the accented e as the single byte E9.
        EXPECT_EQ(Piece().Name(), "Adagio \xE9");
        ExpectOneUndoableStep(Piece(), before);
    }
}

TEST_F(PropertyDialogs, ConfirmingWithoutAChangeOrCancellingRecordsNothing)
{
    // The bytes catch a write that leaves no undo step behind, which the count of 0 alone would
    // miss.
    const std::vector<uint8_t> piece = Bytes(Piece()), part = Bytes(Part()), staff = Bytes(Staff(0));
    {
        TFPieceProperties d;
        d.SetPiece(&Piece());
        d.BBOk->click();
    }
    {
        TFPartProperties d;
        d.SetPart(&Part());
        d.BBOk->click();
    }
    {
        TFStaffProperties d;
        d.SetStaff(&Staff(0));
        d.BBOk->click();
    }
    {
        TFVoiceProperties d;
        d.SetVoice(Staff(1).GetVoice(1));
        d.BBOk->click();
    }
    {
        TFPartProperties d;
        d.SetPart(&Part());
        // Here there is a real edit, so only Cancel keeps the name from being written.
        d.EName->setText("Flute");
        d.BBCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    {
        // Nothing loaded: OK writes nothing.
        TFStaffProperties d;
        d.CBTab->click();
        d.BBOk->click();
    }
    EXPECT_EQ(Score.GetUndoCount(), 0);
    EXPECT_EQ(Bytes(Piece()), piece);
    EXPECT_EQ(Bytes(Part()), part);
    EXPECT_EQ(Bytes(Staff(0)), staff);
}

TEST_F(PropertyDialogs, ThePartDialogShowsAndWritesEveryValue)
{
    // As the first transposition in the list it appears at index 1 of the combo box, after
    // "(none)" at 0; the last case picks it by that index.
    TCvTransportDescription* clarinet = DialogServices::Transports().Add();
    clarinet->Name = "Clarinet in B";
    clarinet->Entries() = {Transport::MakeEntry(-2)};
    // The part holds a transposition as 32-bit words. The four bytes of the entry are packed with
    // byte 0 lowest, so bytes 1, 2, 0, 0 would make 1 + 2 * 256 = 513.
    const std::vector<uint32_t> steps = {static_cast<uint32_t>(clarinet->Entries()[0][0]) |
                                         static_cast<uint32_t>(clarinet->Entries()[0][1]) << 8 |
                                         static_cast<uint32_t>(clarinet->Entries()[0][2]) << 16 |
                                         static_cast<uint32_t>(clarinet->Entries()[0][3]) << 24};
    // Set prepares the part, Check looks at the freshly loaded dialog, Edit works its controls,
    // and Written looks at the part after OK.
    struct TCase {
        const char* Name;
        std::function<void(TCvPart&)> Set;
        std::function<void(TFPartProperties&)> Check, Edit;
        std::function<void(TCvPart&)> Written;
    };
    const TCase cases[] = {
        {"pan not set, volume set",
         [](TCvPart& P) {
             // 255 stands for "not set" in pan and volume. The box is then unticked and the pan
             // slider rests at 63, but OK has to leave 255 in the part, not the 63 on show.
             P.SetPan(255);
             P.SetVolume(100);
         },
         [](TFPartProperties& D) {
             EXPECT_FALSE(D.CBPan->isChecked());
             EXPECT_EQ(D.TBPan->value(), 63);
             EXPECT_EQ(D.LPanValue->text(), "63");
             EXPECT_TRUE(D.CBVolume->isChecked());
             EXPECT_EQ(D.TBVolume->value(), 100);
             EXPECT_EQ(D.LVolumeValue->text(), "100");
         },
         [](TFPartProperties& D) { D.CBMute->setChecked(true); },
         [](TCvPart& P) {
             EXPECT_EQ(P.Pan(), 255);
             EXPECT_EQ(P.Volume(), 100);
             EXPECT_TRUE(P.Mute());
         }},
        {"pan switched on at 0, volume off", [](TCvPart& P) { P.SetPan(255); }, [](TFPartProperties&) {},
         [](TFPartProperties& D) {
             // Pan 0 is a real value and must not be taken for unset. The volume is still 100 from
             // the case before, so unticking it has something to remove.
             D.CBPan->setChecked(true);
             D.TBPan->setValue(0);
             D.CBVolume->setChecked(false);
         },
         [](TCvPart& P) {
             EXPECT_EQ(P.Pan(), 0);
             EXPECT_EQ(P.Volume(), 255);
         }},
        {"no staff interval: the page's is shown and 0 kept", [](TCvPart& P) { P.SetStaffInterval(0); },
         [](TFPartProperties& D) {
             // An interval of 0 means the part follows the page, so the page's 12 is shown with
             // the box unticked. Renaming the part must not turn that 12 into a value of its own.
             EXPECT_FALSE(D.CBStaffInterval->isChecked());
             EXPECT_EQ(D.EInterval->text(), "12.0mm");
             EXPECT_EQ(D.UDInterval->Position(), 12);
         },
         [](TFPartProperties& D) { D.EName->setText("Oboe"); },
         [](TCvPart& P) {
             EXPECT_EQ(P.GetStaffInterval(), 0);
             EXPECT_EQ(P.Name(), "Oboe");
         }},
        {"a typed interval switches it on", [](TCvPart& P) { P.SetStaffInterval(0); }, [](TFPartProperties&) {},
         [](TFPartProperties& D) { D.EInterval->setText("17.5mm"); },
         [](TCvPart& P) { EXPECT_NEAR(P.GetStaffInterval(), 17.5, 1e-9); }},
        {"the up-down keeps the fraction", [](TCvPart& P) { P.SetStaffInterval(9.5); },
         [](TFPartProperties& D) {
             EXPECT_TRUE(D.CBStaffInterval->isChecked());
             EXPECT_EQ(D.EInterval->text(), "9.5mm");
         },
         [](TFPartProperties& D) {
             // The up-down counts whole units only: moving it to 14 replaces the 9 of 9.5 and
             // keeps the .5, which gives 14.5.
             D.UDInterval->SetPosition(14);
             D.UDIntervalClick();
             EXPECT_EQ(D.EInterval->text(), "14.5mm");
         },
         [](TCvPart& P) { EXPECT_NEAR(P.GetStaffInterval(), 14.5, 1e-9); }},
        {"interval off writes 0", [](TCvPart& P) { P.SetStaffInterval(9.5); }, [](TFPartProperties&) {},
         [](TFPartProperties& D) { D.CBStaffInterval->setChecked(false); },
         [](TCvPart& P) { EXPECT_EQ(P.GetStaffInterval(), 0); }},
        {"transposition shown and taken away", [&](TCvPart& P) { P.SetTransport(1, steps.data()); },
         [](TFPartProperties& D) { EXPECT_EQ(D.CBTransport->currentText(), "Clarinet in B"); },
         [](TFPartProperties& D) {
             // Entry 0 stands for no transposition; writing it leaves the part's vector empty
             // instead of storing a step of zero.
             EXPECT_EQ(D.CBTransport->itemText(0), "(none)");
             D.CBTransport->setCurrentIndex(0);
         },
         [](TCvPart& P) { EXPECT_TRUE(P.Transport.empty()); }},
        {"transposition chosen, timbre, bank and channel", [](TCvPart& P) { P.SetTransport(0, nullptr); },
         [](TFPartProperties& D) { EXPECT_EQ(D.CBTransport->currentIndex(), 0); },
         [](TFPartProperties& D) {
             D.CBTransport->setCurrentIndex(1);
             // Timbres count from 0, so 71 is the clarinet. The shift binds tighter than the or,
             // which makes the bank 0x8000 + 0x300 = 0x8300; that is beyond a signed 16-bit
             // number, hence the comparison as uint16_t after OK.
             D.TimbreChosen(71, 0x8000 | 3 << 8);
             EXPECT_EQ(D.EInstrument->text(), "Clarinet");
             D.CBChannel->setCurrentIndex(11);
         },
         [&](TCvPart& P) {
             EXPECT_EQ(P.Transport, steps);
             EXPECT_EQ(P.Instrument(), 71);
             EXPECT_EQ(static_cast<uint16_t>(P.Bank()), 0x8000 | 3 << 8);
             EXPECT_EQ(P.Channel(), 11);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Score.LockUndo(true);
        Part().SetName("Part");
        c.Set(Part());
        Score.LockUndo(false);
        Score.ClearUndo();
        const std::vector<uint8_t> before = Bytes(Part());
        TFPartProperties d;
        d.SetPart(&Part());
        EXPECT_EQ(d.EName->text(), "Part");
        c.Check(d);
        c.Edit(d);
        d.BBOk->click();
        // Reads what OK itself wrote. It comes before the undo and redo below, so a wrong value
        // here cannot be the work of redo.
        c.Written(Part());
        ExpectOneUndoableStep(Part(), before);
    }
}

// The part's plug-in is picked from the VST list, which shows its Select
// button; the chosen entry's name is written to the part on OK.
TEST_F(PropertyDialogs, ThePartsPlugInIsPickedFromTheVSTList)
{
    // The VST list outlives a single test, so it is reset here and again at the end; otherwise
    // these two entries could turn up in another test's list.
    DialogServices::Reset();
    for (const char* name : {"Strings", "Organ"}) {
        TCvVSTDescription* entry = DialogServices::VST().Add();
        entry->SetName(name);
        entry->SetFileName(std::string("urn:test:") + name);
    }
    TFPartProperties d;
    d.SetPart(&Part());
    // The dialog is not shown in this test, so isVisible() would be false for its children.
    // isVisibleTo asks whether they would appear once the dialog does.
    ASSERT_TRUE(d.EVST->isVisibleTo(&d));
    ASSERT_TRUE(d.SBVST->isVisibleTo(&d));
    AppTest::TModalAnswers answers;
    // Kept outside the callback because the list is closed again by the time the button's click
    // returns. It also stays false if the callback stops at a failed ASSERT.
    bool selectShown = false;
    answers.Add([&](QWidget* Modal) {
        auto* list = dynamic_cast<TFVSTList*>(Modal);
        ASSERT_NE(list, nullptr);
        selectShown = list->BBSelect->isVisible();
        EXPECT_FALSE(list->BBSelect->isEnabled()); // nothing selected yet
        const QList<QTreeWidgetItem*> rows = list->LVVST->findItems("Organ", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        // Selecting the row has to enable the button first: click() on a disabled button does
        // nothing, and the list would stay open.
        rows[0]->setSelected(true);
        list->BBSelect->click();
    });
    // The click returns only after the modal list has closed, so its answer must already be
    // queued.
    d.SBVST->click();
    EXPECT_EQ(answers.Answered(), 1u);
    EXPECT_TRUE(selectShown);
    EXPECT_EQ(d.EVST->text(), "Organ");
    // Closing the list without Select keeps the name.
    answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    d.SBVST->click();
    EXPECT_EQ(d.EVST->text(), "Organ");
    d.BBOk->click();
    EXPECT_EQ(Part().VSTName(), "Organ");
    DialogServices::Reset();
}

// The section, part, staff and voice dialogs open in the loaded language and
// follow a change of it; the part's refused interval is told in it.
TEST_F(PropertyDialogs, TheirTextsStandInTheChosenLanguage)
{
    using WindowLanguage::TLanguageCase;
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialogs are built, so the two checks after them cover the texts a dialog
    // starts with, while the table covers a change of language on dialogs that already exist.
    engine.LoadLanguage("DEU");
    TFPieceProperties section;
    TFPartProperties part;
    TFStaffProperties staff;
    TFVoiceProperties voice;
    EXPECT_EQ(section.CBAuftakt->text().toStdString(), "Auftakt");
    EXPECT_EQ(staff.windowTitle().toStdString(), "Eigenschaften des Notensystems");
    const struct {
        TFPropertyDialog* Dialog;
        // A key such as "BBOk.Caption" names the text of that control; a plain "Caption" is the
        // dialog's own title.
        std::vector<TLanguageCase> Cases;
    } windows[] = {
        {&section,
         {{"DEU", {{"LAufTaktNotes.Caption", "Notenanzahl"}}},
          {"RUS",
           {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0440\u0430\u0437\u0434\u0435\u043b\u0430"},
            {"CBAuftakt.Caption", "\u0417\u0430\u0442\u0430\u043a\u0442"}}},
          {"ENU", {{"LAuftaktSize.Caption", "Size"}, {"BBOk.Caption", "&Ok"}}}}},
        {&part,
         {{"DEU", {{"CBVolume.Caption", "Lautst\u00e4rke"}, {"LInstrument.Caption", "Klangfarbe"}}},
          {"UKR",
           {{"Caption",
             "\u0412\u043b\u0430\u0441\u0442\u0438\u0432\u043e\u0441\u0442\u0456 \u043f\u0430\u0440\u0442\u0456\u0457"},
            {"CBMute.Caption", "\u0411\u0435\u0437 \u0437\u0432\u0443\u043a\u0443"}}},
          {"ENU", {{"CBStaffInterval.Caption", "Staff interval"}, {"BBHelp.Caption", "Help"}}}}},
        {&staff,
         {{"DEU", {{"LTuning.Caption", "Stimmung"}, {"GBScale.Caption", " Gr\u00f6\u00dfe "}}},
          {"RUS",
           {{"LFretCount.Caption", "\u0427\u0438\u0441\u043b\u043e \u043b\u0430\u0434\u043e\u0432"},
            {"RBSmall.Caption", "\u041c\u0430\u043b\u044b\u0439"}}},
          {"ENU", {{"CBTab.Caption", "Tablature "}, {"RBCustom.Caption", "Custom"}}}}},
        {&voice,
         {{"DEU", {{"CBPan.Caption", "Panorama"}}},
          {"UKR",
           {{"Caption",
             "\u0412\u043b\u0430\u0441\u0442\u0438\u0432\u043e\u0441\u0442\u0456 \u0433\u043e\u043b\u043e\u0441\u0443"},
            {"LChannel.Caption", "\u041a\u0430\u043d\u0430\u043b"}}},
          {"ENU", {{"CBUnion.Caption", "Place in 2 staves"}}}}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Dialog->objectName().toStdString());
        WindowLanguage::ExpectTexts(engine, *w.Dialog, *w.Dialog->FLanguage, w.Cases);
    }
    // The table ends in English, so German is loaded again. Setting the text is enough to raise
    // the message, without OK, and setText returns while the box is still open; that is why it can
    // be found among the dialog's children and is closed by hand.
    engine.LoadLanguage("DEU");
    part.EInterval->setText("1.2.3");
    auto* box = part.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "'1.2.3' ist keine g\u00fcltige Gleitkommazahl");
    EXPECT_EQ(box->windowTitle().toStdString(), "Eigenschaften der Stimme");
    box->close();
}

TEST_F(PropertyDialogs, TheIntervalBoxTakesDigitsAndTheSeparatorOutsidePixels)
{
    // Sends key events instead of calling setText, which would bypass the filtering of single
    // keys. The box is emptied first so that the shown interval does not mix with the typed text.
    auto typed = [](QLineEdit* Edit, const std::vector<std::pair<int, QString>>& Keys) {
        Edit->clear();
        for (const auto& [key, text] : Keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(Edit, &press);
        }
        return Edit->text();
    };
    const QString dot = QLocale().decimalPoint();
    // In millimetres the text grows to "1", refuses the letter, goes on to "1." and "1.5", refuses
    // the minus, drops the 5 and ends as "1.7". In pixels the separator is refused too: "1", "15",
    // "1", "17".
    const std::vector<std::pair<int, QString>> keys = {{Qt::Key_1, "1"}, {Qt::Key_A, "a"},     {Qt::Key_Period, dot},
                                                       {Qt::Key_5, "5"}, {Qt::Key_Minus, "-"}, {Qt::Key_Backspace, ""},
                                                       {Qt::Key_7, "7"}};
    for (auto [metrix, expected] : {std::pair{rmMM, "1" + dot + "7"}, std::pair{rmPixels, QString("17")}}) {
        Score.Page()->SetMetrix(metrix);
        TFPartProperties d;
        d.SetPart(&Part());
        EXPECT_EQ(typed(d.EInterval, keys), expected) << metrix;
    }
    Score.Page()->SetMetrix(rmPixels);
    TFPartProperties d;
    d.SetPart(&Part());
    // With pixels the box shows a rounded whole number followed by "p". The expected number is the
    // page's, as this part has been given no interval of its own.
    EXPECT_EQ(d.EInterval->text(), QString::number(std::lround(Score.Page()->GetDimension(TCvPage::diInterval))) + "p");
}

TEST_F(PropertyDialogs, ALoneSeparatorIsReportedAndTheIntervalKept)
{
    // 8 differs from the 11 typed below, so the test can tell that a refused text keeps the last
    // valid entry and does not fall back to the part's value.
    Part().SetStaffInterval(8);
    TFPartProperties d;
    d.SetPart(&Part());
    d.EInterval->setText("11");
    EXPECT_EQ(d.Interval(), 11);
    d.EInterval->setText(QLocale().decimalPoint());
    EXPECT_EQ(d.Interval(), 11);
    EXPECT_NE(d.findChild<QMessageBox*>(), nullptr);
    // An empty text counts as 0, and a unit after the number is skipped, so "12.5mm" written with
    // the locale's separator gives 12.5.
    EXPECT_EQ(d.ParseInterval(""), 0.0);
    EXPECT_EQ(d.ParseInterval("12" + QLocale().decimalPoint().toStdString() + "5mm"), 12.5);
}

// Under a comma locale the interval shows a comma, comes back whole from an
// untouched OK and takes a typed comma or point.
TEST_F(PropertyDialogs, TheIntervalKeepsItsFractionUnderACommaLocale)
{
    // Has to stand before the dialogs are made, since they write and read the interval by the
    // default locale.
    TDefaultLocale german(QLocale(QLocale::German));
    Part().SetStaffInterval(12.3);
    {
        TFPartProperties d;
        d.SetPart(&Part());
        EXPECT_EQ(d.EInterval->text(), "12,3mm");
        // If the text "12,3mm" were read only up to the comma, this OK would leave 12 in the part.
        d.BBOk->click();
    }
    EXPECT_NEAR(Part().GetStaffInterval(), 12.3, 1e-9);
    struct {
        QString Typed, Shown;
        // The typed text is left as it is: "8.25" keeps its point on screen under the comma locale
        // and is still read as 8.25.
        double Interval;
    } typed[] = {{"9,5", "9,5", 9.5}, {"8.25", "8.25", 8.25}};
    for (const auto& c : typed) {
        TFPartProperties d;
        d.SetPart(&Part());
        // Without this the keys would join the interval already in the box.
        d.EInterval->clear();
        EXPECT_EQ(TypeKeys(d.EInterval, c.Typed), c.Shown);
        d.BBOk->click();
        EXPECT_NEAR(Part().GetStaffInterval(), c.Interval, 1e-9) << c.Typed.toStdString();
    }
}

TEST_F(PropertyDialogs, TheStaffDialogShowsTheTuningAndWritesItBack)
{
    TCvStaff& staff = Staff(1);
    // Brings the staff to a known state outside the undo list. Pitches[0] is the lowest string,
    // and the line count is set before the strings. The scale goes back to 100 because earlier
    // cases leave 80 or 130 behind.
    auto tune = [&](std::vector<uint8_t> Pitches, bool Tab) {
        Score.LockUndo(true);
        staff.SetLineCount(static_cast<uint8_t>(Pitches.size()));
        staff.SetTablature(Tab);
        for (size_t i = 0; i < Pitches.size(); ++i) staff.SetTuning(static_cast<int>(i), Pitches[i]);
        staff.SetScale(100);
        Score.LockUndo(false);
        Score.ClearUndo();
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Pitches;
        bool Tab;
        std::function<void(TFStaffProperties&)> Check, Edit;
        int Lines, Frets, Scale;
        std::vector<uint8_t> Written; // strings 0.. after OK
    };
    const TCase cases[] = {
        {"a tablature shows its strings from the bottom",
         {40, 45, 50, 55, 59, 64},
         true,
         [](TFStaffProperties& D) {
             ASSERT_EQ(D.SGTuning->RowCount(), 6);
             // Rows run from the top string down, the reverse of the tuning's index: with six
             // strings, row 5 is string 0 and is numbered 1. A pitch is shown as its octave and
             // note, so 40 = 3 * 12 + 4 is "3 E" and 64 = 5 * 12 + 4 is "5 E".
             EXPECT_EQ(D.SGTuning->Cells(1, 5), "3 E");
             EXPECT_EQ(D.SGTuning->Cells(1, 0), "5 E");
             EXPECT_EQ(D.SGTuning->Cells(0, 5), "1");
             EXPECT_EQ(D.SGTuning->Cells(0, 0), "6");
             EXPECT_TRUE(D.SGTuning->isEnabled());
         },
         [](TFStaffProperties& D) {
             // Row 1 of six is string 4, so the chosen pitch 60 replaces the 59 there.
             D.SGTuning->SetRow(1);
             D.PitchChosen(60);
             // The small size decides the scale: 80 is written even though the slider is moved to
             // 130 afterwards.
             D.RBSmall->setChecked(true);
             D.TBScale->setValue(130);
         },
         6,
         24,
         80,
         {40, 45, 50, 55, 60, 64}},
        {"turning the tablature on",
         {60, 62, 64, 65, 67},
         false,
         [](TFStaffProperties& D) {
             EXPECT_FALSE(D.SGTuning->isEnabled());
             EXPECT_EQ(D.SGTuning->Cells(1, 0), "");
         },
         [](TFStaffProperties& D) {
             // 12 is set first to show that switching the tablature on overwrites it: the click
             // brings 6 lines, 24 frets and the tuning 52 to 76.
             D.UDFretCount->setValue(12);
             D.CBTab->click();
             EXPECT_EQ(D.CBLineCount->currentText(), "6");
             EXPECT_EQ(D.UDFretCount->value(), 24);
             // Only with the custom size does the slider's 130 reach the staff.
             D.RBCustom->setChecked(true);
             D.TBScale->setValue(130);
         },
         6,
         24,
         130,
         {52, 57, 62, 67, 71, 76}},
        // Another staff's strings keep their tuning.
        {"a staff that is no tablature",
         {33, 34, 35, 36, 37},
         false,
         [](TFStaffProperties&) {},
         [](TFStaffProperties& D) {
             // Four lines are left, yet all five old pitches are checked after OK, including
             // string 4 with its 37.
             D.CBLineCount->setCurrentIndex(D.CBLineCount->findText("4"));
             EXPECT_EQ(D.SGTuning->RowCount(), 4);
             D.CBMute->setChecked(true);
         },
         4,
         24,
         100,
         {33, 34, 35, 36, 37}},
        {"an empty row of a tablature is no pitch",
         {50, 55, 60},
         true,
         [](TFStaffProperties&) {},
         [](TFStaffProperties& D) { D.CBLineCount->setCurrentIndex(D.CBLineCount->findText("4")); },
         4,
         24,
         100,
         {255, 50, 55, 60}},
        {"a line count the list lacks stays",
         {40, 45, 50, 55, 59, 64, 69, 74, 79, 84},
         true,
         [](TFStaffProperties& D) {
             // The list has no entry for 10, so nothing is selected. OK must take that as
             // "unchanged" and not as a line count; the stem box is toggled to give the undo step
             // something to record.
             EXPECT_EQ(D.CBLineCount->currentIndex(), -1);
             EXPECT_EQ(D.SGTuning->RowCount(), 10);
         },
         [](TFStaffProperties& D) { D.CBStem->setChecked(!D.CBStem->isChecked()); },
         10,
         24,
         100,
         {40, 45, 50, 55, 59, 64, 69, 74, 79, 84}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tune(c.Pitches, c.Tab);
        staff.SetFretCount(24);
        const std::vector<uint8_t> before = Bytes(staff);
        TFStaffProperties d;
        d.SetStaff(&staff);
        c.Check(d);
        c.Edit(d);
        d.BBOk->click();
        EXPECT_EQ(staff.LineCount(), c.Lines);
        EXPECT_EQ(staff.FretCount(), c.Frets);
        EXPECT_EQ(staff.Scale(), c.Scale);
        // Strings are counted from the bottom row, so a row added there moves the others up: 50,
        // 55, 60 with a fourth, empty row becomes 255, 50, 55, 60, where 255 means no pitch.
        for (size_t i = 0; i < c.Written.size(); ++i)
            EXPECT_EQ(staff.GetTuning(static_cast<int>(i)), c.Written[i]) << i;
        ExpectOneUndoableStep(staff, before);
    }
}

TEST_F(PropertyDialogs, AGuitarSetsLinesFretsAndTuning)
{
    // SetGuitars gets the address of this local list, so it must be set back to nullptr before the
    // test ends. The checks in between are EXPECTs; a failing ASSERT would return early and leave
    // the pointer behind.
    std::vector<std::unique_ptr<TCvGuitarDescription>> guitars;
    guitars.push_back(std::make_unique<TCvGuitarDescription>());
    guitars[0]->Name = "Bass";
    guitars[0]->SetStringCount(4);
    guitars[0]->SetFretCount(20);
    // The strings become 28, 33, 38 and 43, which the grid shows from "2 E" in row 3 up to "3 G"
    // in row 0.
    for (int s = 0; s < 4; ++s) guitars[0]->SetTuning(s, static_cast<uint8_t>(28 + 5 * s));
    DialogServices::SetGuitars(&guitars);
    TFStaffProperties d;
    d.SetStaff(&Staff(0));
    // The click brings a tablature of its own with six lines; the guitar chosen next has to
    // replace that by its four.
    d.CBTab->click();
    d.GuitarChosen(0);
    d.GuitarChosen(1); // past the list: nothing
    EXPECT_EQ(d.CBLineCount->currentText(), "4");
    EXPECT_EQ(d.UDFretCount->value(), 20);
    EXPECT_EQ(d.SGTuning->Cells(1, 3), "2 E");
    EXPECT_EQ(d.SGTuning->Cells(1, 0), "3 G");
    d.BBOk->click();
    EXPECT_EQ(Staff(0).GetTuning(3), 43);
    DialogServices::SetGuitars(nullptr);
}

TEST_F(PropertyDialogs, TheVoiceDialogWritesItsValuesInOneStep)
{
    TCvVoice& voice = *Staff(1).GetVoice(1);
    Score.LockUndo(true);
    // 255 means no timbre and shows as an empty name. 0 cannot have that role, as it is the grand
    // piano chosen below.
    voice.SetInstrument(255);
    voice.SetVolume(255);
    voice.SetPan(20);
    Score.LockUndo(false);
    Score.ClearUndo();
    const std::vector<uint8_t> before = Bytes(voice);
    TFVoiceProperties d;
    d.SetVoice(&voice);
    EXPECT_EQ(d.EInstrument->text(), "");
    EXPECT_FALSE(d.CBVolume->isChecked());
    EXPECT_EQ(d.TBPan->value(), 20);
    // isHidden() is true only for a control hidden on purpose; isVisible() would say nothing,
    // because the dialog itself is not shown.
    EXPECT_TRUE(d.CBUnion->isHidden());
    d.TimbreChosen(0, 0x80 | 9);
    EXPECT_EQ(d.EInstrument->text(), "Acoustic Grand Piano");
    d.CBChannel->setCurrentIndex(9);
    d.CBVolume->setChecked(true);
    d.TBVolume->setValue(90);
    // The voice came with pan 20; unticking the box writes 255 and ignores where the slider
    // stands.
    d.CBPan->setChecked(false);
    d.BBOk->click();
    EXPECT_EQ(voice.Instrument(), 0);
    EXPECT_EQ(voice.Bank(), 0x80 | 9);
    EXPECT_EQ(voice.Channel(), 9);
    EXPECT_EQ(voice.Volume(), 90);
    EXPECT_EQ(voice.Pan(), 255);
    // Timbre, bank, channel, volume and pan have all changed, and a single undo must take them
    // back together.
    ExpectOneUndoableStep(voice, before);
}

TEST_F(PropertyDialogs, PicturesOfTheFourDialogs)
{
    // The grid fills its pitch column only for a tablature, so the second staff is made one before
    // its picture is taken.
    Staff(1).SetTablature(true);
    Staff(1).SetLineCount(6);
    for (int i = 0; i < 6; ++i) Staff(1).SetTuning(i, static_cast<uint8_t>(40 + 5 * i));
    TFPieceProperties piece;
    piece.SetPiece(&Piece());
    ASSERT_TRUE(SavePicture(piece, "section-properties.png"));
    TFPartProperties part;
    part.SetPart(&Part());
    ASSERT_TRUE(SavePicture(part, "part-properties.png"));
    TFStaffProperties staff;
    staff.SetStaff(&Staff(1));
    ASSERT_TRUE(SavePicture(staff, "staff-properties.png"));
    // Shown, a dialog hands the helper window its topic.
    EXPECT_EQ(BrevantInterface::HelperTopics(), std::vector<std::string>{"StaffProperties"});
    TFVoiceProperties voice;
    voice.SetVoice(Staff(0).GetVoice(0));
    ASSERT_TRUE(SavePicture(voice, "voice-properties.png"));
}

} // namespace

} // namespace PropertyDialogsTestCases
