// The frame dialogs: the chord-part buttons and the code they build, the
// choosers of their drop parts, the string marks, the diagram popup.

#include "dialogs/FrameDialogs.h"
#include "controls/ECCharButton.h"
#include "controls/ECPageControl.h"
#include "libraries/ECChordEditor.h"
#include "palettes/ChordChoosers.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace FrameDialogsTestCases {

namespace {

using Code = std::vector<uint8_t>;

// The bytes a + b + 2 of a code.
Code Used(const Code& C) { return Code(C.begin(), C.begin() + (C[0] + C[1] + 2)); }

// Finds a popup the dialog opened by itself and gives no handle to. Hidden ones are passed over,
// so a chooser already closed does not count; with none open the result is null. The first match
// is returned, so a test should keep just one of a type open.
template <class T> T* OpenPopup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = dynamic_cast<T*>(w); popup && !popup->testAttribute(Qt::WA_WState_Hidden)) return popup;
    return nullptr;
}

// Joins the token texts of the dialog's chord editor, which gives the name as built there and not
// one derived from the code by the test.
std::string ChordName(const TFFrameEditor& E)
{
    std::string name;
    for (const auto& t : E.CEChord->Tokens()) name += t.Text;
    return name;
}

TEST(FrameEditor, ButtonsBuildTheCodeAndTheName)
{
    // The buttons are named by member pointers, so one loop can press them on a new editor for
    // each case. In the expected bytes a kind such as minor stands before the base 0x10 and a
    // suspension behind it, while the bass has its own count in the second byte.
    struct {
        const char* Case;
        std::vector<TECCharButton * TFFrameEditor::*> Down;
        Code Expected;
    } cases[] = {
        {"C with 5", {}, {2, 0, 0, 0x10}},
        {"minor", {&TFFrameEditor::CBChordMinor}, {3, 0, 0, 0x20, 0x10}},
        {"flat root, sus", {&TFFrameEditor::CBChordBemol, &TFFrameEditor::CBChordSus}, {3, 0, 0x20, 0x10, 0x40}},
        {"bass with sharp", {&TFFrameEditor::CBChordNote1, &TFFrameEditor::CBChordDiesis1}, {2, 1, 0, 0x10, 0x10}},
    };
    for (const auto& c : cases) {
        TFFrameEditor editor;
        for (auto member : c.Down) (editor.*member)->SetDown(true);
        EXPECT_EQ(Used(editor.BuildChordCode()), c.Expected) << c.Case;
    }
    // Flat and sharp both up: a plain root, whatever the root chooser did.
    TFFrameEditor editor;
    editor.CBChordBemol->SetDown(true);
    // Pressing sharp has to raise flat. Releasing sharp afterwards leaves neither down, which is
    // how the group gets back to a plain root.
    editor.CBChordDiesis->SetDown(true);
    EXPECT_FALSE(editor.CBChordBemol->Down()) << "one group";
    editor.CBChordDiesis->SetDown(false);
    editor.SetRoot(4);
    EXPECT_EQ(editor.CBChordNote->Caption(), "G");
    EXPECT_EQ(Used(editor.BuildChordCode()), (Code{2, 0, 4, 0x10}));
    editor.RebuildChordName();
    EXPECT_EQ(ChordName(editor), "G");
    // Called directly, without exec, so saving shows in two places: the code copied to ChordCode
    // and the dialog result.
    editor.BBSaveClick();
    EXPECT_EQ(Used(editor.ChordCode), (Code{2, 0, 4, 0x10}));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST(FrameEditor, AdditionChooserSetsTheAlterationAndCaptions)
{
    TFFrameEditor editor;
    editor.show();
    editor.CBChordAddButtonClick(2); // the 9
    auto* chooser = OpenPopup<TFChooseChordAdd>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->Degree(), 9);
    EXPECT_FALSE(chooser->PCStyles->GetPage(1)->TabVisible()) << "the plain style only";
    // The style set here must not reach the dialog: the code further down ends in 0xC1, the raised
    // 9 in style 0, where style 2 would give 0xC5.
    chooser->SetStyle(2); // as if the palette had given the style
    chooser->CBDiesis->SetDown(true);
    chooser->Choose();
    // No event loop runs in the test, so deferred deletions have to be delivered by hand;
    // otherwise a chooser waiting for one would live on into the following steps.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor.CBChordAdd[2]->Caption(), "9+") << "the dialog's own style (0) captions it";
    EXPECT_FALSE(editor.CBChordAdd[2]->Down()) << "a choice does not press the toggle";
    editor.CBChordAdd[2]->SetDown(true);
    const Code code = Used(editor.BuildChordCode());
    EXPECT_EQ(code, (Code{3, 0, 0, 0x10, 0xC1}));

    // A raised 9 of style 2 loads back as alteration 1, style 2, captioned "#9".
    TFFrameEditor loaded;
    loaded.SetChordCode({3, 0, 0, 0x10, 0xC5});
    EXPECT_TRUE(loaded.CBChordAdd[2]->Down());
    EXPECT_EQ(loaded.Parts().Alteration[2], 1);
    EXPECT_EQ(loaded.Parts().AddStyle, 2);
    EXPECT_EQ(Used(loaded.BuildChordCode()), (Code{3, 0, 0, 0x10, 0xC5}));
    EXPECT_EQ(loaded.CBChordAdd[2]->Caption(), "+9") << "loading does not caption the additions";
    // The name follows the loaded code at once, although the button still shows its old caption.
    EXPECT_EQ(ChordName(loaded), "C#9");
    loaded.show();
    loaded.CBChordAddButtonClick(2);
    auto* again = OpenPopup<TFChooseChordAdd>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetAlteration(), 1);
    // Choosing with nothing changed keeps alteration 1 and refreshes the caption, this time in the
    // loaded style 2.
    again->Choose();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(loaded.CBChordAdd[2]->Caption(), "#9");
}

TEST(FrameEditor, LoadingReadsBassOnlyWithItsFlagAndKeepsPartsOfAnEmptyCode)
{
    TFFrameEditor editor;
    // 0x21 is D with a flat, 0x12 the base 7 and 0x41 the suspension sus2. The bass stands at
    // index 4 + 2 = 6, where 0x14 is G with a sharp. The chord bytes name minor as well as sus,
    // which the buttons cannot show together, so the later one stays down.
    editor.SetChordCode({4, 1, 0x21, 0x23, 0x12, 0x41, 0x14});
    EXPECT_EQ(editor.CBChordNote->Caption(), "D");
    EXPECT_TRUE(editor.CBChordBemol->Down());
    EXPECT_EQ(editor.CBChordBase->Caption(), "7");
    EXPECT_TRUE(editor.CBChordSus->Down());
    EXPECT_EQ(editor.CBChordSus->Caption(), "sus2");
    EXPECT_FALSE(editor.CBChordMinor->Down()) << "sus came after it in the one group";
    EXPECT_TRUE(editor.CBChordNote1->Down());
    EXPECT_EQ(editor.CBChordNote1->Caption(), "G");
    EXPECT_TRUE(editor.CBChordDiesis1->Down());
    // The same bytes without the bass flag: the byte after the chord is not read.
    TFFrameEditor noBass;
    noBass.SetChordCode({4, 0, 0x21, 0x23, 0x12, 0x41, 0x14});
    EXPECT_FALSE(noBass.CBChordNote1->Down());
    EXPECT_EQ(noBass.CBChordNote1->Caption(), "C");
    // No chord: the toggles rise, root, base and variants stay.
    editor.SetChordCode({0, 0});
    EXPECT_FALSE(editor.CBChordBemol->Down());
    EXPECT_FALSE(editor.CBChordSus->Down());
    EXPECT_FALSE(editor.CBChordNote1->Down());
    EXPECT_EQ(editor.CBChordNote->Caption(), "D");
    EXPECT_EQ(editor.CBChordSus->Caption(), "sus2");
    // A code shorter than it says is read as far as it goes.
    editor.SetChordCode({9, 4, 0x02});
    EXPECT_EQ(editor.ChordCode.size(), 3u);
}

TEST(FrameEditor, StringMarksAndRowsPassThroughTheFrame)
{
    TFFrameEditor editor;
    editor.SetStringCount(4);
    editor.SetUsedFretCount(3);
    editor.SetStartFret(2);
    // A mark packs three bytes: the open note lowest, then the finger, then the fret row. Here
    // that is note 52, finger 3, row 2.
    editor.SetStringMark(1, 52 | 3 << 8 | 2 << 16);
    editor.SetFretFlag(1, 1);
    EXPECT_EQ(editor.GetStringMark(1), 52 | 3 << 8 | 2 << 16);
    EXPECT_EQ(editor.FEFrame->StringCount(), 4);
    EXPECT_EQ(editor.UsedFretCount(), 3);
    EXPECT_EQ(editor.StartFret(), 2);
    EXPECT_EQ(editor.GetFretFlag(1), 1);
    // The frame has four strings, so string 9 does not exist and reads as an empty mark.
    EXPECT_EQ(editor.GetStringMark(9), 0);
}

TEST(UserFrame, StaysOpenWhileItsFingerChooserIsOpen)
{
    // The QPointer turns null if the popup is deleted on the way, which keeps the delete at the
    // end harmless in either case.
    QPointer<TFUserFrame> frame = new TFUserFrame();
    frame->SetStringCount(6);
    frame->SetStringMark(2, 55 | 0 << 8 | 1 << 16);
    frame->show();
    // Raises the request of the frame control directly, as if the finger box of string 2 had been
    // used. HoldOpen has to be set from here until the chooser is gone, or the popup could close
    // beneath it.
    frame->FEFrame->OnGetFinger(frame->FEFrame, 2);
    EXPECT_TRUE(frame->HoldOpen);
    auto* chooser = OpenPopup<TFChooseFinger>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->StringIndex, 2);
    // The chooser opens under the finger box of the string.
    const TRect box = frame->FEFrame->GetFingerRect(2);
    // GetFingerRect answers in the coordinates of the frame control, so its left edge is added to
    // the control's place on the screen.
    EXPECT_EQ(chooser->x(), frame->FEFrame->mapToGlobal(QPoint(0, 0)).x() + box.Left);
    chooser->Finger = 3;
    chooser->Choose();
    EXPECT_FALSE(frame->HoldOpen);
    // The finger is the second byte of the mark, hence the shift by 8.
    EXPECT_EQ((frame->GetStringMark(2) >> 8) & 0xFF, 3);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A chooser closed without a choice lets the popup close again.
    frame->FEFrame->OnGetFinger(frame->FEFrame, 1);
    EXPECT_TRUE(frame->HoldOpen);
    // The first chooser was deleted above, so the lookup can only meet the one just opened. Unlike
    // after a choice, HoldOpen is read here once the deferred deletions have run.
    OpenPopup<TFChooseFinger>()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame->HoldOpen);
    delete frame.data();
}

TEST(FrameDialogs, Pictures)
{
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/libraries");
    TFFrameEditor editor;
    editor.SetStringCount(6);
    editor.SetFretCount(24);
    const int open[] = {40, 45, 50, 55, 59, 64};
    const int rows[] = {0, 3, 2, 0, 1, 0};
    const int fingers[] = {0, 3, 2, 0, 1, 0};
    // String 1 becomes 45 | 3 << 8 | 3 << 16, finger 3 on row 3; row 0 leaves the string open.
    for (int s = 0; s < 6; ++s) editor.SetStringMark(s, open[s] | fingers[s] << 8 | rows[s] << 16);
    editor.SetChordCode({4, 1, 0x00, 0x30, 0x12, 0xC1, 0x04});
    TFUserFrame* frame = new TFUserFrame();
    for (int s = 0; s < 6; ++s) frame->SetStringMark(s, open[s] | fingers[s] << 8 | rows[s] << 16);
    // Only the first pair spells out its type; the element type of the list is deduced from it,
    // and the popup pointer converts to QWidget*.
    for (auto [window, file] :
         {std::pair<QWidget*, const char*>{&editor, "frame-editor.png"}, {frame, "user-frame.png"}}) {
        window->show();
        const QImage image = window->grab().toImage();
        // A window grabbed before its layout is done would come out tiny, so a minimum width is
        // asked for before the picture is saved.
        EXPECT_GT(image.width(), 200);
        ASSERT_TRUE(image.save(QString(CV_TEST_OUTPUT_DIR "/libraries/") + file));
    }
    delete frame;
}

} // namespace

} // namespace FrameDialogsTestCases
