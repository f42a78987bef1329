#include "score/model/NotesClipboard.h"

#include "platform/Stream.h"
#include "score/model/ScoreView.h"

#include <memory>

namespace {

void PutStream(TClipboard& Clipboard, unsigned Format, const TMemoryStream& Stream)
{
    Clipboard.SetBuffer(Format, Stream.Memory(), Stream.Bytes().size());
}

// Passes the clipboard's data of Format to Read; the clipboard is closed in every case.
template <class F> void Paste(TClipboard& Clipboard, unsigned Format, F&& Read)
{
    Clipboard.Open();
    TryFinally(
        [&] {
            std::vector<uint8_t> data;
            if (Clipboard.HasFormat(Format) && Clipboard.GetBuffer(Format, data)) {
                TMemoryStream stream(std::move(data));
                stream.SetPosition(0);
                Read(stream);
            }
        },
        [&] { Clipboard.Close(); });
}

std::unique_ptr<TCvNotesClipboard>& OwnClipboard()
{
    static std::unique_ptr<TCvNotesClipboard> clipboard;
    return clipboard;
}

TClipboard*& KeptClipboard()
{
    static TClipboard* kept = nullptr;
    return kept;
}

} // namespace

void TCvNotesClipboard::CopyNotes(TCvScoreView* View)
{
    TMemoryStream stream;
    if (View) View->WriteNotesClipboard(stream);
    PutStream(*this, CvEditor::NotesFormat(), stream);
}

void TCvNotesClipboard::CopyMeasures(TCvScoreView* View)
{
    TMemoryStream stream;
    if (View) View->WriteMeasuresClipboard();
    PutStream(*this, CvEditor::MeasuresFormat(), stream);
}

void TCvNotesClipboard::CopySection(TCvScoreView* View)
{
    TMemoryStream stream;
    if (View) View->WriteSectionClipboard(stream);
    PutStream(*this, CvEditor::SectionFormat(), stream);
}

void TCvNotesClipboard::PasteNotes(TCvScoreView* View)
{
    Paste(*this, CvEditor::NotesFormat(), [&](TMemoryStream& s) {
        if (View) View->ReadNotesClipboard(s);
    });
}

void TCvNotesClipboard::PasteSection(TCvScoreView* View)
{
    Paste(*this, CvEditor::SectionFormat(), [&](TMemoryStream& s) {
        if (View) View->ReadSectionClipboard(s);
    });
}

namespace CvEditor {

unsigned NotesFormat()
{
    static const unsigned format = RegisterClipboardFormat("CvNotes");
    return format;
}

unsigned MeasuresFormat()
{
    static const unsigned format = RegisterClipboardFormat("CvMeasres");
    return format;
}

unsigned SectionFormat()
{
    static const unsigned format = RegisterClipboardFormat("CvSection");
    return format;
}

void Initialize()
{
    if (OwnClipboard()) return;
    MeasuresFormat();
    NotesFormat();
    SectionFormat();
    OwnClipboard() = std::make_unique<TCvNotesClipboard>();
    KeptClipboard() = SetClipboard(OwnClipboard().get());
}

void Finalize()
{
    if (!OwnClipboard()) return;
    SetClipboard(KeptClipboard());
    OwnClipboard().reset();
}

} // namespace CvEditor

namespace CvRoutins {

bool HasNotesFormat() { return Clipboard()->HasFormat(CvEditor::NotesFormat()); }

bool HasSectionFormat() { return Clipboard()->HasFormat(CvEditor::SectionFormat()); }

} // namespace CvRoutins
