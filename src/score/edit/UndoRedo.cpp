// Undo and redo: replaying a step's records, each object's present state
// going first into a step of the same kind on the other list.

#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

constexpr int CaretValues = 6;

bool UndoKindIn(uint8_t Kind, std::initializer_list<uint8_t> Kinds)
{
    return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

// What a page-object record does in a step of a kind, replayed as undo:
// the kinds that added objects take them away again, those that deleted
// them make them again; redo the other way round.
enum TObjectAction { oaIgnore, oaRemove, oaRestore, oaCreate };

TObjectAction ObjectAction(uint8_t Kind, bool Redo)
{
    // Added: placed texts, pictures, drawings, pasted notes. Changed: style,
    // moves, size, nudge, alignment.
    const bool added = UndoKindIn(Kind, {ukTextObject, ukPicture, ukDrawing, 25});
    const bool deleted = UndoKindIn(Kind, {ukDeleteSelection, ukErase});
    if (UndoKindIn(Kind, {18, 20, 21, 22, 23, 32, 33})) return oaRestore;
    if (added) return Redo ? oaCreate : oaRemove;
    if (deleted) return Redo ? oaRemove : oaCreate;
    return oaIgnore;
}

// Structure records: whether replaying makes the object again or takes it
// away; they are ignored in a step of another kind.
enum TStructureAction { saIgnore, saCreate, saRemove };

TStructureAction StructureAction(uint8_t Kind, uint8_t InsertKind, bool Redo)
{
    if (Kind == InsertKind) return Redo ? saCreate : saRemove;
    if (Kind == InsertKind + 1) return Redo ? saRemove : saCreate;
    return saIgnore;
}

// Sets an owner's attach lock while a new object is made, so that the caller
// puts it where it belongs.
template <class T> auto MadeLocked(bool& Lock, T&& Make)
{
    const bool was = Lock;
    Lock = true;
    try {
        auto* made = Make();
        Lock = was;
        return made;
    } catch (...) {
        Lock = was;
        throw;
    }
}

// Whether the view's cursor names a piece, part, staff and voice that stand.
bool CursorInTree(TCvScore& Score, const TCvScoreView& View)
{
    const TCvPiece* piece = Score.GetPiece(View.FCursorPiece);
    const TCvPart* part = piece ? piece->GetPart(View.FCursorPart) : nullptr;
    const TCvStaff* staff = part ? part->GetStaff(View.FCursorStaff) : nullptr;
    return staff && staff->GetVoice(View.FCursorVoice);
}

class TReplay {
public:
    TReplay(TCvScore& Score, TCvScoreView& View, TCvUndoStep& Step, TCvUndoStep* Opposite, bool Redo)
        : FScore(Score),
          FView(View),
          FStep(Step),
          FOpposite(Opposite),
          FRedo(Redo)
    {
    }

    // The text or lyric a text-entry record restored; nil when none did.
    TCvItem* EditedText() const { return FEditedText; }

    // False when a needed object was missing and the replay stopped early.
    bool Run()
    {
        RestoreOpeningCursor();
        ReplayLayout();
        bool complete = false;
        TryFinally([&] { complete = ReplaySnapshots(); }, [&] { FreeRemovedObjects(); });
        KeepShownPart();
        return complete;
    }

private:
    TCvScore& FScore;
    TCvScoreView& FView;
    TCvUndoStep& FStep;
    TCvUndoStep* FOpposite;
    bool FRedo;
    TCvItem* FEditedText = nullptr;
    // Page objects the records take away: freed once every record has found
    // its own by index, or before a whole list is put back.
    std::vector<TCvItem*> FRemovedObjects;
    void FreeRemovedObjects()
    {
        for (TCvItem* item : FRemovedObjects) delete item;
        FRemovedObjects.clear();
    }
    // Measures and columns the layout records removed: (tag, piece, part, index).
    std::set<std::tuple<int, int, int, int>> FRemoved;
    // The index each column and measure of a piece the layout records touch
    // had before they replayed. The opposite step replays its layout records
    // first too, so its records of these objects name them by that index: a
    // column made in the middle of the piece moves the later ones on.
    std::map<const void*, int> FIndexBefore;
    void NoteIndices(int Piece)
    {
        const TCvPiece* piece = FScore.GetPiece(Piece);
        if (!piece) return;
        for (const TCvColumn* column : piece->Columns()) FIndexBefore.emplace(column, column->Index);
        for (const TCvPart* part : piece->Parts())
            for (const TCvMeasure* measure : part->Measures()) FIndexBefore.emplace(measure, measure->Index);
    }
    int IndexBefore(const void* Object) const
    {
        const auto known = FIndexBefore.find(Object);
        return known != FIndexBefore.end() ? known->second : -1;
    }
    // Set when the present record addresses one of them and is passed over.
    bool FSkipped = false;
    bool Skip()
    {
        FSkipped = true;
        return true;
    }

    // Records into the opposite step are best effort.
    template <class F> void Record(F&& Write) { NeverRaise(std::forward<F>(Write)); }
    // A record of an object about to go away keeps its body whatever the kind.
    template <class F> void RecordRemoved(F&& Write)
    {
        if (FOpposite) FOpposite->KeepBodies = true;
        NeverRaise(std::forward<F>(Write));
        if (FOpposite) FOpposite->KeepBodies = false;
    }

    // Layout records ----------------------------------------------------------

    struct TLayoutRecord {
        uint8_t Tag, Action;
        int Piece, Part, Index;
    };

    void ReplayLayout()
    {
        if (!FStep.LayoutRecords) return;
        TMemoryStream& s = *FStep.LayoutRecords;
        s.SetPosition(0);
        std::vector<TLayoutRecord> removals, creations;
        for (int i = 0; i < FStep.LayoutCount && s.GetPosition() < s.GetSize(); ++i) {
            TLayoutRecord r{};
            r.Tag = s.ReadU8();
            const uint32_t end = s.ReadU32();
            r.Action = s.ReadU8();
            r.Piece = s.ReadI32();
            r.Part = r.Tag == utMeasure ? s.ReadI32() : -1;
            r.Index = s.ReadI32();
            s.SetPosition(end);
            // A column or measure the step made and then took away again at
            // the same place (an edit joined to an earlier one) is no change.
            if (r.Action != laInserted) {
                const auto made = std::find_if(removals.begin(), removals.end(), [&](const TLayoutRecord& m) {
                    return m.Tag == r.Tag && m.Piece == r.Piece && m.Part == r.Part && m.Index == r.Index;
                });
                if (made != removals.end()) {
                    FRemoved.insert({r.Tag, r.Piece, r.Part, r.Index});
                    removals.erase(made);
                    continue;
                }
            }
            (r.Action == laInserted ? removals : creations).push_back(r);
        }
        for (const TLayoutRecord& r : removals) NoteIndices(r.Piece);
        for (const TLayoutRecord& r : creations) NoteIndices(r.Piece);
        // Removing from the highest index down keeps the lower ones valid;
        // making them again from the lowest up puts each back in its place.
        std::stable_sort(removals.begin(), removals.end(),
                         [](const TLayoutRecord& a, const TLayoutRecord& b) { return a.Index > b.Index; });
        std::stable_sort(creations.begin(), creations.end(),
                         [](const TLayoutRecord& a, const TLayoutRecord& b) { return a.Index < b.Index; });
        for (const TLayoutRecord& r : removals) Remove(r);
        for (const TLayoutRecord& r : creations) Create(r);
    }

    void Remove(const TLayoutRecord& R)
    {
        TCvPiece* piece = FScore.GetPiece(R.Piece);
        if (!piece) return;
        if (R.Tag == utColumn) {
            TCvColumn* column = piece->GetColumn(R.Index);
            if (!column) return;
            RecordRemoved([&] {
                FScore.RecordColumnLayout(FOpposite, column, laDeleted);
                FScore.SnapshotColumn(FOpposite, column, -1);
            });
            FIndexBefore.erase(column); // the address may be a made one's next
            delete column;
            piece->RenumberColumns();
        } else {
            TCvPart* part = piece->GetPart(R.Part);
            TCvMeasure* measure = part ? part->GetMeasure(R.Index) : nullptr;
            if (!measure) return;
            RecordRemoved([&] {
                FScore.RecordMeasureLayout(FOpposite, measure, laDeleted);
                FScore.SnapshotMeasure(FOpposite, measure, -1);
            });
            FIndexBefore.erase(measure);
            delete measure;
            part->RenumberMeasures();
        }
        FRemoved.insert({R.Tag, R.Piece, R.Part, R.Index});
    }

    void Create(const TLayoutRecord& R)
    {
        TCvPiece* piece = FScore.GetPiece(R.Piece);
        if (!piece) return;
        if (R.Tag == utColumn) {
            auto* column = MadeLocked(piece->LockLists, [&] { return new TCvColumn(piece); });
            piece->InsertColumn(column, R.Index);
            piece->RenumberColumns();
            Record([&] { FScore.RecordColumnLayout(FOpposite, column, laInserted); });
        } else {
            TCvPart* part = piece->GetPart(R.Part);
            if (!part) return;
            auto* measure = MadeLocked(part->LockLists, [&] { return new TCvMeasure(part); });
            part->InsertMeasure(measure, R.Index);
            part->RenumberMeasures();
            Record([&] { FScore.RecordMeasureLayout(FOpposite, measure, laInserted); });
        }
    }

    // Snapshot records --------------------------------------------------------

    // Records of the arrays of system lines and staff rows: an earlier record
    // of the step may cut the array back to the length it had, so the present
    // values of them all go into the opposite step before any is restored.
    static bool RowArrayTag(uint8_t Tag) { return Tag >= utLeftOffset && Tag <= utEmptyStaves && Tag != utNoteSpace; }
    std::set<int64_t> FPreRecorded;
    void PreRecordRowArrays()
    {
        if (FStep.Kind >= ukTextTyped && FStep.Kind <= ukTextInserted) return;
        TMemoryStream& s = *FStep.Snapshots;
        s.SetPosition(0);
        const THeader opening = Header();
        for (int i = 0; i < FStep.SnapshotCount && s.GetPosition() < s.GetSize(); ++i) {
            const int64_t start = s.GetPosition();
            const uint8_t tag = s.ReadU8();
            const int64_t end = s.ReadU32();
            if (RowArrayTag(tag)) {
                RestoreHeader(s);
                const int index = static_cast<int>(s.ReadU32());
                Record([&] { FScore.SnapshotSpacing(FOpposite, tag, index); });
                FPreRecorded.insert(start);
            }
            s.SetPosition(end);
        }
        SetHeader(opening);
    }

    bool ReplaySnapshots()
    {
        PreRecordRowArrays();
        TMemoryStream& s = *FStep.Snapshots;
        s.SetPosition(0);
        for (int i = 0; i < FStep.SnapshotCount && s.GetPosition() < s.GetSize(); ++i) {
            bool goOn = true;
            if (FStep.Kind >= ukTextTyped && FStep.Kind <= ukTextInserted) {
                goOn = ReplayTextEdit(s);
            } else {
                const int64_t start = s.GetPosition();
                const uint8_t tag = s.ReadU8();
                const int64_t end = s.ReadU32();
                const THeader before = Header();
                RestoreHeader(s);
                FSkipped = false;
                // A spacing step also keeps the bodies of columns and measures it made.
                if (tag >= utLeftOffset && tag <= utEmptyStaves)
                    ReplaySpacing(s, tag, start);
                else
                    goOn = ReplayObject(s, tag);
                // A record of an object the step took away moves no cursor.
                if (FSkipped) SetHeader(before);
                s.SetPosition(end);
            }
            if (!goOn) return false;
        }
        return true;
    }

    // The view style and the cursor fields of a record's header.
    struct THeader {
        uint8_t ViewStyle;
        std::vector<int32_t> Cursor;
    };
    std::vector<int32_t*> CursorFields()
    {
        return {&FView.FCursorPage,  &FView.FCursorPiece, &FView.FCursorPart, &FView.FCursorMeasure,
                &FView.FCursorStaff, &FView.FCursorVoice, &FView.FCursorTime};
    }
    THeader Header()
    {
        THeader h{static_cast<uint8_t>(FScore.ViewStyle()), {}};
        for (int32_t* field : CursorFields()) h.Cursor.push_back(*field);
        return h;
    }
    void SetHeader(const THeader& H)
    {
        FScore.Settings()[TCvScore::TSettings::ViewStyle] = H.ViewStyle;
        SetCursor(H.Cursor);
    }
    void SetCursor(const std::vector<int32_t>& Cursor)
    {
        const std::vector<int32_t*> fields = CursorFields();
        if (Cursor.size() != fields.size()) return;
        for (size_t k = 0; k < fields.size(); ++k) *fields[k] = Cursor[k];
    }

    // The replay starts from the cursor the step was opened with: the records
    // written while the layout records replay carry it, and a step whose
    // records carry no cursor leaves it there.
    void RestoreOpeningCursor() { SetCursor(FStep.Cursor); }

    // In the part view the cursor's part is the part shown: an undo shows
    // the part the step was made in, whatever part its records (a column
    // mark enters every part), in the order a replay wrote them, end in. A
    // redo ends where the edit did, which may have moved to another part.
    void KeepShownPart()
    {
        if (FRedo || FScore.ViewStyle() != vsPart || FStep.Cursor.size() != CursorFields().size()) return;
        FView.FCursorPiece = FStep.Cursor[1];
        FView.FCursorPart = FStep.Cursor[2];
    }

    // The view style and the cursor as the record was written, stored plainly.
    void RestoreHeader(TStream& S)
    {
        FScore.Settings()[TCvScore::TSettings::ViewStyle] = S.ReadU8();
        for (int32_t* field : {&FView.FCursorPage, &FView.FCursorPiece, &FView.FCursorPart, &FView.FCursorMeasure,
                               &FView.FCursorStaff, &FView.FCursorVoice, &FView.FCursorTime})
            *field = S.ReadI32();
    }

    void ReplaySpacing(TStream& S, uint8_t Tag, int64_t Start)
    {
        const int index = static_cast<int>(S.ReadU32());
        const auto known = FStep.SpacingCounts.find(Start);
        // A column or measure the step made is gone by now (layout records
        // replay first); its removal record keeps its body.
        if (Tag == utNoteSpace && known != FStep.SpacingCounts.end() && !NoteSpaceOwner(index)) {
            Skip();
            return;
        }
        if (!FPreRecorded.count(Start)) Record([&] { FScore.SnapshotSpacing(FOpposite, Tag, index); });
        int value = 0;
        if (Tag == utEmptyStaves) {
            value = S.ReadU8();
        } else {
            // The value as recorded: the Modify palette's note space may be negative.
            value = S.ReadI16();
        }
        if (known != FStep.SpacingCounts.end()) {
            FScore.RestoreSpacing(Tag, index, known->second, value);
        } else if (Tag == utEmptyStaves) {
            if (uint8_t* entry = FScore.EmptyStavesEntry(index, true)) *entry = static_cast<uint8_t>(value);
        } else if (int16_t* entry = FScore.SpacingEntry(Tag, index, true)) {
            *entry = static_cast<int16_t>(value);
        }
    }

    bool NoteSpaceOwner(int Index)
    {
        TCvPiece* piece = FScore.GetPiece(FView.FCursorPiece);
        if (FScore.ViewStyle() == vsComposition) return piece && piece->GetColumn(Index);
        TCvPart* part = FScore.ActivePart();
        return part && part->GetMeasure(Index);
    }

    // The design-object list the view style addresses; nil without an active part in vsPart.
    TCvItemListOwner* ObjectList()
    {
        if (FScore.ViewStyle() == vsPart) return FScore.ActivePart();
        return &FScore;
    }

    bool ReplayObject(TStream& S, uint8_t Tag)
    {
        switch (Tag) {
        case utItem: return ReplayPageObject(S);
        case utObjectList: return ReplayObjectList(S);
        case utColumn: return ReplayColumn(S);
        case utMeasure: return ReplayMeasure(S);
        case utVoice: return ReplayVoice(S);
        case utStaff: return ReplayStaff(S);
        case utPieceSettings:
        case utPartSettings:
        case utStaffSettings:
        case utVoiceSettings: return ReplaySettings(S, Tag);
        case utScoreProperties: return ReplayScoreProperties(S);
        case utUserSymbols: return ReplayUserSymbols(S);
        case utPart: return ReplayPart(S);
        case utPiece: return ReplayPiece(S);
        case utMove: return ReplayMove(S);
        default: return true;
        }
    }

    bool ReplayPageObject(TStream& S)
    {
        const int index = S.ReadI32();
        TCvItemListOwner* list = ObjectList();
        if (!list) return false;
        TCvItem* item = list->GetItem(index);
        switch (ObjectAction(FStep.Kind, FRedo)) {
        case oaIgnore: break;
        case oaRemove:
            if (!item || std::find(FRemovedObjects.begin(), FRemovedObjects.end(), item) != FRemovedObjects.end())
                break;
            RecordRemoved([&] { FScore.SnapshotItem(FOpposite, item); });
            FRemovedObjects.push_back(item);
            break;
        case oaRestore: {
            const uint8_t kind = S.ReadU8();
            if (!item) break;
            Record([&] { FScore.SnapshotItem(FOpposite, item); });
            item->SetKind(kind);
            item->LoadFromStream(S);
            break;
        }
        case oaCreate: {
            if (index < 0) break;
            const uint8_t kind = S.ReadU8();
            TCvPart* part = FScore.ViewStyle() == vsPart ? FScore.ActivePart() : nullptr;
            bool& lock = part ? part->LockLists : FScore.LockLists;
            TCvItem* made = MadeLocked(lock, [&] { return CvEditor::CreateItem(kind, list); });
            if (!made) break;
            try {
                made->LoadFromStream(S);
            } catch (...) {
                delete made;
                throw;
            }
            if (part)
                part->InsertItem(index < part->ItemCount() ? index : -1, made);
            else
                FScore.InsertScoreItem(index < FScore.ScoreItemCount() ? index : -1, made);
            Record([&] { FScore.SnapshotItem(FOpposite, made); });
            break;
        }
        }
        return true;
    }

    // A whole list put back as recorded: its part is the one the header made
    // the active one.
    bool ReplayObjectList(TStream& S)
    {
        FreeRemovedObjects();
        const bool ofPart = S.ReadU8() != 0;
        TCvPart* part = ofPart ? FScore.ActivePart() : nullptr;
        if (ofPart && !part) return false;
        TCvItemListOwner* list = part ? static_cast<TCvItemListOwner*>(part) : &FScore;
        bool& lock = part ? part->LockLists : FScore.LockLists;
        const int64_t count = S.ReadU32();
        if (count > S.Remaining()) return true; // damaged: left alone
        std::vector<std::unique_ptr<TCvItem>> items;
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t kind = S.ReadU8();
            std::unique_ptr<TCvItem> made(MadeLocked(lock, [&] { return CvEditor::CreateItem(kind, list); }));
            if (!made) return true;
            made->LoadFromStream(S);
            items.push_back(std::move(made));
        }
        Record([&] { FScore.SnapshotObjectList(FOpposite, list); });
        list->ClearItems();
        for (auto& item : items) {
            if (part)
                part->InsertItem(-1, item.release());
            else
                FScore.InsertScoreItem(-1, item.release());
        }
        return true;
    }

    bool ReplayColumn(TStream& S)
    {
        const int index = static_cast<int>(S.ReadU32());
        if (FRemoved.count({utColumn, FView.FCursorPiece, -1, index})) return Skip();
        TCvColumn* column = FScore.NeedColumn(index);
        if (!column) return false;
        Record([&] { FScore.SnapshotColumn(FOpposite, column, IndexBefore(column)); });
        column->ClearItems();
        column->LoadFromStream(S);
        return true;
    }

    bool ReplayMeasure(TStream& S)
    {
        const int index = static_cast<int>(S.ReadU32());
        if (FRemoved.count({utMeasure, FView.FCursorPiece, FView.FCursorPart, index})) return Skip();
        TCvMeasure* measure = FScore.NeedMeasure(index);
        if (!measure) return false;
        Record([&] { FScore.SnapshotMeasure(FOpposite, measure, IndexBefore(measure)); });
        measure->Clear();
        measure->LoadFromStream(S);
        return true;
    }

    // The measures a staff or voice record carries: every measure of the part.
    void LoadPartMeasures(TStream& S)
    {
        const int n = S.ReadU16();
        for (int i = 0; i < n; ++i) {
            TCvMeasure* measure = FScore.NeedMeasure(i);
            if (!measure) throw Exception("Undo data does not match the score");
            measure->Clear();
            measure->LoadFromStream(S);
        }
    }

    // A structure record: the step's kind and the direction decide whether
    // the active object goes (its items with it) or a new one is made and
    // loaded from the record. Nil from Active or Make stops the replay.
    template <class T, class A, class D, class M, class L>
    bool ReplayStructure(uint8_t InsertKind, void (TCvScore::*Snapshot)(TCvUndoStep*, T*), A&& Active, D&& BeforeFree,
                         M&& Make, L&& Load)
    {
        const TStructureAction action = StructureAction(FStep.Kind, InsertKind, FRedo);
        if (action == saIgnore) return true;
        if (action == saRemove) {
            T* object = Active();
            if (!object) return false;
            RecordRemoved([&] { (FScore.*Snapshot)(FOpposite, object); });
            BeforeFree(object);
            delete object;
            return true;
        }
        T* made = Make();
        if (!made) return false;
        Record([&] { (FScore.*Snapshot)(FOpposite, made); });
        Load(made);
        return true;
    }

    bool ReplayVoice(TStream& S)
    {
        return ReplayStructure(
            ukInsertVoice, &TCvScore::SnapshotVoice, [&] { return FScore.ActiveVoice(); },
            [&](TCvVoice* Voice) { FScore.RemoveVoiceItems(Voice); },
            [&]() -> TCvVoice* {
                TCvStaff* staff = FScore.ActiveStaff();
                if (!staff) return nullptr;
                auto* voice = MadeLocked(staff->Lock, [&] { return new TCvVoice(staff); });
                staff->InsertVoice(voice, FView.FCursorVoice);
                return voice;
            },
            [&](TCvVoice* Voice) {
                Voice->LoadFromStream(S);
                LoadPartMeasures(S);
            });
    }

    bool ReplayStaff(TStream& S)
    {
        return ReplayStructure(
            ukInsertStaff, &TCvScore::SnapshotStaff, [&] { return FScore.ActiveStaff(); },
            [&](TCvStaff* Staff) { FScore.RemoveStaffItems(Staff); },
            [&]() -> TCvStaff* {
                TCvPart* part = FScore.ActivePart();
                if (!part) return nullptr;
                auto* staff = MadeLocked(part->LockLists, [&] { return new TCvStaff(part); });
                part->InsertStaff(staff, FView.FCursorStaff);
                return staff;
            },
            [&](TCvStaff* Staff) {
                Staff->LoadFromStream(S);
                LoadPartMeasures(S);
            });
    }

    // The object the record's header and places name gets its settings back.
    bool ReplaySettings(TStream& S, uint8_t Tag)
    {
        TCvPiece* piece = FScore.ActivePiece();
        TCvPart* part = FScore.ActivePart();
        TObject* object = nullptr;
        if (Tag == utPieceSettings) {
            object = piece;
        } else if (Tag == utPartSettings) {
            object = part;
        } else {
            TCvStaff* staff = part ? part->GetStaff(static_cast<int>(S.ReadU32())) : nullptr;
            if (Tag == utStaffSettings)
                object = staff;
            else
                object = staff ? staff->GetVoice(static_cast<int>(S.ReadU32())) : nullptr;
        }
        if (!object) return false;
        const size_t least = Tag == utPieceSettings ? TCvPiece::TSettings::Size
            : Tag == utPartSettings                 ? TCvPart::TSettings::Size
            : Tag == utStaffSettings                ? TCvStaff::TSettings::Size
                                                    : TCvVoice::TSettings::Size;
        std::vector<uint8_t> block(S.ReadU16());
        if (block.size() < least) return false;
        S.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
        auto readText = [&] {
            std::string text(static_cast<size_t>(std::min<int64_t>(S.ReadU32(), S.Remaining())), '\0');
            S.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
            return text;
        };
        Record([&] { FScore.SnapshotSettings(FOpposite, object); });
        if (Tag == utPieceSettings) {
            piece->Block() = std::move(block);
            piece->SetName(readText());
        } else if (Tag == utPartSettings) {
            part->Block() = std::move(block);
            part->SetName(readText());
            part->SetBriefName(readText());
            part->SetVSTName(readText());
            std::vector<uint32_t> transport(static_cast<size_t>(std::min<int64_t>(S.ReadU32(), S.Remaining() / 4)));
            for (uint32_t& step : transport) step = S.ReadU32();
            part->Transport = std::move(transport);
        } else if (Tag == utStaffSettings) {
            auto* staff = static_cast<TCvStaff*>(object);
            staff->Block() = std::move(block);
            const int strings = S.ReadU8();
            for (int i = 0; i < strings; ++i) staff->SetTuning(i, S.ReadU8());
        } else {
            static_cast<TCvVoice*>(object)->Block() = std::move(block);
        }
        return true;
    }

    bool ReplayScoreProperties(TStream& S)
    {
        Record([&] { FScore.SnapshotScoreProperties(FOpposite, FScore.ScorePropertyBytes()); });
        FScore.ReadScoreProperties(S);
        return true;
    }

    bool ReplayUserSymbols(TStream& S)
    {
        Record([&] { FScore.SnapshotUserSymbols(FOpposite); });
        FScore.ClearUserSymbols();
        FScore.ReadUserSymbols(S);
        return true;
    }

    bool ReplayPart(TStream& S)
    {
        return ReplayStructure(
            ukInsertPart, &TCvScore::SnapshotPart, [&] { return FScore.ActivePart(); }, [](TCvPart*) {},
            [&]() -> TCvPart* {
                TCvPiece* piece = FScore.ActivePiece();
                if (!piece) return nullptr;
                auto* part = MadeLocked(piece->LockLists, [&] { return new TCvPart(piece); });
                piece->InsertPart(part, FView.FCursorPart);
                return part;
            },
            [&](TCvPart* Part) { Part->LoadFromStream(S); });
    }

    bool ReplayPiece(TStream& S)
    {
        return ReplayStructure(
            ukInsertPiece, &TCvScore::SnapshotPiece, [&] { return FScore.ActivePiece(); }, [](TCvPiece*) {},
            [&] {
                auto* piece = MadeLocked(FScore.LockLists, [&] { return new TCvPiece(&FScore); });
                FScore.InsertPieceAt(piece, FView.FCursorPiece);
                return piece;
            },
            [&](TCvPiece* Piece) { Piece->LoadFromStream(S); });
    }

    // A moved piece, part, staff or voice goes back to its old place.
    bool ReplayMove(TStream& S)
    {
        TCvTreeMove move;
        move.Level = S.ReadU8();
        for (int32_t* v : {&move.FromPiece, &move.FromPart, &move.FromStaff, &move.From, &move.ToPiece, &move.ToPart,
                           &move.ToStaff, &move.To})
            *v = S.ReadI32();
        const TCvTreeMove back = move.Reversed();
        if (!FScore.MoveTreeEntry(back)) return false;
        Record([&] { FScore.SnapshotMove(FOpposite, back); });
        return true;
    }

    // Text entry ---------------------------------------------------------------

    // The text or lyric a text-entry record names; nil when its owner or its
    // index no longer fits.
    TCvItem* TextEditItem(TStream& S, uint8_t Kind)
    {
        if (HasFamily(Kind, kfLyric)) {
            const int piece = S.ReadI32(), part = S.ReadI32(), measure = S.ReadI32(), index = S.ReadI32();
            TCvPiece* pc = FScore.GetPiece(piece);
            TCvPart* pt = pc ? pc->GetPart(part) : nullptr;
            TCvMeasure* m = pt ? pt->GetMeasure(measure) : nullptr;
            return m ? m->GetItem(index) : nullptr;
        }
        if (Kind == ikText) {
            const int piece = S.ReadI32(), part = S.ReadI32(), index = S.ReadI32();
            TCvItemListOwner* list = &FScore;
            if (piece >= 0 || part >= 0) {
                TCvPiece* pc = FScore.GetPiece(piece);
                list = pc ? pc->GetPart(part) : nullptr;
            }
            return list ? list->GetItem(index) : nullptr;
        }
        return nullptr;
    }

    bool ReplayTextEdit(TStream& S)
    {
        const uint8_t kind = S.ReadU8();
        TCvItem* item = TextEditItem(S, kind);
        if (!item || item->Kind() != kind) {
            // Past the caret values and the item's chunk.
            S.Skip(CaretValues * 4);
            S.Skip(S.ReadI32());
            return true;
        }
        TCvCalcItem element;
        element.Item = item;
        Record([&] { FScore.SnapshotTextEdit(FOpposite, &element); });
        if (auto* text = dynamic_cast<TCvText*>(item)) text->ClearLines();
        if (auto* lyric = dynamic_cast<TCvLyric*>(item)) lyric->Lines().clear();
        FView.ShowCursor(false);
        TryFinally(
            [&] {
                for (int32_t* field : {&FView.FCaretChar, &FView.FCaretLine, &FView.FTextSelStartChar,
                                       &FView.FTextSelStartLine, &FView.FTextSelEndChar, &FView.FTextSelEndLine})
                    *field = S.ReadI32();
                item->LoadFromStream(S);
            },
            [&] { FView.ShowCursor(true); });
        FEditedText = item;
        return true;
    }
};

} // namespace

void TCvScore::Undo(int Count) { ReplaySteps(false, Count); }

void TCvScore::Redo(int Count) { ReplaySteps(true, Count); }

void TCvScore::ReplaySteps(bool FromRedo, int Count)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    // A recording run's later entries open a step of their own.
    RecordingStep = nullptr;
    // Text entry ends without a step of its own and keeps the redo list.
    for (TCvScoreView* w : FWindows) w->LeaveTextEntry();
    ClearAllSelections();
    auto& list = FromRedo ? FRedoList : FUndoList;
    for (int n = 0; n < Count && !list.empty(); ++n) {
        TCvUndoStep* step = list.back().get();
        bool complete = false;
        TCvItem* text = nullptr;
        // A text the step before restored is left again, quietly. The row
        // under the pointer may belong to a piece, part or staff the replay
        // frees: the views forget it, as the deletions do.
        for (TCvScoreView* w : FWindows) {
            w->LeaveTextEntry();
            w->ClearPointerRow();
        }
        TryFinally(
            [&] {
                step->Snapshots->SetPosition(0);
                TCvUndoStep* opposite = nullptr;
                // Redo records into the undo list without clearing the redo list.
                try {
                    if (!FromRedo)
                        opposite = BeginRedoStep(step->Kind, "");
                    else if (!IsUndoLocked() && MaxUndo > 0)
                        opposite = OpenStep(false, step->Kind, "");
                } catch (...) {
                    opposite = nullptr;
                }
                // The other list's step starts from the same cursor.
                if (opposite) opposite->Cursor = step->Cursor;
                view->ShowCursor(false);
                TReplay replay(*this, *view, *step, opposite, FromRedo);
                // Objects loaded from the records (a part adds its staves one
                // by one) lay nothing out halfway: the recalculation below
                // lays out what the step restored.
                BeginUpdate();
                TryFinally([&] { complete = replay.Run(); },
                           [&] {
                               // The last record may name an object the replay
                               // took away (undoing an insertion): the cursor
                               // comes back into the tree before the layout.
                               if (!CursorInTree(*this, *view)) view->ValidateCursor(false, 0);
                               if (UpdateCount == 1) PendingPage = -1;
                               EndUpdate();
                           });
                text = replay.EditedText();
            },
            [&] {
                Recalculate(0);
                InvalidateWindows();
                // Text entry goes on in the restored text, caret and selection as recorded.
                if (text) {
                    view->SetTextElement(FindItemPlacement(text, -1));
                } else {
                    view->FTextSelStartChar = view->FTextSelStartLine = view->FTextSelEndChar = view->FTextSelEndLine =
                        0;
                }
                view->ScrollToCursor(-1, false);
                view->ShowCursor(true);
                Changed();
                const auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == step; });
                if (it != list.end()) {
                    list.erase(it);
                    if (OnUndoChanged) OnUndoChanged(this);
                }
            });
        if (!complete) break;
    }
}
