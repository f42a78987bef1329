// The Terms palette on a document: a term button arms its term and a view
// click (or the button itself in quick input) puts the text in as an
// inscription; Point, Erase, the input modes, the keys, the score's term
// question and the palette's picture.
#include "PaletteTestSupport.h"

#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "palettes/Terms.h"
#include "platform/IniFile.h"
#include "platform/ScreenCursors.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/TermList.h"

namespace TermsPaletteTestCases {

namespace BP = ButtonProbe;
using namespace PaletteTest;

namespace {

class TermsPalette : public TPaletteFixture {
protected:
    TFTerms& Terms() { return *dynamic_cast<TFTerms*>(Main->Palettes[TFProgramModule::tpTerms]); }
    void Page() { Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpTerms]); }
    void Key(int K) { Terms().FormKeyDown(K, Qt::NoModifier); }
    TFFileEditor& TermsDocument(const std::vector<std::string>& Entries)
    {
        {
            TIniFile file(TECTermList::DefaultFileName());
            file.WriteInteger("Terms", "TermMax", static_cast<int>(Entries.size()));
            for (size_t i = 0; i < Entries.size(); ++i)
                file.WriteString("Terms", "Term" + std::to_string(i), Entries[i]);
        }
        Terms().LoadTerms();
        Terms().RebuildButtons(1024);
        TFFileEditor& editor = NewDocument();
        Page();
        return editor;
    }
    TECCharButton* Button(int I) { return Terms().TermButton(&Terms().Library()->Items(I)); }
    // The inscriptions (kind 34) of the document's active part.
    static std::vector<TCvLyric*> Inscriptions(TFFileEditor& Editor)
    {
        std::vector<TCvLyric*> found;
        for (TCvMeasure* m : Editor.CvScore.ActivePart()->Measures())
            for (TCvItem* item : m->Items())
                if (item->Kind() == 34) found.push_back(static_cast<TCvLyric*>(item));
        return found;
    }
    std::string DownTools()
    {
        std::string s;
        if (BP::Down(Terms().CBPointTerms)) s += "Point";
        if (BP::Down(Terms().CBEraseTerms)) s += "Erase";
        for (int i = 0; i < Terms().Library()->Count(); ++i)
            if (TECCharButton* b = Button(i); b && BP::Down(b)) s += Terms().Library()->Items(i).Text;
        return s;
    }
};

// Each input mode: what a term button and a view click put into the score.
TEST_F(TermsPalette, ATermGoesInAsAnInscriptionInEveryInputMode)
{
    TFFileEditor& editor = TermsDocument({"cresc.,1,10,0,", "Allegro,2,120,0,", "pizz.,0,0,0,"});
    TCvWindow& view = editor.CvWindow();
    TCvWindow second; // the tool reaches every view
    second.SetScore(&editor.CvScore);
    editor.CvScore.SetActiveWindow(&view);
    struct {
        int Mode;
        int Term;
        bool ViewClick; // else the button alone
        int InsertKind;
        int Inscriptions;
        int OffsetY;
        const char* DownAfter;
    } rows[] = {
        {TFPalette::imMultiple, 1, true, 6, 1, -300 - 128, "Allegro"},
        {TFPalette::imSingle, 0, true, 6, 1, -300 - 128, "Point"},
        {TFPalette::imQuick, 2, false, 0, 1, -120 - 128, "Point"},
        // In quick input a view click puts nothing in.
        {TFPalette::imQuick, 2, true, 0, 0, 0, "Point"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Mode * 10 + r.Term);
        Terms().ShowInputMode(r.Mode);
        Terms().PressPoint();
        const size_t before = Inscriptions(editor).size();
        view.FPointerPartY = -300;
        view.FPointerRowOffset = 24;
        if (!(r.Mode == TFPalette::imQuick && r.ViewClick)) BP::Click(Button(r.Term));
        if (r.Mode != TFPalette::imQuick) {
            EXPECT_EQ(Terms().ChosenButton(), Button(r.Term));
            EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "EXPRESSION");
            for (TCvWindow* v : {&view, &second}) EXPECT_EQ(v->FInsertKind, r.InsertKind);
        }
        if (r.ViewClick) editor.CvWindowScoreClick();
        const std::vector<TCvLyric*> found = Inscriptions(editor);
        ASSERT_EQ(found.size(), before + static_cast<size_t>(r.Inscriptions));
        if (r.Inscriptions) {
            const TCvLyric* added = found.back();
            EXPECT_EQ(added->Lines(), std::vector<std::string>{Terms().Library()->Items(r.Term).Text});
            EXPECT_EQ(added->GetI16(LyricBlock::OffsetY), r.OffsetY);
            EXPECT_EQ(added->GetI16(LyricBlock::OffsetX), 24);
            EXPECT_EQ(added->GetU8(LyricBlock::Byte3), 128);
        }
        EXPECT_EQ(DownTools(), r.DownAfter);
    }
    // The inscription takes the main window's text font as it is at the click.
    Main->SetStrSetting(psTextFontName, "Liberation Serif");
    Main->SetIntSetting(psTextFontSize, 17);
    Main->SetIntSetting(psTextColor, 0x0000C0);
    Terms().ShowInputMode(TFPalette::imQuick);
    BP::Click(Button(1));
    const TCvLyric* styled = Inscriptions(editor).back();
    EXPECT_EQ(styled->Text(), "Liberation Serif");
    EXPECT_EQ(styled->GetU8(LyricBlock::FontSize), 17);
    EXPECT_EQ(styled->GetU32(LyricBlock::Color), 0x0000C0u);
    // A second click on the pressed button releases it: back to Point, the plain pointer.
    Terms().ShowInputMode(TFPalette::imMultiple);
    BP::Click(Button(0));
    EXPECT_EQ(DownTools(), "cresc.");
    BP::ClickUp(Button(0));
    EXPECT_EQ(DownTools(), "Point");
    EXPECT_EQ(Terms().ChosenButton(), nullptr);
    EXPECT_EQ(view.ToolCursor(), 0);
    EXPECT_EQ(view.FInsertKind, 0);
    // Without a chosen term a view click puts nothing in.
    const size_t count = Inscriptions(editor).size();
    editor.CvWindowScoreClick();
    EXPECT_EQ(Inscriptions(editor).size(), count);
}

// A term clicked between two staves, nearer the upper staff's lines than the
// lower's, stands over the lower staff's notes and belongs to its part; a
// click on the upper staff's lines keeps it there.
TEST_F(TermsPalette, ATermClickedBetweenStavesGoesToTheStaffBelowIt)
{
    {
        TIniFile file(TECTermList::DefaultFileName());
        file.WriteInteger("Terms", "TermMax", 1);
        file.WriteString("Terms", "Term0", "Allegro,2,120,0,");
    }
    Terms().LoadTerms();
    Terms().RebuildButtons(1024);
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    TFFileEditor& editor = NewDocument(1);
    Page();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = editor.CvWindow();
    const TCvPiece& piece = *score.GetPiece(0);
    ASSERT_EQ(piece.PartCount(), 2);
    const TCvMeasureLayout& first = *piece.MeasureLayouts.at(0);
    const TCvLayoutRow& upper = *first.System->Page->Rows.at(first.System->FirstRow);
    const TCvLayoutRow& lower = *first.System->Page->Rows.at(first.System->FirstRow + 1);
    ASSERT_EQ(lower.Staff->Part()->Index, 1);
    const int gap = lower.TopLine - upper.BottomLine;
    ASSERT_GT(gap / 3, (upper.LastLine - upper.FirstLine) / 4);
    auto click = [&](int Y) {
        const TPoint p = view.ElementPointToClient(nullptr, {first.SlotX(0), Y}, 0);
        view.MouseDown(mbLeft, 0, p.X, p.Y);
        view.MouseUp(mbLeft, 0, p.X, p.Y);
    };
    auto inscriptions = [&](int Part) {
        std::vector<const TCvItem*> found;
        for (const TCvMeasure* m : piece.GetPart(Part)->Measures())
            for (const TCvItem* item : m->Items())
                if (item->Kind() == 34) found.push_back(item);
        return found;
    };
    Terms().ShowInputMode(TFPalette::imMultiple);
    BP::Click(Button(0));
    click(upper.BottomLine + gap / 3);
    ASSERT_EQ(inscriptions(1).size(), 1u);
    EXPECT_TRUE(inscriptions(0).empty());
    EXPECT_LT(inscriptions(1)[0]->GetI16(LyricBlock::OffsetY), 0); // over the lower staff
    click(upper.BottomLine);
    EXPECT_EQ(inscriptions(0).size(), 1u);
    EXPECT_EQ(inscriptions(1).size(), 1u);
}

// Erase deletes the element clicked; the keys choose the tools and the modes.
TEST_F(TermsPalette, EraseAndTheKeys)
{
    TFFileEditor& editor = TermsDocument({"cresc.,1,10,0,"});
    Terms().ShowInputMode(TFPalette::imQuick);
    BP::Click(Button(0));
    ASSERT_EQ(Inscriptions(editor).size(), 1u);
    Key(Qt::Key_E);
    EXPECT_EQ(DownTools(), "Erase");
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "ERASE");
    TCvCalcItem element{};
    element.Item = Inscriptions(editor).front();
    editor.CvWindowItemClick(&element);
    EXPECT_TRUE(Inscriptions(editor).empty());
    editor.CvScore.Undo(1);
    EXPECT_EQ(Inscriptions(editor).size(), 1u);
    Key(Qt::Key_Q);
    EXPECT_EQ(DownTools(), "Point");
    Key(Qt::Key_E);
    Key(Qt::Key_Escape);
    EXPECT_EQ(DownTools(), "Point");
    // W steps the input mode and writes it; the reset shows Multiple without writing.
    struct {
        int Mode;
        const char* Stored;
    } steps[] = {{TFPalette::imSingle, "0"}, {TFPalette::imMultiple, "1"}, {TFPalette::imQuick, "2"}};
    for (const auto& s : steps) {
        Key(Qt::Key_W);
        EXPECT_EQ(Terms().InputMode(), s.Mode);
        EXPECT_EQ(Ini().ReadString("Terms", "TermsRegime", ""), s.Stored);
    }
    Terms().ResetTool();
    EXPECT_EQ(Terms().InputMode(), TFPalette::imMultiple);
    EXPECT_EQ(Ini().ReadString("Terms", "TermsRegime", ""), "2");
    EXPECT_EQ(DownTools(), "Point");
}

// The score's term question is answered from the palette's name tree.
TEST_F(TermsPalette, TheScoreAsksThePaletteWhichTermATextIs)
{
    TermsDocument({"cresc,1,10,1,", "cresc.,1,20,0,ab", "legato,0,5,0,", "Bank,3,2,0,C0 05"});
    struct {
        const char* Text;
        int Kind; // asked for
        int Answer, Value1, Value2;
        const char* Data;
    } rows[] = {{"CRESC", 0, 1, 10, 1, ""},   {"Cresc.", 1, 1, 20, 0, "ab"}, {"cresc.", 2, 0, -1, -1, ""},
                {"legato", 0, 0, -1, -1, ""}, {"bank", 0, 3, 2, 0, "C0 05"}, {"cres", 0, 0, -1, -1, ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Text);
        const std::vector<std::string> lines{r.Text};
        int v1 = -1, v2 = -1;
        std::string data;
        EXPECT_EQ(TFFileEditor::CvScoreGetTerms(r.Kind, &lines, v1, v2, data), r.Answer);
        EXPECT_EQ(v1, r.Value1);
        EXPECT_EQ(v2, r.Value2);
        EXPECT_EQ(data, r.Data);
    }
}

TEST_F(TermsPalette, ThePaletteAsItLooks)
{
    TermsDocument({"cresc.,1,10,0,", "dim.,1,10,0,", "rit.,2,80,0,", "a tempo,2,100,0,", "pizz.,0,0,0,"});
    BP::Click(Button(2));
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    TFTerms& t = Terms();
    const QImage picture = t.PClient->grab().toImage();
    ASSERT_GE(picture.width(), 600);
    ASSERT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "terms-palette.png").string())));
    // Each term button has its dark grey border, the pressed one a darker face than a released one.
    auto at = [&](int I, int X, int Y) {
        QWidget* b = BP::Widget(Button(I));
        return picture.pixelColor(b->mapTo(t.PClient, QPoint(X, Y)));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(at(i, 0, 9).lightness(), 140) << i;
        if (i != 2) EXPECT_GT(at(i, 50, 2).lightness(), 180) << i;
    }
    EXPECT_LT(at(2, 3, 3).lightness(), at(0, 3, 3).lightness());
    int ink = 0;
    QWidget* b = BP::Widget(Button(3));
    for (int x = 5; x < 95; ++x)
        for (int y = 4; y < 15; ++y) ink += at(3, x, y).lightness() < 100;
    EXPECT_GT(ink, 20) << "the caption is drawn";
    EXPECT_EQ(b->geometry(), QRect(102, 4, 100, 18));
}

} // namespace

} // namespace TermsPaletteTestCases
