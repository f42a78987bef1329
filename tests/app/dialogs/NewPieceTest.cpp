/*
 * Drives the new-section dialog through its controls and handlers, then reads the outcome from the
 * section's model, the parts tree or the settings. The layout passes from one dialog to the next
 * through the ini section FNewPiece: construction reads it and rejecting the dialog writes it, so
 * stored values have to be set before a dialog opens. Most edits act on the selected tree node,
 * which is why the tests select a node before they add, delete or change something. Marks are read
 * back from the first column or measure, where time signatures and upbeats pack two numbers into
 * one word.
 */
#include "DialogFixture.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "dialogs/ChooseInstruments.h"
#include "dialogs/NewPiece.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "score/model/items/Lyric.h"
#include "score/model/Voice.h"
#include "score/ui/QtCvWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <set>

using namespace DialogTest;

namespace NewPieceTestCases {

namespace {

class NewSection : public TDialogFixture {
protected:
    // Reads the stored settings at this moment, so ini keys and the language must be in place
    // before the call. The caller owns the dialog.
    std::unique_ptr<TFNewPiece> Open() { return std::make_unique<TFNewPiece>(); }
};

// The reference belongs to the dialog's section and must not be used once the dialog is gone.
TCvPiece& SectionOf(TFNewPiece& D) { return *D.Section(); }

// Gives the first time signature as one word, the number of notes in the high byte and the note
// value in the low one: 3/4 reads as 3 * 256 + 4 = 772. Without a mark the result is 0, which no
// real signature gives.
uint16_t TimeWord(TFNewPiece& D)
{
    std::vector<TCvItem*> sizes = ItemsOf(SectionOf(D).GetColumn(0), ikTimeSignature);
    return sizes.empty() ? 0 : sizes[0]->GetU16(MarkBlock::Length);
}

// An instrument description for the chooser's list.
std::unique_ptr<TCvInstrumentDescription> Instrument(const std::string& Name, uint8_t Timbre, int Staves,
                                                     const std::string& Group = {}, uint8_t Mode = 0, uint8_t Order = 0)
{
    auto d = std::make_unique<TCvInstrumentDescription>();
    d->Name = Name;
    // Becomes the part's brief name: "Violin" gives "Vio". A shorter name is taken whole.
    d->Abbreviation = Name.substr(0, 3);
    d->Group = Group;
    d->SetTimbre(Timbre);
    d->SetStaffCount(static_cast<uint8_t>(Staves));
    // The first staff gets clef 1 and any further one clef 2, so a two-staff instrument shows
    // whether clefs are carried over staff by staff.
    for (int j = 0; j < Staves; ++j) d->SetClef(j, j == 0 ? 1 : 2);
    d->SetLineCount(5);
    // Mode 2 asks for one accolade over the whole group, mode 1 for one per instrument, mode 0 for
    // none; this counts only when instruments are applied with groups.
    d->SetAccoladeMode(Mode);
    d->SetOrder(Order);
    return d;
}

TEST_F(NewSection, AnEmptySettingsSectionGivesOnePartOfOneStaffIn44)
{
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    ASSERT_EQ(d->CvSimple.PieceCount(), 1);
    EXPECT_EQ(piece.Tempo(), 60);
    // Packed like the time signature: no notes in the high byte and a quarter as the unit, so 4
    // means no upbeat.
    EXPECT_EQ(piece.Pickup(), 4);
    EXPECT_EQ(TimeWord(*d), 4 * 256 + 4);
    EXPECT_EQ(ItemsOf(piece.GetColumn(0), ikTimeSignature)[0]->GetU8(MarkBlock::Flags), 0);
    std::vector<TCvItem*> numbers = ItemsOf(piece.GetColumn(0), ikMeasureNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->GetU16(MarkBlock::Length), 1);
    ASSERT_EQ(piece.PartCount(), 1);
    TCvPart& part = *piece.GetPart(0);
    ASSERT_EQ(part.StaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->VoiceCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->LineCount(), 5);
    EXPECT_EQ(TFSectionForm::StaffClef(part.GetStaff(0)), 1);
    EXPECT_EQ(TFSectionForm::KeyCode(&part), 0);
    EXPECT_TRUE(ItemsOf(part.GetMeasure(0), ikAccolade).empty());
    // The tree: the part, its staff and its voice; the part is selected.
    ASSERT_EQ(d->TVParts->topLevelItemCount(), 1);
    EXPECT_EQ(d->TVParts->topLevelItem(0)->text(0), "(Acoustic Grand Piano)");
    EXPECT_EQ(d->TVParts->topLevelItem(0)->child(0)->childCount(), 1);
    EXPECT_EQ(d->SelectedPart(), &part);
    // The panel shows the controls of the selected kind of node: a part has a name but no clef.
    // isVisibleTo answers for a dialog that is not on screen, where isVisible would be false.
    EXPECT_TRUE(d->EName->isVisibleTo(d.get()));
    EXPECT_FALSE(d->CBClef->isVisibleTo(d.get()));
}

// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control of the section panel it shares.
TEST_F(NewSection, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialog opens, so that the opening itself has a language to pick up; the
    // loop then changes it under the same open dialog.
    engine.LoadLanguage("DEU");
    auto d = Open();
    const struct {
        const char* Code;
        const char* Title;
        const char* Upbeat;
        const char* Clef;
    } cases[] = {{"DEU", "Neuer Abschnitt", "Auftakt", "Schl\u00fcssel"},
                 {"UKR", "\u041d\u043e\u0432\u0438\u0439 \u0440\u043e\u0437\u0434\u0456\u043b",
                  "\u0417\u0430\u0442\u0430\u043a\u0442", "\u041a\u043b\u044e\u0447"},
                 {"FRA", "Nouvelle section", "Anacrouse", "Cl\u00e9"},
                 {"ENU", "New Section", "Upbeat", "Clef"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FNewPiece");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 25u);
        // Catches an entry that no control takes up, which the three sample texts below would
        // miss.
        EXPECT_TRUE(d->FLanguage->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d->windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d->findChild<QCheckBox*>("CBAuftakt")->text().toStdString(), c.Upbeat);
        EXPECT_EQ(d->findChild<QLabel*>("LClef")->text().toStdString(), c.Clef);
    }
    engine.LoadLanguage("ITA");
    // A second dialog, built after the change, proves that the language is also read on
    // construction and not just on a change.
    auto later = Open();
    EXPECT_EQ(later->windowTitle().toStdString(), "Nuova sezione");
}

TEST_F(NewSection, StoredLayoutsAreValidatedAndClamped)
{
    // Size is the stored word and Word the one expected. A bad half falls back to 4 by itself:
    // 7/32 opens as 7/4 and 21/8 as 4/8, while 0 gives 4/4. Staff counts are clamped instead, 25
    // to 10 and 0 to 1, and a brace is expected from two staves on.
    struct {
        int Size, StaffCount;
        uint16_t Word;
        int Staves;
        bool Brace;
    } cases[] = {
        {7 * 256 + 32, 1, 7 * 256 + 4, 1, false}, {0, 1, 4 * 256 + 4, 1, false},
        {21 * 256 + 8, 3, 4 * 256 + 8, 3, true},  {1028, 25, 4 * 256 + 4, 10, true},
        {1028, 0, 4 * 256 + 4, 1, false},
    };
    for (const auto& c : cases) {
        Ini().WriteInteger("FNewPiece", "Size", c.Size);
        Ini().WriteInteger("FNewPiece", "StaffCount0", c.StaffCount);
        auto d = Open();
        EXPECT_EQ(TimeWord(*d), c.Word) << c.Size;
        // The controls must agree with the mark, so the word is split again: the high byte for the
        // spin box, the low byte for the list.
        EXPECT_EQ(d->UDNotes->value(), c.Word >> 8) << c.Size;
        EXPECT_EQ(d->CBSize->currentText().toInt(), c.Word & 0xFF) << c.Size;
        TCvPart& part = *SectionOf(*d).GetPart(0);
        EXPECT_EQ(part.StaffCount(), c.Staves) << c.StaffCount;
        EXPECT_EQ(ItemsOf(part.GetMeasure(0), ikAccolade).size(), c.Brace ? 1u : 0u) << c.StaffCount;
        // The dialog is destroyed before the key is put back, so nothing it does on closing can
        // come after that write.
        d.reset();
        Ini().WriteInteger("FNewPiece", "StaffCount0", 1);
    }
}

// A stored key, clef or line count that no score has reads as its default.
TEST_F(NewSection, StoredKeysClefsAndLinesOutOfRangeReadAsDefaults)
{
    // Each row stores a single key; the other two properties must then show their defaults, key 0,
    // clef 1 and five lines. Valid values such as key 5 or one line stand beside the bad ones to
    // show that they are not reset as well.
    struct {
        const char* Key;
        int Stored;
        int Key0, Clef, Lines;
    } const cases[] = {
        {"Tone0", 255, 0, 1, 5},       {"Tone0", 5, 5, 1, 5},         {"Clef00", 200, 0, 1, 5},
        {"Clef00", 2, 0, 2, 5},        {"LineCount00", 250, 0, 1, 5}, {"LineCount00", 1, 0, 1, 1},
        {"LineCount00", 12, 0, 1, 12}, // the list offers twelve lines
    };
    for (const auto& c : cases) {
        Ini().WriteInteger("FNewPiece", c.Key, c.Stored);
        auto d = Open();
        TCvPart& part = *SectionOf(*d).GetPart(0);
        EXPECT_EQ(TFSectionForm::KeyCode(&part), c.Key0) << c.Key << " " << c.Stored;
        EXPECT_EQ(TFSectionForm::StaffClef(part.GetStaff(0)), c.Clef) << c.Key << " " << c.Stored;
        EXPECT_EQ(part.GetStaff(0)->LineCount(), c.Lines) << c.Key << " " << c.Stored;
        // Rejecting writes the layout back, so the section is erased only after the dialog has
        // closed. Otherwise the values of this case would leak into the next one.
        d->reject();
        d.reset();
        Ini().EraseSection("FNewPiece");
    }
}

TEST_F(NewSection, CancelKeepsTheLayoutButNotTempoUpbeatOrFurtherParts)
{
    {
        auto d = Open();
        d->UDNotes->setValue(3);
        d->CBSymbol1->setChecked(false);
        d->UDTempo->setValue(90);
        // click() emits clicked as a user's press does, which setChecked() would not.
        d->CBAuftakt->click();
        d->UDAufTaktNotes->setValue(1);
        // Add creates a sibling of the selected node, so a selected staff yields another staff in
        // the same part.
        d->SelectNode(SectionOf(*d).GetPart(0)->GetStaff(0)->TreeNode);
        d->AddSelected(); // a second staff, with a brace
        // The new staff is selected after the add, so the tablature goes to staff 1 and leaves
        // staff 0 as it was.
        d->CBTab->click();
        d->SelectNode(SectionOf(*d).GetPart(0)->TreeNode);
        d->AddSelected(); // a second part
        EXPECT_EQ(SectionOf(*d).PartCount(), 2);
        // One note in the high byte, a quarter in the low one: an upbeat of a single quarter.
        EXPECT_EQ(SectionOf(*d).Pickup(), 256 + 4);
        d->reject();
    }
    // Read before the next dialog opens. Tempo, part count and upbeat are stored although a new
    // dialog starts from 60, one part and no upbeat; the checks below depend on this difference.
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "Tempo", 0), 90);
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "PartCount", 0), 2);
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "Auftakt", 0), 256 + 4);
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    EXPECT_EQ(TimeWord(*d), 3 * 256 + 4);
    EXPECT_EQ(piece.Tempo(), 60);
    EXPECT_EQ(piece.Pickup(), 4);
    EXPECT_FALSE(d->CBAuftakt->isChecked());
    ASSERT_EQ(piece.PartCount(), 1);
    TCvPart& part = *piece.GetPart(0);
    ASSERT_EQ(part.StaffCount(), 2);
    EXPECT_TRUE(part.GetStaff(1)->Tablature());
    // A tablature staff comes back with its six lines and clef 13, not with the five lines and
    // clef 1 of a plain staff.
    EXPECT_EQ(part.GetStaff(1)->LineCount(), 6);
    EXPECT_EQ(TFSectionForm::StaffClef(part.GetStaff(1)), 13);
    EXPECT_EQ(ItemsOf(part.GetMeasure(0), ikAccolade).size(), 1u);
}

TEST_F(NewSection, TimeSignatureAndSymbolButtonsFollowTheControls)
{
    auto d = Open();
    d->UDNotes->setValue(2);
    // With two quarters only the second symbol is offered; at 2/8 further down it is not offered
    // either.
    EXPECT_FALSE(d->CBSymbol1->isEnabled());
    EXPECT_TRUE(d->CBSymbol2->isEnabled());
    d->CBSymbol2->click();
    // The flags byte holds the chosen symbol; it is 0 while plain figures are shown.
    ASSERT_EQ(ItemsOf(SectionOf(*d).GetColumn(0), ikTimeSignature)[0]->GetU8(MarkBlock::Flags), 2);
    d->CBTimeSignature->click(); // off: the mark goes
    EXPECT_TRUE(ItemsOf(SectionOf(*d).GetColumn(0), ikTimeSignature).empty());
    EXPECT_FALSE(d->UDNotes->isEnabled());
    d->CBTimeSignature->click(); // on: a new mark from the controls
    // The disabled spin box kept its 2 while the mark was gone, so the new mark is 2/4 and not the
    // default 4/4.
    EXPECT_EQ(TimeWord(*d), 2 * 256 + 4);
    d->CBSize->setCurrentIndex(d->CBSize->findText("8"));
    EXPECT_EQ(TimeWord(*d), 2 * 256 + 8);
    EXPECT_FALSE(d->CBSymbol2->isEnabled());
}

TEST_F(NewSection, TheTreeFollowsAddAndDeleteWithAccoladesAndChannels)
{
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    d->AddSelected(); // part selected: a second part
    ASSERT_EQ(piece.PartCount(), 2);
    EXPECT_EQ(d->SelectedPart(), piece.GetPart(1));
    EXPECT_EQ(d->TVParts->topLevelItemCount(), 2);
    EXPECT_NE(piece.GetPart(1)->Channel(), piece.GetPart(0)->Channel());
    // Adding selected the new part itself; its staff has to be selected for the next add to work
    // one level lower.
    d->SelectNode(piece.GetPart(1)->GetStaff(0)->TreeNode);
    d->AddSelected(); // a staff: a brace comes with it
    TCvPart& second = *piece.GetPart(1);
    ASSERT_EQ(second.StaffCount(), 2);
    EXPECT_EQ(d->SelectedStaff(), second.GetStaff(1));
    EXPECT_EQ(ItemsOf(second.GetMeasure(0), ikAccolade).size(), 1u);
    EXPECT_EQ(d->TVParts->topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(d->TVParts->topLevelItem(1)->child(1)->text(0).toStdString(), "Staff 2");
    d->SelectNode(second.GetStaff(1)->GetVoice(0)->TreeNode);
    d->AddSelected(); // a voice
    EXPECT_EQ(second.GetStaff(1)->VoiceCount(), 2);
    EXPECT_EQ(d->SelectedVoice(), second.GetStaff(1)->GetVoice(1));
    d->DeleteSelected(); // the voice again
    EXPECT_EQ(second.GetStaff(1)->VoiceCount(), 1);
    EXPECT_EQ(d->TVParts->topLevelItem(1)->child(1)->childCount(), 1);
    // The selection is not renewed after the first delete, so this also covers where the selection
    // lands: the remaining voice must survive.
    d->DeleteSelected(); // the last voice of a staff stays
    EXPECT_EQ(second.GetStaff(1)->VoiceCount(), 1);
    d->SelectNode(second.GetStaff(1)->TreeNode);
    d->DeleteSelected(); // a staff: the brace goes with the second staff
    EXPECT_EQ(second.StaffCount(), 1);
    EXPECT_TRUE(ItemsOf(second.GetMeasure(0), ikAccolade).empty());
    EXPECT_EQ(d->TVParts->topLevelItem(1)->childCount(), 1);
    // The part leaves the piece with the next call, so the reference is not used after it.
    d->SelectNode(second.TreeNode);
    d->DeleteSelected();
    EXPECT_EQ(piece.PartCount(), 1);
    EXPECT_EQ(d->TVParts->topLevelItemCount(), 1);
    d->SelectNode(piece.GetPart(0)->TreeNode);
    d->DeleteSelected(); // never the last part
    EXPECT_EQ(piece.PartCount(), 1);
    // Names and timbre show in the caption.
    d->EName->setText("Flute");
    d->TimbreChosen(73, 0);
    // The caption is the part's name followed by its timbre in brackets. An unnamed part starts
    // with the bracket, as in "(Acoustic Grand Piano)".
    EXPECT_EQ(d->TVParts->topLevelItem(0)->text(0).toStdString(), "Flute(Flute)");
}

// Add is disabled where a staff holds 16 voices or a part 16 staves, and a
// staff closed with 16 voices opens again with 16.
TEST_F(NewSection, AddStopsAtSixteenStavesAndVoicesAndTheLayoutKeepsThem)
{
    {
        auto d = Open();
        TCvPart& part = *SectionOf(*d).GetPart(0);
        d->SelectNode(part.GetStaff(0)->GetVoice(0)->TreeNode);
        // Starts at 1 because a staff already holds one voice: fifteen adds make sixteen. Each add
        // selects the new voice, so no selection is needed inside the loop.
        for (int v = 1; v < 16; ++v) {
            EXPECT_TRUE(d->SBAdd->isEnabled()) << v;
            d->AddSelected();
        }
        ASSERT_EQ(part.GetStaff(0)->VoiceCount(), 16);
        EXPECT_EQ(d->SelectedVoice(), part.GetStaff(0)->GetVoice(15));
        EXPECT_FALSE(d->SBAdd->isEnabled());
        // Going back to fifteen must enable the button again; the voice is then restored so that
        // sixteen are stored on closing.
        d->DeleteSelected();
        EXPECT_TRUE(d->SBAdd->isEnabled());
        d->AddSelected();
        d->SelectNode(part.GetStaff(0)->TreeNode);
        for (int j = 1; j < 16; ++j) {
            EXPECT_TRUE(d->SBAdd->isEnabled()) << j;
            d->AddSelected();
        }
        ASSERT_EQ(part.StaffCount(), 16);
        EXPECT_FALSE(d->SBAdd->isEnabled());
        d->SelectNode(part.TreeNode);
        EXPECT_TRUE(d->SBAdd->isEnabled()); // parts have no such limit
        // Closing is what writes the voice count read below.
        d->reject();
    }
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "VoiceCount00", 0), 16);
    auto d = Open();
    EXPECT_EQ(SectionOf(*d).GetPart(0)->GetStaff(0)->VoiceCount(), 16);
}

TEST_F(NewSection, PartNamesStandInOneColumnAndGoWhenTurnedOff)
{
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    d->EName->setText("Flute");
    // The second part stays unnamed on purpose, so that its timbre's name has to stand in.
    d->AddSelected();
    d->CBPartNames->click();
    auto names = [&](int Part) {
        std::vector<std::pair<int, std::string>> found;
        for (TCvItem* item : ItemsOf(piece.GetPart(Part)->GetMeasure(0), ikInstrumentName))
            found.push_back({item->GetU8(LyricBlock::Byte3), static_cast<TCvLyric*>(item)->Lines().at(0)});
        std::sort(found.begin(), found.end());
        return found;
    };
    using V = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(names(0), (V{{0, "Flute"}, {1, "Flute"}}));
    EXPECT_EQ(names(1), (V{{0, "Acoustic Grand Piano"}, {1, "Acoustic Grand Piano"}}));
    // The layout places the names; each line's names then share one offset.
    std::set<int> offsets[2];
    for (int p = 0; p < 2; ++p)
        for (TCvItem* item : ItemsOf(piece.GetPart(p)->GetMeasure(0), ikInstrumentName)) {
            offsets[item->GetU8(LyricBlock::Byte3)].insert(item->GetI16(LyricBlock::OffsetX));
            // For these items Text() holds the font's name; the words themselves are in Lines().
            EXPECT_EQ(static_cast<TCvLyric*>(item)->Text(), "Arial");
            EXPECT_EQ(item->GetU8(LyricBlock::FontSize), 10);
        }
    EXPECT_EQ(offsets[0].size(), 1u);
    EXPECT_EQ(offsets[1].size(), 1u);
    EXPECT_LE(*offsets[0].begin(), 0);
    // The staff offset is 0 while names are shown and returns to 160 once they are turned off.
    EXPECT_EQ(d->CvSimple.GetStaffLeftOffset(), 0);
    // A brief name changes the line-1 text only.
    d->SelectNode(piece.GetPart(0)->TreeNode);
    d->EBrief->setText("Fl.");
    EXPECT_EQ(names(0), (V{{0, "Flute"}, {1, "Fl."}}));
    d->CBPartNames->click();
    EXPECT_TRUE(names(0).empty());
    EXPECT_TRUE(names(1).empty());
    EXPECT_EQ(d->CvSimple.GetStaffLeftOffset(), 160);
}

TEST_F(NewSection, AccoladeSpanStaysWithinTheFollowingParts)
{
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    d->AddSelected();
    d->AddSelected();
    ASSERT_EQ(piece.PartCount(), 3);
    // Gives -1 without an accolade, otherwise the number of parts it covers beyond its own, so 0
    // is a mark on a single part.
    auto span = [&](int Part) {
        std::vector<TCvItem*> a = ItemsOf(piece.GetPart(Part)->GetMeasure(0), ikAccolade);
        return a.empty() ? -1 : a.back()->GetU16(MarkBlock::Length);
    };
    d->SelectNode(piece.GetPart(2)->TreeNode);
    d->ChangeAccoladeSpan(1); // without a mark nothing happens
    EXPECT_EQ(span(2), -1);
    d->AccoladeChosen(1);
    EXPECT_EQ(d->GetAccolade(piece.GetPart(2)), 1);
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "Accolade", -1), 1);
    d->ChangeAccoladeSpan(1);
    // No part follows the last one, so the span cannot grow.
    EXPECT_EQ(span(2), 0);
    d->SelectNode(piece.GetPart(0)->TreeNode);
    d->CBAccoladeClick(); // a brace
    // Four steps are more than the two following parts allow; the span must stop at 2.
    for (int i = 0; i < 4; ++i) d->ChangeAccoladeSpan(1);
    EXPECT_EQ(span(0), 2);
    d->ChangeAccoladeSpan(-1);
    EXPECT_EQ(span(0), 1);
    // 255 stands for no accolade, in the choice as well as in the settings.
    d->AccoladeChosen(255);
    EXPECT_EQ(d->GetAccolade(piece.GetPart(0)), 255);
    EXPECT_EQ(Ini().ReadInteger("FNewPiece", "Accolade", -1), 255);
}

TEST_F(NewSection, StaffPropertiesOfKeyClefLinesGuitarsAndPercussion)
{
    std::vector<std::unique_ptr<TCvGuitarDescription>> guitars;
    guitars.push_back(std::make_unique<TCvGuitarDescription>());
    guitars[0]->SetStringCount(4);
    // Gives the tunings 28, 33, 38 and 43; the last is the one checked on string 3 below.
    for (int s = 0; s < 4; ++s) guitars[0]->SetTuning(s, static_cast<uint8_t>(28 + 5 * s));
    // Only a pointer is handed over. The list is declared before the dialog and therefore outlives
    // it.
    DialogServices::SetGuitars(&guitars);
    auto d = Open();
    TCvPart& part = *SectionOf(*d).GetPart(0);
    d->ToneChosen(13, true);
    std::vector<TCvItem*> keys = ItemsOf(part.GetMeasure(0), ikKeySignature);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->GetU8(MarkBlock::Value), 13);
    EXPECT_EQ(keys[0]->GetU8(MarkBlock::Flags), 1);
    TCvStaff& staff = *part.GetStaff(0);
    d->SelectNode(staff.TreeNode);
    d->CBLineCount->setCurrentIndex(d->CBLineCount->findText("12"));
    // Changing the index in code does not emit the combo box's activated signal, so the handler is
    // called directly.
    d->LineCountChosen();
    EXPECT_EQ(staff.LineCount(), 12);
    // Leaving the staff and returning fills the panel again from the model, which shows that the
    // 12 is read from the staff and not merely left in the list.
    d->SelectNode(part.TreeNode);
    d->SelectNode(staff.TreeNode);
    EXPECT_EQ(d->CBLineCount->currentText(), "12");
    d->CBTab->click();
    EXPECT_TRUE(d->BBGuitars->isEnabled());
    // Switching to tablature sets a tuning for six strings, from 52 on string 0 to 76 on string 5.
    EXPECT_EQ(staff.GetTuning(5), 76);
    EXPECT_EQ(staff.GetTuning(0), 52);
    d->GuitarChosen(0);
    EXPECT_EQ(staff.LineCount(), 4);
    EXPECT_EQ(staff.GetTuning(3), 43);
    d->GuitarChosen(1); // past the list: nothing
    EXPECT_EQ(staff.LineCount(), 4);
    d->ClefChosen(14); // percussion on a one-staff part: the part's channel
    // Channels count from 0, so 9 is MIDI's percussion channel 10.
    EXPECT_EQ(part.Channel(), 9);
    EXPECT_EQ(TFSectionForm::StaffClef(&staff), 14);
}

TEST_F(NewSection, OrchestralInstrumentsRebuildThePartsWithChannelsAndAccolades)
{
    auto d = Open();
    // Owns the descriptions while chosen holds bare pointers to them, so owned must stay filled
    // during each ApplyInstruments call.
    std::vector<std::unique_ptr<TCvInstrumentDescription>> owned;
    std::vector<const TCvInstrumentDescription*> chosen;
    for (int i = 0; i < 16; ++i) {
        owned.push_back(Instrument("I" + std::to_string(i), static_cast<uint8_t>(40 + i), 1));
        chosen.push_back(owned.back().get());
    }
    d->ApplyInstruments(chosen, true);
    TCvPiece& piece = SectionOf(*d);
    ASSERT_EQ(piece.PartCount(), 16);
    std::vector<int> channels;
    for (TCvPart* part : piece.Parts()) channels.push_back(part->Channel());
    // Channel 9 is kept for percussion, which leaves fifteen for sixteen parts; the last two share
    // channel 15.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15}));
    EXPECT_EQ(d->TVParts->topLevelItemCount(), 16);

    // Groups down: one brace per group of mode 2, spanning the group; mode 1 one each.
    owned.clear();
    owned.push_back(Instrument("Violin", 40, 1, "Strings", 2));
    owned.push_back(Instrument("Viola", 41, 1, "Strings", 2));
    owned.push_back(Instrument("Cello", 42, 1, "Strings", 2));
    owned.push_back(Instrument("Piano", 0, 2, "Keys", 1));
    owned.push_back(Instrument("Drums", 128, 1, "Drums", 0));
    // Percussion clef on the only staff, which puts this part on channel 9.
    owned.back()->SetClef(0, 14);
    owned.push_back(Instrument("Horn", 60, 1, "Brass", 2));
    owned.back()->SetAccoladeStyle(255);
    // The old pointers are invalid since owned was cleared, so they go before the list is filled
    // again.
    chosen.clear();
    for (auto& o : owned) chosen.push_back(o.get());
    d->ApplyInstruments(chosen, true);
    ASSERT_EQ(piece.PartCount(), 6);
    auto accolades = [&](int Part) { return ItemsOf(piece.GetPart(Part)->GetMeasure(0), ikAccolade); };
    ASSERT_EQ(accolades(0).size(), 1u);
    // Violin, viola and cello share one brace. It sits on the first part and spans two more, so
    // part 1 has none.
    EXPECT_EQ(accolades(0)[0]->GetU16(MarkBlock::Length), 2);
    EXPECT_TRUE(accolades(1).empty());
    EXPECT_EQ(accolades(3).size(), 1u);
    EXPECT_TRUE(accolades(4).empty());
    EXPECT_TRUE(accolades(5).empty()); // style 255: no accolade at all
    EXPECT_EQ(piece.GetPart(4)->Channel(), 9);
    // The drums use up no ordinary channel: parts 0 to 3 take 0 to 3, the drums take 9, and the
    // horn continues with 4.
    EXPECT_EQ(piece.GetPart(5)->Channel(), 4);
    EXPECT_EQ(piece.GetPart(3)->StaffCount(), 2);
    EXPECT_EQ(TFSectionForm::StaffClef(piece.GetPart(3)->GetStaff(1)), 2);
    EXPECT_EQ(piece.GetPart(0)->BriefName(), "Vio");
    // Groups up: every instrument its own.
    d->ApplyInstruments(chosen, false);
    // Without grouping the mode no longer counts, so even the drums of mode 0 get an accolade. The
    // horn with style 255 is not part of this check.
    for (int p : {0, 1, 2, 3, 4}) EXPECT_EQ(accolades(p).size(), 1u) << p;
}

TEST_F(NewSection, AddSectionInsertsOneUndoableSection)
{
    TCvScore score;
    TQtCvWindow view;
    view.View().SetScore(&score);
    score.InsertPiece();
    // Drops the step of the first insertion, so that the count of 1 below belongs to the dialog's
    // section alone.
    score.ClearUndo();
    // Also the index at which the new section will stand.
    const int pieces = score.PieceCount();
    {
        TFNewPiece d;
        d.AddSelected();
        d.UDNotes->setValue(3);
        TCvPiece* added = InsertSectionFrom(score, d);
        ASSERT_NE(added, nullptr);
    }
    ASSERT_EQ(score.PieceCount(), pieces + 1);
    TCvPiece& added = *score.GetPiece(pieces);
    EXPECT_EQ(added.PartCount(), 2);
    EXPECT_EQ(ItemsOf(added.GetColumn(0), ikTimeSignature)[0]->GetU16(MarkBlock::Length), 3 * 256 + 4);
    // The section arrives with two parts and a 3/4 mark, yet a single undo step takes it all away.
    EXPECT_EQ(score.GetUndoCount(), 1);
    score.Undo(1);
    EXPECT_EQ(score.PieceCount(), pieces);
    score.Redo(1);
    ASSERT_EQ(score.PieceCount(), pieces + 1);
    // Fetched from the score again, since the earlier reference may not survive undo and redo.
    EXPECT_EQ(score.GetPiece(pieces)->PartCount(), 2);
    // Detaches the score while both objects still exist.
    view.View().SetScore(nullptr);
}

TEST_F(NewSection, PictureOfTheDialog)
{
    auto d = Open();
    d->AddSelected();
    // Selecting a staff brings the staff controls into the picture, beside a tree of two parts.
    d->SelectNode(SectionOf(*d).GetPart(0)->GetStaff(0)->TreeNode);
    ASSERT_TRUE(SavePicture(*d, "new-section.png"));
}

} // namespace

} // namespace NewPieceTestCases
