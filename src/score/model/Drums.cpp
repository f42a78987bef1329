/*
 * Maintains a score's drum instruments, drum map and user symbols, and turns staff positions and
 * notes into drum keys. DrumMap owns its entries, while DrumByPitch and DrumByKey hold plain
 * pointers into it. DrumByPitch is indexed by the key of a staff position and then by instrument
 * slot, where the slot equal to the instrument count stands for any instrument. The reading
 * methods append to the lists and leave the lookups alone, so RebuildDrumLookup has to run after
 * ReadDrumMap before the loaded entries can be found.
 */
#include "score/model/Drums.h"

#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/model/CalcItem.h"
#include "score/model/DrumPlaces.h"
#include "score/model/Item.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>

namespace CvEditor {

// Splits the distance from position 23 into octaves of seven steps and looks the step up in the
// major scale. Position 60 is 37 steps up, so octave 5 and step 2 give 5 * 12 + 4 = 64.
int StaffPositionToKey(int StaffPosition)
{
    static const int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const int d = StaffPosition - 23;
    int octave = d / 7;
    int step = d % 7;
    // Division truncates toward zero, so positions below 23 can leave a negative step that would
    // index before the table. Position 22 gives step -1, corrected to step 6 of octave -1; the
    // resulting key -1 is then clamped to 0.
    if (step < 0) {
        step += 7;
        --octave;
    }
    return std::clamp(12 * octave + Semitones[step], 0, 127);
}

const TCvDrumMapEntry* DrumEntryAt(const TCvScore& Score, int StaffPosition, int HeadStyle)
{
    const int written = StaffPositionToKey(StaffPosition);
    const int count = Score.DrumInstruments.Count();
    // With 3 instruments, head style 6 selects slot 1, while style 2 and the too large style 20
    // both select slot 3, the one for any instrument.
    const size_t slot = static_cast<size_t>(std::clamp(HeadStyle < 5 ? count : HeadStyle - 5, 0, count));
    const auto& slots = Score.DrumByPitch[static_cast<size_t>(written)];
    return slot < slots.size() ? slots[slot] : nullptr;
}

} // namespace CvEditor

TCvDrumInstrument* TCvScore::GetDrumInstrument(int Index) const
{
    if (Index < 0 || Index >= DrumInstruments.Count()) return nullptr;
    return static_cast<TCvDrumInstrument*>(DrumInstruments.Objects(Index));
}

TCvUserSymbol* TCvScore::GetUserSymbol(int Index) const
{
    if (Index < 0 || Index >= UserSymbols.Count()) return nullptr;
    return static_cast<TCvUserSymbol*>(UserSymbols.Objects(Index));
}

// Returns the index of an instrument that already has the name, ignoring the other arguments, so
// its record stays as it was; otherwise appends a new record and returns its index.
int TCvScore::AddDrumInstrument(const std::string& Name, int16_t StemOffsetDown, int16_t StemOffsetUp,
                                uint8_t StyleFlags, uint16_t HeadChar, const std::string& HeadFont, uint8_t HeadSize,
                                uint8_t StyleByte)
{
    // Names are bytes of the file's code page; compare them as the user reads them.
    const std::string name = Text::AnsiToUtf8(Name);
    for (int i = 0; i < DrumInstruments.Count(); ++i)
        if (AnsiSameText(Text::AnsiToUtf8(DrumInstruments.Strings(i)), name)) return i;
    auto record = std::make_unique<TCvDrumInstrument>();
    Bytes::PutI16(&record->Data[TCvDrumInstrument::StemOffsetDownAt], StemOffsetDown);
    Bytes::PutI16(&record->Data[TCvDrumInstrument::StemOffsetUpAt], StemOffsetUp);
    record->Data[TCvDrumInstrument::StyleFlagsAt] = StyleFlags;
    Bytes::PutU16(&record->Data[TCvDrumInstrument::HeadCharAt], HeadChar);
    record->Data[TCvDrumInstrument::HeadSizeAt] = HeadSize;
    record->Data[TCvDrumInstrument::StyleByteAt] = StyleByte;
    record->HeadFont = HeadFont;
    int index = DrumInstruments.AddObject(Name, record.get());
    // The record is given up only after AddObject has succeeded; if that throws, the unique_ptr
    // still frees it.
    record.release();
    return index;
}

void TCvScore::AssignDrumInstruments(const TStringList& Lines)
{
    if (&Lines == &DrumInstruments) return;
    ClearDrumInstruments();
    for (int i = 0; i < Lines.Count(); ++i) {
        auto record = std::make_unique<TCvDrumInstrument>();
        if (auto* from = static_cast<const TCvDrumInstrument*>(Lines.Objects(i))) {
            record->Data = from->Data;
            record->HeadFont = from->HeadFont;
        }
        DrumInstruments.AddObject(Lines.Strings(i), record.get());
        record.release();
    }
}

void TCvScore::ClearDrumInstruments()
{
    // The list holds plain pointers, so the records have to be deleted before Clear forgets them.
    for (int i = 0; i < DrumInstruments.Count(); ++i) delete GetDrumInstrument(i);
    DrumInstruments.Clear();
}

void TCvScore::ClearDrumMap()
{
    // The lookups point into the map.
    for (auto& list : DrumByPitch) list.clear();
    DrumByKey.fill(nullptr);
    DrumMap.clear();
}

void TCvScore::ClearUserSymbols()
{
    for (int i = 0; i < UserSymbols.Count(); ++i) delete GetUserSymbol(i);
    UserSymbols.Clear();
}

void TCvScore::SetDrumMapEntry(uint8_t Key, const std::string& Name, bool Play, uint8_t StaffPosition,
                               uint8_t DrumInstrument)
{
    TCvDrumMapEntry* entry = nullptr;
    for (auto& e : DrumMap)
        if (e->Key() == Key) {
            entry = e.get();
            break;
        }
    if (!entry) {
        // Entries are held through unique_ptr, so growing the vector does not move those the
        // lookups point at.
        DrumMap.push_back(std::make_unique<TCvDrumMapEntry>());
        entry = DrumMap.back().get();
        entry->Data[TCvDrumMapEntry::KeyAt] = Key;
    }
    entry->Name = Name;
    entry->Data[TCvDrumMapEntry::PlayAt] = Play ? 1 : 0;
    entry->Data[TCvDrumMapEntry::StaffPositionAt] = StaffPosition;
    entry->Data[TCvDrumMapEntry::DrumInstrumentAt] = DrumInstrument;
    RebuildDrumLookup();
}

void TCvScore::RebuildDrumLookup()
{
    if (DrumLookupLocked) return;
    for (auto& list : DrumByPitch) list.clear();
    DrumByKey.fill(nullptr);
    const size_t instruments = static_cast<size_t>(DrumInstruments.Count());
    for (auto& e : DrumMap) {
        if (!e->Play()) continue;
        const int key = CvEditor::StaffPositionToKey(e->StaffPosition());
        // Instruments at or past the end of the list share the slot one past the last real one:
        // with 3 instruments, both 7 and 255 land in slot 3.
        const size_t slot = std::min<size_t>(e->DrumInstrument(), instruments);
        std::vector<TCvDrumMapEntry*>& slots = DrumByPitch[static_cast<size_t>(key)];
        if (slots.size() < slot + 1) slots.resize(slot + 1, nullptr);
        // When two playing entries share a key and a slot, the later one in the map wins.
        slots[slot] = e.get();
        // The key is a raw byte and can exceed 127, the last one DrumEntryForKey accepts; such an
        // entry is found by staff position only.
        if (e->Key() <= 127) DrumByKey[e->Key()] = e.get();
    }
}

TCvDrumMapEntry* TCvScore::DrumEntryForKey(int Key) const
{
    if (Key < 0 || Key > 127) return nullptr;
    return DrumByKey[static_cast<size_t>(Key)];
}

// Replaces Pitch, which comes in as the key of a staff position, with the key of the drum mapped
// there. Unless a percussion clef is in force at the cursor, both Channel and Pitch stay as they
// are.
void TCvScore::MapDrumNote(uint8_t DrumInstrument, int& Channel, int& Pitch)
{
    static constexpr uint8_t PercussionClef1 = 14, PercussionClef2 = 15;
    TCvScoreView* w = ActiveWindow();
    TCvPiece* piece = w ? GetPiece(w->FCursorPiece) : nullptr;
    if (!piece || w->FCursorMeasure < 0 || w->FCursorMeasure >= piece->MeasureCount) return;

    // The clef in force at the cursor, from the clef placements of the measure
    // record: the last one not after the cursor (the first counts as position 0)
    // or standing in an earlier measure.
    uint8_t clef = 0;
    const size_t index = static_cast<size_t>(w->FCursorMeasure);
    const TCvMeasureLayout* record =
        index < piece->MeasureLayouts.size() ? piece->MeasureLayouts[index].get() : nullptr;
    // A negative part or staff becomes a huge size_t and fails the bounds tests below.
    const size_t part = static_cast<size_t>(w->FCursorPart), staff = static_cast<size_t>(w->FCursorStaff);
    if (record && part < record->Parts.size() && staff < record->Parts[part].Staves.size()) {
        const std::vector<TCvCalcItem*>& clefs = record->Parts[part].Staves[staff].Clefs;
        // Searching from the back meets the latest clef first: with clefs of this measure at 0, 96
        // and 192 and the cursor at 100, the one at 192 is passed over and the one at 96 is taken.
        for (size_t k = clefs.size(); k-- > 0;) {
            const TCvItem* item = clefs[k] ? clefs[k]->Item : nullptr;
            if (!item) continue;
            const int at = k == 0 ? 0 : CvEditor::ItemTime(*item);
            const TCvMeasure* holder = item->GetMeasure();
            const bool earlier = holder && holder->Index < w->FCursorMeasure;
            if (at > w->FCursorTime && !earlier) continue;
            clef = item->GetU8(MarkBlock::Value);
            break;
        }
    }
    if (clef != PercussionClef1 && clef != PercussionClef2) return;
    // Set before the pitch is looked up, so a note without a mapped drum still gets the percussion
    // channel and keeps its pitch.
    Channel = 9;
    size_t slot = DrumInstrument;
    if (DrumInstrument == TCvDrumMapEntry::AnyInstrument) slot = static_cast<size_t>(DrumInstruments.Count());
    if (Pitch < 0 || Pitch > 127) return;
    const std::vector<TCvDrumMapEntry*>& slots = DrumByPitch[static_cast<size_t>(Pitch)];
    if (slot < slots.size() && slots[slot]) Pitch = slots[slot]->Key();
}

namespace {

// A size byte, then min(size, the stored part) bytes into Data; the rest skipped.
template <size_t N> void ReadStoredPart(TStream& Stream, std::array<uint8_t, N>& Data)
{
    const uint8_t size = Stream.ReadU8();
    const size_t take = std::min<size_t>(size, N);
    Stream.ReadBuffer(Data.data(), static_cast<int64_t>(take));
    // Keeps the stream aligned when the stored part is longer than Data: 8 stored bytes for a
    // 5-byte entry read 5 and skip 3. With only 3 stored, the last 2 bytes keep their values, zero
    // in a new record.
    Stream.Skip(size - static_cast<int64_t>(take));
}

template <size_t N> void WriteStoredPart(TStream& Stream, const std::array<uint8_t, N>& Data)
{
    Stream.WriteU8(static_cast<uint8_t>(N));
    Stream.WriteBuffer(Data.data(), static_cast<int64_t>(N));
}

} // namespace

void TCvScore::ReadDrumInstruments(TStream& Stream)
{
    const uint16_t count = Stream.ReadU16();
    for (unsigned i = 0; i < count; ++i) {
        auto record = std::make_unique<TCvDrumInstrument>();
        ReadStoredPart(Stream, record->Data);
        std::string name = CvRoutins::ReadString(Stream);
        CvRoutins::ReadString(Stream, record->HeadFont);
        DrumInstruments.AddObject(name, record.get());
        record.release();
    }
}

void TCvScore::WriteDrumInstruments(TStream& Stream) const
{
    CvRoutins::WriteCount(Stream, static_cast<size_t>(DrumInstruments.Count()));
    for (int i = 0; i < DrumInstruments.Count(); ++i) {
        static const TCvDrumInstrument empty;
        const TCvDrumInstrument* record = GetDrumInstrument(i);
        // The count is already written, so a missing record is stored as an empty one to keep the
        // entries in step.
        if (!record) record = &empty;
        WriteStoredPart(Stream, record->Data);
        CvRoutins::WriteString(Stream, DrumInstruments.Strings(i));
        CvRoutins::WriteString(Stream, record->HeadFont);
    }
}

void TCvScore::ReadDrumMap(TStream& Stream)
{
    const uint16_t count = Stream.ReadU16();
    for (unsigned i = 0; i < count; ++i) {
        auto entry = std::make_unique<TCvDrumMapEntry>();
        ReadStoredPart(Stream, entry->Data);
        CvRoutins::ReadString(Stream, entry->Name);
        DrumMap.push_back(std::move(entry));
    }
}

void TCvScore::WriteDrumMap(TStream& Stream) const
{
    CvRoutins::WriteCount(Stream, DrumMap.size());
    for (const auto& e : DrumMap) {
        WriteStoredPart(Stream, e->Data);
        CvRoutins::WriteString(Stream, e->Name);
    }
}

void TCvScore::ReadUserSymbols(TStream& Stream)
{
    const uint16_t count = Stream.ReadU16();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = CvRoutins::ReadString(Stream);
        auto symbol = std::make_unique<TCvUserSymbol>();
        // The list takes the symbol before it loads, so after a failed read ClearUserSymbols can
        // still free it.
        UserSymbols.AddObject(name, symbol.get());
        symbol.release()->LoadFromStream(Stream);
    }
}

void TCvScore::WriteUserSymbols(TStream& Stream) const
{
    CvRoutins::WriteCount(Stream, static_cast<size_t>(UserSymbols.Count()));
    for (int i = 0; i < UserSymbols.Count(); ++i) {
        CvRoutins::WriteString(Stream, UserSymbols.Strings(i));
        if (const TCvUserSymbol* symbol = GetUserSymbol(i))
            symbol->SaveToStream(Stream);
        else
            TCvUserSymbol().SaveToStream(Stream);
    }
}
