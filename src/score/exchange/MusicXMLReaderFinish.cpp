// The MusicXML reader's finishing pass: voices, accidentals, grace groups,
// tuplets and drums per measure, then the pickup measure, ties and slurs and
// the positions of the closing barlines.

#include "score/exchange/MusicXMLReader.h"

#include "score/exchange/MusicXMLHarmony.h"
#include "score/exchange/MusicXMLValues.h"

#include "platform/Bytes.h"
#include "score/layout/TimeSignature.h"
#include "score/model/Column.h"
#include "score/model/DrumPlaces.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace CvExchange {

namespace {

constexpr int PercussionChannel = 9;
constexpr int StaffPositionOfKeyZero = 23;

using TKeyTable = std::array<int, 7>;

uint8_t AccidentalCode(int Alter)
{
    switch (Alter) {
    case -2: return 1;
    case -1: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return 4; // natural
    }
}

int Key(const TCvItem* Item) { return CvEditor::ItemVoiceKey(*Item); }
int Start(const TCvItem* Item) { return CvEditor::ItemTime(*Item); }

void SetKey(TCvItem* Item, int Key)
{
    const size_t at = Item->Kind() == ikNote ? NoteBlock::VoiceKey
        : Item->Kind() == ikPause            ? PauseBlock::VoiceKey
        : Item->Kind() == ikLyric            ? LyricBlock::VoiceKey
                                             : MarkBlock::VoiceKey;
    Item->PutU8(at, static_cast<uint8_t>(Key));
}

// A fermata over a rest has no head to stand by: it stands a line space
// clear of the staff on its side (the inverted one below), and further out
// with a rest moved out of the staff that way.
void PlaceRestFermatas(TCvMeasure& M, int Space)
{
    constexpr int GlyphHeight = 48; // the height the layout gives the mark's glyph box
    for (TCvItem* mark : M.Items()) {
        if (mark->Kind() != ikFermata) continue;
        const TCvItem* rest = nullptr;
        bool note = false;
        for (const TCvItem* item : M.Items())
            if (Key(item) == Key(mark) && Start(item) == Start(mark)) {
                if (item->Kind() == ikNote) note = true;
                if (item->Kind() == ikPause && !(item->GetU8(PauseBlock::Flags) & HiddenRest)) rest = item;
            }
        if (note || !rest) continue;
        const int offset = rest->GetI16(PauseBlock::Offset);
        const int y = mark->GetU8(MarkBlock::Value) == 1 ? 5 * Space + GlyphHeight + std::max(offset, 0)
                                                         : -Space + std::min(offset, 0);
        mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(std::clamp(y, -32768, 32767)));
    }
}

} // namespace

void TMusicXMLReader::Finish()
{
    try {
        for (TCvPart* part : Piece->Parts()) FinishPart(part);
        DetectPickup();
        FitMeasureLengths();
        MeasureLines();
        for (TCvPart* part : Piece->Parts()) PlaceRests(part);
        for (TCvPart* part : Piece->Parts()) {
            Part = part;
            for (TCvMeasure* m : part->Measures())
                for (TCvItem* item : m->Items()) {
                    if (item->Kind() == ikNote) {
                        PlaceSpanners(static_cast<TCvNote*>(item), Start(item));
                    } else if (item->Kind() == ikGraceGroup) {
                        for (TCvItem* grace : static_cast<TCvVorschlag*>(item)->Notes())
                            if (grace->Kind() == ikNote) PlaceSpanners(static_cast<TCvNote*>(grace), Start(item));
                    }
                }
        }
        PlaceBarlines();
    } catch (const std::exception& e) {
        throw ScoreMessages::Error(ScoreMessages::smMusicXMLIncomplete, {e.what()});
    }
}

// A document voice written on two neighbouring staves whose notes and rests
// there never sound at once (one line of music moving between the hands)
// becomes one voice placed in two staves: its own voice on the upper staff,
// shown also on the lower one, so that its beams join its notes on both. A
// voice number a file gives both hands at the same time stays two voices.
void TMusicXMLReader::LinkCrossingVoices(TCvPart* P)
{
    const int staves = P->StaffCount();
    if (staves < 2) return;
    // By document voice and upper staff: seen on both staves, and sounding on both at once.
    std::map<std::pair<int, int>, std::pair<bool, bool>> pairs;
    struct TSpan {
        int Start, End;
        bool Lower;
    };
    std::map<std::pair<int, int>, std::vector<TSpan>> spans; // by voice and staff
    for (const TCvMeasure* m : P->Measures()) {
        spans.clear();
        for (const TCvItem* item : m->Items()) {
            if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
            const TReadFlags* read = Flags.Find(item);
            if (read && read->Grace) continue;
            const size_t durationAt = item->Kind() == ikNote ? NoteBlock::Duration : PauseBlock::Duration;
            const int start = Start(item);
            spans[{Key(item) & 15, Key(item) / 16}].push_back({start, start + item->GetU16(durationAt), false});
        }
        for (auto& [at, upper] : spans) {
            const auto below = spans.find({at.first, at.second + 1});
            if (below == spans.end() || at.second + 1 >= staves) continue;
            std::pair<bool, bool>& pair = pairs[at];
            pair.first = true;
            // In time order, each staff's spans against the latest end of the
            // other's spans that started before: notes of one time are a chord.
            std::vector<TSpan> all = upper;
            for (TSpan span : below->second) all.push_back({span.Start, span.End, true});
            std::stable_sort(all.begin(), all.end(), [](const TSpan& A, const TSpan& B) { return A.Start < B.Start; });
            int reach[2] = {INT_MIN, INT_MIN};
            for (size_t i = 0; i < all.size() && !pair.second;) {
                size_t j = i;
                while (j < all.size() && all[j].Start == all[i].Start) ++j;
                for (size_t k = i; k < j; ++k) pair.second = pair.second || reach[all[k].Lower ? 0 : 1] > all[k].Start;
                for (size_t k = i; k < j; ++k)
                    reach[all[k].Lower ? 1 : 0] = std::max(reach[all[k].Lower ? 1 : 0], all[k].End);
                i = j;
            }
        }
    }
    std::set<int> linked; // document voices placed in two staves
    for (const auto& [at, pair] : pairs) {
        const auto [voiceNumber, upper] = at;
        if (!pair.first || pair.second || linked.count(voiceNumber)) continue;
        const int key = upper * 16 + voiceNumber;
        ClaimVoice(key);
        ClaimVoice(key + 16);
        TCvVoice* home = nullptr;
        TCvVoice* copy = nullptr;
        for (TCvVoice* voice : P->GetStaff(upper)->Voices())
            if (voice->Staff() == P->GetStaff(upper) && Binding(voice) == voiceNumber) home = voice;
        for (TCvVoice* voice : P->GetStaff(upper + 1)->Voices())
            if (voice->Staff() == P->GetStaff(upper + 1) && Binding(voice) == voiceNumber) copy = voice;
        if (!home || !copy || home->SecondStaff()) continue;
        Bindings.erase(copy);
        delete copy;
        home->SetTwoStaves(true);
        if (home->SecondStaff()) linked.insert(voiceNumber);
    }
}

void TMusicXMLReader::FinishPart(TCvPart* P)
{
    Part = P;
    ClefCodes.clear();
    LinkCrossingVoices(P);
    std::array<int, 7> key{};
    uint16_t signature = 0x0404;
    for (TCvMeasure* m : P->Measures()) {
        if (const TCvColumn* column = Piece->GetColumn(m->Index))
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikTimeSignature) signature = item->GetU16(MarkBlock::Length);
        // A pitch without its octave stands in the fourth, beside middle C.
        for (TCvItem* item : m->Items())
            if (const TReadFlags* read = Flags.Find(item); item->Kind() == ikNote && read && !read->Octave)
                item->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((item->GetU8(NoteBlock::Pitch) & 0x0F) | 5 << 4));
        ShiftOctaves(m);
        HideNotes(m);
        PlaceStrayMarks(m);
        FinishItems(m);
        GatherGraceNotes(m); // in document order, so that chord notes find their note
        // Items at one time keep the document's order (a clef change stays in
        // force for the note after it), whatever the measure holds after them.
        m->OrderByTime();
        m->SortItems();
        // Chords are ordered by pitch before the beams take their end notes,
        // and their heads placed once the stems are known, as edits do.
        std::set<std::pair<int, int>> chords;
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikNote && (item->GetU8(NoteBlock::Flags) & nfChord))
                chords.insert({Key(item), Start(item)});
        for (const auto& [chordKey, position] : chords) m->SortChord(chordKey, position, true);
        SetAccidentals(m, key);
        // A part without beam elements is beamed by its time signatures, as entered notes are.
        if (!BeamedParts.count(P)) {
            CvRhythm::TMeasureTime time;
            time.Numerator = std::max(signature >> 8, 1);
            time.Denominator = std::max(signature & 0xFF, 1);
            time.Length = time.Numerator * 512 / time.Denominator;
            m->AutoBeam(&time);
        }
        m->UpdateBeams(0, true);
        m->UpdateStaffVoices(-1);
        m->CheckAllCollisions();
        SetStems(m);
        for (const auto& [chordKey, position] : chords) m->SortChord(chordKey, position, true);
    }
    P->RebuildVoiceList(true);
    Score.DoItemChanged(P, nullptr);
}

// A note the document does not print (a trill or turn written out as the
// ornament's notes) is drawn as nothing and takes no room: the model has no
// hidden note, so it becomes a hidden rest of its time in its voice. A grace
// note, and a chord note beside what is kept at its time, goes.
void TMusicXMLReader::HideNotes(TCvMeasure* M)
{
    const std::vector<TCvItem*> items = M->Items();
    std::vector<std::pair<int, int>> kept; // voice keys and times of the notes and rests that stay
    bool any = false;
    for (const TCvItem* item : items) {
        const TReadFlags* read = Flags.Find(item);
        if (item->Kind() == ikNote && read && read->Hidden) {
            any = true;
        } else if ((item->Kind() == ikNote && !(read && read->Grace)) || item->Kind() == ikPause) {
            kept.emplace_back(Key(item), Start(item));
        }
    }
    if (!any) return;
    std::sort(kept.begin(), kept.end());
    for (TCvItem* item : items) {
        const TReadFlags* read = Flags.Find(item);
        if (item->Kind() != ikNote || !read || !read->Hidden) continue;
        const std::pair<int, int> at{Key(item), Start(item)};
        const bool covered = read->Grace || std::binary_search(kept.begin(), kept.end(), at);
        const uint16_t length = item->GetU16(NoteBlock::Length), duration = item->GetU16(NoteBlock::Duration);
        DeleteItem(item);
        if (covered || length == 0 || duration == 0) continue;
        auto* rest = NewItem<TCvPause>(ikPause, M);
        Flags[rest] = {};
        rest->PutU16(PauseBlock::Position, static_cast<uint16_t>(at.second));
        rest->PutU16(PauseBlock::Length, length);
        rest->PutU16(PauseBlock::Duration, duration);
        rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(at.first));
        rest->PutU8(PauseBlock::Flags, HiddenRest);
        kept.insert(std::upper_bound(kept.begin(), kept.end(), at), at);
    }
    // A run of hidden rests of a voice is one rest, so that what is not
    // drawn takes no room: no time of its own between the voices' notes.
    std::vector<TCvItem*> hidden;
    for (TCvItem* item : M->Items())
        if (item->Kind() == ikPause && (item->GetU8(PauseBlock::Flags) & HiddenRest)) hidden.push_back(item);
    std::stable_sort(hidden.begin(), hidden.end(), [](const TCvItem* A, const TCvItem* B) {
        return std::make_pair(Key(A), Start(A)) < std::make_pair(Key(B), Start(B));
    });
    TCvItem* run = nullptr;
    for (TCvItem* rest : hidden) {
        const TReadFlags* read = Flags.Find(rest);
        const bool tuplet = read && read->Tuplet > 0;
        if (run && Key(run) == Key(rest) && !tuplet && Start(run) + run->GetU16(PauseBlock::Duration) == Start(rest)) {
            const int duration =
                std::min(run->GetU16(PauseBlock::Duration) + rest->GetU16(PauseBlock::Duration), 0xFFFF);
            run->PutU16(PauseBlock::Duration, static_cast<uint16_t>(duration));
            int length = 2;
            while (length < 512 && length * 2 <= duration) length *= 2;
            run->PutU16(PauseBlock::Length, static_cast<uint16_t>(length));
            DeleteItem(rest);
        } else {
            run = tuplet ? nullptr : rest;
        }
    }
}

// Voices, empty items, chord texts and tuplets, in list order.
void TMusicXMLReader::FinishItems(TCvMeasure* M)
{
    const std::map<const TCvItem*, TTupletGroup> groups = TupletGroups(M);
    for (int i = 0; i < M->ItemCount();) {
        TCvItem* item = M->GetItem(i);
        const uint8_t kind = item->Kind();
        if (kind == ikNote || kind == ikPause) {
            const size_t lengthAt = kind == ikNote ? NoteBlock::Length : PauseBlock::Length;
            if (item->GetU16(lengthAt) == 0) {
                DeleteItem(item);
                continue;
            }
            // A note or rest whose time the document leaves at nothing lasts what it shows.
            const size_t durationAt = kind == ikNote ? NoteBlock::Duration : PauseBlock::Duration;
            const TReadFlags* timed = Flags.Find(item);
            if (item->GetU16(durationAt) == 0 && !(timed && timed->Grace))
                item->PutU16(durationAt, item->GetU16(lengthAt));
            ClaimVoice(Key(item));
            SetKey(item, MapVoiceKey(Key(item)));
            const TCvStaff* staff = Part->GetStaff(Key(item) / 16);
            if (const TStringFret* given = StringFrets.Find(item); given && staff && staff->Tablature())
                PlaceOnString(item, *given, *staff);
            const TReadFlags* read = Flags.Find(item);
            if (read && read->Tuplet > 0) {
                const auto group = groups.find(item);
                AddTupletMark(M, item, TReadFlags(*read),
                              group != groups.end() ? group->second : TTupletGroup{Start(item), read->NoBracket});
            }
        } else if (kind == ikChordSymbol) {
            auto* chord = static_cast<TCvChord*>(item);
            auto text = ChordTexts.find(chord);
            if (text != ChordTexts.end())
                HarmonyTokens(chord->Data(), text->second.first, text->second.second, chord->Records());
            else if (Score.GetChordText)
                Score.GetChordText(&Score, chord->Data().data(), &chord->Records());
        } else if (kind == ikFermata || kind == ikAccent || kind == ikStaccato || kind == ikTenuto || kind == ikLyric ||
                   kind == ikArpeggio || kind == ikChordBracket || kind == ikTrill || kind == ikTurn ||
                   kind == ikMordent || kind == ikTremolo || kind == ikFingering) {
            // Marks and syllables of a note follow its voice.
            SetKey(item, MapVoiceKey(Key(item)));
        }
        ++i;
    }
}

// The document counts strings from the highest, the staff's lines from the
// lowest. A string or fret the staff does not have is left out: the note is
// placed by its pitch, as one without them is.
void TMusicXMLReader::PlaceOnString(TCvItem* Note, const TStringFret& Given, const TCvStaff& Staff)
{
    const int lines = Staff.LineCount(), frets = Staff.FretCount();
    const bool badString = Given.StringLine && (Given.String < 1 || Given.String > lines);
    const bool badFret = Given.FretLine && (Given.Fret < 0 || Given.Fret > frets);
    if (badString)
        AddProblem(Given.StringLine,
                   "string " + std::to_string(Given.String) + " is not one of the " + std::to_string(lines) +
                       " strings of its tablature staff");
    if (badFret)
        AddProblem(Given.FretLine,
                   "fret " + std::to_string(Given.Fret) + " is not one of the " + std::to_string(frets) +
                       " frets of its tablature staff");
    if (badString || badFret) {
        Note->PutU8(NoteBlock::StringNumber, 0);
        Note->PutU8(NoteBlock::Fret, 0);
    } else if (Given.StringLine) {
        Note->PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(lines - Given.String));
    }
}

void TMusicXMLReader::ShiftOctaves(TCvMeasure* M)
{
    for (TOctaveSpan& span : OctaveSpans) {
        if (span.Part != Part || !span.Line || M->Index < span.FromMeasure || M->Index > span.ToMeasure) continue;
        // A line never stopped covers no notes: it goes.
        if (span.ToMeasure == 0xFFFF) {
            if (M->Index == span.FromMeasure) DeleteItem(span.Line), span.Line = nullptr;
            continue;
        }
        auto under = [&](const TCvItem* Item) {
            if (Item->Kind() != ikNote) return false;
            const int time = Start(Item);
            if ((M->Index == span.FromMeasure && time < span.From) || (M->Index == span.ToMeasure && time >= span.To))
                return false;
            const TReadFlags* read = Flags.Find(Item);
            return !(read && read->Unpitched);
        };
        // The line stands on the staff of its first note: one of the
        // direction's staff or of the voice beside it.
        if (!span.Placed) {
            for (const TCvItem* item : M->Items())
                if (under(item) && (Key(item) / 16 == span.Staff || Key(item) == span.VoiceKey)) {
                    PlaceOctaveLine(span, Key(item) / 16);
                    break;
                }
            if (!span.Placed) continue;
        }
        // Every note on that staff under the line is written as it reads.
        const int staff = span.Line->GetU8(MarkBlock::VoiceKey) / 16;
        for (TCvItem* item : M->Items()) {
            if (!under(item) || Key(item) / 16 != staff) continue;
            const uint8_t pitch = item->GetU8(NoteBlock::Pitch);
            const int octave = std::clamp((pitch >> 4) - span.Octaves, 0, 15);
            item->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(octave << 4 | (pitch & 0x0F)));
        }
    }
}

void TMusicXMLReader::PlaceOctaveLine(TOctaveSpan& Span, int Staff)
{
    Span.Placed = true;
    Span.Line->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Staff * 16));
    // The document's height counts from the direction's staff.
    if (!Span.Measured || Staff == Span.Staff) return;
    const TCvPage& page = *Score.Page();
    const double gap = Part->StaffInterval() > 0 ? Part->StaffInterval() : page.Tenths(TCvPage::diInterval);
    const long long down = PageUnits(4 * page.Tenths(TCvPage::diLineSpace) + gap);
    Span.Line->PutI16(MarkBlock::OffsetY, ToI16(Span.Line->GetI16(MarkBlock::OffsetY) + (Span.Staff - Staff) * down));
}

namespace {

// The time a tuplet group of the item's time modification spans: normal-notes
// of the normal type (the item's own type when none is given).
int TupletGroupSpan(const TCvItem* Item, uint8_t Count, uint8_t Normal, int NormalType)
{
    const bool note = Item->Kind() == ikNote;
    const int unit = NormalType ? NormalType : Item->GetU16(note ? NoteBlock::Length : PauseBlock::Length);
    return std::clamp(Normal > 0 ? Normal * unit
                                 : static_cast<int>(CvRoutins::TupletSpan(Count, static_cast<uint16_t>(unit))),
                      1, 0xFFFF);
}

} // namespace

// The tuplet group of each tuplet member of the measure: a document voice's
// members in time order, a group beginning where the file starts one, where the
// count changes or where the last group's time has passed. A voice moving
// between the staves keeps its groups, so that the members on each staff take
// the group's start (and bracket) whichever staff holds its first note.
std::map<const TCvItem*, TMusicXMLReader::TTupletGroup> TMusicXMLReader::TupletGroups(const TCvMeasure* M) const
{
    struct TMember {
        const TCvItem* Item;
        int Voice, Start, Span;
        const TReadFlags* Read;
    };
    std::vector<TMember> members;
    for (const TCvItem* item : M->Items()) {
        if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
        const TReadFlags* read = Flags.Find(item);
        if (!read || read->Tuplet == 0 || read->Grace) continue;
        // Before the voices are bound, the key's low bits are the document's voice.
        members.push_back({item, Key(item) & 15, Start(item),
                           TupletGroupSpan(item, read->Tuplet, read->Normal, read->NormalType), read});
    }
    std::stable_sort(members.begin(), members.end(), [](const TMember& A, const TMember& B) {
        return A.Voice != B.Voice ? A.Voice < B.Voice : A.Start < B.Start;
    });
    std::vector<TTupletGroup> list;
    std::vector<size_t> of(members.size());
    int voice = -1, count = 0, end = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const TMember& m = members[i];
        // Chord notes share their group; the start of any of them hides its bracket.
        const bool chord = !list.empty() && m.Voice == voice && m.Start == list.back().Start;
        if (m.Voice != voice || m.Read->Tuplet != count || m.Start >= end || (m.Read->TupletStart && !chord)) {
            voice = m.Voice, count = m.Read->Tuplet, end = m.Start + m.Span;
            list.push_back({m.Start, false});
        }
        if (m.Read->NoBracket && m.Start == list.back().Start) list.back().NoBracket = true;
        of[i] = list.size() - 1;
    }
    std::map<const TCvItem*, TTupletGroup> groups;
    for (size_t i = 0; i < members.size(); ++i) groups[members[i].Item] = list[of[i]];
    return groups;
}

// The mark's span is its count's factor times its word: a ratio the mark
// cannot draw gets the word whose span covers the group. It starts where the
// group starts, also when its first note stands on the other staff.
void TMusicXMLReader::AddTupletMark(TCvMeasure* M, TCvItem* Item, const TReadFlags& F, const TTupletGroup& Group)
{
    const int key = Key(Item);
    if (M->FindTuplet(key, Start(Item))) return;
    // A group start some other mark of the staff's voice covers (a damaged file) stays at the item.
    const int position = Group.Start <= Start(Item) && !M->FindTuplet(key, Group.Start) ? Group.Start : Start(Item);
    const uint8_t count = F.Tuplet;
    const bool note = Item->Kind() == ikNote;
    const uint8_t flags = Item->GetU8(note ? NoteBlock::Flags : PauseBlock::Flags);
    const int factor = CvRoutins::TupletSpan(count, 1);
    const int span = TupletGroupSpan(Item, count, F.Normal, F.NormalType);
    auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(ikTuplet, M));
    mark->PutU8(MarkBlock::Value, count);
    mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
    // Bit 5: the number alone, without its bracket.
    mark->PutU8(MarkBlock::Flags,
                static_cast<uint8_t>(((flags & nfStemDown) ? 0x10 : 0) | (Group.NoBracket ? 0x20 : 0)));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(std::max(span / std::max(factor, 1), 1)));
    mark->Table().assign(count, 0);
    for (int i = 0; i < count; ++i)
        mark->Table()[static_cast<size_t>(i)] = static_cast<uint16_t>(span * (i + 1) / count - span * i / count);
}

// Accidentals: a note shows the one the document prints (a courtesy one and
// its parentheses too); in a part whose document prints none, one wherever
// the alteration differs from the one in force for its step and octave on its
// staff. Beyond that a note shows one where the layout, which keeps one
// alteration per step of a staff for the rest of the measure, would otherwise
// sound it off its pitch (a natural an octave above a sharp): every note
// sounds the pitch the document gives it. The end of a tie across the barline
// shows its sign again, as the measure's steps start from the key.
void TMusicXMLReader::SetAccidentals(TCvMeasure* M, TKeyTable& KeyInForce)
{
    const int staves = std::max(1, Part->StaffCount());
    // The layout alters the steps of the whole measure by its last key
    // signature, also one changed inside it: the notes are spelled against
    // that key, so that each sounds as the document writes it.
    if (const TCvItem* key = LastKeyOf(*M)) KeyInForce = KeyAlterationsOf(*key);
    const bool printed = AccidentalParts.count(Part) != 0;
    // By staff: the alteration the layout holds for each step, and the one
    // the page shows in force for each step and octave.
    std::vector<TKeyTable> layout(static_cast<size_t>(staves), KeyInForce);
    std::vector<std::map<int, int>> shown(static_cast<size_t>(staves));
    auto apply = [&](TCvItem* item, bool update) {
        auto* note = static_cast<TCvNote*>(item);
        const TReadFlags* flags = Flags.Find(item);
        const int alter = flags ? flags->Alter : 0;
        const uint8_t pitch = note->GetU8(NoteBlock::Pitch);
        const int step = (pitch & 0x0F) % 7;
        // A drum stands where the drum map draws it, without an accidental:
        // a note of an instrument of a drum's key, and a note of a part on
        // the percussion channel by the key it sounds. Other unpitched notes
        // stand where they are drawn.
        if (flags && flags->DrumKey >= 0 && MapDrum(note, flags->DrumKey)) return;
        if (flags && flags->Unpitched) return;
        static constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
        if (Part->Channel() == PercussionChannel && MapDrum(note, Semitones[step] + 12 * (pitch >> 4) + alter)) return;
        const int diatonic = (pitch >> 4) * 7 + step;
        const size_t staff = static_cast<size_t>(std::clamp(Key(item) / 16, 0, staves - 1));
        TKeyTable& held = layout[staff];
        std::map<int, int>& page = shown[staff];
        const auto inForce = page.find(diatonic);
        const int onPage = inForce != page.end() ? inForce->second : KeyInForce[static_cast<size_t>(step)];
        const bool known = alter >= -2 && alter <= 2;
        int code = -1;
        bool brackets = false;
        if (flags && flags->Accidental >= 0) {
            // The document's sign, unless it contradicts the pitch.
            static constexpr int Signs[7] = {-1, -2, 1, 2, 0, -1, 1}; // the alteration of each code
            code = flags->Accidental;
            if (Signs[code] != alter) code = known ? AccidentalCode(alter) : -1;
            brackets = flags->AccidentalBrackets;
        } else if (known && ((!printed && alter != onPage) || alter != held[static_cast<size_t>(step)])) {
            code = AccidentalCode(alter);
        }
        if (code >= 0) {
            TCvItem* accidental = CvEditor::CreateItem(ikAccidental, note);
            accidental->PutU8(MarkBlock::Value, static_cast<uint8_t>(code));
            if (brackets)
                accidental->PutU8(MarkBlock::Flags, static_cast<uint8_t>(accidental->GetU8(MarkBlock::Flags) | 0x0C));
        }
        if (update) {
            if (code >= 0) held[static_cast<size_t>(step)] = alter;
            page[diatonic] = alter;
        }
        note->SoundingAlteration = static_cast<uint8_t>(alter >= 0 ? alter : 0x40 | -alter);
    };
    // In list order, as the layout walks a staff's items and alters its
    // steps: a grace group's notes at its place, leaving the steps as they are.
    for (TCvItem* item : M->Items()) {
        if (item->Kind() == ikGraceGroup) {
            for (TCvItem* grace : static_cast<TCvVorschlag*>(item)->Notes())
                if (grace->Kind() == ikNote) apply(grace, false);
        } else if (item->Kind() == ikNote) {
            apply(item, true);
        }
    }
}

bool TMusicXMLReader::MapDrum(TCvNote* Note, int Key)
{
    const TCvDrumMapEntry* entry = Score.DrumEntryForKey(Key);
    if (!entry || !entry->Play()) return false;
    const int p = entry->StaffPosition() - StaffPositionOfKeyZero;
    if (p < 0) return false;
    const uint8_t head = entry->DrumInstrument() == TCvDrumMapEntry::AnyInstrument
        ? TCvDrumMapEntry::AnyInstrument
        : static_cast<uint8_t>(entry->DrumInstrument() + 5);
    // Where another drum of the map takes that place and head, the note
    // would play that drum.
    if (CvEditor::DrumEntryAt(Score, entry->StaffPosition(), head) != entry) return false;
    Note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((p / 7) * 16 + p % 7));
    Note->PutU8(NoteBlock::HeadStyle, head);
    return true;
}

// Grace notes go into the grace group of their voice and time; inside it they
// count from the group's start, one after the other, chord notes together.
void TMusicXMLReader::GatherGraceNotes(TCvMeasure* M)
{
    const std::vector<TCvItem*> items = M->Items();
    for (TCvItem* item : items) {
        const TReadFlags* flags = Flags.Find(item);
        if (item->Kind() != ikNote || !flags || !flags->Grace) continue;
        TCvVorschlag* group = nullptr;
        for (TCvItem* g : M->Items())
            if (g->Kind() == ikGraceGroup && Key(g) == Key(item) && Start(g) == Start(item)) {
                group = static_cast<TCvVorschlag*>(g);
                break;
            }
        if (!group) {
            group = static_cast<TCvVorschlag*>(CvEditor::CreateItem(ikGraceGroup, M));
            group->PutU16(GraceBlock::Position, static_cast<uint16_t>(Start(item)));
            group->PutU8(GraceBlock::VoiceKey, static_cast<uint8_t>(Key(item)));
        }
        int position = 0;
        if (const TCvItem* last = group->NoteCount() ? group->GetNote(group->NoteCount() - 1) : nullptr)
            position = flags->OwnChord ? last->GetU16(NoteBlock::Position)
                                       : last->GetU16(NoteBlock::Position) + last->GetU16(NoteBlock::Duration);
        item->MoveToOwner(group);
        item->PutU16(NoteBlock::Position, static_cast<uint16_t>(std::min(position, 0xFFFF)));
    }
    // A group that nothing of its voice follows in the measure has no note to
    // lead to (at the measure's end it would not be drawn): it stands after
    // the voice's last note and sounds at that note's end.
    for (TCvItem* g : M->Items()) {
        if (g->Kind() != ikGraceGroup) continue;
        const TCvItem* last = nullptr;
        bool followed = false;
        for (const TCvItem* item : M->Items()) {
            if ((item->Kind() != ikNote && item->Kind() != ikPause) || Key(item) != Key(g)) continue;
            if (Start(item) >= Start(g))
                followed = true;
            else if (item->Kind() == ikNote && (!last || Start(item) > Start(last)))
                last = item;
        }
        if (followed || !last) continue;
        g->PutU16(GraceBlock::Position, static_cast<uint16_t>(Start(last)));
        g->PutU8(GraceBlock::Flags, static_cast<uint8_t>(g->GetU8(GraceBlock::Flags) | 0x01));
    }
}

// A stem the document gives points its way; where no note of a chord or beam
// group gives one, the stem rule of the measure decides, as for entered notes.
// Ties and slurs whose side the document leaves open go opposite the stem,
// or with several voices on the staff on their voice's stem side.
void TMusicXMLReader::SetStems(TCvMeasure* M)
{
    std::vector<TCvNote*> notes;
    for (TCvItem* item : M->Items())
        if (item->Kind() == ikNote) notes.push_back(static_cast<TCvNote*>(item));
    auto given = [&](const TCvNote* N) {
        const TReadFlags* flags = Flags.Find(N);
        return flags ? flags->Stem : -1;
    };
    // The clef in force on each staff at each note, from the staff's clefs so far.
    std::map<const TCvNote*, int> clefAt;
    for (TCvItem* item : M->Items())
        if (item->Kind() == ikClef) {
            const size_t staff = static_cast<size_t>(item->GetU8(MarkBlock::VoiceKey) / 16);
            if (staff >= ClefCodes.size()) ClefCodes.resize(staff + 1, 1);
            ClefCodes[staff] = item->GetU8(MarkBlock::Value);
        } else if (item->Kind() == ikNote) {
            const size_t staff = static_cast<size_t>(Key(item) / 16);
            clefAt[static_cast<TCvNote*>(item)] = staff < ClefCodes.size() ? ClefCodes[staff] : 1;
        }
    bool changed = false;
    // The chords and beam groups where a note gives its stem (together with
    // a note: of its key, and of its beam group, or without one, its position).
    std::set<std::pair<int, int>> givenGroups, givenPositions;
    for (const TCvNote* note : notes)
        if (given(note) >= 0) {
            if (note->BeamGroup != 0) givenGroups.insert({Key(note), note->BeamGroup});
            givenPositions.insert({Key(note), Start(note)});
        }
    std::vector<TCvItem*> ruled;
    std::vector<uint8_t> before;
    for (TCvNote* note : notes) {
        const uint8_t flags = note->GetU8(NoteBlock::Flags);
        const int stem = given(note);
        if (stem >= 0) {
            note->PutU8(NoteBlock::Flags,
                        static_cast<uint8_t>(stem ? flags | nfStemDown : flags & ~static_cast<uint8_t>(nfStemDown)));
            changed = changed || (stem != 0) != ((flags & nfStemDown) != 0);
            continue;
        }
        const TCvStaff* staff = Part->GetStaff(Key(note) / 16);
        if (staff && staff->Tablature()) continue;
        const bool free = note->BeamGroup != 0 ? !givenGroups.count({Key(note), note->BeamGroup})
                                               : !givenPositions.count({Key(note), Start(note)});
        if (!free) continue;
        ruled.push_back(note);
    }
    for (const TCvNote* note : notes) before.push_back(note->GetU8(NoteBlock::Flags));
    M->SetStemDirections(
        ruled, [&](const TCvItem* N) { return TCvMeasure::ClefCodeOffset(clefAt[static_cast<const TCvNote*>(N)]); });
    for (size_t k = 0; k < notes.size() && !changed && !ruled.empty(); ++k)
        changed = before[k] != notes[k]->GetU8(NoteBlock::Flags);
    if (changed) M->UpdateBeams(0, true);
    // An arpeggio or a chord's bracket reaches from above its chord's highest
    // head to below its lowest.
    const double lineSpace = Score.Page()->Tenths(TCvPage::diLineSpace);
    const int d = static_cast<int>(std::llrint(96 * lineSpace / 254)) * 8;
    for (TCvItem* item : M->Items()) {
        if (item->Kind() != ikArpeggio && item->Kind() != ikChordBracket) continue;
        int high = INT_MAX, low = INT_MIN;
        for (const TCvNote* note : notes)
            if (Key(note) == Key(item) && Start(note) == Start(item)) {
                const uint8_t pitch = note->GetU8(NoteBlock::Pitch);
                const int position =
                    TCvMeasure::ClefCodeOffset(clefAt[note]) - (7 * (pitch >> 4) + (pitch & 0x0F)) + 45;
                high = std::min(high, position);
                low = std::max(low, position);
            }
        if (high == INT_MAX || d <= 0) continue;
        const int top = high * d / 2 - d / 2 - d / 4, bottom = low * d / 2 + d / 2 + d / 4;
        item->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(std::clamp(top + 24, -32768, 32767)));
        if (item->Kind() == ikChordBracket)
            item->PutI16(MarkBlock::Length, static_cast<int16_t>(std::clamp(bottom - top, 0, 32767)));
        else
            item->PutU16(MarkBlock::Length, static_cast<uint16_t>(std::clamp((bottom - top - 48 + 63) / 64, 0, 255)));
    }
    // Where the staff holds several voices, a voice's slurs and ties go on
    // its stems' side instead (the upper voice's above, the lower's below),
    // the side most of its stems in the measure take.
    std::map<int, int> stemsUp; // by voice key: stems up less stems down
    for (const TCvNote* note : notes) stemsUp[Key(note)] += (note->GetU8(NoteBlock::Flags) & nfStemDown) ? -1 : 1;
    for (TCvNote* note : notes) {
        const bool down = (note->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
        bool below = !down;
        if (M->SeveralVoices(Key(note) / 16)) {
            const int up = stemsUp[Key(note)];
            below = up != 0 ? up < 0 : down;
        }
        for (TCvItem* item : note->Items())
            if (item->Kind() == ikSlur && !SidesGiven.Find(static_cast<TCvLiga*>(item)))
                item->PutU8(LigaBlock::Flags,
                            static_cast<uint8_t>((item->GetU8(LigaBlock::Flags) & ~1) | (below ? 1 : 0)));
    }
}

// A rest whose display step and octave the document gives stands there, read
// in the clef in force on its staff, wherever the voices around it are.
// After the voices are counted, which would set the offsets of their rests.
void TMusicXMLReader::PlaceRests(TCvPart* P)
{
    std::vector<int> clefs(static_cast<size_t>(std::max(P->StaffCount(), 0)), 1); // treble until a clef
    const int space = PageUnits(Score.Page()->Tenths(TCvPage::diLineSpace));
    for (TCvMeasure* m : P->Measures()) {
        for (TCvItem* item : m->Items()) {
            const size_t staff = static_cast<size_t>(Key(item) / 16);
            if (item->Kind() == ikClef) {
                if (staff < clefs.size()) clefs[staff] = item->GetU8(MarkBlock::Value);
                continue;
            }
            const TReadFlags* read = item->Kind() == ikPause ? Flags.Find(item) : nullptr;
            if (!read || read->RestStep < 0 || read->RestOctave < 0 || staff >= clefs.size()) continue;
            const TCvStaff* on = P->GetStaff(static_cast<int>(staff));
            if (!on || on->Tablature()) continue;
            const bool whole = RestDrawnWhole(*item, MeasureLength(m), m->Index == 0 && Piece->Pickup() >= 256);
            const int diatonic = 7 * (read->RestOctave + 1) + read->RestStep;
            item->PutI16(PauseBlock::Offset, RestOffsetAt(Score, on, clefs[staff], diatonic, whole));
        }
        PlaceRestFermatas(*m, space);
    }
}

void TMusicXMLReader::DetectPickup()
{
    int end = 0;
    for (const TCvPart* part : Piece->Parts()) {
        const TCvMeasure* first = part->GetMeasure(0);
        if (!first) continue;
        for (const TCvItem* item : first->Items()) {
            if (item->Kind() == ikNote)
                end = std::max(end, Start(item) + item->GetU16(NoteBlock::Duration));
            else if (item->Kind() == ikPause)
                end = std::max(end, Start(item) + item->GetU16(PauseBlock::Duration));
        }
    }
    const int numerator = FirstTimeWord >> 8, denominator = FirstTimeWord & 0xFF;
    const int full = denominator ? numerator * 512 / denominator : 0;
    if (end == 0 || end >= full) return;
    int k = 0;
    while (k < 9 && ((end >> k) & 1) == 0) ++k;
    // A pickup whose numerator needs more than a byte is not representable.
    if ((end >> k) > 255) return;
    Bytes::PutU16(&Piece->Block()[TCvPiece::TSettings::Pickup], static_cast<uint16_t>(((end >> k) << 8) | (512 >> k)));
    for (const TCvPart* part : Piece->Parts())
        if (const TCvMeasure* first = part->GetMeasure(0)) Lengths[first] = end;
}

// A measure lasts what its notes and rests last where that differs from its
// time signature (a measure without one, a composite one, a short or an
// overfull one): the column keeps the length as its own signature. A short
// first measure is the pickup already. Every part's measure takes the
// column's length, the one of the signature the column shows where the
// part's own reading gave it none.
void TMusicXMLReader::FitMeasureLengths()
{
    int count = 0;
    for (const TCvPart* part : Piece->Parts()) count = std::max(count, part->MeasureCount());
    uint16_t signature = 0x0404; // the one in force, whose beat the length is told in
    for (int i = 0; i < count; ++i) {
        if (const TCvColumn* column = Piece->GetColumn(i))
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikTimeSignature) signature = item->GetU16(MarkBlock::Length);
        if (i == 0 && Piece->Pickup() >= 256) continue; // the pickup's length is its own
        int end = 0, length = (signature >> 8) ? CvTime::Length(signature) : 0;
        for (const TCvPart* part : Piece->Parts()) {
            const TCvMeasure* m = part->GetMeasure(i);
            if (!m) continue;
            if (!length) length = MeasureLength(m);
            for (const TCvItem* item : m->Items())
                if (item->Kind() == ikNote)
                    end = std::max(end, Start(item) + item->GetU16(NoteBlock::Duration));
                else if (item->Kind() == ikPause)
                    end = std::max(end, Start(item) + item->GetU16(PauseBlock::Duration));
        }
        if (end != 0 && length != 0 && end != length && !(i == 0 && end < length))
            if (const uint16_t word = LengthWord(end, signature & 0xFF)) {
                Bytes::PutU16(&ColumnAt(i)->Block()[TCvColumn::TSettings::TimeSignature], word);
                length = (word >> 8) * 512 / (word & 0xFF);
            }
        if (!length) continue;
        for (const TCvPart* part : Piece->Parts())
            if (const TCvMeasure* m = part->GetMeasure(i)) Lengths[m] = length;
    }
}

// An octave line runs between the ends the notes under it were shifted by,
// so that what the layout counts under it is what was shifted; an end past
// its measure's notes stands at the measure's end.
void TMusicXMLReader::MeasureLines()
{
    for (const TOctaveSpan& span : OctaveSpans) {
        if (!span.Line || span.ToMeasure == 0xFFFF) continue;
        TCvMeasure* from = span.Line->GetMeasure();
        TCvMeasure* to = from && from->Part() ? from->Part()->GetMeasure(span.ToMeasure) : nullptr;
        if (!to) continue;
        const int start = std::min(span.From, MeasureLength(from)), end = std::min(span.To, MeasureLength(to));
        span.Line->PutU16(MarkBlock::Position, ToU16(start));
        span.Line->PutU16(MarkBlock::Length, ToU16(SpanTicks(from, start, to, end)));
    }
    LineEnds.ForEach([&](TCvItem* Line, const TLineEnd& End) {
        int ticks = SpanTicks(Line->GetMeasure(), Line->GetU16(MarkBlock::Position), End.To, End.End);
        if (ticks != 0) ticks -= End.Less;
        Line->PutU16(MarkBlock::Length, static_cast<uint16_t>(ticks));
    });
}

int TMusicXMLReader::AbsolutePosition(const TCvNote* N) const
{
    const TCvItem* owner = N->Owner() ? N->Owner()->AsItem() : nullptr;
    return owner && owner->Kind() == ikGraceGroup ? Start(owner) : Start(N);
}

void TMusicXMLReader::PlaceSpanners(TCvNote* N, int Position)
{
    const double lineSpace = Score.Page()->Tenths(TCvPage::diLineSpace);
    const long long s = std::llrint(96 * lineSpace / 254) * 8;
    const std::vector<TCvItem*> items = N->Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if ((*it)->Kind() != ikSlur) continue;
        auto* liga = static_cast<TCvLiga*>(*it);
        const uint8_t flags = liga->GetU8(LigaBlock::Flags);
        const bool below = flags & 1;
        if (flags & lfTie) {
            liga->PutU16(LigaBlock::Extent, N->GetU16(NoteBlock::Duration));
            liga->PutU8(LigaBlock::EndVoiceKey, N->GetU8(NoteBlock::VoiceKey));
            continue;
        }
        // On the stem's side an end stands half a line space past the stem's
        // tip, clear of a beam there.
        auto offset = [below](const TCvNote* note, size_t at, TCvLiga* slur) {
            const int b = note->GetU8(NoteBlock::StemLength);
            const bool down = (note->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
            if (!down && !below)
                slur->PutI16(at, static_cast<int16_t>(16 - 8 * b));
            else if (down && below)
                slur->PutI16(at, static_cast<int16_t>(8 * b - 16));
        };
        offset(N, LigaBlock::StartOffset, liga);
        const TSlurState* state = Slurs.Find(liga);
        const TCvNote* end = state ? state->EndNote : nullptr;
        if (!end) {
            liga->PutU16(LigaBlock::Extent, 0);
            continue;
        }
        offset(end, LigaBlock::EndOffset, liga);
        liga->PutU8(LigaBlock::EndVoiceKey, end->GetU8(NoteBlock::VoiceKey));
        // The end height counts from the start note's head, as the layout
        // takes it: the steps between the notes, and the side's gap as at the start.
        auto diatonic = [](const TCvNote* Note) {
            const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
            return 7 * (pitch >> 4) + (pitch & 0x0F);
        };
        long long endOffset = liga->GetI16(LigaBlock::EndOffset);
        endOffset += static_cast<long long>(diatonic(N) - diatonic(end)) * s / 2;
        endOffset += below ? s + 16 : -16;
        liga->PutI16(LigaBlock::EndOffset, static_cast<int16_t>(std::clamp<long long>(endOffset, -32768, 32767)));
        const TCvMeasure* from = N->GetMeasure();
        const TCvMeasure* to = end->GetMeasure();
        long long length = 0;
        if (from && to && from->Part() == to->Part() && to->Index >= from->Index) {
            length = AbsolutePosition(end) - Position;
            for (int i = from->Index; i < to->Index; ++i) length += MeasureLength(from->Part()->GetMeasure(i));
        }
        liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(std::clamp<long long>(length, 0, 0xFFFF)));
    }
}

void TMusicXMLReader::PlaceBarlines()
{
    const TCvPart* first = Piece->GetPart(0);
    if (!first) return;
    for (int c = 0; c < std::min(Piece->ColumnCount(), first->MeasureCount()); ++c)
        for (TCvItem* item : Piece->GetColumn(c)->Items())
            if (item->Kind() == ikEndRepeat || item->Kind() == ikDoubleBar || item->Kind() == ikFinalBar)
                item->PutU16(MarkBlock::Position,
                             static_cast<uint16_t>(std::clamp(MeasureLength(first->GetMeasure(c)), 0, 0xFFFF)));
}

} // namespace CvExchange
