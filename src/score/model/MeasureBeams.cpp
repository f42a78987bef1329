#include "score/model/Measure.h"

#include "score/model/CalcItem.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/MeasureLayout.h"
#include "score/model/MinTree.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace CvRhythm;

namespace {

constexpr int MiddleLine = 40; // height of the staff's middle line
constexpr int Quarter = 128;
constexpr double PixelsPerInch = 96; // the model computes at a fixed resolution
// The page's staff line spacing and distance between staves, tenths of a
// millimetre, used when a score has no page or holds an unusable value.
constexpr double DefaultLineSpace = 15.875;
constexpr double DefaultInterval = 120;
// A stored stem length far beyond a byte gives the same clamped stems as
// this bound, and the sums of the stem pass stay inside the int range.
constexpr int StemBound = 1 << 24;

double PageTenths(const TCvScore* Score, int Index, double Fallback)
{
    const TCvPage* page = Score ? Score->Page() : nullptr;
    const double v = page ? page->Tenths(Index) : Fallback;
    return v >= 0 && v <= TCvPage::MaxDimension ? v : Fallback;
}

// Offsets that bring a note's diatonic value to a common scale, by clef code.
constexpr int ClefOffsets[16] = {0, 0, -12, -6, 7, -7, -19, -10, -8, -2, -4, -10, 0, 0, 0, 0};

bool NoteStemDown(const TCvItem& Note) { return (NoteFlags(Note) & nfStemDown) != 0; }

void SetNoteStemDown(TCvItem& Note, bool Down) { SetNoteFlags(Note, Down ? nfStemDown : 0, Down ? 0 : nfStemDown); }

void SetStemLength(TCvItem& Note, int Length)
{
    Note.PutU8(NoteBlock::StemLength, static_cast<uint8_t>(std::clamp(Length, 0, 255)));
}

int StemLengthOf(const TCvItem& Note) { return Note.GetU8(NoteBlock::StemLength); }

// Offset of the clef in force on a staff of the measure at a position: the
// clef placements of the layout record are walked from the last; one counts
// when the position is at or after its clef (the carried one counts as 0) or
// when its clef stands in an earlier measure.
int ClefOffset(const TCvMeasure& Measure, int Staff, int Position)
{
    const TCvMeasureLayout* record = MeasureRecord(Measure);
    const int part = Measure.Part()->Index;
    if (!record || part < 0 || part >= static_cast<int>(record->Parts.size())) return 0;
    const std::vector<TCvStaffLayout>& staves = record->Parts[part].Staves;
    if (Staff < 0 || Staff >= static_cast<int>(staves.size())) return 0;
    const std::vector<TCvCalcItem*>& clefs = staves[Staff].Clefs;
    for (int k = static_cast<int>(clefs.size()) - 1; k >= 0; --k) {
        const TCvItem* clef = clefs[k] ? clefs[k]->Item : nullptr;
        if (!clef) continue;
        const int at = k == 0 ? 0 : Start(*clef);
        const TCvMeasure* holder = clef->GetMeasure();
        if (Position >= at || (holder && holder->Index < record->Index)) {
            const uint8_t code = clef->GetU8(MarkBlock::Value);
            return code < 16 ? ClefOffsets[code] : 0;
        }
    }
    return 0;
}

// The offset of the last clef mark of Staff in Measure at or before Position;
// false when the measure has none there.
bool ClefMarkOffset(const TCvMeasure& Measure, int Staff, int Position, int& Offset)
{
    int at = -1;
    for (const TCvItem* item : Measure.Items()) {
        if (item->Kind() != ikClef || item->GetU8(MarkBlock::VoiceKey) / 16 != Staff) continue;
        const int p = Start(*item);
        if (p > Position || p < at) continue;
        at = p;
        const uint8_t code = item->GetU8(MarkBlock::Value);
        Offset = code < 16 ? ClefOffsets[code] : 0;
    }
    return at >= 0;
}

// Heights of the group's notes First..Last on their staff by the clef marks
// in force: a clef changing inside the group moves the notes after it. Where
// no note's measure holds a clef before it, the clef is one for all.
std::vector<int> GroupHeights(const std::vector<TCvNote*>& Notes, int First, int Last)
{
    std::vector<int> offsets(Last - First + 1, 0);
    std::vector<bool> marked(offsets.size(), false);
    bool any = false;
    for (int k = First; k <= Last; ++k) {
        const TCvMeasure* measure = Notes[k]->GetMeasure();
        marked[k - First] =
            measure && ClefMarkOffset(*measure, Key(*Notes[k]) / 16, Start(*Notes[k]), offsets[k - First]);
        any = any || marked[k - First];
    }
    std::vector<int> heights;
    for (int k = First; k <= Last; ++k) {
        int& offset = offsets[k - First];
        const TCvMeasure* measure = Notes[k]->GetMeasure();
        // The clef the measure begins with: the last mark of the measures before.
        if (any && !marked[k - First] && measure && measure->Part()) {
            const TCvPart& part = *measure->Part();
            for (int m = measure->Index - 1; m >= 0; --m)
                if (const TCvMeasure* before = part.GetMeasure(m);
                    before && ClefMarkOffset(*before, Key(*Notes[k]) / 16, INT_MAX, offset))
                    break;
        }
        heights.push_back(Diatonic(*Notes[k]) - offset);
    }
    return heights;
}

bool SameChord(const TCvItem& A, const TCvItem& B)
{
    return A.GetMeasure() == B.GetMeasure() && Key(A) == Key(B) && Start(A) == Start(B);
}

// Whether a chord member at items[index] has a note of the same key, position
// and sounding length after it in the list.
bool ChordFollows(const std::vector<TCvItem*>& Items, size_t Index)
{
    const TCvItem& note = *Items[Index];
    if (!(NoteFlags(note) & nfChord)) return false;
    for (size_t k = Index + 1; k < Items.size(); ++k)
        if (IsNote(Items[k]) && Key(*Items[k]) == Key(note) && Start(*Items[k]) == Start(note) &&
            Duration(*Items[k]) == Duration(note))
            return true;
    return false;
}

bool Contains(const std::vector<TCvNote*>& Notes, const TCvItem* Note)
{
    return std::find(Notes.begin(), Notes.end(), Note) != Notes.end();
}

// Nearest integer, a half to the even one; kept far inside the int range.
int NearestInt(double V) { return static_cast<int>(std::nearbyint(std::clamp(V, -1e9, 1e9))); }

// What the stem pass of UpdateBeams takes from the score and its page: the
// stem length, the scale, the page's line spacing and staff distance (tenths
// of a millimetre) and the height of a step on a staff and a tablature staff.
struct TStemMetrics {
    int Stem = 0;
    int Scale = 100;
    double LineSpace = 0;
    double Interval = 0;
    int Step = 0;
    int TabStep = 0;
};

// The notes at the ends of the group first..last whose stems carry the beam:
// a chord at either end is entered from its beam side.
void BeamEnds(const std::vector<TCvNote*>& Notes, int First, int Last, int& F, int& L)
{
    F = First;
    L = Last;
    if ((NoteFlags(*Notes[F]) & nfChord) && !NoteStemDown(*Notes[F]))
        while (F < L && SameChord(*Notes[F + 1], *Notes[F])) ++F;
    if ((NoteFlags(*Notes[L]) & nfChord) && NoteStemDown(*Notes[L]))
        while (L > F && SameChord(*Notes[L - 1], *Notes[L])) --L;
}

// Notes of two staves beamed together: the beam runs between the staves.
void StemsAcrossStaves(const std::vector<TCvNote*>& Notes, int First, int Last, const TStemMetrics& M)
{
    int f, l;
    BeamEnds(Notes, First, Last, f, l);
    int c = INT_MIN, b = INT_MAX;
    for (int k = First; k <= Last; ++k) {
        TCvNote& n = *Notes[k];
        const bool upper = Key(n) / 16 == 0;
        SetNoteStemDown(n, upper);
        if (upper)
            c = std::max(c, M.Step * Diatonic(n) - M.Stem);
        else
            b = std::min(b, M.Stem + M.Step * Diatonic(n));
    }
    if (c > 0 && b != INT_MAX) {
        const int distance = NearestInt((4 * M.LineSpace + M.Interval) * M.Scale * PixelsPerInch / 25400);
        SetStemLength(*Notes[f], (distance + c - b) / 2 + M.Stem);
        SetStemLength(*Notes[l], (distance + c - b) / 2 + M.Stem);
    }
}

// A group of a voice placed in two staves whose notes stand on both: the
// notes of the upper staff take their stems down, those of the lower one up,
// at the stem length; the page layout lengthens them to the beam it
// draws between the staves, where the staves' distance is known.
void StemsOfTwoStaves(const std::vector<TCvNote*>& Notes, int First, int Last, int Upper, const TStemMetrics& M)
{
    for (int k = First; k <= Last; ++k) {
        TCvNote& n = *Notes[k];
        SetNoteStemDown(n, Key(n) / 16 == Upper);
        SetStemLength(n, M.Stem);
    }
}

// The notes of the measure's groups that stand on two staves keep their
// stems towards the beam between the staves, whatever the rule of one staff says.
void KeepTwoStaffStems(TCvMeasure& M)
{
    if (AllVoices(M)) return;
    M.WorkSteps += M.BeamedNotes.size();
    for (const TCvMeasure::TBeamGroup& group : M.BeamGroups) {
        const int first = group.First, last = group.Last;
        if (first < 0 || last < first || last >= static_cast<int>(M.BeamedNotes.size())) continue;
        int upper = INT_MAX, lower = INT_MIN;
        for (int k = first; k <= last; ++k) {
            upper = std::min(upper, Key(*M.BeamedNotes[k]) / 16);
            lower = std::max(lower, Key(*M.BeamedNotes[k]) / 16);
        }
        if (upper == lower) continue;
        for (int k = first; k <= last; ++k) SetNoteStemDown(*M.BeamedNotes[k], Key(*M.BeamedNotes[k]) / 16 == upper);
    }
}

// A group on one staff: every stem takes the first end's direction and both
// ends the stem length. The end farther from the beam lengthens by e steps:
// in a group of two whose ends lie more than two steps apart, or of three,
// the steps they lie apart less two; in a longer group all of them, which
// lays its beam level, but the steps less two again when the ends lie more
// than two apart, so that the beam follows a run that plainly climbs by two
// steps rather than lie level over it. Ends standing level lengthen
// neither. An inner note beyond the nearer end towards the beam lengthens
// both ends until its stem reaches that end's beam height; a clef changing
// inside the group lengthens them until the beam clears the clef.
void StemsOnOneStaff(const std::vector<TCvNote*>& Notes, int First, int Last, const TCvPart& Part,
                     const TStemMetrics& M)
{
    int f, l;
    BeamEnds(Notes, First, Last, f, l);
    TCvNote& fn = *Notes[f];
    TCvNote& ln = *Notes[l];
    const int places = Last - First + 1;
    const TCvStaff* staff = Part.GetStaff(Key(fn) / 16);
    const bool tab = staff && staff->Tablature();
    const int unit = tab ? M.TabStep : M.Step;
    const std::vector<int> heights = tab ? std::vector<int>{} : GroupHeights(Notes, First, Last);
    auto height = [&](int K) { return tab ? Notes[K]->GetU8(NoteBlock::StringNumber) * 2 : heights[K - First]; };
    const bool down = NoteStemDown(fn);
    if (NoteStemDown(ln) != down)
        for (int k = First; k <= Last; ++k) SetNoteStemDown(*Notes[k], down);

    const int hf = height(f), hl = height(l);
    SetStemLength(fn, M.Stem);
    SetStemLength(ln, M.Stem);
    // The lower end for stems up, the higher for stems down.
    const bool fartherFirst = down ? hf > hl : hf < hl;
    const int d = std::abs(hf - hl);
    if (d > 0 && (d > 2 || places > 2)) {
        const int e = places <= 3 || d > 2 ? d - 2 : d;
        SetStemLength(fartherFirst ? fn : ln, M.Stem + unit * e);
    }
    const TCvNote& reference = fartherFirst ? ln : fn;
    const int hr = fartherFirst ? hl : hf;
    int shortfall = 0;
    for (int k = f + 1; k < l; ++k) {
        const int steps = down ? hr - height(k) : height(k) - hr;
        const int own = StemLengthOf(*Notes[k]);
        if (steps > 0 && StemLengthOf(reference) - unit * steps < own)
            shortfall = std::max(shortfall, unit * steps + own - StemLengthOf(reference));
    }
    // A clef changing before a note inside the group stands between the
    // stems: the beam passes a step beyond its ink (a G clef's reaches a
    // space and a half past the staff lines, the others' a step), its width
    // besides, at both ends' stems.
    if (!tab)
        for (int k = f + 1; k <= l; ++k) {
            const TCvMeasure* measure = Notes[k]->GetMeasure();
            if (!measure || (measure == fn.GetMeasure() && Start(*Notes[k]) == Start(fn))) continue;
            int code = -1;
            for (const TCvItem* item : measure->Items())
                if (item->Kind() == ikClef && item->GetU8(MarkBlock::VoiceKey) / 16 == Key(*Notes[k]) / 16 &&
                    Start(*item) == Start(*Notes[k]))
                    code = item->GetU8(MarkBlock::Value);
            if (code < 0) continue;
            const bool g = code == 0 || code == 1 || code == 4 || code == 5;
            // The staff's middle line stands a step over MiddleLine.
            const int reach = down ? MiddleLine + 1 - (g ? 7 : 5) - 2 : MiddleLine + 1 + (g ? 7 : 5) + 2;
            for (const auto& [note, h] : {std::pair<const TCvNote*, int>{&fn, hf}, {&ln, hl}}) {
                const int steps = down ? h - reach : reach - h;
                const int length = NearestInt(steps * PixelsPerInch * M.LineSpace / 254 / 2);
                shortfall = std::max(shortfall, length - StemLengthOf(*note));
            }
        }
    if (shortfall > 0) {
        SetStemLength(fn, StemLengthOf(fn) + shortfall);
        if (&ln != &fn) SetStemLength(ln, StemLengthOf(ln) + shortfall);
    }
}

// Groups the notes of one voice into beam groups, writing them to the
// measure's beamed notes.
class TBeamWalk {
public:
    explicit TBeamWalk(TCvMeasure& Measure) : FMeasure(Measure) {}

    void StartVoice()
    {
        FOpen = false;
        FNewGroup = false;
        FGroupStart = static_cast<int>(FPlaces.size());
    }

    // The note at scope[index], in item order; scope holds the notes a chord may continue with.
    void Visit(const std::vector<TCvItem*>& Scope, size_t Index)
    {
        TCvNote& note = static_cast<TCvNote&>(*Scope[Index]);
        SetNoteFlags(note, 0, nfBeamFromPrevious);
        if (Notated(note) >= Quarter) {
            Close();
            note.BeamGroup = 0;
            FOpen = true;
            FNewGroup = true;
            return;
        }
        note.BeamGroup = 0;
        const bool chord = ChordFollows(Scope, Index);
        const bool joined = JoinBits(note) != 0;
        if (FOpen || chord || joined) Join(note, false);
        if (!chord && !joined) {
            FOpen = false;
            Close();
        }
    }

    // Carries a group left open at the end of a voice into the next measure's
    // notes of the voice; stops where the group closes.
    void Continue(const std::vector<TCvItem*>& Scope, const std::vector<size_t>& Notes)
    {
        if (!FOpen || !HasGroup()) return;
        for (size_t index : Notes) {
            auto* note = static_cast<TCvNote*>(Scope[index]);
            if (Notated(*note) >= Quarter) break;
            const bool chord = ChordFollows(Scope, index);
            const bool joined = JoinBits(*note) != 0;
            Join(*note, true);
            if (!chord && !joined) break;
        }
    }

    void EndVoice()
    {
        FOpen = false;
        Close();
    }

    // Writes the beamed notes and the group records.
    void Finish()
    {
        FMeasure.BeamedNotes = FPlaces;
        FMeasure.BeamGroups.assign(static_cast<size_t>(FCounter) + 1, TCvMeasure::TBeamGroup());
        for (int k = 0; k < static_cast<int>(FPlaces.size()); ++k) {
            TCvMeasure::TBeamGroup& g = FMeasure.BeamGroups[FGroups[k]];
            if (k == 0 || FGroups[k - 1] != FGroups[k]) g.First = static_cast<int16_t>(k);
            g.Last = static_cast<int16_t>(k);
        }
    }

    int GroupCount() const { return FCounter; }

private:
    bool HasGroup() const { return static_cast<int>(FPlaces.size()) > FGroupStart; }

    void Join(TCvNote& Note, bool FromNext)
    {
        if (!FOpen || FNewGroup || !HasGroup()) {
            Close();
            // Group numbers are bytes and places 16-bit: a measure beyond them beams no more.
            if (FCounter >= 255 || FPlaces.size() >= 32767) {
                FOpen = false;
                return;
            }
            ++FCounter;
            FGroupStart = static_cast<int>(FPlaces.size());
        }
        FPlaces.push_back(&Note);
        FGroups.push_back(FCounter);
        Note.BeamGroup = static_cast<uint8_t>(FCounter);
        if (FromNext) SetNoteFlags(Note, nfBeamFromPrevious, 0);
        FOpen = true;
        FNewGroup = false;
    }

    // Keeps the current group when its notes stand at two or more positions;
    // otherwise its notes leave it and its places and number are reused.
    void Close()
    {
        if (!HasGroup()) return;
        const TCvNote* first = FPlaces[FGroupStart];
        bool spread = false;
        for (size_t k = FGroupStart + 1; k < FPlaces.size() && !spread; ++k)
            spread = !(first->GetMeasure() == FPlaces[k]->GetMeasure() && Start(*first) == Start(*FPlaces[k]));
        if (!spread) {
            for (size_t k = FGroupStart; k < FPlaces.size(); ++k) {
                FPlaces[k]->BeamGroup = 0;
                SetNoteFlags(*FPlaces[k], 0, nfBeamFromPrevious);
            }
            FPlaces.resize(FGroupStart);
            FGroups.resize(FGroupStart);
            --FCounter;
        }
        FGroupStart = static_cast<int>(FPlaces.size());
    }

    TCvMeasure& FMeasure;
    std::vector<TCvNote*> FPlaces;
    std::vector<int> FGroups; // group number of each place
    int FCounter = 0;
    int FGroupStart = 0;
    bool FOpen = false;
    bool FNewGroup = false;
};

} // namespace

bool TCvMeasure::SortChord(int VoiceKey, int Position, bool Clear)
{
    std::vector<int> places;
    for (int i = 0; i < ItemCount(); ++i) {
        const TCvItem* item = GetItem(i);
        if (IsNote(item) && Key(*item) == VoiceKey && Start(*item) == Position) places.push_back(i);
    }
    // The members are ordered by pitch among their own places: the exchanges
    // are made on a copy and the list is written once.
    bool moved = false;
    std::vector<TCvItem*> order;
    std::vector<int> pitch;
    order.reserve(places.size());
    for (int place : places) {
        order.push_back(GetItem(place));
        pitch.push_back(Diatonic(*order.back()));
    }
    // Each place in turn is exchanged with every later member lower than
    // what it holds: the members taken are the later ones lower than all
    // before them, each going one step along that chain and the last to the
    // place. The chain is followed by a tree of the lowest pitches, so that
    // members alike in pitch keep the order the exchanges give them.
    const int n = static_cast<int>(order.size());
    TMinTree lowest(n);
    for (int k = 0; k < n; ++k) lowest.Set(k, pitch[static_cast<size_t>(k)]);
    auto take = [&](int To, int From) {
        order[static_cast<size_t>(To)] = order[static_cast<size_t>(From)];
        pitch[static_cast<size_t>(To)] = pitch[static_cast<size_t>(From)];
        lowest.Set(To, pitch[static_cast<size_t>(To)]);
    };
    std::vector<int> chain;
    for (int a = 0; a + 1 < n; ++a) {
        chain.assign(1, a);
        for (int b = lowest.FirstBelow(a + 1, pitch[static_cast<size_t>(a)]); b < n;
             b = lowest.FirstBelow(b + 1, pitch[static_cast<size_t>(b)]))
            chain.push_back(b);
        if (chain.size() == 1) continue;
        moved = true;
        TCvItem* last = order[static_cast<size_t>(chain.back())];
        const int lastPitch = pitch[static_cast<size_t>(chain.back())];
        for (size_t t = chain.size() - 1; t > 0; --t) take(chain[t], chain[t - 1]);
        order[static_cast<size_t>(a)] = last;
        pitch[static_cast<size_t>(a)] = lastPitch;
        lowest.Set(a, lastPitch);
    }
    if (moved)
        for (size_t k = 0; k < places.size(); ++k) FItems.Set(places[k], order[k]);
    if (places.size() <= 1) {
        if (Clear && places.size() == 1) SetNoteFlags(*GetItem(places[0]), 0, nfChord | nfHeadDisplaced);
        return moved;
    }

    // Seconds and unisons in the chord put one head on the other side of the
    // stem: the lower one with the stem up, the upper one with the stem down.
    std::vector<TCvItem*> members; // highest first
    for (auto at = places.rbegin(); at != places.rend(); ++at)
        if (NoteFlags(*GetItem(*at)) & nfChord) members.push_back(GetItem(*at));
    // With the stem down the pairs are taken from the lowest head up, so that
    // a run of three seconds keeps its outer heads beside the stem and its
    // middle one across it (taken from the top, its two lower heads would
    // stand in one column).
    if (!members.empty() && NoteStemDown(*members.back())) {
        bool upperOfPair = false;
        for (auto at = members.rbegin(); at != members.rend(); ++at) {
            const bool pairsAbove =
                !upperOfPair && at + 1 != members.rend() && Diatonic(**(at + 1)) - Diatonic(**at) < 2;
            SetNoteFlags(**at, upperOfPair ? nfHeadDisplaced : 0, upperOfPair ? 0 : nfHeadDisplaced);
            upperOfPair = pairsAbove;
        }
        return moved;
    }
    bool lowerOfPair = false;
    for (size_t j = 0; j < members.size(); ++j) {
        TCvItem& note = *members[j];
        const bool pairsBelow =
            !lowerOfPair && j + 1 < members.size() && Diatonic(note) - Diatonic(*members[j + 1]) < 2;
        SetNoteFlags(note, lowerOfPair ? nfHeadDisplaced : 0, lowerOfPair ? 0 : nfHeadDisplaced);
        lowerOfPair = pairsBelow;
    }
    return moved;
}

bool TCvMeasure::SeveralVoices(int Staff) const
{
    return Staff >= 0 && Staff < static_cast<int>(StaffVoices.size()) && (StaffVoices[Staff] & 0x01) != 0;
}

namespace {

// CheckCollision for every note of a staff (all staves: -1): the notes of
// each staff and position gathered once, in list order, the first voice's
// apart from the others'; then each group is checked as CheckCollision
// checks it.
void CheckCollisions(TCvMeasure& M, int Staff)
{
    std::map<std::pair<int, int>, std::pair<std::vector<TCvItem*>, std::vector<TCvItem*>>> groups;
    M.WorkSteps += M.Items().size();
    for (TCvItem* item : M.Items()) {
        if (!IsNote(item)) continue;
        const int staff = Key(*item) / 16;
        if (Staff >= 0 && staff != Staff) continue;
        auto& group = groups[{staff, Start(*item)}];
        (Key(*item) == staff * 16 ? group.first : group.second).push_back(item);
    }
    for (auto& [at, group] : groups) {
        const auto& [main, others] = group;
        bool collide = false;
        if (M.SeveralVoices(at.first) && !others.empty()) {
            std::vector<int> steps;
            for (const TCvItem* a : main) steps.push_back(Diatonic(*a));
            std::sort(steps.begin(), steps.end());
            M.WorkSteps += main.size() + others.size();
            for (const TCvItem* b : others) {
                const int d = Diatonic(*b);
                collide = collide || std::binary_search(steps.begin(), steps.end(), d - 1) ||
                    std::binary_search(steps.begin(), steps.end(), d + 1);
            }
        }
        for (TCvItem* note : others) SetNoteFlags(*note, collide ? nfCollision : 0, collide ? 0 : nfCollision);
    }
}

} // namespace

void TCvMeasure::UpdateStaffVoices(int Staff)
{
    const int count = Part()->StaffCount();
    StaffVoices.resize(count, 0);
    if (Staff >= count) return;
    for (int s = Staff < 0 ? 0 : Staff; s < (Staff < 0 ? count : Staff + 1); ++s) {
        int firstKey = -1;
        bool several = false;
        for (const TCvItem* item : Items())
            if (IsNote(item) && Key(*item) / 16 == s) {
                if (firstKey < 0)
                    firstKey = Key(*item);
                else if (Key(*item) != firstKey)
                    several = true;
            }
        const bool bit = (StaffVoices[s] & 0x01) != 0;
        if (several == bit) continue;
        if (several)
            StaffVoices[s] |= 0x01;
        else
            StaffVoices[s] &= 0xF0;
        // Collisions and stems of the staff's notes, each chord reckoned once.
        std::vector<TCvItem*> notes;
        for (TCvItem* item : Items()) {
            if (Key(*item) / 16 != s) continue;
            if (IsNote(item)) {
                notes.push_back(item);
            } else if (IsRest(item)) {
                const int offset = several ? (Key(*item) % 16 == 0 ? -96 : 96) : 0;
                item->PutI16(PauseBlock::Offset, static_cast<int16_t>(offset));
            }
        }
        CheckCollisions(*this, s);
        SetStemDirections(notes, [this, s](const TCvItem* Note) { return ClefOffset(*this, s, Start(*Note)); });
    }
}

void TCvMeasure::CheckCollision(int VoiceKey, int Position)
{
    const int staff = VoiceKey / 16, first = staff * 16;
    std::vector<TCvItem*> main, others;
    WorkSteps += Items().size();
    for (TCvItem* item : Items()) {
        if (!IsNote(item) || Key(*item) / 16 != staff || Start(*item) != Position) continue;
        (Key(*item) == first ? main : others).push_back(item);
    }
    bool collide = false;
    if (SeveralVoices(staff))
        for (const TCvItem* a : main)
            for (const TCvItem* b : others) collide = collide || std::abs(Diatonic(*a) - Diatonic(*b)) == 1;
    for (TCvItem* note : others) SetNoteFlags(*note, collide ? nfCollision : 0, collide ? 0 : nfCollision);
}

void TCvMeasure::CheckAllCollisions() { CheckCollisions(*this, -1); }

int TCvMeasure::ClefCodeOffset(int Code) { return Code >= 0 && Code < 16 ? ClefOffsets[Code] : 0; }

void TCvMeasure::SetStemDirection(int Group, int VoiceKey, int Position)
{
    SetStemDirection(Group, VoiceKey, Position, ClefOffset(*this, VoiceKey / 16, Position));
}

namespace {

// The stem rule for the notes of one chord or beam group: down for the
// second and later voices of a staff with several; else by the note
// farthest from the middle line, up on a tie.
bool StemsDown(const TCvMeasure& M, const std::vector<TCvItem*>& Notes, int VoiceKey, int ClefOffsetAt)
{
    if (M.SeveralVoices(VoiceKey / 16)) return VoiceKey % 16 != 0;
    int below = 0, above = 0;
    for (const TCvItem* note : Notes) {
        const int h = Diatonic(*note) - ClefOffsetAt;
        if (h < MiddleLine)
            below = std::max(below, MiddleLine - h);
        else
            above = std::max(above, h - MiddleLine);
    }
    return below < above;
}

// The tuplet marks of the voice that cover Position point their bracket the stems' way.
void SetTupletSide(const std::vector<TCvItem*>& Tuplets, const TCvMeasure& M, int VoiceKey, int Position, bool Down)
{
    for (TCvItem* item : Tuplets)
        if (OfVoice(M, *item, VoiceKey) && Start(*item) <= Position && Position < End(*item)) {
            const uint8_t flags = item->GetU8(MarkBlock::Flags);
            item->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Down ? flags | 0x10 : flags & ~0x10));
        }
}

} // namespace

void TCvMeasure::SetStemDirection(int Group, int VoiceKey, int Position, int ClefOffsetAt)
{
    std::vector<TCvItem*> notes, tuplets;
    WorkSteps += Items().size();
    for (TCvItem* item : Items())
        if (IsNote(item) && OfVoice(*this, *item, VoiceKey) &&
            (Group != 0 ? static_cast<TCvNote*>(item)->BeamGroup == Group : Start(*item) == Position))
            notes.push_back(item);
        else if (IsTuplet(item))
            tuplets.push_back(item);
    const bool down = StemsDown(*this, notes, VoiceKey, ClefOffsetAt);
    for (TCvItem* note : notes) SetNoteStemDown(*note, down);
    SetTupletSide(tuplets, *this, VoiceKey, Position, down);
    KeepTwoStaffStems(*this);
}

void TCvMeasure::SetStemDirections(const std::vector<TCvItem*>& Notes,
                                   const std::function<int(const TCvItem*)>& ClefOffsetAt)
{
    // The notes of the measure by voice key (any, when the measure joins all
    // voices) and beam group, and by voice key and position, in list order.
    const bool all = AllVoices(*this);
    using TWhere = std::tuple<int, bool, int>; // voice key, by group, group or position
    std::map<TWhere, std::vector<TCvItem*>> sets;
    std::vector<TCvItem*> tuplets;
    WorkSteps += Items().size();
    for (TCvItem* item : Items())
        if (IsNote(item)) {
            const int key = all ? -1 : Key(*item);
            const int group = static_cast<TCvNote*>(item)->BeamGroup;
            if (group != 0) sets[{key, true, group}].push_back(item);
            sets[{key, false, Start(*item)}].push_back(item);
        } else if (IsTuplet(item)) {
            tuplets.push_back(item);
        }
    // Each call's stems replace the earlier ones of its set, so the last
    // call of a set decides them; a set's rule is reckoned once per clef.
    std::map<std::pair<const std::vector<TCvItem*>*, int>, bool> reckoned;
    std::map<const std::vector<TCvItem*>*, bool> last;
    static const std::vector<TCvItem*> none;
    for (const TCvItem* note : Notes) {
        const int key = Key(*note), group = static_cast<const TCvNote*>(note)->BeamGroup, at = Start(*note);
        const auto found = sets.find({all ? -1 : key, group != 0, group != 0 ? group : at});
        const std::vector<TCvItem*>* set = found == sets.end() ? &none : &found->second;
        const int offset = ClefOffsetAt(note);
        auto r = reckoned.find({set, offset});
        if (r == reckoned.end()) {
            WorkSteps += set->size();
            r = reckoned.emplace(std::pair{set, offset}, StemsDown(*this, *set, key, offset)).first;
        }
        WorkSteps += tuplets.size() + 1;
        // The rule of several voices depends on the key: reckoned again for another.
        const bool down = SeveralVoices(key / 16) ? key % 16 != 0 : r->second;
        last[set] = down;
        SetTupletSide(tuplets, *this, key, at, down);
    }
    for (const auto& [set, down] : last) {
        WorkSteps += set->size();
        for (TCvItem* note : *set) SetNoteStemDown(*note, down);
    }
    KeepTwoStaffStems(*this);
}

void TCvMeasure::AutoBeam(const TMeasureTime* Time)
{
    const TCvScore* score = ScoreOf(*this);
    const int setting = FBlock[TSettings::OwnBeaming] ? FBlock[TSettings::Beaming] : (score ? score->AutoJoin() : 0);
    const int group = Time ? BeamGroupLength(*Time) : 0;
    if (Time && setting > 1 && group <= 0) return;
    // The tuplets, gathered once; and of the notes that agree in voice, start
    // and length (the members of a chord) only the last in the walk below
    // joins: joining reads nothing but those three, and the last one sets
    // every bit the others would set before it.
    std::vector<TCvItem*> tuplets;
    std::map<std::tuple<int, int, int>, int> joining; // voice, start, length: the item that joins
    std::vector<bool> inTuplet;
    if (setting > 1) {
        for (TCvItem* item : Items())
            if (item->Kind() == ikTuplet) tuplets.push_back(item);
        inTuplet.resize(static_cast<size_t>(ItemCount()));
        for (int i = 0; i < ItemCount(); ++i) {
            const TCvItem* item = GetItem(i);
            if (!IsNote(item)) continue;
            const TCvItem* tuplet = FindTuplet(tuplets, Key(*item), Start(*item));
            inTuplet[static_cast<size_t>(i)] = tuplet && End(*item) < End(*tuplet);
            if (!inTuplet[static_cast<size_t>(i)]) joining.try_emplace({Key(*item), Start(*item), Duration(*item)}, i);
        }
    }
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = GetItem(i);
        if (!IsNote(item)) continue;
        if (setting > 1) {
            if (inTuplet[static_cast<size_t>(i)])
                SetJoinBits(*item, jbJoin, 0);
            else if (joining[{Key(*item), Start(*item), Duration(*item)}] == i)
                JoinNote(static_cast<TCvNote*>(item), group);
        } else if (setting == 1)
            SetJoinBits(*item, jbJoin, 0);
        else
            SetJoinBits(*item, 0, jbJoinBits);
    }
    UpdateBeams(0, true);
}

int TCvMeasure::BeamGroupLength(const TMeasureTime& Time) const
{
    const TCvScore* score = ScoreOf(*this);
    const bool own = FBlock[TSettings::OwnBeaming] != 0;
    const int setting = FBlock[TSettings::Beaming];
    const int autoJoin = score ? score->AutoJoin() : 0;
    if ((own && setting == 2) || (!own && autoJoin == 2)) return Time.Length / std::max(Time.Numerator, 1);
    if (own && setting >= 3) return Time.Length / (setting - 1);
    if (autoJoin >= 3) return Time.Length / (autoJoin - 1);
    return 0;
}

void TCvMeasure::JoinNote(TCvNote* Note, int GroupLength)
{
    if (!Note) return;
    int g = GroupLength;
    if (g <= 0) {
        TMeasureTime time;
        if (!GetMeasureTime(*this, time)) return;
        g = BeamGroupLength(time);
    }
    if (g <= 0) return;
    const int key = Key(*Note), at = Start(*Note), length = Duration(*Note);
    bool laterInGroup = false;
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = GetItem(i);
        if (!IsNote(item) || !OfVoice(*this, *item, key)) continue;
        const int p = Start(*item);
        if (p > at)
            laterInGroup = p / g == at / g;
        else if (p == at) {
            if (Duration(*item) == length) SetJoinBits(*item, laterInGroup ? jbJoin : 0, laterInGroup ? 0 : jbJoinBits);
        } else {
            if (p / g != at / g)
                SetJoinBits(*item, 0, jbJoinBits);
            else {
                SetJoinBits(*item, jbJoin, 0);
                for (int j = i - 1; j >= 0; --j) {
                    TCvItem* chord = GetItem(j);
                    if (!IsNote(chord) || Key(*chord) != Key(*item) || Start(*chord) != p) break;
                    SetJoinBits(*chord, jbJoin, 0);
                }
            }
            break;
        }
    }
}

void TCvMeasure::GroupBeams()
{
    TCvPart* part = Part();
    TCvMeasure* previous = Neighbour(-1);
    TCvMeasure* next = Neighbour(1);
    const bool all = AllVoices(*this);

    // A group of the previous measure goes on into this one only while that
    // measure lets it; otherwise it drops the notes of this one first.
    const bool continuing = previous && (previous->Block()[TSettings::Flags] & mfBeamOn);
    if (previous)
        for (const TCvNote* note : previous->BeamedNotes)
            if (note->GetMeasure() == this && (!continuing || !(NoteFlags(*note) & nfBeamFromPrevious))) {
                previous->UpdateBeams(0, false);
                break;
            }
    // Notes of the next measure are placed here again below when their group still reaches them.
    for (TCvNote* note : BeamedNotes)
        if (note->GetMeasure() != this) {
            note->BeamGroup = 0;
            SetNoteFlags(*note, 0, nfBeamFromPrevious);
        }
    auto carried = [&](const TCvItem* note) {
        return continuing && (NoteFlags(*note) & nfBeamFromPrevious) && Contains(previous->BeamedNotes, note);
    };
    for (TCvItem* item : Items())
        if (IsNote(item) && !carried(item)) static_cast<TCvNote*>(item)->BeamGroup = 0;

    TBeamWalk walk(*this);
    // The voices by their keys: a voice placed in two staves has one on each,
    // and its notes on both are walked (and beamed) together.
    std::vector<std::pair<int, int>> keys; // the voice's key, its key on the second staff (-1 none)
    if (all)
        keys.emplace_back(-1, -1);
    else
        for (int s = 0; s < part->StaffCount(); ++s) {
            const TCvStaff* staff = part->GetStaff(s);
            for (int v = 0; v < std::min(staff->VoiceCount(), 16); ++v) {
                const TCvVoice* voice = staff->GetVoice(v);
                if (voice->Staff() != staff && voice->Staff()) continue; // walked with its own staff's voices
                const TCvStaff* second = voice->SecondStaff();
                const int there = second
                    ? static_cast<int>(std::find(second->Voices().begin(), second->Voices().end(), voice) -
                                       second->Voices().begin())
                    : -1;
                keys.emplace_back(s * 16 + v, there >= 0 && there < 16 ? second->Index * 16 + there : -1);
            }
        }
    auto inVoice = [&](const TCvItem* item, const std::pair<int, int>& key) {
        return key.first < 0 || Key(*item) == key.first || Key(*item) == key.second;
    };

    for (const std::pair<int, int>& key : keys) {
        walk.StartVoice();
        const std::vector<TCvItem*>& items = Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const TCvItem* item = items[i];
            if (!IsNote(item) || !inVoice(item, key)) continue;
            auto* note = static_cast<const TCvNote*>(item);
            if ((note->LayoutByte & 0x01) || carried(note)) continue;
            walk.Visit(items, i);
        }
        if (next && (FBlock[TSettings::Flags] & mfBeamOn)) {
            const std::vector<TCvItem*>& following = next->Items();
            std::vector<size_t> notes;
            for (size_t i = 0; i < following.size(); ++i)
                if (IsNote(following[i]) && inVoice(following[i], key) &&
                    !(static_cast<const TCvNote*>(following[i])->LayoutByte & 0x01))
                    notes.push_back(i);
            walk.Continue(following, notes);
        }
        walk.EndVoice();
    }

    // Grace notes beam within their own group.
    for (TCvItem* item : Items()) {
        if (item->Kind() != ikGraceGroup) continue;
        auto* grace = dynamic_cast<TCvVorschlag*>(item);
        if (!grace || std::none_of(keys.begin(), keys.end(), [&](const auto& key) { return inVoice(item, key); }))
            continue;
        walk.StartVoice();
        const std::vector<TCvItem*>& notes = grace->Notes();
        for (size_t i = 0; i < notes.size(); ++i)
            if (IsNote(notes[i]) && !(static_cast<const TCvNote*>(notes[i])->LayoutByte & 0x01)) walk.Visit(notes, i);
        walk.EndVoice();
    }
    walk.Finish();
}

void TCvMeasure::SetBeamStems(int Group)
{
    const TCvScore* score = ScoreOf(*this);
    TStemMetrics m;
    m.Stem = std::clamp(score ? score->StemLength() : 20, -StemBound, StemBound);
    m.Scale = score ? score->Scale() : 100;
    m.LineSpace = PageTenths(score, TCvPage::diLineSpace, DefaultLineSpace);
    m.Interval = PageTenths(score, TCvPage::diInterval, DefaultInterval);
    m.Step = NearestInt(PixelsPerInch * m.LineSpace / 254 / 2);
    m.TabStep = NearestInt(PixelsPerInch * m.LineSpace * 13 / 254 / 20);
    const bool all = AllVoices(*this);
    for (int g = 1; g < static_cast<int>(BeamGroups.size()); ++g) {
        if (Group != 0 && g != Group) continue;
        const int first = BeamGroups[g].First, last = BeamGroups[g].Last;
        if (first < 0 || last < first || last >= static_cast<int>(BeamedNotes.size())) continue;
        int upper = INT_MAX, lower = INT_MIN;
        for (int k = first; k <= last; ++k) {
            upper = std::min(upper, Key(*BeamedNotes[k]) / 16);
            lower = std::max(lower, Key(*BeamedNotes[k]) / 16);
        }
        if (all)
            StemsAcrossStaves(BeamedNotes, first, last, m);
        else if (upper != lower)
            StemsOfTwoStaves(BeamedNotes, first, last, upper, m);
        else
            StemsOnOneStaff(BeamedNotes, first, last, *Part(), m);
    }
}

void TCvMeasure::UpdateBeams(int Group, bool Stems)
{
    GroupBeams();
    if (Stems) SetBeamStems(Group);
}
