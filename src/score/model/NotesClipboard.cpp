/*
 * Writes score streams to the clipboard under private formats and reads them back. Copying goes
 * through PutStream and reading through TakeStream. Initialize must run before the application's
 * clipboard object is this class, and Finalize undoes it.
 */
#include "score/model/NotesClipboard.h"

#include "platform/Stream.h"

#include <memory>

namespace {

void PutStream(TClipboard& Clipboard, unsigned Format, const TMemoryStream& Stream)
{
    Clipboard.SetBuffer(Format, Stream.Memory(), Stream.Bytes().size());
}

// The clipboard is closed in every case.
bool TakeStream(TClipboard& Clipboard, unsigned Format, TMemoryStream& Stream)
{
    // Data lands here first, so Stream is cleared only once the read has succeeded.
    std::vector<uint8_t> data;
    bool found = false;
    Clipboard.Open();
    TryFinally([&] { found = Clipboard.HasFormat(Format) && Clipboard.GetBuffer(Format, data); },
               [&] { Clipboard.Close(); });
    if (!found) return false;
    Stream.Clear();
    Stream.WriteBytes(data);
    Stream.SetPosition(0);
    return true;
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

void TCvNotesClipboard::CopyNotes(const TMemoryStream& Stream) { PutStream(*this, CvEditor::NotesFormat(), Stream); }

// An empty buffer is enough: the presence of the format is the message.
void TCvNotesClipboard::CopyMeasures() { PutStream(*this, CvEditor::MeasuresFormat(), TMemoryStream()); }

void TCvNotesClipboard::CopySection(const TMemoryStream& Stream)
{
    PutStream(*this, CvEditor::SectionFormat(), Stream);
}

bool TCvNotesClipboard::ReadNotes(TMemoryStream& Stream) { return TakeStream(*this, CvEditor::NotesFormat(), Stream); }

bool TCvNotesClipboard::ReadSection(TMemoryStream& Stream)
{
    return TakeStream(*this, CvEditor::SectionFormat(), Stream);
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
    // A second call must stop here, or KeptClipboard would come to hold our own object instead of
    // the previous one.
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
    // The previous object goes back before ours is destroyed, so the application does not keep a
    // pointer to a freed clipboard.
    SetClipboard(KeptClipboard());
    OwnClipboard().reset();
}

} // namespace CvEditor

namespace CvRoutins {

bool HasNotesFormat() { return Clipboard()->HasFormat(CvEditor::NotesFormat()); }

bool HasSectionFormat() { return Clipboard()->HasFormat(CvEditor::SectionFormat()); }

} // namespace CvRoutins
