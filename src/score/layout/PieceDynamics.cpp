// Dynamic levels of a piece: the running level of every part carried through
// the dynamics entries of the measure records, and the level in force at a
// time of a measure.

#include "score/layout/LevelWalk.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int Crescendo = 50;
constexpr int LastHairpin = 51;
constexpr int LastLetter = 12;
constexpr int LastAccent = 3;
constexpr int NeutralLevel = 64;

// Host answers are any integers: sums are taken wide before the clamp.
int Clamped(int64_t Level) { return static_cast<int>(std::clamp<int64_t>(Level, 0, 127)); }

// The records whose entries are valid: those the last layout formatted; none
// when it left the piece out.
int ValidRecords(const TCvPiece& Piece)
{
    if (Piece.OutdatedRecords) return 0;
    return std::max(0, std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size())));
}

int ValidEntries(const TCvMeasureLayout& Record)
{
    return std::min<int>(Record.DynamicCount, static_cast<int>(Record.Dynamics.size()));
}

// A dynamics term: a gradual change of Value to the end of the measure, or a
// step to the level Value.
void ApplyTerm(TCvDynamicEntry& E, const TCvMeasureLayout& Record, int Mode, int Value, int& Level)
{
    if (Mode != 0) {
        E.StartLevel = static_cast<uint8_t>(Level);
        Level = Clamped(int64_t{Level} + Value);
        E.EndLevel = static_cast<uint8_t>(Level);
        E.Span = static_cast<uint16_t>(std::max(0, Record.Length - E.Position));
    } else {
        Level = Clamped(Value);
        E.StartLevel = static_cast<uint8_t>(Level);
        E.Span = 0;
    }
}

} // namespace

void TCvPiece::RebuildDynamics()
{
    TCvScore& score = *FScore;
    std::vector<int> levels(FParts.size(), NeutralLevel);
    auto ask = [&](int ItemType, int Kind) { return score.OnGetDinamics(this, ItemType, Kind); };
    const int records = ValidRecords(*this);
    for (int m = 0; m < records; ++m) {
        TCvMeasureLayout* record = MeasureLayouts[m].get();
        if (!record) continue;
        const int count = ValidEntries(*record);
        for (int k = 0; k < count; ++k) {
            TCvDynamicEntry& e = record->Dynamics[k];
            if (!e.Item || e.PartIndex >= levels.size()) continue;
            int& level = levels[e.PartIndex];
            TCvItem& item = *e.Item;
            const int sub = item.GetU8(MarkBlock::Value);
            switch (item.Kind()) {
            case ikInscription: {
                auto* text = dynamic_cast<TCvLyric*>(&item);
                if (!text) break;
                if (const TCvTermRecord* term = text->Term()) {
                    ApplyTerm(e, *record, term->Mode, term->Value, level);
                } else if (score.OnGetTerms && !text->Lines().empty()) {
                    std::vector<std::string> lines = text->Lines();
                    int mode = 0, value = 0;
                    std::string data;
                    if (score.OnGetTerms(this, 1, &lines, mode, value, data) == 0)
                        e.Unresolved = 1;
                    else
                        ApplyTerm(e, *record, mode, value, level);
                }
                break;
            }
            case ikDynamic:
                if (sub <= LastLetter) {
                    if (score.OnGetDinamics) level = Clamped(ask(ikDynamic, sub));
                    e.StartLevel = static_cast<uint8_t>(level);
                    e.Span = 0;
                } else if (sub <= LastHairpin) {
                    const int v = score.OnGetDinamics ? ask(ikDynamic, sub) : 0;
                    e.StartLevel = static_cast<uint8_t>(level);
                    level = Clamped(sub == Crescendo ? int64_t{level} + v : int64_t{level} - v);
                    e.EndLevel = static_cast<uint8_t>(level);
                    e.Span = item.GetU16(MarkBlock::Length);
                }
                break;
            case ikAccent:
                if (sub <= LastAccent) {
                    const int v = score.OnGetDinamics ? ask(ikAccent, sub) : 0;
                    e.StartLevel = static_cast<uint8_t>(Clamped(int64_t{level} + v));
                    e.Span = 0;
                }
                break;
            case ikUserSymbol:
                if (const auto* mark = dynamic_cast<const TCvMark*>(&item); mark && mark->Term())
                    ApplyTerm(e, *record, mark->Term()->Mode, mark->Term()->Value, level);
                break;
            default: break;
            }
        }
    }
}

namespace {

// Whether the rebuild gives an entry a level of its part: the tremolo marks,
// and dynamics and accent codes past the known ones, keep the neutral levels
// they were made with and say nothing about the part's loudness.
bool GivesLevel(const TCvDynamicEntry& E)
{
    if (!E.Item) return false;
    const int sub = E.Item->GetU8(MarkBlock::Value);
    switch (E.Item->Kind()) {
    case ikInscription:
    case ikUserSymbol: return true;
    case ikDynamic: return sub <= LastHairpin;
    case ikAccent: return sub <= LastAccent;
    default: return false;
    }
}

// The entry of a record that decides the level of part P: of the entries in
// force, the one of the greatest position, and of entries at one position the
// one the rebuild met last. In the note's own measure (Own) an entry is in
// force from its position on, an accent only at its position; in an earlier
// measure every entry but the accents is.
const TCvDynamicEntry* DecidingEntry(const TCvMeasureLayout& Record, int P, bool Own, int Time)
{
    const TCvDynamicEntry* best = nullptr;
    for (int k = ValidEntries(Record); k-- > 0;) {
        const TCvDynamicEntry& e = Record.Dynamics[k];
        if (e.Unresolved || e.PartIndex != P || !GivesLevel(e)) continue;
        const bool inForce = e.NoteOnly ? Own && e.Position == Time : !Own || e.Position <= Time;
        if (inForce && (!best || e.Position > best->Position)) best = &e;
    }
    return best;
}

// The level that entry E of record R gives at Time of measure M, over a
// gradual change interpolated from its start.
int LevelOf(const TCvPiece& Piece, int R, const TCvDynamicEntry& E, int M, int Time)
{
    if (E.Span == 0) return E.StartLevel;
    const int rest = E.Span - (Time - E.Position); // ticks of measures R..M-1 that end the change
    const int elapsed = Piece.MeasuresDuration(R, M - 1, rest) + Time - E.Position;
    if (elapsed >= E.Span) return E.EndLevel;
    return Clamped(E.StartLevel + (E.EndLevel - E.StartLevel) * elapsed / E.Span);
}

} // namespace

int TCvPiece::VelocityAt(const TCvMeasure* Measure, int Time) const
{
    if (!Measure || !Measure->Part()) return NeutralLevel;
    const int M = Measure->Index;
    const int P = Measure->Part()->Index;
    if (M < 0) return NeutralLevel;
    for (int m = std::min(M, ValidRecords(*this) - 1); m >= 0; --m) {
        const TCvMeasureLayout* record = MeasureLayouts[m].get();
        if (const TCvDynamicEntry* e = record ? DecidingEntry(*record, P, m == M, Time) : nullptr)
            return LevelOf(*this, m, *e, M, Time);
    }
    return NeutralLevel;
}

TCvLevelWalk::TCvLevelWalk(const TCvPiece& Piece, int PartIndex)
    : FPiece(Piece),
      FPart(PartIndex),
      FRecords(ValidRecords(Piece))
{
}

int TCvLevelWalk::At(int MeasureIndex, int Time)
{
    if (MeasureIndex < 0) return NeutralLevel;
    if (MeasureIndex < FFolded) {
        FFolded = 0;
        FDeciding = -1;
        FEntry = nullptr;
    }
    for (; FFolded < std::min(MeasureIndex, FRecords); ++FFolded) {
        const TCvMeasureLayout* record = FPiece.MeasureLayouts[FFolded].get();
        if (const TCvDynamicEntry* e = record ? DecidingEntry(*record, FPart, false, 0) : nullptr) {
            FDeciding = FFolded;
            FEntry = e;
        }
    }
    if (MeasureIndex < FRecords) {
        const TCvMeasureLayout* record = FPiece.MeasureLayouts[MeasureIndex].get();
        if (const TCvDynamicEntry* e = record ? DecidingEntry(*record, FPart, true, Time) : nullptr)
            return LevelOf(FPiece, MeasureIndex, *e, MeasureIndex, Time);
    }
    return FEntry ? LevelOf(FPiece, FDeciding, *FEntry, MeasureIndex, Time) : NeutralLevel;
}
