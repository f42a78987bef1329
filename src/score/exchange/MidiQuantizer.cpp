/*
 * Fits the played notes of one measure to a rhythmic grid, changing them in place in the measure's
 * event list. The measure is cut into nested blocks, from the beat down by halves to the
 * quantisation unit, and each of these levels but the finest has a triplet twin. A note is filed
 * in one block per level, blocks are priced by how far their notes' starts and ends lie from their
 * own, and a walk down from the whole measure keeps or splits each block by price. Filing, pricing
 * and choosing must run in that order; afterwards notes snap to the chosen blocks, and tuplet
 * marks are made from the triplet ones.
 */
#include "score/exchange/MidiImport.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cstdlib>

using namespace CvMidiImport;

namespace {

constexpr int BarLineTolerance = 4;
// Overwrites the price of a triplet block whose notes touch fewer than two thirds, so that
// BlockCost prefers the binary price unless that is higher still.
constexpr int64_t UnusableCost = 999999;
// Weighs triplet deviations against binary ones: a triplet grid wins only when its notes lie more
// than five times closer to it.
constexpr int TripletCostFactor = 5;
constexpr uint8_t TripletCount = 3;

// Start counts from the beginning of the measure. Items only borrows the events, which stay owned
// by the measure's list. Cost is added up from zero, so a block may be priced only once.
struct TCvAlignBlock {
    int Start = 0;
    int64_t Cost = 0;
    std::vector<TCvImportEvent*> Items;
};

// One binary level: blocks of one length side by side over the measure.
struct TCvAlignBlocks {
    int Length = 0;
    std::vector<TCvAlignBlock> Blocks;
};

// One triplet level: the blocks of a binary level, each cut into three.
struct TCvAlignTreoles {
    int Length = 0;
    // Third j runs from Offsets[j] to Offsets[j + 1]; the extra last entry is the block's end.
    int Offsets[TripletCount + 1] = {};
    std::vector<TCvAlignBlock> Blocks;

    int ThirdLength(int J) const { return Offsets[J + 1] - Offsets[J]; }
    // The third whose start is nearest to a position in the block (the earlier on ties).
    int NearestThird(int FromStart) const
    {
        int best = 0;
        for (int j = 1; j < TripletCount; ++j)
            if (std::abs(FromStart - Offsets[j]) < std::abs(FromStart - Offsets[best])) best = j;
        return best;
    }
};

void SetStarts(std::vector<TCvAlignBlock>& Blocks, int Length)
{
    for (size_t i = 0; i < Blocks.size(); ++i) Blocks[i].Start = static_cast<int>(i) * Length;
}

// Level is a binary level even when Triplet is set; TBlockChoice::Treoles turns it into the
// triplet level. The default value is the whole measure.
struct TChoice {
    int Level = 0;
    int Block = 0;
    bool Triplet = false;
};

TCvNote* NoteOf(const TCvImportEvent& Event)
{
    return Event.Item && Event.Item->Kind() == ikNote ? static_cast<TCvNote*>(Event.Item.get()) : nullptr;
}

bool Passes(const TCvImportEvent& Event, TCvStaffFilter Filter, int Staff)
{
    const TCvNote* note = NoteOf(Event);
    if (!note) return false;
    switch (Filter) {
    // The upper and lower filters complement each other: 28 goes down and 29 goes up, so no note
    // is quantised twice or missed when a part is split by pitch.
    case sfUpper: return CvRhythm::Diatonic(*note) > 28;
    case sfLower: return CvRhythm::Diatonic(*note) < 29;
    case sfTrackStaff: return Event.Staff == Staff;
    default: return true;
    }
}

// These four accessors use NoteOf unchecked, so they may be called only for events that Passes has
// let through.
int Position(const TCvImportEvent& Event) { return NoteOf(Event)->GetU16(NoteBlock::Position); }
int Length(const TCvImportEvent& Event) { return NoteOf(Event)->GetU16(NoteBlock::Length); }
void SetPosition(TCvImportEvent& Event, int P) { NoteOf(Event)->PutU16(NoteBlock::Position, static_cast<uint16_t>(P)); }
void SetLength(TCvImportEvent& Event, int L)
{
    NoteOf(Event)->PutU16(NoteBlock::Length, static_cast<uint16_t>(std::clamp(L, 0, 0xFFFF)));
}

// The choice of blocks over one measure: binary levels from the whole measure
// down to the quantisation unit, and their triplet counterparts.
class TBlockChoice {
public:
    TBlockChoice(int MeasureLength, int Beats, int Quantum, bool Triplets) : FTriplets(Triplets)
    {
        const int beat = MeasureLength / Beats;
        int levels = 2;
        // Two levels exist in any case, the measure and the beat. With a beat of 64 and a unit of
        // 16, the halves 32 and 16 make it four. The unit must be at least 1, or the loop would
        // not end once b reaches 0.
        for (int b = beat / 2; b >= Quantum; b /= 2) ++levels;
        FBinary.resize(static_cast<size_t>(levels));
        FBinary[0].Length = MeasureLength;
        FBinary[0].Blocks.resize(1);
        for (int k = 1; k < levels; ++k) {
            FBinary[k].Length = beat >> (k - 1);
            FBinary[k].Blocks.resize(static_cast<size_t>(Beats) << (k - 1));
        }
        // The finest binary level gets no triplet twin. In the example of four levels, triplets
        // exist for blocks of 64 and 32, but not of 16.
        for (int k = 0; k + 2 < levels; ++k) {
            TCvAlignTreoles t;
            t.Length = beat >> k;
            t.Offsets[1] = t.Length / 3;
            // Multiplying before dividing keeps the rounding error small, and the last third takes
            // what remains: a block of 64 has offsets 0, 21, 42, 64 and thirds of 21, 21 and 22.
            t.Offsets[2] = 2 * t.Length / 3;
            t.Offsets[3] = t.Length;
            t.Blocks.resize(static_cast<size_t>(Beats) << k);
            FTreoles.push_back(std::move(t));
        }
        for (TCvAlignBlocks& level : FBinary) SetStarts(level.Blocks, level.Length);
        for (TCvAlignTreoles& level : FTreoles) SetStarts(level.Blocks, level.Length);
    }

    int Levels() const { return static_cast<int>(FBinary.size()); }

    void File(TCvImportEvent& Event)
    {
        const int p = Position(Event);
        for (TCvAlignBlocks& level : FBinary) {
            const int last = static_cast<int>(level.Blocks.size()) - 1;
            // A note goes to the block with the nearest start, not the one it lies in. With blocks
            // of 64 in a measure of 256, position 40 goes to block 1, and 250 would round to block
            // 4, so it is held at the last, 3.
            level.Blocks[static_cast<size_t>(std::min(static_cast<int>(RoundHalfEven(p, level.Length)), last))]
                .Items.push_back(&Event);
        }
        for (TCvAlignTreoles& level : FTreoles) {
            const int last = static_cast<int>(level.Blocks.size()) - 1;
            int index = p / level.Length;
            // Past five sixths of a block, the next block's start is nearer than the last third's.
            // For a length of 64, remainder 53 stays (318 against 320) and 54 moves on.
            if (6 * (p % level.Length) > 5 * level.Length) ++index;
            level.Blocks[static_cast<size_t>(std::min(index, last))].Items.push_back(&Event);
        }
    }

    void Cost()
    {
        for (TCvAlignBlocks& level : FBinary)
            for (TCvAlignBlock& block : level.Blocks)
                for (const TCvImportEvent* event : block.Items) {
                    const int p = Position(*event), l = Length(*event);
                    // Distance of the note's start from the block's start, plus that of its end
                    // from the block's end. A block without notes costs 0.
                    block.Cost += std::abs(p - block.Start) + std::abs(p - block.Start + l - level.Length);
                }
        for (TCvAlignTreoles& level : FTreoles)
            for (TCvAlignBlock& block : level.Blocks) {
                bool used[TripletCount] = {};
                for (const TCvImportEvent* event : block.Items) {
                    const int p = Position(*event), l = Length(*event);
                    const int j = level.NearestThird(p - block.Start);
                    // Notes of length 21 at 0, 21 and 42 in a block of 64 miss only the last end,
                    // by 1, and cost 5. The binary block holds just the first two, at 43 each, so
                    // 5 against 86 makes it a triplet.
                    block.Cost += TripletCostFactor *
                        (std::abs(p - block.Start - level.Offsets[j]) +
                         std::abs(p + l - (block.Start + level.Offsets[j + 1])));
                    used[j] = true;
                }
                if (std::count(std::begin(used), std::end(used), true) < 2) block.Cost = UnusableCost;
            }
    }

    // The chosen blocks in time order, from the whole measure down.
    void Choose()
    {
        FChosen.assign(1, TChoice{});
        ChooseBlocks(0);
    }

    const std::vector<TChoice>& Chosen() const { return FChosen; }
    const TCvAlignBlocks& Binary(int Level) const { return FBinary[static_cast<size_t>(Level)]; }
    // The triplet level whose blocks are those of a binary level (1 and up).
    const TCvAlignTreoles& Treoles(int BinaryLevel) const { return FTreoles[static_cast<size_t>(BinaryLevel - 1)]; }
    // Serves triplet choices too, since a triplet level has the same block starts as its binary
    // twin.
    int Start(const TChoice& C) const { return Binary(C.Level).Blocks[static_cast<size_t>(C.Block)].Start; }

private:
    // The cost of block c of binary level b, and whether its triplet grid gave it.
    int64_t BlockCost(int B, int C, bool& Triplet) const
    {
        const int64_t binary = Binary(B).Blocks[static_cast<size_t>(C)].Cost;
        Triplet = false;
        if (FTriplets && B >= 1 && B <= Levels() - 2) {
            const int64_t t = Treoles(B).Blocks[static_cast<size_t>(C)].Cost;
            // On equal cost the binary reading stays.
            if (t < binary) {
                Triplet = true;
                return t;
            }
        }
        return binary;
    }

    int ChooseBlocks(int I)
    {
        const int b = FChosen[static_cast<size_t>(I)].Level;
        const int c = FChosen[static_cast<size_t>(I)].Block;
        if (b >= Levels() - 1) return I;
        std::vector<TChoice> children;
        if (b == 0)
            for (int k = 0; k < static_cast<int>(Binary(1).Blocks.size()); ++k)
                children.push_back(TChoice{1, k, false});
        else
            children = {TChoice{b + 1, 2 * c, false}, TChoice{b + 1, 2 * c + 1, false}};
        int64_t sum = 0;
        size_t notes = 0;
        for (TChoice& child : children) {
            sum += BlockCost(child.Level, child.Block, child.Triplet);
            notes += Binary(child.Level).Blocks[static_cast<size_t>(child.Block)].Items.size();
        }
        bool ownTriplet;
        // Only the cost matters here: the block's Triplet flag was stored when its parent priced
        // it as a child.
        const int64_t own = b == 0 ? Binary(0).Blocks[0].Cost : BlockCost(b, c, ownTriplet);
        const bool holdsNotes = !Binary(b).Blocks[static_cast<size_t>(c)].Items.empty();
        // Ties keep the longer block. An empty block costs 0 and would win over children that hold
        // notes: position 40 rounds away from block 0 of length 64, yet falls in that block's
        // second half of length 32. Hence the test for notes; where both are empty, the silence is
        // not split.
        if (own <= sum && (holdsNotes || notes == 0)) return I;
        FChosen[static_cast<size_t>(I)] = children[0];
        int last = ChooseBlocks(I);
        for (size_t k = 1; k < children.size(); ++k) {
            // The first child may have grown into several entries, so the next one goes after the
            // last of them; this keeps the choices in time order.
            FChosen.insert(FChosen.begin() + last + 1, children[k]);
            last = ChooseBlocks(last + 1);
        }
        return last;
    }

    bool FTriplets;
    std::vector<TCvAlignBlocks> FBinary;
    std::vector<TCvAlignTreoles> FTreoles;
    std::vector<TChoice> FChosen;
};

} // namespace

// Handles the notes of one staff or filter, so it may run several times for a measure. Measures
// must be taken in rising order, because notes cut at the bar line add events to the following
// list.
void TCvMidiImport::QuantizeMeasure(int Index, TCvStaffFilter Filter, int Staff)
{
    const int m = FSignatures.Length(Index);
    // The high byte counts the beats; FinishMeasures reads the low byte as the denominator.
    const int beats = FSignatures.Word(Index) >> 8;
    const int quantum = std::max<int>(FScore.Quantize, 1);
    const bool next = Index + 1 < MaxMeasures;
    std::vector<TCvImportEvent*> notes;
    for (const auto& event : FMeasureLists[static_cast<size_t>(Index)])
        if (Passes(*event, Filter, Staff)) notes.push_back(event.get());
    if (notes.empty()) return;

    TBlockChoice choice(m, beats, quantum, FScore.Triplet);
    std::vector<std::unique_ptr<TCvImportEvent>> continuations;
    for (TCvImportEvent* event : notes) {
        const int p = Position(*event), l = Length(*event);
        // A small overrun is not worth a tied note: in a measure of 256, an end at 260 is left
        // alone, while one at 261 is cut and leaves 5 for the next measure.
        if (p + l > m + BarLineTolerance) {
            // Cut at the bar line; the rest begins the next measure.
            if (next) {
                const TCvNote* note = NoteOf(*event);
                auto rest = std::make_unique<TCvImportEvent>();
                rest->Key = event->Key;
                rest->Velocity = event->Velocity;
                rest->Track = event->Track;
                // The staff goes along so that the next measure's pass for the same track staff
                // picks the rest up. A rest longer than that measure is cut again there.
                rest->Staff = event->Staff;
                rest->Length = static_cast<uint16_t>(p + l - m);
                auto piece = std::make_unique<TCvNote>(nullptr);
                piece->PutU8(NoteBlock::Pitch, note->GetU8(NoteBlock::Pitch));
                piece->PutU8(NoteBlock::HeadStyle, note->GetU8(NoteBlock::HeadStyle));
                piece->SoundingAlteration = note->SoundingAlteration;
                piece->PutU16(NoteBlock::Length, static_cast<uint16_t>(p + l - m));
                rest->Item = std::move(piece);
                continuations.push_back(std::move(rest));
                event->ReadFlags = Continues;
            }
            SetLength(*event, m - p);
        }
        choice.File(*event);
    }
    if (!continuations.empty()) {
        // This may enlarge FMeasureLists and move its lists, but the pointers in notes stay good,
        // since each event is held by its own unique_ptr. The caller's loop reads the list count
        // anew each round and so reaches an added measure.
        TCvImportEvents& following = MeasureList(Index + 1);
        following.insert(following.begin(), std::make_move_iterator(continuations.rbegin()),
                         std::make_move_iterator(continuations.rend()));
    }
    choice.Cost();
    choice.Choose();
    const std::vector<TChoice>& chosen = choice.Chosen();

    // Snap every note to its block.
    for (TCvImportEvent* event : notes) {
        const int p = Position(*event);
        const bool continues = event->ReadFlags == Continues;
        // A note that continues past the bar line takes the binary block
        // nearest its start too (the last block without one), and reaches
        // the bar line from there: a syncopation keeps its written start.
        size_t at = chosen.size() - 1;
        int best = -1;
        for (size_t k = 0; k < chosen.size(); ++k) {
            if (continues && chosen[k].Triplet) continue;
            const int start = choice.Start(chosen[k]);
            int d = std::abs(p - start);
            if (chosen[k].Triplet) {
                const TCvAlignTreoles& t = choice.Treoles(chosen[k].Level);
                // A triplet block offers three places to snap to, so its distance is that to the
                // nearest of them.
                d = std::min({d, std::abs(p - start - t.Offsets[1]), std::abs(p - start - t.Offsets[2])});
            }
            if (best < 0 || d < best) {
                best = d;
                at = k;
            }
        }
        const TChoice& block = chosen[at];
        const int start = choice.Start(block);
        if (block.Triplet) {
            const TCvAlignTreoles& t = choice.Treoles(block.Level);
            const int j = t.NearestThird(p - start);
            SetPosition(*event, start + t.Offsets[j]);
            SetLength(*event, t.ThirdLength(j));
        } else {
            const int blockLength = choice.Binary(block.Level).Length;
            const int l = Length(*event);
            // With a unit of 16 and a block of 64, a length of 70 becomes 64, 40 becomes 32 (a tie
            // goes to the even multiple), and 5 is raised from 0 to 16.
            SetLength(*event,
                      continues             ? m - start
                          : blockLength < l ? blockLength
                                            : std::max(quantum * static_cast<int>(RoundHalfEven(l, quantum)), quantum));
            SetPosition(*event, start);
        }
    }

    // Tuplet marks for the triplet blocks.
    TCvMeasure* measure = nullptr;
    for (const TChoice& block : chosen) {
        if (!block.Triplet) continue;
        // The measure is made only when a triplet needs it; NeedMeasure gives null from
        // MaxMeasures on.
        if (!measure) measure = NeedMeasure(Index);
        if (!measure) break;
        const TCvAlignTreoles& t = choice.Treoles(block.Level);
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(ikTuplet, measure));
        mark->PutU8(MarkBlock::Value, TripletCount);
        mark->Table() = {static_cast<uint16_t>(t.ThirdLength(0)), static_cast<uint16_t>(t.ThirdLength(1)),
                         static_cast<uint16_t>(t.ThirdLength(2))};
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Staff * 16));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(choice.Start(block)));
        // Half the block, because three notes share the time of two such values; the table above
        // holds the thirds they really last.
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(t.Length / 2));
    }

    // A note followed by room takes twice its value when it was played that long.
    // The notes have no voice yet: tuplets are looked up for voice key 0.
    const TCvMeasure* tuplets = FPart->GetMeasure(Index);
    for (size_t k = 0; k < notes.size(); ++k) {
        TCvImportEvent& event = *notes[k];
        const int p = Position(event), l = Length(event);
        // event.Length is still the length as played, while l is the snapped one. A note snapped
        // to 16 qualifies from a played length of 25.
        if ((tuplets && tuplets->FindTuplet(0, p)) || l + l / 2 >= event.Length) continue;
        const auto later = std::find_if(notes.begin() + static_cast<long>(k) + 1, notes.end(),
                                        [&](const TCvImportEvent* e) { return Position(*e) > p; });
        // Notes of the same chord are passed over, and the first later one must leave room for the
        // doubled value; after the last note the bar line is the limit.
        if (later != notes.end() ? Position(**later) >= p + 2 * l : p + 2 * l <= m) SetLength(event, 2 * l);
    }
}
