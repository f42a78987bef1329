// The Chords palette's strip: the frame strip of the current guitar for the
// palette's chord, entering a frame or a user chord at the cursor, the
// diagram popup and the frame buttons' faces.
#include "../ModalAnswers.h"
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/ECPageControl.h"
#include "dialogs/FrameDialogs.h"
#include "dialogs/GuitarList.h"
#include "libraries/Guitars.h"
#include "palettes/Chords.h"
#include "palettes/Guitar.h"
#include "palettes/GuitarName.h"
#include "palettes/PaletteViews.h"
#include "palettes/UserFrame.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace PaletteTest;

namespace ChordStripTestCases {

namespace {

class ChordStrip : public TPaletteFixture {
protected:
    TFChords& Chords() { return *FChords; }
    TFFileEditor& ChordsDocument(int Mode)
    {
        TFFileEditor& editor = NewDocument();
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpChords]);
        while (Chords().AdditionMode() != Mode) Chords().AdditionClick();
        return editor;
    }
    // A six-string guitar made the palette's guitar kind.
    TCvGuitarDescription& Guitar()
    {
        if (!FGuitar) FOwnGuitar = std::make_unique<TFGuitar>();
        auto guitar = std::make_unique<TCvGuitarDescription>();
        guitar->SetStringCount(6);
        guitar->SetFretCount(19);
        const uint8_t tuning[] = {40, 45, 50, 55, 59, 64};
        for (int s = 0; s < 6; ++s) guitar->SetTuning(s, tuning[s]);
        FGuitar->Guitars.push_back(std::move(guitar));
        Chords().GuitarKind = static_cast<int>(FGuitar->Guitars.size()) - 1;
        return *FGuitar->Guitars.back();
    }
    // A frame of the guitar playing Code: start fret, rows, barre flags, marks (finger, row).
    static Guitars::TCvFrame& AddFrame(TCvGuitarDescription& Guitar, const std::vector<uint8_t>& Code, int Start,
                                       int Rows, const std::vector<std::pair<int, int>>& Marks, int BarreRow = -1)
    {
        Guitars::TCvFrame& f = *Guitar.AddFrame();
        f.SetChordSize(Code.size());
        std::copy(Code.begin(), Code.end(), f.ChordCode().begin());
        f.SetStartFret(static_cast<uint8_t>(Start));
        f.SetFretRowCount(static_cast<uint8_t>(Rows));
        if (BarreRow >= 0) f.SetFretFlag(BarreRow, 1);
        f.FitStrings(6);
        for (int s = 0; s < 6; ++s)
            f.SetStringMark(s,
                            Guitar.GetTuning(s) | Marks[static_cast<size_t>(s)].first << 8 |
                                Marks[static_cast<size_t>(s)].second << 16);
        return f;
    }
    std::vector<uint8_t> Code() { return Chords().BuildChordCode(); }
    std::unique_ptr<TFGuitar> FOwnGuitar;
};

const std::vector<std::pair<int, int>> CMajor = {{255, 0}, {3, 3}, {2, 2}, {0, 0}, {1, 1}, {0, 0}};

// The strip shows the frames whose whole code equals the palette's, as far as the screen takes them.
TEST_F(ChordStrip, TheFrameStripShowsTheFramesOfThePalettesChord)
{
    ChordsDocument(TFChords::amFrame);
    TCvGuitarDescription& guitar = Guitar();
    const std::vector<uint8_t> c = Code();
    const size_t size = TFChords::CodeSize(c);
    ASSERT_GE(size, 2u);
    std::vector<uint8_t> stated(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(size));
    Guitars::TCvFrame& first = AddFrame(guitar, stated, 0, 3, CMajor);
    std::vector<uint8_t> other = stated;
    other.back() ^= 0x40;
    AddFrame(guitar, other, 0, 3, CMajor);
    // A stored code cut short of what its counts state is no match (and is not read past).
    AddFrame(guitar, std::vector<uint8_t>(c.begin(), c.begin() + 2), 0, 3, CMajor);
    Guitars::TCvFrame& second = AddFrame(guitar, stated, 4, 4, CMajor, 0);
    Chords().RebuildButtons(1000);
    ASSERT_EQ(Chords().FrameButtons().size(), 2u);
    EXPECT_EQ(Chords().ButtonFrame(Chords().FrameButtons()[0]), &first);
    EXPECT_EQ(Chords().ButtonFrame(Chords().FrameButtons()[1]), &second);
    EXPECT_EQ(Chords().FrameButtons()[0]->geometry(), QRect(2, 0, 57, 56));
    EXPECT_EQ(Chords().FrameButtons()[1]->geometry(), QRect(60, 0, 57, 56));
    EXPECT_EQ(Chords().PFrames->geometry(), QRect(Chords().PFrames->x(), 4, 118, 56));
    EXPECT_FALSE(Chords().PChords->isVisibleTo(Chords().PClient));
    EXPECT_TRUE(Chords().PFrames->isVisibleTo(Chords().PClient));
    // No button starts at or beyond the limit; the pool is trimmed.
    QPointer<TECCharButton> trimmed = Chords().FrameButtons()[1];
    Chords().RebuildButtons(60);
    EXPECT_EQ(Chords().FrameButtons().size(), 1u);
    EXPECT_TRUE(trimmed.isNull());
    // Another chord: the strip follows at once.
    Chords().CBChordMinor->SetDown(true);
    Chords().CBChordNoteClick();
    EXPECT_TRUE(Chords().FrameButtons().empty());
    // Back in chord-symbol mode the user-chord strip shows.
    Chords().AdditionClick();
    EXPECT_TRUE(Chords().PChords->isVisibleTo(Chords().PClient));
    EXPECT_FALSE(Chords().PFrames->isVisibleTo(Chords().PClient));
}

// A frame button in quick input puts its frame in at the cursor; in multiple input the view click does.
TEST_F(ChordStrip, AFrameButtonEntersItsFrame)
{
    TFFileEditor& editor = ChordsDocument(TFChords::amFrame);
    TCvGuitarDescription& guitar = Guitar();
    const std::vector<uint8_t> c = Code();
    AddFrame(guitar, std::vector<uint8_t>(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c))), 2,
             4, CMajor, 1);
    Chords().RebuildButtons(1000);
    ASSERT_EQ(Chords().FrameButtons().size(), 1u);
    for (const int mode : {TFPalette::imQuick, TFPalette::imMultiple}) {
        SCOPED_TRACE(mode);
        editor.CvScore.RemoveChord(0);
        PaletteViews::TCursorFrame none;
        ASSERT_FALSE(PaletteViews::CursorFrame(editor.CvScore, none));
        Chords().ShowInputMode(mode);
        TECCharButton* b = Chords().FrameButtons()[0];
        b->SetDown(true);
        b->Click();
        if (mode == TFPalette::imQuick) {
            EXPECT_FALSE(b->Down());
        } else {
            EXPECT_TRUE(b->Down());
            EXPECT_FALSE(PaletteViews::CursorFrame(editor.CvScore, none));
            Chords().InsertChord();
        }
        PaletteViews::TCursorFrame f;
        ASSERT_TRUE(PaletteViews::CursorFrame(editor.CvScore, f));
        EXPECT_EQ(f.StartFret, 2);
        EXPECT_EQ(f.UsedFretCount, 4);
        EXPECT_EQ(f.FretCount, 19);
        EXPECT_EQ(f.StringCount, 6);
        EXPECT_EQ(f.FretFlags, (std::vector<uint8_t>{0, 1, 0, 0}));
        ASSERT_EQ(f.StringMarks.size(), 6u);
        EXPECT_EQ(f.StringMarks[1], (std::array<uint8_t, 3>{45, 3, 3}));
        EXPECT_EQ(f.StringMarks[0], (std::array<uint8_t, 3>{40, 255, 0}));
        const uint8_t* code = PaletteViews::CursorChordCode(editor.CvScore, true);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(code, code + TFChords::CodeSize(c)),
                  std::vector<uint8_t>(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c))));
    }
}

// A user chord stored on C entered with root A and flat down in chord-notes mode.
TEST_F(ChordStrip, AUserChordGoesInAsNotesOnThePalettesRoot)
{
    TFFileEditor& editor = ChordsDocument(TFChords::amNotes);
    auto chord = std::make_unique<TCvChordDescription>();
    chord->FileName = "triad";
    chord->Loaded = 1;
    for (const auto& [step, flat] : std::vector<std::pair<int, bool>>{{0, false}, {2, true}, {4, false}}) {
        auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, chord.get()));
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(5 * 16 + step));
        if (flat) CvEditor::CreateItem(ikAccidental, note)->PutU8(MarkBlock::Value, 1); // double flat
    }
    Chords().UserChords.push_back(std::move(chord));
    Chords().AdditionClick(); // to frame mode and round to notes mode: the strip is built
    Chords().AdditionClick();
    Chords().AdditionClick();
    ASSERT_EQ(Chords().AdditionMode(), TFChords::amNotes);
    Chords().RebuildButtons(1000);
    Chords().SetChordNote(5); // A
    Chords().CBChordBemol->SetDown(true);
    Chords().ShowInputMode(TFPalette::imQuick);
    TECCharButton* b = Chords().ChordButton(Chords().UserChords.front().get());
    ASSERT_NE(b, nullptr);
    b->SetDown(true);
    b->Click();
    const std::vector<PaletteViews::TCursorNote> notes = PaletteViews::CursorNotes(editor.CvScore);
    ASSERT_EQ(notes.size(), 3u);
    // A flat, C double flat (its own sign), E flat: five steps up, the last two in the octave above.
    EXPECT_EQ(notes[0].Step, 5);
    EXPECT_EQ(notes[1].Step, 0);
    EXPECT_EQ(notes[2].Step, 2);
    EXPECT_EQ(notes[1].Key - notes[0].Key, 2);
    EXPECT_EQ(notes[2].Key - notes[0].Key, 7);
    EXPECT_EQ(notes[0].Key % 12, 8);
    for (const auto& n : notes) EXPECT_EQ(n.Accidental, 50);
}

// The diagram popup starts from the current guitar; its changes set the frame at the cursor.
TEST_F(ChordStrip, TheDiagramPopupSetsTheFrameAtTheCursor)
{
    TFFileEditor& editor = ChordsDocument(TFChords::amFrame);
    Guitar();
    Chords().CBChordsButtonClick(Chords().CBUserFrame);
    TFUserFrame* popup = nullptr;
    for (QObject* child : Chords().children())
        if (auto* frame = dynamic_cast<TFUserFrame*>(child)) popup = frame;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->StringCount(), 6);
    EXPECT_EQ(popup->FretCount(), 19);
    EXPECT_EQ(popup->GetStringMark(5) & 0xFF, 64);
    popup->SetStartFret(3);
    Chords().ApplyUserFrame(popup);
    PaletteViews::TCursorFrame f;
    ASSERT_TRUE(PaletteViews::CursorFrame(editor.CvScore, f));
    EXPECT_EQ(f.StartFret, 3);
    EXPECT_EQ(f.StringCount, 6);
    // Filling the popup does not reach the score.
    Chords().FillingFrame = true;
    popup->SetStartFret(5);
    Chords().ApplyUserFrame(popup);
    Chords().FillingFrame = false;
    ASSERT_TRUE(PaletteViews::CursorFrame(editor.CvScore, f));
    EXPECT_EQ(f.StartFret, 3);
    popup->close();
}

// Save chord in frame mode: the frame editor shows the frame at the cursor;
// saved, the frame joins the current guitar's frames; cancelled, nothing.
TEST_F(ChordStrip, SaveChordInFrameModeAddsTheCursorsFrameToTheGuitar)
{
    TFFileEditor& editor = ChordsDocument(TFChords::amFrame);
    TCvGuitarDescription& guitar = Guitar();
    // Nothing at the cursor: no editor.
    {
        AppTest::TModalAnswers none;
        none.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
        Chords().CBSaveChordClick();
        QApplication::processEvents();
        EXPECT_EQ(none.Answered(), 0u);
    }
    Chords().CBChordsButtonClick(Chords().CBUserFrame);
    TFUserFrame* popup = nullptr;
    for (QObject* child : Chords().children())
        if (auto* frame = dynamic_cast<TFUserFrame*>(child)) popup = frame;
    ASSERT_NE(popup, nullptr);
    popup->SetStartFret(3);
    Chords().ApplyUserFrame(popup);
    popup->close();
    PaletteViews::TCursorFrame cursor;
    ASSERT_TRUE(PaletteViews::CursorFrame(editor.CvScore, cursor));
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        AppTest::TModalAnswers answers;
        int start = -1;
        answers.Add([&](QWidget* Modal) {
            auto* frameEditor = dynamic_cast<TFFrameEditor*>(Modal);
            ASSERT_NE(frameEditor, nullptr);
            start = frameEditor->StartFret();
            if (save)
                frameEditor->BBSave->click();
            else
                frameEditor->reject();
        });
        Chords().CBSaveChordClick();
        EXPECT_EQ(answers.Answered(), 1u);
        EXPECT_EQ(start, 3);
        ASSERT_EQ(guitar.FrameCount(), save ? 1 : 0);
    }
    EXPECT_EQ(guitar.GetFrame(0)->StartFret(), 3);
    Guitars::TStringMark mark{};
    guitar.GetFrame(0)->GetStringMark(5, mark);
    EXPECT_EQ(mark[0], 64); // the open string's pitch
}

// A frame button's face: grid, nut, finger texts and marks, a barre across.
TEST_F(ChordStrip, FrameButtonsShowTheirFrames)
{
    ChordsDocument(TFChords::amFrame);
    TCvGuitarDescription& guitar = Guitar();
    const std::vector<uint8_t> c = Code();
    const std::vector<uint8_t> stated(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c)));
    AddFrame(guitar, stated, 0, 4, CMajor);
    AddFrame(guitar, stated, 4, 4, {{1, 1}, {1, 1}, {3, 3}, {4, 3}, {1, 1}, {1, 1}}, 0);
    Chords().RebuildButtons(1000);
    ASSERT_EQ(Chords().FrameButtons().size(), 2u);
    Chords().FrameButtons()[1]->SetDown(true);
    Main->resize(1100, 700);
    Main->show();
    Main->SetToolsHeight(140);
    QApplication::processEvents();
    const QImage picture = Chords().PClient->grab().toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "chords-frame-strip.png").string())));
    auto dark = [&](int B, int X, int Y) {
        const QPoint p = Chords().FrameButtons()[static_cast<size_t>(B)]->mapTo(Chords().PClient, QPoint(X, Y));
        return picture.pixelColor(p).lightness() < 100;
    };
    // Button 0 (57 x 56): 6 strings 30 wide from x 13, 4 rows 24 high from y 16.
    EXPECT_TRUE(dark(0, 13, 20)) << "first string";
    EXPECT_TRUE(dark(0, 43, 20)) << "last string";
    EXPECT_TRUE(dark(0, 20, 16)) << "top fret line";
    EXPECT_TRUE(dark(0, 20, 14)) << "the nut";
    EXPECT_FALSE(dark(0, 20, 12)) << "nothing above the nut";
    EXPECT_TRUE(dark(0, 19, 33)) << "finger 3 on the second string, third row";
    // Button 1: the barre on the first row runs across all strings; no nut.
    EXPECT_TRUE(dark(1, 12, 20));
    EXPECT_TRUE(dark(1, 28, 20));
    EXPECT_TRUE(dark(1, 44, 20));
    EXPECT_FALSE(dark(1, 28, 13)) << "no nut above a frame from fret 5";
}

// The guitar-kind button shows the current kind's strings and opens the kind
// popup without display styles; the choice makes the kind the strip's.
TEST_F(ChordStrip, TheGuitarKindButtonChoosesTheStripsGuitar)
{
    ChordsDocument(TFChords::amFrame);
    const std::vector<uint8_t> c = Code();
    const std::vector<uint8_t> stated(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c)));
    TCvGuitarDescription& six = Guitar();
    six.Name = "Six";
    Guitars::TCvFrame& sixFrame = AddFrame(six, stated, 0, 3, CMajor);
    TCvGuitarDescription& four = Guitar();
    four.Name = "Four";
    four.SetStringCount(4);
    Guitars::TCvFrame& fourFrame = AddFrame(four, stated, 2, 3, CMajor);
    Chords().RebuildButtons(1000);
    Main->resize(1100, 700);
    Main->show();
    Main->SetToolsHeight(140);
    QApplication::processEvents();
    auto* button = Chords().PClient->findChild<QWidget*>("CBGuitarKind");
    ASSERT_NE(button, nullptr);
    // The face: a grey line per string of the current kind, inset 4 pixels.
    auto lines = [&] {
        const QImage face = button->grab().toImage();
        int count = 0;
        for (int y = 1; y < face.height() - 1; ++y)
            if (face.pixelColor(6, y) == QColor(0x80, 0x80, 0x80) && face.pixelColor(6, y - 1) != face.pixelColor(6, y))
                ++count;
        EXPECT_NE(face.pixelColor(2, face.height() / 2), QColor(0x80, 0x80, 0x80)) << "inset";
        return count;
    };
    EXPECT_EQ(lines(), 4);
    struct {
        int Row;
        int Strings;
        Guitars::TCvFrame* Frame;
    } rows[] = {{0, 6, &sixFrame}, {1, 4, &fourFrame}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Row);
        PaletteTest::Click(*Chords().PClient, "CBGuitarKind");
        QApplication::processEvents();
        TFGuitarName* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && dynamic_cast<TFGuitarName*>(w)) popup = static_cast<TFGuitarName*>(w);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->LBGuitars->count(), 2);
        EXPECT_EQ(popup->Guitar(), Chords().GuitarKind);
        EXPECT_FALSE(popup->CBLeftTop->isVisible());
        popup->LBGuitars->setCurrentRow(r.Row);
        popup->ListClick();
        EXPECT_EQ(Chords().GuitarKind, r.Row);
        EXPECT_EQ(ProgramSettings()->ReadInteger("Chords", "GuitarKind", -1), r.Row);
        ASSERT_EQ(Chords().FrameButtons().size(), 1u);
        EXPECT_EQ(Chords().ButtonFrame(Chords().FrameButtons()[0]), r.Frame);
        QApplication::processEvents();
        EXPECT_EQ(lines(), r.Strings);
    }
    ASSERT_TRUE(Chords().PClient->grab().toImage().save(
        QString::fromStdString((DialogTest::OutputFolder() / "chords-guitar-kind.png").string())));
}

// Deleting a frame the strip shows, or its guitar, in the guitar list: the
// strip lets go of it at once, so repainting and clicking it touch no freed frame.
TEST_F(ChordStrip, TheStripFollowsTheGuitarListsDeletions)
{
    TFFileEditor& editor = ChordsDocument(TFChords::amFrame);
    TCvGuitarDescription& guitar = Guitar();
    const std::vector<uint8_t> c = Code();
    const std::vector<uint8_t> stated(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c)));
    AddFrame(guitar, stated, 0, 3, CMajor);
    Guitars::TCvFrame& kept = AddFrame(guitar, stated, 4, 4, CMajor, 0);
    Chords().ShowInputMode(TFPalette::imQuick);
    Chords().RebuildButtons(1000);
    ASSERT_EQ(Chords().FrameButtons().size(), 2u);
    auto paintAndClick = [&] {
        for (TECCharButton* b : Chords().FrameButtons()) {
            EXPECT_FALSE(b->grab().isNull());
            b->Click();
        }
    };
    TFGuitarList list;
    list.LVGuitars->setCurrentItem(list.LVGuitars->topLevelItem(Chords().GuitarKind));
    ASSERT_EQ(list.Guitar(), &guitar);
    list.LVChords->setCurrentItem(list.LVChords->topLevelItem(0));
    AppTest::TModalAnswers answers;
    answers.Add(answers.Click("Yes"));
    list.SBDeleteChordClick();
    ASSERT_EQ(guitar.FrameCount(), 1);
    ASSERT_EQ(Chords().FrameButtons().size(), 1u);
    EXPECT_EQ(Chords().ButtonFrame(Chords().FrameButtons()[0]), &kept);
    paintAndClick();
    PaletteViews::TCursorFrame cursor;
    ASSERT_TRUE(PaletteViews::CursorFrame(editor.CvScore, cursor));
    EXPECT_EQ(cursor.StartFret, 4) << "the frame left is the one entered";

    // The guitar goes with its frames; without a current guitar the user chords show.
    answers.Add(answers.Click("Yes"));
    list.BBDeleteClick();
    EXPECT_EQ(answers.Answered(), 2u);
    EXPECT_EQ(Chords().CurrentGuitar(), nullptr);
    EXPECT_TRUE(Chords().FrameButtons().empty());
    paintAndClick();
    EXPECT_TRUE(Chords().PChords->isVisibleTo(Chords().PClient));
    EXPECT_FALSE(Chords().PFrames->isVisibleTo(Chords().PClient));
}

// In frame mode with no current guitar the strip shows the user chords.
TEST_F(ChordStrip, FrameModeWithoutAGuitarShowsTheUserChords)
{
    ChordsDocument(TFChords::amFrame);
    Chords().GuitarKind = FGuitar ? static_cast<int>(FGuitar->Guitars.size()) : 0;
    ASSERT_EQ(Chords().CurrentGuitar(), nullptr);
    auto chord = std::make_unique<TCvChordDescription>();
    chord->FileName = "mine";
    chord->Loaded = 1;
    const TCvChordDescription* mine = chord.get();
    Chords().UserChords.insert(Chords().UserChords.begin(), std::move(chord));
    Chords().RebuildButtons(1000);
    TECCharButton* button = Chords().ChordButton(mine);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(0, 0, 57, 18));
    EXPECT_TRUE(Chords().PChords->isVisibleTo(Chords().PClient));
    EXPECT_FALSE(Chords().PFrames->isVisibleTo(Chords().PClient));
    // A guitar chosen again: its frames show.
    TCvGuitarDescription& guitar = Guitar();
    const std::vector<uint8_t> c = Code();
    AddFrame(guitar, std::vector<uint8_t>(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(c))), 0,
             3, CMajor);
    Chords().RebuildButtons(1000);
    EXPECT_EQ(Chords().FrameButtons().size(), 1u);
    EXPECT_TRUE(Chords().PFrames->isVisibleTo(Chords().PClient));
    EXPECT_FALSE(Chords().PChords->isVisibleTo(Chords().PClient));
}

} // namespace

} // namespace ChordStripTestCases
