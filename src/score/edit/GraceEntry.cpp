/*
 * Enters one grace note at the cursor. It looks up the grace group of the cursor's voice, time and
 * side together with the main note, records the measures for undo, and only then, inside the
 * frame's run, creates the group if there is none, appends the note after the group's last one and
 * adds its marks and slur. Lookup and recording must come first, because the run already changes
 * the measure.
 */
#include "score/edit/Entry.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>

using namespace CvRhythm;

namespace {

// The gf bits belong to the Flags argument and the group's flag byte, bfJoin to the note's beam
// byte, lfGraceSlur to the slur's flag byte.
enum : uint8_t {
    gfAfter = 0x01,
    gfShort = 0x10,
    bfJoin = 0x01,
    lfGraceSlur = 0x01,
};
constexpr int PositionBase = 45; // staff position of diatonic pitch 0 without a clef offset

// Each halving from 32 down to 8 adds a flag, so 16 gives two; any other value, such as 64 or 4,
// gives none.
uint8_t GraceFlagCount(int Duration)
{
    switch (Duration) {
    case 32: return 1;
    case 16: return 2;
    case 8: return 3;
    default: return 0;
    }
}

// The marks the modifier codes ask for; dots, ties, tuplets and articulations are no grace-note business.
void ApplyGraceCodes(const TCvScore& Score, TCvNote& Note, const std::vector<int>* Modifiers)
{
    if (!Modifiers) return;
    for (int code : *Modifiers)
        if (!CvEntry::AttachPitchMark(Score, Note, code) && code >= 143 && code <= 147)
            CvEntry::AttachMark(Score, Note, ikTremolo, 0, code - 143, false);
}

void AttachSlur(const TCvScore& Score, TCvNote& Note, int VoiceKey, int Offset)
{
    auto* liga = dynamic_cast<TCvLiga*>(CvEditor::CreateItem(ikSlur, &Note));
    if (!liga) return;
    CvEntry::Stamp(Score, *liga);
    liga->PutU8(LigaBlock::EndVoiceKey, static_cast<uint8_t>(VoiceKey));
    liga->PutU8(LigaBlock::Flags, lfGraceSlur);
    liga->PutI16(LigaBlock::EndOffset, static_cast<int16_t>(Offset));
}

// On six lines string 1 gives (6 - 1) * 64 - 32 = 288 and string 6 gives -32.
int TabOffset(const TCvStaff& Staff, const TCvItem& Note)
{
    return (Staff.LineCount() - Note.GetU8(NoteBlock::StringNumber)) * 64 - 32;
}

// A step is 24 units and higher pitches give smaller offsets: diatonic 45 gives 24, 46 gives 0.
int PitchOffset(const TCvItem& Note) { return 24 * (PositionBase - Diatonic(Note)) + 24; }

} // namespace

int TCvScore::InsertGraceNote(int Octave, int Step, uint16_t Duration, uint8_t Flags, uint8_t Spacing,
                              uint16_t DurationSetting, uint8_t Slur, const std::vector<int>* Modifiers,
                              uint8_t Bracket, uint8_t HeadStyle)
{
    (void)Bracket;
    TCvEditFrame frame(*this, ukNoteEntry, true);
    TCvScoreView* view = frame.View();
    std::optional<CvEntry::TEntry> entry = CvEntry::EntryAtCursor(*this, frame, false);
    if (!entry) return 0;
    TCvMeasure* M = CvEntry::NeedMeasure(*entry, view->FCursorMeasure);
    if (!M) return 0;
    const int k = entry->Key, time = view->FCursorTime;
    const bool after = Flags & gfAfter;

    TCvVorschlag* group = nullptr;
    TCvNote* main = nullptr;
    // Without a later note or rest in the voice, a new group goes to the end of the measure.
    int x = M->ItemCount();
    for (int i = 0; i < M->ItemCount(); ++i) {
        TCvItem* item = M->GetItem(i);
        if (item->Kind() == ikGraceGroup && item->GetU8(GraceBlock::VoiceKey) == k &&
            item->GetU16(GraceBlock::Position) == time && ((item->GetU8(GraceBlock::Flags) & gfAfter) != 0) == after) {
            group = static_cast<TCvVorschlag*>(item);
            break;
        }
        // The first note or rest of the voice at or after the cursor time ends the search, so an
        // existing group is found only if it stands before that item. A rest fixes the insertion
        // index but leaves main null.
        if ((IsNote(item) || IsRest(item)) && Key(*item) == k && Start(*item) >= time) {
            x = i;
            if (IsNote(item)) main = static_cast<TCvNote*>(item);
            break;
        }
    }

    frame.Record(M);
    // With gfShort a neighbouring measure is recorded too: from index 3 that is 2 for a group
    // before the note and 4 for one after it. The first and last measures lack one of them.
    if (Flags & gfShort) {
        TCvPart* part = M->Part();
        if (!after && M->Index > 0)
            frame.Record(part->GetMeasure(M->Index - 1));
        else if (after && M->Index < part->MeasureCount() - 1)
            frame.Record(part->GetMeasure(M->Index + 1));
    }
    frame.Touch(view->FCursorPage);
    frame.Run([&] {
        // Remembered here because group is set below; the slur is added only with the group's
        // first note.
        const bool created = !group;
        if (created) {
            group = static_cast<TCvVorschlag*>(M->NewUnlistedItem(ikGraceGroup));
            if (!group) return;
            group->PutU8(GraceBlock::VoiceKey, static_cast<uint8_t>(k));
            group->PutU16(GraceBlock::Position, static_cast<uint16_t>(time));
            group->PutU8(GraceBlock::Spacing, Spacing);
            M->InsertItem(std::clamp(x, 0, M->ItemCount()), group);
        }
        // Written for an existing group as well, so the latest entry's flags and note length hold
        // for the whole group.
        group->PutU8(GraceBlock::Flags, Flags);
        group->PutU16(GraceBlock::NoteLength, DurationSetting);

        // Fetched before the new note is created with the group as owner, so that it can't be the
        // new note itself.
        const TCvItem* previous = group->NoteCount() > 0 ? group->GetNote(group->NoteCount() - 1) : nullptr;
        auto* note = dynamic_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        if (!note) return;
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(Octave * 16 + Step));
        // Starts count from 0 within the group: after two notes of 32 the third starts at 64.
        SetStart(*note, previous ? Start(*previous) + CvRhythm::Duration(*previous) : 0);
        SetLengths(*note, Duration, Duration);
        note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(k));
        note->PutU8(NoteBlock::HeadStyle, HeadStyle);
        note->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(StemLength() & 0xFF));
        // The flag count sits in the high four bits: duration 16 gives 0x21.
        note->PutU8(NoteBlock::Beam, static_cast<uint8_t>(bfJoin | (GraceFlagCount(Duration) << 4)));
        note->PutU32(NoteBlock::Color, TextColor);
        note->PutU8(NoteBlock::ScoreByte, static_cast<uint8_t>(SymbolFontIndex));
        const TCvStaff* staff = entry->Part->GetStaff(entry->Staff);
        const bool tablature = staff && staff->Tablature();
        if (tablature) {
            note->PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(view->FCursorString));
            note->PutU8(NoteBlock::Fret, static_cast<uint8_t>(view->FCursorFret + 1));
        }
        ApplyGraceCodes(*this, *note, Modifiers);

        // A group before the main note carries the slur on its grace note, a group after it on the
        // main note; without a main note the latter gets none.
        if ((Slur & 1) && created) {
            if (!after) {
                int offset = 0;
                if (tablature)
                    offset = TabOffset(*staff, main ? *static_cast<const TCvItem*>(main) : *note);
                else if (main)
                    offset = 24 * (main->StaffPosition - view->ClefOffset(-1, -1, -1, -1)) + 40;
                else
                    offset = PitchOffset(*note);
                AttachSlur(*this, *note, k, offset);
            } else if (main)
                AttachSlur(*this, *main, k, tablature ? TabOffset(*staff, *note) : PitchOffset(*note));
        }
        if (AutoEffect) M->UpdatePerformance(group->GetU16(GraceBlock::Position), 0);
        M->UpdateBeams(0, true);
    });
    return 0;
}
