// The clipboard class through the Qt clipboard (offscreen platform).

#include "platform/qt/QtClipboard.h"
#include "platform/Stream.h"
#include "score/edit/EntryFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Text.h"
#include "score/model/NotesClipboard.h"
#include "score/model/ScoreFileSamples.h"
#include "score/render/Window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace NotesClipboardQtTestCases {

namespace {

// Each test declares one of these first. The destructor removes the backend even when a failed
// ASSERT returns early from the test, so no later test inherits the Qt clipboard.
struct TQtClipboardScope {
    TQtClipboardScope()
    {
        // The Qt clipboard is one per process, so whatever an earlier test left there is emptied
        // before the backend is put in.
        QGuiApplication::clipboard()->clear();
        InstallQtClipboard();
    }
    ~TQtClipboardScope() { SetClipboardBackend(nullptr); }
};

// Reads past the clipboard class, straight from Qt. No mime data and a missing format both give an
// empty array, so a failed copy shows up as a failed comparison and not as a crash.
QByteArray QtData(const char* mime)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(mime) : QByteArray();
}

} // namespace

TEST(NotesClipboardQt, EachFormatRoundTrips)
{
    TQtClipboardScope scope;
    TCvNotesClipboard clipboard;
    const struct {
        unsigned Format;
        const char* Mime;
    } formats[] = {
        {CvEditor::NotesFormat(), "application/x-corvantide5-cvnotes"},
        {CvEditor::MeasuresFormat(), "application/x-corvantide5-cvmeasres"},
        {CvEditor::SectionFormat(), "application/x-corvantide5-cvsection"},
    };
    for (const auto& f : formats) {
        // The zero byte in front shows that the length is carried along and the data is not cut as
        // a C string; the last byte depends on the format.
        const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x10, static_cast<uint8_t>(f.Format)};
        clipboard.SetBuffer(f.Format, bytes.data(), bytes.size());
        // The explicit length 3 is needed because the literal starts with a zero byte, which would
        // otherwise end it at once.
        EXPECT_EQ(QtData(f.Mime), QByteArray("\x00\xFF\x10", 3) + char(f.Format & 0xFF)) << f.Mime;
        std::vector<uint8_t> back;
        ASSERT_TRUE(clipboard.GetBuffer(f.Format, back)) << f.Mime;
        EXPECT_EQ(back, bytes) << f.Mime;
    }

    // One copy puts all of its formats at once, replacing the others.
    clipboard.Open();
    // The loop above left the section format on the clipboard, so its absence below proves that
    // the old content was replaced. Both copies sit between one Open and Close, and so the second
    // keeps the first.
    clipboard.CopyNotes(TMemoryStream());
    clipboard.CopyMeasures();
    clipboard.Close();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("application/x-corvantide5-cvnotes"));
    EXPECT_TRUE(data->hasFormat("application/x-corvantide5-cvmeasres"));
    EXPECT_FALSE(data->hasFormat("application/x-corvantide5-cvsection"));
    EXPECT_TRUE(CvRoutins::HasNotesFormat());
    EXPECT_FALSE(CvRoutins::HasSectionFormat());
}

TEST(NotesClipboardQt, SectionCopyAndPaste)
{
    TQtClipboardScope scope;
    TCvNotesClipboard clipboard;
    TCvScore score;
    FileSample::BuildScore(score);
    TCvWindow view;
    view.SetScore(&score);
    TMemoryStream section;
    view.WriteSectionClipboard(section);
    clipboard.CopySection(section);
    ASSERT_TRUE(CvRoutins::HasSectionFormat());
    EXPECT_GT(QtData("application/x-corvantide5-cvsection").size(), 100);

    TCvScore other;
    TCvWindow otherView;
    otherView.SetScore(&other);
    other.AddPiece();
    TMemoryStream read;
    ASSERT_TRUE(clipboard.ReadSection(read));
    otherView.ReadSectionClipboard(read);
    // The target already had one piece, so the pasted one is added behind it at index 1. Comparing
    // the saved streams covers everything a piece writes.
    ASSERT_EQ(other.PieceCount(), 2);
    TMemoryStream a, b;
    score.GetPiece(0)->SaveToStream(a);
    other.GetPiece(1)->SaveToStream(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    otherView.SetScore(nullptr);
    view.SetScore(nullptr);
}

TEST(NotesClipboardQt, NotesCopiedInOneScoreArePastedInAnother)
{
    TQtClipboardScope scope;
    TEntryScore from(2);
    from.Measure(0)->Clear();
    TCvNote* a = from.Note(0, 0, 128, C4);
    TCvNote* b = from.Note(0, 128, 128, C4 + 2);
    from.Lay();
    from.View.AddToSelection(a->Placement());
    from.View.AddToSelection(b->Placement());
    from.View.CopyToClipboard();
    EXPECT_GT(QtData("application/x-corvantide5-cvnotes").size(), 6);

    TEntryScore to(2);
    ASSERT_TRUE(to.View.CanPaste());
    to.At(1, 256);
    to.View.PasteFromClipboard(0);
    // The notes copied from 0 and 128 keep their distance and land at 256 and 384, counted from
    // the paste position 256; a rest of 256 fills the measure before them.
    EXPECT_EQ(to.Dump(1), "R0:256/256 N256:128/128 N384:128/128");
    // Pasting two notes counts as a single undo step.
    ASSERT_EQ(to.Score.GetUndoCount(), 1);
    // The copy replaced the whole clipboard: a section copy leaves no notes behind.
    from.View.CopySectionToClipboard();
    EXPECT_FALSE(to.View.CanPaste());
    EXPECT_TRUE(to.View.CanPasteSection());
}

TEST(NotesClipboardQt, TextOfTextEntryTravelsAsPlainText)
{
    TQtClipboardScope scope;
    TEntryScore t(1);
    std::unique_ptr<TCvItem> owned(CvEditor::CreateItem(200, nullptr));
    auto* text = static_cast<TCvText*>(owned.get());
    text->Lines() = {"Grüße", "zwei"};
    TCvCalcItem e;
    e.Item = text;
    // The view gets plain pointers to locals of this test, standing in for a text entry in
    // progress.
    t.View.FTextElement = &e;
    t.View.FTextItem = text;
    // The selection runs from behind "Gr" in the first line to behind "zw" in the second, and the
    // copy joins the two lines with CR LF.
    t.View.SetTextSelection(0, 2, 2, 1);
    t.View.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("üße\r\nzw"));

    // Text another program put there can be pasted in text entry only.
    QGuiApplication::clipboard()->setText("abc");
    EXPECT_TRUE(t.View.CanPaste());
    // Clearing both pointers ends the text entry, so the same plain text can no longer be pasted.
    // It also keeps the view from holding pointers to locals destroyed before it.
    t.View.FTextElement = nullptr;
    t.View.FTextItem = nullptr;
    EXPECT_FALSE(t.View.CanPaste());
}

} // namespace NotesClipboardQtTestCases
