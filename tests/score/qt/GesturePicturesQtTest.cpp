// Pictures of mouse drags in the score view's window, for a person to look
// at: a text box dragged across the page, and a chord symbol re-anchored
// (Ctrl) to a later measure; each before, while dragging and after.

#include "score/layout/LayoutFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/Routins.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace GesturePicturesQtTestCases {

namespace {

// Lays out three measures of four notes with a chord symbol and a text box, shows them in a Qt
// window at zoom 150 and plays mouse gestures by calling the view's handlers directly. Each test
// takes its start point from Centre and passes it to Drag, which saves a picture through Snap at
// three moments; the test then checks the values stored in the model. Centre reads laid-out boxes,
// so the constructor formats the score before any drag.
struct TDragPictures {
    TLayoutScore Layout;
    TQtCvWindow Window;
    TCvChord* Chord;
    TCvText* Text;

    TDragPictures()
    {
        TCvScore& s = Layout.Score;
        s.BeginUpdate();
        s.Page()->SetDimension(TCvPage::diWidth, 180);
        s.Page()->SetDimension(TCvPage::diHeight, 110);
        for (int m = 0; m < 3; ++m)
            for (int q = 0; q < 4; ++q) Layout.Note(m, q * 128, 128, 35 + q);
        Chord = static_cast<TCvChord*>(Layout.Add(0, 31, 0, 0));
        Chord->PutI16(ChordBlock::Level, -420);
        Chord->PutU8(ChordBlock::FontSize, 12);
        TCvChordRecord root;
        root.Text = "G7";
        Chord->Records().push_back(root);
        Text = static_cast<TCvText*>(CvEditor::CreateItem(200, &s));
        Text->Lines() = {"Moderato", "con moto"};
        CvRoutins::SetGraphicPage(*Text, 1);
        Text->PutI16(TextBlock::X, 1400);
        Text->PutI16(TextBlock::Y, 1500);
        Text->PutU8(TextBlock::FontSize, 14);
        s.EndUpdate();
        Window.resize(760, 460);
        Window.View().SetScore(&s);
        Window.View().SetZoom(150);
        Layout.Format();
        Window.show();
        // Lets Qt handle the pending show and resize events before the first picture or mouse
        // call.
        QApplication::processEvents();
    }
    // Runs before the members are destroyed, so the window lets go of the score while both still
    // exist.
    ~TDragPictures() { Window.View().SetScore(nullptr); }

    TPoint Centre(TCvItem* Item)
    {
        TCvWindow& v = Window.View();
        PCvCalcItem e = Item->Placement();
        // Without a placement of its own, the item is looked up among the page items; the first
        // match ends the search.
        for (const auto& page : Layout.Score.PageRecords())
            for (int i = 0; !e && i < page->PageItemCount; ++i)
                if (page->PageItems[i]->Item == Item) e = page->PageItems[i].get();
        EXPECT_NE(e, nullptr);
        // EXPECT_NE does not leave the function, so a missing item must return here before its box
        // is read.
        if (!e) return {0, 0};
        const TRect r = v.ElementToClientRect(e, e->Box, v.ElementPage(e));
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Snap(const std::string& Name)
    {
        Window.PaintInvalid();
        const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".png";
        EXPECT_TRUE(Window.Image().save(QString::fromStdString(path)));
    }
    // Press, two moves (the picture is taken after the second), release.
    void Drag(const std::string& Name, TPoint From, TPoint To, TShiftState Shift)
    {
        TCvWindow& v = Window.View();
        Snap(Name + "-1-before");
        v.MouseDown(mbLeft, Shift | ssLeft, From.X, From.Y);
        v.MouseMove(Shift | ssLeft, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
        v.MouseMove(Shift | ssLeft, To.X, To.Y);
        Snap(Name + "-2-dragging");
        // The button is already up at release, so ssLeft is left out while a held Ctrl stays in
        // Shift.
        v.MouseUp(mbLeft, Shift, To.X, To.Y);
        Snap(Name + "-3-dropped");
    }
};

TEST(GesturePictures, TextBoxDraggedAcrossThePage)
{
    TDragPictures t;
    const int x = t.Text->GetI16(TextBlock::X), y = t.Text->GetI16(TextBlock::Y);
    const TPoint from = t.Centre(t.Text);
    t.Drag("gesture-text", from, {from.X + 150, from.Y + 60}, 0);
    // 150 and 60 pixels at zoom 150: 100 and 40 layout units.
    EXPECT_EQ(t.Text->GetI16(TextBlock::X), x + 800);
    // Positions are stored in eighths of a layout unit: 60 / 1.5 = 40, and 40 * 8 = 320.
    EXPECT_EQ(t.Text->GetI16(TextBlock::Y), y + 320);
}

TEST(GesturePictures, ChordSymbolReanchoredToALaterMeasure)
{
    TDragPictures t;
    const TPoint from = t.Centre(t.Chord);
    TCvItem* target = t.Layout.Measure(2)->Items()[1];
    // Keeping the start height makes the drag purely horizontal, so only the place in time
    // changes.
    const TPoint to{t.Centre(target).X, from.Y};
    t.Drag("gesture-chord", from, to, ssCtrl);
    EXPECT_EQ(t.Chord->Owner(), t.Layout.Measure(2));
    // The target is the second quarter of its measure, which starts at 1 * 128.
    EXPECT_EQ(t.Chord->GetU16(ChordBlock::Position), 128);
}

} // namespace

} // namespace GesturePicturesQtTestCases
