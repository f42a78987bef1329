// The new-section dialog's drop buttons: the palettes' choosers, the glyph
// buttons and the part list's pictures.

#include "../ModalAnswers.h"
#include "DialogFixture.h"

#include "controls/ECPropertyView.h"
#include "dialogs/InstrumentDialogs.h"
#include "dialogs/NewPiece.h"
#include "libraries/Guitars.h"
#include "palettes/ChooseTembr.h"
#include "palettes/GuitarName.h"
#include "palettes/NoteChoosers.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace DialogTest;

namespace NewSectionChoosersTestCases {

namespace {

class NewSectionChoosers : public TDialogFixture {
protected:
    std::unique_ptr<TFNewPiece> Open() { return std::make_unique<TFNewPiece>(); }
};

TCvPiece& SectionOf(TFNewPiece& D) { return *D.Section(); }

// The pop-up of type T the dialog opened.
template <class T> T* ChooserOf(QWidget& Dialog)
{
    for (QWidget* w : Dialog.findChildren<QWidget*>())
        if (auto* popup = dynamic_cast<T*>(w)) return popup;
    return nullptr;
}

// The drop buttons open the palettes' choosers (children of the dialog, so
// that they take clicks while it is modal), preset with the current value.
TEST_F(NewSectionChoosers, TheDropButtonsOpenThePalettesChoosers)
{
    std::vector<std::unique_ptr<TCvGuitarDescription>> guitars;
    for (const char* name : {"Six", "Bass"}) {
        guitars.push_back(std::make_unique<TCvGuitarDescription>());
        guitars.back()->Name = name;
        guitars.back()->SetStringCount(name[0] == 'B' ? 4 : 6);
    }
    DialogServices::SetGuitars(&guitars);
    auto d = Open();
    TCvPart& part = *SectionOf(*d).GetPart(0);
    // The part list shows the program's tree pictures: part, staff, voice.
    ASSERT_EQ(d->TVParts->topLevelItemCount(), 1);
    const QTreeWidgetItem* partNode = d->TVParts->topLevelItem(0);
    EXPECT_FALSE(partNode->icon(0).isNull());
    ASSERT_EQ(partNode->childCount(), 1);
    EXPECT_FALSE(partNode->child(0)->icon(0).isNull());
    EXPECT_FALSE(partNode->child(0)->child(0)->icon(0).isNull());
    EXPECT_NE(partNode->icon(0).pixmap(16).toImage(), partNode->child(0)->icon(0).pixmap(16).toImage());
    d->ToneChosen(3, false);
    d->CBTone->click();
    auto* tone = ChooserOf<TFChooseTone>(*d);
    ASSERT_NE(tone, nullptr);
    EXPECT_TRUE(tone->isVisible());
    EXPECT_TRUE(tone->CBModify->isHidden());
    EXPECT_EQ(tone->GetTone(), 3);
    tone->SetTone(12);
    tone->SetMinor(true);
    tone->Choose();
    EXPECT_EQ(TFSectionForm::KeyCode(&part), 12);
    EXPECT_EQ(ItemsOf(part.GetMeasure(0), ikKeySignature)[0]->GetU8(MarkBlock::Flags), 1);
    // The key button draws the key; its hint names it.
    auto* toneButton = dynamic_cast<TGlyphButton*>(d->CBTone);
    ASSERT_NE(toneButton, nullptr);
    EXPECT_EQ(toneButton->Value(), 12);
    EXPECT_TRUE(toneButton->Minor());
    EXPECT_EQ(d->CBTone->toolTip(), "g-moll"); // in the interface language
    EXPECT_TRUE(d->CBTone->text().isEmpty());
    // The key's name stands whole under its staff: a blank row follows its ink
    // inside the button's frame.
    d->CBTone->resize(200, d->CBTone->minimumHeight());
    const QImage face = d->CBTone->grab().toImage();
    auto inked = [&](int Y) {
        int dark = 0;
        for (int x = 10; x < face.width() - 10; ++x) dark += qGray(face.pixel(x, Y)) < 110;
        return dark;
    };
    int lastInk = -1, staffLines = 0;
    for (int y = 0; y < face.height() - 3; ++y) {
        if (inked(y) > 0) lastInk = y;
        if (inked(y) > (face.width() - 20) * 3 / 4) ++staffLines;
    }
    EXPECT_GE(staffLines, 5);
    EXPECT_LT(lastInk, face.height() - 4) << "the key's name is cut by the button's edge";

    d->CBChooseAccolade->click();
    auto* accolade = ChooserOf<TFChooseAccolade>(*d);
    ASSERT_NE(accolade, nullptr);
    accolade->SetAccolade(1);
    accolade->Choose();
    ASSERT_EQ(ItemsOf(part.GetMeasure(0), ikAccolade).size(), 1u);
    EXPECT_EQ(ItemsOf(part.GetMeasure(0), ikAccolade)[0]->GetU8(MarkBlock::Value), 1);

    TCvStaff& staff = *part.GetStaff(0);
    d->SelectNode(staff.TreeNode);
    d->CBClef->click();
    auto* clef = ChooserOf<TFChooseClef>(*d);
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetClef(), 1);
    clef->OnChoose(clef, 2);
    EXPECT_EQ(TFSectionForm::StaffClef(&staff), 2);
    EXPECT_EQ(dynamic_cast<TGlyphButton*>(d->CBClef)->Value(), 2);

    d->CBTab->click();
    d->BBGuitars->click();
    auto* guitar = ChooserOf<TFGuitarName>(*d);
    ASSERT_NE(guitar, nullptr);
    ASSERT_EQ(guitar->LBGuitars->count(), 2);
    EXPECT_EQ(guitar->LBGuitars->item(1)->text(), "Bass");
    guitar->SetGuitar(1);
    guitar->ListClick();
    EXPECT_EQ(staff.LineCount(), 4);

    // The timbre: the modal instrument dialog without its "none" row.
    d->SelectNode(part.TreeNode);
    AppTest::TModalAnswers answers;
    bool none = true;
    answers.Add([&](QWidget* Modal) {
        auto* tembr = dynamic_cast<TFChooseTembr*>(Modal);
        ASSERT_NE(tembr, nullptr);
        none = tembr->RowValue(tembr->CVInstruments->GetSelectedNode()) < 0;
        tembr->SetProgram(40);
        tembr->accept();
    });
    d->SBInstrument->click();
    EXPECT_EQ(answers.Answered(), 1u);
    EXPECT_FALSE(none);
    EXPECT_EQ(part.Instrument(), 40);
    EXPECT_EQ(d->EInstrument->text(), "Violin");
    DialogServices::SetGuitars(nullptr);
}

} // namespace

} // namespace NewSectionChoosersTestCases
