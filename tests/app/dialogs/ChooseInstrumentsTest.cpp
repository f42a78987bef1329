#include "DialogFixture.h"

#include "dialogs/ChooseInstruments.h"
#include "libraries/Instruments.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace DialogTest;

namespace ChooseInstrumentsTestCases {

namespace {

class InstrumentsChoice : public TDialogFixture {
protected:
    // The library "Default" of the settings folder's Templates, loaded anew.
    void Library(const std::vector<std::tuple<std::string, std::string, uint8_t, uint8_t>>& Entries)
    {
        TCvInstruments library;
        for (const auto& [name, group, timbre, order] : Entries) {
            TCvInstrumentDescription* d = library.Add();
            d->Name = name;
            d->Group = group;
            d->SetTimbre(timbre);
            d->SetOrder(order);
            d->SetStaffCount(1);
            d->SetClef(0, 1);
            d->SetLineCount(5);
        }
        library.Save();
        DialogServices::Reset();
    }
    // The captions of the chosen list, groups with their entries in brackets.
    static std::string Chosen(const TFChooseInstruments& D)
    {
        std::string text;
        for (int i = 0; i < D.TVDest->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* node = D.TVDest->topLevelItem(i);
            text += (text.empty() ? "" : " ") + node->text(0).toStdString();
            if (node->childCount()) {
                text += "[";
                for (int c = 0; c < node->childCount(); ++c)
                    text += (c ? " " : "") + node->child(c)->text(0).toStdString();
                text += "]";
            }
        }
        return text;
    }
    static void Select(TFChooseInstruments& D, std::initializer_list<const char*> Names)
    {
        D.TVSource->clearSelection();
        for (const char* name : Names)
            for (QTreeWidgetItem* node : D.TVSource->findItems(name, Qt::MatchExactly | Qt::MatchRecursive))
                node->setSelected(true);
    }
};

TEST_F(InstrumentsChoice, GroupsSortingAndTheFirstAdd)
{
    Library({{"Violin", "Strings", 40, 3},
             {"Trumpet", "Brass", 56, 1},
             {"Cello", "Strings", 42, 4},
             {"Horn", "Brass", 60, 2},
             {"Viola", "strings", 41, 5}});
    TCvScore score;
    TCvPiece* piece = new TCvPiece(&score);
    TCvPart* violin = piece->AddPart();
    violin->SetName("Violin");
    violin->SetInstrument(40);
    violin->AddStaff()->AddVoice();
    violin->AddMeasure();
    CvEditor::CreateItem(ikClef, violin->GetMeasure(0))->PutU8(MarkBlock::Value, 1);
    TCvPart* stranger = piece->AddPart();
    stranger->SetName("Kazoo");
    stranger->AddStaff();

    TFChooseInstruments d;
    // The library: groups in order of first appearance, the same caption once.
    ASSERT_EQ(d.TVSource->topLevelItemCount(), 3);
    EXPECT_EQ(d.TVSource->topLevelItem(0)->childCount(), 2);
    d.SetPiece(piece);
    // The matching part takes the library's group (not its order); the other has none.
    EXPECT_EQ(Chosen(d), "Strings[Violin] Kazoo");
    Select(d, {"Trumpet", "Horn", "Cello"});
    d.CBAddClick(); // the first Add drops the part that matches no instrument; sorted by order
    EXPECT_EQ(Chosen(d), "Strings[Violin Cello] Brass[Trumpet Horn]");
    Select(d, {"Viola"}); // group "strings" joins "Strings" on Add and names it
    d.CBAddClick();
    EXPECT_EQ(Chosen(d), "strings[Violin Cello Viola] Brass[Trumpet Horn]");
    std::vector<std::string> names;
    for (const TCvInstrumentDescription* i : d.ChosenInstruments()) names.push_back(i->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Violin", "Cello", "Viola", "Trumpet", "Horn"}));
    // Groups up: all at the top level in the present order; down again: exact captions.
    d.CBGroup->click();
    EXPECT_EQ(Chosen(d), "Violin Trumpet Horn Cello Viola");
    d.CBGroup->click();
    EXPECT_EQ(Chosen(d), "Strings[Violin Cello] Brass[Trumpet Horn] strings[Viola]");
    // Remove: a selected group goes with its entries; Remove all empties the list.
    d.TVDest->clearSelection();
    d.TVDest->topLevelItem(0)->setSelected(true);
    d.CBRemoveClick();
    EXPECT_EQ(Chosen(d), "Brass[Trumpet Horn] strings[Viola]");
    d.TVDest->clearSelection();
    d.TVDest->topLevelItem(1)->child(0)->setSelected(true);
    d.CBRemoveClick(); // the group left empty goes too
    EXPECT_EQ(Chosen(d), "Brass[Trumpet Horn]");
    d.ClearChosen();
    EXPECT_EQ(d.TVDest->topLevelItemCount(), 0);
    EXPECT_TRUE(d.ChosenInstruments().empty());
    d.show();
    Select(d, {"Violin", "Horn"});
    d.CBAddClick();
    EXPECT_TRUE(SavePicture(d, "instruments-choice.png"));
}

} // namespace

} // namespace ChooseInstrumentsTestCases
