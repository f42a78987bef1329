// The MusicXML writer: notes, rests and grace notes, chord symbols, words,
// dynamics, wedges and pedals, and the ends of ties, slurs and wedges.

#include "score/exchange/MusicXMLWriter.h"

#include "platform/Text.h"
#include "score/exchange/MusicXMLHarmony.h"
#include "score/exchange/MusicXMLNames.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/DrumPlaces.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

using namespace CvTypes;

namespace CvExchange {

namespace {

constexpr uint8_t DynamicCrescendo = 50, DynamicDiminuendo = 51;
constexpr int MaxLyricLine = 19;

// A syllable with no text, as a note the words skip keeps it: no lyric is written for it.
bool BlankSyllable(const TCvItem& Lyric)
{
    const auto& lines = static_cast<const TCvLyric&>(Lyric).Lines();
    return std::all_of(lines.begin(), lines.end(),
                       [](const std::string& Line) { return Line.find_first_not_of(" \t\r\n") == std::string::npos; });
}

std::string Tag(TMusicXMLName Name) { return std::string("<") + MusicXMLNames[Name] + ">"; }
std::string End(TMusicXMLName Name) { return std::string("</") + MusicXMLNames[Name] + ">"; }
std::string Element(TMusicXMLName Name, const std::string& Value) { return Tag(Name) + Value + End(Name); }
std::string Open(TMusicXMLName Name) { return std::string("<") + MusicXMLNames[Name]; }

int KeyOf(const TCvItem* Item) { return CvEditor::ItemVoiceKey(*Item); }
int Start(const TCvItem* Item) { return CvEditor::ItemTime(*Item); }
bool IsLiga(const TCvItem* Item) { return Item->Kind() == ikSlur; }
int64_t VoiceTime(int Key, int Time) { return int64_t{Key} << 32 | static_cast<uint32_t>(Time); }
bool IsTie(const TCvItem* Item) { return (Item->GetU8(LigaBlock::Flags) & lfTie) != 0; }

// The alteration an accidental code sets; false for codes that set none here.
bool AccidentalAlteration(int Code, int& Alter)
{
    static const int alterations[7] = {-1, -2, 1, 2, 0, -1, 1};
    if (Code < 0 || Code > 6) return false;
    Alter = alterations[Code];
    return true;
}

} // namespace

// Drums -----------------------------------------------------------------------

std::set<int> TMusicXMLWriter::FindDrumKeys(const TCvPart* P)
{
    constexpr int PercussionClef1 = 14, PercussionClef2 = 15;
    std::set<int> keys;
    std::vector<int> clefs(static_cast<size_t>(std::max(P->StaffCount(), 1)), 1); // treble until a clef
    std::vector<std::vector<std::pair<int, int>>> changes(clefs.size());          // by staff: position, clef
    for (const TCvMeasure* m : P->Measures()) {
        for (auto& c : changes) c.clear();
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikClef && static_cast<size_t>(KeyOf(item) / 16) < clefs.size())
                changes[static_cast<size_t>(KeyOf(item) / 16)].emplace_back(item->GetU16(MarkBlock::Position),
                                                                            item->GetU8(MarkBlock::Value));
        for (auto& c : changes)
            std::stable_sort(c.begin(), c.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        // As ClefAt takes it: the latest clef of the staff up to the time, else the one in force.
        auto clefAt = [&](size_t Staff, int Position) {
            int code = clefs[Staff];
            for (const auto& [at, clef] : changes[Staff])
                if (at <= Position) code = clef;
            return code;
        };
        auto place = [&](const TCvItem* Note, size_t Staff, int Position) {
            const int clef = clefAt(Staff, Position);
            if (clef != PercussionClef1 && clef != PercussionClef2) return;
            const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
            const int diatonic = (pitch >> 4) * 7 + (pitch & 0x0F);
            if (const TCvDrumMapEntry* entry =
                    CvEditor::DrumEntryAt(Score, diatonic + 23, Note->GetU8(NoteBlock::HeadStyle))) {
                DrumKeys[Note] = entry->Key();
                keys.insert(entry->Key());
            }
        };
        for (const TCvItem* item : m->Items()) {
            const size_t staff = static_cast<size_t>(KeyOf(item) / 16);
            if (staff >= clefs.size()) continue;
            if (item->Kind() == ikNote) {
                place(item, staff, Start(item));
            } else if (item->Kind() == ikGraceGroup) {
                for (const TCvItem* grace : static_cast<const TCvVorschlag*>(item)->Notes())
                    if (grace->Kind() == ikNote) place(grace, staff, Start(item));
            }
        }
        for (size_t s = 0; s < clefs.size(); ++s) clefs[s] = clefAt(s, INT_MAX);
    }
    return keys;
}

// Sounding alterations ----------------------------------------------------------

// What each note of the measure sounds: its own accidental, else the one in
// force for its step on its staff (an earlier accidental, else the key).
void TMusicXMLWriter::FindAlterations(const TCvMeasure* M)
{
    Alterations.clear();
    // The layout alters the steps of the whole measure by its last key
    // signature, also one changed inside it.
    if (const TCvItem* key = LastKeyOf(*M)) KeyTable = KeyAlterationsOf(*key);
    const int staves = std::max(1, Part->StaffCount());
    std::vector<std::array<int, 7>> tables(static_cast<size_t>(staves), KeyTable);
    auto note = [&](const TCvItem* item, bool update) {
        const int step = (item->GetU8(NoteBlock::Pitch) & 0x0F) % 7;
        auto& table = tables[static_cast<size_t>(std::min(KeyOf(item) / 16, staves - 1))];
        int alter = table[static_cast<size_t>(step)];
        for (const TCvItem* attached : static_cast<const TCvNote*>(item)->Items()) {
            int a;
            if (attached->Kind() == ikAccidental && AccidentalAlteration(attached->GetU8(MarkBlock::Value), a))
                alter = a;
        }
        if (update) table[static_cast<size_t>(step)] = alter;
        Alterations[item] = alter;
    };
    for (const TCvItem* item : M->Items()) {
        if (item->Kind() == ikNote) {
            note(item, true);
        } else if (item->Kind() == ikGraceGroup) {
            for (const TCvItem* grace : static_cast<const TCvVorschlag*>(item)->Notes())
                if (grace->Kind() == ikNote) note(grace, false);
        }
    }
}

// A syllable links to the next one of its verse in the part when a hyphen
// joins them: the later one's own, or one that a note without a syllable
// between them carries (the hyphen drawn across the notes the word is held over).
void TMusicXMLWriter::FindLyricLinks()
{
    LyricLinks.clear();
    LyricJoined.clear();
    std::vector<std::vector<const TCvItem*>> verses(MaxLyricLine + 1);
    for (const TCvMeasure* m : Part->Measures())
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikLyric)
                verses[std::min<size_t>(item->GetU8(LyricBlock::Line), MaxLyricLine)].push_back(item);
    auto later = [&](const TCvItem* A, const TCvItem* B) {
        const int am = A->GetMeasure()->Index, bm = B->GetMeasure()->Index;
        return bm > am || (bm == am && Start(B) > Start(A));
    };
    for (const auto& verse : verses) {
        const TCvItem* previous = nullptr; // the last syllable with text
        bool hyphen = false;               // a hyphen since it
        for (const TCvItem* item : verse) {
            if (previous && !later(previous, item)) continue; // a second syllable at one place
            hyphen = hyphen || (item->GetU8(LyricBlock::Byte3) & 1) != 0;
            if (BlankSyllable(*item)) continue;
            if (previous) LyricLinks[previous] = hyphen;
            LyricJoined[item] = hyphen; // the first of a verse keeps its own
            previous = item;
            hyphen = false;
        }
    }
}

// Durations and the time cursor ---------------------------------------------------

// Divisions of 384 per quarter from ticks of 128 make every tick a whole
// number of divisions, also the odd ones, and triplets of any value divide.
// Counts with other factors (5, 7, 17 ...) multiply the divisions by what
// their members' values lack, as long as the largest measure's divisions
// stay far within an int.
int TMusicXMLWriter::FindDivisionsPerTick()
{
    constexpr long long MaxFactor = 2000;
    long long factor = 1;
    for (const TCvPart* part : Piece->Parts())
        for (const TCvMeasure* m : part->Measures()) {
            const TCvTupletIndex tuplets(m->Items());
            for (const TCvItem* item : m->Items()) {
                if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
                const TCvItem* t = tuplets.Find(KeyOf(item), Start(item));
                if (!t) continue;
                Tuplet = static_cast<const TCvMark*>(t);
                const long long n = Tuplet->GetU8(MarkBlock::Value);
                const long long nominal = 3LL * Notated(item) * NormalNotes(item);
                Tuplet = nullptr;
                if (n <= 0 || nominal <= 0) continue;
                const long long need = n / std::gcd(n, nominal);
                const long long wanted = std::lcm(factor, need);
                if (wanted <= MaxFactor) factor = wanted;
            }
        }
    return static_cast<int>(3 * factor);
}

int TMusicXMLWriter::DurationOf(const TCvItem* Item, bool Grace)
{
    const bool note = Item->Kind() == ikNote;
    const int display = Item->GetU16(note ? NoteBlock::Length : PauseBlock::Length);
    const int real = Item->GetU16(note ? NoteBlock::Duration : PauseBlock::Duration);
    const int position = Start(Item);
    Tuplet = nullptr;
    EndTicks = position + real;
    if (Grace) return Divisions(real);
    if (Measure)
        if (const TCvItem* t = MeasureTuplets.Find(KeyOf(Item), position)) Tuplet = static_cast<const TCvMark*>(t);
    // A member of a tuplet lasts its notated value in the tuplet's ratio, which
    // the divisions hold exactly where its ticks cannot.
    if (Tuplet) {
        const int n = Tuplet->GetU8(MarkBlock::Value);
        const long long nominal = static_cast<long long>(Divisions(Notated(Item))) * NormalNotes(Item);
        if (n > 0 && nominal % n == 0) return static_cast<int>(nominal / n);
    }
    // The duration is the way from the start to the end in divisions, so that
    // durations add up to the positions; what reaches past the measure's end
    // is cut there, what starts beyond it (a measure fuller than its time
    // signature) keeps its own length.
    const int length = ColumnLength();
    if (position < length && position + (note ? real : display) > length) EndTicks = length;
    return Divisions(EndTicks) - Divisions(position);
}

// The time of the next note or rest (in ticks), reached from where the voice
// stands by a forward over a gap or a backup over an overlap. The document's
// divisions round odd ticks, so the comparison is made in ticks.
void TMusicXMLWriter::MoveTo(int Start, int Key)
{
    CursorKey = Key;
    const int target = Divisions(Start);
    if (Start > CursorTicks && target > Cursor) {
        Line(Tag(xnForward), 3);
        Line(Element(xnDuration, std::to_string(target - Cursor)), 4);
        Line(VoiceLines(Key), 0);
        Line(End(xnForward), 3);
        Cursor = target;
    } else if (Start < CursorTicks && target < Cursor) {
        Line(Tag(xnBackup), 3);
        Line(Element(xnDuration, std::to_string(Cursor - target)), 4);
        Line(End(xnBackup), 3);
        Cursor = target;
    }
    CursorTicks = Start;
}

// The voice and staff lines of an item (without the final line end).
std::string TMusicXMLWriter::VoiceLines(int Key) const
{
    const TCvStaff* staff = Part->GetStaff(Key / 16);
    const TCvVoice* voice = staff ? staff->GetVoice(Key & 15) : nullptr;
    std::string text = "\t\t\t\t" + Element(xnVoice, std::to_string((voice ? voice->Number : 0) + 1));
    if (Part->StaffCount() >= 2) text += "\r\n\t\t\t\t" + Element(xnStaff, std::to_string(Key / 16 + 1));
    return text;
}

// Notes, rests, grace notes ----------------------------------------------------------

void TMusicXMLWriter::WriteNote(TCvNote* Note, int Key)
{
    const int position = Start(Note);
    CloseWedges(Key, position);
    const bool chord = (Note->GetU8(NoteBlock::Flags) & nfChord) && PrevChordNote && Start(PrevChordNote) == position;
    if (!chord) MoveTo(position, Key);
    Line(Tag(xnNote), 3);
    WriteNoteBody(Note, Key, position, false);
    Line(End(xnNote), 3);
    if (!chord) {
        Cursor += DurationOf(Note, false);
        CursorTicks = EndTicks;
    }
}

void TMusicXMLWriter::WriteRest(TCvItem* Rest, int Key)
{
    const int position = Start(Rest);
    CloseWedges(Key, position);
    Notations.clear();
    MoveTo(position, Key);
    const int d = DurationOf(Rest, false);
    const int display = Rest->GetU16(PauseBlock::Length), real = Rest->GetU16(PauseBlock::Duration);
    if (Rest->GetU8(PauseBlock::Flags) & 0x80) {
        Line(Tag(xnForward), 3);
        Line(Element(xnDuration, std::to_string(d)), 4);
        CloseLigas(Key, position);
        Line(VoiceLines(Key), 0);
        WriteStopNotations();
        Line(End(xnForward), 3);
    } else {
        Line(Tag(xnNote), 3);
        // A rest at a place of its own gives it as a step and octave in its clef.
        const TCvStaff* staff = Part->GetStaff(Key / 16);
        const bool whole = RestDrawnWhole(*Rest, ColumnLength(), MeasureIndex == 0 && Piece->Pickup() >= 256);
        const int diatonic = staff && !staff->Tablature()
            ? RestDiatonicAt(Score, staff, ClefAt(Key / 16, position), Rest->GetI16(PauseBlock::Offset), whole)
            : -1;
        if (diatonic >= 0) {
            Line(Tag(xnRest), 4);
            Line(Element(xnDisplayStep, std::string(1, StepLetters[diatonic % 7])), 5);
            Line(Element(xnDisplayOctave, std::to_string(diatonic / 7 - 1)), 5);
            Line(End(xnRest), 4);
        } else {
            Line("<" + std::string(MusicXMLNames[xnRest]) + "/>", 4);
        }
        Line(Element(xnDuration, std::to_string(d)), 4);
        CloseLigas(Key, position);
        const TCvVoice* voice = staff ? staff->GetVoice(Key & 15) : nullptr;
        Line(Element(xnVoice, std::to_string((voice ? voice->Number : 0) + 1)), 4);
        if (const char* type = NoteTypeName(display)) Line(Element(xnType, type), 4);
        WriteDots(static_cast<const TCvPause*>(Rest)->Items());
        WriteTimeModification(Rest);
        if (Part->StaffCount() >= 2) Line(Element(xnStaff, std::to_string(Key / 16 + 1)), 4);
        WriteStopNotations();
        // A fermata over the rest: a general pause.
        for (const TCvItem* item : Measure->Items())
            if (item->Kind() == ikFermata && KeyOf(item) == Key && Start(item) == position) {
                Line(Tag(xnNotations), 4);
                Line(item->GetU8(MarkBlock::Value) == 1 ? R"(<fermata type="inverted"/>)"
                                                        : R"(<fermata type="upright"/>)",
                     5);
                Line(End(xnNotations), 4);
            }
        WriteLyrics(position, Key);
        Line(End(xnNote), 3);
    }
    if (position < ColumnLength() && position + real > ColumnLength()) {
        Cursor = Divisions(ColumnLength());
        CursorTicks = ColumnLength();
    } else {
        Cursor += d;
        CursorTicks = position + real;
    }
}

void TMusicXMLWriter::WriteGraceGroup(TCvItem* Group)
{
    auto* group = static_cast<TCvVorschlag*>(Group);
    const std::vector<TCvItem*> notes = group->Notes();
    for (TCvItem* grace : notes) {
        if (grace->Kind() != ikNote) continue;
        Line(Tag(xnNote), 3);
        Line("<" + std::string(MusicXMLNames[xnGrace]) + "/>", 4);
        WriteNoteBody(static_cast<TCvNote*>(grace), KeyOf(Group), Start(Group), true);
        Line(End(xnNote), 3);
    }
}

void TMusicXMLWriter::WriteNoteBody(TCvNote* Note, int Key, int Position, bool Grace)
{
    bool chordMember = false; // a note after the first of its chord
    if (Note->GetU8(NoteBlock::Flags) & nfChord) {
        chordMember = PrevChordNote && Start(PrevChordNote) == Start(Note);
        if (chordMember) Line("<" + std::string(MusicXMLNames[xnChord]) + "/>", 4);
        PrevChordNote = Note;
    } else {
        PrevChordNote = nullptr;
    }
    // Octaves 0..9 are what the format holds. The notes the drum map places
    // stand where they are drawn: unpitched, by their display step and
    // octave, and play their drum's instrument; other notes, also those of a
    // percussion staff, sound their pitch, under an octave line at the octave
    // they sound.
    const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
    const std::string step(1, StepLetters[(pitch & 0x0F) % 7]);
    // A pitch beyond them is refused, not moved by octaves without a word; a
    // drum's place on the staff is kept within them, its instrument keeps its key.
    const auto drumKey = DrumKeys.find(Note);
    const bool drum = drumKey != DrumKeys.end();
    const int written = pitch / 16 - 1 + (drum ? 0 : OctavesAt(Key, Position));
    if (!drum && (written < 0 || written > 9)) {
        const TCvMeasure* at = Note->GetMeasure();
        throw ScoreMessages::Error(ScoreMessages::smMusicXMLPitchRange,
                                   {Text::AnsiToUtf8(Part->Name()), std::to_string(at ? at->Index + 1 : 0)});
    }
    const std::string octave = std::to_string(std::clamp(written, 0, 9));
    if (drum) {
        Line(Tag(xnUnpitched), 4);
        Line(Element(xnDisplayStep, step), 5);
        Line(Element(xnDisplayOctave, octave), 5);
        Line(End(xnUnpitched), 4);
    } else {
        Line(Tag(xnPitch), 4);
        Line(Element(xnStep, step), 5);
        const auto alter = Alterations.find(Note);
        if (alter != Alterations.end() && alter->second != 0) Line(Element(xnAlter, std::to_string(alter->second)), 5);
        Line(Element(xnOctave, octave), 5);
        Line(End(xnPitch), 4);
    }
    // Grace notes take no time: MusicXML gives them no duration.
    const int d = DurationOf(Note, Grace);
    if (!Grace) Line(Element(xnDuration, std::to_string(d)), 4);

    Notations.clear();
    for (TCvItem* item : Note->Items()) {
        if (!IsLiga(item)) continue;
        auto* liga = static_cast<TCvLiga*>(item);
        int number = 0;
        for (bool used = true; used; ++number) {
            used = false;
            for (const TOpenSpanner& open : OpenSpanners)
                if (IsLiga(open.Item) && !IsTie(open.Item)) {
                    const TLigaState& state = Ligas[static_cast<const TCvLiga*>(open.Item)];
                    used = used || (state.Started && state.Number == number);
                }
            if (!used) break;
        }
        Ligas[liga].Number = number;
        Notations.push_back(liga);
        if (IsTie(liga)) Line("<" + std::string(MusicXMLNames[xnTie]) + " type=\"start\"/>", 4);
        OpenSpanner(liga);
        Ligas[liga].Started = true;
    }
    if (!Grace) CloseLigas(Key, Position);

    if (drum)
        Line(Open(xnInstrument) + " " + MusicXMLNames[xnId] + "=\"P" + std::to_string(PartNumber) + "-D" +
                 std::to_string(drumKey->second) + "\"/>",
             4);
    const TCvStaff* staff = Part->GetStaff(Key / 16);
    const TCvVoice* voice = staff ? staff->GetVoice(Key & 15) : nullptr;
    Line(Element(xnVoice, std::to_string((voice ? voice->Number : 0) + 1)), 4);
    const int display = Note->GetU16(NoteBlock::Length);
    if (const char* type = NoteTypeName(display)) Line(Element(xnType, type), 4);
    WriteDots(Note->Items());
    WriteAccidental(Note);
    if (!Grace) WriteTimeModification(Note);
    Line(Element(xnStem, (Note->GetU8(NoteBlock::Flags) & nfStemDown) ? "down" : "up"), 4);
    if (Part->StaffCount() >= 2) Line(Element(xnStaff, std::to_string(Key / 16 + 1)), 4);
    WriteBeams(Note);

    bool notations = false;
    if (!Notations.empty()) {
        Line(Tag(xnNotations), 4);
        notations = true;
        for (const TCvLiga* liga : Notations) {
            const TLigaState& state = Ligas[liga];
            const std::string number = std::to_string(state.Number + 1);
            if (IsTie(liga) && state.Started)
                Line((liga->GetU8(LigaBlock::Flags) & 1) ? R"(<tied type="start"/>)"
                                                         : R"(<tied type="start" orientation="over"/>)",
                     5);
            else if (IsTie(liga))
                Line(R"(<tied type="stop"/>)", 5);
            else if (state.Started)
                Line(
                    R"(<slur type="start" number=")" + number +
                        ((liga->GetU8(LigaBlock::Flags) & 1) ? R"(" placement="below"/>)" : R"(" placement="above"/>)"),
                    5);
            else
                Line(R"(<slur type="stop" number=")" + number + "\"/>", 5);
        }
    }
    // The articulations of the chord, written once with its first note.
    if (!Grace && Measure && !chordMember) {
        bool articulations = false;
        for (const TCvItem* item : ItemsAt(Position)) {
            const uint8_t kind = item->Kind();
            if ((kind != ikAccent && kind != ikStaccato && kind != ikTenuto && kind != ikBreath) ||
                KeyOf(item) != Key || Start(item) != Position)
                continue;
            const int value = item->GetU8(MarkBlock::Value);
            // The side the mark was placed on, where it keeps one.
            const uint8_t flags = item->GetU8(MarkBlock::Flags);
            const std::string side = (flags & mfPlacedAbove) ? R"( placement="above")"
                : (flags & mfPlacedBelow)                    ? R"( placement="below")"
                                                             : "";
            std::string mark;
            if (kind == ikStaccato)
                mark = "<staccato" + side + "/>";
            else if (kind == ikBreath)
                mark = "<breath-mark/>";
            else if (kind == ikTenuto)
                mark = "<tenuto" + side + "/>";
            else if (value == 0)
                mark = "<accent" + side + "/>";
            else if (value == 1 || value == 3)
                mark = value == 1 ? R"(<strong-accent placement="above"/>)" : R"(<strong-accent placement="below"/>)";
            else if (value >= 20 && value <= 23) // a tenuto or an accent with a wedge
                mark = std::string(value < 22 ? "<tenuto/>" : "<accent/>") +
                    (value % 2 ? R"(<staccatissimo placement="below"/>)" : R"(<staccatissimo placement="above"/>)");
            else
                continue;
            if (!notations) Line(Tag(xnNotations), 4);
            notations = true;
            if (!articulations) Line(Tag(xnArticulations), 5);
            articulations = true;
            Line(mark, 6);
        }
        if (articulations) Line(End(xnArticulations), 5);
    }
    if (!Grace && Measure && !chordMember) WriteNoteMarks(Note, Key, Position, notations);
    if (notations) Line(End(xnNotations), 4);
    if (!Grace) WriteLyrics(Position, Key);
}

void TMusicXMLWriter::WriteNoteMarks(const TCvNote* Note, int Key, int Position, bool& Notations)
{
    auto open = [&] {
        if (!Notations) Line(Tag(xnNotations), 4);
        Notations = true;
    };
    std::vector<std::string> ornaments, technical, after;
    // Wavy lines that end under the note stop at it.
    const int end = Position + std::max<int>(Note->GetU16(NoteBlock::Duration), 1);
    for (auto it = OpenTrills.begin(); it != OpenTrills.end();) {
        if (it->Key == Key && (it->Measure < MeasureIndex || (it->Measure == MeasureIndex && it->End < end))) {
            ornaments.push_back(R"(<wavy-line type="stop" number=")" + std::to_string(it->Number) + "\"/>");
            it = OpenTrills.erase(it);
        } else {
            ++it;
        }
    }
    for (const TCvItem* item : ItemsAt(Position)) {
        const uint8_t kind = item->Kind();
        if (KeyOf(item) != Key || Start(item) != Position) continue;
        const int value = item->GetU8(MarkBlock::Value);
        switch (kind) {
        case ikTrill: {
            static const char* const accidentals[] = {"flat", "sharp", "natural"};
            ornaments.push_back("<trill-mark/>");
            if (value >= 2 && value <= 4)
                ornaments.push_back(std::string("<accidental-mark>") + accidentals[value - 2] + "</accidental-mark>");
            const int length = item->GetU16(MarkBlock::Length);
            if (length == 0) break;
            // The line's end, counted on through the measures after this one.
            int m = MeasureIndex, at = Position + length;
            while (m + 1 < static_cast<int>(Lengths.size()) && at >= Lengths[static_cast<size_t>(m)] &&
                   Lengths[static_cast<size_t>(m)] > 0)
                at -= Lengths[static_cast<size_t>(m++)];
            int number = 1;
            for (bool used = true; used;) {
                used = false;
                for (const TOpenTrill& t : OpenTrills) used = used || t.Number == number;
                if (used) ++number;
            }
            ornaments.push_back(R"(<wavy-line type="start" number=")" + std::to_string(number) + "\"/>");
            OpenTrills.push_back({number, Key, m, at});
            break;
        }
        case ikTurn:
            ornaments.push_back(value == 1 ? "<inverted-turn/>" : value == 2 ? R"(<turn slash="yes"/>)" : "<turn/>");
            break;
        case ikMordent:
            ornaments.push_back(std::string(value % 2 ? "<inverted-mordent" : "<mordent") +
                                (value >= 2 ? R"( long="yes"/>)" : "/>"));
            break;
        case ikTremolo:
            if (!(item->GetU8(MarkBlock::Flags) & 0x10) && item->GetU16(MarkBlock::Length) >= 1)
                ornaments.push_back(R"(<tremolo type="single">)" +
                                    std::to_string(std::min<int>(item->GetU16(MarkBlock::Length), 8)) + "</tremolo>");
            break;
        case ikFingering:
            if (value <= 5) technical.push_back("<fingering>" + std::to_string(value) + "</fingering>");
            break;
        case ikFermata:
            // Sub-kind 0 is the fermata drawn above the note, 1 the one drawn below.
            after.push_back(value == 1 ? R"(<fermata type="inverted"/>)" : R"(<fermata type="upright"/>)");
            break;
        case ikArpeggio: after.push_back("<arpeggiate/>"); break;
        case ikChordBracket: after.push_back("<non-arpeggiate type=\"bottom\"/>"); break;
        default: break;
        }
    }
    auto group = [&](const std::vector<std::string>& Marks, TMusicXMLName Name) {
        if (Marks.empty()) return;
        open();
        Line(Tag(Name), 5);
        for (const std::string& mark : Marks) Line(mark, 6);
        Line(End(Name), 5);
    };
    group(ornaments, xnOrnaments);
    group(technical, xnTechnical);
    for (const std::string& mark : after) {
        open();
        Line(mark, 5);
    }
}

// MusicXML writes a double dot as two dot elements.
void TMusicXMLWriter::WriteDots(const std::vector<TCvItem*>& Attached)
{
    for (const TCvItem* item : Attached)
        if (item->Kind() == ikDots)
            for (int k = item->GetU16(MarkBlock::Length) == 0 ? 1 : 2; k > 0; --k)
                Line("<" + std::string(MusicXMLNames[xnDot]) + "/>", 4);
}

// The accidental the page shows beside the note (the last one, as the layout
// takes it), in its parentheses when it has brackets.
void TMusicXMLWriter::WriteAccidental(const TCvNote* Note)
{
    static const char* const names[7] = {"flat",    "flat-flat",    "sharp",        "double-sharp",
                                         "natural", "natural-flat", "natural-sharp"};
    const TCvItem* shown = nullptr;
    for (const TCvItem* item : Note->Items())
        if (item->Kind() == ikAccidental && item->GetU8(MarkBlock::Value) < 7) shown = item;
    if (!shown || DrumKeys.count(Note)) return;
    const bool brackets = (shown->GetU8(MarkBlock::Flags) & 0x0C) != 0;
    Line(Open(xnAccidental) + (brackets ? R"( parentheses="yes">)" : ">") + names[shown->GetU8(MarkBlock::Value)] +
             End(xnAccidental),
         4);
}

void TMusicXMLWriter::WriteBeams(const TCvNote* Note)
{
    if (Note->GetU16(NoteBlock::Length) > 64) {
        OpenBeams.fill(false);
        return;
    }
    const uint8_t beam = Note->GetU8(NoteBlock::Beam);
    const int levels = ((beam >> 4) & 7) + 1;
    for (int l = 1; l <= levels; ++l) {
        bool& open = OpenBeams[static_cast<size_t>(l - 1)];
        const std::string head = "<" + std::string(MusicXMLNames[xnBeam]) + " number=\"" + std::to_string(l) + "\">";
        if ((beam & 3) == 1) {
            Line(head + (open ? "continue" : "begin") + End(xnBeam), 4);
            open = true;
        } else if (open) {
            Line(head + "end" + End(xnBeam), 4);
            open = false;
        }
    }
}

// The syllables at a note or rest of a voice: those of the voice, and those
// whose own voice has no note or rest there.
void TMusicXMLWriter::WriteLyrics(int Position, int Key)
{
    if (!Measure) return;
    auto voiceHasItemThere = [&](int LyricKey) { return NotesAndRestsAt.count(VoiceTime(LyricKey, Position)) > 0; };
    for (const TCvItem* item : ItemsAt(Position, true)) {
        if (item->Kind() != ikLyric || Start(item) != Position || WrittenLyrics.count(item)) continue;
        if (KeyOf(item) != Key && voiceHasItemThere(KeyOf(item))) continue;
        const auto& lines = static_cast<const TCvLyric*>(item)->Lines();
        if (BlankSyllable(*item)) continue;
        // Verses beyond the twentieth are written as the twentieth; the score keeps its own.
        const int line = std::min<int>(item->GetU8(LyricBlock::Line), MaxLyricLine);
        Line("<" + std::string(MusicXMLNames[xnLyric]) + " number=\"" + std::to_string(line + 1) + "\">", 4);
        // A syllable continues a word when a hyphen joins it to the one before.
        const auto link = LyricLinks.find(item);
        const bool linked = link != LyricLinks.end() && link->second;
        const auto joined = LyricJoined.find(item);
        const bool continues = joined != LyricJoined.end() ? joined->second : (item->GetU8(LyricBlock::Byte3) & 1) != 0;
        const char* syllabic = linked ? (continues ? "middle" : "begin") : (continues ? "end" : "single");
        Line(Element(xnSyllabic, syllabic), 5);
        // The lines of a syllable are the texts an elision joins.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) Line("<elision/>", 5);
            Line(Element(xnText, XmlText(lines[i])), 5);
        }
        Line(End(xnLyric), 4);
        WrittenLyrics.insert(item);
    }
}

void TMusicXMLWriter::IndexMeasure()
{
    MeasureItemsAt.clear();
    MeasureLyricsAt.clear();
    NotesAndRestsAt.clear();
    MeasureTuplets = TCvTupletIndex(Measure ? Measure->Items() : std::vector<TCvItem*>{});
    if (!Measure) return;
    for (const TCvItem* item : Measure->Items()) {
        const int time = Start(item);
        MeasureItemsAt[time].push_back(item);
        if (item->Kind() == ikLyric) MeasureLyricsAt[time].push_back(item);
        if (item->Kind() == ikNote || item->Kind() == ikPause) NotesAndRestsAt.insert(VoiceTime(KeyOf(item), time));
    }
}

const std::vector<const TCvItem*>& TMusicXMLWriter::ItemsAt(int Position, bool Lyrics) const
{
    static const std::vector<const TCvItem*> none;
    const auto& map = Lyrics ? MeasureLyricsAt : MeasureItemsAt;
    const auto found = map.find(Position);
    return found == map.end() ? none : found->second;
}

// The ratio of a note or rest of the tuplet in hand: actual notes in the time
// of normal notes, worked out from what it lasts against its notated value,
// so that the ratio holds also where the tuplet mark can only approximate it.
// The normal type is the mark's unit where that differs from the notated one.
// The notated value of a note or rest with its dots, in ticks.
int TMusicXMLWriter::Notated(const TCvItem* Item) const
{
    const bool note = Item->Kind() == ikNote;
    const int display = Item->GetU16(note ? NoteBlock::Length : PauseBlock::Length);
    int notated = display;
    if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(Item))
        for (const TCvItem* dot : owner->Items())
            if (dot->Kind() == ikDots)
                notated = display + display / 2 + (dot->GetU16(MarkBlock::Length) ? display / 4 : 0);
    return notated;
}

// The normal notes of the tuplet in hand for an item: what it lasts against
// its notated value, in the tuplet's count.
int TMusicXMLWriter::NormalNotes(const TCvItem* Item) const
{
    const int n = Tuplet->GetU8(MarkBlock::Value);
    const int real = Item->GetU16(Item->Kind() == ikNote ? NoteBlock::Duration : PauseBlock::Duration);
    const int notated = Notated(Item);
    return notated > 0 ? std::max(1, static_cast<int>((2LL * real * n + notated) / (2LL * notated))) : 1;
}

void TMusicXMLWriter::WriteTimeModification(const TCvItem* Item)
{
    if (!Tuplet) return;
    const int n = Tuplet->GetU8(MarkBlock::Value);
    const int display = Item->GetU16(Item->Kind() == ikNote ? NoteBlock::Length : PauseBlock::Length);
    const int normal = NormalNotes(Item);
    const int unit = Tuplet->GetU16(MarkBlock::Length);
    const bool unitType =
        unit != display && NoteTypeName(unit) && CvRoutins::TupletSpan(static_cast<uint8_t>(n), 1) == normal;
    Line(Tag(xnTimeModification), 4);
    Line(Element(xnActualNotes, std::to_string(n)), 5);
    Line(Element(xnNormalNotes, std::to_string(normal)), 5);
    if (unitType) Line(Element(xnNormalType, NoteTypeName(unit)), 5);
    Line(End(xnTimeModification), 4);
}

// Spanners -----------------------------------------------------------------------------

void TMusicXMLWriter::OpenSpanner(TCvItem* Item)
{
    int end;
    if (IsLiga(Item)) {
        const TCvItem* owner = Item->Owner() ? Item->Owner()->AsItem() : nullptr;
        end = (owner ? Start(owner) : 0) + Item->GetU16(LigaBlock::Extent);
    } else {
        end = Start(Item) + Item->GetU16(MarkBlock::Length);
    }
    size_t m = static_cast<size_t>(MeasureIndex);
    while (m + 1 < Lengths.size() && end >= Lengths[m]) {
        end -= Lengths[m];
        ++m;
    }
    OpenSpanners.push_back({static_cast<int>(m), end, Item});
}

// A spanner ends at the first note at or after its end, also in a later measure.
bool TMusicXMLWriter::Reached(const TOpenSpanner& Open, int Position) const
{
    return MeasureIndex > Open.Measure || (MeasureIndex == Open.Measure && Position >= Open.End);
}

void TMusicXMLWriter::CloseLigas(int Key, int Position)
{
    for (size_t i = OpenSpanners.size(); i-- > 0;) {
        const TOpenSpanner open = OpenSpanners[i];
        if (!IsLiga(open.Item) || open.Item->GetU8(LigaBlock::EndVoiceKey) / 16 != Key / 16) continue;
        if (!Reached(open, Position)) continue;
        auto* liga = static_cast<TCvLiga*>(open.Item);
        if (IsTie(liga)) Line("<" + std::string(MusicXMLNames[xnTie]) + " type=\"stop\"/>", 4);
        Notations.push_back(liga);
        Ligas[liga].Started = false;
        OpenSpanners.erase(OpenSpanners.begin() + static_cast<long>(i));
    }
}

void TMusicXMLWriter::CloseWedges(int Key, int Position)
{
    for (size_t i = OpenSpanners.size(); i-- > 0;) {
        const TOpenSpanner open = OpenSpanners[i];
        if (open.Item->Kind() != ikDynamic || KeyOf(open.Item) / 16 != Key / 16) continue;
        if (!Reached(open, Position)) continue;
        Line(Tag(xnDirection), 3);
        Line(Tag(xnDirectionType), 4);
        Line(R"(<wedge type="stop" spread="15"/>)", 5);
        Line(End(xnDirectionType), 4);
        Line(End(xnDirection), 3);
        OpenSpanners.erase(OpenSpanners.begin() + static_cast<long>(i));
    }
}

// Octave lines -------------------------------------------------------------------------

void TMusicXMLWriter::FindOctaveLines()
{
    OctaveLines.clear();
    static constexpr int Octaves[4] = {1, -1, 2, -2}; // 8va, 8vb, 15ma, 15mb
    for (const TCvMeasure* m : Part->Measures()) {
        if (m->Index < 0 || static_cast<size_t>(m->Index) >= MeasureStarts.size()) continue;
        for (const TCvItem* item : m->Items()) {
            const int value = item->GetU8(MarkBlock::Value);
            // A line over nothing shifts nothing.
            if (item->Kind() != ikOctaveLine || value >= 4 || item->GetU16(MarkBlock::Length) == 0 ||
                KeyOf(item) / 16 >= Part->StaffCount())
                continue;
            TOctaveLine line;
            line.Staff = KeyOf(item) / 16;
            line.Key = KeyOf(item);
            line.Octaves = Octaves[value];
            line.Size = value < 2 ? 8 : 15;
            line.FromMeasure = m->Index;
            line.From = Start(item);
            line.Start = MeasureStarts[static_cast<size_t>(m->Index)] + line.From;
            line.End = line.Start + item->GetU16(MarkBlock::Length);
            // Where it ends, counted on through the measures after this one; a
            // line past the last measure ends with it.
            size_t to = static_cast<size_t>(m->Index);
            int end = line.From + item->GetU16(MarkBlock::Length);
            while (to + 1 < Lengths.size() && end > Lengths[to]) end -= Lengths[to++];
            line.ToMeasure = static_cast<int>(to);
            line.To = std::min(end, Lengths[to]);
            OctaveLines.push_back(line);
        }
    }
}

// A note sounds shifted by every line of its staff in force where it starts
// (in a measure of all voices as one, by the lines of the first staff), and
// MusicXML gives it at that pitch.
int TMusicXMLWriter::OctavesAt(int Key, int Position) const
{
    if (OctaveLines.empty() || !Measure || static_cast<size_t>(MeasureIndex) >= MeasureStarts.size()) return 0;
    const bool allVoices = (Measure->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices) != 0;
    const int staff = allVoices ? 0 : Key / 16;
    const long long at = MeasureStarts[static_cast<size_t>(MeasureIndex)] + Position;
    int octaves = 0;
    for (const TOctaveLine& line : OctaveLines)
        if (line.Staff == staff && at >= line.Start && at < line.End) octaves += line.Octaves;
    return octaves;
}

// Which notes a line shifts is said by the notes that start from its start
// to its stop: each is written where the first note or rest of its staff at
// or after its time starts (the measure's end without one), so that a voice
// reaches it without passing over its own notes.
void TMusicXMLWriter::FindOctaveEvents()
{
    OctaveEvents.clear();
    for (size_t i = 0; i < OctaveLines.size(); ++i) {
        const TOctaveLine& line = OctaveLines[i];
        if (line.FromMeasure == MeasureIndex) OctaveEvents.push_back({0, line.From, false, false, i});
        if (line.ToMeasure == MeasureIndex) OctaveEvents.push_back({0, line.To, true, false, i});
    }
    if (OctaveEvents.empty()) return;
    for (TOctaveEvent& e : OctaveEvents) {
        e.At = ColumnLength();
        if (Measure)
            for (const TCvItem* item : Measure->Items()) {
                const uint8_t kind = item->Kind();
                const int time = Start(item);
                if ((kind == ikNote || kind == ikPause || kind == ikGraceGroup) &&
                    KeyOf(item) / 16 == OctaveLines[e.Line].Staff && time >= e.Time && time < e.At)
                    e.At = time;
            }
    }
    std::stable_sort(OctaveEvents.begin(), OctaveEvents.end(), [](const TOctaveEvent& A, const TOctaveEvent& B) {
        if (A.At != B.At) return A.At < B.At;
        if (A.Time != B.Time) return A.Time < B.Time;
        return A.Stop && !B.Stop;
    });
}

// Notes an octave up are written an octave down from their pitch, so an 8va
// line shifts down.
void TMusicXMLWriter::WriteOctaveEvents(int Staff, int Time, int Key)
{
    for (TOctaveEvent& e : OctaveEvents) {
        TOctaveLine& line = OctaveLines[e.Line];
        if (e.Written || line.Staff != Staff || (Time != INT_MAX && e.At != Time)) continue;
        // A stop waits for its start.
        if (e.Stop && !line.Open) continue;
        e.Written = true;
        std::string type;
        if (e.Stop) {
            type = "stop";
            line.Open = false;
        } else {
            type = line.Octaves > 0 ? "down" : "up";
            line.Number = 1;
            for (bool used = true; used;) {
                used = false;
                for (const TOctaveLine& other : OctaveLines) used = used || (other.Open && other.Number == line.Number);
                if (used) ++line.Number;
            }
            line.Open = true;
        }
        MoveTo(e.At, Key);
        Line(Open(xnDirection) + (line.Octaves > 0 ? R"( placement="above">)" : R"( placement="below">)"), 3);
        Line(Tag(xnDirectionType), 4);
        Line(Open(xnOctaveShift) + " type=\"" + type + "\" size=\"" + std::to_string(line.Size) + "\" number=\"" +
                 std::to_string(line.Number) + "\"/>",
             5);
        Line(End(xnDirectionType), 4);
        if (Part->StaffCount() >= 2) Line(Element(xnStaff, std::to_string(line.Staff + 1)), 4);
        Line(End(xnDirection), 3);
    }
}

void TMusicXMLWriter::WriteStopNotations()
{
    if (Notations.empty()) return;
    Line(Tag(xnNotations), 4);
    for (const TCvLiga* liga : Notations) {
        const TLigaState& state = Ligas[liga];
        if (state.Started) continue;
        if (IsTie(liga))
            Line(R"(<tied type="stop"/>)", 5);
        else
            Line(R"(<slur type="stop" number=")" + std::to_string(state.Number + 1) + "\"/>", 5);
    }
    Line(End(xnNotations), 4);
}

// Chord symbols and directions ---------------------------------------------------------

void TMusicXMLWriter::WriteHarmony(const TCvItem* Item)
{
    const auto* chord = static_cast<const TCvChord*>(Item);
    const std::vector<uint8_t>& data = chord->Data();
    Line(Tag(xnHarmony), 3);
    Line(Tag(xnRoot), 4);
    const size_t a = data.size() > 0 ? data[0] : 0, b = data.size() > 1 ? data[1] : 0;
    auto stepAndAlter = [&](uint8_t byte, TMusicXMLName step, TMusicXMLName alter) {
        Line(Element(step, std::string(1, StepLetters[(byte & 0x0F) % 7])), 5);
        if ((byte >> 4) == 1)
            Line(Element(alter, "1"), 5);
        else if ((byte >> 4) == 2)
            Line(Element(alter, "-1"), 5);
    };
    const bool chordThere = a != 0 && data.size() >= 3;
    // No chord ("N.C.") still has a root, as MusicXML wants one.
    stepAndAlter(chordThere ? data[2] : 0, xnRootStep, xnRootAlter);
    Line(End(xnRoot), 4);
    const THarmonyKind kind = HarmonyKindOf(data);
    // No chord is "N.C." unless it shows a text of its own.
    const std::vector<TCvChordRecord>& shown = chord->Records();
    const std::string text = chordThere               ? QualityText(data, shown)
        : shown.size() == 1 && !shown[0].Text.empty() ? shown[0].Text
                                                      : std::string("N.C.");
    // A quality named by a text of its own that its kind does not give is "other".
    const bool other = chordThere && !text.empty() && HarmonyItems(kind.Kind, kind.Degrees).Named;
    Line("<" + std::string(MusicXMLNames[xnKind]) +
             (text.empty() ? std::string(">") : " text=\"" + XmlText(Text::AnsiToUtf8(text)) + "\">") +
             (other ? std::string("other") : kind.Kind) + End(xnKind),
         4);
    if (chordThere && b > 0 && 2 + a < data.size()) {
        Line(Tag(xnBass), 4);
        stepAndAlter(data[2 + a], xnBassStep, xnBassAlter);
        Line(End(xnBass), 4);
    }
    for (const THarmonyDegree& degree : kind.Degrees) {
        Line("<degree>", 4);
        Line("<degree-value>" + std::to_string(degree.Value) + "</degree-value>", 5);
        Line("<degree-alter>" + std::to_string(degree.Alter) + "</degree-alter>", 5);
        Line("<degree-type>" + degree.Type + "</degree-type>", 5);
        Line("</degree>", 4);
    }
    // A chord symbol inside a note that has already been written stands back by its offset.
    if (const int back = CvEditor::ItemTime(*Item) - CursorTicks; back < 0)
        Line("<offset>" + std::to_string(Divisions(back)) + "</offset>", 4);
    if (Part->StaffCount() >= 2) Line(Element(xnStaff, std::to_string(KeyOf(Item) / 16 + 1)), 4);
    Line(End(xnHarmony), 3);
}

std::string TMusicXMLWriter::OffsetAttributes(const TCvItem* Item, size_t VerticalAt, size_t HorizontalAt) const
{
    std::string a;
    const int y = Item->GetI16(VerticalAt), x = Item->GetI16(HorizontalAt);
    if (y != 0) a += " relative-y=\"" + std::to_string(y / 8 / 2) + "\"";
    if (x != 0) a += " relative-x=\"" + std::to_string(x / 8 / 2) + "\"";
    return a;
}

void TMusicXMLWriter::OpenDirection(const TCvItem* Item, size_t VerticalAt)
{
    Line(Open(xnDirection) + (Item->GetI16(VerticalAt) < 0 ? R"( placement="above">)" : R"( placement="below">)"), 3);
    Line(Tag(xnDirectionType), 4);
}

void TMusicXMLWriter::WriteWords(const TCvItem* Item)
{
    const auto* words = static_cast<const TCvLyric*>(Item);
    const auto& lines = words->Lines();
    // A tempo term sounds a tempo of its own: the one in force changed by its per cent.
    std::string tempo;
    if (const TCvTermRecord* term = words->Term(); term && term->TermKind == TermKindTempo && term->Value < 100) {
        TempoInForce = TempoInForce / (1.0 - term->Value / 100.0);
        tempo = std::to_string(std::lround(std::clamp(TempoInForce, 1.0, 32767.0)));
    }
    if (lines.empty()) {
        if (!tempo.empty()) Line(Open(xnSound) + " tempo=\"" + tempo + "\"/>", 3);
        return;
    }
    OpenDirection(Item, LyricBlock::OffsetY);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? " " : "") + lines[i];
    // A dynamic written as its letters is a dynamics element again.
    if (tempo.empty() && lines.size() == 1 && Item->GetU8(LyricBlock::FontStyle) == DynamicTextStyle) {
        static const char* const signs[] = {"pppp", "ppppp", "pppppp", "ffff", "fffff", "ffffff", "sfp",
                                            "sfpp", "rf",    "rfz",    "sffz", "n",     "pf",     "sfzp"};
        const std::string& utf8 = text; // the lines are wide strings
        const bool named = std::find(std::begin(signs), std::end(signs), utf8) != std::end(signs);
        Line(Open(xnDynamics) + OffsetAttributes(Item, LyricBlock::OffsetY, LyricBlock::OffsetX) + ">", 5);
        Line(named ? "<" + utf8 + "/>" : "<other-dynamics>" + XmlText(utf8) + "</other-dynamics>", 6);
        Line(End(xnDynamics), 5);
        Line(End(xnDirectionType), 4);
        Line(End(xnDirection), 3);
        return;
    }
    Line(Open(xnWords) + OffsetAttributes(Item, LyricBlock::OffsetY, LyricBlock::OffsetX) + ">" + XmlText(text) +
             End(xnWords),
         5);
    Line(End(xnDirectionType), 4);
    if (!tempo.empty()) {
        Line(Open(xnSound) + " tempo=\"" + tempo + "\"/>", 4);
    } else if (Score.OnGetTerms) {
        std::vector<std::string> terms = lines;
        int value1 = 0, value2 = 0;
        std::string data;
        if (Score.OnGetTerms(&Score, 1, &terms, value1, value2, data))
            Line(Open(xnSound) + " dynamics=\"" + std::to_string(value1) + "\"/>", 4);
        else if (Score.OnGetTerms(&Score, 2, &terms, value1, value2, data))
            Line(Open(xnSound) + " tempo=\"" + std::to_string(value1) + "\"/>", 4);
    }
    Line(End(xnDirection), 3);
}

void TMusicXMLWriter::WriteDynamics(TCvItem* Item)
{
    static const char* const marks[13] = {"<p/>",  "<pp/>",  "<ppp/>", "<mp/>",  "<fp/>", "<mf/>", "<f/>",
                                          "<ff/>", "<fff/>", "<sf/>",  "<esf/>", "<fz/>", "<sfz/>"};
    const int value = Item->GetU8(MarkBlock::Value);
    OpenDirection(Item, MarkBlock::OffsetY);
    const std::string a = OffsetAttributes(Item, MarkBlock::OffsetY, MarkBlock::OffsetX);
    if (value <= 12) {
        Line(Open(xnDynamics) + a + ">", 5);
        Line(marks[value], 6);
        Line(End(xnDynamics), 5);
    } else if (value == DynamicCrescendo || value == DynamicDiminuendo) {
        Line(Open(xnWedge) + (value == DynamicCrescendo ? R"( type="crescendo")" : R"( type="diminuendo")") +
                 " spread=\"0\"" + a + "/>",
             5);
    }
    Line(End(xnDirectionType), 4);
    if (value <= 12) {
        const int velocity = Score.OnGetDinamics ? Score.OnGetDinamics(&Score, ikDynamic, value) : 64;
        Line(Open(xnSound) + " dynamics=\"" + std::to_string(velocity) + "\"/>", 4);
    } else if (value == DynamicCrescendo || value == DynamicDiminuendo) {
        Line(Element(xnStaff, std::to_string(KeyOf(Item) / 16 + 1)), 4);
        OpenSpanner(Item);
    }
    Line(End(xnDirection), 3);
}

void TMusicXMLWriter::WritePedal(const TCvItem* Item)
{
    OpenDirection(Item, MarkBlock::OffsetY);
    Line(Open(xnPedal) + (Item->GetU8(MarkBlock::Value) == 1 ? R"( type="start")" : R"( type="stop")") +
             OffsetAttributes(Item, MarkBlock::OffsetY, MarkBlock::OffsetX) + "/>",
         5);
    Line(End(xnDirectionType), 4);
    Line(End(xnDirection), 3);
}

} // namespace CvExchange
