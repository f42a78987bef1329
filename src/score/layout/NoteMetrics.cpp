// Notes, rests, grace groups and the other timed elements of a staff.

#include "platform/SymbolFont.h"
#include "score/layout/ClefTables.h"
#include "score/layout/MeasureFormatter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/DrumPlaces.h"
#include "score/model/Drums.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t FretByte = NoteBlock::StringNumber + 1; // fret + 1 on a tablature staff, 0 = none
constexpr size_t GraceGap = 7;                           // grace group: extra gap between its notes, pixels
constexpr size_t GraceXOffset = 8;                       // grace group: i16 horizontal offset
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Glyph slots of TCvScore::GlyphWidths.
enum : int { gwAccidental = 0, gwWhole = 7, gwHalf = 8, gwShort = 9, gwSmallWhole = 10, gwRest = 13 };

int Diatonic(int PitchByte) { return (PitchByte >> 4) * 7 + (PitchByte & 0x0F); }
// MIDI key of a diatonic value, octave 5 holding key 60.
int StepKey(int DiatonicValue) { return 12 * (DiatonicValue / 7) + StepSemitones[DiatonicValue % 7]; }

int HeadBrackets(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Beam) >> 2) & 0x03; }
int NoteLength(const TCvItem& Note) { return Note.GetU16(NoteBlock::Length); }

// Accidental families: what a code does to a step and how wide it stands.
enum class TFamily { None, Flat, DoubleSharp, SharpNatural };

TFamily FamilyOf(int Code)
{
    switch (Code) {
    case 0:
    case 1:
    case 101:
    case 103:
    case 133:
    case 135:
    case 137: return TFamily::Flat;
    case 3: return TFamily::DoubleSharp;
    case 2:
    case 4:
    case 5:
    case 6:
    case 102:
    case 104:
    case 134:
    case 136:
    case 138: return TFamily::SharpNatural;
    default: return TFamily::None;
    }
}

// Width class in layout pixels; 0 for codes that are not placed.
int WidthClass(int Code)
{
    switch (Code) {
    case 0:
    case 101:
    case 2:
    case 4: return 5;
    case 1:
    case 103:
    case 5:
    case 6: return 9;
    case 133:
    case 135:
    case 137:
    case 104: return 7;
    case 3:
    case 134:
    case 136:
    case 138: return 6;
    case 102: return 4;
    default: return 0;
    }
}

// Symbol character of an accidental drawn at a size of its own; -1 for the
// codes whose widths the score measured once.
int AccidentalChar(int Code)
{
    if (Code >= 101 && Code <= 104) return 230 + Code - 101;
    if (Code >= 133 && Code <= 138) return 234 + Code - 133;
    return -1;
}

// The alteration a written accidental sets for its step, whatever was in
// force; Known is false for codes that leave the step as it is.
struct TAlteration {
    int Value;
    bool Known;
    bool Natural;
};

TAlteration AlterationOf(int Code)
{
    switch (Code) {
    case 1: return {-2, true, false};
    case 3: return {2, true, false};
    case 4: return {0, true, true};
    case 5: return {-1, true, true};
    case 6: return {1, true, true};
    default: break;
    }
    const TFamily family = FamilyOf(Code);
    if (family == TFamily::Flat) return {-1, true, false};
    if (family == TFamily::SharpNatural) return {1, true, false};
    return {0, false, false};
}

uint8_t AlterationByte(int Value, bool Natural)
{
    const int magnitude = std::min(std::abs(Value), 0x3F);
    return static_cast<uint8_t>(magnitude | (Value < 0 ? 0x40 : 0) | (Natural ? 0x80 : 0));
}

} // namespace

// Clef offset ---------------------------------------------------------------

int TCvMeasureFormatter::ClefOffset(int Position)
{
    const std::vector<TCvCalcItem*>& clefs = R->Parts[FPart->Index].Staves[FStaffIndex].Clefs;
    for (size_t k = clefs.size(); k-- > 0;) {
        const TCvItem* clef = clefs[k] ? clefs[k]->Item : nullptr;
        if (!clef) continue;
        const int at = k == 0 ? 0 : clef->GetU16(MarkBlock::Position);
        const TCvMeasure* holder = clef->GetMeasure();
        if (at <= Position || (holder && holder->Index < FIndex)) {
            const int type = clef->GetU8(MarkBlock::Value);
            FPercussion = type == 14 || type == 15;
            return CvClef::Offset(type);
        }
    }
    return 0;
}

bool TCvMeasureFormatter::PercussionAt(int Position)
{
    const bool before = FPercussion;
    FPercussion = false;
    ClefOffset(Position);
    const bool percussion = FPercussion;
    FPercussion = before;
    return percussion;
}

// Notes -----------------------------------------------------------------------

void TCvMeasureFormatter::Note(TCvNote& N)
{
    const int key = N.GetU8(NoteBlock::VoiceKey);
    const int position = N.GetU16(NoteBlock::Position);
    if ((key & 0x0F) >= FStaff->VoiceCount() || position >= R->Length) return;
    SetContent(false);
    TCvStaffLayout& staffRecord = R->Parts[FPart->Index].Staves[FStaffIndex];
    staffRecord.HasNotes |= 1;
    ++FMeasure->StaffCounts[FStaffIndex];
    N.SetState(N.State() & ~isTieContinued); // set again below or by the play order
    const int pitch = N.GetU8(NoteBlock::Pitch);
    const int step = pitch & 0x0F, diatonic = Diatonic(pitch);
    const int stepIndex = diatonic % 7;
    const int length = NoteLength(N);
    const bool small = (N.GetU8(NoteBlock::Flags) & nfSmall) != 0;
    const bool stemDown = (N.GetU8(NoteBlock::Flags) & nfStemDown) != 0;
    const int head = N.GetU8(NoteBlock::HeadStyle);
    (void)step;

    const int offset = ClefOffset(position);
    const int staffPosition = offset - diatonic + 45;
    N.StaffPosition = static_cast<uint16_t>(staffPosition);
    const int dy = staffPosition * D / 2 - D / 2;

    PCvCalcItem e = NewElement(&N);
    int extraRight = 0;
    int flagShown = 0;
    if (FStaff->Tablature()) {
        TablatureHead(N, e);
    } else {
        if (position != FGroupPosition) {
            Flush();
            FGroupPosition = position;
        }
        int left = head == 1 ? 3 : length >= 512 ? 5 : 4;
        int right;
        int w;
        const TCvDrumInstrument* drum = nullptr;
        if (head <= 4 || head == 255) {
            const int* widths = FScore.GlyphWidths;
            const int slot = length >= 512 ? gwWhole : length == 256 ? gwHalf : gwShort;
            w = small ? widths[slot + 3] : widths[slot];
            if (head == 3)
                w = small ? 32 : 48;
            else if (length >= 1024) // the breve's own head, as the painter draws it (a long's too)
                w = SymbolWidth(N.GetU8(NoteBlock::ScoreByte), small ? 112 : 144, ')');
        } else if (head - 5 < FScore.DrumInstruments.Count()) {
            drum = FScore.GetDrumInstrument(head - 5);
            const int size = drum->HeadSize() * (small ? 112 : 144) / 100;
            w = FCanvas->TextWidthIn(drum->HeadFont, size, 0, SymbolFont::SymbolText(drum->HeadChar() & 0xFF));
        } else {
            w = 48;
        }
        int shift = 0, e1 = 0, e2 = 0;
        if (drum) {
            e1 = drum->StemOffsetDown();
            e2 = drum->StemOffsetUp();
        }
        const int brackets = HeadBrackets(N) ? 3 : 0;
        int c = 0;
        if (head == 2 || head == 4) {
            // Drawn across the middle of the staff whatever the pitch.
            right = 4;
            e->Box = head == 2 ? TRect{-20, D - D / 2, 40, 3 * D + D / 2} : TRect{-40, D, 40, 3 * D};
            e->Box.Left = Scaled(e->Box.Left);
            e->Box.Right = Scaled(e->Box.Right);
            w = head == 2 ? 0 : 40;
            left += brackets;
            right += brackets;
        } else {
            if (length >= 512)
                right = small ? 3 : 5;
            else if (length >= 256 || N.BeamGroup != 0 || stemDown)
                right = small ? 3 : 4;
            else {
                right = small ? 7 : 9;
                flagShown = 1;
            }
            const uint8_t flags = N.GetU8(NoteBlock::Flags);
            if (flags & nfHeadDisplaced) {
                if (stemDown) {
                    shift -= w - 3;
                    left += w / 8;
                    if (right == 5) right = std::max(0, right - w / 8);
                    if (head == 0) e1 -= 16;
                } else {
                    shift += w - 3;
                    left = std::max(0, left - w / 8);
                    right = std::max(right, w / 8 + 5);
                    if (head == 0) e2 += 16;
                }
            }
            if (flags & nfCollision) c = stemDown ? w - 8 : 8 - w;
            shift += c;
            // D is the staff's own line distance, already at the score's and the staff's size.
            e->Box = Scaled(shift - w / 2, 0, w, 0);
            e->Box.Bottom = D;
            e->Box.Top += dy;
            e->Box.Bottom += dy;
            left += brackets;
            right += brackets;
        }
        // A long is a breve's head with a stem.
        if (length < 512 || length >= 2048) Stem(N, w, c, dy, e1, e2);
        e->LeftWidth = static_cast<uint16_t>(left);
        e->RightWidth = static_cast<int16_t>(right);
        if (diatonic >= 0 && diatonic < 127) {
            for (int s = diatonic; s <= diatonic + 1; ++s) {
                auto& entry = Occupy(s);
                if (left > entry[0]) {
                    entry[0] = static_cast<uint8_t>(std::min(left, 255));
                    entry[2] = entry[0];
                }
            }
        }
    }
    // Attachments change the step's alteration from what is in force.
    FNoteAlteration = FAlter[stepIndex];
    FNoteNatural = false;
    Attachments(N, e, extraRight, flagShown);
    e->RightWidth = static_cast<int16_t>(e->RightWidth + extraRight);
    FAlter[stepIndex] = FNoteAlteration;
    N.SoundingAlteration = AlterationByte(FNoteAlteration, FNoteNatural);
    PlaybackValues(N);
}

void TCvMeasureFormatter::TablatureHead(TCvNote& N, PCvCalcItem Head)
{
    const int pitch = N.GetU8(NoteBlock::Pitch);
    const int stepIndex = Diatonic(pitch) % 7;
    // The alteration from the note's own accidentals only.
    int alteration = FAlter[stepIndex];
    for (const TCvItem* item : N.Items())
        if (item->Kind() == ikAccidental) {
            const TAlteration a = AlterationOf(item->GetU8(MarkBlock::Value));
            if (a.Known && !a.Natural) alteration = a.Value;
        }
    if (N.GetU8(FretByte) == 0) ChooseString(N, StepKey(Diatonic(pitch)) + alteration);
    const int fret = N.GetU8(FretByte);
    const std::string text = fret == 0 ? "N" : std::to_string(fret - 1);
    const int width = TextWidth(FScore.TextFont, 56, 0, text);
    int left = width / 16, right = width / 8 - left;
    if (NoteLength(N) < 512) right = std::max(right, 5);
    if (HeadBrackets(N) || (NoteLength(N) > 128 && FStaff->ShowDuration())) {
        left += 3;
        right += 3;
    }
    Head->LeftWidth = static_cast<uint16_t>(left);
    Head->RightWidth = static_cast<int16_t>(right);
    const int string = N.GetU8(NoteBlock::StringNumber);
    const int m = (FStaff->LineCount() - string - 1) * DT - DT / 2;
    Head->Box = Scaled(-width / 2, 0, width, 0);
    Head->Box.Bottom = DT; // already at the staff's size
    Head->Box.Top += m;
    Head->Box.Bottom += m;
}

// Three or more flags stack further from the stem's end than a sixteenth's
// two: an unbeamed stem reaches a flag's pitch further for each past the
// second, so that its head keeps a sixteenth's clear stem.
int TCvMeasureFormatter::FlagRoom(const TCvItem& Note) const
{
    const auto* note = dynamic_cast<const TCvNote*>(&Note);
    if (!note || (note->BeamGroup != 0 && note->BeamGroup < FMeasure->BeamGroups.size())) return 0;
    return Scaled(8 * CvRhythm::StemExtension(CvRhythm::BeamCount(NoteLength(Note)), CvRhythm::FlagPitch));
}

// One stem per chord of a voice: the first note makes it, the further notes of
// the chord lengthen it; a beamed stem joins its group's beam.
void TCvMeasureFormatter::Stem(TCvNote& N, int W, int C, int Dy, int E1, int E2)
{
    const int voice = N.GetU8(NoteBlock::VoiceKey) & 0x0F;
    const int position = N.GetU16(NoteBlock::Position);
    const bool stemDown = (N.GetU8(NoteBlock::Flags) & nfStemDown) != 0;
    const bool chord = (N.GetU8(NoteBlock::Flags) & nfChord) != 0;
    const int dy = Dy + D / 2;
    const int ext = N.GetU8(NoteBlock::StemLength);
    const int length = NoteLength(N);
    const int flagRoom = FlagRoom(N);
    TStemLink& link = FStemLinks[voice];
    if (!chord || link.Position != position) link = TStemLink{};
    if (link.Stem) {
        link.Stem->Box.Top = stemDown ? dy + E1 : dy - Scaled(8 * ext + FScore.OffsetStem()) - flagRoom;
        return;
    }
    PCvCalcItem stem = FScore.NewMeasureElement(*R, &N, true, FStaff);
    stem->Role = prStem;
    if (N.BeamGroup != 0 && N.BeamGroup < FMeasure->BeamGroups.size()) {
        TCvMeasure::TBeamGroup& group = FMeasure->BeamGroups[N.BeamGroup];
        if (!group.Beam && (N.GetU8(NoteBlock::Flags) & nfBeamFromPrevious) && FIndex > 0) {
            const TCvMeasure* before = FPart->GetMeasure(FIndex - 1);
            if (before && !before->BeamGroups.empty() && before->BeamGroups.back().Beam) {
                // The stems an earlier formatting of this measure gave it go.
                group.Beam = before->BeamGroups.back().Beam;
                auto& refs = group.Beam->EditRefs();
                refs.erase(
                    std::remove_if(refs.begin(), refs.end(), [&](const TCvCalcItem* e) { return e->Layout == R; }),
                    refs.end());
            }
        }
        if (!group.Beam) {
            group.Beam = FScore.NewMeasureElement(*R, &N, true, FStaff);
            group.Beam->Role = prBeam;
        }
        group.Beam->EditRefs().push_back(stem);
    }
    if (stemDown) {
        // A long's stem stands at the right of its head either way.
        stem->Box = Scaled(length >= 2048 ? W + C - W / 2 - 8 : C - W / 2, E1, 8, 8 * ext + FScore.OffsetStem());
        stem->Box.Bottom += flagRoom;
    } else {
        stem->Box = Scaled(W + C - W / 2 - 8, -8 * ext - FScore.OffsetStem(), 8, E2);
        stem->Box.Top -= flagRoom;
    }
    stem->Box.Top += dy;
    stem->Box.Bottom += dy;
    if (chord) link = TStemLink{stem, position};
}

// Attached items ------------------------------------------------------------

void TCvMeasureFormatter::Attachments(TCvItem& Owner, PCvCalcItem Head, int& ExtraRight, int FlagShown)
{
    std::vector<TCvItem*> items;
    if (auto* note = dynamic_cast<TCvNote*>(&Owner))
        items = note->Items();
    else if (auto* rest = dynamic_cast<TCvPause*>(&Owner))
        items = rest->Items();
    auto* note = dynamic_cast<TCvNote*>(&Owner);
    for (TCvItem* item : items) {
        switch (item->Kind()) {
        case ikEffect:
            if (note) {
                auto& effect = static_cast<TCvEffect&>(*item);
                int key = StepKey(Diatonic(effect.GetU8(EffectBlock::Pitch)));
                const int accidental = effect.GetU8(EffectBlock::Accidental);
                key += accidental == 50 ? -1 : accidental == 52 ? 1 : 0;
                effect.MidiPitch = static_cast<uint8_t>(std::clamp(key, 0, 127));
                AddSlot(&effect, effect.GetI16(EffectBlock::Position));
            }
            break;
        case ikSlur:
            if (note) Tie(*note, *item, Head);
            break;
        case ikDots: Dot(Owner, *item, Head, ExtraRight, FlagShown); break;
        case ikAccidental:
            if (note) Accidental(*note, *item);
            break;
        case ikGlissando:
        case ikFall:
        case ikLift: SideMark(*item, Head, ExtraRight, FlagShown); break;
        default: break;
        }
    }
}

void TCvMeasureFormatter::Tie(TCvNote& N, TCvItem& Tie, PCvCalcItem Head)
{
    // The end's voice key names a staff and voice of the part.
    int endKey = Tie.GetU8(2);
    int staff = endKey >> 4, voice = endKey & 0x0F;
    if (staff >= FPart->StaffCount()) staff = N.GetU8(NoteBlock::VoiceKey) >> 4;
    if (const TCvStaff* s = FPart->GetStaff(staff); s && voice >= s->VoiceCount())
        voice = N.GetU8(NoteBlock::VoiceKey) & 0x0F;
    Tie.PutU8(2, static_cast<uint8_t>(staff << 4 | voice));

    const int position = N.GetU16(NoteBlock::Position);
    const int span = Tie.GetU16(LigaBlock::Extent) ? Tie.GetU16(LigaBlock::Extent) : N.GetU16(NoteBlock::Duration);
    const uint8_t flags = Tie.GetU8(LigaBlock::Flags);
    PCvCalcItem e = NewElement(&Tie);
    e->Reach = static_cast<int16_t>(position + span);
    // A tie to the next measure's first note ends past this measure's last tick.
    const bool beyond = position + span >= R->Length;
    int endDy = Head->Box.Top;
    if (beyond)
        R->Continuing.push_back(e);
    else {
        const bool percussion = FPercussion;
        const int staffPosition = ClefOffset(position + span) - Diatonic(N.GetU8(NoteBlock::Pitch)) + 45;
        FPercussion = percussion;
        endDy = staffPosition * D / 2 - D / 2;
    }
    const int startHeight = Tie.GetI16(6), endHeight = Tie.GetI16(10);
    const int x1 = Tie.GetI16(4), x2 = Tie.GetI16(8);
    const bool lower = (flags & lfStemUp) != 0;
    const bool hooked = (flags & 0x0C) == 8;
    const int headY = lower ? Head->Box.Bottom : Head->Box.Top;
    e->Box2.Top = hooked ? Head->Box.Top + Scaled(startHeight) : headY + Scaled(startHeight - 16 + (lower ? 32 : 0));
    if (flags & 0x02) {
        e->Box2.Bottom = e->Box2.Top;
        e->Box2.Left = ByScale(x1);
        e->Box2.Right = ByScale(x2);
        e->Flags = pfShapedTie;
        if (!beyond) {
            PCvCalcItem second = FScore.NewMeasureElement(*R, &Tie, true, FStaff);
            second->Flags = pfShapedTieEnd;
            second->Reach = static_cast<int16_t>(span);
            second->Box2 = {ByScale(x2), e->Box2.Top, ByScale(x1), e->Box2.Top};
            e->Next = second;
        }
    } else {
        e->Box2.Bottom = Scaled(endHeight) + endDy;
        int hook = 0;
        if (hooked) {
            hook = Scaled(64);
            if (!(N.GetU8(NoteBlock::Flags) & nfStemDown)) hook -= Head->Box.Right;
        }
        e->Box2.Left = ByScale(x1) + hook;
        e->Box2.Right = ByScale(x2) - hook;
    }
    if (span == N.GetU16(NoteBlock::Duration) || (flags & lfTie)) R->Ties.push_back(e);
}

void TCvMeasureFormatter::Dot(TCvItem& Owner, TCvItem& Dot, PCvCalcItem Head, int& ExtraRight, int FlagShown)
{
    PCvCalcItem e = NewElement(&Dot);
    e->RowFlags = rfRowScaled;
    const int count = Dot.GetU16(MarkBlock::Length);
    const bool brackets =
        Owner.Kind() == ikNote ? HeadBrackets(Owner) != 0 : (Owner.GetU8(PauseBlock::Flags) & 0x0C) != 0;
    const int b = brackets ? 24 : 0;
    e->Box = Scaled(b + 8, 8, 40 * count + 40, -8);
    e->Box.Left += ByScale(Dot.GetI16(MarkBlock::OffsetX)) + Head->Box.Left + Head->Box.Right;
    const int y = ByScale(Dot.GetI16(MarkBlock::OffsetY));
    e->Box.Top += y + Head->Box.Top;
    e->Box.Bottom += y + Head->Box.Bottom;
    if (const auto* note = dynamic_cast<const TCvNote*>(&Owner);
        note && !FStaff->Tablature() && static_cast<int16_t>(note->StaffPosition) % 2 == 0) {
        const int key = note->GetU8(NoteBlock::VoiceKey);
        const bool voices =
            FStaffIndex < static_cast<int>(FMeasure->StaffVoices.size()) && (FMeasure->StaffVoices[FStaffIndex] & 0x01);
        const int move = voices && (key & 0x0F) != 0 ? D / 2 : -(D / 2);
        e->Box.Top += move;
        e->Box.Bottom += move;
    }
    const int f = FlagShown ? -5 : 0;
    ExtraRight = std::max(ExtraRight, 6 * count + 6 - f);
}

void TCvMeasureFormatter::Accidental(TCvNote& N, TCvItem& Accidental)
{
    // A tablature staff shows frets: its accidentals alter the sound only.
    if (!FStaff->Tablature()) {
        PCvCalcItem e = NewElement(&Accidental);
        Join(e, N.GetU16(NoteBlock::Position));
    }
    const TAlteration a = AlterationOf(Accidental.GetU8(MarkBlock::Value));
    if (!a.Known) return;
    FNoteAlteration = a.Value;
    if (a.Natural) FNoteNatural = true;
}

void TCvMeasureFormatter::SideMark(TCvItem& Mark, PCvCalcItem Head, int& ExtraRight, int FlagShown)
{
    const int kind = Mark.Kind();
    const int sub = Mark.GetU8(MarkBlock::Value);
    const bool left = kind == ikLift || (kind == ikGlissando && (Mark.GetU8(MarkBlock::Flags) & 0x01));
    int glyph;
    if (kind == ikGlissando)
        glyph = left == (sub != 0) ? 'Z' : '[';
    else if (kind == ikFall)
        glyph = sub != 0 ? ']' : '\\';
    else
        glyph = '^';
    const int w = SymbolWidth(Mark.GetU8(MarkBlock::FontIndex), 144, glyph);
    const TCvItem* owner = Mark.Owner() ? Mark.Owner()->AsItem() : nullptr;
    const int b = owner && owner->Kind() == ikNote && HeadBrackets(*owner) ? 24 : 0;
    const int f = FlagShown ? -5 : 0;
    PCvCalcItem e = NewElement(&Mark);
    const bool lowPair = sub != 0;
    if (kind == ikLift) {
        e->Box = Scaled(-w - 8, -16, w, 48);
        e->Box.Left += Head->Box.Left;
        e->Box.Top += Head->Box.Bottom;
        e->Box.Bottom += Head->Box.Bottom;
        Head->LeftWidth = static_cast<uint16_t>(Head->LeftWidth + 6);
    } else {
        if (left) {
            e->Box = lowPair ? Scaled(-w - b - 8, 16, w, 48) : Scaled(-w - b - 8, -48, w, -16);
            e->Box.Left += Head->Box.Left;
            Head->LeftWidth = static_cast<uint16_t>(Head->LeftWidth + 6);
        } else {
            e->Box = lowPair ? Scaled(b + 8, 16, w, 48) : Scaled(b + 8, -48, w, -16);
            e->Box.Left += Head->Box.Left + Head->Box.Right;
            ExtraRight = std::max(ExtraRight, (kind == ikGlissando ? 7 : 6) - f);
        }
        e->Box.Top += Head->Box.Top;
        e->Box.Bottom += Head->Box.Bottom;
    }
    MoveByOffsets(e->Box, Mark.GetI16(MarkBlock::OffsetX), Mark.GetI16(MarkBlock::OffsetY));
}

// Sounding pitch, channel, program and voice; the note's time slot.
void TCvMeasureFormatter::PlaybackValues(TCvNote& N)
{
    const int pitch = N.GetU8(NoteBlock::Pitch);
    const int key = N.GetU8(NoteBlock::VoiceKey);
    int sounding = StepKey(Diatonic(pitch)) + FNoteAlteration + FPart->TransportShift();
    if (N.GetU8(NoteBlock::HeadStyle) == 3) sounding += 12;
    sounding = std::clamp(sounding, 0, 127);
    SetPlayValues(N, sounding, key & 0x0F);
    const int position = N.GetU16(NoteBlock::Position);
    const int played = N.GetU16(NoteBlock::PlayLength);
    TCvTimeSlot& slot = AddSlot(&N, position + N.GetI16(NoteBlock::PlayOffset));
    slot.Duration = static_cast<int16_t>(played ? played : N.GetU16(NoteBlock::Duration));
    // A tie of this measure that ends here on the same pitch, in the same part
    // and voice, carries into the note.
    for (const TCvCalcItem* tie : R->Ties) {
        const TCvItem* from = tie->Item && tie->Item->Owner() ? tie->Item->Owner()->AsItem() : nullptr;
        const auto* start = dynamic_cast<const TCvNote*>(from);
        const TCvMeasure* startMeasure = start ? start->GetMeasure() : nullptr;
        if (start && start != &N && startMeasure && startMeasure->Part() == FPart && tie->Reach == position &&
            start->GetU8(NoteBlock::VoiceKey) == key && start->MidiPitch == N.MidiPitch) {
            N.SetState(N.State() | isTieContinued);
            break;
        }
    }
}

// Channel, program and voice of a note and its effect notes: on a percussion
// staff channel 9 and the drum map's key, else the voice's or the part's.
void TCvMeasureFormatter::SetPlayValues(TCvNote& N, int Sounding, int Voice)
{
    int channel, program;
    if (FPercussion) {
        channel = 9;
        program = 0;
        const int head = N.GetU8(NoteBlock::HeadStyle);
        Sounding = DrumKey(Diatonic(N.GetU8(NoteBlock::Pitch)), head, Sounding);
    } else {
        TCvVoice* voice = FStaff->GetVoice(Voice);
        N.Voice = voice;
        const bool own = voice && voice->Instrument() != 255;
        channel = own ? voice->Channel() : FPart->Channel();
        program = own ? voice->Instrument() : FPart->Instrument();
    }
    if (channel > 15) channel = 0;
    N.MidiPitch = static_cast<uint8_t>(Sounding);
    N.Channel = static_cast<uint8_t>(channel);
    N.Program = static_cast<uint16_t>(program);
    for (TCvItem* item : N.Items())
        if (item->Kind() == ikEffect) {
            auto& effect = static_cast<TCvEffect&>(*item);
            effect.Channel = N.Channel;
            effect.Program = N.Program;
            if (FPercussion) effect.MidiPitch = N.MidiPitch;
        }
}

// The string with the lowest fret for a written pitch (the tuning is written
// as the notes are), the first on a tie; without one the fret byte keeps the
// fret count - 1.
void TCvMeasureFormatter::ChooseString(TCvNote& N, int Pitch)
{
    const int frets = FStaff->FretCount();
    int fret = frets - 1;
    for (int string = 0; string < FStaff->LineCount(); ++string) {
        const int open = FStaff->GetTuning(string);
        if (open <= Pitch && Pitch <= open + frets && Pitch - open + 1 < fret) {
            fret = Pitch - open + 1;
            N.PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(string));
        }
    }
    N.PutU8(FretByte, static_cast<uint8_t>(std::clamp(fret, 0, 255)));
}

int TCvMeasureFormatter::DrumKey(int DiatonicValue, int HeadStyle, int Fallback) const
{
    const TCvDrumMapEntry* entry = CvEditor::DrumEntryAt(FScore, DiatonicValue + 23, HeadStyle);
    return entry ? entry->Key() : Fallback;
}

// Rests ------------------------------------------------------------------------

int TCvMeasureFormatter::RestShift(const TCvItem& Rest, int Length, bool Whole)
{
    const int given = ByScale(Rest.GetI16(PauseBlock::Offset));
    // Moved by hand or by its file (anything but the model's one step of a
    // voice among others), a rest stands where its offset puts it unless it
    // stands there on another voice's note; not drawn, it stays.
    const bool placed = given != 0 && std::abs(given) != std::abs(ByScale(96));
    if ((Rest.GetU8(PauseBlock::Flags) & 0x80) || FStaff->Tablature()) return given;
    const int key = Rest.GetU8(PauseBlock::VoiceKey);
    const int start = Rest.GetU16(PauseBlock::Position);
    // The notes of the other voices of its staff, and its own voice's
    // nearest in time: a rest of a voice alone on its staff stays centred.
    std::vector<const TCvItem*> others;
    const TCvItem *own = nullptr, *other = nullptr;
    int nearest = INT_MAX, nearestOther = INT_MAX;
    bool restBeside = false; // another voice's rest drawn at its place
    for (const TCvItem* item : FMeasure->Items()) {
        if (item->Kind() == ikPause && item->GetU8(PauseBlock::VoiceKey) != key &&
            (item->GetU8(PauseBlock::VoiceKey) >> 4) == FStaffIndex && item->GetU16(PauseBlock::Position) == start &&
            !(item->GetU8(PauseBlock::Flags) & 0x80))
            restBeside = true;
        if (item->Kind() != ikNote || (item->GetU8(NoteBlock::VoiceKey) >> 4) != FStaffIndex) continue;
        const int distance = std::abs(item->GetU16(NoteBlock::Position) - start);
        if (item->GetU8(NoteBlock::VoiceKey) == key) {
            if (distance < nearest) nearest = distance, own = item;
        } else {
            others.push_back(item);
            if (distance < nearestOther) nearestOther = distance, other = item;
        }
    }
    if (!other) return given;
    // A voice placed in two staves whose notes stand on the other staff
    // only goes towards them: its nearest in time.
    const TCvStaff* restStaff = own || placed ? nullptr : FPart->GetStaff(key >> 4);
    const TCvVoice* voice = restStaff ? restStaff->GetVoice(key & 15) : nullptr;
    int beside = -1, nearestBeside = INT_MAX;
    if (voice)
        for (const TCvItem* item : FMeasure->Items()) {
            if (item->Kind() != ikNote) continue;
            const int noteKey = item->GetU8(NoteBlock::VoiceKey);
            const TCvStaff* on = FPart->GetStaff(noteKey >> 4);
            if (noteKey >> 4 == FStaffIndex || !on || on->GetVoice(noteKey & 15) != voice) continue;
            const int distance = std::abs(item->GetU16(NoteBlock::Position) - start);
            if (distance < nearestBeside) nearestBeside = distance, beside = noteKey >> 4;
        }
    // It goes up or down as its voice's stems go, those of its notes
    // nearest in time; a voice with no notes here goes against the others';
    // a rest placed above or below the middle line goes on that way.
    const bool up = placed ? given < 0
        : own              ? (own->GetU8(NoteBlock::Flags) & nfStemDown) == 0
        : beside >= 0      ? beside < FStaffIndex
                           : (other->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
    // Distances from the top line as the painter draws them: its lines stand
    // Space apart, D rounds that. The rest's ink, unmoved: a whole rest
    // hangs from the second line, a half rest sits on the middle one (off
    // the staff with a line's stroke above or under), the others are the
    // symbol font's glyphs on a baseline two and a half spaces down, their
    // ink above and below it as the table gives, in eighths at full size.
    const double space = CvPlaced::ExactLineDistance(FScore.Page()->Tenths(TCvPage::diLineSpace), S, P);
    if (!(space > 0)) return given;
    static constexpr struct {
        int Length, Top, Bottom;
    } Glyphs[] = {{4, -160, 123}, {8, -112, 123}, {16, -112, 75}, {32, -64, 75}, {64, -64, 27}, {0, -101, 38}};
    double top, bottom;
    if (Whole || Length >= 512)
        top = D - Scaled(8), bottom = D + D / 2;
    else if (Length >= 256)
        top = D + D / 2, bottom = 2 * D + Scaled(8);
    else {
        const auto* glyph = std::find_if(std::begin(Glyphs), std::end(Glyphs) - 1,
                                         [Length](const auto& G) { return G.Length == Length; });
        top = 2.5 * space + Scaled(glyph->Top);
        bottom = 2.5 * space + Scaled(glyph->Bottom);
    }
    // How far it must go its way: two line spaces, further beside another
    // voice's rest to keep to its side of the middle line, and on until its
    // ink clears the heads of the other voices standing at its place and
    // the stems that reach its way from them.
    const double gap = Scaled(12), head = Scaled(27);
    // A placed rest keeps its place where that is clear of the others'
    // heads and stems at its place, else it goes on by whole line spaces.
    double reach = placed ? std::abs(given) : 2 * space;
    if (restBeside && !placed) reach = std::max(reach, up ? bottom + gap / 2 - 2 * space : 2 * space + gap / 2 - top);
    const bool percussion = FPercussion;
    for (const TCvItem* item : others) {
        const int from = item->GetU16(NoteBlock::Position);
        if (from != start) continue;
        const double centre = (ClefOffset(from) - Diatonic(item->GetU8(NoteBlock::Pitch)) + 45) * space / 2;
        double inkTop = centre - head, inkBottom = centre + head;
        if (NoteLength(*item) < 512) {
            const int stem = Scaled(8 * item->GetU8(NoteBlock::StemLength) + FScore.OffsetStem()) + FlagRoom(*item);
            if (item->GetU8(NoteBlock::Flags) & nfStemDown)
                inkBottom = std::max(inkBottom, centre + stem);
            else
                inkTop = std::min(inkTop, centre - stem);
        }
        const bool clear = bottom + given + gap <= inkTop || top + given >= inkBottom + gap;
        if (!placed || !clear) reach = std::max(reach, up ? bottom + gap - inkTop : inkBottom + gap - top);
    }
    FPercussion = percussion;
    if (placed) {
        const double further = reach - std::abs(given);
        if (further <= 0) return given;
        const int shift = static_cast<int>(std::lround(std::ceil(further / space - 1e-6) * space));
        return up ? given - shift : given + shift;
    }
    // By whole line spaces, so that it keeps to its lines.
    const int shift = static_cast<int>(std::lround(std::ceil(reach / space - 1e-6) * space));
    return up ? -shift : shift;
}

void TCvMeasureFormatter::Rest(TCvItem& Rest)
{
    auto& rest = static_cast<TCvPause&>(Rest);
    const int position = rest.GetU16(PauseBlock::Position);
    if (position >= R->Length) return;
    rest.Voice = FStaff->GetVoice(rest.GetU8(PauseBlock::VoiceKey) & 0x0F);
    SetContent(true);
    ++FMeasure->StaffCounts[FStaffIndex];
    if (position != FGroupPosition) {
        Flush();
        FGroupPosition = position;
    }
    PCvCalcItem e = NewElement(&rest);
    const int length = rest.GetI16(PauseBlock::Length);
    static constexpr struct {
        int Below, Left, Right;
    } Widths[] = {{16, 5, 8}, {32, 5, 7}, {64, 4, 6}, {128, 4, 4}, {256, 3, 4}, {0x7FFF, 3, 3}};
    int left = 3, right = 3;
    for (const auto& row : Widths)
        if (length < row.Below) {
            left = row.Left;
            right = row.Right;
            break;
        }
    if (rest.GetU8(PauseBlock::Flags) & 0x0C) {
        left += 3;
        right += 3;
    }
    const bool tab = FStaff->Tablature();
    const bool whole = length == 512 || CvPlaced::MeasureRest(*R, rest);
    // The fixed widths take the score's and the staff's size; D and DT have it already.
    TRect box;
    if (whole)
        box = tab ? TRect{Scaled(-24), 2 * DT, Scaled(48), DT / 2 + 2 * DT} : CvPlaced::WholeRestBox(D, S, P);
    else if (length == 256)
        box = tab ? TRect{Scaled(-24), 3 * DT - D / 2, Scaled(48), 3 * DT}
                  : TRect{Scaled(-24), -D / 2 + 2 * D, Scaled(48), 2 * D};
    else {
        const int slot = length <= 4 ? 5 : length <= 8 ? 4 : length <= 16 ? 3 : length <= 32 ? 2 : length <= 64 ? 1 : 0;
        const int w = FScore.GlyphWidths[gwRest + slot];
        box = {Scaled(-w / 2), 0, Scaled(w), 4 * D};
    }
    e->Box = box;
    const int y = RestShift(rest, length, whole);
    e->Box.Top += y;
    e->Box.Bottom += y;
    if (rest.GetU8(PauseBlock::Flags) & 0x01) {
        e->Box.Left += e->Box.Right + 8;
        right += 3;
    }
    e->LeftWidth = static_cast<uint16_t>(left);
    e->RightWidth = static_cast<int16_t>(right);
    int extraRight = 0;
    Attachments(rest, e, extraRight, 0);
    e->RightWidth = static_cast<int16_t>(e->RightWidth + extraRight);
}

// Grace groups ----------------------------------------------------------------

void TCvMeasureFormatter::GraceGroup(TCvVorschlag& Group)
{
    const int position = Group.GetU16(GraceBlock::Position);
    if (position >= R->Length) return;
    SetContent(false);
    Join(NewElement(&Group), position);
}

void TCvMeasureFormatter::PlaceGrace(PCvCalcItem E, int M)
{
    auto& group = static_cast<TCvVorschlag&>(*E->Item);
    const bool after = (group.GetU8(GraceBlock::Flags) & 0x01) != 0;
    const int base = 8 * M;
    const int gx = group.GetI16(GraceXOffset);
    const int gap = group.GetU8(GraceGap);
    const int position = group.GetU16(GraceBlock::Position);
    const int count = group.NoteCount();
    const bool tab = FStaff->Tablature();
    int x = 0, reach = 0; // reach: as far as the accidentals stand out before the group
    PCvCalcItem stemLink = nullptr;
    const TCvNote* linkedNote = nullptr;
    PCvCalcItem beam = nullptr;
    for (int n = 0; n < count; ++n) {
        auto* note = dynamic_cast<TCvNote*>(group.GetNote(after ? n : count - 1 - n));
        if (!note) continue;
        FPercussion = false;
        PCvCalcItem head = NewElement(note);
        const int pitch = note->GetU8(NoteBlock::Pitch);
        const int length = NoteLength(*note);
        int m, h;
        if (tab) {
            if (note->GetU8(FretByte) == 0) ChooseString(*note, GraceKey(*note));
            const int fret = note->GetU8(FretByte);
            m = (FStaff->LineCount() - note->GetU8(NoteBlock::StringNumber) - 1) * DT - DT / 2;
            h = TextWidth(FScore.TextFont, 40, 0, fret == 0 ? "N" : std::to_string(fret - 1));
        } else {
            const int staffPosition = ClefOffset(position) - Diatonic(pitch) + 45;
            note->StaffPosition = static_cast<uint16_t>(staffPosition);
            m = staffPosition * D / 2 - D / 2;
            h = FScore.GlyphWidths[length >= 512 ? gwSmallWhole : length == 256 ? gwSmallWhole + 1 : gwSmallWhole + 2];
        }
        const int start = x;
        // Grace notes stand apart from each other and from their main note,
        // a flag's room after a flagged one.
        x += h + std::max(FGraceSpacing, 24) + 8 * gap;
        const int index = after ? n : count - 1 - n;
        const TCvItem* previous = index > 0 ? group.GetNote(index - 1) : nullptr;
        const bool beamed =
            (note->GetU8(NoteBlock::Beam) & 0x01) || (previous && (previous->GetU8(NoteBlock::Beam) & 0x01));
        if (!after && !tab && length < 256 && !beamed && !(note->GetU8(NoteBlock::Flags) & nfStemDown)) x += h;
        // Accidentals side by side before the head; ties as for notes.
        int u = 0;
        for (TCvItem* item : note->Items()) {
            if (item->Kind() != ikAccidental) continue;
            const int code = item->GetU8(MarkBlock::Value);
            int glyph = code <= 6 ? (code == 0 ? 64 : 'A' + code - 1) : AccidentalChar(code);
            const int w = glyph < 0 ? 0 : SymbolWidth(item->GetU8(MarkBlock::FontIndex), 112, glyph);
            PCvCalcItem a = NewElement(item);
            const int ax = item->GetI16(MarkBlock::OffsetX), ey = item->GetI16(MarkBlock::OffsetY);
            const TFamily family = FamilyOf(code);
            int top, bottom;
            if (family == TFamily::Flat) {
                top = ey - 72;
                bottom = ey + 48;
            } else if (family == TFamily::DoubleSharp) {
                top = ey;
                bottom = ey + 48;
            } else {
                top = after ? ey - 48 : ey - D;
                bottom = ey + 96;
            }
            const int left = after ? base + start + gx + ax + u : gx + ax - base - x - (w + u);
            a->Box = Scaled(left, top, w, bottom);
            a->Box.Top += m;
            a->Box.Bottom += m;
            u += w;
            if (!after) reach = std::max(reach, x + u);
        }
        const int height = tab ? DT : 48;
        head->Box = after ? Scaled(base + start + u + gx, 0, h, height) : Scaled(gx - base - x, 0, h, height);
        head->Box.Top += m;
        head->Box.Bottom += m;
        for (TCvItem* item : note->Items())
            if (item->Kind() == ikSlur) Tie(*note, *item, head);
        if (length < 512) {
            const int ext = note->GetU8(NoteBlock::StemLength);
            const bool stemDown = (note->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
            const int ym = m + Scaled(24);
            if (stemLink && linkedNote &&
                linkedNote->GetU16(NoteBlock::Position) == note->GetU16(NoteBlock::Position) &&
                (linkedNote->GetU8(NoteBlock::Flags) & nfChord)) {
                if (Diatonic(linkedNote->GetU8(NoteBlock::Pitch)) < Diatonic(pitch))
                    stemLink->Box.Top = ym - Scaled(8 * ext);
                else
                    stemLink->Box.Bottom = ym;
            } else {
                const int len = Scaled(6 * ext + FScore.OffsetStem() * 3 / 4);
                const int x0 = tab ? head->Box.Left + head->Box.Right / 2
                    : stemDown     ? head->Box.Left
                                   : head->Box.Left + head->Box.Right - 6;
                PCvCalcItem stem = FScore.NewMeasureElement(*R, note, true, FStaff);
                stem->Role = prStem;
                stem->Box = stemDown ? TRect{x0, ym, 6, ym + len} : TRect{x0, ym - len, 6, ym};
                // Grace notes joined to the next one share one beam: a note
                // joined to the next in the group or to the one before it,
                // whichever way the group is walked.
                if (beamed) {
                    if (!beam) {
                        beam = FScore.NewMeasureElement(*R, note, true, FStaff);
                        beam->Role = prBeam;
                    }
                    beam->EditRefs().push_back(stem);
                }
                stemLink = stem;
            }
            linkedNote = note;
        }
        GraceSound(group, *note, position);
        // The next grace note stands clear of this one's accidentals.
        x += u;
    }
    if (beam && !after) std::reverse(beam->EditRefs().begin(), beam->EditRefs().end());
    const int width = (std::max(x, reach) + base) / 8 + 2;
    if (after)
        E->RightWidth = static_cast<int16_t>(width);
    else
        E->LeftWidth = static_cast<uint16_t>(width);
}

// The written pitch: the grace note's own accidental, else the step's
// alteration in force (the key and the accidentals before it).
int TCvMeasureFormatter::GraceKey(const TCvNote& Note) const
{
    const int diatonic = Diatonic(Note.GetU8(NoteBlock::Pitch));
    int alteration = FAlter[diatonic % 7];
    for (const TCvItem* item : Note.Items())
        if (item->Kind() == ikAccidental) {
            const TAlteration a = AlterationOf(item->GetU8(MarkBlock::Value));
            if (a.Known) alteration = a.Value;
        }
    return StepKey(diatonic) + alteration;
}

void TCvMeasureFormatter::GraceSound(TCvVorschlag& Group, TCvNote& Note, int Position)
{
    const int sounding = std::clamp(GraceKey(Note) + FPart->TransportShift(), 0, 127);
    SetPlayValues(Note, sounding, Group.GetU8(GraceBlock::VoiceKey) & 0x0F);
    const int fixed = Group.GetU16(GraceBlock::NoteLength);
    TCvTimeSlot& slot = AddSlot(&Note, Position + Note.GetI16(NoteBlock::PlayOffset));
    slot.Duration = static_cast<int16_t>(fixed ? fixed : Note.GetU16(NoteBlock::Duration));
}

// Repeat signs, tuplets, octave lines and the marks of the pending group -------

void TCvMeasureFormatter::RepeatSign(TCvMark& Mark)
{
    PCvCalcItem e = NewElement(&Mark);
    const int w = 32 * Mark.GetU8(MarkBlock::Value) + 112;
    const int x = Mark.GetI16(MarkBlock::OffsetX), y = Mark.GetI16(MarkBlock::OffsetY);
    e->Box = Scaled(x - w / 2, y, w, y);
    e->Box.Top += D; // D is at the staff's size already
    e->Box.Bottom += 3 * D;
    e->LeftWidth = static_cast<uint16_t>(w / 16);
    e->RightWidth = static_cast<int16_t>(w / 8 - e->LeftWidth);
    const int key = Mark.GetU8(MarkBlock::VoiceKey);
    if (Mark.Kind() == ikSlash) {
        FMeasure->StaffCounts[FStaffIndex] = static_cast<uint16_t>(FMeasure->StaffCounts[FStaffIndex] + 2);
        Mark.Voice = FStaff->GetVoice(key & 0x0F);
        R->Parts[FPart->Index].Staves[FStaffIndex].HasNotes |= 1;
        BeatRepeat(Mark);
        return;
    }
    ++FMeasure->StaffCounts[FStaffIndex];
    const bool two = (Mark.GetU8(MarkBlock::Flags) & 0x01) != 0;
    CopyMeasure(FIndex - (two ? 2 : 1), FPart->Index, key);
    if (two) {
        e->Reach = 1;
        R->Continuing.push_back(e);
    }
}

void TCvMeasureFormatter::Tuplet(TCvMark& Mark)
{
    PCvCalcItem e = NewElement(&Mark);
    const int a = Mark.GetI16(MarkBlock::OffsetX);
    e->Box2 = Scaled(-32, 0, a + 32, 0);
    const int y = ByScale(Mark.GetI16(MarkBlock::OffsetY));
    e->Box2.Top += y;
    e->Box2.Bottom += y;
    e->Box2.Left += ByScale(a);
}

int TCvMeasureFormatter::OctaveLineEnd(const TCvItem& Line)
{
    return Line.GetU16(MarkBlock::Position) + Line.GetU16(MarkBlock::Length);
}

// A note sounds shifted by every line of its staff that is in force where it
// starts, counted in ticks from the lines' measures: what is heard never
// depends on where the systems break. Effect notes follow their note.
void TCvMeasureFormatter::OctaveSounds()
{
    std::vector<const TCvCalcItem*> lines;
    auto take = [&](const TCvCalcItem* E) {
        const TCvMeasure* holder = E->Item ? E->Item->GetMeasure() : nullptr;
        if (holder && E->Item->Kind() == ikOctaveLine && E->Layout && holder && holder->Part() == FPart &&
            std::find(lines.begin(), lines.end(), E) == lines.end())
            lines.push_back(E);
    };
    for (const TCvCalcItem* e : R->OctaveLines) take(e);
    for (const TCvCalcItem* e : R->Continuing) take(e);
    if (lines.empty()) return;
    auto shift = [&](TCvNote& N, int Position) {
        const int staff = N.GetU8(NoteBlock::VoiceKey) >> 4;
        const int64_t at = static_cast<int64_t>(R->StartTick) + Position;
        int semitones = 0;
        for (const TCvCalcItem* line : lines) {
            if (line->Item->GetU8(MarkBlock::VoiceKey) >> 4 != staff) continue;
            const int64_t start = line->Layout->StartTick;
            if (at < start + line->Item->GetU16(MarkBlock::Position) || at >= start + OctaveLineEnd(*line->Item))
                continue;
            static constexpr int Shifts[4] = {12, -12, 24, -24};
            const int value = line->Item->GetU8(MarkBlock::Value);
            if (value < 4) semitones += Shifts[value];
        }
        if (semitones == 0) return;
        N.MidiPitch = static_cast<uint8_t>(std::clamp(N.MidiPitch + semitones, 0, 127));
        for (TCvItem* item : N.Items())
            if (item->Kind() == ikEffect) {
                auto& effect = static_cast<TCvEffect&>(*item);
                effect.MidiPitch = static_cast<uint8_t>(std::clamp(effect.MidiPitch + semitones, 0, 127));
            }
    };
    for (TCvItem* item : FMeasure->Items()) {
        if (item->Kind() == ikNote) {
            shift(static_cast<TCvNote&>(*item), item->GetU16(NoteBlock::Position));
        } else if (item->Kind() == ikGraceGroup) {
            auto& group = static_cast<TCvVorschlag&>(*item);
            for (TCvItem* grace : group.Notes())
                if (grace->Kind() == ikNote) shift(static_cast<TCvNote&>(*grace), group.GetU16(GraceBlock::Position));
        }
    }
}

void TCvMeasureFormatter::OctaveLine(TCvMark& Mark)
{
    Mark.Voice = FStaff->GetVoice(0);
    PCvCalcItem e = NewElement(&Mark);
    const int position = Mark.GetU16(MarkBlock::Position);
    const int end = position + Mark.GetU16(MarkBlock::Length);
    e->Reach = static_cast<int16_t>(end);
    if (end > R->Length) R->Continuing.push_back(e);
    R->OctaveLines.push_back(e);
    const int height = Mark.GetU8(MarkBlock::Flags);
    const int f = height ? height * 8 : 32;
    const int a = Mark.GetI16(MarkBlock::LineEnd);
    int top, bottom;
    if (a < 0 && f < -a) {
        top = a - 64;
        bottom = 64;
    } else if (a < 0) {
        top = a - 32;
        bottom = a + 64;
    } else if (f < a) {
        top = -64;
        bottom = a + 64;
    } else {
        top = a - 64;
        bottom = a + 64;
    }
    e->Box = Scaled(-32, top, 16, bottom);
    e->Box2.Top = ByScale(Mark.GetI16(MarkBlock::OffsetY));
    e->Box.Top += e->Box2.Top;
    e->Box.Bottom += e->Box2.Top;
    e->Box.Left += ByScale(Mark.GetI16(MarkBlock::OffsetX));
}

// Arpeggios, brackets and tremolos without a note stand before the chord.
void TCvMeasureFormatter::GroupMark(TCvMark& Mark)
{
    const int position = Mark.GetU16(MarkBlock::Position);
    SetContent(false);
    PCvCalcItem e = NewElement(&Mark);
    Join(e, position);
    if (Mark.Kind() == ikTremolo) R->AddDynamic(&Mark, FPart->Index, position);
}

// Second pass of a flush: the group's elements that stand left of the chord.
void TCvMeasureFormatter::FinishGroup(int M)
{
    // A clef change stands before the grace notes of its chord: it is placed
    // after them, left of the room they take.
    int clefAt = M;
    for (PCvCalcItem e : FGroup)
        if (e->Item && e->Item->Kind() == ikGraceGroup) {
            PlaceGrace(e, M);
            clefAt = std::max<int>(clefAt, e->LeftWidth);
        }
    for (PCvCalcItem e : FGroup) {
        TCvItem* item = e->Item;
        if (!item) continue;
        switch (item->Kind()) {
        case ikClef: ClefInGroup(e, clefAt); break;
        case ikGraceGroup: break;
        case ikArpeggio:
        case ikCornerHook:
        case ikChordBracket: {
            const int w = item->Kind() == ikArpeggio ? 4 : 6;
            const int height = item->Kind() == ikArpeggio ? 64 * item->GetU16(MarkBlock::Length) + 48
                                                          : item->GetI16(MarkBlock::Length);
            e->Box = Scaled(-(w + M) * 8, -24, w * 8, height - 24);
            MoveByOffsets(e->Box, item->GetI16(MarkBlock::OffsetX), item->GetI16(MarkBlock::OffsetY));
            e->LeftWidth = static_cast<uint16_t>(w + M);
            break;
        }
        case ikTremolo: {
            e->LeftWidth = 12;
            const int f = 12 * item->GetI16(MarkBlock::Length) + 8;
            e->Box = Scaled(0, -f, 96, f);
            MoveByOffsets(e->Box, item->GetI16(MarkBlock::OffsetX), item->GetI16(MarkBlock::OffsetY));
            break;
        }
        default: break;
        }
    }
}

// Accidentals of the group: ordered from the highest note down within a
// voice, then fitted beside the heads and the accidentals already placed.
void TCvMeasureFormatter::PlaceAccidentals()
{
    auto noteOf = [](const PCvCalcItem e) -> const TCvNote* {
        if (!e->Item || e->Item->Kind() != ikAccidental || !e->Item->Owner()) return nullptr;
        return dynamic_cast<const TCvNote*>(e->Item->Owner()->AsItem());
    };
    // Each voice key's accidentals are exchanged among their own places only,
    // each place taking the highest of those after it: the exchanges are
    // made per voice key on a copy, with each note looked up once.
    std::vector<std::pair<int, std::vector<size_t>>> voices; // voice key and its places
    for (size_t i = 0; i < FGroup.size(); ++i)
        if (const TCvNote* note = noteOf(FGroup[i])) {
            const int key = note->GetU8(NoteBlock::VoiceKey);
            auto voice = std::find_if(voices.begin(), voices.end(), [&](const auto& v) { return v.first == key; });
            if (voice == voices.end()) voice = voices.insert(voices.end(), {key, {}});
            voice->second.push_back(i);
        }
    for (const auto& [key, places] : voices) {
        std::vector<PCvCalcItem> order;
        std::vector<int> pitch;
        for (size_t place : places) {
            order.push_back(FGroup[place]);
            pitch.push_back(noteOf(FGroup[place])->MidiPitch);
        }
        for (size_t a = 0; a < order.size(); ++a)
            for (size_t b = a + 1; b < order.size(); ++b)
                if (pitch[b] > pitch[a]) {
                    std::swap(order[a], order[b]);
                    std::swap(pitch[a], pitch[b]);
                }
        for (size_t k = 0; k < places.size(); ++k) FGroup[places[k]] = order[k];
    }
    for (PCvCalcItem e : FGroup) {
        const TCvNote* note = noteOf(e);
        if (!note) continue;
        const int code = e->Item->GetU8(MarkBlock::Value);
        const TFamily family = FamilyOf(code);
        int c = WidthClass(code);
        if (family == TFamily::None || c == 0) continue;
        int b = 0;
        if (e->Item->GetU8(MarkBlock::Flags) & 0x0C) {
            b += 3;
            c += 2 * 3;
        }
        const int s = Diatonic(note->GetU8(NoteBlock::Pitch));
        const int top = family == TFamily::DoubleSharp ? s + 1 : s + 3;
        const int bottom = family == TFamily::Flat ? s : family == TFamily::DoubleSharp ? s - 1 : s - 3;
        int L = 0;
        bool fit = true;
        for (int k = top; k >= bottom; --k) {
            if (k < 0 || k >= static_cast<int>(FOccupancy.size())) continue;
            const auto& entry = FOccupancy[k];
            if (entry[1] - entry[0] >= c && fit)
                L = entry[0] + c;
            else if (L < entry[2] + c) {
                L = entry[2] + c;
                fit = false;
            }
        }
        for (int k = top; k >= bottom; --k) {
            if (k < 0 || k >= static_cast<int>(FOccupancy.size())) continue;
            auto& entry = Occupy(k);
            if (entry[2] < L) entry[2] = static_cast<uint8_t>(std::min(L, 255));
            entry[1] = static_cast<uint8_t>(std::clamp(L - c, 0, 255));
        }
        const int dy = static_cast<int16_t>(note->StaffPosition) * D / 2 - D / 2;
        BoxAccidental(e, L, dy, b);
    }
}

void TCvMeasureFormatter::BoxAccidental(PCvCalcItem E, int L, int Dy, int B)
{
    const TCvItem& accidental = *E->Item;
    const int code = accidental.GetU8(MarkBlock::Value);
    const int glyph = AccidentalChar(code);
    const int w = glyph < 0 ? FScore.GlyphWidths[gwAccidental + std::clamp(code, 0, 6)]
                            : SymbolWidth(accidental.GetU8(MarkBlock::FontIndex), 144, glyph);
    const int left = B * 8 - L * 8;
    switch (FamilyOf(code)) {
    case TFamily::Flat: E->Box = Scaled(left, -96, w, 24); break;
    case TFamily::DoubleSharp: E->Box = Scaled(left, -24, w, 24); break;
    default:
        E->Box = accidental.GetU16(MarkBlock::Length) == 5 ? Scaled(0, -84, w, 60) : Scaled(left, -72, w, 72);
        break;
    }
    E->Box.Top += Dy;
    E->Box.Bottom += Dy;
    MoveByOffsets(E->Box, accidental.GetI16(MarkBlock::OffsetX), accidental.GetI16(MarkBlock::OffsetY));
    E->LeftWidth = static_cast<uint16_t>(L);
}
