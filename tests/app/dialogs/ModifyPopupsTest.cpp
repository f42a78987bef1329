/*
 * Exercises the small windows that change transposition, beaming, alignment and page count, mostly
 * by calling their controls directly. A change made through a control is reported at once through
 * OnChange; values loaded while Busy is set are not. SetModal chooses between use as a pop-up and
 * as a dialog, which alters which controls are enabled and who frees the window. Windows that free
 * themselves are allocated with new and watched by a QPointer, while the others live on the stack.
 */
#include "DialogFixture.h"

#include "controls/ECCharButton.h"
#include "dialogs/ModifyPopups.h"
#include "libraries/Transports.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace DialogTest;

namespace ModifyPopupsTestCases {

namespace {

class ModifyPopups : public TDialogFixture {};

// Keys typed into a widget, as the user types them.
void Type(QWidget* Widget, const QString& Text)
{
    // Digits map to Qt's digit keys; other characters use their code, which matches Qt's key for
    // capitals but not for small letters.
    for (QChar c : Text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers before it returns and does not take the event over, so a local event
        // will do.
        QApplication::sendEvent(Widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Widget, &release);
    }
}

// Adds to the shared library. Call it before building the pop-up, whose list is already filled
// when the constructor returns.
void AddTransposition(const char* Name, int Semitones)
{
    TCvTransportDescription* d = DialogServices::Transports().Add();
    d->Name = Name;
    d->SetEntryCount(1);
    d->Entries()[0] = Transport::MakeEntry(static_cast<int16_t>(Semitones));
}

TEST_F(ModifyPopups, TransposeFindsTheLibraryEntryAndReportsItsOffset)
{
    AddTransposition("Fifth", 7);
    AddTransposition("Octave", 12);
    AddTransposition("Cor en fa\xE0", -7); // the library's names are 8-bit text
    std::vector<int> reports;
    // Made with new because the pop-up deletes itself; the QPointer turns null when it does.
    auto* popup = new TFHeightTranspose;
    QPointer<TFHeightTranspose> alive(popup);
    EXPECT_EQ(popup->LVNames->topLevelItemCount(), 3);
    EXPECT_EQ(popup->LVNames->topLevelItem(2)->text(0), QString::fromUtf8("Cor en fa\u00E0"));
    // Reverse transposition by 12: the entry of +12 is chosen.
    popup->SetDirect(0);
    popup->SetPitch(-12);
    ASSERT_NE(popup->LVNames->currentItem(), nullptr);
    EXPECT_EQ(popup->LVNames->currentItem()->text(0), "Octave");
    EXPECT_EQ(popup->GetPitch(), -12);
    popup->OnChange = [&](TObject*, int Value) { reports.push_back(Value); };
    popup->Popup(nullptr);
    // Typing reports at once; the pop-up stays.
    popup->UDPitch->selectAll();
    // The old text is selected, so the digit replaces it. A typed value is reported with the sign
    // it has, even in reverse.
    Type(popup->UDPitch, "5");
    EXPECT_EQ(reports, std::vector<int>{5});
    EXPECT_TRUE(popup->isVisible());
    // A library entry reports its offset, negated in reverse, and the pop-up goes.
    popup->LVNamesClick(1);
    EXPECT_EQ(reports, (std::vector<int>{5, -12}));
    // No event loop runs in the test, so the posted deletion has to be delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ModifyPopups, BeamingLoadsQuietlyReportsClicksAndEnablesByUse)
{
    TFBarUnion popup;
    int reports = 0;
    popup.OnChange = [&](TObject*) { ++reports; };
    popup.SetModal(false);
    EXPECT_FALSE(popup.BBOk->isVisibleTo(&popup));
    // OnChange is already connected, so Busy is what keeps these two setters from reporting.
    popup.Busy = true;
    popup.SetActive(false);
    popup.SetUnionStyle(4);
    popup.Busy = false;
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(popup.CBCustom->Down());
    EXPECT_EQ(popup.UDUnionCount->value(), 3);
    EXPECT_EQ(popup.GetUnionStyle(), 4);
    // Pop-up use: "Active" off disables the style group and the count.
    EXPECT_FALSE(popup.GBBarUnion->isEnabled());
    EXPECT_FALSE(popup.UDUnionCount->isEnabled());
    popup.CBActive->click();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(popup.GetActive());
    EXPECT_TRUE(popup.GBBarUnion->isEnabled());
    EXPECT_TRUE(popup.UDUnionCount->isEnabled());
    popup.UDUnionCount->setValue(5);
    EXPECT_EQ(reports, 2);
    // Style is the group count plus one: 5 gives 6, as the loaded 4 gave 3.
    EXPECT_EQ(popup.GetUnionStyle(), 6);
    popup.CBSize->SetDown(true);
    popup.CBSize->Click();
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(popup.GetUnionStyle(), 2);
    EXPECT_FALSE(popup.UDUnionCount->isEnabled());

    // Dialog use: the controls stay enabled with "Active" off, and the window keeps its place.
    {
        TFBarUnion dialog;
        dialog.SetModal(true);
        EXPECT_TRUE(dialog.BBOk->isVisibleTo(&dialog));
        dialog.SetActive(false);
        dialog.SetUnionStyle(5);
        EXPECT_TRUE(dialog.GBBarUnion->isEnabled());
        EXPECT_TRUE(dialog.UDUnionCount->isEnabled());
        dialog.move(70, 40);
        dialog.reject(); // kept when the dialog closes, Cancel too
    }
    // The place comes first in Bounds; the size after it is left out of the comparison because it
    // depends on the layout.
    EXPECT_EQ(Ini().ReadString("BarUnionForm", "Bounds", "").substr(0, 6), "70,40,");
}

TEST_F(ModifyPopups, AlignmentEnablesItsCountsInBothUses)
{
    for (bool modal : {false, true}) {
        TFAlignMeasure popup;
        popup.SetModal(modal);
        int reports = 0;
        popup.Busy = true;
        popup.SetActive(false);
        popup.SetAlignStyle(2);
        popup.SetNoteInterval(7);
        popup.SetMeasureCount(4);
        popup.Busy = false;
        popup.OnChange = [&](TObject*) { ++reports; };
        EXPECT_EQ(popup.GetAlignStyle(), 2);
        EXPECT_EQ(popup.GetNoteInterval(), 7);
        EXPECT_EQ(popup.GetMeasureCount(), 4);
        // Unlike beaming, alignment disables its interval group in dialog use too.
        EXPECT_FALSE(popup.GBNoteInterval->isEnabled()) << modal;
        popup.CBActive->click();
        EXPECT_EQ(reports, 1);
        // Style 2 uses the measure count and style 1 the note interval, so just one of the two is
        // enabled at a time.
        EXPECT_TRUE(popup.UDMeasureCount->isEnabled());
        EXPECT_FALSE(popup.UDNoteInterval->isEnabled());
        popup.CBProportional->SetDown(true);
        popup.CBProportional->Click();
        EXPECT_EQ(popup.GetAlignStyle(), 1);
        EXPECT_TRUE(popup.UDNoteInterval->isEnabled());
        EXPECT_FALSE(popup.UDMeasureCount->isEnabled());
        EXPECT_EQ(reports, 2);
    }
}

TEST_F(ModifyPopups, PopupsCloseAndFreeThemselvesOnEscape)
{
    auto* popup = new TFAlignMeasure;
    QPointer<TFAlignMeasure> alive(popup);
    popup->SetModal(false);
    popup->Popup(nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // In dialog use the owner frees it.
    TFBarUnion dialog;
    // The window is a local variable here, so deleting itself on Escape would destroy it twice.
    dialog.SetModal(true);
    dialog.Popup(nullptr);
    QApplication::sendEvent(&dialog, &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ModifyPopups, PageCountKeepsItsPlaceInTheRestCountSection)
{
    {
        TFPageCount d;
        EXPECT_EQ(d.windowTitle(), "Properties");
        EXPECT_EQ(d.LCount->text(), "Page count");
        // The count stops at 20, so 30 is cut back.
        d.UDCount->setValue(30);
        EXPECT_EQ(d.UDCount->value(), 20);
        d.move(33, 44);
        d.reject();
    }
    // Built after the first was rejected, since the place is written on closing and read on
    // opening.
    TFPageCount d;
    EXPECT_EQ(d.pos(), QPoint(33, 44));
    EXPECT_TRUE(Ini().ValueExists("PauseCountForm", "Bounds"));
}

TEST_F(ModifyPopups, Pictures)
{
    // Gives the list a row before the pop-up is built.
    AddTransposition("Octave", 12);
    TFHeightTranspose transpose;
    EXPECT_TRUE(SavePicture(transpose, "transpose-popup.png"));
    TFBarUnion beaming;
    beaming.SetActive(true);
    beaming.SetUnionStyle(4);
    EXPECT_TRUE(SavePicture(beaming, "beaming-popup.png"));
    TFAlignMeasure alignment;
    alignment.SetModal(false);
    alignment.SetActive(true);
    alignment.SetAlignStyle(1);
    EXPECT_TRUE(SavePicture(alignment, "alignment-popup.png"));
    TFPageCount pages;
    EXPECT_TRUE(SavePicture(pages, "page-count.png"));
}

} // namespace

} // namespace ModifyPopupsTestCases
