/*
 * Google Test cases operate the part dialog directly, calling its handlers or clicking its
 * controls and reading back the labels, the tree and the sample part it edits. The fixture
 * supplies a score with one piece, attached to a view, while the instrument and transposition
 * libraries are filled through DialogServices. Entries a test wants to see in the dialog's lists
 * are added before the dialog is constructed. A choice first changes the sample part or a control;
 * the score gets its own part only when InsertPartFrom is called, and the tests then compare that
 * part with the choices.
 */
#include "DialogFixture.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "dialogs/InstrumentDialogs.h"
#include "dialogs/NewPart.h"
#include "dialogs/SectionForm.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "palettes/NoteChoosers.h"
#include "platform/Stream.h"
#include "score/model/Voice.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace DialogTest;

namespace NewPartTestCases {

namespace {

// Members are destroyed in reverse order of declaration, so View goes before the Score it was
// showing. Keep Score declared first.
class NewPart : public TDialogFixture {
protected:
    NewPart()
    {
        View.View().SetScore(&Score);
        Score.InsertPiece();
        // Inserting the piece must not count as an undoable step, because a test later expects an
        // undo count of exactly 1 after adding a part.
        Score.ClearUndo();
    }
    // The body runs before any member is destroyed, so the view has already been detached when the
    // score goes.
    ~NewPart() override { View.View().SetScore(nullptr); }

    // A template of the instrument library.
    TCvInstrumentDescription& Template(const std::string& Name, const std::string& Group, std::vector<uint8_t> Clefs,
                                       uint8_t Timbre = 40)
    {
        // The entry already belongs to the library, and the returned reference lets a test go on
        // editing it in place. The clef list also fixes the number of staves: {1, 15} gives two,
        // with clef 1 on staff 0 and clef 15 on staff 1. The abbreviation is the first three
        // characters, or the whole name if it is shorter.
        TCvInstrumentDescription* d = DialogServices::Instruments().Add();
        d->Name = Name;
        d->Abbreviation = Name.substr(0, 3);
        d->Group = Group;
        d->SetTimbre(Timbre);
        d->SetStaffCount(static_cast<uint8_t>(Clefs.size()));
        for (size_t j = 0; j < Clefs.size(); ++j) d->SetClef(static_cast<int>(j), Clefs[j]);
        d->SetLineCount(5);
        d->SetAccoladeStyle(0);
        return *d;
    }

    // Looks in the first measure only, which is where the tests expect key signatures and
    // accolades of the sample part.
    static std::vector<TCvItem*> Marks(TCvPart* Part, uint8_t Kind) { return ItemsOf(Part->GetMeasure(0), Kind); }

    TCvScore Score;
    TQtCvWindow View;
};

// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control.
TEST_F(NewPart, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    // Built once, before the loop, so the later cases show that a dialog already open takes over a
    // new language. The first case loads the same language again.
    TFNewPart d;
    const struct {
        const char* Code;
        const char* Title;
        const char* Channel;
        const char* Add;
    } cases[] = {{"DEU", "Stimmeneigenschaften", "Kanal", "Hinzuf\u00fcgen"},
                 {"RUS", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u043f\u0430\u0440\u0442\u0438\u0438",
                  "\u041a\u0430\u043d\u0430\u043b", "\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c"},
                 {"ITA", "Propriet\u00e0 della parte", "Canale", "Aggiungi"},
                 {"ENU", "Part properties", "Channel", "Add"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        // The record is fetched again after each load, since it has to belong to the language just
        // chosen.
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FNewPart");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 16u);
        EXPECT_TRUE(d.FLanguage->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.findChild<QLabel*>("LChannel")->text().toStdString(), c.Channel);
        EXPECT_EQ(d.findChild<QPushButton*>("SBAdd")->text().toStdString(), c.Add);
    }
    engine.LoadLanguage("FRA");
    // The counterpart to the loop: this dialog is constructed after the language was loaded, so it
    // must pick the texts up on its own.
    TFNewPart later;
    EXPECT_EQ(later.windowTitle().toStdString(), "Propri\u00e9t\u00e9s de la partie");
}

TEST_F(NewPart, ConfirmingUntouchedAddsOnePlainPartInOneUndoableStep)
{
    TCvPiece& piece = *Score.GetPiece(0);
    // Taken before the part is added, because the new part will occupy this channel and the value
    // is needed for the comparisons below.
    const int channel = piece.FindFreeChannel();
    {
        TFNewPart d;
        ASSERT_NE(d.SamplePart(), nullptr);
        EXPECT_EQ(d.windowTitle(), "Part properties");
        ASSERT_EQ(d.TVParts->topLevelItemCount(), 1);
        EXPECT_EQ(d.TVParts->topLevelItem(0)->text(0), "Staff 1");
        ASSERT_EQ(d.TVParts->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(d.TVParts->topLevelItem(0)->child(0)->text(0), "Voice 1");
        EXPECT_EQ(d.CBTransport->itemText(0), "(none)");
        EXPECT_TRUE(d.EBrief->isHidden());
        EXPECT_EQ(d.SelectedStaff(), d.SamplePart()->GetStaff(0));
        EXPECT_EQ(d.CBLineCount->currentText(), "5");
        // The list index is the channel number itself, counted from zero.
        d.CBChannel->setCurrentIndex(channel);
        TCvPart* added = InsertPartFrom(Score, d);
        ASSERT_NE(added, nullptr);
    }
    // A fresh piece already holds one part, so the added one is the second, at index 1. The dialog
    // is gone by now, which shows that the part does not depend on it.
    ASSERT_EQ(piece.PartCount(), 2);
    TCvPart& part = *piece.GetPart(1);
    EXPECT_EQ(part.StaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->VoiceCount(), 1);
    EXPECT_EQ(part.Channel(), channel);
    EXPECT_EQ(part.Name(), "");
    EXPECT_TRUE(part.Transport.empty());
    ASSERT_EQ(Score.GetUndoCount(), 1);
    Score.Undo(1);
    EXPECT_EQ(piece.PartCount(), 1);
    Score.Redo(1);
    ASSERT_EQ(piece.PartCount(), 2);
    // The part is fetched anew after Redo, so the check does not rely on the earlier reference
    // surviving the undo.
    EXPECT_EQ(piece.GetPart(1)->Channel(), channel);
}

TEST_F(NewPart, TheDialogsChoicesShapeTheSamplePart)
{
    // Must be in the library before the dialog is built. The dialog's list starts with "(none)",
    // so library entry 0 appears at list index 1.
    TCvTransportDescription* horn = DialogServices::Transports().Add();
    horn->Name = "Horn in F";
    horn->Entries() = {Transport::MakeEntry(-7)};
    TFNewPart d;
    TCvPart& sample = *d.SamplePart();
    // A key chosen twice: one key mark with the last key.
    d.ToneChosen(3, false);
    // The second argument selects minor, stored as 1 in the mark's flags; a major key stores 0.
    d.ToneChosen(12, true);
    std::vector<TCvItem*> keys = Marks(&sample, ikKeySignature);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->GetU8(MarkBlock::Value), 12);
    EXPECT_EQ(keys[0]->GetU8(MarkBlock::Flags), 1);
    // Timbre: the name goes into an empty name box only.
    d.TimbreChosen(68, 0x8000 | 2 << 8);
    EXPECT_EQ(d.EName->text(), "Oboe");
    EXPECT_EQ(sample.Instrument(), 68);
    EXPECT_EQ(d.RememberedProgram(), 68);
    // Only the name box keeps its old text. The program does change to 70, and the inserted part
    // is checked for it at the end.
    d.TimbreChosen(70, 0);
    EXPECT_EQ(d.EName->text(), "Oboe");
    EXPECT_EQ(d.EInstrument->text(), "Bassoon");
    // Accolades: chosen, one more, freed; the settings remember the style.
    d.AccoladeChosen(1);
    EXPECT_EQ(Marks(&sample, ikAccolade).size(), 1u);
    // The default of -1 differs from both expected values, 1 and 255, so a setting that was never
    // written fails the check.
    EXPECT_EQ(Ini().ReadInteger("FNewPart", "Accolade", -1), 1);
    d.CBAccoladeClick();
    EXPECT_EQ(Marks(&sample, ikAccolade).size(), 2u);
    d.AccoladeChosen(255);
    // Two accolades stand at this point; after two calls with 255 none may be left, and 255 itself
    // becomes the remembered style.
    d.AccoladeChosen(255);
    EXPECT_TRUE(Marks(&sample, ikAccolade).empty());
    EXPECT_EQ(Ini().ReadInteger("FNewPart", "Accolade", -1), 255);
    // A second staff brings a brace; deleting it takes the brace away.
    d.SelectNode(sample.GetStaff(0)->TreeNode);
    EXPECT_FALSE(d.CBClef->isHidden());
    d.AddSelected();
    ASSERT_EQ(sample.StaffCount(), 2);
    // The new staff becomes the selected one, so the tablature click and the deletion below act on
    // staff 1 without another selection.
    EXPECT_EQ(d.SelectedStaff(), sample.GetStaff(1));
    EXPECT_EQ(d.TVParts->topLevelItem(1)->text(0), "Staff 2");
    EXPECT_EQ(Marks(&sample, ikAccolade).size(), 1u);
    d.CBTab->click();
    EXPECT_TRUE(sample.GetStaff(1)->Tablature());
    EXPECT_EQ(sample.GetStaff(1)->LineCount(), 6);
    EXPECT_EQ(sample.GetStaff(1)->GetTuning(0), 52);
    EXPECT_EQ(TFSectionForm::StaffClef(sample.GetStaff(1)), 13);
    d.DeleteSelected();
    EXPECT_EQ(sample.StaffCount(), 1);
    EXPECT_TRUE(Marks(&sample, ikAccolade).empty());
    d.SelectNode(sample.GetStaff(0)->TreeNode);
    d.DeleteSelected(); // never the last staff
    EXPECT_EQ(sample.StaffCount(), 1);
    // Voices: added, and the last one stays.
    d.SelectNode(sample.GetStaff(0)->GetVoice(0)->TreeNode);
    EXPECT_TRUE(d.CBClef->isHidden());
    d.AddSelected();
    ASSERT_EQ(sample.GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(d.SelectedVoice(), sample.GetStaff(0)->GetVoice(1));
    d.DeleteSelected();
    // The first deletion goes from two voices to one; this one must change nothing.
    d.DeleteSelected();
    EXPECT_EQ(sample.GetStaff(0)->VoiceCount(), 1);
    // Add is disabled at 16 voices and at 16 staves.
    for (int v = 1; v < 16; ++v) d.AddSelected();
    ASSERT_EQ(sample.GetStaff(0)->VoiceCount(), 16);
    EXPECT_FALSE(d.SBAdd->isEnabled());
    d.DeleteSelected();
    EXPECT_TRUE(d.SBAdd->isEnabled());
    // The limit follows the kind of node selected: staff 0 holds 15 voices now, and the loop below
    // fills the staves instead.
    d.SelectNode(sample.GetStaff(0)->TreeNode);
    for (int j = 1; j < 16; ++j) d.AddSelected();
    ASSERT_EQ(sample.StaffCount(), 16);
    EXPECT_FALSE(d.SBAdd->isEnabled());
    // Fifteen deletions take 16 staves back to 1, which needs a staff to remain selected after
    // each one.
    for (int j = 1; j < 16; ++j) d.DeleteSelected();
    EXPECT_EQ(sample.StaffCount(), 1);
    EXPECT_TRUE(d.SBAdd->isEnabled());
    // What the document's part gets.
    d.EName->setText("Horn");
    d.CBChannel->setCurrentIndex(4);
    // List index 1 is library entry 0, the index expected from the inserted part below.
    d.CBTransport->setCurrentIndex(1);
    ASSERT_NE(InsertPartFrom(Score, d), nullptr);
    TCvPart& part = *Score.GetPiece(0)->GetPart(1);
    EXPECT_EQ(part.Name(), "Horn");
    EXPECT_EQ(part.Channel(), 4);
    EXPECT_EQ(part.Instrument(), 70);
    ASSERT_EQ(part.Transport.size(), 1u);
    EXPECT_EQ(SectionItems::TransportIndex(part.Transport), 0);
    EXPECT_EQ(TFSectionForm::KeyCode(&part), 12);
}

TEST_F(NewPart, ATemplateRebuildsTheSamplePart)
{
    TCvTransportDescription* trumpet = DialogServices::Transports().Add();
    trumpet->Name = "Trumpet in B";
    trumpet->Entries() = {Transport::MakeEntry(-2)};
    Template("Flute", "Woodwinds", {1});
    Template("Violin", "Strings", {1});
    TCvInstrumentDescription& drums = Template("Drum set", "Percussion", {1, 15}, 25);
    drums.SetAccoladeStyle(1);
    TCvInstrumentDescription& clarinet = Template("Clarinet", "Woodwinds", {1}, 71);
    clarinet.SetTransposition(1, trumpet->Entries().data());

    TFNewPart d;
    // Templates of one group under one node, in library order.
    TFChooseInstrument* popup = d.ShowInstruments();
    // Groups appear in the order of their first template: Woodwinds, Strings, Percussion. Clarinet
    // was added last but joins Woodwinds as its second child.
    ASSERT_EQ(popup->TVInstruments->topLevelItemCount(), 3);
    QTreeWidgetItem* woodwinds = popup->TVInstruments->topLevelItem(0);
    EXPECT_EQ(woodwinds->text(0), "Woodwinds");
    ASSERT_EQ(woodwinds->childCount(), 2);
    EXPECT_EQ(woodwinds->child(1)->text(0), "Clarinet");
    const QPoint right = d.EOrchestral->mapToGlobal(QPoint(d.EOrchestral->width(), d.EOrchestral->height()));
    // The popup hangs below the box with its right edge on the box's right edge.
    EXPECT_EQ(popup->x() + popup->width(), right.x());
    EXPECT_EQ(popup->y(), right.y());
    // A group node chooses nothing; a template chooses and closes.
    popup->NodeClicked(woodwinds);
    EXPECT_TRUE(popup->isVisible());
    // QPointer turns null if the popup is deleted, so the check below can accept both a deleted
    // and a merely hidden popup.
    QPointer<TFChooseInstrument> alive(popup);
    popup->NodeClicked(popup->TVInstruments->topLevelItem(2)->child(0));
    QApplication::processEvents();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());

    // Fetched after the template was chosen, so the checks look at the part the dialog holds now.
    TCvPart& sample = *d.SamplePart();
    EXPECT_EQ(d.EOrchestral->text(), "Drum set");
    EXPECT_EQ(d.EName->text(), "Drum set");
    EXPECT_EQ(d.EBrief->text(), "Dru");
    EXPECT_EQ(d.EInstrument->text(), "Acoustic Guitar (steel)");
    ASSERT_EQ(sample.StaffCount(), 2);
    EXPECT_EQ(sample.Instrument(), 25);
    // The staff with clef 15 has its voice on channel 9. That survives the choice of channel 3 for
    // the whole part, as the inserted part shows further down.
    EXPECT_EQ(sample.GetStaff(1)->GetVoice(0)->Channel(), 9);
    EXPECT_EQ(sample.GetStaff(1)->GetVoice(0)->Instrument(), 25);
    EXPECT_EQ(TFSectionForm::StaffClef(sample.GetStaff(1)), 15);
    ASSERT_EQ(Marks(&sample, ikAccolade).size(), 1u);
    EXPECT_EQ(Marks(&sample, ikAccolade)[0]->GetU8(MarkBlock::Value), 1);
    ASSERT_EQ(d.TVParts->topLevelItemCount(), 2);
    EXPECT_NE(d.TVParts->currentItem(), nullptr);
    d.CBChannel->setCurrentIndex(3);
    ASSERT_NE(InsertPartFrom(Score, d), nullptr);
    EXPECT_EQ(Score.GetPiece(0)->GetPart(1)->Channel(), 3);
    EXPECT_EQ(Score.GetPiece(0)->GetPart(1)->GetStaff(1)->GetVoice(0)->Channel(), 9);

    // A template's transposition shows in the list; "none" gives the part none.
    d.ApplyInstrument(clarinet);
    EXPECT_EQ(d.CBTransport->currentIndex(), 1);
    // The transposition is held by the list alone at this stage; the sample part carries none.
    // Setting the list to index 0 before inserting therefore leaves the new part without one.
    EXPECT_TRUE(d.SamplePart()->Transport.empty());
    EXPECT_EQ(d.SamplePart()->StaffCount(), 1);
    d.CBTransport->setCurrentIndex(0);
    ASSERT_NE(InsertPartFrom(Score, d), nullptr);
    // Index 2, because the piece's own part and the drum part come first.
    EXPECT_TRUE(Score.GetPiece(0)->GetPart(2)->Transport.empty());
    EXPECT_EQ(Score.GetPiece(0)->GetPart(2)->Instrument(), 71);
}

// The pop-up of type T the dialog opened.
template <class T> T* PopupOf(QWidget& Dialog)
{
    // findChildren searches all levels below the dialog, so a popup is found only if it is
    // parented there. The first match wins, and null means that none exists.
    for (QWidget* w : Dialog.findChildren<QWidget*>())
        if (auto* popup = dynamic_cast<T*>(w)) return popup;
    return nullptr;
}

TEST_F(NewPart, TheKeyAccoladeAndClefPopupsChooseForTheSamplePart)
{
    TFNewPart d;
    TCvPart& sample = *d.SamplePart();
    // Sets a key first, so that the popup can be checked for opening with the current tone and
    // mode rather than with defaults.
    d.ToneChosen(2, true);
    d.CBTone->click();
    auto* tone = PopupOf<TFChooseTone>(d);
    ASSERT_NE(tone, nullptr);
    EXPECT_TRUE(tone->CBModify->isHidden());
    EXPECT_EQ(tone->GetTone(), 2);
    EXPECT_TRUE(tone->IsMinor());
    tone->SetTone(13);
    tone->SetMinor(false);
    tone->Choose();
    EXPECT_EQ(TFSectionForm::KeyCode(&sample), 13);
    EXPECT_EQ(Marks(&sample, ikKeySignature)[0]->GetU8(MarkBlock::Flags), 0);

    d.CBChooseAccolade->click();
    auto* accolade = PopupOf<TFChooseAccolade>(d);
    ASSERT_NE(accolade, nullptr);
    accolade->SetAccolade(2);
    accolade->Choose();
    ASSERT_EQ(Marks(&sample, ikAccolade).size(), 1u);
    EXPECT_EQ(Marks(&sample, ikAccolade)[0]->GetU8(MarkBlock::Value), 2);
    EXPECT_EQ(d.CBAccolade->toolTip(), "Square bracket"); // the button draws it
    EXPECT_EQ(dynamic_cast<TGlyphButton*>(d.CBAccolade)->Value(), 2);

    // The clef button is hidden while a voice is selected, so a staff node is chosen before
    // clicking it.
    d.SelectNode(sample.GetStaff(0)->TreeNode);
    d.CBClef->click();
    auto* clef = PopupOf<TFChooseClef>(d);
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetClef(), 1);
    // Calls the popup's callback directly, with the popup as sender, in place of a click on a
    // clef.
    clef->OnChoose(clef, 15);
    EXPECT_EQ(TFSectionForm::StaffClef(sample.GetStaff(0)), 15);
    // A percussion clef on the only staff puts the part on channel 9.
    EXPECT_EQ(sample.Channel(), 9);
}

// Passes when both pictures are saved; their content is not compared here. The choices before the
// first picture give the dialog a timbre, a key and a second staff to show.
TEST_F(NewPart, PictureOfTheDialog)
{
    Template("Flute", "Woodwinds", {1});
    Template("Violin", "Strings", {1});
    Template("Oboe", "Woodwinds", {1});
    TFNewPart d;
    d.TimbreChosen(40, 0);
    d.ToneChosen(2, false);
    d.SelectNode(d.SamplePart()->GetStaff(0)->TreeNode);
    d.AddSelected();
    ASSERT_TRUE(SavePicture(d, "new-part.png"));
    TFChooseInstrument* popup = d.ShowInstruments();
    ASSERT_TRUE(SavePicture(*popup, "instrument-popup.png"));
    popup->close();
}

} // namespace

} // namespace NewPartTestCases
