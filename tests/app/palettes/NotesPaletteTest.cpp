// The palette protocol on the views of the active document.
#include "PaletteTestSupport.h"

#include "controls/ECPageControl.h"
#include "platform/qt/QtCursors.h"
#include "platform/ScreenCursors.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QPainter>

using namespace PaletteTest;

namespace NotesPaletteTestCases {

namespace {

class PaletteProtocol : public TPaletteFixture {};

TEST_F(PaletteProtocol, ChoosingAToolArmsEveryViewOfTheActiveDocument)
{
    TFFileEditor& editor = NewDocument();
    TCvScore& score = editor.CvScore;
    TCvWindow& main = editor.CvWindow();
    TCvWindow second; // a second view of the same score
    second.SetScore(&score);
    ASSERT_EQ(score.WindowCount(), 2);
    ASSERT_EQ(Main->GetActiveToolSheet(), Main->ToolSheets[TFProgramModule::tpNotes]);

    struct {
        const char* Button;
        int X;
        int Kind, Cursor;
        const char* Slot;
        bool Snap;
    } rows[] = {
        {"CBNote4", -1, 1, 5, "NOTE4", true},
        {"CBStaccato", -1, 1, 5, "NOTE4", true}, // the quarter stays armed and names the tool
        {"CBEraseNotes", -1, 0, 5, "ERASE", false},
        {"CBClef", 10, 4, 5, "CLEFG", true},
        {"CBSize", 10, 8, 5, "SIZE", false},
        {"CBHeadStyle", 10, 2, 5, "", false}, // "SMALLNOTE" has no cursor: the default arrow
        {"CBPointNotes", -1, 0, 0, "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        Click(r.Button, r.X);
        for (TCvWindow* view : {&main, &second}) {
            EXPECT_EQ(view->FInsertKind, r.Kind);
            EXPECT_EQ(view->ToolCursor(), r.Cursor);
            EXPECT_EQ(view->VoiceSnap(), r.Snap);
        }
        if (r.Cursor == 5) EXPECT_EQ(ScreenCursors::Slot(crToolCursor), r.Slot);
        EXPECT_EQ(main.FPageCursor, r.Cursor == 5 ? crToolCursor : crDefault);
    }

    // Another page without a tool disarms the active view; coming back re-arms it.
    Click("CBNote8");
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpModify]);
    EXPECT_EQ(main.FInsertKind, 0);
    EXPECT_EQ(main.ToolCursor(), 0);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpNotes]);
    EXPECT_EQ(main.FInsertKind, 1);
    EXPECT_EQ(main.ToolCursor(), 5);
    EXPECT_EQ(Main->GetNotesDuration(), 64);
    second.SetScore(nullptr);
}

TEST_F(PaletteProtocol, WithoutADocumentTheButtonsAndSettingsStillChange)
{
    ScreenCursors::Load(crToolCursor, "");
    Click("CBNote2");
    EXPECT_TRUE(Notes().Down(Notes().CBNote2));
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), ""); // no document: the slot is left alone
    Click("CBMultiplyNotes");                         // multiple input is the default

    EXPECT_EQ(Ini().ReadInteger("Notes", "NotesRegime", -1), 2);
    EXPECT_TRUE(Notes().Down(Notes().CBPointNotes)); // quick input presses Point
    Main->SetToolCursor("NOTE");                     // nothing without a document
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "");
}

TEST_F(PaletteProtocol, TheDefaultPaletteAreaShowsBothRowsOfButtons)
{
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    ASSERT_EQ(Main->ToolAreaHeight(), 110);
    TECTabSheet* sheet = Main->ToolSheets[TFProgramModule::tpNotes];
    for (const char* name : {"CBNote4", "CBPause4", "CBClef", "CBPointNotes", "CBMultiplyNotes"}) {
        auto* button = Notes().PClient->findChild<QWidget*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QPoint bottom = button->mapTo(sheet, QPoint(0, button->height()));
        EXPECT_LE(bottom.y(), sheet->height()) << name;
        EXPECT_TRUE(button->isVisibleTo(Main.get())) << name;
    }
}

TEST_F(PaletteProtocol, ANewDocumentGetsTheArmedToolAtOnce)
{
    Click("CBPause8");
    TFFileEditor& editor = NewDocument();
    EXPECT_EQ(editor.CvWindow().FInsertKind, 4);
    EXPECT_EQ(editor.CvWindow().ToolCursor(), 5);
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "PAUSE8");
}

} // namespace

namespace {

TEST_F(PaletteProtocol, ToolCursorsAndThePalettesLookArePictures)
{
    // Every tool cursor is a 32 by 32 picture with ink; a name without a resource has none.
    EXPECT_EQ(ScreenCursors::ResourceNames().size(), 201u);
    QImage sheet(32 * 4, 32, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    int x = 0;
    for (const char* name : {"NOTE4", "PAUSE8", "CLEFG", "ERASE"}) {
        const QImage cursor = CursorResourcePicture(name);
        ASSERT_EQ(cursor.size(), QSize(32, 32)) << name;
        int ink = 0;
        for (int py = 0; py < 32; ++py)
            for (int px = 0; px < 32; ++px)
                ink += qAlpha(cursor.pixel(px, py)) > 128 && qGray(cursor.pixel(px, py)) < 80;
        EXPECT_GT(ink, 30) << name;
        QPainter(&sheet).drawImage(x, 0, cursor);
        x += 32;
    }
    EXPECT_TRUE(CursorResourcePicture("SMALLNOTE").isNull());
    EXPECT_TRUE(sheet.save(QString::fromStdString((DialogTest::OutputFolder() / "tool-cursors.png").string())));

    // The palette as it stands on its page, with the quarter note and the sharp down.
    Click("CBNote4");
    Click("CBDiesis");
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    const QImage palette = Notes().PClient->grab().toImage();
    EXPECT_GE(palette.width(), 600);
    EXPECT_GE(palette.height(), 58);
    EXPECT_TRUE(palette.save(QString::fromStdString((DialogTest::OutputFolder() / "notes-palette.png").string())));
}

} // namespace

} // namespace NotesPaletteTestCases
