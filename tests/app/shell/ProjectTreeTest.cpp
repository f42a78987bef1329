// The document window's project tree: rows kept in step with the score,
// captions, cell edits, selection and the cursor, mute clicks, drag and drop.

#include "app/palettes/PaletteTestSupport.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECPropertyView.h"
#include "controls/ImageList.h"
#include "dialogs/ExportDialogs.h"
#include "ModalAnswer.h"
#include "palettes/ChooseTembr.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/TimbreNames.h"
#include "score/model/Voice.h"
#include "services/MessageBlock.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"
#include "ViewCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <filesystem>

#include <gtest/gtest.h>

namespace ProjectTreeTestCases {

namespace {

const std::filesystem::path Output = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app";

// A document with a corpus score; skipped without the corpus.
std::filesystem::path CorpusScore(const char* Name) { return CvTest::CorpusFolder() / "musicxml" / Name; }

// The text of a node's data column.
std::string Cell(const TECPropertyNode* Node, int Column) { return Node->GetValue(Column).AsString(); }

// Types Text into a data column of a node as the in-place editor does.
void Type(TFFileEditor& Window, TECPropertyNode* Node, int Column, const std::string& Text)
{
    Window.PVTracks->SetEditText(Column + 1, Node->RowIndex() + Window.PVTracks->FixedRows(), Text);
}

// Every section, part, staff and voice has its row under its owner's row, at its index.
void ExpectTreeMatchesScore(TFFileEditor& Window)
{
    TCvScore& score = Window.CvScore;
    const std::string staffWord = Window.FLFileEditor->GetMessage(44), voiceWord = Window.FLFileEditor->GetMessage(45);
    ASSERT_EQ(Window.PVTracks->GetNodeCount(), score.PieceCount());
    for (int p = 0; p < score.PieceCount(); ++p) {
        TCvPiece* piece = score.GetPiece(p);
        TECPropertyNode* pieceNode = Window.TreeNodeOf(piece);
        ASSERT_NE(pieceNode, nullptr);
        EXPECT_EQ(pieceNode->GetIndex(), p);
        ASSERT_EQ(pieceNode->GetCount(), piece->PartCount());
        for (int i = 0; i < piece->PartCount(); ++i) {
            TCvPart* part = piece->GetPart(i);
            TECPropertyNode* partNode = pieceNode->GetItem(i);
            ASSERT_EQ(partNode, Window.TreeNodeOf(part));
            ASSERT_EQ(partNode->GetCount(), part->StaffCount());
            for (int s = 0; s < part->StaffCount(); ++s) {
                TCvStaff* staff = part->GetStaff(s);
                TECPropertyNode* staffNode = partNode->GetItem(s);
                ASSERT_EQ(staffNode, Window.TreeNodeOf(staff));
                EXPECT_EQ(staffNode->Caption(), staffWord + std::to_string(s + 1));
                ASSERT_EQ(staffNode->GetCount(), staff->VoiceCount());
                for (int v = 0; v < staff->VoiceCount(); ++v) {
                    EXPECT_EQ(staffNode->GetItem(v)->Data(), staff->GetVoice(v));
                    EXPECT_EQ(staffNode->GetItem(v)->Caption(), voiceWord + std::to_string(v + 1));
                }
            }
        }
    }
}

TEST(ProjectTree, TypedValuesAreReadWithinTheirRange)
{
    const struct {
        const char* Text;
        int Value; // -1 ignored, -2 raises
    } cases[] = {{"", -1},     {"-", 255}, {"--", 255}, {"0", 0},    {"64", 64},  {"127", 127}, {"128", 127},
                 {"300", 127}, {"-5", 0},  {"+7", 7},   {"abc", -2}, {"12a", -2}, {"+", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        if (c.Value == -2) {
            EXPECT_THROW(TFFileEditor::TreeValueOf(c.Text), Exception);
            continue;
        }
        const std::optional<uint8_t> value = TFFileEditor::TreeValueOf(c.Text);
        EXPECT_EQ(value.has_value(), c.Value >= 0);
        if (value) EXPECT_EQ(*value, c.Value);
    }
    EXPECT_EQ(TFFileEditor::TreeValueText(255), "--");
    EXPECT_EQ(TFFileEditor::TreeValueText(64), "64");
}

// A new document's score starts from the form's defaults; the part view
// leaves the separated sections out of the tree, the composition view shows them.
TEST(ProjectTree, ThePartViewHidesSeparatedSections)
{
    TFFileEditor window;
    EXPECT_EQ(window.CvScore.MaxUndo, 32);
    EXPECT_EQ(window.CvScore.Align(), 11);
    EXPECT_FALSE(window.Modified());
    TCvScore& score = window.CvScore;
    ASSERT_NE(score.InsertPiece(), nullptr);
    ASSERT_NE(score.InsertPiece(), nullptr);
    score.GetPiece(1)->SetSeparatedStaves(1);
    window.CBPartClick();
    EXPECT_EQ(score.ViewStyle(), vsPart);
    EXPECT_TRUE(window.TreeNodeOf(score.GetPiece(0))->Visible());
    EXPECT_FALSE(window.TreeNodeOf(score.GetPiece(1))->Visible());
    window.CBPieceClick();
    EXPECT_EQ(score.ViewStyle(), vsComposition);
    EXPECT_TRUE(window.TreeNodeOf(score.GetPiece(1))->Visible());
}

// A corpus score's rows, and rows that follow adding, moving and deleting.
TEST(ProjectTree, RowsFollowTheScore)
{
    const auto path = CorpusScore("43a-PianoStaff.xml");
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.resize(900, 500);
    window.SetFileName(path.string());
    ExpectTreeMatchesScore(window);
    TCvScore& score = window.CvScore;
    TECPropertyNode* pieceNode = window.TreeNodeOf(score.GetPiece(0));
    EXPECT_FALSE(pieceNode->Expanded());
    EXPECT_EQ(pieceNode->Caption(), window.FLFileEditor->GetMessage(42) + "1");
    EXPECT_FALSE(pieceNode->GetCellVisible(1));
    // A piece and a staff come in, the staves swap, the staff goes again.
    ASSERT_NE(score.InsertStaff(), nullptr);
    ASSERT_NE(score.InsertPiece(), nullptr);
    ExpectTreeMatchesScore(window);
    score.Undo(1);
    ExpectTreeMatchesScore(window);
    AppTest::MoveViewCursor(window, 0, 0);
    score.MoveStaff(1);
    ExpectTreeMatchesScore(window);
    score.Undo(2);
    ExpectTreeMatchesScore(window);
    ASSERT_EQ(score.GetPiece(0)->GetPart(0)->StaffCount(), 2);
    // The picture of the window with its tree.
    pieceNode->SetExpanded(true);
    window.show();
    QApplication::processEvents();
    std::filesystem::create_directories(Output);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((Output / "project-tree.png").string())));
}

// A nameless part on channel 9 is "Drums" when added and its instrument's
// name after a change; a named one shows its name; the values show 255 as "--".
TEST(ProjectTree, PartCaptionsAndValues)
{
    TFFileEditor window;
    TCvScore& score = window.CvScore;
    ASSERT_NE(score.InsertPiece(), nullptr);
    TCvPiece* piece = score.GetPiece(0);
    const struct {
        const char* Name;
        int Channel, Program;
        const char* Added;
        const char* Changed;
    } cases[] = {{"", 9, 0, "Drums", "Acoustic Grand Piano"},
                 {"", 3, 40, "Violin", "Violin"},
                 {"Lead", 9, 0, "Lead", "Lead"},
                 {"Fl\xF6te", 3, 73, "Fl\u00f6te", "Fl\u00f6te"}, // the score's 8-bit text, shown as such
                 {"", 9, 255, "Drums", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Added);
        // A part with these settings comes back into the piece by an undo.
        TCvPart* made = score.InsertPart();
        ASSERT_NE(made, nullptr);
        const int index = made->Index;
        made->SetName(c.Name);
        made->SetChannel(static_cast<uint8_t>(c.Channel));
        made->SetInstrument(static_cast<uint8_t>(c.Program));
        made->SetVolume(255);
        score.DeletePart();
        ASSERT_EQ(piece->PartCount(), index);
        score.Undo(1);
        ASSERT_EQ(piece->PartCount(), index + 1);
        TCvPart* part = piece->GetPart(index);
        TECPropertyNode* node = window.TreeNodeOf(part);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Caption(), c.Added);
        EXPECT_EQ(node->GetCount(), part->StaffCount());
        EXPECT_EQ(Cell(node, 3), "--");
        EXPECT_EQ(Cell(node, 1), std::to_string(c.Channel));
        part->SetVolume(90);
        EXPECT_EQ(node->Caption(), c.Changed);
        EXPECT_EQ(Cell(node, 3), "90");
    }
}

// Typed cells: "-" and "--" set 255, numbers are clamped to 0..127, an
// empty text is ignored and a text that is no number changes nothing.
TEST(ProjectTree, EditedCellsSetThePartAndTheVoice)
{
    TFFileEditor window;
    TCvScore& score = window.CvScore;
    ASSERT_NE(score.InsertPiece(), nullptr);
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    TCvVoice* voice = part->GetStaff(0)->GetVoice(0);
    TECPropertyNode* partNode = window.TreeNodeOf(part);
    TECPropertyNode* voiceNode = window.TreeNodeOf(voice);
    window.TreeNodeOf(score.GetPiece(0))->SetExpanded(true);
    ASSERT_NE(partNode, nullptr);
    ASSERT_NE(voiceNode, nullptr);
    part->SetPan(64);
    const struct {
        int Column;
        const char* Text;
        int Stored;
        const char* Shown;
    } cases[] = {{3, "-", 255, "--"},  {3, "100", 100, "100"}, {3, "500", 127, "127"}, {3, "", 127, ""},
                 {3, "x1", 127, "x1"}, {4, "--", 255, "--"},   {4, "-3", 0, "0"},      {0, "--", 255, "--"},
                 {0, "41", 41, "41"},  {1, "12", 12, "12"},    {1, "99", 15, "15"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Column) + " " + c.Text);
        Type(window, partNode, c.Column, c.Text);
        const int stored = c.Column == 0 ? part->Instrument()
            : c.Column == 1              ? part->Channel()
            : c.Column == 3              ? part->Volume()
                                         : part->Pan();
        EXPECT_EQ(stored, c.Stored);
        EXPECT_EQ(Cell(partNode, c.Column), c.Shown);
    }
    // A voice without an instrument shows "--" and hides channel, volume and pan.
    Type(window, voiceNode, 0, "20");
    EXPECT_EQ(voice->Instrument(), 20);
    for (int c : {2, 4, 5}) EXPECT_TRUE(voiceNode->GetCellVisible(c));
    Type(window, voiceNode, 0, "-");
    EXPECT_EQ(voice->Instrument(), 255);
    EXPECT_EQ(Cell(voiceNode, 0), "--");
    for (int c : {2, 4, 5}) EXPECT_FALSE(voiceNode->GetCellVisible(c));
    EXPECT_TRUE(voiceNode->GetCellVisible(1));
    // Mute of a staff.
    TECPropertyNode* staffNode = window.TreeNodeOf(part->GetStaff(0));
    staffNode->SetValue(2, true);
    EXPECT_TRUE(part->GetStaff(0)->Mute());
}

// Keys typed into a cell's editor reach the part, as the user types them.
TEST(ProjectTree, KeysTypedIntoACellSetThePart)
{
    TFFileEditor window;
    window.resize(900, 500);
    TCvScore& score = window.CvScore;
    ASSERT_NE(score.InsertPiece(), nullptr);
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    part->SetVolume(255);
    part->SetPan(255);
    window.TreeNodeOf(score.GetPiece(0))->SetExpanded(true);
    const int row = window.TreeNodeOf(part)->RowIndex() + window.PVTracks->FixedRows();
    window.show();
    QApplication::processEvents();
    const struct {
        int Column; // grid column
        const char* Keys;
        int Volume, Pan;
    } cases[] = {{4, "200", 127, 255}, {4, "64", 64, 255}, {5, "-", 64, 255}, {5, "3x1", 64, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Keys) + " in column " + std::to_string(c.Column));
        window.PVTracks->setFocus();
        window.PVTracks->FocusCell(c.Column, row);
        QApplication::processEvents();
        QLineEdit* editor = window.PVTracks->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        editor->selectAll();
        for (const char* k = c.Keys; *k; ++k) {
            const QString text = QString(QChar(*k));
            QKeyEvent press(QEvent::KeyPress, QKeySequence(text)[0].key(), Qt::NoModifier, text);
            QApplication::sendEvent(editor, &press);
        }
        EXPECT_EQ(part->Volume(), c.Volume);
        EXPECT_EQ(part->Pan(), c.Pan);
    }
}

// The ellipsis buttons: the volume dialog stands under its cell, shows the
// cell's value and each value it reports reaches the part through the cell
// (no value: "--"); the instrument dialog offers "none" for a voice, which
// hides the voice's channel, volume and pan.
TEST(ProjectTree, EllipsisButtonsOpenTheirDialogs)
{
    TFFileEditor window;
    window.resize(900, 500);
    TCvScore& score = window.CvScore;
    ASSERT_NE(score.InsertPiece(), nullptr);
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    TCvVoice* voice = part->GetStaff(0)->GetVoice(0);
    part->SetVolume(40);
    window.TreeNodeOf(score.GetPiece(0))->SetExpanded(true);
    window.show();
    QApplication::processEvents();
    const int partRow = window.TreeNodeOf(part)->RowIndex() + window.PVTracks->FixedRows();
    window.PVTracks->FocusCell(4, partRow);
    window.PVTracks->SelectNode(window.TreeNodeOf(part));
    window.PVTracks->FocusCell(4, partRow);
    ASSERT_EQ(window.PVTracks->GetCurrentNode(), window.TreeNodeOf(part));
    window.PVTracksEditButtonClick();
    QApplication::processEvents();
    TFVolumeBalance* balance = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<TFVolumeBalance*>(child)) balance = found;
    ASSERT_NE(balance, nullptr);
    EXPECT_TRUE(balance->isVisible());
    EXPECT_FALSE(balance->isModal());
    EXPECT_EQ(balance->GetValue(), 40);
    const TRect cell = window.PVTracks->CellRect(4, partRow);
    const QPoint corner = window.PVTracks->viewport()->mapToGlobal(QPoint(cell.Right, cell.Bottom));
    EXPECT_EQ(balance->x() + balance->width(), corner.x());
    EXPECT_EQ(balance->y(), corner.y());
    balance->TBValue->setValue(90);
    EXPECT_EQ(part->Volume(), 90);
    EXPECT_EQ(Cell(window.TreeNodeOf(part), 3), "90");
    balance->CBLock->click();
    EXPECT_EQ(part->Volume(), 255);
    EXPECT_EQ(Cell(window.TreeNodeOf(part), 3), "--");
    balance->close();
    QApplication::processEvents();

    // A voice's instrument: "none" is offered and hides channel, volume and pan.
    voice->SetInstrument(20);
    TECPropertyNode* voiceNode = window.TreeNodeOf(voice);
    window.TreeNodeOf(part)->SetExpanded(true);
    window.TreeNodeOf(part->GetStaff(0))->SetExpanded(true);
    for (int c : {2, 4, 5}) ASSERT_TRUE(voiceNode->GetCellVisible(c));
    const int voiceRow = voiceNode->RowIndex() + window.PVTracks->FixedRows();
    window.PVTracks->SelectNode(voiceNode);
    window.PVTracks->FocusCell(1, voiceRow);
    ASSERT_EQ(window.PVTracks->GetCurrentNode(), voiceNode);
    TModalAnswers answers;
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFChooseTembr*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetProgram(), 20);
        dialog->SetProgram(-1);
        dialog->accept();
    });
    window.PVTracksEditButtonClick();
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_EQ(voice->Instrument(), 255);
    EXPECT_EQ(Cell(voiceNode, 0), "--");
    for (int c : {2, 4, 5}) EXPECT_FALSE(voiceNode->GetCellVisible(c));
}

// The rows and column headers show the program's pictures of the score's
// structure and of the MIDI settings.
class ProjectTreePictures : public PaletteTest::TPaletteFixture {};

TEST_F(ProjectTreePictures, RowsAndHeadersShowTheirPictures)
{
    TCustomImageList* images = Main->ILProgram;
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->Count(), 35);
    auto inked = [](const QImage& Image) {
        int count = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) count += qAlpha(Image.pixel(x, y)) > 128;
        return count;
    };
    for (int i = 23; i <= 34; ++i) {
        SCOPED_TRACE(i);
        if (i >= 31 && i <= 33)
            EXPECT_EQ(inked(images->Image(i)), 0);
        else
            EXPECT_GT(inked(images->Image(i)), 12);
    }
    // No two pictures alike.
    for (int a : {23, 24, 25, 26, 27, 28, 29, 30, 34})
        for (int b : {23, 24, 25, 26, 27, 28, 29, 30, 34})
            if (a < b) EXPECT_NE(images->Image(a), images->Image(b)) << a << " " << b;

    TFFileEditor& editor = NewDocument();
    TCvScore& score = editor.CvScore;
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    EXPECT_EQ(editor.PVTracks->Images(), images);
    EXPECT_EQ(editor.TreeNodeOf(score.GetPiece(0))->ImageIndex(), 23);
    EXPECT_EQ(editor.TreeNodeOf(part)->ImageIndex(), 24);
    EXPECT_EQ(editor.TreeNodeOf(part->GetStaff(0))->ImageIndex(), 25);
    EXPECT_EQ(editor.TreeNodeOf(part->GetStaff(0)->GetVoice(0))->ImageIndex(), 34);
    std::vector<int> headers;
    for (int c = 0; c < editor.PVTracks->Columns().Count(); ++c)
        headers.push_back(editor.PVTracks->Columns().Items(c)->ImageIndex());
    EXPECT_EQ(headers, (std::vector<int>{-1, 26, 27, 28, 29, 30}));
    // The tree as the user sees it, widened so that the headers show whole.
    editor.TreeNodeOf(score.GetPiece(0))->SetExpanded(true);
    Main->resize(1000, 700);
    Main->show();
    editor.SetLeftWidth(330);
    QApplication::processEvents();
    const QImage tree = editor.PVTracks->grab().toImage();
    std::filesystem::create_directories(Output);
    EXPECT_TRUE(tree.save(QString::fromStdString((Output / "project-tree-pictures.png").string())));
    // Each row's and header's picture is drawn in its cell: the pictures' ink colour shows there.
    auto pictureInk = [&](int Col, int Row) {
        const TRect cell = editor.PVTracks->CellRect(Col, Row);
        int count = 0;
        for (int y = cell.Top; y < cell.Bottom && y < tree.height(); ++y)
            for (int x = cell.Left; x < cell.Right && x < tree.width(); ++x)
                count += tree.pixelColor(x, y) == QColor(40, 40, 90);
        return count;
    };
    for (TObject* object : std::vector<TObject*>{score.GetPiece(0), part, part->GetStaff(0)})
        EXPECT_GT(pictureInk(0, editor.TreeNodeOf(object)->RowIndex() + 1), 4);
    for (int c = 1; c <= 5; ++c) EXPECT_GT(pictureInk(c, 0), 2) << c;
}

// Two clicks on the Mute header mute, then unmute every row; selecting a row
// moves the cursor, a voice on two staves has a row under each.
TEST(ProjectTree, MuteHeaderSelectionAndVoicesOnTwoStaves)
{
    const auto path = CorpusScore("43a-PianoStaff.xml");
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.resize(900, 500);
    window.show();
    window.SetFileName(path.string());
    TCvScore& score = window.CvScore;
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    window.TreeNodeOf(score.GetPiece(0))->SetExpanded(true);
    const TRect header = window.PVTracks->CellRect(3, 0);
    ASSERT_FALSE(header.IsEmpty());
    auto all = [&](bool Mute) {
        return part->Mute() == Mute && part->GetStaff(0)->Mute() == Mute && part->GetStaff(1)->Mute() == Mute &&
            part->GetStaff(0)->GetVoice(0)->Mute() == Mute;
    };
    window.PVTracksMouseDown(Qt::LeftButton, {}, header.Left + 2, header.Top + 2);
    EXPECT_TRUE(all(true));
    window.PVTracksMouseDown(Qt::LeftButton, {}, header.Left + 2, header.Top + 2);
    EXPECT_TRUE(all(false));

    // The first staff's voice also on the second staff.
    TCvVoice* voice = part->GetStaff(0)->GetVoice(0);
    voice->SetTwoStaves(true);
    ASSERT_EQ(voice->SecondStaff(), part->GetStaff(1));
    TECPropertyNode* second = window.TreeNodeOf(voice, part->GetStaff(1));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, window.TreeNodeOf(voice));
    EXPECT_EQ(second->Parent(), window.TreeNodeOf(part->GetStaff(1)));
    EXPECT_FALSE(second->GetCellVisible(1));
    window.PVTracks->SelectNode(second);
    EXPECT_EQ(score.ActiveStaff(), part->GetStaff(1));
    EXPECT_EQ(window.SelectedRow(), second->RowIndex() + 1);
    window.PVTracks->SelectNode(window.TreeNodeOf(voice));
    EXPECT_EQ(score.ActiveStaff(), part->GetStaff(0));
    // The cursor moving in the view selects the row of the voice.
    AppTest::MoveViewCursor(window, 1, 0);
    EXPECT_EQ(window.PVTracks->GetSelectedNode(), window.TreeNodeOf(score.ActiveVoice(), score.ActiveStaff()));
    voice->SetTwoStaves(false);
    EXPECT_EQ(window.TreeNodeOf(voice, part->GetStaff(1)), nullptr);
}

// Dragging: the only part is refused; a staff onto the other staff asks and
// moves on Yes only; Solo mutes everything but the cursor's rows.
TEST(ProjectTree, DragAndDropAndSolo)
{
    const auto path = CorpusScore("43a-PianoStaff.xml");
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.resize(900, 500);
    window.show();
    window.SetFileName(path.string());
    TCvScore& score = window.CvScore;
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    TCvStaff* first = part->GetStaff(0);
    TCvStaff* second = part->GetStaff(1);
    window.PVTracks->SelectNode(window.TreeNodeOf(part));
    const int pieceRow = window.TreeNodeOf(score.GetPiece(0))->RowIndex() + 1;
    EXPECT_FALSE(window.PVTracksDragOver(pieceRow));
    EXPECT_FALSE(window.PVTracksDragOver(0));
    window.PVTracks->SelectNode(window.TreeNodeOf(first));
    const int secondRow = window.TreeNodeOf(second)->RowIndex() + 1;
    const int partRow = window.TreeNodeOf(part)->RowIndex() + 1;
    EXPECT_TRUE(window.PVTracksDragOver(secondRow));
    EXPECT_TRUE(window.PVTracksDragOver(partRow));
    EXPECT_FALSE(window.PVTracksDragOver(pieceRow));
    {
        TModalAnswers answers;
        answers.Add([](QWidget* Modal) {
            for (QPushButton* b : Modal->findChildren<QPushButton*>())
                if (b->text().contains("No")) b->click();
        });
        window.PVTracksDragDrop(secondRow);
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_EQ(part->GetStaff(0), first);
    }
    {
        TModalAnswers answers;
        answers.Add([](QWidget* Modal) {
            for (QPushButton* b : Modal->findChildren<QPushButton*>())
                if (b->text().contains("Yes")) b->click();
        });
        window.PVTracksDragDrop(secondRow);
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_EQ(part->GetStaff(0), second);
        EXPECT_EQ(part->GetStaff(1), first);
    }
    ExpectTreeMatchesScore(window);

    // Solo on the first staff's voice.
    AppTest::MoveViewCursor(window, 0, 0);
    window.Action("ASolo")->Execute();
    EXPECT_FALSE(part->Mute());
    EXPECT_FALSE(score.ActiveStaff()->Mute());
    EXPECT_FALSE(score.ActiveVoice()->Mute());
    EXPECT_TRUE(part->GetStaff(1)->Mute());
    EXPECT_EQ(Cell(window.TreeNodeOf(part), 2), "False");
}

} // namespace

} // namespace ProjectTreeTestCases
