/*
 * Lays out one measure of a piece: fills its layout record and builds the time slots the player
 * walks. FormatMeasure makes a short-lived formatter whose Run lists the visible staves, prepares
 * the record, then places the column's items and those of the parts, staff by staff. The record R
 * inherits start tick, signature, clefs, keys, tempo and reaching marks from the previous record
 * Q, so measures have to be formatted in ascending order. The passes share the current staff with
 * its scale, the pending group of elements at one position, and FSlots, which replaces the
 * published list at the end.
 */
#include "platform/ScreenCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/layout/MeasureFormatter.h"
#include "score/layout/PlacedItems.h"
#include "score/layout/TimeSignature.h"
#include "score/model/Column.h"
#include "score/model/ItemList.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The upper bound matches the record, which stores its index in 16 bits. The formatter lives for
// this one call, so nothing but the records and the items keeps its results.
bool TCvScore::FormatMeasure(int PieceIndex, int MeasureIndex)
{
    TCvPiece* piece = GetPiece(PieceIndex);
    if (!piece || MeasureIndex < 0 || MeasureIndex > 0xFFFF) return false;
    TCvMeasureFormatter formatter(*this, *piece, MeasureIndex);
    return formatter.Run();
}

TCvMeasureFormatter::TCvMeasureFormatter(TCvScore& Score, TCvPiece& Piece, int MeasureIndex)
    : FScore(Score),
      FPiece(Piece),
      FIndex(MeasureIndex)
{
}

TCvMeasureFormatter::~TCvMeasureFormatter() = default;

// True needs a column or at least one listed part with a measure at this index. With no staff to
// show it returns false before PrepareRecord, so an existing record stays as it was.
bool TCvMeasureFormatter::Run()
{
    S = CvPlaced::LayoutScale(FScore);
    FCanvas = CreateScreenCanvas();
    TFont font;
    font.Name = FScore.SymbolFont;
    font.PixelsPerInch = 96;
    font.SetSize(144);
    FCanvas->SetFont(font);
    BuildStaffList();
    if (FStaves.empty()) return false;
    // Two thirds of the note interval, so 90 gives 60. Clamping comes first so that the doubling
    // cannot overflow.
    FGraceSpacing = std::clamp(FScore.NoteInterval(), -0x7FFF, 0x7FFF) * 2 / 3;
    PrepareRecord();
    // The record's elements go to the items the passes place: the items they
    // do not place (of a part the part view does not show, past the measure's
    // end) keep none of them.
    for (const TCvPart* part : FPiece.Parts())
        if (const TCvMeasure* measure = part->GetMeasure(FIndex)) ForgetPlacements(*measure);
    // FSlots was emptied by PrepareRecord, so the repeated notes go in ahead of what the passes
    // add.
    CarryRepeats();
    TCvColumn* column = FPiece.GetColumn(FIndex);
    if (column) {
        FResult = true;
        // Column items belong to no staff, so they are placed with the scale of the top one.
        FStaff = FStaves.front();
        P = StaffPercent(FStaff);
        ColumnPass(*column);
    }
    for (TCvPart* part : FParts) {
        FPart = part;
        PartPass();
    }
    TempoClearOfNotes();
    // The part passes leave FStaff and P on the last staff they visited; the end of the measure is
    // placed by the top staff again. The column may be null here, unlike in ColumnPass.
    FStaff = FStaves.front();
    P = StaffPercent(FStaff);
    EndPass(column);
    MinimumSpaces();
    // Closes the last tempo stretch, from the latest change to the end of the measure. Without a
    // change this is the whole length at one rate.
    R->Duration += (R->Length - FLastTempoTick) * R->MsPerTick;
    PublishSlots();
    return FResult;
}

// Collects the parts to format and numbers their staves from top to bottom across parts: parts
// with two staves and one staff get rows 0, 1 and 2. In part view without an active part both
// lists stay empty, and Run gives up.
void TCvMeasureFormatter::BuildStaffList()
{
    if (FScore.ViewStyle() == vsPart) {
        // The cursor's part; in a piece other than the cursor's (one formatted
        // for a separated cursor piece) the part of the same index.
        TCvPart* part = FScore.ActivePart();
        if (part && part->Piece() != &FPiece) part = FPiece.GetPart(part->Index);
        if (part) FParts.push_back(part);
    } else {
        FParts = FPiece.Parts();
    }
    for (TCvPart* part : FParts)
        for (TCvStaff* staff : part->Staves()) {
            staff->RowIndex = static_cast<int>(FStaves.size());
            FStaves.push_back(staff);
            for (TCvVoice* voice : staff->Voices()) voice->RunningTime = 0;
        }
}

// Records ----------------------------------------------------------------

void TCvMeasureFormatter::PrepareRecord()
{
    // The list owns the records through pointers, so growing it moves the pointers but not the
    // records, and R and Q stay valid. Indexes skipped on the way get empty records.
    auto& records = FPiece.MeasureLayouts;
    if (static_cast<int>(records.size()) <= FIndex) {
        // The player indexes the records under the lock; growing may move them.
        std::lock_guard<std::mutex> lock(FScore.PlayOrderLock);
        while (static_cast<int>(records.size()) <= FIndex) records.push_back(std::make_unique<TCvMeasureLayout>());
    }
    R = records[FIndex].get();
    Q = FIndex > 0 ? records[FIndex - 1].get() : nullptr;
    R->Index = static_cast<uint16_t>(FIndex);
    // Sized for the whole piece, also in part view, so that a part's index in the piece is its
    // index here.
    R->Parts.resize(FPiece.PartCount());
    for (int p = 0; p < FPiece.PartCount(); ++p) {
        TCvPartLayout& part = R->Parts[p];
        part.Layout = R;
        part.Staves.resize(FPiece.GetPart(p)->StaffCount());
        part.KeyNonEmpty = 0;
    }
    R->CalcCount = 0;
    R->NumberShown = 0;
    R->Flags = 0;
    R->ClearVoiceTexts();
    TCvColumn* column = FPiece.GetColumn(FIndex);
    const uint16_t columnSignature = column ? column->TimeSignature() : 0;
    if (!Q) {
        R->StartTick = 0;
        const uint16_t pickup = FPiece.Pickup();
        // A pickup counts from 256 up, that is with a nonzero high byte, and wins over the
        // column's signature. If neither is given the measure is in common time.
        const uint16_t signature = pickup >= 256 ? pickup : columnSignature ? columnSignature : CvTime::Common;
        R->TimeSignature = CvTime::Checked(signature);
        R->Length = CvTime::Length(R->TimeSignature);
        // The next record inherits this field and not TimeSignature, so a pickup's short length
        // does not pass on by itself.
        R->NextSignature = CvTime::Common;
        R->NextLength = CvTime::Length(CvTime::Common);
        R->NumberPlacement = nullptr;
        R->Number = 1;
        R->Rehearsal = 0;
        R->Kind37Item = nullptr;
        R->TempoMarks.clear();
        // A beat has 128 ticks: at tempo 120 a tick lasts 60000 / (120 * 128) = 3.90625 ms and a
        // beat 500 ms. The floor of 1 keeps a zero tempo from dividing by zero.
        R->MsPerTick = 60000.0 / (std::max<int>(FPiece.Tempo(), 1) * 128.0);
        for (TCvPartLayout& part : R->Parts) {
            part.BracesSet = 0;
            part.Braces.clear();
            part.KeyPlacement = nullptr;
            for (TCvStaffLayout& staff : part.Staves) {
                staff.ClefPlacement = nullptr;
                staff.Clefs.clear();
                staff.ClefAtStart = 0;
                staff.HasNotes = 0;
            }
        }
        R->Continuing.clear();
    } else {
        // Start ticks form a chain, so a changed length in one measure makes the start ticks of
        // the later records stale until they are formatted again.
        R->StartTick = Q->StartTick + Q->Length;
        if (columnSignature) {
            R->TimeSignature = CvTime::Checked(columnSignature);
            R->Length = CvTime::Length(R->TimeSignature);
        } else {
            R->TimeSignature = CvTime::Checked(Q->NextSignature);
            R->Length = CvTime::Length(R->TimeSignature);
        }
        R->NextSignature = CvTime::Checked(Q->NextSignature);
        R->NextLength = CvTime::Length(R->NextSignature);
        R->NumberPlacement = Q->NumberPlacement;
        // A measure numbered 5 that stands for 3 extra ones is followed by number 9.
        R->Number = static_cast<uint16_t>(Q->Number + Q->ExtraMeasures + 1);
        // Just the last mark of the previous measure can stay in force, and it does so when its
        // value byte is nonzero.
        const bool tripletOn = !Q->TempoMarks.empty() && Q->TempoMarks.back()->GetU8(MarkBlock::Value) != 0;
        TCvItem* carried = tripletOn ? Q->TempoMarks.back() : nullptr;
        R->TempoMarks.clear();
        if (carried) R->TempoMarks.push_back(carried);
        R->Rehearsal = Q->Rehearsal;
        R->Kind37Item = Q->Kind37Item;
        R->MsPerTick = Q->MsPerTick;
        for (size_t p = 0; p < R->Parts.size(); ++p) {
            TCvPartLayout& part = R->Parts[p];
            // The previous record may have been sized when the piece had fewer parts or staves;
            // what it lacks starts without a key, braces or clef.
            const TCvPartLayout* before = p < Q->Parts.size() ? &Q->Parts[p] : nullptr;
            part.BracesSet = 0;
            part.Braces = before ? before->Braces : std::vector<TCvItem*>();
            part.KeyPlacement = before ? before->KeyPlacement : nullptr;
            for (size_t s = 0; s < part.Staves.size(); ++s) {
                TCvStaffLayout& staff = part.Staves[s];
                const TCvStaffLayout* prev = before && s < before->Staves.size() ? &before->Staves[s] : nullptr;
                staff.ClefPlacement = prev ? prev->ClefPlacement : nullptr;
                staff.Clefs.clear();
                // The clef in force heads the list, ahead of the clefs this measure brings itself.
                if (staff.ClefPlacement) staff.Clefs.push_back(staff.ClefPlacement);
                staff.ClefAtStart = 0;
                staff.HasNotes = 0;
            }
        }
        // What reaches on from the previous measure: repeat signs and voltas
        // by measures, everything else by ticks.
        R->Continuing.clear();
        for (TCvCalcItem* c : Q->Continuing) {
            const TCvMeasureLayout* holder = c->Layout;
            if (!holder) continue;
            const int kind = c->Item ? c->Item->Kind() : 0;
            // An octave line's end may lie past what the reach holds.
            const int64_t reach = kind == ikOctaveLine ? OctaveLineEnd(*c->Item) : c->Reach;
            // Both tests include the end. A volta in measure 4 with reach 2 is still carried into
            // measure 6 and dropped at 7; an item with start tick 1024 and reach 512 still reaches
            // a measure starting at 1536. Once dropped, an element is not seen by later measures,
            // since each list is filtered from the one before.
            const bool reaches = kind == ikMeasureRepeat || kind == ikVolta
                ? holder->Index + c->Reach >= FIndex
                : static_cast<int64_t>(holder->StartTick) + reach >= R->StartTick;
            if (reaches) R->Continuing.push_back(c);
        }
    }
    // The slot array grows but does not shrink here, so it can be longer than the measure. The
    // last valid slot is found through Length, not through the array's size.
    if (R->SlotCapacity() < R->Length) R->Slots.resize(R->Length, 0);
    std::fill(R->Slots.begin(), R->Slots.end(), 0);
    R->RehearsalItem = nullptr;
    R->VoltaItem = nullptr;
    R->CodaItem = nullptr;
    R->SlotsPlaced = 0;
    R->ColumnMarks.clear();
    R->Ties.clear();
    R->TiesCarried = false;
    R->OctaveLines.clear();
    R->Lyrics.clear();
    R->ClefWidth = R->KeyWidth = R->TimeWidth = R->Width = 0;
    R->BeginWidth = R->RepeatStartWidth = R->RepeatEndWidth = R->CancelWidth = 0;
    R->PlacedWidth = 0;
    FSlots.clear();
    R->DynamicCount = 0;
    R->ExtraMeasures = 0;
    R->Duration = 0;
    FLastTempoTick = 0;
}

// The player walks the slots under PlayOrderLock: the new list is swapped in
// under it, and the old one is freed after.
void TCvMeasureFormatter::PublishSlots()
{
    // The record keeps its slots until it is formatted again: without the
    // room growing left over (a large score holds tens of thousands).
    FSlots.shrink_to_fit();
    std::lock_guard<std::mutex> lock(FScore.PlayOrderLock);
    R->TimeSlots.swap(FSlots);
}

// A two-measure repeat sign of the previous measure plays measure m - 2 again.
void TCvMeasureFormatter::CarryRepeats()
{
    const std::vector<TCvCalcItem*> continuing = R->Continuing;
    for (const TCvCalcItem* c : continuing) {
        if (!c->Item || c->Item->Kind() != ikMeasureRepeat) continue;
        const TCvMeasure* holder = c->Item->GetMeasure();
        if (holder) CopyMeasure(FIndex - 2, holder->Part()->Index, c->Item->GetU8(MarkBlock::VoiceKey));
    }
}

// Copies the slots of measure K at their old positions. Notes are taken from the given part and
// voice key, while slots without a note are taken whatever their part. An index outside the
// records, such as -1 for a repeat held over into measure 1, copies nothing.
void TCvMeasureFormatter::CopyMeasure(int K, int PartIndex, int VoiceKey)
{
    auto& records = FPiece.MeasureLayouts;
    if (K < 0 || K >= static_cast<int>(records.size()) || K == FIndex) return;
    const std::vector<TCvTimeSlot> source = records[K]->TimeSlots;
    for (const TCvTimeSlot& slot : source) {
        const TCvItem* item = slot.Item;
        bool take = !item || item->Kind() != ikNote;
        if (!take) {
            const TCvMeasure* measure = item->GetMeasure();
            take = item->GetU8(NoteBlock::VoiceKey) == VoiceKey && measure && measure->Part()->Index == PartIndex;
        }
        if (take) {
            TCvTimeSlot& copy = AddSlot(slot.Item, slot.Position);
            copy.Duration = slot.Duration;
            copy.SlotKind = slot.SlotKind;
        }
    }
}

// Copies the notes of one voice that lie wholly between Start and End, moved so that Start lands
// on Target. A note that crosses either edge is left out, not cut.
void TCvMeasureFormatter::CopyWindow(const std::vector<TCvTimeSlot>& Source, int VoiceKey, int Target, int End,
                                     int Start)
{
    // BeatRepeat passes FSlots itself, the list that AddSlot extends, so the walk needs its own
    // copy.
    const std::vector<TCvTimeSlot> source = Source;
    for (const TCvTimeSlot& slot : source) {
        const TCvItem* item = slot.Item;
        if (!item || item->Kind() != ikNote || item->GetU8(NoteBlock::VoiceKey) != VoiceKey) continue;
        if (slot.Position >= Start && slot.Position + slot.Duration <= End) {
            TCvTimeSlot& copy = AddSlot(slot.Item, slot.Position + Target - Start);
            copy.Duration = slot.Duration;
        }
    }
}

// The slashes repeat the beat before them: from the measure played last when
// the beat began there, then from this measure.
void TCvMeasureFormatter::BeatRepeat(const TCvItem& Mark)
{
    const int sub = Mark.GetU8(MarkBlock::Value);
    // Beat length in ticks: 128 for value 1, 64 for value 2, otherwise 256.
    const int beat = sub == 1 ? 128 : sub == 2 ? 64 : 256;
    const int t = Mark.GetU16(MarkBlock::Position);
    const int key = Mark.GetU8(MarkBlock::VoiceKey);
    // The whole beat lies in this measure. With t = 256 and a beat of 128, a note at 128 lasting
    // 128 ticks is copied to 256. This relies on the earlier notes of the voice being in FSlots
    // already.
    if (t >= beat) {
        CopyWindow(FSlots, key, t, t, t - beat);
        return;
    }
    // The measure played before this one in the play order as last built.
    const int plays = std::min<int>(FPiece.PlayCount, static_cast<int>(FPiece.PlayOrder.size()));
    // The first entry has nothing played before it, so then just this measure's share is copied.
    if (R->PlayEntry > 0 && R->PlayEntry < plays) {
        const int previous = FPiece.PlayOrder[R->PlayEntry - 1].Measure;
        if (previous >= 0 && previous < static_cast<int>(FPiece.MeasureLayouts.size()) && previous != FIndex) {
            const TCvMeasureLayout& before = *FPiece.MeasureLayouts[previous];
            // With t = 64, a beat of 128 and a previous length of 512, the window is 448 to 512
            // and lands on 64.
            CopyWindow(before.TimeSlots, key, t, before.Length, before.Length - (beat - t));
        }
    }
    // This measure's part of the beat follows the part taken from before.
    CopyWindow(FSlots, key, beat, t, 0);
}

void TCvMeasureFormatter::CloseTempo(int Position)
{
    // Adds the time since the last change at the rate still in force, so it has to run before
    // MsPerTick is replaced. A change from tempo 120 to 60 at tick 256 of 512 adds 256 * 3.90625 =
    // 1000 ms here, and Run adds 256 * 7.8125 = 2000 ms at the end. Positions must not go
    // backwards, or a negative stretch is added.
    R->Duration += (Position - FLastTempoTick) * R->MsPerTick;
    FLastTempoTick = Position;
}

void TCvMeasureFormatter::TempoChange(int Position, double NewMsPerTick)
{
    CloseTempo(Position);
    R->MsPerTick = NewMsPerTick;
}

// Part pass ---------------------------------------------------------------

void TCvMeasureFormatter::PartPass()
{
    FMeasure = FPart->GetMeasure(FIndex);
    if (!FMeasure) return;
    FResult = true;
    const size_t staves = FPart->Staves().size();
    FMeasure->StaffCounts.assign(staves, 0);
    // Unlike the counts, the voices keep their values from before; just newly added staves start
    // at zero.
    FMeasure->StaffVoices.resize(staves, 0);
    for (TCvMeasure::TBeamGroup& group : FMeasure->BeamGroups) group.Beam = nullptr;
    FMeasure->Layout = R;
    ClearOccupancy();
    if (staves == 0) return; // nothing of the part can stand without a staff
    FPartFirst = R->CalcCount;
    // The helpers work on the current staff, so the first one is selected before the items of the
    // part as a whole are placed.
    SelectStaff(0);
    PartItems();
    for (int j = 0; j < static_cast<int>(staves); ++j) StaffPass(j);
    // Comes after the loop because it needs the staves of the part to have been walked.
    OctaveSounds();
    MarkPass();
}

// Makes staff J current. NewElement and the scaling helpers read FStaff and P, so nothing may be
// placed on a staff before it is selected.
void TCvMeasureFormatter::SelectStaff(int J)
{
    FStaff = FPart->GetStaff(J);
    FStaffIndex = J;
    P = StaffPercent(FStaff);
    const double lineSpace = FScore.Page()->Tenths(TCvPage::diLineSpace);
    D = CvPlaced::LineDistance(lineSpace, S, P, 10);
    DT = CvPlaced::LineDistance(lineSpace, S, P, 13);
}

void TCvMeasureFormatter::StaffPass(int J)
{
    SelectStaff(J);
    FStemLinks = {};
    FGroup.clear();
    // No item stands at -1, so the first Join of the staff opens a new group.
    FGroupPosition = -1;
    BuildKeyTable();
    // Items may be freed or added by nothing here, but a copy keeps the walk
    // independent of the list. Every element stands on the staff of its voice
    // key, also when the measure counts all voices as one.
    const std::vector<TCvItem*> items = FMeasure->Items();
    for (TCvItem* item : items) {
        const int key = CvEditor::ItemVoiceKey(*item);
        // The bits above the low four of a voice key are the staff index: key 0x12 belongs to
        // staff 1. Items with a negative key have no voice and are left to other passes.
        if (key < 0 || key >> 4 != J) continue;
        switch (item->Kind()) {
        case ikClef: Clef(static_cast<TCvMark&>(*item)); break;
        case ikNote: Note(static_cast<TCvNote&>(*item)); break;
        case ikPause: Rest(*item); break;
        case ikGraceGroup: GraceGroup(static_cast<TCvVorschlag&>(*item)); break;
        case ikSlash:
        case ikMeasureRepeat: RepeatSign(static_cast<TCvMark&>(*item)); break;
        case ikTuplet: Tuplet(static_cast<TCvMark&>(*item)); break;
        case ikArpeggio:
        case ikCornerHook:
        case ikChordBracket: GroupMark(static_cast<TCvMark&>(*item)); break;
        case ikTremolo:
            if (!(item->GetU8(MarkBlock::Flags) & 0x10)) GroupMark(static_cast<TCvMark&>(*item));
            break;
        case ikOctaveLine: OctaveLine(static_cast<TCvMark&>(*item)); break;
        default: break;
        }
    }
    // The last group has no later Join to close it.
    Flush();
}

// Fills FAlter with the semitones the key in force adds to each step, counted from C = 0 to B = 6.
// Codes 1 to 7 are that many sharps, 11 to 17 are flats (code minus 10), and 20 reads the key's
// own table. Code 2 raises F and C; code 13 lowers B, E and A. Other codes, or no key, leave the
// steps natural.
void TCvMeasureFormatter::BuildKeyTable()
{
    FAlter.fill(0);
    const TCvCalcItem* placement =
        FPart->Index < static_cast<int>(R->Parts.size()) ? R->Parts[FPart->Index].KeyPlacement : nullptr;
    const auto* key = placement ? dynamic_cast<const TCvMark*>(placement->Item) : nullptr;
    if (!key) return;
    const int code = key->GetU8(MarkBlock::Value);
    static constexpr int Sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static constexpr int Flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    if (code == 20) {
        for (size_t k = 0; k < TCvMark::KeyTableWords && k < key->Table().size(); ++k) {
            // A table word holds the step in bits 8 to 11 and the alteration in its low byte:
            // 0x0203 raises E by one. Alteration 0 leaves the step alone, and values outside the
            // ranges are skipped.
            const int step = (key->Table()[k] >> 8) & 0x0F;
            static constexpr int Amount[6] = {0, -1, -2, 1, 2, 0};
            const int alteration = key->Table()[k] & 0xFF;
            if (step < 7 && alteration >= 1 && alteration <= 5) FAlter[step] = Amount[alteration];
        }
    } else if (code >= 11 && code <= 17) {
        for (int k = 0; k < code - 10; ++k) FAlter[Flats[k]] = -1;
    } else if (code >= 1 && code <= 7) {
        for (int k = 0; k < code; ++k) FAlter[Sharps[k]] = 1;
    }
}

// Pending group ---------------------------------------------------------

void TCvMeasureFormatter::Join(PCvCalcItem Element, int Position)
{
    // Elements at one position are gathered until one with another position arrives, which first
    // finishes the old group. Items therefore have to come in order of position, or a chord is
    // split into two groups.
    if (Position != FGroupPosition) {
        Flush();
        FGroupPosition = Position;
    }
    FGroup.push_back(Element);
}

void TCvMeasureFormatter::Flush()
{
    // Accidentals need the group and the occupied steps, so both are cleared last. The largest
    // third value among the occupied steps goes to FinishGroup; with nothing occupied the loop
    // does not run and it gets 0.
    PlaceAccidentals();
    int m = 0;
    for (int k = FOccupiedLow; k <= FOccupiedHigh; ++k) m = std::max<int>(m, FOccupancy[k][2]);
    FinishGroup(m);
    FGroup.clear();
    ClearOccupancy();
}

// Gives access to a step's entry and widens the touched range. Writing to FOccupancy without it
// would let values survive ClearOccupancy, which resets just that range. The step is not checked,
// so the caller must keep it inside the array.
std::array<uint8_t, 3>& TCvMeasureFormatter::Occupy(int Step)
{
    FOccupiedLow = std::min(FOccupiedLow, Step);
    FOccupiedHigh = std::max(FOccupiedHigh, Step);
    return FOccupancy[Step];
}

void TCvMeasureFormatter::ClearOccupancy()
{
    for (int k = FOccupiedLow; k <= FOccupiedHigh; ++k) FOccupancy[k] = {};
    // Low above high marks the empty range: loops over it do nothing, and the first Occupy sets
    // both ends.
    FOccupiedLow = static_cast<int>(FOccupancy.size());
    FOccupiedHigh = -1;
}

void TCvMeasureFormatter::MinimumSpaces()
{
    auto atLeast = [](uint8_t current, int value) {
        return static_cast<uint8_t>(std::max<int>(current, std::clamp(value, 0, 255)));
    };
    // A slot packs two spaces of a byte each. The first slot's high byte and the last slot's low
    // byte are raised to the defaults: with a start default of 64, slot 0x0305 becomes 0x0805. The
    // other halves are kept, so this also works when a measure of one tick has the same slot first
    // and last.
    if (R->Length > 0 && R->SlotCapacity() >= R->Length) {
        uint16_t& first = R->Slots[0];
        first = static_cast<uint16_t>(atLeast(first >> 8, FScore.DefaultStartDole() / 8) << 8 | (first & 0xFF));
        uint16_t& last = R->Slots[R->Length - 1];
        last = static_cast<uint16_t>((last & 0xFF00) | atLeast(last & 0xFF, FScore.DefaultEndDole() / 8));
    }
    R->BeginWidth = static_cast<uint16_t>(R->BeginWidth + FScore.OffsetAfterStart());
}

// Shared helpers -----------------------------------------------------------

PCvCalcItem TCvMeasureFormatter::NewElement(TCvItem* Item, bool ClearRow)
{
    // The item points to its newest element, so one that is given several keeps the last. Elements
    // without an item are allowed.
    PCvCalcItem e = FScore.NewMeasureElement(*R, Item, ClearRow, FStaff);
    if (Item) Item->SetPlacement(e);
    return e;
}

// A scale of zero counts as unset and means 100 percent, as does a missing staff.
int TCvMeasureFormatter::StaffPercent(const TCvStaff* Staff) { return Staff && Staff->Scale() ? Staff->Scale() : 100; }

int TCvMeasureFormatter::Scaled(int V) const
{
    // Both percentages are applied in one 64-bit product, so nothing overflows midway and rounding
    // happens once: 50 at 120 and 80 percent gives 480000 / 10000 = 48.
    return S == 100 && P == 100 ? V : static_cast<int>(static_cast<int64_t>(V) * S * P / 10000);
}

TRect TCvMeasureFormatter::Scaled(int Left, int Top, int Right, int Bottom) const
{
    return {Scaled(Left), Scaled(Top), Scaled(Right), Scaled(Bottom)};
}

// Applies the score's scale alone, for distances that do not shrink with a small staff.
int TCvMeasureFormatter::ByScale(int V) const { return static_cast<int>(static_cast<int64_t>(V) * S / 100); }

void TCvMeasureFormatter::MoveByOffsets(TRect& Box, int X, int Y) const
{
    Box.Left += ByScale(X);
    Box.Top += ByScale(Y);
    Box.Bottom += ByScale(Y);
}

int TCvMeasureFormatter::SymbolWidth(int FontIndex, int Size, int Code)
{
    const auto& fonts = FScore.SymbolFonts;
    // A font index outside the list falls back to the first font, and an empty list to the score's
    // symbol font.
    const std::string& name = fonts.empty()
        ? FScore.SymbolFont
        : fonts[FontIndex >= 0 && FontIndex < static_cast<int>(fonts.size()) ? FontIndex : 0];
    return FCanvas->TextWidthIn(name, Size, 0, SymbolFont::SymbolText(Code));
}

int TCvMeasureFormatter::TextWidth(const std::string& Font, int Size, TFontStyles Style, const std::string& Utf8)
{
    return FCanvas->TextWidthIn(Font, Size, Style, Utf8);
}

int TCvMeasureFormatter::TextHeight(const std::string& Font, int Size, TFontStyles Style)
{
    // One fixed letter is measured, so the height depends on the font and not on the text.
    return FCanvas->TextHeightIn(Font, Size, Style, "A");
}

void TCvMeasureFormatter::SetContent(bool Rest)
{
    // The content state moves from empty to one rest to full. A rest gives mlOneRest just when
    // nothing came before it; a second rest or anything else makes it mlContent, which then stays.
    // The other flag bits are kept.
    const uint8_t content = R->Flags & mlContentMask;
    const uint8_t next = Rest && content == 0 ? mlOneRest : mlContent;
    R->Flags = static_cast<uint8_t>((R->Flags & ~mlContentMask) | next);
}
