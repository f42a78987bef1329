// Column items, accolades, key signatures, clefs and the end pass of the
// measure formatter.

#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/layout/ClefTables.h"
#include "score/layout/MeasureFormatter.h"
#include "score/layout/PlacedItems.h"
#include "score/layout/TimeSignature.h"
#include "score/model/Column.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Room between a key signature's last sign and what follows, eighths.
constexpr int KeyGap = 16;

bool IsBarline(int Kind) { return HasFamily(static_cast<uint8_t>(Kind), kfBarline); }
int X(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetX); }
int Y(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetY); }
int Position(const TCvItem& Mark) { return Mark.GetU16(MarkBlock::Position); }
// The same word means different things by kind: a time signature's code, a tempo, a measure or
// rehearsal number, or the count of measures of a rest or volta.
int Word4(const TCvItem& Mark) { return Mark.GetU16(MarkBlock::Length); }

// The key's width without the old key's naturals, unscaled: its signs as
// the painter sets them and a gap after them.
int PlainKeyWidth(const TCvMark& Key, const std::function<int(int)>& Width)
{
    const int w = CvPlaced::KeyGlyphsWidth(Key, Width);
    // A key without signs takes no room at all, not even the gap.
    return w > 0 ? w + KeyGap : 0;
}

// Width of the naturals that cancel the steps of Old that New does not alter.
int CancelKeyWidth(const TCvMark& Old, const TCvMark& New, const std::function<int(int)>& Width)
{
    const int a = Old.GetU8(MarkBlock::Value);
    const int b = New.GetU8(MarkBlock::Value);
    auto keeps = [&](int step) { return CvEditor::KeyAltersStep(step, b, New.Table()) != 0; };
    int c = 0;
    // Value 20 is a key with its own table. In each word the low byte tells whether there is an
    // alteration, and bits 8 to 11 hold the step it applies to.
    if (a == 20) {
        for (size_t k = 0; k < TCvMark::KeyTableWords && k < Old.Table().size(); ++k)
            if ((Old.Table()[k] & 0xFF) != 0 && !keeps((Old.Table()[k] >> 8) & 0x0F)) ++c;
    } else {
        static constexpr int Flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
        static constexpr int Sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
        const bool flats = a >= 10;
        // Values below 10 count sharps, those from 10 up count flats from 10. An old value of 13
        // gives three flats, steps 6, 2 and 5; if the new key still alters step 6, two naturals
        // are left to draw.
        const int count = std::min(7, std::max(1, flats ? a - 10 : a));
        for (int k = 0; k < count; ++k) c += !keeps(flats ? Flats[k] : Sharps[k]);
    }
    return c > 0 ? CvPlaced::NaturalsWidth(c, Width) + KeyGap : 0;
}

} // namespace

// Column pass ------------------------------------------------------------

void TCvMeasureFormatter::ColumnPass(TCvColumn& Column)
{
    // Takes the column's items in their stored order, and that order matters: a time signature can
    // change R->Length, which ColumnBarline then compares with the position of a later barline,
    // and a swing mark looks back at the last entry of TempoMarks.
    Column.Layout = R;
    // Assigned, not added, so a new layout starts from the column's own setting; ColumnBarline
    // then adds the closing barlines' widths to it.
    R->RepeatEndWidth = Column.Block()[TCvColumn::TSettings::EndWidth];
    const std::vector<TCvItem*> items = Column.Items();
    for (TCvItem* item : items) {
        auto* mark = dynamic_cast<TCvMark*>(item);
        if (IsBarline(item->Kind())) {
            if (mark) ColumnBarline(*mark);
            // The list is read again when the next measure's key signature looks for an end repeat
            // or a final bar here.
            R->ColumnMarks.push_back(item);
            continue;
        }
        switch (item->Kind()) {
        case ikTimeSignature: {
            const uint16_t code = CvTime::Checked(static_cast<uint16_t>(Word4(*item)));
            R->NextSignature = code;
            R->NextLength = CvTime::Length(code);
            // The measure keeps its length if the column has a time signature of its own, or if it
            // is the first one and the pickup is 256 or more. The mark then sets only the
            // NextSignature and NextLength values.
            const bool fixed = Column.TimeSignature() != 0 || (FIndex == 0 && FPiece.Pickup() >= 256);
            if (!fixed) {
                R->TimeSignature = code;
                R->Length = R->NextLength;
                // Slots only grow here; a shorter signature leaves the larger room in place.
                if (R->SlotCapacity() < R->Length) R->Slots.resize(R->Length, 0);
            }
            break;
        }
        case ikTempo:
            if (mark) ColumnTempo(*mark);
            break;
        case ikSwing: {
            if (!mark) break;
            // A mark of value 0 is shown only if it ends something, that is, if the last mark in
            // the list has a value other than 0. It then takes over that mark's length word, so
            // the list must not be cleared before this.
            const bool carried = !R->TempoMarks.empty() && R->TempoMarks.back()->GetU8(MarkBlock::Value) != 0;
            if (mark->GetU8(MarkBlock::Value) != 0 || carried) {
                PCvCalcItem e = NewElement(mark);
                const int w1 = SymbolWidth(mark->GetU8(MarkBlock::FontIndex), 112, '*');
                const int w2 = TextWidth(FScore.TextFont, 64, 0, "(=)");
                e->Box = Scaled(0, -128, 6 * w1 + w2, 80);
                MoveByOffsets(e->Box, X(*mark), Y(*mark));
                if (mark->GetU8(MarkBlock::Value) == 0)
                    mark->PutU16(MarkBlock::Length, R->TempoMarks.back()->GetU16(MarkBlock::Length));
            }
            // A mark at the measure's start replaces what was carried in; one further on is added
            // behind it.
            if (Position(*mark) == 0) R->TempoMarks.clear();
            R->TempoMarks.push_back(mark);
            break;
        }
        case ikMeasureNumber: {
            if (!mark) break;
            PCvCalcItem e = NewElement(mark);
            // A word of 0 keeps the number already in R. The number has to be settled before its
            // text is measured below.
            if (Word4(*mark) != 0) R->Number = static_cast<uint16_t>(Word4(*mark));
            // For this kind the mark's text is a font name, not words to be shown.
            const std::string font = mark->Text().empty() ? FScore.TextFont : Text::AnsiToUtf8(mark->Text());
            const int w = TextWidth(font, 48, 0, std::to_string(R->Number));
            e->Box = Scaled(0, -128, w, -48);
            MoveByOffsets(e->Box, X(*mark), Y(*mark));
            R->NumberPlacement = e;
            R->NumberShown = 1;
            break;
        }
        case ikRehearsal:
            if (mark) ColumnRehearsal(*mark);
            break;
        case ikSlantedBars: R->Kind37Item = item; break;
        case ikMultiRest:
            R->ColumnMarks.push_back(item);
            // The measure itself is already counted, so a rest of 4 measures adds 3.
            R->ExtraMeasures = static_cast<int16_t>(R->ExtraMeasures + Word4(*item) - 1);
            R->Flags |= mlMultiRest;
            break;
        case ikSegno:
        case ikCoda: {
            PCvCalcItem e = NewElement(item);
            const int w = SymbolWidth(item->GetU8(MarkBlock::FontIndex), 144, item->Kind() == ikSegno ? 'x' : 'y');
            e->Box = Scaled(-w / 2, -48, w, 48);
            MoveByOffsets(e->Box, X(*item), Y(*item));
            R->ColumnMarks.push_back(item);
            if (item->Kind() == ikCoda) R->CodaItem = item;
            break;
        }
        case ikDaCapo:
        case ikDalSegno: {
            PCvCalcItem e = NewElement(item);
            const int w = TextWidth(FScore.TextFont, 64, fsItalic, item->Kind() == ikDaCapo ? "D.C." : "D.S.");
            e->Box = Scaled(-w / 2, -48, w, 48);
            MoveByOffsets(e->Box, X(*item), Y(*item));
            R->ColumnMarks.push_back(item);
            break;
        }
        case ikVolta: {
            PCvCalcItem e = NewElement(item);
            const int count = Word4(*item);
            // Reach is the number of measures after this one: a volta over 3 measures gets 2 and
            // goes on the Continuing list, one over a single measure gets 0 and does not.
            e->Reach = static_cast<int16_t>(count - 1);
            e->Box = {ByScale(X(*item)), ByScale(Y(*item)), 0, 0};
            R->VoltaItem = item;
            if (count > 1) R->Continuing.push_back(e);
            R->ColumnMarks.push_back(item);
            break;
        }
        case ikMIDIEvent: AddSlot(item, item->GetU16(MIDIEventBlock::Word0)); break;
        default: break;
        }
    }
}

void TCvMeasureFormatter::ColumnTempo(TCvMark& Mark)
{
    PCvCalcItem e = NewElement(&Mark);
    const int value = Mark.GetU8(MarkBlock::Value);
    const int w1 = SymbolWidth(Mark.GetU8(MarkBlock::FontIndex), 144, 42 + value);
    // The metrics are those of the font the canvas holds at this moment, so this line stays
    // between measuring the symbol and measuring the text.
    FScore.SymbolMetrics = FCanvas->GetTextMetrics();
    // At least 1, since the tempo is a divisor below. The text still shows the stored number, even
    // 0.
    const int tempo = std::max<int>(Word4(Mark), 1);
    // A mark in parentheses is as wide as its text with them.
    const bool brackets = Mark.GetU8(MarkBlock::Flags) & MarkBlock::TempoBrackets;
    const int w2 = TextWidth(FScore.TextFont, 64, 0, (brackets ? "()=" : "=") + std::to_string(Word4(Mark)));
    // The note's glyph stands on a baseline 16 below the anchor; a stemmed
    // note's stem and flags reach Reach eighths of its font's space (48)
    // above it, the longer the more flags: the box takes them in, with a
    // pixel's edge. The painter draws from the box's bottom.
    static constexpr int Reach[] = {0, 28, 28, 28, 32, 36, 40, 44};
    // Six units are an eighth of the 48 unit space. A quarter note, value 2, gives 16 - 28 * 6 -
    // 12 = -164; value 0 and values above 7 keep the plain top of -128.
    const int top = value >= 1 && value <= 7 ? 16 - Reach[value] * 6 - 12 : -128;
    e->Box = Scaled(0, top, w1 + w2 + 8, 80);
    MoveByOffsets(e->Box, X(Mark), Y(Mark));
    const int position = Position(Mark);
    AddSlot(&Mark, position);
    // Beat length 2^(9 - u) ticks for note value u (0 whole, 2 quarter ...).
    const double beat = std::ldexp(1.0, 9 - std::min(value, 9));
    // The second argument is milliseconds per tick. A quarter note at 120 has a beat of 128 ticks,
    // so 60000 / 120 / 128 is about 3.9; an eighth at 120 has 64 ticks and gives about 7.8.
    TempoChange(position, 60000.0 / (beat * tempo / 128.0) / 128.0);
}

void TCvMeasureFormatter::ColumnRehearsal(TCvMark& Mark)
{
    PCvCalcItem e = NewElement(&Mark);
    R->RehearsalItem = &Mark;
    // A stored number restarts the count; 0 goes on by one from the value R already holds.
    if (Word4(Mark) != 0)
        R->Rehearsal = static_cast<uint16_t>(Word4(Mark));
    else
        ++R->Rehearsal;
    // The style byte: numbers when its top bits are 2, as the painter draws it.
    const int style = static_cast<int8_t>(Mark.GetU8(MarkBlock::Flags));
    const std::string text = style < -64 ? std::to_string(R->Rehearsal) : CvRoutins::IntToLetters(R->Rehearsal - 1);
    int w = TextWidth(FScore.TextFont, 80, 0, text);
    // Bits 2 and 3 choose the frame and with it the extra width: 8 adds 64, 4 and 12 add 32, and 0
    // adds nothing.
    const int frame = style & 0x0C;
    w += frame == 8 ? 64 : frame == 4 || frame == 12 ? 32 : 0;
    e->Box = Scaled(-w / 2, -144, w, 0);
    MoveByOffsets(e->Box, X(Mark), Y(Mark));
}

void TCvMeasureFormatter::ColumnBarline(const TCvMark& Mark)
{
    const int kind = Mark.Kind();
    const int position = Position(Mark);
    int t = kind == ikBeginRepeat || kind == ikEndRepeat ? 48 : kind == ikDoubleBar ? 24 : 32;
    t = Scaled(t);
    // Room is added only at the measure's edges: a begin repeat or heavy-light bar at position 0,
    // or a closing kind at or past R->Length. A barline in between changes none of these widths.
    // The additions accumulate, so two closing bars take the sum.
    if (position == 0 && kind == ikBeginRepeat)
        R->RepeatStartWidth = static_cast<uint16_t>(R->RepeatStartWidth + t);
    else if (position == 0 && kind == ikHeavyLight)
        R->BeginWidth = static_cast<uint16_t>(R->BeginWidth + t);
    else if (position >= R->Length && (kind == ikEndRepeat || kind == ikDoubleBar || kind == ikFinalBar))
        R->RepeatEndWidth = static_cast<uint16_t>(R->RepeatEndWidth + t);
}

// Part items: accolades and key signatures --------------------------------

void TCvMeasureFormatter::PartItems()
{
    // Passed by reference so that the first accolade clears the part's old braces and the later
    // ones add to the list. A measure without accolades leaves the list untouched.
    bool first = true;
    const std::vector<TCvItem*> items = FMeasure->Items();
    for (TCvItem* item : items) {
        if (item->Kind() == ikAccolade)
            Accolade(*item, first);
        else if (item->Kind() == ikKeySignature)
            if (auto* key = dynamic_cast<TCvMark*>(item)) KeySignature(*key);
    }
}

void TCvMeasureFormatter::Accolade(TCvItem& Mark, bool& First)
{
    TCvPartLayout& part = R->Parts[FPart->Index];
    if (First) part.Braces.clear();
    First = false;
    part.BracesSet = 1;
    part.Braces.push_back(&Mark);
    // Its elements are made at system starts; a chain left from the last
    // layout would lead back into the reused elements.
    Mark.SetPlacement(nullptr);
}

void TCvMeasureFormatter::KeySignature(TCvMark& Key)
{
    TCvPartLayout& part = R->Parts[FPart->Index];
    const int k = Key.GetU8(MarkBlock::Value);
    // The part's KeyPlacement still refers to the key in force before this one. It must be read
    // here, because the end of this method replaces it with the new key's placement.
    PCvCalcItem kp = part.KeyPlacement;
    const auto* old = kp ? dynamic_cast<const TCvMark*>(kp->Item) : nullptr;
    const int o = old ? old->GetU8(MarkBlock::Value) : 0;
    // No signs now and none before: there is nothing to draw or cancel, so the key gets neither
    // room nor a slot.
    if (k == 0 && o == 0) return;
    // PlaceKey links each new element in front of the existing chain, so the chain has to start
    // empty.
    Key.SetPlacement(nullptr);
    Key.ReplacedKey = static_cast<uint8_t>(o);
    if (o != 0) Key.Channel = static_cast<uint8_t>(o);
    // The signs' glyphs measured at the key's font, as the painter draws them.
    const std::function<int(int)> glyphWidth = [&](int Code) {
        return SymbolWidth(Key.GetU8(MarkBlock::FontIndex), 144, Code);
    };
    int c = 0;
    int width;
    if (o != 0 && k != 0 && FIndex > 0) {
        // The previous measure's barlines decide where the naturals stand. After a final bar there
        // are none, whatever other bars are found, hence the break. After an end repeat they open
        // this measure, in front of the new signs. Otherwise they go to the end of the previous
        // measure.
        bool endRepeat = false, finalBar = false;
        for (const TCvItem* mark : Q->ColumnMarks) {
            if (mark->Kind() == ikFinalBar) {
                finalBar = true;
                break;
            }
            endRepeat = endRepeat || mark->Kind() == ikEndRepeat;
        }
        const int w = finalBar ? 0 : ByScale(CancelKeyWidth(*old, Key, glyphWidth));
        if (w > 0) {
            const int space = FScore.OffsetAfterTone() + w;
            if (endRepeat) {
                // KeyWidth is shared by the parts of the measure, so the widest need wins.
                R->KeyWidth = static_cast<uint16_t>(std::max<int>(R->KeyWidth, space));
                PlaceKey(*R, Key, w, 0, kp, nullptr);
                c = w;
            } else {
                // The naturals close the previous measure; its placements of
                // this key from an earlier formatting are used again.
                std::vector<PCvCalcItem> reuse;
                for (uint16_t i = 0; i < Q->CalcCount; ++i)
                    if (Q->CalcItems[i].Item == &Key) reuse.push_back(&Q->CalcItems[i]);
                PlaceKey(*Q, Key, w, 0, kp, &reuse);
                Q->CancelWidth = static_cast<uint16_t>(std::max<int>(Q->CancelWidth, space));
            }
            Key.Channel = FPart->Channel();
        }
        width = PlainKeyWidth(Key, glyphWidth);
    } else if (o != 0) {
        // Code 0 draws naturals where the replaced key had its signs.
        width = PlainKeyWidth(*old, [&](int) { return glyphWidth('D'); });
    } else {
        width = PlainKeyWidth(Key, glyphWidth);
    }
    // The key stands after the naturals' full width (c is scaled already).
    const int w = ByScale(width);
    // c is the width of naturals standing in this measure and 0 in the other cases, so the key
    // moves right only when it has to clear them.
    PlaceKey(*R, Key, w, c, nullptr, nullptr);
    Key.Channel = FPart->Channel();
    R->KeyWidth = static_cast<uint16_t>(std::max<int>(R->KeyWidth, FScore.OffsetAfterTone() + c + w));
    // This is how the part's next key signature finds the one it replaces. If all staves are
    // tablature no element was made, the placement is null, and the next key is treated as
    // replacing nothing.
    part.KeyPlacement = Key.Placement();
    part.KeyNonEmpty = k != 0;
    AddSlot(&Key, 0);
}

// One placement of the key per staff of the part that is not a tablature
// staff, chained; a cancellation refers to the key it cancels and, at the
// end of the previous measure, keeps its row and stands before the barline.
void TCvMeasureFormatter::PlaceKey(TCvMeasureLayout& Record, TCvMark& Key, int Width, int Shift, PCvCalcItem Cancelled,
                                   std::vector<PCvCalcItem>* Reuse)
{
    const bool before = &Record != R;
    // Scaled works with the current staff's percent, so FStaff and P are switched for each staff
    // and must be put back after the loop for the rest of the formatting.
    TCvStaff* current = FStaff;
    const int percent = P;
    size_t reused = 0;
    for (TCvStaff* staff : FPart->Staves()) {
        if (staff->Tablature()) continue;
        FStaff = staff;
        P = StaffPercent(staff);
        PCvCalcItem e;
        // Old elements are handed out in staff order; once they run out, new ones are made for the
        // remaining staves.
        if (Reuse && reused < Reuse->size()) {
            e = (*Reuse)[reused++];
            // The blank assignment drops the old chain link, flags and box. The row is saved first
            // because the element stays in it.
            TCvLayoutRow* row = e->Row;
            *e = TCvCalcItem{};
            e->Layout = &Record;
            e->Item = &Key;
            e->Row = row;
            e->FirstRow = e->LastRow = staff->RowIndex;
            e->StaffScale = static_cast<uint8_t>(P);
        } else {
            e = FScore.NewMeasureElement(Record, &Key, !before, staff);
        }
        // Linking in front leaves the chain in reverse: the last staff's element comes first.
        e->Next = Key.Placement();
        Key.SetPlacement(e);
        e->Reach = static_cast<int16_t>(staff->Index);
        e->Box = Scaled(0, -120, 0, 192);
        // Width comes in scaled already, so it is set after Scaled and not passed through it.
        e->Box.Right = Width;
        MoveByOffsets(e->Box, X(Key), Y(Key));
        e->Box.Left += Shift;
        if (Cancelled) e->EditRefs().push_back(Cancelled);
        if (before) {
            e->Flags = pfCancelAtEnd;
            // Moves the naturals back by the room of the closing barlines: with a RepeatEndWidth
            // of 48 and no offset, Left becomes -48.
            e->Box.Left -= Record.RepeatEndWidth;
        }
    }
    FStaff = current;
    P = percent;
}

// Clefs -------------------------------------------------------------------

void TCvMeasureFormatter::Clef(TCvMark& Clef)
{
    TCvStaffLayout& staff = R->Parts[FPart->Index].Staves[FStaffIndex];
    int position = Position(Clef);
    PCvCalcItem e;
    // A clef at the start takes room in the measure's ClefWidth. One further on is joined to the
    // content at its position instead.
    if (position == 0) {
        const CvClef::TShape shape = CvClef::Shape(Clef.GetU8(MarkBlock::Value));
        // Both percentages apply: P 50 and S 80 turn 18 into 7, the fraction being dropped.
        const int size = S == 100 && P == 100 ? 18 : 18 * P * S / 10000;
        int pixels = shape.Extra;
        if (shape.Char)
            pixels += SymbolWidth(Clef.GetU8(MarkBlock::FontIndex), size, shape.Char);
        else if (Clef.GetU8(MarkBlock::Value) == 13)
            pixels += TextWidth(FScore.TextFont, 9, 0, "B");
        // From pixels to eighths: 12 pixels become 96.
        const int g = pixels * 8;
        R->ClefWidth = static_cast<uint16_t>(std::max<int>(R->ClefWidth, FScore.OffsetAfterClef() + g));
        e = NewElement(&Clef);
        e->Reach = 0;
        // Box.Right holds the width and not an edge, so the mark's X goes into Left alone.
        e->Box = {ByScale(X(Clef)), ByScale(Y(Clef)) + Scaled(shape.Top), g, ByScale(Y(Clef)) + Scaled(shape.Bottom)};
        staff.ClefAtStart = 1;
    } else {
        // A clef at or past the end is pulled back to the last tick, and the item itself is
        // changed: with a length of 96, position 100 becomes 95.
        if (position >= R->Length) {
            position = R->Length - 1;
            Clef.PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        }
        SetContent(false);
        e = NewElement(&Clef);
        Join(e, position);
    }
    // Always the clef met last, while Clefs keeps them all.
    staff.ClefPlacement = e;
    staff.Clefs.push_back(e);
}

void TCvMeasureFormatter::ClefInGroup(PCvCalcItem E, int M)
{
    TCvItem& clef = *E->Item;
    const CvClef::TShape shape = CvClef::Shape(clef.GetU8(MarkBlock::Value));
    const int size = P == 100 ? 18 : 18 * P / 100;
    int g = shape.Extra;
    if (shape.Char)
        g += SymbolWidth(clef.GetU8(MarkBlock::FontIndex), size, shape.Char);
    else if (clef.GetU8(MarkBlock::Value) == 13)
        g += TextWidth(FScore.TextFont, 9, 0, "B");
    // Clear of the note's stem on its left by a third of a line space.
    const int gap = 3;
    // The clef stands left of the M pixels already taken there. With M 10 and a glyph of 12 the
    // total is 25 pixels, and the box starts 25 * 8 = 200 eighths to the left, before scaling.
    E->LeftWidth = static_cast<uint16_t>(M + g + gap);
    E->Reach = static_cast<int16_t>(Position(clef));
    clef.SetPlacement(E);
    E->Box = {ByScale(-(g + M + gap) * 8), ByScale(shape.Top), 0, ByScale(shape.Bottom)};
    E->Box.Left += ByScale(X(clef));
    // The division comes before the multiplication, so the width is a whole number of pixels: S 50
    // and a glyph of 12 give 6 * 8 = 48.
    E->Box.Right = S * g / 100 * 8;
    E->Box.Top += ByScale(Y(clef));
    E->Box.Bottom += ByScale(Y(clef));
}

// End pass ----------------------------------------------------------------

void TCvMeasureFormatter::EndPass(TCvColumn* Column)
{
    // Places what spans the staves: time signatures, multi-measure rests and barlines. EndBarline
    // reads the LeftWidth of the elements already in R, so the measure's content has to be laid
    // out before this pass.
    bool ended = false;
    if (Column) {
        const TCvItem* lastBarline = nullptr;
        const std::vector<TCvItem*> items = Column->Items();
        for (TCvItem* item : items) {
            auto* mark = dynamic_cast<TCvMark*>(item);
            if (!mark) continue;
            if (item->Kind() == ikTimeSignature)
                EndTimeSignature(*mark);
            else if (item->Kind() == ikMultiRest)
                EndMultiRest(*mark);
            else if (IsBarline(item->Kind())) {
                EndBarline(*mark);
                lastBarline = mark;
            }
        }
        // Only the last barline in item order is looked at. It stands for the measure's end if it
        // lies at or past R->Length and is an end repeat, double or final bar; in other cases, and
        // without a column, default segments are drawn.
        ended = lastBarline && Position(*lastBarline) >= R->Length &&
            (lastBarline->Kind() == ikEndRepeat || lastBarline->Kind() == ikDoubleBar ||
             lastBarline->Kind() == ikFinalBar);
    }
    if (!ended) DefaultBarlines();
}

int TCvMeasureFormatter::TimeSignatureWidth(int Code, int Style)
{
    // S is worked into the font sizes, so the width returned is scaled already and callers must
    // not scale it again.
    const int size = 144 * S / 100;
    if (Code == 0x0404 && Style == 1) return SymbolWidth(-1, size, '\'');
    // Style 2 has a single sign for these three codes, style 1 for 0x0404 alone; other pairs fall
    // through to digits.
    if ((Code == 0x0404 || Code == 0x0204 || Code == 0x0202) && Style == 2) return SymbolWidth(-1, size, '(');
    const int textSize = 80 * S / 100;
    // The high byte is the upper number, the low byte the lower. Code 0x0C08 measures "12" and "8"
    // and returns the wider.
    return std::max(TextWidth(FScore.TextFont, textSize, fsBold, std::to_string(Code >> 8)),
                    TextWidth(FScore.TextFont, textSize, fsBold, std::to_string(Code & 0xFF)));
}

void TCvMeasureFormatter::EndTimeSignature(TCvMark& Mark)
{
    const int w = TimeSignatureWidth(Word4(Mark), Mark.GetU8(MarkBlock::Flags));
    R->TimeWidth = static_cast<uint16_t>(std::max<int>(R->TimeWidth, w));
    // Starts a new chain with one element per staff, so that a repeated layout does not link to
    // old elements.
    Mark.SetPlacement(nullptr);
    TCvStaff* current = FStaff;
    for (TCvStaff* staff : FStaves) {
        FStaff = staff;
        PCvCalcItem e = FScore.NewMeasureElement(*R, &Mark, true, staff);
        e->Next = Mark.Placement();
        Mark.SetPlacement(e);
        // Offsets at the score's size, as the signature is drawn and dragged.
        e->Box = {ByScale(X(Mark)), ByScale(Y(Mark)), w, ByScale(Y(Mark))};
    }
    FStaff = current;
}

void TCvMeasureFormatter::EndMultiRest(TCvMark& Mark)
{
    const int count = Word4(Mark);
    const int w = TextWidth(FScore.TextFont, 72, 0, std::to_string(count));
    // Measured in the font left on the canvas by the width call above, so the two lines stay
    // together.
    const int h = FCanvas->TextHeight("A");
    const double lineSpace = FScore.Page()->Tenths(TCvPage::diLineSpace);
    Mark.SetPlacement(nullptr);
    TCvStaff* current = FStaff;
    const int percent = P;
    for (TCvStaff* staff : FStaves) {
        FStaff = staff;
        P = StaffPercent(staff);
        // Turns tenths of a millimetre into pixels at 96 per inch; 2540000 is 254 tenths per inch
        // times 100 for each of the two percentages. A line space of 20 at full size gives 7.56,
        // rounded to 8 pixels, or 64 eighths.
        double v = lineSpace * 96.0 * S * P / 2540000.0;
        if (!std::isfinite(v)) v = 0;
        // The clamp keeps the conversion to int, and the product with 8, within range.
        const int e8 = static_cast<int>(std::nearbyint(std::clamp(v, -1e6, 1e6))) * 8;
        PCvCalcItem e = FScore.NewMeasureElement(*R, &Mark, true, staff);
        e->Next = Mark.Placement();
        Mark.SetPlacement(e);
        const int x = Scaled(X(Mark)), y = Scaled(Y(Mark));
        // The bar's vertical extent depends on the count. With a space of 64, counts 2 and 3 give
        // 64 to 128, 4 to 9 give 64 to 192, and the others 96 to 160.
        if (count == 2 || count == 3)
            e->Box2 = {x, e8 + y, 0, 2 * e8 + y};
        else if (count >= 4 && count <= 9)
            e->Box2 = {x, e8 + y, 0, 3 * e8 + y};
        else
            e->Box2 = {x, e8 + y + e8 / 2, 0, 2 * e8 + y + e8 / 2};
        // Left carries the number's width on top of the offset, and Top its text height.
        e->Box = {ByScale(X(Mark)) + w, h, 0, y};
    }
    FStaff = current;
    P = percent;
}

void TCvMeasureFormatter::EndBarline(TCvMark& Mark)
{
    // The limited offset is written back, so the item itself never keeps one beyond 1000 either
    // way.
    const int x = std::clamp(X(Mark), -1000, 1000);
    Mark.PutI16(MarkBlock::OffsetX, static_cast<int16_t>(x));
    const int kind = Mark.Kind();
    const int e = Scaled(kind == ikBeginRepeat || kind == ikEndRepeat ? 8 : kind == ikDoubleBar ? 4 : 5);
    // A begin repeat within the measure stands before what stands at its
    // note (accidentals, a clef, grace notes), half a space from them.
    int before = 0;
    const int position = Position(Mark);
    if (kind == ikBeginRepeat && position > 0 && position < R->Length) {
        int taken = 0;
        // Only the first CalcCount elements belong to this layout. The largest LeftWidth at the
        // barline's position counts, over all staves.
        for (int k = 0; k < R->CalcCount && k < static_cast<int>(R->CalcItems.size()); ++k) {
            const TCvCalcItem& o = R->CalcItems[k];
            if (o.Role == prItem && o.Item && o.Item->GetMeasure() && CvPlaced::Position(*o.Item) == position)
                taken = std::max<int>(taken, o.LeftWidth);
        }
        // With 10 pixels taken this is 22, which moves the box 176 eighths to the left before
        // scaling.
        before = taken + 8 + 4;
    }
    Mark.SetPlacement(nullptr);
    TCvStaff* current = FStaff;
    PCvCalcItem last = nullptr;
    // One element serves each run of joined staves: it is made on the run's first staff and
    // reaches down to the row of its last.
    for (const auto& [first, end] : StaffGroups()) {
        FStaff = FStaves[first];
        last = FScore.NewMeasureElement(*R, &Mark, true, FStaff);
        last->Next = Mark.Placement();
        Mark.SetPlacement(last);
        last->LastRow = FStaves[end]->RowIndex;
        last->Box = {ByScale(x - 8 * before), 0, 8 * e, 0};
        last->LeftWidth = static_cast<uint16_t>(before);
    }
    // The lowest segment also records the last part's index. Without staves there are no groups,
    // so the test also keeps back() from being called on an empty list.
    if (last) last->Reach = static_cast<int16_t>(FStaves.back()->Part()->Index);
    FStaff = current;
}

// A barline segment over each run of staves with equal barline group words.
void TCvMeasureFormatter::DefaultBarlines()
{
    TCvStaff* current = FStaff;
    for (const auto& [first, end] : StaffGroups()) {
        FStaff = FStaves[first];
        // These segments have no item to tell what they are, so the role and staff are set by
        // hand.
        PCvCalcItem e = FScore.NewMeasureElement(*R, nullptr, true, FStaff);
        e->Staff = FStaves[first];
        e->Role = prBarline;
        e->LastRow = FStaves[end]->RowIndex;
        e->Box = {-20, 0, 16, 0};
    }
    FStaff = current;
}

// Runs of consecutive staves whose barline group words are equal: the
// indexes of each run's first and last staff in the staff list.
std::vector<std::pair<size_t, size_t>> TCvMeasureFormatter::StaffGroups() const
{
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t first = 0; first < FStaves.size();) {
        // Each staff is compared with the first of its run. Words 1, 1, 2, 2, 2 give the pairs (0,
        // 1) and (2, 4); a staff unlike its neighbours forms a run of its own, with both indexes
        // equal.
        size_t last = first;
        while (last + 1 < FStaves.size() && FStaves[last + 1]->Interval() == FStaves[first]->Interval()) ++last;
        groups.emplace_back(first, last);
        first = last + 1;
    }
    return groups;
}
