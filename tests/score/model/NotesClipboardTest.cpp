/*
 * Checks how sections, measures and notes travel through the clipboard. A section copy goes from
 * the view into a memory stream and from there into the clipboard; a paste takes the same road
 * back, and the view puts the piece into its score. The round trip runs on an in-memory backend
 * that the clipboard object and the format queries share, so it has to be installed before the
 * first query.
 */
#include "score/model/NotesClipboard.h"
#include "platform/Stream.h"

#include "score/render/Window.h"
#include "ScoreFileSamples.h"

#include <gtest/gtest.h>

namespace NotesClipboardTestCases {

namespace {

std::vector<uint8_t> PieceBytes(const TCvPiece& piece)
{
    TMemoryStream s;
    piece.SaveToStream(s);
    return s.TakeBytes();
}

void CopySection(TCvNotesClipboard& Clipboard, TCvWindow& View)
{
    TMemoryStream s;
    View.WriteSectionClipboard(s);
    Clipboard.CopySection(s);
}

// False when the clipboard holds no section.
bool PasteSection(TCvNotesClipboard& Clipboard, TCvWindow& View)
{
    TMemoryStream s;
    if (!Clipboard.ReadSection(s)) return false;
    View.ReadSectionClipboard(s);
    return true;
}

} // namespace

TEST(NotesClipboard, InitializeInstallsTheClipboardClassAndFinalizeRestores)
{
    TClipboard* before = Clipboard();
    CvEditor::Initialize();
    EXPECT_NE(dynamic_cast<TCvNotesClipboard*>(Clipboard()), nullptr);
    EXPECT_EQ(ClipboardFormatName(CvEditor::NotesFormat()), "CvNotes");
    EXPECT_EQ(ClipboardFormatName(CvEditor::MeasuresFormat()), "CvMeasres");
    EXPECT_EQ(ClipboardFormatName(CvEditor::SectionFormat()), "CvSection");
    CvEditor::Finalize();
    EXPECT_EQ(Clipboard(), before);
}

TEST(NotesClipboard, SectionRoundTripAndEmptyFormats)
{
    TMemoryClipboardBackend backend;
    // The backend lives in this stack frame, so the previous one is kept here and put back at the
    // end; otherwise later clipboard calls would reach a destroyed object.
    TClipboardBackend* previous = SetClipboardBackend(&backend);
    TCvNotesClipboard clipboard;
    TCvScore score;
    FileSample::BuildScore(score);
    TCvWindow view;
    view.SetScore(&score);
    view.FCursorPiece = 1;

    EXPECT_FALSE(CvRoutins::HasSectionFormat());
    CopySection(clipboard, view);
    EXPECT_TRUE(CvRoutins::HasSectionFormat());
    EXPECT_FALSE(CvRoutins::HasNotesFormat());
    std::vector<uint8_t> data;
    ASSERT_TRUE(clipboard.GetBuffer(CvEditor::SectionFormat(), data));
    EXPECT_EQ(data, PieceBytes(*score.GetPiece(1)));

    int changed = 0;
    // Counts only notifications sent by the view, so one paste has to report itself exactly once.
    score.OnChanged = [&](TObject* sender) { changed += sender == &view; };
    EXPECT_TRUE(PasteSection(clipboard, view));
    ASSERT_EQ(score.PieceCount(), 3);
    // The original and its copy stand side by side as pieces 1 and 2.
    EXPECT_EQ(PieceBytes(*score.GetPiece(2)), PieceBytes(*score.GetPiece(1)));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(score.UpdateCount, 0);

    // The measures format is put empty, and so are the notes without a selection;
    // each copy replaces the clipboard's content.
    clipboard.CopyMeasures();
    EXPECT_FALSE(CvRoutins::HasSectionFormat());
    ASSERT_TRUE(clipboard.GetBuffer(CvEditor::MeasuresFormat(), data));
    EXPECT_TRUE(data.empty());
    TMemoryStream notes;
    view.WriteNotesClipboard(notes);
    clipboard.CopyNotes(notes);
    EXPECT_TRUE(CvRoutins::HasNotesFormat());
    TMemoryStream read;
    ASSERT_TRUE(clipboard.ReadNotes(read));
    // ReadNotes hands the stream over at position 0, so the view can read it without rewinding.
    EXPECT_EQ(read.GetPosition(), 0);
    EXPECT_EQ(read.Bytes(), notes.Bytes());
    view.ReadNotesClipboard(read);
    EXPECT_FALSE(PasteSection(clipboard, view)); // no section data: nothing happens
    EXPECT_EQ(score.PieceCount(), 3);

    // Without a piece at the cursor the view takes no section.
    CopySection(clipboard, view);
    view.FCursorPiece = 7;
    // True tells only that section data was there; the unchanged count shows that the view, with
    // its cursor past the three pieces, did not take it.
    EXPECT_TRUE(PasteSection(clipboard, view));
    EXPECT_EQ(score.PieceCount(), 3);
    view.SetScore(nullptr);
    SetClipboardBackend(previous);
}

} // namespace NotesClipboardTestCases
