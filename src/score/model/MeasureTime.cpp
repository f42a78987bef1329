/*
 * Changes the time layout of a voice within a measure: frees what lies in a span, moves items
 * later or earlier, re-times tuplets and closes gaps with rests. A voice is named by a key, staff
 * times 16 plus voice, and spans are half-open, so an item ending where another starts does not
 * overlap it. Rest filling goes from FillMeasure, which works out the free spans, to FillGap,
 * which cuts a span into rests and lists them through InsertRest. ClearRange and InsertTime can
 * free items that a caller still holds, so they accept the caller's list and FreeItem drops the
 * pointers from it.
 */
#include "score/model/Measure.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>

using namespace CvRhythm;

namespace {

constexpr int RestOffset = 96; // rests of two voices on one staff move apart
// InsertTime frees an item rather than halve it below this length.
constexpr int MinHalvedLength = 8;

// Frees an item and drops it from a caller's list.
void FreeItem(TCvItem* Item, std::vector<TCvItem*>* List)
{
    // The pointer leaves the caller's list before the delete, so the list holds no freed item.
    // List may be null.
    if (List) List->erase(std::remove(List->begin(), List->end(), Item), List->end());
    delete Item;
}

// The largest power of two not above V (V >= 1).
int PowerOfTwoFloor(int V)
{
    int p = 1;
    while (p * 2 <= V) p *= 2;
    return p;
}

// Keys on a staff with one voice get 0. Otherwise the first voice moves by -96 and the others by
// +96: key 17 is staff 1, voice 1, and gets +96.
int RestOffsetFor(const TCvMeasure& Measure, int Key)
{
    if (!Measure.SeveralVoices(Key / 16)) return 0;
    return Key % 16 == 0 ? -RestOffset : RestOffset;
}

// A new rest, not yet in the measure's list: the caller inserts it.
TCvPause* NewRest(TCvMeasure& Measure, int Key, int Position, int Notated, int Length)
{
    auto* rest = static_cast<TCvPause*>(Measure.NewUnlistedItem(ikPause));
    SetStart(*rest, Position);
    SetLengths(*rest, Notated, Length);
    rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(Key));
    rest->PutI16(PauseBlock::Offset, static_cast<int16_t>(RestOffsetFor(Measure, Key)));
    if (const TCvScore* score = ScoreOf(Measure)) {
        rest->PutU32(PauseBlock::Color, score->TextColor);
        rest->PutU8(PauseBlock::FontIndex, static_cast<uint8_t>(score->SymbolFontIndex));
    }
    return rest;
}

void InsertRest(TCvMeasure& Measure, TCvPause* Rest, int StartIndex)
{
    const TCvScore* score = ScoreOf(Measure);
    // Without a score there is no search for the place and the rest goes to the end. The clamp
    // below keeps the index within the list.
    int index =
        score ? score->FindItemInsertIndex(&Measure, Key(*Rest), StartIndex, Start(*Rest)) : Measure.ItemCount();
    Measure.InsertItem(std::clamp(index, 0, Measure.ItemCount()), Rest);
}

bool NoteAtOrAfter(const TCvMeasure& Measure, int VoiceKey, int Position)
{
    for (const TCvItem* item : Measure.Items())
        if (IsNote(item) && Key(*item) == VoiceKey && Start(*item) >= Position) return true;
    return false;
}

// Whether a later measure of the part has anything that takes time on the staff.
bool LaterMeasureUsesStaff(const TCvMeasure& Measure, int Staff)
{
    const TCvPart* part = Measure.Part();
    for (int m = Measure.Index + 1; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : part->GetMeasure(m)->Items())
            if ((TakesTime(item) || IsMeasureRepeat(item)) && Key(*item) / 16 == Staff) return true;
    return false;
}

const TCvMark* AsTuplet(const TCvItem* Item)
{
    return Item && IsTuplet(Item) ? dynamic_cast<const TCvMark*>(Item) : nullptr;
}

// Number of usable entries of a tuplet's length table.
int TupletPlaces(const TCvMark& Tuplet)
{
    // The stored count may be larger than the table, so the smaller number limits the indexing.
    return std::min<int>(Tuplet.GetU8(MarkBlock::Value), static_cast<int>(Tuplet.Table().size()));
}

struct TInterval {
    int Start, End;
};

// Takes the span [s, e) out of the free interval that holds it entirely,
// searched from the last; a span no interval holds changes nothing.
void Subtract(std::vector<TInterval>& Free, int S, int E)
{
    // Notes of a chord share a span: the first takes it out, and the others then find no interval
    // that holds it. Taking [256, 512) from [0, 1024) leaves [0, 256) and [512, 1024).
    for (int j = static_cast<int>(Free.size()) - 1; j >= 0; --j) {
        TInterval& f = Free[j];
        if (f.Start > S || E > f.End) continue;
        if (f.Start == S && f.End == E)
            Free.erase(Free.begin() + j);
        else if (f.Start == S)
            f.Start = E;
        else if (f.End == E)
            f.End = S;
        else {
            // The right part is copied before f.End changes. The insert may move the vector's
            // storage, so f must not be used after it.
            const TInterval right{E, f.End};
            f.End = S;
            Free.insert(Free.begin() + j + 1, right);
        }
        return;
    }
}

} // namespace

// Frees the voice's items that overlap the span and returns the latest end among them, or -1 when
// there were none. Measure repeats of the voice go wherever they stand and do not count in the
// result. With Start 256 and Length 256, an item on [0, 256) stays, while one on [128, 384) goes
// and yields 384.
int TCvMeasure::ClearRange(int VoiceKey, int Start, int Length, std::vector<TCvItem*>* List)
{
    const int stop = Start + Length;
    int latest = -1;
    bool beams = false;
    // Runs from the back, so that an item leaving the list does not shift those still to be
    // visited.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = GetItem(i);
        if (!OfVoice(*this, *item, VoiceKey)) continue;
        if (IsMeasureRepeat(item)) {
            FreeItem(item, List);
            continue;
        }
        if (!TakesTime(item)) continue;
        const int s = CvRhythm::Start(*item), e = End(*item);
        if (s >= stop || e <= Start) continue;
        latest = std::max(latest, e);
        // BeamGroup has to be read before the note is freed. The beams are rebuilt once, after the
        // loop, when the remaining notes are known.
        if (IsNote(item) && static_cast<TCvNote*>(item)->BeamGroup != 0) beams = true;
        FreeItem(item, List);
    }
    if (beams) UpdateBeams(0, true);
    return latest;
}

// Makes room by moving the voice's items that end after Position later by Amount, including one
// that Position falls inside. Within a tuplet the move stops at the tuplet's end; elsewhere it
// stops at the measure's end. The result is -1 on both paths.
int TCvMeasure::InsertTime(int VoiceKey, int Position, int Amount, std::vector<TCvItem*>* List)
{
    const int p = Position, a = Amount;
    if (const TCvItem* tuplet = FindTuplet(VoiceKey, p)) {
        // The change stays inside the tuplet: what would then end past it goes.
        const int stop = Start(*tuplet) + Duration(*tuplet);
        for (int i = ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = GetItem(i);
            if (!(IsNote(item) || IsRest(item)) || !OfVoice(*this, *item, VoiceKey)) continue;
            const int s = Start(*item), e = End(*item);
            if (p >= e || s >= stop) continue;
            // In a tuplet on [0, 512) with an amount of 128, an item on [256, 384) moves to [384,
            // 512), while the one that was there is freed.
            if (e + a <= stop)
                SetStart(*item, s + a);
            else
                FreeItem(item, List);
        }
        return -1;
    }

    // The index advances only when the item stays: after a free, the next item stands at the same
    // index.
    for (int i = 0; i < ItemCount();) {
        TCvItem* item = GetItem(i);
        if (OfVoice(*this, *item, VoiceKey)) {
            if (IsMeasureRepeat(item)) {
                FreeItem(item, List);
                continue;
            }
            // Tuplet marks move together with their notes, so a mark keeps spanning the same
            // members.
            if ((TakesTime(item) || IsTuplet(item)) && p < End(*item)) SetStart(*item, Start(*item) + a);
        }
        ++i;
    }

    // Nothing of the voice may end past the measure.
    TMeasureTime time;
    GetMeasureTime(*this, time);
    const int length = time.Length;
    // A tuplet pushed past the end goes with the notes and rests in its span.
    auto pastEnd = [&]() -> TCvItem* {
        for (TCvItem* item : Items())
            if (IsTuplet(item) && OfVoice(*this, *item, VoiceKey) && End(*item) > length) return item;
        return nullptr;
    };
    // Tuplets go first and as a whole, because halving single members below would break the
    // tuplet's division. Each pass frees the mark it found, so the loop ends.
    while (TCvItem* tuplet = pastEnd()) {
        const int s = Start(*tuplet), e = End(*tuplet);
        for (int i = ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = GetItem(i);
            if ((IsNote(item) || IsRest(item)) && OfVoice(*this, *item, VoiceKey) && Start(*item) < e && End(*item) > s)
                FreeItem(item, List);
        }
        FreeItem(tuplet, List);
    }
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = GetItem(i);
        if (!TakesTime(item) || !OfVoice(*this, *item, VoiceKey) || End(*item) <= length) continue;
        const int s = Start(*item);
        int notated = Notated(*item), duration = Duration(*item);
        // Halves notated and real length together until the item fits. In a measure of 1024, an
        // item at 896 with duration 256 is cut to 128 and ends exactly at 1024; one at 1020 still
        // does not fit at 8 and is freed.
        while (s < length && duration > MinHalvedLength && s + duration > length) {
            notated /= 2;
            duration /= 2;
        }
        if (s >= length || s + duration > length || duration < MinHalvedLength)
            FreeItem(item, List);
        else
            SetLengths(*item, notated, duration);
    }
    return -1;
}

// Moves the voice's later items earlier by Amount; it frees nothing and changes no lengths outside
// a tuplet. With Position 256 and Amount 256, a start of 768 becomes 512, and one of 384 becomes
// 256.
void TCvMeasure::RemoveTime(int VoiceKey, int Position, int Amount)
{
    if (TCvItem* tuplet = FindTuplet(VoiceKey, Position)) {
        // Inside a tuplet Amount plays no part: the remaining members are laid out again from the
        // tuplet's start.
        ApplyTuplet(tuplet);
        return;
    }
    for (TCvItem* item : Items()) {
        if (!(TakesTime(item) || IsTuplet(item)) || !OfVoice(*this, *item, VoiceKey)) continue;
        const int s = Start(*item);
        // Never earlier than the point the time is taken out at.
        if (s > Position) SetStart(*item, std::max(s - Amount, Position));
    }
}

// Lays the tuplet's notes and rests end to end in list order, taking their real lengths from the
// width table. A member notated shorter than the unit gets the place's width halved as often as
// the unit must be halved to reach it. Members left over after the last place keep their times.
void TCvMeasure::ApplyTuplet(TCvItem* Tuplet)
{
    const TCvMark* tuplet = AsTuplet(Tuplet);
    if (!tuplet) return;
    const int places = TupletPlaces(*tuplet);
    const std::vector<uint16_t>& widths = tuplet->Table();
    const int unit = tuplet->GetU16(MarkBlock::Length);
    const int key = Key(*tuplet), begin = Start(*tuplet), stop = begin + Duration(*tuplet);

    struct TMember {
        TCvItem* Item;
        int Start; // before re-timing: chord members share it
    };
    // Gathered before any start changes, so the overlap test and the chord test both work on the
    // old times.
    std::vector<TMember> members;
    for (TCvItem* item : Items())
        if ((IsNote(item) || IsRest(item)) && OfVoice(*this, *item, key) && Start(*item) < stop && End(*item) > begin)
            members.push_back({item, Start(*item)});

    int running = begin, place = 0, placeStart = begin;
    for (size_t k = 0; k < members.size() && place < places; ++k) {
        TCvItem& item = *members[k].Item;
        const int width = widths[place];
        // With unit 256 and width 171, a member notated 256 gets 171 and one notated 128 gets 171
        // >> 1 = 85.
        int shift = 0;
        while (shift < 16 && Notated(item) < (unit >> shift)) ++shift;
        const int length = width >> shift;
        SetStart(item, running);
        SetLengths(item, Notated(item), length);
        // The members of a chord share the position; it advances after the last.
        const bool chordFollows = IsNote(&item) && k + 1 < members.size() && IsNote(members[k + 1].Item) &&
            Key(*members[k + 1].Item) == Key(item) && members[k + 1].Start == members[k].Start;
        if (chordFollows) continue;
        running += length;
        // The tolerance of 1 absorbs the halving loss: two members of 85 reach 170, which must
        // count as filling a place of 171.
        if (running >= width + placeStart - 1) {
            placeStart += width;
            ++place;
        }
    }
}

namespace {

// FillWithRests, with the last measure using each staff when the caller knows it.
void FillMeasure(TCvMeasure& Measure, bool ClearEmpty, int Length, bool WholeRest, int Staff,
                 const std::vector<int>* LastMeasures)
{
    TMeasureTime time;
    const bool hasRecord = GetMeasureTime(Measure, time);
    // Length 0 stands for the measure's own length, which is known only when it has a time record.
    if (Length == 0) {
        if (!hasRecord) return;
        Length = time.Length;
    }
    if (Length <= 0) return;
    const int staffCount = Measure.Part()->StaffCount();
    if (Staff >= staffCount) return;
    const bool all = AllVoices(Measure);

    std::vector<TInterval> free;
    bool used = false;
    // Starts with the whole measure free and takes out the span of each item of the voice. Rests
    // take up time as well, but do not make the voice used.
    auto collect = [&](int key) {
        free.assign(1, TInterval{0, Length});
        used = false;
        for (const TCvItem* item : Measure.Items()) {
            if (!TakesTime(item) || !OfVoice(Measure, *item, key)) continue;
            if (!IsRest(item)) used = true;
            const int s = Start(*item), e = End(*item);
            if (e > s) Subtract(free, s, e);
        }
    };
    // Fills the free spans of a voice. With ClearEmpty, a voice without anything but rests loses
    // them instead and may get one whole rest.
    auto finish = [&](int key) {
        if (!(ClearEmpty && !used)) {
            for (const TInterval& f : free) Measure.FillGap(key, f.Start, f.End, -1, Length);
            return;
        }
        for (int i = Measure.ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = Measure.GetItem(i);
            if (IsRest(item) && Key(*item) == key) delete item;
        }
        const int staff = key / 16;
        for (const TCvItem* item : Measure.Items())
            if (IsNote(item) && Key(*item) / 16 == staff) return;
        // The table answers with one comparison; without it the later measures of the part are
        // searched.
        const bool later = LastMeasures ? staff < static_cast<int>(LastMeasures->size()) &&
                (*LastMeasures)[static_cast<size_t>(staff)] > Measure.Index
                                        : LaterMeasureUsesStaff(Measure, staff);
        // Only the first voice of a staff shows the whole rest. Unless WholeRest is set, measures
        // after the staff's last use stay empty.
        if (key % 16 == 0 && (WholeRest || later)) {
            // A whole rest stands for the empty measure; it takes no more time than the measure.
            TCvPause* rest = NewRest(Measure, key, 0, WholeNote, std::min(WholeNote, Length));
            InsertRest(Measure, rest, 0);
        }
    };

    bool collected = false;
    for (int s = Staff < 0 ? 0 : Staff; s < (Staff < 0 ? staffCount : Staff + 1); ++s) {
        // A key has room for 16 voices per staff; a higher voice number would run into the next
        // staff's keys.
        const int voices = std::min(Measure.Part()->GetStaff(s)->VoiceCount(), 16);
        for (int v = 0; v < voices; ++v) {
            collect(s * 16 + v);
            collected = true;
            if (!all) finish(s * 16 + v);
        }
    }
    // When the voices are treated as one, filling happens once under key 0, from what the last
    // collect left. Without any collect, free and used would mean nothing.
    if (all && collected) finish(0);
}

} // namespace

void TCvMeasure::FillWithRests(bool ClearEmpty, int Length, bool WholeRest, int Staff)
{
    FillMeasure(*this, ClearEmpty, Length, WholeRest, Staff, nullptr);
}

// Measures are visited in ascending order, so the last write for a staff is its highest measure; a
// staff without use keeps -1. One pass here spares FillMeasure a search per measure.
std::vector<int> CvRhythm::LastMeasuresOfStaves(const TCvPart& Part)
{
    std::vector<int> last(static_cast<size_t>(std::max(Part.StaffCount(), 0)), -1);
    for (int m = 0; m < Part.MeasureCount(); ++m)
        for (const TCvItem* item : Part.GetMeasure(m)->Items()) {
            if (!TakesTime(item) && !IsMeasureRepeat(item)) continue;
            const int staff = Key(*item) / 16;
            if (staff >= 0 && staff < static_cast<int>(last.size())) last[static_cast<size_t>(staff)] = m;
        }
    return last;
}

void CvRhythm::FillWithRests(TCvMeasure& Measure, int Length, const std::vector<int>& LastMeasures)
{
    FillMeasure(Measure, true, Length, false, -1, &LastMeasures);
}

// Covers From to To with rests, one per pass of the loop. Rests inside a tuplet follow its places;
// the others follow the beat grid.
void TCvMeasure::FillGap(int VoiceKey, int From, int To, int InsertIndex, int Beat)
{
    // The end of a whole-measure fill: FillWithRests gives the measure's length as the beat.
    int whole = Beat;
    // Without a beat from the caller it comes from the time record: length 768 with numerator 3
    // gives 256. Without a record the whole way to To counts as one beat.
    if (Beat <= 0) {
        TMeasureTime time;
        if (GetMeasureTime(*this, time)) {
            Beat = time.Length / time.Numerator;
            To = std::min(To, time.Length);
            whole = time.Length;
        } else
            whole = Beat = To;
    }
    // Beat is a divisor below, so it must be at least 1.
    From = std::max(From, 0);
    To = std::min(To, 0xFFFF);
    Beat = std::max(Beat, 1);
    const int staff = VoiceKey / 16, voice = VoiceKey % 16;
    // A whole empty measure of a secondary voice stays empty.
    if (SeveralVoices(staff) && voice != 0 && From == 0 && To == whole) return;
    const TCvScore* score = ScoreOf(*this);
    const TCvAutoFillMeasure fill = score ? score->AutoFillMeasure : fmFirst;

    while (To - From > 0) {
        const int gap = To - From;
        int length, notated;
        if (const TCvMark* tuplet = AsTuplet(FindTuplet(VoiceKey, From))) {
            // The rest takes the tuplet place that holds From, or the part of it that fits.
            const std::vector<uint16_t>& widths = tuplet->Table();
            const int places = TupletPlaces(*tuplet), begin = Start(*tuplet);
            const int unit = tuplet->GetU16(MarkBlock::Length);
            // Finds the place holding From, with before as the sum of the widths ahead of it. For
            // widths 171, 171, 170 and From 171 past the start, i is 1 and before is 171.
            int before = 0, i = 0;
            while (i < places && From - begin >= before + widths[i]) before += widths[i++];
            if (i < places) {
                const int width = widths[i];
                int shift = 0;
                // A place that is only partly free takes at least one halving. From 85 in a place
                // of 171 leaves room for 86, so the rest gets length 85 and half the unit as its
                // notated length.
                if (To < From + width || before < From - begin) {
                    const int room = To < From + width ? To - From : begin + before + width - From;
                    shift = 1;
                    while (shift < 9 && (width >> shift) > room) ++shift;
                }
                length = std::min(width >> shift, gap);
                notated = unit >> shift;
            } else
                length = notated = gap;
        } else {
            const int next = Beat * (From / Beat + 1);
            if (next < Beat + From) {
                // Off the beat grid: the largest power of two that divides the way to the next beat.
                const int way = next - From;
                length = 1;
                // With a beat of 1024, a gap from 256 to 1024 has 768 to go: 256 is the largest
                // power dividing it, and the next pass adds 512.
                for (int n = 9; n >= 0; --n)
                    if (way % (1 << n) == 0 && (1 << n) <= gap) {
                        length = 1 << n;
                        break;
                    }
            } else
                length = gap < WholeNote ? PowerOfTwoFloor(gap) : WholeNote;
            notated = length;
        }
        // A remainder below 2 stays unfilled. This also stops the loop when halving gives 0, since
        // From would no longer advance.
        if (length < 2) break;

        TCvPause* rest = NewRest(*this, VoiceKey, From, notated, length);
        // Bit 0x80 is the one ShowRests clears. Rests with a note of the voice at or after them do
        // not get it, whatever the fill setting.
        if ((fill == fmNone || (fill == fmFirst && voice != 0)) && !NoteAtOrAfter(*this, VoiceKey, From))
            rest->PutU8(PauseBlock::Flags, rest->GetU8(PauseBlock::Flags) | 0x80);
        InsertRest(*this, rest, InsertIndex);
        From += length;
    }
}

// Finds the voice's last note or unmarked rest and clears bit 0x80 on its rests before that point.
// Marked rests behind it keep the bit, and a voice with neither is left unchanged.
void TCvMeasure::ShowRests(int VoiceKey)
{
    int last = ItemCount() - 1;
    for (; last >= 0; --last) {
        const TCvItem* item = GetItem(last);
        if (Key(*item) != VoiceKey) continue;
        if (IsNote(item) || (IsRest(item) && !(item->GetU8(PauseBlock::Flags) & 0x80))) break;
    }
    for (int i = last; i >= 0; --i) {
        TCvItem* item = GetItem(i);
        if (IsRest(item) && Key(*item) == VoiceKey)
            item->PutU8(PauseBlock::Flags, item->GetU8(PauseBlock::Flags) & 0x7F);
    }
}

// Joins neighbouring rests of a voice that start in the same beat into fewer, larger ones.
// Existing rests are reused, and the surplus is freed at the end.
void TCvMeasure::MergeRests(int VoiceKey, int From, int To)
{
    TMeasureTime time;
    GetMeasureTime(*this, time);
    const int beat = WholeNote / time.Denominator;

    std::vector<TCvItem*> spare;
    std::vector<TCvItem*> run;
    auto close = [&] {
        if (run.size() < 2) return;
        int sum = 0;
        for (const TCvItem* rest : run) sum += Notated(*rest);
        std::vector<int> pieces;
        // Splits the sum into powers of two, largest first: rests of 64, 64 and 128 make 256,
        // which needs one piece and leaves two rests spare.
        while (sum > 0) {
            const int piece = sum < WholeNote ? PowerOfTwoFloor(sum) : beat;
            pieces.push_back(piece);
            sum -= piece;
        }
        // A run whose time needs more rests than it has stays as it is.
        if (pieces.size() > run.size()) return;
        int at = Start(*run.front());
        for (size_t k = 0; k < pieces.size(); ++k) {
            SetStart(*run[k], at);
            SetLengths(*run[k], pieces[k], pieces[k]);
            at += pieces[k];
        }
        // Freeing is put off because the loop below is still walking the measure's list.
        spare.insert(spare.end(), run.begin() + static_cast<long>(pieces.size()), run.end());
    };

    for (TCvItem* item : Items()) {
        if (!IsRest(item) || Key(*item) != VoiceKey) continue;
        const int p = Start(*item);
        // Rests whose real length differs from the notated one, as in tuplets, stay out: close
        // writes the same value to both.
        if (p < From || p >= To || Notated(*item) <= 0 || Notated(*item) != Duration(*item)) continue;
        if (!run.empty()) {
            const TCvItem& last = *run.back();
            if (p == Start(last) + Notated(last) && p / beat == Start(last) / beat) {
                run.push_back(item);
                continue;
            }
        }
        close();
        run.assign(1, item);
    }
    // The last run has no following rest to close it.
    close();
    for (TCvItem* rest : spare) delete rest;
}
