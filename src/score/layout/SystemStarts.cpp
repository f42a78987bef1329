// What a system adds to its measures: the clefs and keys in force repeated
// at its start, part names, brackets, measure numbers, the separator mark
// between systems, and the pieces of spanners cut by system breaks.

#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/layout/ClefTables.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Slur flags beyond those of the model: the shape given by the user.
constexpr uint8_t lfShaped = 0x02;
// A voice text repeated at every system start.
constexpr uint8_t vtRepeated = 0x01;
// An element whose box holds page x values already.
constexpr uint8_t pfPageX = 1;

int XOffset(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetX); }
int YOffset(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetY); }

// Room between a key signature's last sign and the music, eighths.
constexpr int StartKeyGap = 16;

using CvPlaced::ClefOffsetAt;

// The staff of a mark's part that its voice key names; nil when gone.
TCvStaff* StaffByVoiceKey(const TCvItem& Item)
{
    // The high four bits of the voice key are the staff index within the part. An index past the
    // part's staves falls back to the first staff: 0x21 names staff 2, which in a part of two
    // staves gives staff 0. Callers must handle nil, which comes back for an item without a
    // measure, or a part that is missing or has no staves.
    const TCvMeasure* measure = Item.GetMeasure();
    const TCvPart* part = measure ? measure->Part() : nullptr;
    if (!part || part->StaffCount() == 0) return nullptr;
    const int staff = Item.GetU8(MarkBlock::VoiceKey) >> 4;
    return part->GetStaff(staff < part->StaffCount() ? staff : 0);
}

} // namespace

// The new element goes to the measure record in FRecord and to the staff in FStaff, so callers set
// both first and put them back when done. With a staff set, both row fields get that staff's
// running index; without one they stay as NewMeasureElement left them.
TCvCalcItem* TCvPageLayouter::NewCalcItem(TCvItem* Item)
{
    TCvCalcItem* e = FScore.NewMeasureElement(*FRecord, Item, true, FStaff);
    if (FStaff) e->FirstRow = e->LastRow = RunningIndex(*FStaff);
    return e;
}

// Scales by S and by the staff's own size together, a staff scale of 0 counting as 100. With S at
// 80 and a staff at 50, -120 becomes -120 * 80 * 50 / 10000 = -48. The product is taken in 64 bits
// so that large coordinates cannot overflow, and the division cuts toward zero.
TRect TCvPageLayouter::ScaledRect(int Left, int Top, int Right, int Bottom) const
{
    const int p = FStaff && FStaff->Scale() ? FStaff->Scale() : 100;
    if (S == 100 && p == 100) return {Left, Top, Right, Bottom};
    auto scale = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * S * p / 10000); };
    return {scale(Left), scale(Top), scale(Right), scale(Bottom)};
}

// Leaves the staff's size out, for boxes such as those of accolades, which must not shrink with
// the staff they are attached to. With S at 75, 80 becomes 60.
TRect TCvPageLayouter::ScaledRect100(int Left, int Top, int Right, int Bottom) const
{
    auto scale = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * S / 100); };
    return {scale(Left), scale(Top), scale(Right), scale(Bottom)};
}

// An index outside the font list takes the first font, and an empty list the score's single symbol
// font. The result is in the canvas's units for Size: the clef code asks at 18 and multiplies by
// 8, the key and trill code asks at 144, which is 18 * 8, and uses the width as it is.
int TCvPageLayouter::SymbolWidth(int FontIndex, int Size, int Code)
{
    const auto& fonts = FScore.SymbolFonts;
    const std::string& name = fonts.empty()
        ? FScore.SymbolFont
        : fonts[FontIndex >= 0 && FontIndex < static_cast<int>(fonts.size()) ? FontIndex : 0];
    return FCanvas->TextWidthIn(name, Size, 0, SymbolFont::SymbolText(Code));
}

// System-start elements ---------------------------------------------------------

namespace {

// The copy of Item that an earlier system start of the piece made: the one
// nearest before measure Index. The records are asked rather than the item's
// placement, which a layout that begins at a later page finds where the last
// layout left it, at this measure or after it (a copy would chain to itself).
TCvCalcItem* EarlierCopy(const std::vector<std::unique_ptr<TCvMeasureLayout>>& Records, const TCvItem* Item, int Index)
{
    // The search starts at the record just before Index and runs backwards, so the nearest copy
    // wins. Taking the smaller of Index and the record count keeps it in range when fewer records
    // exist.
    for (int m = std::min<int>(Index, static_cast<int>(Records.size())) - 1; m >= 0; --m) {
        const TCvMeasureLayout& record = *Records[static_cast<size_t>(m)];
        // Only the first CalcCount elements count as in use, and the last of them is tried first.
        // The check against the size guards a count larger than the list.
        for (size_t n = record.CalcCount; n-- > 0;)
            if (n < record.CalcItems.size() && record.CalcItems[n].Item == Item) return &record.CalcItems[n];
    }
    // With no earlier copy the caller's chain simply ends here.
    return nullptr;
}

} // namespace

// Has to run before the measure is added to the system, since a MeasureCount of 0 is what marks
// the system's first measure. Clefs, keys and names are made for that measure alone; accolades
// also where a part sets new ones. FStaff changes all the way through and is restored at the end.
void TCvPageLayouter::SystemStartElements()
{
    TCvMeasureLayout& r = *FRecord;
    TCvStaff* const current = FStaff;
    const bool first = FSystem->MeasureCount == 0;
    if (first) {
        // The clef and the key in force, repeated on every staff.
        for (TCvPart* part : LaidParts()) {
            // A record may hold fewer parts than the score lays out; such a part is passed over
            // rather than read out of range. The staff loop below has the same guard.
            if (part->Index >= static_cast<int>(r.Parts.size())) continue;
            TCvPartLayout& pr = r.Parts[part->Index];
            for (int s = 0; s < part->StaffCount() && s < static_cast<int>(pr.Staves.size()); ++s) {
                TCvStaffLayout& sr = pr.Staves[s];
                // A clef of this measure's own is no carried one.
                TCvCalcItem* p = sr.Clefs.empty() ? nullptr : sr.Clefs.front();
                if (sr.ClefAtStart || !p || !p->Item || p->Layout == &r) continue;
                FStaff = part->GetStaff(s);
                TCvItem& clef = *p->Item;
                const int type = clef.GetU8(MarkBlock::Value);
                const CvClef::TShape shape = CvClef::Shape(type);
                const int percent = FStaff->Scale() ? FStaff->Scale() : 100;
                // The symbol size follows both scales, cut to a whole number: with S at 80 and a
                // staff at 75, 80 * 75 * 18 / 10000 gives 10. Because the width is measured at
                // this size, the right edge of the box must not be scaled again.
                const int size = S == 100 && percent == 100 ? 18 : S * percent * 18 / 10000;
                int pixels = shape.Extra;
                if (shape.Char)
                    pixels += SymbolWidth(clef.GetU8(MarkBlock::FontIndex), size, shape.Char);
                else if (type == 13)
                    pixels += TextWidth(FScore.TextFont, 9, 0, "B");
                const int w = pixels * 8;
                // The clef's room keeps the gap after it that a measure's own clef keeps.
                r.ClefWidth = static_cast<uint16_t>(
                    std::clamp<int>(std::max<int>(r.ClefWidth, FScore.OffsetAfterClef() + w), 0, 0xFFFF));
                TCvCalcItem* n = NewCalcItem(&clef);
                // The copy is put in front of the carried element, which stays reachable through
                // Next. RememberPlacement comes before SetPlacement because afterwards the item
                // already points to the copy.
                n->Next = p;
                n->Reach = 0;
                RememberPlacement(&clef);
                clef.SetPlacement(n);
                n->Box = ScaledRect(XOffset(clef), shape.Top + YOffset(clef), 0, shape.Bottom + YOffset(clef));
                n->Box.Right = w; // measured at the scaled size already
                // ClefPlacement moves to the copy only if it named the carried clef. If it names
                // another element it is left alone.
                if (sr.ClefPlacement == p) {
                    Remember(sr.ClefPlacement);
                    sr.ClefPlacement = n;
                }
                // From here on the first clef of the staff is the copy in this measure, so its
                // Layout is this record and the test at the top of the loop would no longer take
                // it for a carried one.
                Remember(sr.Clefs.front());
                sr.Clefs.front() = n;
            }
            auto* key = pr.KeyPlacement ? dynamic_cast<TCvMark*>(pr.KeyPlacement->Item) : nullptr;
            // A tablature staff shows no key; the part's other staves repeat it.
            const auto& staves = part->Staves();
            // Nothing is repeated when the measure has a key of its own, when no key is in force
            // or when its value is 0. The all_of test is also true for an empty list, so a part
            // without staves is skipped as well.
            if (pr.KeyNonEmpty || !key || key->GetU8(MarkBlock::Value) == 0 ||
                std::all_of(staves.begin(), staves.end(), [](const TCvStaff* S) { return S->Tablature(); }))
                continue;
            // The signs as the painter draws them, and a gap after them.
            const int signs = CvPlaced::KeyGlyphsWidth(
                *key, [&](int Code) { return SymbolWidth(key->GetU8(MarkBlock::FontIndex), 144, Code); });
            // The gap is added before scaling and only if there are signs: with signs 100 wide and
            // S at 50 the room is (100 + 16) * 50 / 100 = 58. A key without signs takes no room at
            // all.
            const int w = signs > 0 ? static_cast<int>(static_cast<int64_t>(signs + StartKeyGap) * S / 100) : 0;
            r.KeyWidth = static_cast<uint16_t>(std::clamp<int>(std::max<int>(r.KeyWidth, w), 0, 0xFFFF));
            // One key item gets a copy on each staff that shows it, and each copy is chained
            // before the last. After staves 0 and 1, KeyPlacement is the copy of staff 1, then
            // comes that of staff 0, then the carried key. Reach holds the staff index, which
            // tells the copies apart.
            for (TCvStaff* staff : staves) {
                if (staff->Tablature()) continue;
                FStaff = staff;
                TCvCalcItem* e = NewCalcItem(key);
                Remember(pr.KeyPlacement);
                e->Next = pr.KeyPlacement;
                pr.KeyPlacement = e;
                e->Reach = static_cast<int16_t>(staff->Index);
                RememberPlacement(key);
                key->SetPlacement(e);
                e->Box = ScaledRect(0, -120, 0, 192);
                e->Box.Right = w; // scaled already
                e->Box.Left += static_cast<int>(static_cast<int64_t>(XOffset(*key)) * S / 100);
                const int dy = static_cast<int>(static_cast<int64_t>(YOffset(*key)) * S / 100);
                e->Box.Top += dy;
                e->Box.Bottom += dy;
            }
        }

        // Part names: the first system makes room for the full names, the
        // later ones repeat the names marked for it.
        int a = 0;
        // The part names are all taken from the piece's first measure, whatever system is being
        // laid out.
        if (!FPiece->MeasureLayouts.empty()) {
            const TCvMeasureLayout& first = *FPiece->MeasureLayouts[0];
            const std::vector<TCvCalcItem*> texts = first.VoiceTexts;
            for (size_t k = 0; k < texts.size(); ++k) {
                const TCvCalcItem* t = texts[k];
                if (!t || !t->Item || t->Item->Kind() != ikInstrumentName) continue;
                const bool repeated = (t->Item->GetU8(LyricBlock::Byte3) & vtRepeated) != 0;
                if (I == 0) {
                    if (!repeated) a = std::max(a, t->Box.Right);
                } else if (repeated) {
                    // A repeated name is set on the first staff of its part. If the measure, the
                    // part or its staves are missing there is nothing to attach it to, and it
                    // takes no room.
                    const TCvMeasure* measure = t->Item->GetMeasure();
                    const TCvPart* part = measure ? measure->Part() : nullptr;
                    if (!part || part->StaffCount() == 0) continue;
                    FStaff = part->GetStaff(0);
                    TCvCalcItem* e = NewCalcItem(t->Item);
                    // The item's current placement becomes the next in the chain, so it has to be
                    // read before SetPlacement replaces it.
                    e->Next = t->Item->Placement();
                    RememberPlacement(t->Item);
                    t->Item->SetPlacement(e);
                    // The first measure's name may already stand on an earlier
                    // page: the copy starts from its box as measured.
                    e->Box = k < first.VoiceTextBoxes.size() ? first.VoiceTextBoxes[k] : t->Box;
                    e->Box2 = e->Box;
                    a = std::max(a, e->Box.Right);
                }
            }
        }
        // The room is that of the widest name, not the sum: right edges of 300 and 420 move X by
        // 420. Without names X stays where it is.
        X += a;
    }

    // Brackets and braces: at the start of a system and where they change.
    // Nested accolades stand to the left of the ones they enclose.
    int depth = 0;
    // Holds how far left the enclosing accolade already reaches, so that accolades of the parts
    // under it start beyond that. It means something only while depth is above 0.
    int saved = 0;
    for (TCvPart* part : LaidParts()) {
        if (part->Index >= static_cast<int>(r.Parts.size())) continue;
        TCvPartLayout& pr = r.Parts[part->Index];
        int x = depth > 0 ? saved : 0;
        if ((first || pr.BracesSet) && part->StaffCount() > 0) {
            FStaff = part->GetStaff(0);
            for (TCvItem* b : pr.Braces) {
                if (!b || b->Kind() != ikAccolade) continue;
                const int w = b->GetU8(MarkBlock::Value) == 0 ? 80 : 48;
                // The item's own placement is not used for the chain here; the previous element is
                // looked up in the records before this measure.
                TCvCalcItem* const previous = EarlierCopy(FPiece->MeasureLayouts, b, r.Index);
                TCvCalcItem* e = NewCalcItem(b);
                e->Next = previous;
                RememberPlacement(b);
                b->SetPlacement(e);
                // The left edge lies beyond what is already taken: with x at 80, a width of 48 and
                // no offset it is at -128 before scaling. Top and bottom are equal, so the box has
                // no height at this point.
                e->Box = ScaledRect100(XOffset(*b) - x - w, YOffset(*b), w, YOffset(*b));
                x += w;
                // Length counts the parts after this one. With depth at 0 a Length of 2 sets depth
                // to 3, and the decrement after each part leaves 2, 1, 0: the next two parts start
                // at the saved position, the third at 0 again.
                const int span = b->GetU16(MarkBlock::Length);
                if (depth < span) {
                    saved = x;
                    depth += span + 1;
                }
            }
        }
        // Runs for parts without accolades too, since they also use up one part of the enclosing
        // span.
        if (depth > 0) --depth;
    }
    FStaff = current;
}

// Measure numbers ---------------------------------------------------------------

void TCvPageLayouter::MeasureNumber()
{
    // The number's element is made once the rule in the item's flags allows it, and is placed on
    // the staff of the system's top row. Like the system-start elements it must come before the
    // measure is added, as two of the rules test for an empty system.
    TCvMeasureLayout& r = *FRecord;
    TCvCalcItem* p = r.NumberPlacement;
    if (r.NumberShown || !p || !p->Item) return;
    TCvItem& item = *p->Item;
    bool shown;
    // The low four bits choose the rule: in every measure, at each system's start, at each page's
    // start, or at every tenth number. An unknown value shows nothing.
    switch (item.GetU8(MarkBlock::Flags) & 0x0F) {
    case 0: shown = true; break;
    case 1: shown = FSystem->MeasureCount == 0; break;
    case 2: shown = FSystem->MeasureCount == 0 && FPage->SystemCount == 0; break;
    // The lower bound shuts out 0, which is also divisible by 10; the first number shown is 10.
    case 3: shown = r.Number >= 2 && r.Number % 10 == 0; break;
    default: shown = false; break;
    }
    // The row is checked here because the next step indexes the page's rows with it.
    if (!shown || FSystem->FirstRow >= FPage->RowCount) return;
    TCvStaff* const current = FStaff;
    FStaff = FPage->Rows[FSystem->FirstRow]->Staff;
    RememberPlacement(&item);
    Remember(r.NumberPlacement);
    TCvCalcItem* e = NewCalcItem(&item);
    e->Next = p;
    item.SetPlacement(e);
    const auto* mark = dynamic_cast<const TCvMark*>(&item);
    // The mark's text is used as a font name, not as text to print, and is converted to UTF-8
    // first. An empty one means the score's text font.
    const std::string font = mark && !mark->Text().empty() ? Text::AnsiToUtf8(mark->Text()) : FScore.TextFont;
    const int w = TextWidth(font, 48, 0, std::to_string(r.Number));
    // The width was measured at the unscaled size of 48, so here, unlike for the clef, it is
    // scaled along with the rest. The box stands from 128 to 48 above the mark's offset, 80 high.
    e->Box = ScaledRect(XOffset(item), YOffset(item) - 128, w, YOffset(item) - 48);
    r.NumberPlacement = e;
    FStaff = current;
}

// System separators --------------------------------------------------------------

void TCvPageLayouter::SystemMarks()
{
    TCvMeasureLayout* const record = FRecord;
    TCvStaff* const current = FStaff;
    // Stops one short of the last system, because a mark stands between two systems: three systems
    // give two marks, one system none.
    for (int k = 0; k + 1 < FPage->SystemCount; ++k) {
        const TCvLayoutSystem& system = *FPage->Systems[k];
        if (system.MeasureCount == 0 || !system.Measures[0] || system.LastRow >= FPage->RowCount) continue;
        TCvMeasureLayout& first = *system.Measures[0];
        TCvItem* item = first.Kind37Item;
        if (!item) continue;
        const TCvLayoutRow& row = *FPage->Rows[system.LastRow];
        // The element belongs to the system's first measure but to the staff of its last row, so
        // both fields are switched before it is made and restored after the loop.
        FRecord = &first;
        FStaff = row.Staff;
        TCvCalcItem* e = NewCalcItem(item);
        e->Box = ScaledRect(0, -56, 128, 56);
        e->Box.Left += static_cast<int>(static_cast<int64_t>(XOffset(*item)) * S / 100) + row.Left;
        const int dy = static_cast<int>(static_cast<int64_t>(YOffset(*item)) * S / 100);
        e->Box.Top += dy;
        e->Box.Bottom += dy;
    }
    FRecord = record;
    FStaff = current;
}

// Spanners -------------------------------------------------------------------------

void TCvPageLayouter::Spanners(bool HairpinStarts)
{
    // Each spanner gets one piece per system, finished in the measure where it ends or else in the
    // system's last one. If it began in this system, its own element is completed; if it came from
    // an earlier one, a new element is made in the first measure. Measures must have their final
    // page positions by now, since the results are page x values.
    TCvLayoutSystem& system = *FSystem;
    const int count = system.MeasureCount;
    if (count == 0) return;
    TCvMeasureLayout& s0 = *system.Measures[0];
    const TCvMeasureLayout& last = *system.Measures[count - 1];
    TCvMeasureLayout* const record = FRecord;
    TCvStaff* const current = FStaff;
    auto scaled = [&](int v) {
        const int p = FStaff && FStaff->Scale() ? FStaff->Scale() : 100;
        return S == 100 && p == 100 ? v : static_cast<int>(static_cast<int64_t>(v) * S * p / 10000);
    };
    auto byScale = [&](int v) { return static_cast<int>(static_cast<int64_t>(v) * S / 100); };
    // Steps of LineSpace8, which holds the score's scale already: the staff's size only.
    auto sized = [&](int v) {
        const int p = FStaff && FStaff->Scale() ? FStaff->Scale() : 100;
        return p == 100 ? v : static_cast<int>(static_cast<int64_t>(v) * p / 100);
    };

    for (int k = 0; k < count; ++k) {
        TCvMeasureLayout& m = *system.Measures[k];
        const bool lastMeasure = k == count - 1;
        for (size_t n = m.Continuing.size(); n-- > 0;) {
            TCvCalcItem* c = m.Continuing[n];
            if (!c || !c->Item || !c->Layout) continue;
            TCvItem& item = *c->Item;
            const TCvMeasureLayout& home = *c->Layout;
            const bool before = home.StartTick < s0.StartTick;
            const int kind = item.Kind();
            // Splits the work over two calls: with HairpinStarts true only dynamics, voltas and
            // octave lines from an earlier system are handled, with false all the others. Both
            // calls are needed for a complete system.
            if (((kind == ikDynamic || kind == ikVolta || kind == ikOctaveLine) && before) != HairpinStarts) continue;

            if (kind == ikVolta) {
                // Every measure under the bracket plays by its numbers.
                m.VoltaItem = &item;
                // For a volta, Reach counts the measures after its first. Starting at index 4 with
                // a Reach of 2, rem is -1, 0 and 1 in measures 4, 5 and 6, so the bracket closes
                // at the right edge of 6. If the system ends earlier it runs to the last measure's
                // edge.
                const int rem = m.Index + 1 - home.Index - c->Reach;
                if (!lastMeasure && rem <= 0) continue;
                TCvCalcItem* e = c;
                if (before) {
                    if (system.FirstRow >= FPage->RowCount) continue;
                    FRecord = &s0;
                    FStaff = FPage->Rows[system.FirstRow]->Staff;
                    e = NewCalcItem(&item);
                    e->Box = {byScale(XOffset(item)), byScale(YOffset(item)), 0, 0};
                    e->Box.Left = s0.Left;
                } else {
                    // The box was relative to its measure until now. Adding the measure's left
                    // edge turns it into a page x, which the flag below records; doing it twice on
                    // one element would shift it.
                    e->Box.Left += home.Left;
                }
                e->Box.Right = rem > 0 ? m.Right : last.Right;
                e->Flags = pfPageX;
                continue;
            }

            // For the other spanners Reach is in ticks, and endTick is the end counted from this
            // measure's start. Home at 1024 with a Reach of 1536 gives 512 in a measure starting
            // at 2048, which ends there if that is 1024 long. An end exactly on the closing bar
            // line does not count as inside the measure.
            const int64_t endTick = static_cast<int64_t>(home.StartTick) + c->Reach - m.StartTick;
            const bool ends = static_cast<int64_t>(m.Length) - endTick > 0;
            if (!lastMeasure && !ends) continue;

            if (kind == ikSlur) {
                // The element's row counts from the system's first row, so the sum is the row on
                // the page. A row outside the system or not yet on the page gives no piece.
                const int r = system.FirstRow + c->FirstRow;
                if (r < system.FirstRow || r > system.LastRow || r >= FPage->RowCount) continue;
                TCvStaff* staff = FPage->Rows[r]->Staff;
                if (!staff || !staff->Part()) continue;
                FStaff = staff;
                const int part = staff->Part()->Index;
                const uint8_t flags = item.GetU8(LigaBlock::Flags);
                const bool tie = (flags & lfTie) != 0;
                const bool lower = (flags & lfStemUp) != 0;
                const int xOffset = item.GetI16(4);
                const int yOffset = item.GetI16(LigaBlock::StartOffset);
                // An owner that is not a note counts as none; the heights below then fall back to
                // 0 for the string or pitch.
                const TCvItem* note = item.Owner() ? item.Owner()->AsItem() : nullptr;
                if (note && note->Kind() != ikNote) note = nullptr;
                // Keeps the tick inside the measure for the clef lookup. The inner max matters for
                // a measure of length 0, where the upper bound would be -1 and clamp would be
                // undefined.
                const int endAt = static_cast<int>(std::clamp<int64_t>(endTick, 0, std::max(m.Length - 1, 0)));
                // A slur's end height counts from its start note's head, as
                // in the formatter: the same on every system of the staff.
                const bool fromHead = !tie && note && !staff->Tablature() && (flags & 0x0C) != 8;
                const int slurEnd = fromHead
                    ? sized(static_cast<int16_t>(static_cast<const TCvNote*>(note)->StaffPosition) * LineSpace8 / 2 -
                            LineSpace8 / 2) +
                        scaled(item.GetI16(LigaBlock::EndOffset))
                    : 0;
                // The height of an end on the staff, relative to its top line.
                auto height = [&](const TCvMeasureLayout& at, int tick) {
                    if (fromHead) return slurEnd;
                    // On tablature a tie sits at its note's string, counted from the bottom line:
                    // of 6 lines, string 0 is 5 spaces below the top and string 5 on the top line.
                    // Half a space then moves it to the curve's side.
                    if (staff->Tablature())
                        return tie ? ((staff->LineCount() - (note ? note->GetU8(NoteBlock::StringNumber) : 0) - 1) *
                                          TabLineSpace8 +
                                      (lower ? TabLineSpace8 / 2 : -(TabLineSpace8 / 2)))
                                   : scaled(yOffset);
                    if (tie) {
                        // The high four bits count sevens of staff steps and the low four the
                        // steps within: 0x42 gives 4 * 7 + 2 = 30. A higher pitch makes the step
                        // smaller and so the end higher. A tie uses the clef at its end for both
                        // ends, which keeps it level.
                        const int pitch = note ? note->GetU8(NoteBlock::Pitch) : 0;
                        const int step =
                            ClefOffsetAt(m, part, staff->Index, endAt) - (pitch >> 4) * 7 - (pitch & 0x0F) + 45;
                        return step * LineSpace8 / 2 + yOffset + (lower ? LineSpace8 / 2 + 16 : -(LineSpace8 / 2 + 16));
                    }
                    return sized(ClefOffsetAt(at, part, staff->Index, tick) * LineSpace8 / 2) + scaled(yOffset);
                };
                if (flags & lfShaped) {
                    // A shaped tie's end piece, from its end note to the measure's end.
                    if (!ends) continue;
                    FRecord = &m;
                    TCvCalcItem* e = NewCalcItem(&item);
                    const int h = sized(ClefOffsetAt(m, part, staff->Index, endAt) * LineSpace8 / 2) + scaled(yOffset);
                    e->Box2 = {xOffset + m.SlotX(endTick), h, m.Right, h};
                    e->Flags = pfPageX;
                    continue;
                }
                TCvCalcItem* e = c;
                int startY;
                // A piece that ends here, or a tie, starts at its computed height. One that
                // crosses the whole system has no note to follow and runs outside the staff: on
                // five lines, 6 spaces below the top line is 2 below the bottom one, and -2 is as
                // far above.
                if (before) {
                    FRecord = &s0;
                    e = NewCalcItem(&item);
                    // A piece between systems runs on the slur's side of the staff.
                    startY = tie || ends     ? height(s0, 0)
                        : lower || !fromHead ? (staff->LineCount() + 1) * LineSpace8
                                             : -2 * LineSpace8;
                    // The piece goes on from half a space after the
                    // system's clef, key and time signature (and repeat).
                    e->Box2.Left = s0.Left + s0.BeginWidth + s0.ClefWidth + s0.KeyWidth + s0.TimeWidth +
                        s0.RepeatStartWidth + sized(LineSpace8 / 2);
                    e->Box2.Top = startY;
                } else {
                    // The left edge held only an offset from the note; the page x of the note's
                    // slot is added once. Without a note the measure's first slot serves.
                    e->Box2.Left += home.SlotX(note ? CvPlaced::NotePosition(*note) : 0);
                    startY = e->Box2.Top;
                }
                if (ends) {
                    e->Box2.Right = m.SlotX(tie ? endTick : CvPlaced::SlurEndTick(m, item, endAt)) + xOffset;
                    e->Box2.Bottom = tie ? startY : height(m, endAt);
                } else {
                    // A slur that goes on past this system stays level and stops at the right edge
                    // of the last measure.
                    e->Box2.Right = last.Right;
                    e->Box2.Bottom = startY;
                }
                e->Flags = pfPageX;
                // A piece over a system break arches as a slur of its own
                // length, unless the user shaped the slur.
                if ((before || !ends) && (flags & 0x0C) != 8 && CvPlaced::LayoutSlurShape(item)) {
                    int controls[4];
                    // The lower bound of 32 keeps the default curve from being computed for a zero
                    // or reversed length when start and end fall close together.
                    const int length = std::max(e->Box2.Right - e->Box2.Left, 32);
                    CvPlaced::DefaultSlurControls(static_cast<int>(int64_t{length} * 100 / SDiv()), lower, controls);
                    e->SetPieceShape(controls);
                } else {
                    // The element may be the spanner's own one, not a new one, so a piece shape
                    // set on it earlier has to be dropped.
                    e->ClearPieceShape();
                }
                continue;
            }

            // The box is applied only to a piece continued from an earlier system; a spanner that
            // starts here keeps its own. The switch still runs for both, since its default case
            // drops the kinds that have no pieces.
            TRect box;
            switch (kind) {
            case ikDynamic: {
                // The opening is half the box's height in units of 8: 6 gives a box from -48 to
                // 48. An opening of 0 takes 32 instead.
                const int opening = item.GetU8(MarkBlock::Flags);
                const int f = opening ? opening * 8 : 32;
                box = {-32, -f, 32, f};
                break;
            }
            case ikTrill:
            case ikStringNumber: {
                const int sub = item.GetU8(MarkBlock::Value);
                const bool trill = kind == ikTrill;
                // The accepted values map to glyph codes by addition: trills 1 to 4 to codes 157
                // to 160, string numbers 1 to 8 to 148 to 155. Other values get no width rather
                // than the width of an unrelated glyph.
                const bool known = trill ? sub >= 1 && sub <= 4 : sub >= 1 && sub <= 8;
                const int w = known ? SymbolWidth(item.GetU8(MarkBlock::FontIndex), 144, (trill ? 156 : 147) + sub) : 0;
                box = {-w / 2, -48, w, 48};
                break;
            }
            case ikBracket: box = {-32, -32, 16, 16}; break;
            case ikVibrato:
                box = item.GetU8(MarkBlock::Value) ? TRect{-32, -64, 32, 64} : TRect{-32, -32, 32, 32};
                break;
            case ikMuting:
                box = item.GetU8(MarkBlock::Value) ? TRect{-32, -64, 24, 64} : TRect{-32, -32, 24, 24};
                break;
            case ikOctaveLine: box = {-32, -32, 32, 32}; break;
            case ikBarre:
            case ikHarmonic: box = {-32, -64, 32, 64}; break;
            default: continue;
            }
            TCvCalcItem* e = c;
            if (before) {
                // A continued piece needs a staff for its rows and scale; without one it is left
                // out.
                TCvStaff* staff = StaffByVoiceKey(item);
                if (!staff) continue;
                FRecord = &s0;
                FStaff = staff;
                e = NewCalcItem(&item);
                e->Box = ScaledRect(box.Left, box.Top, box.Right, box.Bottom);
                // The vertical offset is kept in Box2 as well as added to the box, scaled by S
                // alone, while the box itself also follows the staff's size.
                e->Box2.Top = byScale(YOffset(item));
                e->Box.Top += e->Box2.Top;
                e->Box.Bottom += e->Box2.Top;
                e->Box.Left += byScale(XOffset(item));
                e->Box.Left = s0.SlotX(0);
            } else {
                e->Box.Left += home.SlotX(item.GetU16(MarkBlock::Position));
            }
            // The right edge is the slot of the end tick in the measure where the spanner ends, or
            // the edge of the system's last measure when it goes on.
            e->Box.Right = ends ? m.SlotX(endTick) : last.Right;
            e->Flags = pfPageX;
        }
    }
    FRecord = record;
    FStaff = current;
}
