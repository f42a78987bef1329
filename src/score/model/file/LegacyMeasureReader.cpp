// Older score files: measure records and column records.
#include "score/model/file/LegacyReader.h"

#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Effect.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

constexpr uint8_t MeasureTag = 253;
// A voice key is staff index * 16 + voice, so a voice above 15 would spill into the next staff's
// keys. The readers below cut voice numbers to MaxVoices - 1 for that reason.
constexpr int MaxVoices = 16;
constexpr uint8_t MarkOnStaffSide = 0x10;

// Beam count bits of a note's block byte 17 for the short notated lengths.
uint8_t BeamCountBits(int Length)
{
    // The count sits in the high nibble and grows by one with each halving: 32 gives 1, 4 gives 4.
    // The low bits stay free for the join bit that ReadNote adds.
    switch (Length) {
    case 4: return 0x40;
    case 8: return 0x30;
    case 16: return 0x20;
    case 32: return 0x10;
    default: return 0;
    }
}

// The marks among the other items of older measure records: codes From..To
// become marks of Kind with the value code - From + FirstValue; codes not
// listed become kind 112 with value 0.
struct TOtherMark {
    uint8_t From, To, Kind, FirstValue;
};
// The ranges do not overlap, so their order has no effect. Two rows may lead to the same kind and
// differ in FirstValue, as 198 and 199 do for accents with the values 0 and 3.
constexpr TOtherMark OtherMarks[] = {
    {131, 131, ikArpeggio, 0},     {132, 132, ikTremolo, 0},    {133, 134, ikCornerHook, 0}, {160, 172, ikDynamic, 0},
    {175, 175, ikStringNumber, 0}, {179, 180, ikPedal, 0},      {184, 187, ikTrill, 1},      {188, 191, ikMordent, 0},
    {195, 196, ikFermata, 0},      {198, 198, ikAccent, 0},     {199, 199, ikAccent, 3},     {216, 220, ikFingering, 1},
    {221, 222, ikDynamic, 50},     {223, 224, ikOctaveLine, 0}, {225, 225, ikVibrato, 0},    {226, 227, ikBracket, 0},
    {229, 229, ikMuting, 0},
};

// Code 185 falls in 184..187 and gives a trill with value 185 - 184 + 1 = 2; code 222 gives a
// dynamic with value 51. Both outputs are set on each path, so callers need no defaults for them.
void OtherMarkKind(uint8_t Code, uint8_t& Kind, uint8_t& Sub)
{
    for (const TOtherMark& m : OtherMarks) {
        if (Code >= m.From && Code <= m.To) {
            Kind = m.Kind;
            Sub = static_cast<uint8_t>(Code - m.From + m.FirstValue);
            return;
        }
    }
    Kind = ikCornerHook;
    Sub = 0;
}

// Duration code of a tempo mark's note value in 1/128 whole notes.
uint8_t DurationCode(int Value)
{
    // For the listed powers of two the code is 7 minus the exponent: 32 is 2 to the 5th and gives
    // 2. A value outside the list, such as 12, is passed on unchanged.
    switch (Value) {
    case 2: return 6;
    case 4: return 5;
    case 8: return 4;
    case 16: return 3;
    case 32: return 2;
    case 64: return 1;
    case 128: return 0;
    default: return static_cast<uint8_t>(Value);
    }
}

// The pitch byte holds the octave in its high nibble and the step in its low one: 0x53 is octave
// 5, step 3. The vertical positions computed below rely on this split.
int Octave(const TCvItem& Note) { return Note.GetU8(NoteBlock::Pitch) >> 4; }
int Step(const TCvItem& Note) { return Note.GetU8(NoteBlock::Pitch) & 0x0F; }
int NoteEnd(const TCvItem& Note) { return Note.GetU16(NoteBlock::Position) + Note.GetU16(NoteBlock::Duration); }

} // namespace

// Helpers --------------------------------------------------------------------

void TCvLegacyReader::Insert(TCvMeasure* Measure, TCvItem* Item)
{
    // Negative keys and times are raised to 0 before the search. Callers set the voice key and
    // position first, because the place in the measure is found from them, and they release their
    // unique_ptr into this call.
    const int key = std::max(0, CvEditor::ItemVoiceKey(*Item));
    const int time = std::max(0, CvEditor::ItemTime(*Item));
    Measure->InsertItem(FScore.FindItemInsertIndex(Measure, key, 0, time), Item);
}

void TCvLegacyReader::InsertBeforeCounted(TCvMeasure* Measure, TCvItem* Item, int Position)
{
    // Stops at the first note, rest or slash that starts at or after Position; other kinds are
    // passed over. When there is none, i ends at ItemCount and the item is appended.
    int i = 0;
    for (; i < Measure->ItemCount(); ++i) {
        const TCvItem* q = Measure->GetItem(i);
        if ((q->Kind() == ikNote || q->Kind() == ikPause || q->Kind() == ikSlash) && CvEditor::ItemTime(*q) >= Position)
            break;
    }
    Measure->InsertItem(i, Item);
}

// Grows the staff until the voice number Voice exists: with one voice present and Voice 2, two are
// added. The staff pointer must not be null.
void TCvLegacyReader::AddVoices(TCvStaff* Staff, int Voice)
{
    while (Staff->VoiceCount() <= Voice && Staff->VoiceCount() < MaxVoices) {
        const int before = Staff->VoiceCount();
        auto* added = new TCvVoice(Staff);
        // The count shows whether the staff took the new voice. If it did not, the object still
        // belongs to this method and is deleted, and the return keeps the loop from running
        // forever.
        if (Staff->VoiceCount() == before) {
            delete added;
            return;
        }
    }
}

int TCvLegacyReader::Voices() const { return FStaff ? FStaff->VoiceCount() : 1; }

// Gives the length recorded for a measure of the current part. An index past the recorded ones
// takes the last known length, and a part without records falls back to the length now in force.
int TCvLegacyReader::MeasureLength(int Index) const
{
    const auto it = FLengths.find(FPart);
    if (it == FLengths.end() || it->second.empty()) return FMeasureLength;
    const auto& lengths = it->second;
    return lengths[std::min<size_t>(static_cast<size_t>(Index), lengths.size() - 1)];
}

// Measure records ------------------------------------------------------------

void TCvLegacyReader::ReadMeasure(int Index)
{
    // Taken before the tag, because the stored length counts from the tag byte. A record at 100
    // with length 2 would end at 102, inside its 3-byte head, so the end becomes 103.
    const int64_t start = FStream.GetPosition();
    if (FStream.ReadU8() != MeasureTag) return;
    const int64_t length = FStream.ReadU16();
    // Never back into the record's own head: the next measure would read it again.
    const int64_t end = std::max(start + length, FStream.GetPosition());
    TCvMeasure* measure = FPart->NeedMeasure(Index);
    if (!measure) {
        // Without a measure to fill, the record is passed over whole so that the next one is read
        // from its own start.
        FStream.SetPosition(end);
        return;
    }
    FMeasureIndex = Index;
    FLastNote = nullptr;
    // Notes are listed by staff and measure for ReadSlur, which finds a slur's first note by these
    // indexes. The resize gives measures without notes an empty list, so the measure index stays
    // usable.
    auto& notes = FNotes[FStaff];
    if (notes.size() <= static_cast<size_t>(Index)) notes.resize(static_cast<size_t>(Index) + 1);
    auto& lengths = FLengths[FPart];
    // Gaps are filled with the length in force before this record. The entry for this measure is
    // written again after ReadSigns, which may have changed FMeasureLength.
    if (lengths.size() <= static_cast<size_t>(Index)) lengths.resize(static_cast<size_t>(Index) + 1, FMeasureLength);
    try {
        const int signCount = FStream.ReadU16();
        ReadSigns(measure, Index, signCount);
        lengths[static_cast<size_t>(Index)] = FMeasureLength;
        // These 5 bytes are read just to reach the item count behind them.
        if (FVersion >= 853) {
            FStream.ReadU8();
            FStream.ReadI32();
        }
        // The sections follow a fixed order, and later ones depend on earlier ones: rests look at
        // the voices that notes have added, and tuplets adjust notes and rests already in the
        // measure.
        const int items = FStream.ReadU16();
        for (int i = 0; i < items; ++i) {
            ReadItem(measure);
            if (FVersion >= 816) ReadEffects();
        }
        if (FLayout == 245) {
            const int rests = FStream.ReadU16();
            for (int i = 0; i < rests; ++i) ReadRest(measure);
        }
        const int others = FStream.ReadU16();
        for (int i = 0; i < others; ++i) ReadOther(measure);
    } catch (const std::exception&) {
        // What was read before the failure stays in the measure, and FinishMeasure below still
        // completes it. The jump to the end matters here because a failed read can stop anywhere
        // inside the record.
        FStream.SetPosition(end);
    }
    FinishMeasure(measure);
}

void TCvLegacyReader::ReadSigns(TCvMeasure* Measure, int Index, int SignCount)
{
    // From version 640 on, the clef, key and time records are present whatever SignCount says;
    // before that, the count tells whether a clef, or a clef and a key, follows. Records that
    // yield no mark must still be read, or the items after them would be taken from the wrong
    // bytes.
    const bool current = FVersion >= 640;
    const uint8_t key = static_cast<uint8_t>(FStaffIndex * 16);
    if (current || SignCount >= 1) {
        const TCvLegacyRecord clef = TCvLegacyRecord::Read8(FStream);
        const uint8_t code = clef.U8(0);
        // Code 0 means no clef here. In the newer layout the part's first measure still gets one,
        // with value 1 at position 0.
        if (code != 0 || (current && Measure->Index == 0)) {
            std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(ikClef));
            mark->PutU8(MarkBlock::Value, code ? code : 1);
            const int position = code ? clef.U16(1) : 0;
            mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
            mark->PutU8(MarkBlock::VoiceKey, key);
            InsertBeforeCounted(Measure, mark.release(), position);
        }
    }
    if (current || SignCount >= 2) {
        const TCvLegacyRecord sign = TCvLegacyRecord::Read8(FStream);
        // Just the first staff's record makes a key signature, so further staves do not repeat it.
        // The stored value is shifted by 30: 33 gives 3, and 28 gives -2, kept as the byte 254.
        if (FStaffIndex == 0 && sign.U8(0) != 0) {
            std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(ikKeySignature));
            mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(sign.U8(0) - 30));
            Measure->InsertItem(0, mark.release());
        }
    }
    if (current) {
        const TCvLegacyRecord time = TCvLegacyRecord::Read8(FStream);
        // The high byte is the numerator and the low byte the denominator: 0x0304 gives 3 and 4,
        // hence a measure of 3 * WholeNote / 4 and a beat of WholeNote / 4.
        const uint16_t word = time.U16(2);
        const int num = word >> 8, den = word & 0xFF;
        // A signature with a zero part is no time: it changes nothing.
        if (time.U8(0) != 0 && num != 0 && den != 0) {
            // One mark for every staff record that holds the block.
            if (TCvColumn* column = Column(Index))
                if (TCvMark* mark = AddColumnMark(column, 4, 0, false)) mark->PutU16(MarkBlock::Length, word);
            // Both members keep their values after this measure, so a following measure without a
            // signature uses the same length and beat. The beat is at least 1, even when the
            // denominator exceeds WholeNote.
            FMeasureLength = num * WholeNote / den;
            FBeat = std::max(1, WholeNote / den);
        }
    }
}

void TCvLegacyReader::ReadItem(TCvMeasure* Measure)
{
    const TCvLegacyRecord r = TCvLegacyRecord::Read8(FStream);
    const uint8_t code = r.U8(0);
    // FLastNote is not touched for codes 28 and 29, so effect records that follow such an item go
    // to the note read before it.
    if (code == 29) return; // a kind no reader knows: dropped so that a saved file reads back
    if (code != 28) {
        ReadNote(Measure, r);
        return;
    }
    const bool current = FVersion >= 850;
    std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(ikRehearsal));
    // Stored times are in units of four: 16 becomes 64. From version 850 position and length are
    // two-byte fields, which moves the fields after them.
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>((current ? r.U16(4) : r.U8(3)) * 4));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>((current ? r.U16(2) : r.U8(2)) * 4));
    const int voice = std::min<int>(current ? r.U8(16) : r.U8(12), MaxVoices - 1);
    mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16 + voice));
    mark->PutU8(MarkBlock::Flags, current ? r.U8(17) : r.U8(13));
    // Position 0 puts the mark ahead of the first note, rest or slash that has a time of 0 or
    // more.
    InsertBeforeCounted(Measure, mark.release(), 0);
}

// Reads a note in two stages: the version's field layout is decoded into locals, then one common
// part builds the item, its tremolo and its beaming. A new layout therefore needs just another
// branch that sets the same locals.
void TCvLegacyReader::ReadNote(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    const bool current = FVersion >= 850;
    int position, notated, sounding, playOffset, playLength, velocity, voice, head;
    bool stemDown, chord;
    int tremolo;
    if (current) {
        position = R.U16(14) * 4;
        notated = R.U16(2) * 4;
        sounding = R.U16(12) * 4;
        // The top bit is the sign and the lower seven bits the amount: 0x83 gives -12. The older
        // layout below has no sign and yields offsets of 0 or more.
        playOffset = (R.U8(11) & 0x7F) * 4 * ((R.U8(11) & 0x80) ? -1 : 1);
        playLength = R.U16(9) * 4;
        velocity = R.U8(8);
        voice = R.U8(16);
        head = (R.U8(17) & 0x10) ? R.U8(20) + 4 : 0;
        stemDown = R.U8(7) & 0x80;
        chord = R.U8(6) != 0;
        // One byte holds both the stem and the tremolo: 0xA0 has the top bit set for stem down,
        // and bits 4 to 6 give tremolo 2.
        tremolo = (R.U8(7) >> 4) & 0x07;
    } else {
        position = R.U8(11) * 4;
        notated = R.U8(2) * 4;
        sounding = R.U8(10) * 4;
        playOffset = R.U8(15) * 4;
        playLength = R.U16(8) * 4;
        velocity = R.U8(6);
        voice = R.U8(12);
        head = (R.U8(13) & 0x10) ? R.U8(17) + 4 : 0;
        stemDown = R.U8(5) & 0x80;
        chord = R.U8(4) != 0;
        tremolo = (R.U8(5) >> 4) & 0x07;
    }
    voice = std::min(voice, MaxVoices - 1);
    // When Old() holds, stored times count double, on top of the factor 4: a stored position of 10
    // becomes 80. This has to precede the item's fields and BeamCountBits, which use the final
    // values.
    if (Old()) {
        position *= 2;
        notated *= 2;
        sounding *= 2;
        playLength *= 2;
        playOffset *= 2;
    }
    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikNote));
    auto* note = static_cast<TCvNote*>(item.get());
    // Steps are stored from 21 upwards: the bytes 24 and 5 give step 3 and octave 5, packed as
    // 0x53.
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((R.U8(1) * 16) | static_cast<uint8_t>(R.U8(0) - 21)));
    note->PutU16(NoteBlock::Position, static_cast<uint16_t>(position));
    note->PutU16(NoteBlock::Length, static_cast<uint16_t>(notated));
    note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(sounding));
    note->PutI16(NoteBlock::PlayOffset, static_cast<int16_t>(playOffset));
    note->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(playLength));
    // A stored velocity of 0 means none was given and is replaced by 64.
    note->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(velocity ? velocity : 64));
    const int key = FStaffIndex * 16 + voice;
    note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(key));
    note->PutU8(NoteBlock::HeadStyle, static_cast<uint8_t>(head));
    note->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(FScore.StemLength()));
    note->PutU8(NoteBlock::Flags, static_cast<uint8_t>((stemDown ? nfStemDown : 0) | (chord ? nfChord : 0)));
    note->PutU8(NoteBlock::Beam, BeamCountBits(notated));

    // Slurs refer to notes by their order in the file, so the note is listed here in reading
    // order; Insert below may place it elsewhere in the measure.
    FNotes[FStaff][static_cast<size_t>(FMeasureIndex)].push_back(note);
    FLastNote = note;
    if (tremolo) {
        std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(ikTremolo));
        mark->PutU8(MarkBlock::Flags, MarkOnStaffSide);
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(tremolo));
        Insert(Measure, mark.release());
    }
    // Voices() counts what is added here, and the offsets of rests, the side of tuplets and the
    // stem rules in FinishMeasure depend on that count.
    AddVoices(FStaff, voice);
    Insert(Measure, item.release());

    // Beaming: the measure's own setting when in force, else the score's.
    const auto& block = Measure->Block();
    const bool own = block[TCvMeasure::TSettings::OwnBeaming] != 0;
    const uint8_t setting = own ? block[TCvMeasure::TSettings::Beaming] : FScore.AutoJoin();
    // Setting 1 marks the note as joined. Under the score's setting this is left out for a note
    // that reaches the end of the measure; the measure's own setting applies to that note too.
    // Higher settings leave the decision to JoinNote, which is given the beat.
    if (setting == 1 && (own || NoteEnd(*note) < FMeasureLength))
        note->PutU8(NoteBlock::Beam, note->GetU8(NoteBlock::Beam) | 0x01);
    else if (setting > 1)
        Measure->JoinNote(note, FBeat);
    // Sorted after the insertion, so that the new note is among the chord's notes.
    if (chord) Measure->SortChord(key, position, false);
    // Comes last because attached marks take their position, voice key and height from the
    // finished note.
    ReadAttached(Measure, note);
}

// Dots, accidentals, glissandi, falls, lifts and slurs become children of a note, while
// articulations, strums and grace groups are inserted in the measure at the note's position. Some
// codes bring further data after their record, which must be consumed even when nothing is made of
// it.
void TCvLegacyReader::ReadAttached(TCvMeasure* Measure, TCvNote* Note)
{
    const int count = FStream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const TCvLegacyRecord r = TCvLegacyRecord::Read8(FStream);
        const uint8_t code = r.U8(0);
        auto attach = [&](uint8_t kind, uint8_t sub) {
            TCvItem* mark = CvEditor::CreateItem(kind, Note);
            mark->PutU8(MarkBlock::Value, sub);
            return mark;
        };
        if (code == 101 || code == 102) {
            TCvItem* dot = attach(ikDots, 0);
            // Codes 101 and 102 make the same kind of item; Length 1 is what tells the second from
            // the first.
            if (code == 102) dot->PutU16(MarkBlock::Length, 1);
        } else if (code >= 103 && code <= 107) {
            attach(ikAccidental, static_cast<uint8_t>(code - 103));
        } else if (code == 115 || code == 116) {
            // Continues the values of the range above: 103 to 107 give 0 to 4, and 115 and 116
            // give 5 and 6.
            attach(ikAccidental, static_cast<uint8_t>(code - 110));
        } else if (code == 124 || code == 125) {
            attach(ikGlissando, static_cast<uint8_t>(code - 124));
        } else if (code == 126 || code == 127) {
            attach(ikFall, static_cast<uint8_t>(code - 126));
        } else if (code == 128) {
            attach(ikLift, 0);
        } else if (code == 108 || code == 109 || code == 117 || code == 118 || code == 114 || code == 119) {
            // Codes 114 and 119 keep the strum kind set here and differ in their value, 0 and 1.
            // The other codes replace the kind and place the mark on the staff side.
            uint8_t kind = ikStrum, sub = 0, flags = 0;
            switch (code) {
            case 108:
                kind = ikTenuto;
                flags = MarkOnStaffSide;
                break;
            case 109:
                kind = ikStaccato;
                flags = MarkOnStaffSide;
                break;
            case 117:
                kind = ikOpenHat;
                flags = MarkOnStaffSide;
                break;
            case 118:
                kind = ikHalfOpenHat;
                flags = MarkOnStaffSide;
                break;
            case 119: sub = 1; break;
            }
            // Just tenuto and staccato are moved off the note by a line space, with the sign taken
            // from the stem direction; the other kinds start from the note's own height.
            double base = 0;
            if (kind != ikOpenHat && kind != ikHalfOpenHat && kind != ikStrum)
                base = (Note->GetU8(NoteBlock::Flags) & nfStemDown) ? -FLineSpace : FLineSpace;
            std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(kind));
            mark->PutU8(MarkBlock::Value, sub);
            mark->PutU8(MarkBlock::Flags, flags);
            mark->PutU8(MarkBlock::VoiceKey, Note->GetU8(NoteBlock::VoiceKey));
            mark->PutU16(MarkBlock::Position, Note->GetU16(NoteBlock::Position));
            // The height index falls by 7 per octave and 1 per step: pitch 0x53 gives 45 - 35 - 3
            // = 7. The record's signed byte is then added as a manual shift.
            mark->PutU16(MarkBlock::OffsetY,
                         static_cast<uint16_t>(Y(45 - Octave(*Note) * 7 - Step(*Note), base) + Signed(r.U8(1))));
            Insert(Measure, mark.release());
        } else if (code == 120) {
            ReadGraceGroup(Measure, Note, r);
        } else if (code == 151 || code == 152) {
            ReadSlur(Note, r);
        } else if (code == 153 || code == 154) {
            // The same three 16-bit words that ReadSlur takes for codes 151 and 152. They are
            // skipped so that the next attached record starts at the right byte.
            FStream.Skip(6);
        }
        // Other codes gave marks of no kind, which no reader knows: dropped.
    }
}

void TCvLegacyReader::ReadGraceGroup(TCvMeasure* Measure, TCvNote* Note, const TCvLegacyRecord& R)
{
    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikGraceGroup));
    auto* group = static_cast<TCvVorschlag*>(item.get());
    // The flag bits move on their way into the block: 0x80 becomes 0x01 and 0x40 becomes 0x10,
    // while 0x20 asks for a slur from the first grace note.
    const uint8_t b = R.U8(1);
    group->PutU16(GraceBlock::Position, Note->GetU16(NoteBlock::Position));
    group->PutU8(GraceBlock::VoiceKey, Note->GetU8(NoteBlock::VoiceKey));
    group->PutU8(GraceBlock::Flags, static_cast<uint8_t>(((b & 0x80) ? 0x01 : 0) | ((b & 0x40) ? 0x10 : 0)));
    const bool slur = b & 0x20;
    // The group enters the measure before its notes are read, so a failure further on keeps the
    // grace notes read so far. The raw pointer stays in use after the release.
    Insert(Measure, item.release());

    // The grace notes share this one length. A stored 8 gives 32, for which BeamCountBits returns
    // 0x10, and the join bit makes the beam byte 0x11.
    const int length = R.U8(2) * 4;
    const int count = FStream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const TCvLegacyRecord g = TCvLegacyRecord::Read8(FStream);
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        // Octave and step are stored in plain form here, so the 21 that ReadNote subtracts does
        // not apply.
        grace->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((g.U8(2) * 16) | g.U8(1)));
        uint8_t accidental;
        if (FVersion >= 864) {
            accidental = g.U8(3);
            grace->PutU16(NoteBlock::Position, static_cast<uint16_t>(g.U16(4) * 4));
            grace->PutU8(NoteBlock::Velocity, g.U8(8));
        } else {
            accidental = g.U8(8);
            grace->PutU16(NoteBlock::Position, static_cast<uint16_t>(g.U8(9) * 4));
            grace->PutU8(NoteBlock::Velocity, g.U8(3));
        }
        grace->PutU16(NoteBlock::Length, static_cast<uint16_t>(length));
        grace->PutU16(NoteBlock::Duration, static_cast<uint16_t>(length));
        grace->PutU8(NoteBlock::Beam, static_cast<uint8_t>(BeamCountBits(length) | 0x01));
        auto attachAccidental = [&](uint8_t code) {
            // Just three codes give an accidental, with the values 0, 2 and 4. Others, including 0
            // for none, add nothing.
            if (code == 103 || code == 105 || code == 107)
                CvEditor::CreateItem(ikAccidental, grace)->PutU8(MarkBlock::Value, static_cast<uint8_t>(code - 103));
        };
        attachAccidental(accidental);
        // Further attached records may also carry an accidental; those with other codes are read
        // and dropped.
        const int further = FStream.ReadU16();
        for (int j = 0; j < further; ++j) attachAccidental(TCvLegacyRecord::Read8(FStream).U8(0));
        if (i == 0 && slur) {
            TCvItem* liga = CvEditor::CreateItem(ikSlur, grace);
            liga->PutU8(LigaBlock::Flags, lfStemUp);
            liga->PutU8(2, grace->GetU8(NoteBlock::VoiceKey));
            // The slur's height comes from the main note, where it ends, and not from the grace
            // note that holds it.
            liga->PutU16(10, static_cast<uint16_t>(Y(45 - Octave(*Note) * 7 - Step(*Note), FLineSpace)));
        }
    }
}

// A slur is stored with its last note and names its first one by staff, measure and note number.
// The first note must already be in FNotes; the slur item is then created on that note and reaches
// forward to the current one.
void TCvLegacyReader::ReadSlur(TCvNote* Note, const TCvLegacyRecord& R)
{
    const int t = FStream.ReadU16();
    TCvStaff* staff = FPart->GetStaff(t);
    const auto lists = staff ? FNotes.find(staff) : FNotes.end();
    if (lists == FNotes.end()) {
        // The early returns differ in what they skip, since the reference is three 16-bit words: 4
        // bytes remain after the staff and 2 after the measure. After the note number nothing is
        // left.
        FStream.Skip(4);
        return;
    }
    const size_t m = FStream.ReadU16();
    if (m >= lists->second.size()) {
        FStream.Skip(2);
        return;
    }
    const size_t i = FStream.ReadU16();
    if (i >= lists->second[m].size()) return;
    TCvNote* from = lists->second[m][i];
    const int position = Note->GetU16(NoteBlock::Position);
    const int index = FMeasureIndex;
    // A tie needs the same voice key and the same pitch byte; octave and step are compared
    // together that way.
    const bool sameNote = from->GetU8(NoteBlock::VoiceKey) == Note->GetU8(NoteBlock::VoiceKey) &&
        from->GetU8(NoteBlock::Pitch) == Note->GetU8(NoteBlock::Pitch);
    // The notes must also touch: either the first ends where the second starts in one measure, or
    // it ends with its measure and the second opens the next. A first note at 0 lasting 64 and an
    // equal one at 64 make a tie.
    const bool tie = sameNote &&
        ((static_cast<int>(m) == index && NoteEnd(*from) == position) ||
         (position == 0 && static_cast<int>(m) + 1 == index && NoteEnd(*from) == FMeasureLength));
    // Many long measures pass the int range; the block keeps the low 16 bits.
    int64_t span = position - from->GetU16(NoteBlock::Position);
    // Adds the length of the measures crossed. From position 192 in a measure of 256 to position 0
    // of the next, the span is 0 - 192 + 256 = 64.
    for (int k = static_cast<int>(m); k < index; ++k) span += MeasureLength(k);
    TCvItem* liga = CvEditor::CreateItem(ikSlur, from);
    liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(span));
    uint8_t flags = tie ? lfTie : 0;
    double base = -FLineSpace;
    // Code 152 bends the other way: the flag and the sign of the line space have to change
    // together.
    if (R.U8(0) == 152) {
        flags |= lfStemUp;
        base = FLineSpace;
    }
    liga->PutU8(LigaBlock::Flags, flags);
    liga->PutU8(2, Note->GetU8(NoteBlock::VoiceKey));
    // A tie keeps the height its new item came with; other slurs are placed from the pitch of the
    // last note.
    if (!tie) liga->PutU16(10, static_cast<uint16_t>(Y(45 - Octave(*Note) * 7 - Step(*Note), base)));
    // The stored shifts are added to what the block already holds, so the item's initial values
    // must not be overwritten first.
    liga->PutU16(4, static_cast<uint16_t>(liga->GetU16(4) + Signed(R.U8(1))));
    liga->PutU16(8, static_cast<uint16_t>(liga->GetU16(8) + Signed(R.U8(2))));
}

void TCvLegacyReader::ReadEffects()
{
    const int count = FStream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const TCvLegacyRecord r = TCvLegacyRecord::Read8(FStream);
        // The record has been read by now, so effects without a note before them are dropped and
        // the stream stays in step.
        if (!FLastNote) continue;
        TCvItem* effect = CvEditor::CreateItem(ikEffect, FLastNote);
        // Steps count from 1 in these records: the bytes 4 and 5 give step 3 and octave 5, hence
        // 0x53.
        effect->PutU8(EffectBlock::Pitch, static_cast<uint8_t>((r.U8(2) * 16) | static_cast<uint8_t>(r.U8(1) - 1)));
        // From version 864 position and length take two bytes, which moves the velocity from byte
        // 6 to byte 8.
        if (FVersion >= 864) {
            effect->PutU16(EffectBlock::Position, static_cast<uint16_t>(r.U16(3) * 4));
            effect->PutU16(EffectBlock::Length, static_cast<uint16_t>(r.U16(5) * 4));
            effect->PutU8(EffectBlock::Velocity, r.U8(8));
        } else {
            effect->PutU16(EffectBlock::Position, static_cast<uint16_t>(r.U8(3) * 4));
            effect->PutU16(EffectBlock::Length, static_cast<uint16_t>(r.U8(4) * 4));
            effect->PutU8(EffectBlock::Velocity, r.U8(6));
        }
    }
}

void TCvLegacyReader::ReadRest(TCvMeasure* Measure)
{
    const TCvLegacyRecord r = TCvLegacyRecord::Read8(FStream);
    const bool current = FVersion >= 850;
    int notated = (current ? r.U16(1) : r.U8(1)) * 4;
    int position = (current ? r.U16(3) : r.U8(2)) * 4;
    int length = (current ? r.U16(7) : r.U8(5)) * 4;
    const int voice = std::min<int>(current ? r.U8(12) : r.U8(8), MaxVoices - 1);
    // The same doubling as for notes, applied after the factor 4, so that rests and notes share
    // one time scale.
    if (Old()) {
        position *= 2;
        notated *= 2;
        length *= 2;
    }
    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikPause));
    auto* rest = static_cast<TCvPause*>(item.get());
    rest->PutU16(PauseBlock::Position, static_cast<uint16_t>(position));
    rest->PutU16(PauseBlock::Length, static_cast<uint16_t>(notated));
    rest->PutU16(PauseBlock::Duration, static_cast<uint16_t>(length));
    rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16 + voice));
    rest->PutU16(PauseBlock::Offset, 0);
    // Inserted before the attached records are read: if one of them fails, the rest stays in the
    // measure without its remaining dots and with offset 0.
    Insert(Measure, item.release());
    if (FVersion >= 640) {
        const int count = FStream.ReadU16();
        for (int i = 0; i < count; ++i) {
            // Of the records attached to a rest just the dots are kept; reading the others moves
            // the stream past them.
            const uint8_t code = TCvLegacyRecord::Read8(FStream).U8(0);
            if (code == 101 || code == 102) {
                TCvItem* dot = CvEditor::CreateItem(ikDots, rest);
                if (code == 102) dot->PutU16(MarkBlock::Length, 1);
            }
        }
    }
    // With more than one voice the rests move apart: voice 0 gets -96 and the others 96. The notes
    // of this measure have been read by then, so the voices they added count.
    if (Voices() > 1) rest->PutI16(PauseBlock::Offset, voice == 0 ? -96 : 96);
}

// Other items ----------------------------------------------------------------

void TCvLegacyReader::ReadOther(TCvMeasure* Measure)
{
    const TCvLegacyRecord r = TCvLegacyRecord::Read8(FStream);
    switch (r.U8(0)) {
    case 51: ReadChord(Measure, r); break;
    case 240: ReadLyric(Measure, r); break;
    case 140: ReadTuplet(Measure, r); break;
    // Nothing of this item is kept, yet its nested parts have to be walked. An entry starting with
    // '=' is followed by a string and a counted list of strings; other entries end with their
    // record.
    case 200: {
        const int count = FStream.ReadU16();
        for (int i = 0; i < count; ++i) {
            if (TCvLegacyRecord::Read8(FStream).U8(0) == '=') {
                CvRoutins::ReadString(FStream);
                const int lines = FStream.ReadU16();
                for (int j = 0; j < lines; ++j) CvRoutins::ReadString(FStream);
            }
        }
        break;
    }
    case 228: break; // a mark of no kind, which no reader knows: dropped
    case 230: ReadBend(Measure, r); break;
    default: ReadOtherMark(Measure, r); break;
    }
}

// From version 880 a chord symbol holds a list of records and a data block; older files have one
// text and two settings bytes. Both are brought into the same records and data, after which a
// common part fills the item.
void TCvLegacyReader::ReadChord(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    std::vector<TCvChordRecord> records;
    std::vector<uint8_t> data;
    int position;
    uint16_t word4, word6;
    size_t colorFrom;
    if (FVersion >= 880) {
        position = R.U16(5) * 4;
        word6 = static_cast<uint16_t>(Signed126(R.U8(7)));
        word4 = static_cast<uint16_t>(Signed126(R.U8(12)));
        colorFrom = 8;
        const int count = FStream.ReadU16();
        for (int i = 0; i < count; ++i) {
            // The settings hold 5 bytes; longer records keep their first 5.
            const TCvLegacyRecord settings = TCvLegacyRecord::Read8(FStream);
            TCvChordRecord record;
            // Copies a fixed number of settings, so the record's array cannot be overrun by a
            // longer stored one.
            for (size_t k = 0; k < TCvChordRecord::SettingsSize; ++k) record.Settings[k] = settings.U8(k);
            CvRoutins::ReadString(FStream, record.Text);
            records.push_back(std::move(record));
        }
        const TCvLegacyRecord chordData = TCvLegacyRecord::Read8(FStream);
        for (size_t k = 0; k < chordData.Size(); ++k) data.push_back(chordData.U8(k));
    } else {
        position = R.U16(6) * 4;
        word6 = static_cast<uint16_t>(Signed126(R.U8(8)));
        word4 = static_cast<uint16_t>(Signed126(R.U8(15)));
        colorFrom = 9;
        TCvChordRecord record;
        record.Settings[0] = R.U8(13);
        record.Settings[1] = R.U8(14);
        CvRoutins::ReadString(FStream, record.Text);
        records.push_back(std::move(record));
        // The older layout has no data block; three zero bytes stand in for it.
        data.assign(3, 0);
    }
    // Moves the level by eight line spaces. Rounding comes before the factor 8, so the shift is a
    // multiple of 8.
    word6 = static_cast<uint16_t>(word6 + 8 * Nearest(FLineSpace * 8 * 96 / 254));
    std::string font;
    // The font string follows the chord's own data, so it can be read just after the branch above
    // has consumed that.
    if (FVersion >= 816) CvRoutins::ReadString(FStream, font);
    if (Old()) position *= 2;
    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikChordSymbol));
    auto* chord = static_cast<TCvChord*>(item.get());
    chord->PutU16(ChordBlock::Position, static_cast<uint16_t>(position));
    chord->PutU16(ChordBlock::OffsetX, word4);
    chord->PutU16(ChordBlock::Level, word6);
    for (size_t k = 0; k < 4; ++k) chord->PutU8(ChordBlock::Color + k, R.U8(colorFrom + k));
    chord->Records() = std::move(records);
    chord->SetData(data.data(), data.size());
    chord->SetText(font);
    chord->PutU8(ChordBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16));
    Insert(Measure, item.release());
}

void TCvLegacyReader::ReadLyric(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    // The two string sections follow the record and are read first, whichever field layout applies
    // below.
    const std::string font = CvRoutins::ReadString(FStream);
    std::vector<std::string> lines;
    CvRoutins::ReadStrings(FStream, lines);
    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikLyric));
    auto* lyric = static_cast<TCvLyric*>(item.get());
    int position;
    if (FVersion >= 852) {
        position = R.U16(1) * 4;
        lyric->PutU8(LyricBlock::FontSize, R.U8(3));
        lyric->PutU8(LyricBlock::FontStyle, R.U8(4));
        // Steps count from 1 in these records, hence 46 where note heights use 45: octave 5 and
        // step 4 give 46 - 35 - 4 = 7, the same line as pitch 0x53.
        lyric->PutU16(LyricBlock::OffsetY, static_cast<uint16_t>(Y(46 - R.U8(6) * 7 - R.U8(5), FOrigin)));
        lyric->PutU16(LyricBlock::OffsetX, static_cast<uint16_t>(Signed126(R.U8(14))));
        lyric->PutU8(LyricBlock::Byte3, R.U8(7));
    } else {
        position = R.U8(1) * 4;
        lyric->PutU8(LyricBlock::FontSize, R.U8(2));
        lyric->PutU8(LyricBlock::FontStyle, R.U8(3));
        lyric->PutU16(LyricBlock::OffsetY, static_cast<uint16_t>(Y(46 - R.U8(5) * 7 - R.U8(4), FOrigin)));
        lyric->PutU8(LyricBlock::Byte3, R.U8(6));
    }
    // The colour at byte 8 and the rotation at byte 12 have the same place in both layouts, unlike
    // the fields above.
    for (size_t k = 0; k < 4; ++k) lyric->PutU8(LyricBlock::Color + k, R.U8(8 + k));
    lyric->PutU16(LyricBlock::Rotation, R.U16(12));
    lyric->SetText(font);
    // The lines are stored in the ANSI encoding and kept as UTF-8, so they are converted one by
    // one here.
    for (const std::string& line : lines) lyric->Lines().push_back(Text::AnsiToUtf8(line));
    if (Old()) position *= 2;
    lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(position));
    lyric->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16));
    Insert(Measure, item.release());
}

// Builds the tuplet item and then fits the notes and rests of the same voice into its slots. This
// works on what the measure already holds, which is why these records have to come after the notes
// and rests.
void TCvLegacyReader::ReadTuplet(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    int position;
    size_t p;
    if (FVersion >= 852) {
        position = R.U16(1) * 4;
        // The fields from the count onwards keep their order in both layouts: count, voice, span
        // and vertical offset, at p to p + 3.
        p = 5;
    } else {
        position = R.U8(1) * 4;
        p = 3;
    }
    const uint8_t count = R.U8(p);
    int span = R.U8(p + 2) * 4;
    const int voice = std::min<int>(R.U8(p + 1), MaxVoices - 1);
    const int key = FStaffIndex * 16 + voice;
    // The stored slot lengths are recomputed below; they are read past only.
    FStream.Skip(FStream.ReadU16());
    if (Old()) {
        position *= 2;
        span *= 2;
    }
    // A tuplet of no notes or no time cannot be laid out: dropped.
    if (count == 0 || span == 0) return;
    const int total = CvRoutins::TupletSpan(count, static_cast<uint16_t>(span));
    const double a = static_cast<double>(total) / count;
    std::vector<uint16_t> slots(count);
    int sum = 0;
    for (int i = 0; i + 1 < count; ++i) {
        // Each slot but the last is the rounded running total divided by the number of slots so
        // far. For a total of 128 and 3 notes, 43 / 1 gives 43 and 85 / 2 gives 42.
        slots[static_cast<size_t>(i)] = static_cast<uint16_t>(Nearest(a * (i + 1)) / (i + 1));
        sum += slots[static_cast<size_t>(i)];
    }
    // The last slot takes what is left, 128 - 85 = 43 in that example, so rounding loses no time.
    // The max keeps a sum above the total from wrapping to a huge length.
    slots[count - 1u] = static_cast<uint16_t>(std::max(0, total - sum));

    std::unique_ptr<TCvItem> item(Measure->NewUnlistedItem(ikTuplet));
    auto* tuplet = static_cast<TCvMark*>(item.get());
    tuplet->PutU8(MarkBlock::Value, count);
    tuplet->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
    tuplet->PutU16(MarkBlock::Length, static_cast<uint16_t>(span));
    tuplet->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
    tuplet->PutU16(MarkBlock::OffsetY, R.U8(p + 3));
    Insert(Measure, item.release());
    if (FVersion < 851)
        for (uint16_t& slot : slots) slot = static_cast<uint16_t>(slot * 2);
    tuplet->Table() = slots;
    // In a staff with several voices the voices other than 0 get this flag at once; for a single
    // voice the stems decide, in the last loop.
    if (Voices() > 1 && voice != 0) tuplet->PutU8(MarkBlock::Flags, tuplet->GetU8(MarkBlock::Flags) | 0x10);

    // Notes and rests inside the tuplet take the start and length of their slot.
    const int end = position + total;
    for (TCvItem* q : Measure->Items()) {
        const bool note = q->Kind() == ikNote, rest = q->Kind() == ikPause;
        if ((!note && !rest) || CvEditor::ItemVoiceKey(*q) != key) continue;
        const size_t at = note ? NoteBlock::Position : PauseBlock::Position;
        const size_t duration = note ? NoteBlock::Duration : PauseBlock::Duration;
        const int start = q->GetU16(at);
        // Items must lie wholly within the tuplet; one that begins before it or sounds past its
        // end keeps its time.
        if (start < position || start + q->GetU16(duration) > end) continue;
        int slotStart = position;
        for (uint16_t slot : slots) {
            // With slots of 43, 42 and 43 from position 0, a note stored at 45 falls in the second
            // slot: it moves to 43 and gets the length 42. Notes of a chord land in the same slot
            // and stay together.
            if (start >= slotStart && start < slotStart + slot) {
                q->PutU16(at, static_cast<uint16_t>(slotStart));
                q->PutU16(duration, slot);
                break;
            }
            slotStart += slot;
        }
    }
    // Start of the last slot, computed after the notes were moved, so the comparison with the new
    // positions is exact.
    const int last = position + total - slots.back();
    for (TCvItem* q : Measure->Items()) {
        if (q->Kind() != ikNote || q->GetU8(NoteBlock::VoiceKey) != key) continue;
        const int start = q->GetU16(NoteBlock::Position);
        if (start < position || start > last) continue;
        // Clears the low beam bits of the last note, the join bit from ReadNote among them, while
        // the beam count in the high nibble stays.
        if (start == last) q->PutU8(NoteBlock::Beam, q->GetU8(NoteBlock::Beam) & ~0x07);
        // In a single voice, one note with its stem down is enough to set the flag; the test on
        // the flag spares further writes.
        if (Voices() == 1 && !(tuplet->GetU8(MarkBlock::Flags) & 0x10) && (q->GetU8(NoteBlock::Flags) & nfStemDown))
            tuplet->PutU8(MarkBlock::Flags, tuplet->GetU8(MarkBlock::Flags) | 0x10);
    }
}

void TCvLegacyReader::ReadBend(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    const bool current = FVersion >= 852;
    const size_t o = current ? 6 : 5;
    // Four words from one base offset, which is one byte lower in the older layout because its
    // position takes one byte. The word at o + 6 is not used.
    const int a = R.U16(o), b = R.U16(o + 2), c = R.U16(o + 4), d = R.U16(o + 8);
    std::unique_ptr<TCvItem> bend(Measure->NewUnlistedItem(ikBend));
    bend->PutU16(BendBlock::Position, static_cast<uint16_t>((current ? R.U16(1) : R.U8(1)) * 4));
    const int y = current ? Y(46 - R.U8(5) * 7 - R.U8(4), FOrigin) : Y(46 - R.U8(4) * 7 - R.U8(3), FOrigin);
    bend->PutU16(14, static_cast<uint16_t>(y));
    // Stored values are centred on 1000 and scaled by 8: 1005 gives 40 here. The next line turns
    // the sign round, so 1005 gives -40 there.
    bend->PutU16(4, static_cast<uint16_t>(a * 8 - 8000));
    bend->PutU16(10, static_cast<uint16_t>(8000 - b * 8));
    // The two extents are set just for a positive difference, so no negative value is wrapped into
    // the unsigned field; otherwise the item keeps its initial one.
    if (a < c) bend->PutU16(6, static_cast<uint16_t>((c - a) * 8));
    if (c < d) bend->PutU16(8, static_cast<uint16_t>((d - c) * 8));
    Insert(Measure, bend.release());
}

void TCvLegacyReader::ReadOtherMark(TCvMeasure* Measure, const TCvLegacyRecord& R)
{
    const uint8_t code = R.U8(0);
    uint8_t kind = ikClef, sub = 0;
    // Code 20 is a clef change inside the measure and bypasses the table, which has no clef row.
    // Its value comes from the record instead.
    if (code != 20) OtherMarkKind(code, kind, sub);
    const bool clef = kind == ikClef;
    const bool current = FVersion >= 852;
    int position = (current ? R.U16(1) : R.U8(1)) * 4;
    int length = 0;
    int y = 0;
    if (clef) {
        sub = current ? R.U8(3) : R.U8(2);
    } else if (current) {
        // Arpeggio lengths of the newer layout are taken as stored, without the factor 4 that
        // applies to the other kinds.
        length = R.U16(3) * (kind == ikArpeggio ? 1 : 4);
        y = Y(46 - R.U8(6) * 7 - R.U8(5), FOrigin);
    } else {
        length = R.U16(2) * 4;
        y = Y(46 - R.U8(5) * 7 - R.U8(4), FOrigin);
    }
    if (Old()) {
        position *= 2;
        if (!clef) length *= 2;
    }
    std::unique_ptr<TCvItem> mark(Measure->NewUnlistedItem(kind));
    mark->PutU8(MarkBlock::Value, sub);
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
    // A clef belongs to the staff and gets the key of its voice 0. Other kinds get a length and a
    // height here instead.
    if (clef) {
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16));
    } else {
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(length));
        mark->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(y));
    }
    Insert(Measure, mark.release());
}

// End of a measure record -------------------------------------------------------

void TCvLegacyReader::FinishMeasure(TCvMeasure* Measure)
{
    // Gaps are filled first, so the beam and stem steps below work on the measure's final set of
    // notes and rests. This also completes a measure whose record broke off.
    Measure->FillWithRests(true, FMeasureLength, true, FStaffIndex);
    // Run before the loops because they use the beam groups, and once more at the end because the
    // stem directions have changed by then.
    Measure->UpdateBeams(0, false);
    const bool oneVoice = Voices() <= 1;
    auto stemOf = [](const TCvItem* note) { return note->GetU8(NoteBlock::Flags) & nfStemDown; };
    auto setStem = [](TCvItem* note, uint8_t bit) {
        note->PutU8(NoteBlock::Flags, static_cast<uint8_t>((note->GetU8(NoteBlock::Flags) & ~nfStemDown) | bit));
    };
    // With several voices the direction follows the voice number: voice 0 has stems up and the
    // others down, whatever the file stored.
    auto byVoice = [](const TCvItem* note) {
        return static_cast<uint8_t>(note->GetU8(NoteBlock::VoiceKey) % 16 ? nfStemDown : 0);
    };
    // Chords share the stem direction of their first note.
    const auto& items = Measure->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        TCvItem* first = items[i];
        if (first->Kind() != ikNote || !(first->GetU8(NoteBlock::Flags) & nfChord)) continue;
        // In a single voice the first chord note's stored direction is copied to the others; with
        // several voices the first note is set too.
        const uint8_t bit = oneVoice ? stemOf(first) : byVoice(first);
        if (!oneVoice) setStem(first, bit);
        for (size_t j = i + 1; j < items.size(); ++j) {
            TCvItem* q = items[j];
            if (q->Kind() == ikNote && q->GetU8(NoteBlock::VoiceKey) == first->GetU8(NoteBlock::VoiceKey) &&
                q->GetU16(NoteBlock::Position) == first->GetU16(NoteBlock::Position))
                setStem(q, bit);
        }
    }
    // So do beam groups.
    const auto& beamed = Measure->BeamedNotes;
    for (const TCvMeasure::TBeamGroup& group : Measure->BeamGroups) {
        // Groups are index ranges into BeamedNotes; an empty or out-of-range one is passed over
        // before it is used as an index.
        if (group.First < 0 || group.Last < group.First || static_cast<size_t>(group.Last) >= beamed.size()) continue;
        const TCvNote* first = beamed[static_cast<size_t>(group.First)];
        const uint8_t bit = oneVoice ? stemOf(first) : byVoice(first);
        // In a single voice the first note supplies the direction and is left as it is. With
        // several voices the loop starts at that note, since its own direction may have to change.
        for (int k = group.First + (oneVoice ? 1 : 0); k <= group.Last; ++k)
            setStem(beamed[static_cast<size_t>(k)], bit);
    }
    Measure->UpdateBeams(0, true);
}

// Column records ---------------------------------------------------------------

void TCvLegacyReader::ReadColumnRecords(int Index)
{
    const int count = FStream.ReadU16();
    TCvColumn* column = Column(Index);
    for (int i = 0; i < count; ++i) {
        // Records are read even when there is no column to put them in, so the stream ends up
        // behind the list. An empty record has no code byte and is dropped.
        const TCvLegacyRecord r = TCvLegacyRecord::Read16(FStream);
        if (column && r.Size() > 0) ReadColumnRecord(column, Index, r);
    }
}

void TCvLegacyReader::ReadColumnRecord(TCvColumn* Column, int Index, const TCvLegacyRecord& R)
{
    const char code = static_cast<char>(R.U8(0));
    switch (code) {
    case 'G':
    case 'H':
    case 'I':
    case 'J':
    case 'K': {
        const uint8_t kind = code == 'G' ? ikSegno : code == 'J' ? ikDaCapo : code == 'K' ? ikDalSegno : ikCoda;
        if (TCvMark* mark = AddColumnMark(Column, kind, 0, true)) {
            mark->PutU16(MarkBlock::OffsetX, static_cast<uint16_t>(Signed(R.U8(2))));
            mark->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(Signed(R.U8(1))));
        }
        break;
    }
    case 'L':
        if (TCvMark* mark = AddColumnMark(Column, ikRehearsal, 0, false))
            mark->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(R.U8(1) * 8));
        break;
    case 'P':
        if (TCvMark* mark = AddColumnMark(Column, ikMeasureNumber, 0, false)) {
            mark->PutU16(MarkBlock::Length, R.U8(1));
            mark->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(Signed(R.U8(2))));
        }
        break;
    case 'Q':
    case 'R':
    case 'V': {
        const uint8_t kind = code == 'Q' ? ikFinalBar : code == 'R' ? ikDoubleBar : ikEndRepeat;
        // These bars sit at the end of the measure, so their position is its length; a
        // begin-repeat below sits at 0. The length comes from the list that ReadMeasure fills.
        AddColumnMark(Column, kind, MeasureLength(Index), true);
        break;
    }
    case 'U': AddColumnMark(Column, ikBeginRepeat, 0, true); break;
    case 'W':
        if (TCvMark* mark = AddColumnMark(Column, ikVolta, 0, false)) {
            mark->PutU8(MarkBlock::Value, R.U8(1));
            mark->PutU16(MarkBlock::Length, R.U8(2));
            // The stored byte is a shift from a place 32 line spaces up, so that distance is
            // subtracted in converted units.
            mark->PutU16(MarkBlock::OffsetY,
                         static_cast<uint16_t>(Signed(R.U8(3)) - Nearest(FLineSpace * 32 * 96 / 254)));
        }
        break;
    case 'X':
        if (TCvMark* mark = AddColumnMark(Column, ikMultiRest, 0, false)) mark->PutU16(MarkBlock::Length, R.U8(1));
        break;
    case 'c': {
        const bool current = FVersion >= 852;
        int position = (current ? R.U16(1) : R.U8(1)) * 4;
        const uint16_t tempo = R.U16(4);
        int value = current ? R.U8(3) : R.U8(2);
        // Position and note value are doubled under different conditions. A value of 16 from a
        // version before 851 becomes 32, for which DurationCode gives 2.
        if (Old()) position *= 2;
        if (FVersion < 851) value *= 2;
        // A tempo of 0 has no time: dropped.
        if (tempo == 0) break;
        TCvMark* mark = AddColumnMark(Column, ikTempo, position, true);
        if (!mark) break;
        mark->PutU16(MarkBlock::Length, tempo);
        mark->PutU8(MarkBlock::Value, DurationCode(value));
        // Treats byte 7 as signed and scales it by 8: 255 gives 2040 - 2048 = -8. The older layout
        // has no such byte, and its marks keep their initial offset.
        if (current) mark->PutU16(MarkBlock::OffsetX, static_cast<uint16_t>(R.U8(7) * 8 - (R.U8(7) >= 128 ? 2048 : 0)));
        mark->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(Signed(R.U8(6)) - 384));
        break;
    }
    default: break;
    }
}
