// The MusicXML reader: notes, rests, backup and forward, and what stands in a
// note (pitch, durations, voices, beams, tuplets, dots, ties, slurs,
// articulations, fermatas, fret numbers, lyrics).

#include "score/exchange/MusicXMLReader.h"

#include "score/exchange/MusicXMLValues.h"
#include "score/layout/TimeSignature.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

using namespace CvTypes;

namespace CvExchange {

namespace {

constexpr int MaxVoices = 16; // the voice nibble of a voice key
constexpr int MaxTupletCount = 255;
// Far beyond any measure, so that sums of divisions never overflow.
constexpr long long MaxDivs = 1LL << 40;
constexpr int MaxLyricLine = 19; // twenty verses
constexpr int MaxLyricNumber = 32767;

void OrU8(TCvItem* Item, size_t Offset, uint8_t Bits) { Item->PutU8(Offset, Item->GetU8(Offset) | Bits); }
void AndU8(TCvItem* Item, size_t Offset, uint8_t Bits) { Item->PutU8(Offset, Item->GetU8(Offset) & Bits); }

// The step (low nibble) or the octave (high nibble) of a pitch byte: a second
// step or octave element replaces the first, as any element read once does.
void PutStep(TCvItem* Note, int Step)
{
    Note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((Note->GetU8(NoteBlock::Pitch) & 0xF0) | (Step & 0x0F)));
}
// The octaves MusicXML holds (0..9), so that what is read is written back as it is.
void PutOctave(TCvItem* Note, const std::string& Text)
{
    const int stored = std::clamp(IntOf(Text, 4), 0, 9) + 1;
    Note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((Note->GetU8(NoteBlock::Pitch) & 0x0F) | (stored << 4)));
}

bool StemDown(const TCvItem* Note) { return (Note->GetU8(NoteBlock::Flags) & nfStemDown) != 0; }

} // namespace

int TMusicXMLReader::Duration(const TCvTag& Tag) const
{
    const long long d = IntOf(Tag.Text, 128);
    return ToU16(d * 128 / Divisions);
}

long long TMusicXMLReader::TicksAt(long long Divs) const
{
    const long long scaled = Divs * 128;
    // Rounded down, also below zero.
    const long long q = scaled / Divisions - (scaled % Divisions < 0 ? 1 : 0);
    return TimeBase + q;
}

void TMusicXMLReader::Advance(long long Divs)
{
    TimeDivs = std::clamp<long long>(TimeDivs + Divs, -MaxDivs, MaxDivs);
    const long long ticks = TicksAt(TimeDivs);
    // Time stays within the longest measure the layout places.
    if (ticks < 0)
        RestartTime(0);
    else if (ticks > CvTime::MaxLength)
        RestartTime(CvTime::MaxLength);
    else
        CurrentTime = static_cast<int>(ticks);
}

void TMusicXMLReader::RestartTime(int Ticks)
{
    TimeBase = Ticks;
    TimeDivs = 0;
    CurrentTime = Ticks;
}

// Voices ---------------------------------------------------------------------------

int TMusicXMLReader::Binding(const TCvVoice* V) const
{
    auto it = Bindings.find(V);
    return it == Bindings.end() ? -1 : it->second;
}

TCvStaff* TMusicXMLReader::EnsureStaff(int Index)
{
    while (Part->StaffCount() <= Index) Bindings[Part->AddStaff()->AddVoice()] = -1;
    return Part->GetStaff(Index);
}

// Every document voice, the first included, is bound to a voice of its
// staff, so that two document voices never share one.
void TMusicXMLReader::ClaimVoice(int Key)
{
    if (!Part) return;
    const int before = Part->StaffCount();
    TCvStaff* staff = EnsureStaff(Key / 16);
    if (Part->StaffCount() > before) Staff = Part->GetStaff(Part->StaffCount() - 1);
    const int v = Key & 15;
    TCvVoice* free = nullptr;
    for (TCvVoice* voice : staff->Voices()) {
        const int binding = Binding(voice);
        if (binding == v) {
            Staff = staff;
            return;
        }
        // A voice shown here from the staff above is that staff's.
        if (binding == -1 && !free && voice->Staff() == staff) free = voice;
    }
    if (!free) free = staff->AddVoice();
    Bindings[free] = v;
    Staff = staff;
}

int TMusicXMLReader::MapVoiceKey(int Key) const
{
    TCvStaff* staff = Part ? Part->GetStaff(Key / 16) : nullptr;
    if (!staff) return Key;
    // A voice of the staff above shown here counts for its document voice too.
    for (int i = 0; i < staff->VoiceCount(); ++i)
        if (Binding(staff->GetVoice(i)) == (Key & 15)) return (Key & 0xF0) | i;
    return Key;
}

void TMusicXMLReader::NewStretch(bool NewMeasure)
{
    StretchVoices.clear();
    UndecidedRests.clear();
    if (NewMeasure) MeasureSpans.clear();
}

void TMusicXMLReader::TNumberSpans::Add(int Start, int End, int Staff)
{
    Heads.emplace(Start, Staff);
    const auto [at, added] = Ends.try_emplace(Start, End, End);
    if (!added) at->second = {std::min(at->second.first, End), std::max(at->second.second, End)};
    // Runs that share a time inside with the new span join it; runs that
    // only touch it stay apart (their common end sounds in neither).
    auto run = Runs.upper_bound(Start);
    if (run != Runs.begin() && std::prev(run)->second > Start) --run;
    while (run != Runs.end() && run->first < End) {
        Start = std::min(Start, run->first);
        End = std::max(End, run->second);
        run = Runs.erase(run);
    }
    Runs.emplace(Start, End);
}

bool TMusicXMLReader::TNumberSpans::Meets(int From, int To) const
{
    // A span starting inside (From, To), or at From with another end.
    const auto later = Ends.upper_bound(From);
    if (later != Ends.end() && later->first < std::max(To, From + 1)) return true;
    const auto same = Ends.find(From);
    if (same != Ends.end() && (same->second.first != To || same->second.second != To)) return true;
    // A span sounding at From that started before it.
    const auto run = Runs.lower_bound(From);
    return run != Runs.begin() && std::prev(run)->second > From;
}

std::vector<TMusicXMLReader::TStretchSpan> TMusicXMLReader::StretchSpans(size_t Index, int Voice)
{
    std::vector<TStretchSpan> spans;
    const int level = (*Doc)[Index].Level - 1; // the measure's children
    long long at = TimeDivs, lastStart = LastStartDivs;
    auto ticks = [this](long long Divs) { return static_cast<int>(std::clamp<long long>(TicksAt(Divs), 0, 0xFFFF)); };
    for (size_t k = Index + 1; Doc->Has(k);) {
        const TCvTag& tag = (*Doc)[k];
        if (tag.Level < level || (tag.Level == level && SameText(tag.Name, "backup"))) break;
        const bool note = tag.Level == level && SameText(tag.Name, "note");
        const bool forward = tag.Level == level && SameText(tag.Name, "forward");
        ++k;
        if (!note && !forward) continue;
        bool chord = false, grace = false, rest = false;
        int voice = 1, staff = 0;
        long long divs = 0;
        for (; Doc->Has(k) && (*Doc)[k].Level > level; ++k) {
            const TCvTag& child = (*Doc)[k];
            if (child.Level != level + 1 || child.IsAttribute) continue;
            if (SameText(child.Name, "chord")) chord = true;
            if (SameText(child.Name, "grace")) grace = true;
            if (SameText(child.Name, "rest")) rest = true;
            // Another number leaves the voice as it is (voice 1 for a note of its own).
            if (SameText(child.Name, "voice") && IntOf(child.Text, 1) >= 1 && IntOf(child.Text, 1) <= MaxVoices)
                voice = IntOf(child.Text, 1);
            if (SameText(child.Name, "duration")) divs = std::clamp<long long>(IntOf(child.Text, 0), 0, MaxDivs);
            if (SameText(child.Name, "staff")) staff = std::clamp(IntOf(child.Text, 1), 1, MaxStaves) - 1;
        }
        if (forward) {
            at = std::min(at + divs, MaxDivs);
            continue;
        }
        if (grace) continue;
        const long long start = chord ? lastStart : at;
        if (!chord) {
            lastStart = at;
            at = std::min(at + divs, MaxDivs);
        }
        if (voice == Voice + 1 && divs > 0 && !rest) spans.push_back({ticks(start), ticks(start + divs), staff});
    }
    return spans;
}

int TMusicXMLReader::StretchVoice(TCvItem* Item, size_t Index, int StaffIndex, int Voice, bool Forward)
{
    if (!Part || !Item || Voice < 0 || Voice >= MaxVoices) return Voice;
    TPartVoices& voices = PartVoices[Part];
    voices.Used = static_cast<uint16_t>(voices.Used | 1 << Voice);
    const bool note = Item->Kind() == ikNote;
    const TReadFlags* read = Flags.Find(Item);
    // A forward says nothing of the line it belongs to: it takes the number
    // its voice's next note or rest of the stretch takes.
    auto taken = StretchVoices.find(Voice);
    if (taken == StretchVoices.end() && Forward) {
        UndecidedRests.emplace_back(Item, Voice);
        return Voice;
    }
    const int start = note ? Item->GetU16(NoteBlock::Position) : Item->GetU16(PauseBlock::Position);
    const int end = start +
        (read && read->Grace ? 0
             : note          ? Item->GetU16(NoteBlock::Duration)
                             : Item->GetU16(PauseBlock::Duration));
    int number = Voice;
    if (taken != StretchVoices.end()) {
        number = taken->second;
    } else {
        // Whether no note of the measure with number N sounds while one of
        // the voice's in the stretch does, but as one chord with it (a line
        // written on two staves at once). Rests, shown or not, only fill a
        // line's time: they never part a voice's notes into two lines. A note
        // at the time of one of the number's on its own staff is another
        // line's: a line's chord on one staff is written as a chord.
        std::vector<TStretchSpan> spans = StretchSpans(Index, Voice);
        if (note) spans.push_back({start, end, StaffIndex});
        auto free = [&](int N) {
            const auto found = MeasureSpans.find(N);
            if (found == MeasureSpans.end()) return true;
            for (const TStretchSpan& span : spans)
                if (found->second.Meets(span.Start, span.End) || found->second.Heads.count({span.Start, span.Staff}))
                    return false;
            return true;
        };
        // The number of a line of the voice, -1 when all sixteen are taken.
        auto numberOf = [&](int Line) {
            if (Line == 0) return Voice;
            const auto found = voices.Numbers.find({Voice, Line});
            if (found != voices.Numbers.end()) return found->second;
            for (int n = MaxVoices - 1; n >= 0; --n)
                if (!(voices.Used >> n & 1)) {
                    voices.Used = static_cast<uint16_t>(voices.Used | 1 << n);
                    voices.Numbers[{Voice, Line}] = n;
                    return n;
                }
            return -1;
        };
        int line = -1;
        const auto first = voices.FirstLines.find({Voice, StaffIndex});
        if (first != voices.FirstLines.end() && free(numberOf(first->second))) line = first->second;
        for (int l = 0; line < 0; ++l) {
            const int n = numberOf(l);
            if (n < 0)
                line = 0;
            else if (free(n))
                line = l;
        }
        voices.FirstLines.emplace(std::make_pair(Voice, StaffIndex), line);
        number = numberOf(line);
        StretchVoices[Voice] = number;
        for (auto k = UndecidedRests.begin(); k != UndecidedRests.end();)
            if (k->second == Voice) {
                k->first->PutU8(PauseBlock::VoiceKey,
                                static_cast<uint8_t>((k->first->GetU8(PauseBlock::VoiceKey) & 0xF0) | number));
                k = UndecidedRests.erase(k);
            } else {
                ++k;
            }
    }
    if (note && end > start) MeasureSpans[number].Add(start, end, StaffIndex);
    return number;
}

// A note of a voice whose beam is open joins it until its own beam element
// says otherwise.
void TMusicXMLReader::JoinOpenBeam()
{
    if (!Note) return;
    if (OpenBeams.count(Note->GetU8(NoteBlock::VoiceKey) & 15))
        OrU8(Note, NoteBlock::Beam, 1);
    else if (Flags[Note].BeamLevel == 0)
        AndU8(Note, NoteBlock::Beam, static_cast<uint8_t>(~0x07));
}

// Items freed while reading --------------------------------------------------------

void TMusicXMLReader::Forget(TCvItem* Item)
{
    auto held = [Item](const TCvItem* p) {
        for (const TCvItem* x = p; x; x = x->Owner() ? x->Owner()->AsItem() : nullptr)
            if (x == Item) return true;
        return false;
    };
    if (held(Note)) Note = nullptr;
    if (held(PrevNote)) PrevNote = nullptr;
    if (held(Rest)) Rest = nullptr;
    if (held(MarkInHand)) MarkInHand = nullptr;
    FileOffsets.erase(Item);
    TextSides.erase(Item);
    UndecidedRests.erase(std::remove_if(UndecidedRests.begin(), UndecidedRests.end(),
                                        [Item](const std::pair<TCvItem*, int>& Rest) { return Rest.first == Item; }),
                         UndecidedRests.end());
    if (held(KeyMark)) KeyMark = nullptr;
    if (held(ClefMark)) ClefMark = nullptr;
    if (held(WedgeMark)) WedgeMark = nullptr;
    for (auto k = OpenWedges.begin(); k != OpenWedges.end();) k = held(k->second) ? OpenWedges.erase(k) : std::next(k);
    if (held(Volta)) Volta = nullptr;
    if (held(LyricInHand)) LyricInHand = nullptr;
    if (held(DirectionWords)) DirectionWords = nullptr;
    if (held(WordsSign)) WordsSign = nullptr;
    if (held(ChordInHand)) ChordInHand = nullptr;
    if (Item->Kind() == ikChordSymbol) ChordTexts.erase(static_cast<const TCvChord*>(Item));
    if (held(SlurInHand)) SlurInHand = nullptr;
    if (held(TrillOfNote)) TrillOfNote = nullptr;
    for (auto k = OpenTrills.begin(); k != OpenTrills.end();) k = held(k->second) ? OpenTrills.erase(k) : std::next(k);
    // Only a note that ends a slur or holds attached items can hold slurs' references.
    const bool slurs = EndNotes.Erase(Item) || (Item->Kind() == ikNote && static_cast<TCvNote*>(Item)->ItemCount() > 0);
    if (slurs) {
        std::vector<const TCvLiga*> gone;
        Slurs.ForEach([&](const TCvLiga* Slur, TSlurState& State) {
            if (State.EndNote == Item) State.EndNote = nullptr;
            if (held(Slur)) gone.push_back(Slur);
        });
        for (const TCvLiga* slur : gone) {
            OpenSlurs.erase(std::remove(OpenSlurs.begin(), OpenSlurs.end(), slur), OpenSlurs.end());
            Slurs.Erase(slur);
        }
    }
    Flags.Erase(Item);
    StringFrets.Erase(Item);
    LineEnds.Erase(Item);
    WedgeDots.erase(Item);
}

void TMusicXMLReader::DeleteItem(TCvItem* Item)
{
    Forget(Item);
    delete Item;
}

// Slurs ------------------------------------------------------------------------------

void TMusicXMLReader::MatchSlur()
{
    if (!SlurTypeSeen || !SlurNumberSeen) return;
    // A start whose number is still open ends the slur the document never
    // stopped here, so that later stops of the number pair with their own starts.
    if (SlurStart && Note)
        for (auto it = OpenSlurs.begin(); it != OpenSlurs.end();) {
            TSlurState& state = Slurs[*it];
            const TCvItem* start = (*it)->Owner() ? (*it)->Owner()->AsItem() : nullptr;
            const TCvMeasure* m = start ? start->GetMeasure() : nullptr;
            if (start && start != Note && state.Start && state.Number == SlurNumber && m && m->Part() == Part) {
                state.EndNote = Note;
                EndNotes[Note] = true;
                it = OpenSlurs.erase(it);
            } else {
                ++it;
            }
        }
    // A stop read before any start of its number (a voice or staff written
    // earlier in the measure, read before a backup) ends the slur of a start
    // read later at an earlier note of the part.
    if (SlurStart && Note)
        for (auto it = OpenSlurs.begin(); it != OpenSlurs.end(); ++it) {
            const TSlurState state = Slurs[*it];
            const TCvNote* end = state.EndNote;
            if ((*it)->Owner() || state.Start || state.Number != SlurNumber || !end) continue;
            const TCvMeasure* from = Note->GetMeasure();
            const TCvMeasure* to = end->GetMeasure();
            if (!from || !to || from->Part() != Part || to->Part() != Part ||
                std::make_pair(from->Index, int(Note->GetU16(NoteBlock::Position))) >=
                    std::make_pair(to->Index, int(end->GetU16(NoteBlock::Position))))
                continue;
            Slurs.Erase(*it);
            OpenSlurs.erase(it);
            TCvLiga* slur = NewItem<TCvLiga>(ikSlur, Note);
            slur->PutU8(LigaBlock::Flags, !StemDown(Note) ? 1 : 0);
            Slurs[slur] = {state.EndNote, true, SlurNumber};
            SlurInHand = slur;
            return;
        }
    TCvLiga* found = nullptr;
    for (TCvLiga* slur : OpenSlurs) {
        const TSlurState& state = Slurs[slur];
        const TCvItem* start = slur->Owner() ? slur->Owner()->AsItem() : nullptr;
        const TCvMeasure* m = start ? start->GetMeasure() : nullptr;
        // A slur never ends on the note it starts on (a stop written after the start of one note).
        if (start && start != Note && state.Number == SlurNumber && state.Start != SlurStart && m &&
            m->Part() == Part) {
            found = slur;
            break;
        }
    }
    if (!found) {
        TCvLiga* slur;
        if (SlurStart && Note) {
            slur = NewItem<TCvLiga>(ikSlur, Note);
        } else {
            LooseSlurs.push_back(std::make_unique<TCvLiga>(nullptr));
            slur = LooseSlurs.back().get();
            slur->SetKind(ikSlur);
        }
        slur->PutU8(LigaBlock::Flags, Note && !StemDown(Note) ? 1 : 0);
        OpenSlurs.push_back(slur);
        Slurs[slur].Number = SlurNumber;
        if (!SlurStart && Note) {
            Slurs[slur].EndNote = Note;
            EndNotes[Note] = true;
        }
        found = slur;
    } else {
        OpenSlurs.erase(std::find(OpenSlurs.begin(), OpenSlurs.end(), found));
        if (!SlurStart && Note) {
            Slurs[found].EndNote = Note;
            EndNotes[Note] = true;
        }
    }
    Slurs[found].Start = SlurStart;
    SlurInHand = found;
}

// Tuplets ----------------------------------------------------------------------------

void TMusicXMLReader::TupletStep(int Count)
{
    TCvItem* item = Note ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest);
    // Grace notes take no time; a count below 1 divides nothing.
    if (!item || Count < 1 || Count > MaxTupletCount || Flags[item].Grace) return;
    Tracker.Exists = true;
    Tracker.Count = Count;
    const size_t lengthAt = Note ? NoteBlock::Length : PauseBlock::Length;
    const size_t durationAt = Note ? NoteBlock::Duration : PauseBlock::Duration;
    Tracker.Reference = item->GetU16(lengthAt);
    Flags[item].Tuplet = static_cast<uint8_t>(Count);
    // A duration gave the time already; the slots time only what has none.
    if (Flags[item].Timed) return;
    const int span = CvRoutins::TupletSpan(static_cast<uint8_t>(Count), static_cast<uint16_t>(Tracker.Reference));
    if (Tracker.Start + span <= LastStart) Tracker.Start = LastStart;
    Tracker.Slots.assign(static_cast<size_t>(Count), 0);
    for (int i = 0; i < Count; ++i) Tracker.Slots[static_cast<size_t>(i)] = span * (i + 1) / Count - span * i / Count;
    int end = Tracker.Start;
    for (int slot : Tracker.Slots) {
        end += slot;
        if (end > LastStart) {
            item->PutU16(durationAt, static_cast<uint16_t>(slot));
            break;
        }
    }
    RestartTime(std::min(LastStart + item->GetU16(durationAt), 0xFFFF));
    LastStartDivs = (static_cast<long long>(LastStart) - TimeBase) * Divisions / 128;
}

// Note-level elements ----------------------------------------------------------------

// A mark of the current note in its measure, where the note starts: the mark in hand.
void TMusicXMLReader::SetLyricNumber(int Number)
{
    // Kept within what an offset can move before the arithmetic.
    const int n = std::clamp(Number, -MaxLyricNumber, MaxLyricNumber);
    const double space = Score.Page()->Tenths(TCvPage::diLineSpace);
    const long long offset = std::llrint((n + 2) * 2 * space * 96 / 254) * 8;
    LyricInHand->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(std::clamp<long long>(offset, -32768, 32767)));
    LyricInHand->PutU8(LyricBlock::Line, static_cast<uint8_t>(std::clamp(n - 1, 0, MaxLyricLine)));
}

TCvMark* TMusicXMLReader::NoteMark(uint8_t Kind)
{
    // A chord has one staccato, tenuto or accent however many of its notes
    // the document gives it to: the one an earlier note of the chord made.
    const int key = Note->GetU8(NoteBlock::VoiceKey);
    if (Kind == ikStaccato || Kind == ikTenuto || Kind == ikAccent) {
        const auto& items = Measure->Items();
        for (auto k = items.rbegin(); k != items.rend(); ++k) {
            TCvItem* item = *k;
            if (item == Note) continue;
            if (item->Kind() == ikNote) {
                if (item->GetU16(NoteBlock::Position) != LastStart || item->GetU8(NoteBlock::VoiceKey) != key) break;
            } else if (item->Kind() == Kind && item->GetU16(MarkBlock::Position) == LastStart &&
                       item->GetU8(MarkBlock::VoiceKey) == key) {
                return MarkInHand = static_cast<TCvMark*>(item);
            }
        }
    }
    MarkInHand = NewItem<TCvMark>(Kind, Measure);
    MarkInHand->PutU16(MarkBlock::Position, ToU16(LastStart));
    MarkInHand->PutU8(MarkBlock::Flags, 0x10);
    MarkInHand->PutU8(MarkBlock::VoiceKey, Note->GetU8(NoteBlock::VoiceKey));
    return MarkInHand;
}

TCvMark* TMusicXMLReader::ChordMark(uint8_t Kind, bool WedgeDot)
{
    const int key = Note->GetU8(NoteBlock::VoiceKey);
    for (TCvItem* item : Measure->Items())
        if (item->Kind() == Kind && item->GetU16(MarkBlock::Position) == LastStart &&
            item->GetU8(MarkBlock::VoiceKey) == key && (!WedgeDot || WedgeDots.count(item)))
            return static_cast<TCvMark*>(item);
    return nullptr;
}

namespace {

// Accent marks that hold a wedge: a tenuto with it (above, below), then an
// accent with it.
constexpr uint8_t TenutoWedge = 20, WedgeAccent = 22;

bool HoldsWedge(const TCvMark* Accent, uint8_t Pair)
{
    const int value = Accent ? Accent->GetU8(MarkBlock::Value) : -1;
    return value == Pair || value == Pair + 1;
}

} // namespace

TCvMark* TMusicXMLReader::NoteWedge(bool Below)
{
    TCvMark* accent = ChordMark(ikAccent);
    if (HoldsWedge(accent, TenutoWedge) || HoldsWedge(accent, WedgeAccent)) return nullptr;
    if (TCvMark* tenuto = ChordMark(ikTenuto)) {
        if (MarkInHand == tenuto) MarkInHand = nullptr;
        DeleteItem(tenuto);
        NoteMark(ikAccent)->PutU8(MarkBlock::Value, static_cast<uint8_t>(TenutoWedge + (Below ? 1 : 0)));
    } else if (accent && accent->GetU8(MarkBlock::Value) == 0) {
        accent->PutU8(MarkBlock::Value, static_cast<uint8_t>(WedgeAccent + (Below ? 1 : 0)));
        MarkInHand = accent;
    } else {
        TCvMark* dot = NoteMark(ikStaccato);
        WedgeDots[dot] = Below;
        return dot;
    }
    return nullptr;
}

void TMusicXMLReader::NoteElement(size_t Index, int Name, int Parent, bool& Open)
{
    const TCvTag& tag = (*Doc)[Index];
    const bool inNote = Is(Parent, xnNote) && Note;
    // After the rest element its note's elements are the rest's; within it,
    // its content (the display step and octave).
    const bool inRest = Is(Parent, xnRest) && Rest && tag.Level == RestLevel;
    const bool inRestElement = Is(Parent, xnRest) && Rest && tag.Level == RestLevel + 1;
    // An articulation stays on the side the document places it; its
    // default-y and relative-y are not taken, the layout places it at its note.
    auto placed = [&](TCvMark* Mark) {
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i) {
            if (!SameText((*Doc)[i].Name, "placement")) continue;
            const uint8_t side = SameText((*Doc)[i].Text, "above") ? mfPlacedAbove
                : SameText((*Doc)[i].Text, "below")                ? mfPlacedBelow
                                                                   : 0;
            Mark->PutU8(
                MarkBlock::Flags,
                static_cast<uint8_t>((Mark->GetU8(MarkBlock::Flags) & ~(mfPlacedAbove | mfPlacedBelow)) | side));
        }
    };
    switch (Name) {
    case xnNote:
        if (!Is(Parent, xnMeasure)) break;
        PrevNote = Note;
        Note = nullptr;
        Rest = nullptr;
        if (!Measure) break;
        Open = true;
        Note = NewItem<TCvNote>(20, Measure);
        Flags[Note] = {};
        TrillOfNote = nullptr;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "print-object") && SameText((*Doc)[i].Text, "no")) Flags[Note].Hidden = true;
        // Without a voice element the note is of voice 1.
        JoinOpenBeam();
        break;
    case xnRest: {
        if (!inNote) break;
        Context[static_cast<size_t>(tag.Level - 1)] = xnRest + 1;
        const bool hidden = Flags[Note].Hidden;
        DeleteItem(Note);
        Rest = NewItem<TCvPause>(21, Measure);
        Flags[Rest] = {};
        if (hidden) OrU8(Rest, PauseBlock::Flags, HiddenRest);
        Open = true;
        RestLevel = tag.Level;
        break;
    }
    case xnChord:
        if (!inNote) break;
        OrU8(Note, NoteBlock::Flags, nfChord);
        if (PrevNote) OrU8(PrevNote, NoteBlock::Flags, nfChord);
        Flags[Note].OwnChord = true;
        break;
    case xnGrace:
        if (!inNote) break;
        Flags[Note].Grace = true;
        Note->PutU16(NoteBlock::Length, 64);
        Note->PutU16(NoteBlock::Position, ToU16(CurrentTime));
        break;
    case xnPitch: Open = inNote; break;
    case xnInstrument:
        // The drum of an instrument the part list gives a key.
        if (!inNote) break;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "id")) {
                const auto drum = DrumInstrumentKeys.find({Part, Trimmed((*Doc)[i].Text)});
                if (drum != DrumInstrumentKeys.end()) Flags[Note].DrumKey = static_cast<int16_t>(drum->second);
            }
        break;
    case xnUnpitched:
        // Placed where the display step and octave put it.
        if (!inNote) break;
        Open = true;
        Flags[Note].Unpitched = true;
        break;
    case xnDisplayStep:
        if (Is(Parent, xnUnpitched) && Note) PutStep(Note, StepIndex(tag.Text));
        if (inRestElement) Flags[Rest].RestStep = static_cast<int8_t>(DisplayStepIndex(tag.Text));
        break;
    case xnDisplayOctave:
        if (Is(Parent, xnUnpitched) && Note) {
            PutOctave(Note, tag.Text);
            Flags[Note].Octave = true;
        }
        if (inRestElement) {
            const int octave = IntOf(tag.Text, -1);
            Flags[Rest].RestOctave = static_cast<int8_t>(octave >= 0 && octave <= 9 ? octave : -1);
        }
        break;
    case xnStep:
        if (Is(Parent, xnPitch) && Note) PutStep(Note, StepIndex(tag.Text));
        break;
    case xnAlter:
        if (Is(Parent, xnPitch) && Note) Flags[Note].Alter = static_cast<int8_t>(AlterOf(tag.Text));
        break;
    case xnOctave:
        if (Is(Parent, xnPitch) && Note) {
            PutOctave(Note, tag.Text);
            Flags[Note].Octave = true;
        }
        break;
    case xnDuration: {
        const int d = Duration(tag);
        // A note or rest lasts what its duration gives, counted in divisions;
        // one longer than any measure ends with its measure.
        long long divs = std::max(IntOf(tag.Text, 128), 0);
        if ((inNote || inRest) && divs * 128 / Divisions > CvTime::MaxLength) {
            const int start = inNote && (Note->GetU8(NoteBlock::Flags) & nfChord) ? LastStart : CurrentTime;
            divs = static_cast<long long>(std::max({MeasureLen, MeasureReach, start}) - start) * Divisions / 128;
        }
        if (inNote) {
            Note->PutU16(NoteBlock::Length, static_cast<uint16_t>(d));
            Note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(d));
            if (Flags[Note].Grace) break;
            Flags[Note].Timed = true;
            int start, real;
            if (Note->GetU8(NoteBlock::Flags) & nfChord) {
                start = LastStart;
                real = static_cast<int>(std::clamp<long long>(TicksAt(LastStartDivs + divs) - start, 0, 0xFFFF));
            } else {
                start = CurrentTime;
                LastStart = CurrentTime;
                LastStartDivs = TimeDivs;
                Advance(divs);
                real = CurrentTime - start;
            }
            Note->PutU16(NoteBlock::Position, ToU16(start));
            Note->PutU16(NoteBlock::Length, static_cast<uint16_t>(real));
            Note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(real));
            MeasureReach = std::max(MeasureReach, start + real);
        } else if (inRest) {
            Flags[Rest].Timed = true;
            const int start = CurrentTime;
            LastStart = CurrentTime;
            LastStartDivs = TimeDivs;
            Advance(divs);
            Rest->PutU16(PauseBlock::Length, static_cast<uint16_t>(CurrentTime - start));
            Rest->PutU16(PauseBlock::Duration, static_cast<uint16_t>(CurrentTime - start));
            Rest->PutU16(PauseBlock::Position, ToU16(start));
            MeasureReach = std::max(MeasureReach, CurrentTime);
        } else if (Is(Parent, xnBackup)) {
            Advance(-divs);
            Tracker.Start = 0;
        } else if (Is(Parent, xnForward) && Measure) {
            const int start = CurrentTime;
            Advance(divs);
            // A forward past the measure's end (its signature's, or as far as
            // its notes reach) stops there.
            const int end = std::max({MeasureLen, MeasureReach, start});
            if (CurrentTime > end) RestartTime(end);
            Rest = NewItem<TCvPause>(21, Measure);
            Flags[Rest] = {};
            Rest->PutU16(PauseBlock::Length, static_cast<uint16_t>(CurrentTime - start));
            Rest->PutU16(PauseBlock::Duration, static_cast<uint16_t>(CurrentTime - start));
            Rest->PutU16(PauseBlock::Position, ToU16(start));
            Rest->PutU8(PauseBlock::Flags, HiddenRest);
        }
        break;
    }
    case xnBackup:
    case xnForward:
        Open = Is(Parent, xnMeasure);
        if (Open && Name == xnBackup) NewStretch(false);
        break;
    case xnType:
        if (NoteTypeTicks(tag.Text) == 0) break;
        // The type is what is drawn; the time stays what the duration gave.
        if (inNote) {
            const int ticks = NoteTypeTicks(tag.Text);
            Note->PutU16(NoteBlock::Length, static_cast<uint16_t>(ticks));
            const uint8_t beams = ticks == 32 ? 0x10 : ticks == 16 ? 0x20 : ticks == 8 ? 0x30 : ticks == 4 ? 0x40 : 0;
            OrU8(Note, NoteBlock::Beam, beams);
            if (!Flags[Note].Timed) Note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(ticks));
        } else if (inRest) {
            const int ticks = NoteTypeTicks(tag.Text);
            Rest->PutU16(PauseBlock::Length, static_cast<uint16_t>(ticks));
            if (!Flags[Rest].Timed) Rest->PutU16(PauseBlock::Duration, static_cast<uint16_t>(ticks));
        }
        break;
    case xnVoice: {
        // Voices 1..16; another number leaves the voice key as it is.
        const int v = IntOf(tag.Text, 1);
        if (v < 1 || v > MaxVoices) break;
        if (Part) {
            uint16_t& used = PartVoices[Part].Used;
            used = static_cast<uint16_t>(used | 1 << (v - 1));
        }
        if (inNote) {
            Note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>((Note->GetU8(NoteBlock::VoiceKey) & 0xF0) | (v - 1)));
            JoinOpenBeam();
        } else if (inRest)
            Rest->PutU8(PauseBlock::VoiceKey,
                        static_cast<uint8_t>((Rest->GetU8(PauseBlock::VoiceKey) & 0xF0) | (v - 1)));
        else if (Is(Parent, xnForward) && Rest)
            Rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(v - 1));
        break;
    }
    case xnStaff: {
        const int s = IntOf(tag.Text, 1);
        if (s < 1 || s > MaxStaves) break;
        if (inNote || inRest) {
            TCvItem* item = inNote ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest);
            const size_t at = inNote ? NoteBlock::VoiceKey : PauseBlock::VoiceKey;
            const int key = ((s - 1) * 16) | StretchVoice(item, Index, s - 1, item->GetU8(at) & 15, false);
            item->PutU8(at, static_cast<uint8_t>(key));
            ClaimVoice(key);
            if (inNote) JoinOpenBeam();
        } else if (Is(Parent, xnForward) && Rest) {
            const int number = StretchVoice(Rest, Index, s - 1, Rest->GetU8(PauseBlock::VoiceKey) & 15, true);
            Rest->PutU8(PauseBlock::VoiceKey,
                        static_cast<uint8_t>(((Rest->GetU8(PauseBlock::VoiceKey) | (s - 1) * 16) & 0xF0) | number));
        }
        break;
    }
    case xnStem:
        if (!inNote) break;
        if (SameText(tag.Text, "up"))
            AndU8(Note, NoteBlock::Flags, static_cast<uint8_t>(~nfStemDown));
        else
            OrU8(Note, NoteBlock::Flags, nfStemDown);
        Flags[Note].Stem = StemDown(Note) ? 1 : 0;
        break;
    case xnBeam: {
        if (!inNote) break;
        if (Part) BeamedParts.insert(Part);
        // The number attribute, wherever it stands among the beam's attributes; 1 when absent.
        // The lowest level the note gives joins it: a document may beam with higher levels alone.
        int number = 1;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "number")) number = IntOf((*Doc)[i].Text, 0);
        if (number < 1 || number > 8) break;
        int8_t& level = Flags[Note].BeamLevel;
        if (level != 0 && number > level) break;
        level = static_cast<int8_t>(number);
        // The beam stays open for the note's document voice alone: another
        // voice's notes written between its notes (on either staff) are not joined.
        const int voice = Note->GetU8(NoteBlock::VoiceKey) & 15;
        if (SameText(tag.Text, "begin") || SameText(tag.Text, "continue")) {
            OrU8(Note, NoteBlock::Beam, 1);
            OpenBeams.insert(voice);
        } else if (SameText(tag.Text, "end")) {
            AndU8(Note, NoteBlock::Beam, static_cast<uint8_t>(~0x07));
            OpenBeams.erase(voice);
        }
        break;
    }
    case xnDot:
    case xnDoubleDot: {
        // Notes and rests take their dots alike.
        if (!inNote && !inRest) break;
        TCvItem* item = inNote ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest);
        TCvItemListOwner* owner = inNote ? static_cast<TCvItemListOwner*>(Note) : static_cast<TCvItemListOwner*>(Rest);
        const size_t lengthAt = inNote ? NoteBlock::Length : PauseBlock::Length;
        const size_t durationAt = inNote ? NoteBlock::Duration : PauseBlock::Duration;
        const int display = item->GetU16(lengthAt);
        // A second dot element makes the dot a double dot, as MusicXML writes one.
        TCvItem* dot = nullptr;
        if (Name == xnDot)
            for (TCvItem* attached : owner->Items())
                if (attached->Kind() == ikDots) dot = attached;
        if (dot && dot->GetU16(MarkBlock::Length) != 0) break; // no third dot
        const bool two = Name == xnDoubleDot || dot;
        if (!dot) dot = NewItem<TCvMark>(ikDots, owner);
        dot->PutU16(MarkBlock::Length, two ? 1 : 0);
        MarkInHand = static_cast<TCvMark*>(dot);
        if (!Flags[item].Timed)
            item->PutU16(durationAt, static_cast<uint16_t>(display + display / 2 + (two ? display / 4 : 0)));
        break;
    }
    case xnTimeModification: Open = inNote || inRest; break;
    case xnActualNotes:
        if (Is(Parent, xnTimeModification)) TupletStep(IntOf(tag.Text, 3));
        break;
    case xnNormalNotes:
    case xnNormalType:
        if (Is(Parent, xnTimeModification) && (Note || Rest)) {
            TReadFlags& flags = Flags[Note ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest)];
            if (Name == xnNormalNotes)
                flags.Normal = static_cast<uint8_t>(std::clamp(IntOf(tag.Text, 0), 0, MaxTupletCount));
            else
                flags.NormalType = static_cast<int16_t>(NoteTypeTicks(tag.Text));
        }
        break;
    case xnNotations: Open = inNote || inRest; break;
    case xnTuplet: {
        if (!Is(Parent, xnNotations) || !(Note || Rest)) break;
        bool start = false, bracket = true;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i) {
            if (SameText((*Doc)[i].Name, "type")) start = SameText((*Doc)[i].Text, "start");
            if (SameText((*Doc)[i].Name, "bracket")) bracket = !SameText((*Doc)[i].Text, "no");
        }
        if (!start) break;
        TReadFlags& flags = Flags[Note ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest)];
        flags.TupletStart = true;
        if (!bracket) flags.NoBracket = true;
        break;
    }
    case xnTie: Open = inNote; break;
    case xnTied: Open = Is(Parent, xnNotations) && Note; break;
    case xnOrientation:
        if (Is(Parent, xnTied) && SlurInHand) {
            SidesGiven[SlurInHand] = true;
            if (SameText(tag.Text, "over"))
                AndU8(SlurInHand, LigaBlock::Flags, 0xF0);
            else
                OrU8(SlurInHand, LigaBlock::Flags, 1);
        }
        break;
    case xnSlur:
        if (!Is(Parent, xnNotations) || !Note) break;
        Open = true;
        SlurTypeSeen = false;
        // A slur without a number attribute is number 1.
        SlurNumberSeen = true;
        SlurNumber = 1;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "number")) SlurNumberSeen = false;
        break;
    case xnArticulations:
    case xnOrnaments:
    case xnTechnical: Open = Is(Parent, xnNotations) && Note; break;
    case xnTrillMark:
        if (!Is(Parent, xnOrnaments) || !Note || !Measure) break;
        if (!TrillOfNote) TrillOfNote = NoteMark(ikTrill);
        TrillOfNote->PutU8(MarkBlock::Value, 1);
        break;
    case xnAccidental: {
        // What the document prints beside the note, also as a courtesy; one
        // it hides prints nothing.
        if (!inNote) break;
        if (Part) AccidentalParts.insert(Part);
        static const std::pair<const char*, int8_t> codes[] = {
            {"flat", 0},        {"flat-flat", 1}, {"double-flat", 1},  {"sharp", 2},         {"double-sharp", 3},
            {"sharp-sharp", 3}, {"natural", 4},   {"natural-flat", 5}, {"natural-sharp", 6},
        };
        TReadFlags& flags = Flags[Note];
        flags.Accidental = -1;
        for (const auto& [name, code] : codes)
            if (SameText(tag.Text, name)) flags.Accidental = code;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i) {
            const TCvTag& a = (*Doc)[i];
            if ((SameText(a.Name, "parentheses") || SameText(a.Name, "bracket")) && SameText(a.Text, "yes"))
                flags.AccidentalBrackets = true;
            if (SameText(a.Name, "print-object") && SameText(a.Text, "no")) flags.Accidental = -1;
        }
        break;
    }
    case xnAccidentalMark:
        // The accidental of a trill's upper note: its glyph with a flat, sharp or natural.
        if (Is(Parent, xnOrnaments) && TrillOfNote && MarkInHand == TrillOfNote)
            TrillOfNote->PutU8(MarkBlock::Value,
                               SameText(tag.Text, "flat")          ? 2
                                   : SameText(tag.Text, "sharp")   ? 3
                                   : SameText(tag.Text, "natural") ? 4
                                                                   : 1);
        break;
    case xnWavyLine: {
        // A trill's line runs from its note to the end of the note its stop stands at.
        if (!Is(Parent, xnOrnaments) || !Note || !Measure) break;
        std::string type;
        int number = 1;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i) {
            if (SameText((*Doc)[i].Name, "type")) type = (*Doc)[i].Text;
            if (SameText((*Doc)[i].Name, "number")) number = IntOf((*Doc)[i].Text, 1);
        }
        if (SameText(type, "start")) {
            if (!TrillOfNote) TrillOfNote = NoteMark(ikTrill), TrillOfNote->PutU8(MarkBlock::Value, 1);
            OpenTrills[number] = TrillOfNote;
        } else if (SameText(type, "stop")) {
            auto open = OpenTrills.find(number);
            if (open == OpenTrills.end()) break;
            TCvMark* trill = open->second;
            OpenTrills.erase(open);
            TCvMeasure* from = trill->GetMeasure();
            if (!from || from->Part() != Part) break;
            const int end = Note->GetU16(NoteBlock::Position) + std::max<int>(Note->GetU16(NoteBlock::Duration), 1) - 1;
            LineEnds[trill] = {Measure, end, 0};
        }
        break;
    }
    case xnMordent:
    case xnInvertedMordent: {
        // The mordent (with its stroke) and the inverted one, each long as a double mordent.
        if (!Is(Parent, xnOrnaments) || !Note || !Measure) break;
        bool long_ = false;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "long")) long_ = SameText((*Doc)[i].Text, "yes");
        NoteMark(ikMordent)->PutU8(MarkBlock::Value,
                                   static_cast<uint8_t>((Name == xnMordent ? 0 : 1) + (long_ ? 2 : 0)));
        break;
    }
    case xnTurn:
    case xnInvertedTurn:
    case xnDelayedTurn: {
        if (!Is(Parent, xnOrnaments) || !Note || !Measure) break;
        bool slash = false;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "slash")) slash = SameText((*Doc)[i].Text, "yes");
        NoteMark(ikTurn)->PutU8(MarkBlock::Value, slash ? 2 : Name == xnInvertedTurn ? 1 : 0);
        break;
    }
    case xnTremolo: {
        // Strokes through the stem of one note; a tremolo between two notes is not read.
        if (!Is(Parent, xnOrnaments) || !Note || !Measure) break;
        std::string type = "single";
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "type")) type = (*Doc)[i].Text;
        const int strokes = IntOf(tag.Text, 3);
        if (!SameText(type, "single") || strokes < 1 || strokes > 8) break;
        NoteMark(ikTremolo)->PutU16(MarkBlock::Length, static_cast<uint16_t>(strokes));
        MarkInHand->PutU8(MarkBlock::Flags, 0);
        break;
    }
    case xnFingering: {
        // The fingers 1 to 5 (0 the open string), each of a note of its own.
        if (!Is(Parent, xnTechnical) || !Note || !Measure) break;
        const int finger = IntOf(tag.Text, -1);
        if (finger < 0 || finger > 5) break;
        NoteMark(ikFingering)->PutU8(MarkBlock::Value, static_cast<uint8_t>(finger));
        break;
    }
    case xnStaccato:
    case xnPortamento:
        if (Is(Parent, xnArticulations) && Note && Measure)
            placed(NoteMark(Name == xnStaccato ? ikStaccato : ikTenuto));
        break;
    case xnTenuto: {
        if (!Is(Parent, xnArticulations) || !Note || !Measure || HoldsWedge(ChordMark(ikAccent), TenutoWedge)) break;
        // A wedge read before joins the tenuto.
        if (TCvMark* dot = ChordMark(ikStaccato, true)) {
            const bool below = WedgeDots[dot];
            if (MarkInHand == dot) MarkInHand = nullptr;
            WedgeDots.erase(dot);
            DeleteItem(dot);
            NoteMark(ikAccent)->PutU8(MarkBlock::Value, static_cast<uint8_t>(TenutoWedge + (below ? 1 : 0)));
            break;
        }
        placed(NoteMark(ikTenuto));
        break;
    }
    case xnStaccatissimo:
    case xnSpiccato: {
        // The wedge on the heads' side, unless the document places it; alone,
        // its staccato keeps the side the document gives.
        if (!Is(Parent, xnArticulations) || !Note || !Measure) break;
        bool below = (Note->GetU8(NoteBlock::Flags) & nfStemDown) == 0;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "placement")) below = SameText((*Doc)[i].Text, "below");
        if (TCvMark* dot = NoteWedge(below)) placed(dot);
        break;
    }
    case xnBreathMark:
    case xnCaesura: {
        // A caesura has no mark of its own in a score: it is kept as the breath
        // mark, the pause at the same place. One mark for a chord.
        if (!Is(Parent, xnArticulations) || !Note || !Measure) break;
        const int key = Note->GetU8(NoteBlock::VoiceKey);
        bool found = false;
        for (const TCvItem* item : Measure->Items())
            if (item->Kind() == ikBreath && item->GetU16(MarkBlock::Position) == LastStart &&
                item->GetU8(MarkBlock::VoiceKey) == key)
                found = true;
        if (!found) NoteMark(ikBreath);
        break;
    }
    case xnArpeggiate:
    case xnNonArpeggiate: {
        // One arpeggio (or bracket: the chord not spread) for a chord, whose
        // notes each carry the element.
        if (!Is(Parent, xnNotations) || !Note || !Measure) break;
        const uint8_t kind = Name == xnArpeggiate ? ikArpeggio : ikChordBracket;
        const int key = Note->GetU8(NoteBlock::VoiceKey);
        bool found = false;
        for (const TCvItem* item : Measure->Items())
            if (item->Kind() == kind && item->GetU16(MarkBlock::Position) == LastStart &&
                item->GetU8(MarkBlock::VoiceKey) == key)
                found = true;
        if (!found) NoteMark(kind)->PutU8(MarkBlock::Flags, 0);
        break;
    }
    case xnAccent: {
        if (!Is(Parent, xnArticulations) || !Note || !Measure || HoldsWedge(ChordMark(ikAccent), WedgeAccent)) break;
        Open = true;
        // A wedge read before joins the accent.
        uint8_t value = 0; // the accent, not the marcato below
        if (TCvMark* dot = ChordMark(ikStaccato, true)) {
            value = static_cast<uint8_t>(WedgeAccent + (WedgeDots[dot] ? 1 : 0));
            if (MarkInHand == dot) MarkInHand = nullptr;
            WedgeDots.erase(dot);
            DeleteItem(dot);
        }
        NoteMark(ikAccent)->PutU8(MarkBlock::Value, value);
        if (value == 0) placed(MarkInHand);
        break;
    }
    case xnStrongAccent: {
        // The marcato, its point by its side of the staff.
        if (!Is(Parent, xnArticulations) || !Note || !Measure) break;
        bool below = false;
        for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].IsAttribute; ++i)
            if (SameText((*Doc)[i].Name, "placement")) below = SameText((*Doc)[i].Text, "below");
        NoteMark(ikAccent)->PutU8(MarkBlock::Value, below ? 3 : 1);
        break;
    }
    case xnFermata:
        if (!Is(Parent, xnNotations) || (!Note && !Rest) || !Measure) break;
        Open = true;
        if (Note) {
            NoteMark(ikFermata);
        } else {
            // A rest's fermata (a general pause) stands at the rest, in its voice.
            MarkInHand = NewItem<TCvMark>(ikFermata, Measure);
            MarkInHand->PutU16(MarkBlock::Position, Rest->GetU16(PauseBlock::Position));
            MarkInHand->PutU8(MarkBlock::Flags, 0x10);
            MarkInHand->PutU8(MarkBlock::VoiceKey, Rest->GetU8(PauseBlock::VoiceKey));
        }
        break;
    case xnString:
        // Counted from the highest string; placed on its line once the staff's lines are known.
        if (Is(Parent, xnTechnical) && Note) {
            const int string = IntOf(tag.Text, 0);
            Note->PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(std::clamp(string, 0, 256) - 1));
            TStringFret& given = StringFrets[Note];
            given.String = string;
            given.StringLine = std::max(tag.Line, 1);
        }
        break;
    case xnFret:
        if (Is(Parent, xnTechnical) && Note) {
            const int fret = IntOf(tag.Text, 0);
            Note->PutU8(NoteBlock::Fret, static_cast<uint8_t>(std::clamp(fret, -1, 254) + 1));
            TStringFret& given = StringFrets[Note];
            given.Fret = fret;
            given.FretLine = std::max(tag.Line, 1);
        }
        break;
    case xnLyric: {
        // A syllable stands at its note or rest, in its voice and staff.
        if (!inNote && !inRest) break;
        LyricInHand = nullptr;
        if (!Measure) break;
        Open = true;
        {
            // A lyric without text (one that only carries a melisma's line on,
            // which a score does not draw) makes no syllable.
            bool text = false;
            for (size_t i = Index + 1; Doc->Has(i) && (*Doc)[i].Level > tag.Level && !text; ++i)
                text = !(*Doc)[i].IsAttribute && LookupName((*Doc)[i].Name) == xnText + 1;
            if (!text) break;
        }
        LyricInHand = NewItem<TCvLyric>(ikLyric, Measure);
        const TCvItem* owner = inNote ? static_cast<TCvItem*>(Note) : static_cast<TCvItem*>(Rest);
        LyricInHand->PutU16(LyricBlock::Position, ToU16(CvEditor::ItemTime(*owner)));
        LyricInHand->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(CvEditor::ItemVoiceKey(*owner)));
        // Without a number the syllable is of the first verse.
        SetLyricNumber(1);
        break;
    }
    case xnSyllabic:
        if (Is(Parent, xnLyric) && LyricInHand && (SameText(tag.Text, "middle") || SameText(tag.Text, "end")))
            OrU8(LyricInHand, LyricBlock::Byte3, 1);
        break;
    case xnText:
        if (Is(Parent, xnLyric) && LyricInHand) LyricInHand->Lines().push_back(tag.Text);
        break;
    default: break;
    }

    // Attributes whose names other elements share.
    if (Name == xnType) {
        if (Is(Parent, xnTie) && Note && SameText(tag.Text, "start")) {
            auto* tie = NewItem<TCvLiga>(ikSlur, Note);
            tie->PutU8(LigaBlock::Flags, StemDown(Note) ? lfTie : lfTie | 1);
            SlurInHand = tie;
        } else if (Is(Parent, xnSlur) && Note) {
            SlurTypeSeen = true;
            SlurStart = SameText(tag.Text, "start");
            MatchSlur();
        } else if (Is(Parent, xnFermata) && MarkInHand && MarkInHand->Kind() == ikFermata) {
            // Upright is the fermata above (sub-kind 0), inverted the one below (1).
            if (SameText(tag.Text, "upright"))
                MarkInHand->PutU8(MarkBlock::Value, 0);
            else if (SameText(tag.Text, "inverted"))
                MarkInHand->PutU8(MarkBlock::Value, 1);
        }
    } else if (Name == xnNumber) {
        if (Is(Parent, xnSlur) && Note) {
            SlurNumber = IntOf(tag.Text, 1);
            SlurNumberSeen = true;
            MatchSlur();
        } else if (Is(Parent, xnLyric) && LyricInHand) {
            SetLyricNumber(IntOf(tag.Text, 1));
        }
    } else if (Name == xnPlacement) {
        if (Is(Parent, xnSlur) && SlurInHand) {
            SidesGiven[SlurInHand] = true;
            if (SameText(tag.Text, "above"))
                AndU8(SlurInHand, LigaBlock::Flags, static_cast<uint8_t>(~1));
            else
                OrU8(SlurInHand, LigaBlock::Flags, 1);
        }
    }
}

} // namespace CvExchange
