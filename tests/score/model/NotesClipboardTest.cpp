#include "score/model/NotesClipboard.h"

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
    TClipboardBackend* previous = SetClipboardBackend(&backend);
    TCvNotesClipboard clipboard;
    TCvScore score;
    FileSample::BuildScore(score);
    TCvWindow view;
    view.SetScore(&score);
    view.FCursorPiece = 1;

    EXPECT_FALSE(CvRoutins::HasSectionFormat());
    clipboard.CopySection(&view);
    EXPECT_TRUE(CvRoutins::HasSectionFormat());
    EXPECT_FALSE(CvRoutins::HasNotesFormat());
    std::vector<uint8_t> data;
    ASSERT_TRUE(clipboard.GetBuffer(CvEditor::SectionFormat(), data));
    EXPECT_EQ(data, PieceBytes(*score.GetPiece(1)));

    int changed = 0;
    score.OnChanged = [&](TObject* sender) { changed += sender == &view; };
    clipboard.PasteSection(&view);
    ASSERT_EQ(score.PieceCount(), 3);
    EXPECT_EQ(PieceBytes(*score.GetPiece(2)), PieceBytes(*score.GetPiece(1)));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(score.UpdateCount, 0);

    // The measures format is put empty, and so are the notes without a selection;
    // each copy replaces the clipboard's content.
    clipboard.CopyMeasures(&view);
    EXPECT_FALSE(CvRoutins::HasSectionFormat());
    ASSERT_TRUE(clipboard.GetBuffer(CvEditor::MeasuresFormat(), data));
    EXPECT_TRUE(data.empty());
    clipboard.CopyNotes(&view);
    EXPECT_TRUE(CvRoutins::HasNotesFormat());
    clipboard.PasteNotes(&view);
    clipboard.PasteSection(&view); // no section data: nothing happens
    EXPECT_EQ(score.PieceCount(), 3);

    // Without a piece at the cursor the view takes no section.
    clipboard.CopySection(&view);
    view.FCursorPiece = 7;
    clipboard.PasteSection(&view);
    EXPECT_EQ(score.PieceCount(), 3);
    view.SetScore(nullptr);
    SetClipboardBackend(previous);
}

} // namespace NotesClipboardTestCases
