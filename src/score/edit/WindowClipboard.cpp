// The view's clipboard: copying the selection, the measures and the cursor's
// piece, and pasting notes, sections and text at the cursor.

#include "platform/Clipboard.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/edit/EditFrame.h"
#include "score/edit/NotesBlock.h"
#include "score/edit/NotesPaste.h"
#include "score/model/CalcItem.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/NotesClipboard.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

enum : uint8_t { ukPaste = 25 };
// Pasted text is cut to this many characters.
constexpr size_t MaxPastedText = 9999;

unsigned UnicodeTextFormat() { return RegisterClipboardFormat(ClipboardUnicodeTextFormat); }
unsigned AnsiTextFormat() { return RegisterClipboardFormat(ClipboardAnsiTextFormat); }

// The length of the piece's laid-out measure; 0 past the laid-out measures.
int MeasureLength(const TCvPiece& Piece, int Index)
{
    const int laid = std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
    return Index >= 0 && Index < laid && Piece.MeasureLayouts[Index] ? Piece.MeasureLayouts[Index]->Length : 0;
}

// Page objects may be pasted: the kinds that stand on a page.
bool IsPageObjectKind(uint8_t Kind) { return HasFamily(Kind, kfPageObject); }

// Makes an item of Kind and reads its chunk at Chunk; nil for a kind the
// factory does not know. Raises when the chunk cannot be read.
std::unique_ptr<TCvItem> ReadEntry(TStream& Stream, const CvNotesBlock::TEntry& Entry)
{
    std::unique_ptr<TCvItem> item(CvEditor::CreateItem(Entry.Kind, nullptr));
    if (!item) return nullptr;
    if (!TCvChunkReader::CanNest()) throw EReadError();
    Stream.SetPosition(Entry.Chunk);
    item->LoadFromStream(Stream);
    return item;
}

// The index of the part whose measure holds the item; -1 for an item of a column.
int PartOf(const TCvItem& Item)
{
    const TCvMeasure* measure = Item.GetMeasure();
    return measure && measure->Part() ? measure->Part()->Index : -1;
}

// The application's clipboard object when it is the notes clipboard, else one of our own.
TCvNotesClipboard& NotesClipboard()
{
    if (auto* notes = dynamic_cast<TCvNotesClipboard*>(Clipboard())) return *notes;
    static TCvNotesClipboard own;
    return own;
}

void CopyWindowNotes(TCvWindow& Window)
{
    TMemoryStream stream;
    Window.WriteNotesClipboard(stream);
    NotesClipboard().CopyNotes(stream);
}

// The items of a notes block, read whole before anything is placed.
struct TReadBlock {
    struct TGroup {
        int32_t TimeOffset = 0;
        std::vector<std::unique_ptr<TCvItem>> Items;
        std::vector<uint16_t> Parts; // per item: parts below the copy's first part
    };
    std::vector<TGroup> Groups;
    std::vector<std::unique_ptr<TCvItem>> Objects;
};

// False for a malformed block: nothing of it is pasted.
bool ReadBlock(TStream& Stream, TReadBlock& Read)
{
    CvNotesBlock::TBlock block;
    if (!CvNotesBlock::Parse(Stream, block)) return false;
    try {
        for (const CvNotesBlock::TGroup& g : block.Groups) {
            TReadBlock::TGroup& group = Read.Groups.emplace_back();
            group.TimeOffset = g.TimeOffset;
            for (const CvNotesBlock::TEntry& e : g.Items)
                if (auto item = ReadEntry(Stream, e)) {
                    group.Items.push_back(std::move(item));
                    group.Parts.push_back(e.Part);
                }
        }
        for (const CvNotesBlock::TEntry& e : block.Objects) {
            if (!IsPageObjectKind(e.Kind)) continue;
            if (auto object = ReadEntry(Stream, e)) Read.Objects.push_back(std::move(object));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

// Copying ----------------------------------------------------------------------------

void TCvWindow::WriteNotesClipboard(TMemoryStream& Stream)
{
    TCvPiece* piece = FScore ? FScore->GetPiece(FCursorPiece) : nullptr;
    const TCvSelPiece* sel = piece ? FindSelPiece(piece) : nullptr;
    struct TGroup {
        int Measure;
        std::vector<const TCvItem*> Items;
    };
    std::vector<TGroup> groups;
    std::set<const TCvItem*> written;
    if (sel)
        for (int j = 0; j < static_cast<int>(sel->Measures.size()); ++j) {
            const std::vector<TCvCalcItem*>* list = sel->MeasureSelection(j);
            if (!list) continue;
            TGroup group{j, {}};
            for (const TCvCalcItem* e : *list) {
                if (!e || !e->Item) continue;
                const TCvItem* item = e->Item;
                // A grace note travels with its whole group.
                if (item->Kind() == ikNote && item->Owner() && item->Owner()->AsItem() &&
                    item->Owner()->AsItem()->Kind() == ikGraceGroup)
                    item = item->Owner()->AsItem();
                if (written.insert(item).second) group.Items.push_back(item);
            }
            if (!group.Items.empty()) groups.push_back(std::move(group));
        }

    // The base time: the earliest time position of the first measure that has
    // one, so that no item lies before the paste point.
    int baseMeasure = groups.empty() ? 0 : groups.front().Measure, baseTime = 0;
    for (const TGroup& g : groups) {
        int least = -1;
        for (const TCvItem* item : g.Items) {
            const int field = CvNotesBlock::CopiedTimeField(item->Kind());
            if (field < 0) continue;
            const int t = item->GetU16(static_cast<size_t>(field));
            least = least < 0 ? t : std::min(least, t);
        }
        if (least >= 0) {
            baseMeasure = g.Measure;
            baseTime = least;
            break;
        }
    }

    CvRoutins::WriteCount(Stream, groups.size());
    if (!groups.empty()) {
        // Ticks from the base measure's start to each group's measure start.
        int64_t start = 0;
        int j = baseMeasure;
        auto startOf = [&](int Measure) {
            for (; j < Measure; ++j) start += MeasureLength(*piece, j);
            for (; j > Measure; --j) start -= MeasureLength(*piece, j - 1);
            return start;
        };
        for (const TGroup& g : groups) {
            const int64_t offset = startOf(g.Measure) - baseTime;
            Stream.WriteI32(static_cast<int32_t>(
                std::clamp<int64_t>(offset, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
            CvRoutins::WriteCount(Stream, g.Items.size());
            for (const TCvItem* item : g.Items) CvNotesBlock::WriteEntry(Stream, *item);
        }
    }

    std::vector<const TCvItem*> objects;
    uint16_t pageWord = 0;
    for (const TCvCalcItem* e : FSelectedObjects) {
        if (!e || e->Role != prItem || !e->Item) continue;
        if (objects.empty()) pageWord = CvRoutins::GetGraphicPage(*e->Item);
        if (std::find(objects.begin(), objects.end(), e->Item) == objects.end()) objects.push_back(e->Item);
    }
    CvRoutins::WriteCount(Stream, objects.size());
    Stream.WriteU16(pageWord);
    for (const TCvItem* object : objects) CvNotesBlock::WriteEntry(Stream, *object);

    // Items of several parts: each keeps its place below the copy's first part.
    int first = -1, last = -1;
    std::vector<int> parts;
    for (const TGroup& g : groups)
        for (const TCvItem* item : g.Items) {
            const int part = PartOf(*item);
            parts.push_back(part);
            if (part < 0) continue;
            first = first < 0 ? part : std::min(first, part);
            last = std::max(last, part);
        }
    if (first == last) return;
    std::vector<uint16_t> offsets;
    offsets.reserve(parts.size());
    for (int part : parts) offsets.push_back(static_cast<uint16_t>(part < 0 ? 0 : part - first));
    CvNotesBlock::WriteParts(Stream, offsets);
}

void TCvWindow::WriteSectionClipboard(TMemoryStream& Stream)
{
    if (!FScore) return;
    if (TCvPiece* piece = FScore->GetPiece(FCursorPiece)) piece->SaveToStream(Stream);
}

void TCvWindow::CopyToClipboard()
{
    if (FStyle == wsPreview) return;
    if (FTextElement) {
        TClipboard& clipboard = *Clipboard();
        clipboard.Open();
        TryFinally(
            [&] {
                std::vector<uint8_t> bytes = Text::Utf8ToUtf16LeBytes(GetSelectedText());
                bytes.push_back(0);
                bytes.push_back(0);
                clipboard.SetBuffer(UnicodeTextFormat(), bytes.data(), bytes.size());
            },
            [&] { clipboard.Close(); });
    } else {
        CopyWindowNotes(*this);
    }
    if (OnPasteChanged) OnPasteChanged(this);
    if (FHost) FHost->SetFocus();
}

void TCvWindow::CutToClipboard()
{
    if (FStyle == wsPreview) return;
    if (FTextElement) {
        CopyToClipboard();
        DeleteTextSelection();
    } else {
        CopyWindowNotes(*this);
        DeleteSelection();
    }
    if (FHost) FHost->SetFocus();
}

void TCvWindow::CopyMeasuresToClipboard()
{
    if (FStyle == wsPreview) return;
    NotesClipboard().CopyMeasures();
    if (OnPasteChanged) OnPasteChanged(this);
    if (FHost) FHost->SetFocus();
}

void TCvWindow::CopyMeasures(int Count, bool ActivePartOnly)
{
    if (FStyle == wsPreview || !FScore || Count < 1) return;
    // The measures are selected, so that the copy shows, and go to the
    // clipboard as notes that Paste puts at the cursor.
    const int last = Count > std::numeric_limits<int>::max() - 1 - FCursorMeasure ? std::numeric_limits<int>::max() - 1
                                                                                  : FCursorMeasure + Count - 1;
    SelectItems(ActivePartOnly ? 2 : 1, FCursorMeasure, last);
    CopyWindowNotes(*this);
    if (OnPasteChanged) OnPasteChanged(this);
    if (FHost) FHost->SetFocus();
}

void TCvWindow::CopySectionToClipboard()
{
    if (FStyle == wsPreview) return;
    TMemoryStream stream;
    WriteSectionClipboard(stream);
    NotesClipboard().CopySection(stream);
    if (OnPasteChanged) OnPasteChanged(this);
    if (FHost) FHost->SetFocus();
}

// Queries ----------------------------------------------------------------------------

bool TCvWindow::CanPaste() const
{
    if (!FScore) return false;
    if (FTextElement) return Clipboard()->HasFormat(AnsiTextFormat()) || Clipboard()->HasFormat(UnicodeTextFormat());
    return CvRoutins::HasNotesFormat();
}

bool TCvWindow::CanPasteSection() const { return FScore && CvRoutins::HasSectionFormat(); }

bool TCvWindow::HasSelectionRect() const { return FSelLeft != FSelRight && FSelTop != FSelBottom; }

// Pasting ----------------------------------------------------------------------------

void TCvWindow::PasteFromClipboard(uint8_t Mode)
{
    if (FStyle == wsPreview || !CanPaste()) return;
    FPasteMode = Mode;
    TryFinally(
        [&] {
            if (FTextElement)
                PasteText();
            else if (TMemoryStream stream; NotesClipboard().ReadNotes(stream))
                ReadNotesClipboard(stream);
        },
        [&] {
            FPasteMode = 0;
            if (FHost) FHost->SetFocus();
        });
}

void TCvWindow::PasteText()
{
    DeleteTextSelection();
    TClipboard& clipboard = *Clipboard();
    clipboard.Open();
    TryFinally(
        [&] {
            std::u16string text;
            std::vector<uint8_t> data;
            if (clipboard.GetBuffer(UnicodeTextFormat(), data)) {
                for (size_t i = 0; i + 1 < data.size(); i += 2) {
                    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
                    if (unit == 0) break;
                    text += unit;
                }
            } else if (clipboard.GetBuffer(AnsiTextFormat(), data)) {
                // ANSI text is taken as the system would convert it.
                const std::string ansi(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
                text = Text::Utf8ToUtf16(Text::AnsiToUtf8(ansi));
            }
            if (text.size() > MaxPastedText) {
                text.resize(MaxPastedText);
                // No half of a surrogate pair at the cut.
                if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
            }
            if (!text.empty()) InsertText(text.data(), static_cast<int32_t>(2 * text.size()));
        },
        [&] { clipboard.Close(); });
}

void TCvWindow::PasteSectionFromClipboard()
{
    if (FStyle == wsPreview || !CvRoutins::HasSectionFormat()) return;
    if (TMemoryStream stream; NotesClipboard().ReadSection(stream)) ReadSectionClipboard(stream);
}

void TCvWindow::ReadNotesClipboard(TMemoryStream& Stream)
{
    if (!FScore || !FScore->GetPiece(FCursorPiece)) return;
    TReadBlock block;
    if (!ReadBlock(Stream, block)) return;
    ClearSelection();
    TCvPiece* piece = FScore->GetPiece(FCursorPiece);
    TCvPart* part = piece->GetPart(FCursorPart);
    if (!part) return;

    TCvEditFrame frame(*FScore, ukPaste, false);
    TCvNotesPaste paste(*FScore, *this, frame, *piece, *part, FPasteMode);
    // A copy of one part lands from the cursor's staff on.
    int firstStaff = 16, lastStaff = -1;
    bool onePart = true;
    for (const TReadBlock::TGroup& group : block.Groups)
        for (size_t i = 0; i < group.Items.size(); ++i) {
            onePart = onePart && group.Parts[i] == 0;
            if (int key = 0; group.Items[i] && TCvNotesPaste::VoiceKeyOf(*group.Items[i], key)) {
                firstStaff = std::min(firstStaff, key / 16);
                lastStaff = std::max(lastStaff, key / 16);
            }
        }
    if (onePart) paste.FollowCursorStaff(firstStaff, lastStaff);
    // A copy of several parts puts each part's items into the part as far
    // below the cursor's as it stood below the copy's first; the pastes to a
    // staff or voice take everything to the cursor's.
    std::map<int, std::unique_ptr<TCvNotesPaste>> others;
    auto pasteOf = [&](uint16_t Offset) -> TCvNotesPaste* {
        if (Offset == 0 || FPasteMode != 0) return &paste;
        const int index = FCursorPart + Offset;
        auto& other = others[index];
        if (!other)
            if (TCvPart* target = piece->GetPart(index))
                other = std::make_unique<TCvNotesPaste>(*FScore, *this, frame, *piece, *target, FPasteMode);
        return other.get();
    };
    FScore->Bracketed([&] {
        TryFinally(
            [&] {
                for (TReadBlock::TGroup& group : block.Groups)
                    for (size_t i = 0; i < group.Items.size(); ++i)
                        if (TCvNotesPaste* to = pasteOf(group.Parts[i]))
                            to->PlaceItem(std::move(group.Items[i]), group.TimeOffset);
            },
            [&] {
                paste.RepairTouched();
                for (auto& other : others)
                    if (other.second) other.second->RepairTouched();
            });
        for (auto& object : block.Objects) paste.PlaceObject(std::move(object));
        FScore->Recalculate(0);
        FScore->InvalidateWindows();
        FScore->DoChanged(this);
    });
}

void TCvWindow::ReadSectionClipboard(TMemoryStream& Stream)
{
    if (!FScore || !FScore->GetPiece(FCursorPiece)) return;
    // The block is one piece chunk and nothing else: anything else is not pasted.
    const int64_t start = Stream.GetPosition();
    if (Stream.Remaining() < 4) return;
    const int32_t length = Stream.ReadI32();
    if (length < 0 || length != Stream.Remaining()) return;
    Stream.SetPosition(start);

    ClearSelection();
    TCvPiece* piece = nullptr;
    FScore->Bracketed([&] {
        TryFinally(
            [&] {
                piece = FScore->AddPiece();
                piece->LoadFromStream(Stream);
            },
            [&] {
                FScore->Recalculate(0);
                FScore->InvalidateWindows();
                FScore->DoChanged(this);
            });
    });
    if (!piece || piece->Index < 0 || FScore->GetPiece(piece->Index) != piece) return;
    FCursorPiece = piece->Index;
    ValidateCursor(false, 0);
    DoActiveChanged(piece);
    try {
        FScore->SnapshotPiece(FScore->BeginUndoStep(ukInsertPiece, ""), piece);
    } catch (const std::exception&) {
    }
}
