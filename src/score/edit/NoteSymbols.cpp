// What dresses entered notes: palette symbols on notes and rests, slurs,
// user symbols, and the erase command of the notes palette.

#include "score/edit/EditFrame.h"
#include "score/edit/Entry.h"
#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <memory>

using namespace CvRhythm;

namespace {

// The sc codes share one number range with the item kinds: ApplyToItem compares both with the same
// Code, so a new palette code must not equal a kind handled there.
enum : uint8_t {
    ukNoteSymbol = 8,
    ukAddLiga = 4,
    scBracket = 30,
    scDrumHead = 40,
    scHeadStyle2 = 41,
    scHeadStyle3 = 42,
    scSmall = 43,
    scHeadStyle4 = 44,
    nfSetByCode43 = 0x80,
    rfHidden = 0x80,
    mfPaletteMark = 0x10,
    BracketBits = 0x0C,
};
constexpr int NoSelectionPage = 99999;
// Run-time state of an item a command is still to change: a dot clears the
// time it covers and a voice left without notes loses its rests, so an item
// may be gone, and a new one made at its address, by the time it is reached.
constexpr uint8_t isPending = 0x20;

// Compares addresses and does not read Item itself, so it may be asked about an item already
// freed. Notes inside grace groups count as held too, and are looked for through their group.
bool Holds(const TCvMeasure& M, const TCvItem* Item)
{
    for (const TCvItem* item : M.Items()) {
        if (item == Item) return true;
        if (item->Kind() == ikGraceGroup && static_cast<const TCvVorschlag*>(item)->IndexOfNote(Item) >= 0) return true;
    }
    return false;
}

void SetPending(TCvItem& Item, bool On)
{
    Item.SetState(static_cast<uint8_t>(On ? Item.State() | isPending : Item.State() & ~isPending));
}

// Whether the item marked pending is still in M (read without touching a freed item).
bool StillThere(const TCvMeasure& M, const TCvItem* Item) { return Holds(M, Item) && (Item->State() & isPending); }

// PlaceMeasureMark uses an accepted code unchanged as the kind of the new item, so each number
// here must be a kind whose item is a TCvMark.
bool IsMeasureMarkCode(int Code)
{
    return (Code >= 114 && Code <= 117) || Code == 121 || Code == 123 || Code == 125 || (Code >= 131 && Code <= 133) ||
        (Code >= 141 && Code <= 143) || Code == 149;
}

bool IsColumnItemKind(int Kind)
{
    return HasFamily(static_cast<uint8_t>(Kind), kfErasedColumnItem) || Kind == ikUnmadeColumnMark;
}

bool IsPageObjectKind(int Kind) { return HasFamily(static_cast<uint8_t>(Kind), kfErasedObject); }

// Bits 2-3 of a flag byte: cleared when any is set, else the style Variant.
void ToggleBracket(TCvItem& Item, size_t Offset, int Variant)
{
    // Variants 0, 1 and 2 give the bits 4, 8 and 12; variant 3 gives 16, which the mask turns to
    // 0, so no bracket is set. A bracket already there is cleared whatever its style.
    const uint8_t flags = Item.GetU8(Offset);
    const auto style = static_cast<uint8_t>(((Variant + 1) * 4) & BracketBits);
    Item.PutU8(Offset, static_cast<uint8_t>((flags & BracketBits) ? flags & ~BracketBits : flags | style));
}

void ToggleHead(TCvItem& Note, int Style)
{
    // A head style already set goes back to 0 even when another one is asked for: changing from
    // style 3 to 4 takes two calls.
    Note.PutU8(NoteBlock::HeadStyle, Note.GetU8(NoteBlock::HeadStyle) != 0 ? 0 : static_cast<uint8_t>(Style));
}

// An attached mark of the palette: the owner's voice, the bracket style.
TCvMark* AttachMark(const TCvScore& Score, TCvItem& Owner, uint8_t Kind, int SubCode, int Extra, int Bracket,
                    bool First)
{
    TCvMark* mark = CvEntry::AttachMark(Score, Owner, Kind, SubCode, Extra, First);
    if (!mark) return nullptr;
    mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key(Owner)));
    // Unlike the variants of ToggleBracket, this number counts from 0 for no bracket: 1 gives the
    // bits 4 and 2 gives 8.
    mark->PutU8(MarkBlock::Flags, static_cast<uint8_t>(mark->GetU8(MarkBlock::Flags) | ((Bracket * 4) & 0xFF)));
    return mark;
}

// Staccato and portamento keep one mark per note; the other kinds add one each time.
TCvMark* PlaceMeasureMark(const TCvScore& Score, TCvMeasure& Measure, const TCvItem& Note, uint8_t Kind, int Variant)
{
    const int key = Key(Note), at = Start(Note);
    TCvMark* mark = nullptr;
    // The match is by kind, voice and start. A mark found is reused below with the new variant, so
    // a second call changes it rather than adding or removing one.
    if (Kind == ikStaccato || Kind == ikTenuto)
        for (TCvItem* item : Measure.Items())
            if (item->Kind() == Kind && item->GetU8(MarkBlock::VoiceKey) == key &&
                item->GetU16(MarkBlock::Position) == at) {
                mark = dynamic_cast<TCvMark*>(item);
                if (mark) break;
            }
    if (!mark) {
        mark = dynamic_cast<TCvMark*>(Measure.NewUnlistedItem(Kind));
        if (!mark) return nullptr;
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(at));
        const int x = Score.FindItemInsertIndex(&Measure, key, 0, at);
        Measure.InsertItem(std::clamp(x, 0, Measure.ItemCount()), mark);
    }
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(Variant));
    mark->PutU8(MarkBlock::Flags, mfPaletteMark);
    return mark;
}

void FreeDots(TCvItemListOwner& Owner)
{
    // Deleting an item takes it out of the owner's list, so the loop runs over a copy.
    for (TCvItem* item : std::vector<TCvItem*>(Owner.Items()))
        if (item->Kind() == ikDots) delete item;
}

// A dotted length for a note or rest; nothing when it would end past the measure.
TCvMark* Dot(const TCvScore& Score, TCvItem& Item, int Extra, int Bracket)
{
    TCvMeasure* M = Item.GetMeasure();
    if (!M) return nullptr;
    const int notated = Notated(Item), duration = Duration(Item), at = Start(Item);
    // Worked from the notated value, not the present length, so dotting twice does not add up: a
    // notated 64 becomes 96, or 112 when Extra is not 0.
    const int longer = notated + notated / 2 + (Extra != 0 ? notated / 4 : 0);
    const TCvPiece* piece = M->Part() ? M->Part()->Piece() : nullptr;
    // The bar length is checked only when the measure has a column, and before any change, so a
    // refused dot leaves the item as it was.
    if (piece && piece->GetColumn(M->Index)) {
        int length = 0, beat = 1;
        CvEntry::MeasureTime(*M, length, beat);
        if (at + longer > length) return nullptr;
    }
    M->ClearRange(Key(Item), at + duration, longer - duration);
    SetLengths(Item, notated, longer);
    // A rest keeps one dot mark as a note does.
    FreeDots(*dynamic_cast<TCvItemListOwner*>(&Item));
    TCvMark* mark = AttachMark(Score, Item, ikDots, 0, Extra, Bracket, false);
    // FillWithRests may remove the item itself, such as a rest in a voice without notes. The
    // pending bit lets StillThere tell it from a new item at the same address, also when Dot works
    // on a single item that was not marked before; the earlier state is put back afterwards.
    const bool pending = Item.State() & isPending;
    SetPending(Item, true);
    M->FillWithRests(true, 0, false, -1);
    if (!StillThere(*M, &Item)) return nullptr;
    SetPending(Item, pending);
    return mark;
}

// Returns the mark that was added or reused, and nullptr for the toggles, for a refused dot and
// for a code the item's kind does not take. A rest takes only the bracket and dots, an accidental
// only the bracket.
TCvMark* ApplyToItem(TCvScore& Score, TCvItem& Item, uint8_t Code, int Variant, int Extra, int Bracket)
{
    const uint8_t kind = Item.Kind();
    if (kind == ikPause) {
        if (Code == scBracket) ToggleBracket(Item, PauseBlock::Flags, Variant);
        if (Code == ikDots) return Dot(Score, Item, Extra, Bracket);
        return nullptr;
    }
    if (kind == ikAccidental) {
        if (Code == scBracket) ToggleBracket(Item, MarkBlock::Flags, Variant);
        return nullptr;
    }
    if (kind != ikNote) return nullptr;
    switch (Code) {
    case scBracket:
        ToggleBracket(Item, NoteBlock::Beam, Variant);
        if (Score.AutoVelocity) Score.CalcNoteVelocity(&Item);
        return nullptr;
    case scDrumHead:
    case scHeadStyle2: ToggleHead(Item, Variant); return nullptr;
    case scHeadStyle3: ToggleHead(Item, 3); return nullptr;
    case scHeadStyle4: ToggleHead(Item, 4); return nullptr;
    case scSmall: Item.PutU8(NoteBlock::Flags, Item.GetU8(NoteBlock::Flags) ^ nfSetByCode43); return nullptr;
    case ikDots: return Dot(Score, Item, Extra, Bracket);
    case ikAccidental: return AttachMark(Score, Item, ikAccidental, Variant, Extra, Bracket, Variant == 4);
    case ikGlissando:
    case ikFall:
    case ikLift: return AttachMark(Score, Item, Code, Variant, Extra, Bracket, false);
    default:
        if (!IsMeasureMarkCode(Code)) return nullptr;
        if (TCvMeasure* M = Item.GetMeasure()) return PlaceMeasureMark(Score, *M, Item, Code, Variant);
        return nullptr;
    }
}

// The page the item stands on, -1 when it is placed nowhere: an edit of an
// item the caller names lays out from there too, not only from the cursor's
// page, which may lie after it.
int ItemPage(const TCvItem* Item) { return TCvEditFrame::PageOf(Item); }

bool DesignObjectOwner(const TCvItem& Item)
{
    return dynamic_cast<TCvScore*>(Item.Owner()) || dynamic_cast<TCvPart*>(Item.Owner());
}

// The key signature's table as UpdateAccidentals reads it.
std::vector<uint16_t> KeyTable(const TCvMark& Key)
{
    // UpdateAccidentals gets a bare pointer without a length, so a short table is padded with
    // zeros to KeyTableWords; a longer one is cut.
    std::vector<uint16_t> table = Key.Table();
    table.resize(TCvMark::KeyTableWords, 0);
    return table;
}

} // namespace

// A given item is changed alone, and the selection is dropped first. Without one, the selected
// notes and rests are collected and then changed in a second pass, since changing one may free
// others.
TCvMark* TCvScore::ApplyNoteSymbol(TCvItem* Item, uint8_t Code, int Variant, int Extra, int Bracket)
{
    TCvEditFrame frame(*this, Item ? uint8_t{ukNoteSymbol} : uint8_t{ukDeleteSelection}, false);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvMark* last = nullptr;
    if (Item) {
        ClearAllSelections();
        frame.Record(Item->GetMeasure());
        frame.Touch(view->FCursorPage);
        if (const int page = ItemPage(Item); page >= 0) frame.Touch(page);
        frame.Run([&] { last = ApplyToItem(*this, *Item, Code, Variant, Extra, Bracket); });
        return last;
    }
    int low = NoSelectionPage;
    std::vector<TCvItem*> work;
    std::vector<TCvMeasure*> measures; // of the work items
    for (auto& sel : view->SelectionList()) {
        if (!sel) continue;
        for (auto& list : sel->Measures) {
            if (!list) continue;
            for (const TCvCalcItem* e : *list) {
                if (!e || !e->Item || (e->Item->Kind() != ikNote && e->Item->Kind() != ikPause)) continue;
                if (const int page = CvPlaced::PlacedPage(*e); page >= 0) low = std::min(low, page);
                // An item may stand in the selection more than once. It is worked on once, since a
                // toggle applied twice would undo itself; the page is still counted above for each
                // entry.
                if (std::find(work.begin(), work.end(), e->Item) != work.end()) continue;
                work.push_back(e->Item);
                measures.push_back(e->Item->GetMeasure());
                SetPending(*e->Item, true);
                frame.Record(measures.back());
            }
            list.reset();
        }
    }
    frame.Touch(low);
    frame.Run([&] {
        size_t owner = 0; // of the last mark
        for (size_t i = 0; i < work.size(); ++i) {
            // A dot on an earlier item may have removed this one: with notes of 64 selected at 0
            // and 64, the first grows to 96 and reaches into the time of the second.
            if (!measures[i] || !StillThere(*measures[i], work[i])) continue;
            if (TCvMark* mark = ApplyToItem(*this, *work[i], Code, Variant, Extra, Bracket)) {
                last = mark;
                owner = i;
            }
        }
        // The item that got the last mark may itself have been freed by a later change, and the
        // mark with it, so the pointer is not returned.
        if (last && !StillThere(*measures[owner], work[owner])) last = nullptr;
        // The pending bit must not outlive the command, or a later StillThere would take an old
        // bit for its own.
        for (size_t i = 0; i < work.size(); ++i)
            if (measures[i] && StillThere(*measures[i], work[i])) SetPending(*work[i], false);
        ClearAllSelections();
    });
    return last;
}

TCvLiga* TCvScore::AddLiga(TCvItem* Note, uint8_t Flags, uint16_t Span, uint8_t VoiceKey, int16_t Offset)
{
    TCvEditFrame frame(*this, ukAddLiga, false);
    TCvScoreView* view = frame.View();
    // A null Note gives a null owner too, so the function returns before Note is read.
    auto* owner = dynamic_cast<TCvItemOwner*>(Note);
    if (!view || !owner) return nullptr;
    frame.Record(Note->GetMeasure());
    frame.Touch(view->FCursorPage);
    if (const int page = ItemPage(Note); page >= 0) frame.Touch(page);
    TCvLiga* liga = nullptr;
    frame.Run([&] {
        liga = dynamic_cast<TCvLiga*>(CvEditor::CreateItem(ikSlur, owner));
        if (!liga) return;
        liga->PutU8(LigaBlock::Flags, Flags);
        liga->PutU16(LigaBlock::Extent, Span);
        liga->PutU8(LigaBlock::EndVoiceKey, VoiceKey);
        liga->PutI16(LigaBlock::EndOffset, Offset);
        CvEntry::Stamp(*this, *liga);
    });
    return liga;
}

TCvMark* TCvScore::InsertUserSymbol(const std::string& Name, const std::vector<TCvItem*>& Items, uint16_t Value1,
                                    uint16_t Value2, int16_t Offset)
{
    TCvEditFrame frame(*this, ukNoteSymbol, true);
    TCvScoreView* view = frame.View();
    std::optional<CvEntry::TEntry> entry = CvEntry::EntryAtCursor(*this, frame, false);
    if (!entry) return nullptr;
    TCvMeasure* M = CvEntry::NeedMeasure(*entry, view->FCursorMeasure);
    if (!M) return nullptr;
    // A known name reuses the stored symbol, and Items, Value1 and Value2 are then ignored.
    int index = UserSymbols.IndexOf(Name);
    if (index < 0) {
        // Recorded before the table grows, so that undo can bring back the table without the new
        // symbol.
        frame.RecordUserSymbols();
        auto symbol = std::make_unique<TCvUserSymbol>();
        symbol->AssignItems(Items);
        Bytes::PutU16(&symbol->Block()[UserSymbolBlock::Word0], Value1);
        Bytes::PutU16(&symbol->Block()[UserSymbolBlock::Word2], Value2);
        index = UserSymbols.AddObject(Name, symbol.release());
    }
    frame.Record(M);
    frame.Touch(view->FCursorPage);
    TCvMark* mark = nullptr;
    frame.Run([&] {
        mark = dynamic_cast<TCvMark*>(M->NewUnlistedItem(ikUserSymbol));
        if (!mark) return;
        const int key = entry->Key, time = view->FCursorTime;
        // The mark names its symbol only by index, kept in the Length word, so an index in
        // UserSymbols must keep its meaning while marks refer to it.
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(index));
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(time));
        mark->PutI16(MarkBlock::OffsetY, Offset);
        M->InsertItem(std::clamp(FindItemInsertIndex(M, key, 0, time), 0, M->ItemCount()), mark);
    });
    return mark;
}

// Erases by kind, each branch with its own repair, then lays out again from the cursor's page or
// the item's, whichever is earlier. Kind, page, position and swing column are read before the
// delete, because later steps still need them and may not read Item.
void TCvScore::EraseItem(TCvItem* Item)
{
    TCvEditFrame frame(*this, ukErase, false);
    TCvScoreView* view = frame.View();
    if (!Item || !view) return;
    int page = view->FCursorPage, p = 0, l = 0, swing = -1;
    const uint8_t kind = Item->Kind();
    // The erased item's page is laid out again: no placed element is left to read it.
    if (const int placed = ItemPage(Item); placed >= 0 && placed < page) page = placed;
    TCvMeasure* M = nullptr;
    view->MarkSelectionForRelayout();
    TryFinally(
        [&] {
            if (kind == ikKeySignature) {
                M = Item->GetMeasure();
                frame.Record(M);
                if (M) {
                    // The accidentals are rewritten in the active part; its
                    // measure of that index is recorded too.
                    if (TCvPart* part = ActivePart()) frame.Record(part->GetMeasure(M->Index));
                    // The table is copied out and the accidentals are rewritten while the key
                    // signature still exists; only then is it deleted.
                    const std::vector<uint16_t> table = KeyTable(*static_cast<TCvMark*>(Item));
                    UpdateAccidentals(M->Index, Item->GetU8(MarkBlock::Value), 0, table.data(), nullptr, frame.Step());
                }
                delete Item;
                // Layout starts one page earlier here; from page 0 this gives -1, which the call
                // to Recalculate lifts back to 0.
                --page;
            } else if (kind == ikNote) {
                TCvItemOwner* owner = Item->Owner();
                auto* group = owner ? dynamic_cast<TCvVorschlag*>(owner->AsItem()) : nullptr;
                M = Item->GetMeasure();
                // A grace note is indexed within its group, a plain note within its measure. At -1
                // the note was found in neither, and nothing is erased.
                const int index =
                    group ? group->IndexOfNote(Item) : (owner && owner->AsMeasure() ? owner->IndexOfItem(Item) : -1);
                frame.Record(M);
                if (index >= 0) {
                    if (group)
                        group->DeleteNote(index);
                    else
                        owner->UnregisterItem(Item);
                    // The note has left its list by now, so the chord, rests and beams are put
                    // right without it. It is deleted last, because Key and Start still read it.
                    if (M) {
                        M->NoteDestroyed(Item);
                        M->SortChord(Key(*Item), Start(*Item), true);
                        M->FillWithRests(true, 0, false, -1);
                        M->UpdateBeams(0, true);
                    }
                    delete Item;
                }
            } else if (kind == ikPause) {
                // Not recorded: the rest is shown or hidden.
                Item->PutU8(PauseBlock::Flags, Item->GetU8(PauseBlock::Flags) ^ rfHidden);
                // The toggle makes no undo step of its own, so steps kept for redo would no longer
                // match the score.
                DropRedoSteps();
            } else if (kind == ikDots) {
                M = Item->GetMeasure();
                frame.Record(M);
                TCvItemOwner* owner = Item->Owner();
                // The length falls back to the notated value: a dotted 64 goes from 96 to 64, and
                // FillWithRests closes the 32 ticks left open.
                if (TCvItem* dotted = owner ? owner->AsItem() : nullptr) {
                    if (dotted->Kind() == ikNote || dotted->Kind() == ikPause)
                        SetLengths(*dotted, Notated(*dotted), Notated(*dotted));
                }
                if (M) M->FillWithRests(true, 0, false, -1);
                delete Item;
            } else if (IsColumnItemKind(kind) || dynamic_cast<TCvColumn*>(Item->Owner())) {
                // Any item a column holds comes back with the column.
                frame.RecordOwner(Item);
                auto* column = dynamic_cast<TCvColumn*>(Item->Owner());
                if (kind == ikSwing && column) swing = column->Index;
                delete Item;
            } else if (IsPageObjectKind(kind)) {
                frame.RecordObject(Item);
                delete Item;
            } else {
                M = Item->GetMeasure();
                if (M)
                    frame.Record(M);
                else if (DesignObjectOwner(*Item))
                    frame.RecordObject(Item); // a page mark, say: undo makes it again
                else
                    frame.Step();
                // An inscription keeps its position at offset 0 of its block; l becomes 1 so that
                // the l > 0 argument for the velocities is true.
                if (kind == ikInscription) {
                    p = Item->GetU16(0);
                    l = 1;
                } else {
                    p = Item->GetU16(MarkBlock::Position);
                    l = Item->GetU16(MarkBlock::Length);
                }
                delete Item;
            }
            if (M && AutoEffect &&
                (kind == ikArpeggio || kind == ikTrill || kind == ikTurn || kind == ikMordent || kind == ikFermata ||
                 kind == ikVibrato || kind == ikStaccato))
                M->UpdatePerformance(p, l);
            // The flag stays set during the layout and the steps after it; the second function
            // clears it and then calls OnRecalculate once.
            NoRecalcEvent = true;
            Recalculate(std::max(page, 0));
            if (M && AutoVelocity && M->Part() &&
                (kind == ikInscription || kind == ikDynamic || kind == ikArpeggio || kind == ikAccent ||
                 kind == ikStaccato || kind == ikUserSymbol))
                M->Part()->UpdateVelocities(M->Index, p, l > 0, [&](TCvMeasure* Changed) { frame.Record(Changed); });
            if (swing >= 0) ApplySwingPairs(swing, frame.Step());
            InvalidateWindows();
        },
        [&] {
            NoRecalcEvent = false;
            Changed();
            if (OnRecalculate) OnRecalculate(this);
        });
}
