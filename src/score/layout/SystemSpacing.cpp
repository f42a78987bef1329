#include "platform/Text.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

uint8_t High(uint16_t Slot) { return static_cast<uint8_t>(Slot >> 8); }
uint8_t Low(uint16_t Slot) { return static_cast<uint8_t>(Slot & 0xFF); }
uint16_t Word(int High, int Low)
{
    return static_cast<uint16_t>(std::clamp(High, 0, 255) << 8 | std::clamp(Low, 0, 255));
}

// The leading and trailing header widths of a measure.
int Leading(const TCvMeasureLayout& M)
{
    return M.BeginWidth + M.ClefWidth + M.KeyWidth + M.TimeWidth + M.RepeatStartWidth;
}
int Trailing(const TCvMeasureLayout& M) { return M.RepeatEndWidth + M.CancelWidth; }

bool Wide(const TCvMeasureLayout& M) { return (M.Flags & mlContentMask) >= mlContent; }

// Whether the score's stored spacing sets measures per system. The stretch
// bit is no part of the spacing: a stretched width spacing places its notes
// with the note interval its widths were summed with.
bool MeasuresPerSystem(const TCvScore& Score) { return (Score.Align() & 0x7F) > 100; }

// Whether two boxes overlap vertically by more than Slack.
bool BoxesMeetVertically(const TRect& E, const TRect& L, int Slack)
{
    return L.Top < E.Bottom - Slack && L.Bottom > E.Top + Slack;
}

// The ticks of a measure where notes, rests and chord symbols stand: with
// measures per system, the slots a widening spreads over.
std::vector<bool> TimedTicks(const TCvMeasureLayout& M)
{
    std::vector<bool> ticks(std::min<int>(M.Length, M.SlotCapacity()), false);
    for (int k = 0; k < M.CalcCount && k < static_cast<int>(M.CalcItems.size()); ++k) {
        const TCvCalcItem& e = M.CalcItems[k];
        if (e.Role != prItem || !e.Item) continue;
        const int kind = e.Item->Kind();
        if (kind != ikNote && kind != ikPause && kind != ikChordSymbol) continue;
        const int t = CvPlaced::Position(*e.Item);
        if (t >= 0 && t < static_cast<int>(ticks.size())) ticks[t] = true;
    }
    return ticks;
}

// The least gap between what stands at two ticks whose widths ask Gap
// (eighths): a unit less, never less than seven units (two heads and a
// unit between them) unless the widths ask less.
int Tight(int Gap) { return Gap - std::clamp(Gap - 56, 0, 8); }

// Units after a note or rest in proportional spacing (k = Spacing - 49).
int Proportional(int K, int Length)
{
    if (Length > 256) return K * 32;
    if (Length > 128) return K * 16;
    if (Length > 64) return K * 8;
    if (Length > 32) return K * 4;
    if (Length > 16) return K * 2;
    return K;
}

} // namespace

void TCvPageLayouter::RaiseSlot(int Tick, int Before, int After)
{
    TCvMeasureLayout& r = *FRecord;
    if (Tick < 0 || Tick >= r.Length || Tick >= r.SlotCapacity()) return;
    const uint16_t slot = r.Slots[Tick];
    r.Slots[Tick] = Word(std::max<int>(High(slot), Before), std::max<int>(Low(slot), After));
}

int TCvPageLayouter::UserOffset(int T) const
{
    if (FPartView && !CvPlaced::Separated(FPiece)) {
        const TCvMeasure* m = FCursorPart ? FCursorPart->GetMeasure(FRecord->Index) : nullptr;
        return m && T < static_cast<int>(m->SpacingWords.size()) ? static_cast<int16_t>(m->SpacingWords[T]) : 0;
    }
    const TCvColumn* column = FPiece->GetColumn(FRecord->Index);
    return column && T < static_cast<int>(column->DoleOffsets.size()) ? column->DoleOffsets[T] : 0;
}

void TCvPageLayouter::MeasureWidth()
{
    if (I >= FPiece->MeasureCount) {
        FScore.FormatMeasure(FPieceIndex, I);
        if (FPlan) FFormattedTo[FPieceIndex] = std::max(FFormattedTo[FPieceIndex], I + 1);
        FRecord = &NeedRecord(I);
        CarryPrevious();
        BeginRollback();
        SystemStartElements();
        Width = Spacing <= 100 ? FRecord->ClefWidth + FRecord->KeyWidth + FScore.DefaultWidth() : 0;
        FSpacing[FRecord] = TSpacing{{}, 0, 0, Width};
        return;
    }
    FormatOnDemand();
    FRecord = &NeedRecord(I);
    TCvMeasureLayout& r = *FRecord;
    CarryPrevious();
    BeginRollback();
    std::fill(r.Slots.begin(), r.Slots.end(), uint16_t{0});
    SystemStartElements();
    if (Spacing <= 100) {
        const int k = Spacing - 49;
        for (int n = 0; n < r.CalcCount; ++n) {
            const TCvCalcItem& e = r.CalcItems[n];
            if (e.Role != prItem || !e.Item) continue;
            const TCvItem& item = *e.Item;
            // An item's time is read only for the kinds that space.
            switch (item.Kind()) {
            case ikNote:
            case ikPause: {
                const int pos = CvPlaced::Position(item);
                RaiseSlot(pos, e.LeftWidth, 0);
                int after = e.RightWidth;
                if (Spacing >= 50) {
                    const bool note = item.Kind() == ikNote;
                    const int length = note ? item.GetU16(NoteBlock::Duration) : item.GetI16(PauseBlock::Duration);
                    int m = Proportional(k, length);
                    // A whole-measure rest alone on its staff takes no more
                    // than the shortest note.
                    if (!note && length > 256 && item.GetI16(PauseBlock::Length) == r.Length &&
                        CvPlaced::AloneOnStaff(r, e))
                        m = k;
                    after = std::max(after, m);
                    for (int t = pos + 1; t <= pos + length && t < r.Length && after > 4; ++t, --after)
                        if (t < r.SlotCapacity() && Low(r.Slots[t]) == 0) r.Slots[t] = Word(High(r.Slots[t]), 1);
                }
                RaiseSlot(pos, 0, after);
                break;
            }
            case ikSlash:
            case ikGraceGroup: RaiseSlot(CvPlaced::Position(item), e.LeftWidth, e.RightWidth); break;
            case ikAccidental:
            case ikClef:
            case ikBeginRepeat:
            case ikArpeggio:
            case ikCornerHook:
            case ikChordBracket: RaiseSlot(CvPlaced::Position(item), e.LeftWidth, 0); break;
            default: break;
            }
        }
    }
    const int length = std::min<int>(r.Length, r.SlotCapacity());
    TSpacing& spacing = FSpacing[&r];
    spacing.LeadIn = spacing.LeadOut = 0;
    if (r.Length > 0) {
        // What stands before the first note (accidentals, grace notes) keeps
        // a gap after the clef, key and time signature.
        const int before = High(r.Slots[0]);
        if (length > 0) spacing.LeadOut = Low(r.Slots[length - 1]);
        RaiseSlot(0, std::max(FScore.DefaultStartDole() / 8, before > 0 ? before + 4 : 0), 0);
        RaiseSlot(r.Length - 1, 0, FScore.DefaultEndDole() / 8);
        // A squeeze keeps that gap whole: the first note never touches the signs.
        spacing.LeadIn = static_cast<uint8_t>(std::min<int>(High(r.Slots[0]), 255));
    }
    long long content = 0, least = 0;
    for (int t = 0; t + 1 < length; ++t) {
        const int g = (Low(r.Slots[t]) + High(r.Slots[t + 1])) * 8;
        long long term = g;
        if (g != 0 && NoteInterval > 0) term += NoteInterval;
        term = term * S / 100;
        long long tight = static_cast<long long>(Tight(g)) * S / 100;
        if (g != 0 || Spacing >= 100) {
            term += UserOffset(t);
            tight += UserOffset(t);
        }
        content += term;
        least += std::min(tight, term);
    }
    content = std::max<long long>(content, 0);
    least = std::max<long long>(least, 0);
    const int first0 = length > 0 ? High(r.Slots[0]) : 0;
    const int last = length > 0 ? Low(r.Slots[length - 1]) : 0;
    const long long width = first0 * 8LL * S / 100 + content + (last * S / 100) * 8LL;
    r.Width = static_cast<uint16_t>(std::clamp<long long>(width, 0, 0xFFFF));
    const int header = Leading(r) + Trailing(r);
    Width = header + r.Width;
    if (Spacing <= 100) {
        const int least = FScore.DefaultEndDole() + FScore.MinContentWidth();
        if (least > r.Width) Width = header + least;
        Width = std::max<int>(Width, FScore.DefaultWidth());
    }
    const long long tightest = header + (spacing.LeadIn * 8LL + spacing.LeadOut * 8LL) * S / 100 + least;
    spacing.MinWidth = static_cast<int>(std::clamp<long long>(std::min<long long>(tightest, Width), 0, 0xFFFF));
    r.Flags |= mlSpaced;
}

void TCvPageLayouter::CarryPrevious()
{
    if (I <= 0 || I - 1 >= static_cast<int>(FPiece->MeasureLayouts.size())) return;
    TCvMeasureLayout& r = *FRecord;
    const TCvMeasureLayout& p = *FPiece->MeasureLayouts[I - 1];
    if (!r.NumberShown) r.NumberPlacement = p.NumberPlacement;
    const size_t parts = std::min(r.Parts.size(), p.Parts.size());
    for (size_t k = 0; k < parts; ++k) {
        TCvPartLayout& part = r.Parts[k];
        const TCvPartLayout& before = p.Parts[k];
        const size_t staves = std::min(part.Staves.size(), before.Staves.size());
        for (size_t s = 0; s < staves; ++s) {
            TCvStaffLayout& staff = part.Staves[s];
            const TCvStaffLayout& prev = before.Staves[s];
            if (staff.Clefs.empty() || prev.Clefs.empty()) continue;
            // The clef in force where the previous measure ends: its last,
            // which is its first unless the clef changed inside it.
            TCvCalcItem* carried = prev.Clefs.back();
            if (staff.ClefPlacement == staff.Clefs.front()) staff.ClefPlacement = carried;
            staff.Clefs.front() = carried;
        }
        // A key signature of the measure's own stays in force.
        if (!(part.KeyPlacement && part.KeyPlacement->Layout == &r)) part.KeyPlacement = before.KeyPlacement;
    }
}

// Lyrics -----------------------------------------------------------------------

void TCvPageLayouter::LyricSpacing()
{
    if (!FRecord) return;
    const std::vector<TCvCalcItem*>& lyrics = FRecord->Lyrics;
    const int count = static_cast<int>(lyrics.size());
    std::vector<CvPlaced::TLyricPlace> places;
    places.reserve(lyrics.size());
    for (const TCvCalcItem* lyric : lyrics) places.emplace_back(*lyric);
    // For each syllable the nearest one of its part and line, on the side
    // Step goes, that comes after it (Step 1) or before it (Step -1): a
    // syllable passed over is never nearer to a later one than the one that
    // passed it.
    auto nearest = [&](int Step) {
        std::vector<int> found(lyrics.size(), -1);
        std::map<std::pair<int, int>, std::vector<int>> open; // by part and line
        for (int k = Step > 0 ? count - 1 : 0; k >= 0 && k < count; k -= Step) {
            const CvPlaced::TLyricPlace& p = places[static_cast<size_t>(k)];
            if (!p.Lyric || p.Part < 0) continue;
            std::vector<int>& stack = open[{p.Part, p.Line}];
            auto follows = [&](int Other) {
                const CvPlaced::TLyricPlace& o = places[static_cast<size_t>(Other)];
                return Step > 0 ? p.Before(o) : o.Before(p);
            };
            while (!stack.empty() && !follows(stack.back())) stack.pop_back();
            if (!stack.empty()) found[static_cast<size_t>(k)] = stack.back();
            stack.push_back(k);
        }
        return found;
    };
    if (Spacing > 100) {
        // Each syllable's next is the first later one after it.
        const std::vector<int> next = nearest(1);
        for (int e = 0; e < count; ++e)
            if (next[static_cast<size_t>(e)] >= 0)
                places[static_cast<size_t>(e)].Lyric->NextSyllable =
                    places[static_cast<size_t>(next[static_cast<size_t>(e)])].Lyric;
        return;
    }
    const std::vector<int> previous = nearest(-1);
    for (int l = count - 1; l >= 0; --l) {
        const CvPlaced::TLyricPlace& later = places[static_cast<size_t>(l)];
        if (const int e = previous[static_cast<size_t>(l)]; e >= 0) LyricGap(*lyrics[e], *lyrics[l], later);
        for (int m = FSystem->MeasureCount - 1; m >= 0; --m) {
            const TCvMeasureLayout* placed = FSystem->Measures[m];
            if (!placed) continue;
            for (int e = static_cast<int>(placed->Lyrics.size()) - 1; e >= 0; --e)
                if (LyricGap(*placed->Lyrics[e], *lyrics[l], later)) break;
        }
    }
}

bool TCvPageLayouter::SlotCounts(const TCvMeasureLayout& M, int T, int T1, int EPosition) const
{
    if (T >= M.SlotCapacity()) return false;
    const uint16_t slot = M.Slots[T];
    return (High(slot) != 0 && T < T1) || (Low(slot) != 0 && (T > EPosition || T == 0));
}

bool TCvPageLayouter::LyricGap(TCvCalcItem& EPlaced, TCvCalcItem& LPlaced, const CvPlaced::TLyricPlace& L)
{
    const CvPlaced::TLyricPlace E(EPlaced);
    if (!E.Before(L)) return false;
    E.Lyric->NextSyllable = L.Lyric;
    if (!BoxesMeetVertically(EPlaced.Box, LPlaced.Box, 64)) return true;
    const bool hyphen = L.Lyric->GetU8(LyricBlock::Byte3) & 1;
    WidenBetween(EPlaced, LPlaced, E.Measure, E.Position, L.Measure, L.Position,
                 GapWidth(E.FontName(), E.FontSize, E.FontStyle, hyphen));
    return true;
}

void TCvPageLayouter::WidenBetween(const TCvCalcItem& EPlaced, const TCvCalcItem& LPlaced, int EMeasure, int EPosition,
                                   int LMeasure, int LPosition, int Gap)
{
    const TRect& eb = EPlaced.Box;
    const TRect& lb = LPlaced.Box;
    const auto& records = FPiece->MeasureLayouts;
    if (LMeasure >= static_cast<int>(records.size()) || EMeasure < 0) return;
    const bool wideAlign = MeasuresPerSystem(FScore);
    // With measures per system the slots hold no note widths: the widening
    // spreads over the ticks where something stands, and the distance has
    // no note interval in it.
    const bool perSystem = Spacing > 100;
    const std::vector<bool> timed = perSystem ? TimedTicks(*records[LMeasure]) : std::vector<bool>{};
    auto counts = [&](const TCvMeasureLayout& M, int T, int T1) {
        if (!perSystem) return SlotCounts(M, T, T1, EPosition);
        return T < M.SlotCapacity() && ((T < static_cast<int>(timed.size()) && timed[T]) || M.Slots[T] != 0);
    };
    long long d = 0;
    int counted = 0;
    long long skipped = 0;
    // The distance that leaves nothing missing: once the ticks of the last
    // measure, which only add, have reached it, nothing widens.
    const long long enough = static_cast<long long>(eb.Left) + eb.Right - lb.Left + Gap;
    for (int mi = EMeasure; mi <= LMeasure; ++mi) {
        const TCvMeasureLayout& m = *records[mi];
        const int e = !perSystem && (wideAlign || Wide(m)) ? NoteInterval : 0;
        int t0, t1;
        if (mi == EMeasure) {
            t0 = EPosition;
        } else {
            t0 = 0;
            d += Leading(m);
            if (mi < LMeasure) skipped += Leading(m);
        }
        if (mi == LMeasure) {
            t1 = LPosition;
        } else {
            t1 = m.Length - 1;
            d += Trailing(m);
            if (mi < LMeasure) skipped += Trailing(m);
        }
        if (mi < LMeasure) {
            if (t0 >= 0 && t1 >= 0 && t0 < m.SlotCapacity() && t1 < m.SlotCapacity()) d += m.Slots[t1] - m.Slots[t0];
            continue;
        }
        for (int t = t0; t <= t1 && t < m.SlotCapacity(); ++t) {
            if (e >= 0 && d >= enough) return;
            if (!counts(m, t, t1)) continue;
            ++counted;
            const uint16_t slot = m.Slots[t];
            if (t == EPosition)
                d += Low(slot) * 8 + e;
            else if (t == t1)
                d += High(slot) * 8;
            else
                d += (High(slot) + Low(slot)) * 8 + e;
        }
    }
    long long missing = enough - d;
    if (missing <= 0 || X + skipped >= RightLimit) return;
    if (perSystem && EMeasure != LMeasure) {
        for (int k = 0; k < FSystem->MeasureCount && k < static_cast<int>(FSystem->Measures.size()); ++k) {
            if (FSystem->Measures[k] != records[EMeasure].get()) continue;
            const int w = static_cast<int>(std::min<long long>(missing, 0xFFFF));
            WidenTail(*FSystem, k, EPosition, w);
            if (FRollback.Record) FRollback.Tails.push_back({FSystem, k, EPosition, w});
            X += w;
            return;
        }
    }
    if (counted == 0) return;
    // U counts units of the current staff's size, 100 without one.
    const int s = FStaff && FStaff->Scale() ? FStaff->Scale() : 100;
    const long long units = (static_cast<long long>(Rnd(double(missing) / counted)) / 8) * 10000 / SDiv() / s;
    const auto u = static_cast<uint16_t>(std::clamp<long long>(units, 0, 0xFFFF));
    const auto w = static_cast<uint16_t>(std::min<long long>(static_cast<long long>(u) * 8 * s * S / 10000, 0xFFFF));
    TCvMeasureLayout& m = *records[LMeasure];
    int t0;
    if (EMeasure != LMeasure) {
        missing += Leading(m);
        t0 = 0;
    } else {
        t0 = EPosition;
    }
    for (int t = t0; t <= LPosition && t < m.SlotCapacity() && missing > 0; ++t) {
        if (!counts(m, t, LPosition)) continue;
        // Widened slots stop at a full byte.
        const uint16_t slot = m.Slots[t];
        if (t == EPosition)
            m.Slots[t] = Word(High(slot), Low(slot) + u);
        else if (t == LPosition)
            m.Slots[t] = Word(High(slot) + u, Low(slot));
        else
            m.Slots[t] = Word(High(slot) + u / 2, Low(slot) + u / 2);
        Width += w;
        missing -= w;
    }
}

void TCvPageLayouter::WidenTail(TCvLayoutSystem& System, int Measure, int From, int Width)
{
    TCvMeasureLayout& m = *System.Measures[Measure];
    const int n = std::min<int>(m.Length, m.SlotCapacity());
    const int span = std::max(n - 1 - From, 1);
    // The last slot holds the measure's end: it moves by all of Width.
    for (int t = std::max(From + 1, 0); t < n; ++t) {
        const long long shift = static_cast<long long>(Width) * std::min(t - From, span) / span;
        m.Slots[t] = static_cast<uint16_t>(std::clamp<long long>(m.Slots[t] + shift, 0, 0xFFFF));
    }
    m.PlacedWidth = static_cast<uint16_t>(std::clamp(m.PlacedWidth + Width, 0, 0xFFFF));
    m.Right += Width;
    for (int k = Measure + 1; k < System.MeasureCount && k < static_cast<int>(System.Measures.size()); ++k) {
        System.Measures[k]->Left += Width;
        System.Measures[k]->Right += Width;
    }
}

// Chord symbols ------------------------------------------------------------------

void TCvPageLayouter::ChordSymbolSpacing()
{
    if (!FRecord) return;
    auto chords = [](const TCvMeasureLayout& M) {
        std::vector<const TCvCalcItem*> found;
        for (int k = 0; k < M.CalcCount && k < static_cast<int>(M.CalcItems.size()); ++k) {
            const TCvCalcItem& e = M.CalcItems[k];
            if (e.Role == prItem && e.Item && e.Item->Kind() == ikChordSymbol) found.push_back(&e);
        }
        return found;
    };
    auto position = [](const TCvCalcItem& E) { return static_cast<int>(E.Item->GetU16(ChordBlock::Position)); };
    auto gap = [&](const TCvCalcItem& E) {
        const auto& chord = static_cast<const TCvChord&>(*E.Item);
        const std::string font = chord.Text().empty() ? FScore.TextFont : Text::AnsiToUtf8(chord.Text());
        const int factor = chord.GetU8(ChordBlock::FontSize);
        const int size = factor ? factor * 8 * factor / 8 : 64;
        return GapWidth(font, size, FScore.TextFontStyle, false);
    };
    const std::vector<const TCvCalcItem*> own = chords(*FRecord);
    // The symbols of each staff by position, those at one position in their order.
    std::map<int, std::vector<const TCvCalcItem*>> byRow;
    for (const TCvCalcItem* e : own) byRow[e->FirstRow].push_back(e);
    for (auto& [row, list] : byRow)
        std::stable_sort(list.begin(), list.end(),
                         [&](const TCvCalcItem* A, const TCvCalcItem* B) { return position(*A) < position(*B); });
    // Per staff, the nearest symbol in the measures placed before in the system.
    std::map<int, std::pair<const TCvCalcItem*, const TCvMeasureLayout*>> earlier;
    auto nearestEarlier = [&](int Row) {
        auto [at, added] = earlier.try_emplace(Row, nullptr, FRecord);
        if (!added) return at->second;
        const TCvCalcItem* E = nullptr;
        const TCvMeasureLayout* home = FRecord;
        for (int m = FSystem->MeasureCount - 1; m >= 0 && !E; --m) {
            const TCvMeasureLayout* placed =
                m < static_cast<int>(FSystem->Measures.size()) ? FSystem->Measures[m] : nullptr;
            if (!placed) continue;
            for (const TCvCalcItem* e : chords(*placed))
                if (e->FirstRow == Row && (!E || position(*e) > position(*E))) E = e;
            home = placed;
        }
        return at->second = {E, home};
    };
    // Each symbol against the nearest one before it on its staff: in this
    // measure (of several there, the first), else in the nearest measure
    // placed before it in the system.
    for (const TCvCalcItem* L : own) {
        const std::vector<const TCvCalcItem*>& list = byRow[L->FirstRow];
        auto byPosition = [&](const TCvCalcItem* A, int P) { return position(*A) < P; };
        const auto after = std::lower_bound(list.begin(), list.end(), position(*L), byPosition);
        const TCvCalcItem* E = after == list.begin()
            ? nullptr
            : *std::lower_bound(list.begin(), after, position(**(after - 1)), byPosition);
        const TCvMeasureLayout* home = FRecord;
        if (!E) std::tie(E, home) = nearestEarlier(L->FirstRow);
        if (!E) continue;
        // Those above the staff will stand on one line.
        const int middle = 2 * LineSpace8;
        auto above = [&](const TCvCalcItem& C) { return (C.Box.Top + C.Box.Bottom) / 2 < middle; };
        if (!(above(*E) && above(*L)) && !BoxesMeetVertically(E->Box, L->Box, 0)) continue;
        WidenBetween(*E, *L, home->Index, position(*E), FRecord->Index, position(*L), gap(*E));
    }
    // With measures per system the last symbol of a staff also keeps its
    // room before the measure's end, spread over the ticks after it, so
    // that the notes after it keep even steps.
    if (Spacing <= 100) return;
    TCvMeasureLayout& r = *FRecord;
    const int n = std::min<int>(r.Length, r.SlotCapacity());
    const std::vector<bool> timed = TimedTicks(r);
    for (const TCvCalcItem* E : own) {
        const int p = position(*E);
        if (p >= n || position(*byRow[E->FirstRow].back()) > p) continue; // the last of its staff only
        long long d = 0;
        int count = 0;
        for (int t = p; t < n; ++t) {
            d += (Low(r.Slots[t]) + (t + 1 < n ? High(r.Slots[t + 1]) : 0)) * 8LL * S / 100;
            count += timed[t] ? 1 : 0;
        }
        const long long missing = static_cast<long long>(E->Box.Left) + E->Box.Right + gap(*E) / 2 - d;
        if (missing <= 0 || count == 0) continue;
        const int u = static_cast<int>((missing * 100 / SDiv() / count + 7) / 8);
        for (int t = p; t < n; ++t)
            if (timed[t]) {
                r.Slots[t] = Word(High(r.Slots[t]), Low(r.Slots[t]) + u);
                Width += u * 8 * S / 100;
            }
    }
}

int TCvPageLayouter::TextWidth(const std::string& Font, int Size, uint8_t Style, const std::string& Utf8)
{
    return FCanvas->TextWidthIn(Font, Size, Style, Utf8);
}

int TCvPageLayouter::GapWidth(const std::string& Font, int Size, uint8_t Style, bool Hyphen)
{
    auto [it, added] = FGapWidths.try_emplace({Font, Size, Style, Hyphen}, 0);
    if (added) it->second = TextWidth(Font, Size, Style, Hyphen ? "- " : "  ");
    return it->second;
}

int TCvPageLayouter::TextHeight(const std::string& Font, int Size, uint8_t Style, const std::string& Utf8)
{
    return FCanvas->TextHeightIn(Font, Size, Style, Utf8);
}

// Positions ----------------------------------------------------------------------

void TCvPageLayouter::SlotPositions()
{
    TCvMeasureLayout& r = *FRecord;
    if (r.SlotsPlaced) return;
    const int length = std::min<int>(r.Length, r.SlotCapacity());
    FSpacing[&r].SlotWidths.assign(r.Slots.begin(), r.Slots.begin() + std::max(length, 0));
    PlaceSlots(r, 1.0, 1.0);
    r.SlotsPlaced = 1;
}

int TCvPageLayouter::PlaceSlots(TCvMeasureLayout& r, double Elastic, double Uniform)
{
    const TSpacing& spacing = FSpacing[&r];
    const int length = std::min<int>(static_cast<int>(spacing.SlotWidths.size()), r.SlotCapacity());
    std::vector<uint16_t> widths(spacing.SlotWidths.begin(), spacing.SlotWidths.begin() + std::max(length, 0));
    const bool natural = Elastic >= 1.0 && Uniform >= 1.0;
    // A gap from its least to its natural width.
    auto squeezed = [&](long long Least, long long Natural) {
        if (natural) return Natural;
        Least = std::min(Least, Natural);
        return static_cast<long long>(std::floor((Least + (Natural - Least) * Elastic) * Uniform));
    };
    const int lead = Leading(r);
    const long long start = (length > 0 ? High(widths[0]) : 0) * 8LL * S / 100;
    long long p = squeezed(spacing.LeadIn * 8LL * S / 100, start) + lead;
    const bool wideAlign = MeasuresPerSystem(FScore);
    int e = 0;
    if (wideAlign || Wide(r)) {
        e = NoteInterval;
    } else {
        // An empty or rest-only measure: even steps over its free width.
        const long long free = r.PlacedWidth - (start + lead);
        const int step = free <= 256 ? 32 : free <= 512 ? 16 : 8;
        for (int t = step; t < length; t += step) widths[t] = 1;
    }
    // The user's offsets are those of this measure.
    TCvMeasureLayout* const current = FRecord;
    FRecord = &r;
    for (int t = 0; t < length; ++t) {
        const int raw = (Low(widths[t]) + (t + 1 < length ? High(widths[t + 1]) : 0)) * 8;
        long long g = raw;
        if (!wideAlign && g != 0 && e > 0) g += e;
        g = g * S / 100;
        // The last tick's gap is what its elements need after them.
        const long long least =
            t + 1 < length ? static_cast<long long>(Tight(raw)) * S / 100 : spacing.LeadOut * 8LL * S / 100;
        g = squeezed(least, g);
        if (g != 0 || Spacing >= 100) p += UserOffset(t);
        p = std::max<long long>(p, 0);
        r.Slots[t] = static_cast<uint16_t>(std::min<long long>(p, 0xFFFF));
        p += g;
    }
    FRecord = current;
    if (length > 0) r.Slots[length - 1] = static_cast<uint16_t>(std::clamp<long long>(p, 0, 0xFFFF));
    return static_cast<int>(std::clamp<long long>(p, 0, 0xFFFF));
}

bool TCvPageLayouter::Squeeze(int Limit)
{
    const int count = FSystem->MeasureCount;
    auto& measures = FSystem->Measures;
    if (Spacing > 100 || count == 0 || measures[count - 1]->Right <= Limit) return false;
    // Only measures spaced in this pass can be spaced again.
    for (int k = 0; k < count; ++k) {
        const auto found = FSpacing.find(measures[k]);
        if (found == FSpacing.end() ||
            found->second.SlotWidths.size() < std::min<size_t>(measures[k]->Length, measures[k]->Slots.size()))
            return false;
    }
    const long long deficit = measures[count - 1]->Right - Limit;
    // Each measure squeezed fully (its least width) and as it stands; the
    // room left after its last tick (a short measure's least content
    // width) goes as the gaps go.
    std::vector<long long> least(count), padding(count);
    long long elastic = 0, content = 0;
    for (int k = 0; k < count; ++k) {
        TCvMeasureLayout& m = *measures[k];
        padding[k] = std::max<long long>(m.PlacedWidth - PlaceSlots(m, 1.0, 1.0) - Trailing(m), 0);
        least[k] = PlaceSlots(m, 0.0, 1.0) + Trailing(m);
        elastic += std::max<long long>(m.PlacedWidth - least[k], 0);
        content += std::max<long long>(least[k] - Leading(m) - Trailing(m), 0);
    }
    // Down to the least widths; past them (the line wins) the content
    // shrinks evenly. Gaps rounded down or not shrinking as the estimate
    // says are caught up by a further step.
    double f = elastic > 0 ? std::max(0.0, 1.0 - double(deficit) / elastic) : 0.0;
    double u = 1.0;
    std::vector<uint16_t> natural(count);
    for (int k = 0; k < count; ++k) natural[k] = measures[k]->PlacedWidth;
    long long over = deficit;
    for (int step = 0; step < 6 && over > 0; ++step) {
        if (step > 0) {
            if (f > 0 && elastic > 0)
                f = std::max(0.0, f - double(over + 8) / elastic);
            else if (content > 0)
                u = std::max(0.05, u - double(over + 8) / content);
            else
                break;
        } else if (deficit > elastic && content > 0) {
            u = std::max(0.05, 1.0 - double(deficit - elastic) / content);
        }
        over = deficit;
        for (int k = 0; k < count; ++k) {
            TCvMeasureLayout& m = *measures[k];
            const long long end =
                PlaceSlots(m, f, u) + Trailing(m) + static_cast<long long>(std::floor(padding[k] * f * u));
            m.PlacedWidth = static_cast<uint16_t>(std::clamp<long long>(end, 0, 0xFFFF));
            over -= natural[k] - m.PlacedWidth;
        }
    }
    // The gaps rounded down leave the last measure what the line has left.
    if (over < 0) {
        TCvMeasureLayout& m = *measures[count - 1];
        m.PlacedWidth = static_cast<uint16_t>(std::clamp<long long>(m.PlacedWidth - over, 0, 0xFFFF));
    }
    return true;
}

void TCvPageLayouter::Justify()
{
    const int count = FSystem->MeasureCount;
    if (count == 0) return;
    auto& measures = FSystem->Measures;
    // Measures reaching past the line are squeezed into it: nothing is
    // printed past the page.
    if (Squeeze(RightLimit)) {
        Reposition();
        return;
    }
    const bool joined = !CvPlaced::Separated(FPiece);
    const bool fill = FScore.HorzAlign() && FScore.AutoFillPage && joined;
    if (Spacing <= 100 && !Stretch && !fill) return;
    // The score's stretch bit leaves the last system of a piece at its natural width.
    if (Spacing <= 100 && !fill && !OwnSpacing && PieceFinished()) return;
    const TCvMeasureLayout& last = *measures[count - 1];
    // Syllables reaching past the last bar line keep their room before the
    // system's end: stretching moves the bar line at least as far as them.
    int overhang = 0, overhangAt = 0;
    for (int k = 0; k < count; ++k)
        for (const TCvCalcItem* e : measures[k]->Lyrics) {
            const int at = CvPlaced::Position(*e->Item);
            const int right = measures[k]->SlotX(at) + e->Box.Left + e->Box.Right;
            if (right - last.Right > overhang) {
                overhang = right - last.Right;
                overhangAt = k == count - 1 ? at : 0;
            }
        }
    const int limit = RightLimit - overhang;
    if (Spacing > 100) {
        const int free = limit - last.Right;
        long long total = 0;
        for (int k = 0; k < count; ++k) total += measures[k]->Length;
        if (total == 0) return;
        if (free > 0) {
            const double per = double(free) / total;
            const int step = Rnd(per);
            double acc = 0;
            for (int k = 0; k < count; ++k) {
                TCvMeasureLayout& m = *measures[k];
                int shift = 0;
                const int length = std::min<int>(m.Length, m.SlotCapacity());
                for (int t = 0; t < length; ++t) {
                    acc += per;
                    if (step < acc) {
                        const int d = Rnd(acc);
                        shift += d;
                        m.PlacedWidth = static_cast<uint16_t>(m.PlacedWidth + d);
                        acc -= d;
                    }
                    m.Slots[t] = static_cast<uint16_t>(m.Slots[t] + shift);
                }
            }
        }
    } else {
        int free = (limit - last.Right) / 8 * 8;
        int longest = 0;
        for (int k = 0; k < count; ++k) longest = std::max<int>(longest, measures[k]->Length);
        bool used = true;
        while (free > 0 && used) {
            used = false;
            for (int d = longest; d >= 1 && free > 0; d /= 2)
                for (int e = d - 1; e < longest && free > 0; e += d)
                    for (int k = count - 1; k >= 0 && free > 0; --k) {
                        TCvMeasureLayout& m = *measures[k];
                        if (e >= m.Length) continue;
                        free -= 8;
                        const int length = std::min<int>(m.Length, m.SlotCapacity());
                        for (int t = e; t < length; ++t) m.Slots[t] = static_cast<uint16_t>(m.Slots[t] + 8);
                        m.PlacedWidth = static_cast<uint16_t>(m.PlacedWidth + 8);
                        used = true;
                    }
        }
    }
    Reposition();
    // The last note keeps the room of its syllable up to the bar line.
    if (overhang > 0 && measures[count - 1]->Right < RightLimit)
        WidenTail(*FSystem, count - 1, overhangAt, RightLimit - measures[count - 1]->Right);
}

void TCvPageLayouter::Reposition()
{
    auto& measures = FSystem->Measures;
    const TCvLayoutArrays& arrays = Arrays();
    for (int k = 0; k < FSystem->MeasureCount; ++k) {
        TCvMeasureLayout& m = *measures[k];
        if (k > 0) {
            const TCvMeasureLayout& before = *measures[k - 1];
            const int offset = before.Index < arrays.MeasureOffsets.size() ? arrays.MeasureOffsets[before.Index] : 0;
            m.Left = before.Right + offset;
        }
        m.Right = m.Left + m.PlacedWidth;
    }
}
