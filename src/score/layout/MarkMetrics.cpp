// The marks of a part's measure: chord symbols, texts, frames, dynamics,
// ornaments, articulations and the lines that run along the staff.

#include "platform/Bytes.h"
#include "platform/Text.h"
#include "score/layout/MeasureFormatter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/TermRecord.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t msAttached = 0x10; // mark flag: stands at a note
constexpr int SpanThreshold = 32;    // end offset beyond which a line's box opens one way
constexpr size_t FrameX = 2;         // chord frame: i16 horizontal offset

// Marks that stand at their note.
bool AtNote(int Kind)
{
    switch (Kind) {
    case ikTurn:
    case ikMordent:
    case ikFermata:
    case ikAccent:
    case ikPedal:
    case ikFingering:
    case ikBreath:
    case ikOpenHat:
    case ikHalfOpenHat:
    case ikBow:
    case ikStaccato:
    case ikTenuto:
    case ikTremolo: return true;
    default: return false;
    }
}

// Byte of the voice key, by kind.
size_t VoiceKeyAt(int Kind)
{
    switch (Kind) {
    case ikChordSymbol: return ChordBlock::VoiceKey;
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return LyricBlock::VoiceKey;
    case ikChordFrame: return FrameBlock::VoiceKey;
    case ikBend: return BendBlock::VoiceKey;
    default: return MarkBlock::VoiceKey;
    }
}

// The font a fingering or technique letter is drawn in: its own, else the
// fingering font for right-hand letters, else the text font.
const std::string& LetterMarkFont(const TCvItem& Item, const TCvScore& Score)
{
    const std::string& own = static_cast<const TCvMark&>(Item).Text();
    if (!own.empty()) return own;
    return Item.Kind() == ikFingering && Item.GetU8(MarkBlock::Value) >= 11 ? Score.FingeringFont : Score.TextFont;
}

int X(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetX); }
int Y(const TCvItem& Mark) { return Mark.GetI16(MarkBlock::OffsetY); }

} // namespace

void TCvMeasureFormatter::MarkPass()
{
    const std::vector<TCvItem*> items = FMeasure->Items();
    const int first = R->CalcCount;
    for (TCvItem* item : items) {
        const int kind = item->Kind();
        const bool mark = kind == ikChordSymbol || (kind >= ikLyric && kind <= ikChordFrame) || kind == ikDynamic ||
            (kind >= ikTrill && kind <= ikBreath) || (kind >= ikMuting && kind <= ikBow) || kind == ikStaccato ||
            kind == ikTenuto || kind == ikStrum || kind == ikUserSymbol || kind == ikBarre || kind == ikHarmonic ||
            (kind == ikTremolo && (item->GetU8(MarkBlock::Flags) & msAttached));
        if (mark) Mark(*item);
    }
    FingeringsByNotes(first);
    StackAtNotes(first);
    TrillsOverNotes(first);
    ClearOfNotes(first);
}

bool TCvMeasureFormatter::MarkBelow(const TCvItem& Mark, bool LowStaff) const
{
    const int key = Mark.GetU8(MarkBlock::VoiceKey);
    const int staff = key >> 4;
    const bool voices = staff < static_cast<int>(FMeasure->StaffVoices.size()) && (FMeasure->StaffVoices[staff] & 0x01);
    if (voices) return (key & 0x0F) != 0;
    return LowStaff && FPart->StaffCount() > 1 && staff == FPart->StaffCount() - 1;
}

void TCvMeasureFormatter::ClearOfInk(int Index, int From, int To, bool Below, int First)
{
    PCvCalcItem E = &R->CalcItems[Index];
    int high = 0, low = 0;
    if (!StaffLines(high, low)) high = 0, low = 4 * D;
    for (int k = FPartFirst; k < R->CalcCount; ++k) {
        const TCvCalcItem& o = R->CalcItems[k];
        if (k == Index || !o.Item || o.FirstRow != E->FirstRow || o.Box.Bottom <= o.Box.Top) continue;
        const int kind = o.Item->Kind();
        int at;
        if (k < First) {
            if (kind != ikNote || (o.Role != prItem && o.Role != prStem) || o.Item->GetMeasure() != FMeasure) continue;
            at = CvPlaced::NotePosition(*o.Item);
        } else {
            // Marks at notes, and the trills placed before this one.
            if (o.Role != prItem || (!AtNote(kind) && !(kind == ikTrill && k < Index))) continue;
            at = std::max(CvEditor::ItemTime(*o.Item), 0);
            const int reach = kind == ikTrill ? std::max<int>(o.Reach, at) : at;
            if (reach < From || at > To) continue;
            high = std::min(high, o.Box.Top);
            low = std::max(low, o.Box.Bottom);
            continue;
        }
        if (at < From || at > To) continue;
        high = std::min(high, o.Box.Top);
        low = std::max(low, o.Box.Bottom);
    }
    const int gap = D / 4;
    const int dy = Below ? std::max(0, low + gap - E->Box.Top) : std::min(0, high - gap - E->Box.Bottom);
    E->Box.Top += dy;
    E->Box.Bottom += dy;
    if (E->Item->Kind() == ikTrill) E->Box2.Top += dy;
}

// Fingerings read with their notes stand by them out of the staff: above,
// or below in a lower voice or a part's lowest staff.
void TCvMeasureFormatter::FingeringsByNotes(int First)
{
    for (int k = First; k < R->CalcCount; ++k) {
        PCvCalcItem e = &R->CalcItems[k];
        const TCvItem* item = e->Item;
        if (e->Role != prItem || !item || item->Kind() != ikFingering ||
            !(item->GetU8(MarkBlock::Flags) & msAttached) || e->Box.Bottom <= e->Box.Top)
            continue;
        SelectStaff(item->GetU8(MarkBlock::VoiceKey) >> 4);
        // From the staff's middle out of the ink; then by its own offset.
        const int h = e->Box.Bottom - e->Box.Top;
        e->Box.Top = 2 * D - h / 2;
        e->Box.Bottom = e->Box.Top + h;
        const int at = std::max(CvEditor::ItemTime(*item), 0);
        // Marks at notes are placed after: only the notes count here.
        ClearOfInk(k, at, at, MarkBelow(*item, true), R->CalcCount);
        const int y = ByScale(Y(*item));
        e->Box.Top += y;
        e->Box.Bottom += y;
    }
}

// Trills read with their notes stand above the staff and every note and
// mark their line passes (below them in a lower voice), past earlier trills.
void TCvMeasureFormatter::TrillsOverNotes(int First)
{
    for (int k = First; k < R->CalcCount; ++k) {
        PCvCalcItem e = &R->CalcItems[k];
        const TCvItem* item = e->Item;
        if (e->Role != prItem || !item || item->Kind() != ikTrill || !(item->GetU8(MarkBlock::Flags) & msAttached) ||
            e->Box.Bottom <= e->Box.Top)
            continue;
        SelectStaff(item->GetU8(MarkBlock::VoiceKey) >> 4);
        // The glyph's ink reaches two spaces below its line.
        const int form = item->GetU8(MarkBlock::Value);
        if (form >= 1 && form <= 4) e->Box.Bottom = std::max(e->Box.Bottom, e->Box2.Top + 2 * D);
        const int at = std::max(CvEditor::ItemTime(*item), 0);
        ClearOfInk(k, at, std::max<int>(e->Reach, at), MarkBelow(*item, false), First);
    }
}

// Marks at one note that meet move out past each other, away from the note;
// staccato and tenuto keep their place nearest it.
void TCvMeasureFormatter::StackAtNotes(int First)
{
    std::vector<PCvCalcItem> marks;
    for (int k = First; k < R->CalcCount; ++k) {
        PCvCalcItem e = &R->CalcItems[k];
        if (e->Role != prItem || !e->Item || !AtNote(e->Item->Kind()) || e->Item->Kind() == ikTremolo) continue;
        if (e->Box.Bottom > e->Box.Top && e->Box.Right > 0) marks.push_back(e);
    }
    auto nearest = [](const TCvCalcItem* E) { return E->Item->Kind() == ikStaccato || E->Item->Kind() == ikTenuto; };
    std::stable_sort(marks.begin(), marks.end(),
                     [&](const TCvCalcItem* A, const TCvCalcItem* B) { return nearest(A) && !nearest(B); });
    const int gap = D / 4;
    for (size_t k = 0; k < marks.size(); ++k) {
        TCvCalcItem& e = *marks[k];
        const TCvItem& item = *e.Item;
        const int position = CvEditor::ItemTime(item);
        const TCvCalcItem* note = NotePlacement(item);
        const int middle = note ? (note->Box.Top + note->Box.Bottom) / 2 : 2 * D;
        const bool up = (e.Box.Top + e.Box.Bottom) / 2 < middle;
        for (bool again = true; again;) {
            again = false;
            for (size_t j = 0; j < k; ++j) {
                const TCvCalcItem& o = *marks[j];
                if (o.FirstRow != e.FirstRow || CvEditor::ItemTime(*o.Item) != position) continue;
                if (!(o.Box.Left < e.Box.Left + e.Box.Right && e.Box.Left < o.Box.Left + o.Box.Right)) continue;
                if (!(o.Box.Top < e.Box.Bottom + gap && e.Box.Top < o.Box.Bottom + gap)) continue;
                const int dy = up ? o.Box.Top - gap - e.Box.Bottom : o.Box.Bottom + gap - e.Box.Top;
                e.Box.Top += dy;
                e.Box.Bottom += dy;
                again = true;
            }
        }
    }
}

// Dynamics and texts that would be drawn on the staff, on its notes or on an
// earlier of them at their time position across their width leave that ink:
// dynamics go below it unless they stand well above the staff, texts above
// it when their top stands above the staff's middle, else below; texts at
// one place thus stack, a sign beside words stays on their line.
void TCvMeasureFormatter::ClearOfNotes(int First)
{
    // The ink by row and time position: its highest top and lowest bottom.
    std::map<std::pair<int, int>, std::pair<int, int>> ink;
    auto add = [&](int Row, int Position, int Top, int Bottom) {
        auto [at, added] = ink.try_emplace({Row, Position}, Top, Bottom);
        if (added) return;
        at->second.first = std::min(at->second.first, Top);
        at->second.second = std::max(at->second.second, Bottom);
    };
    auto owned = [&](const TCvItem* Item) { return Item && Item->GetMeasure() == FMeasure; };
    auto moving = [](const TCvItem& Item) {
        const int sub = Item.GetU8(MarkBlock::Value);
        return (Item.Kind() == ikDynamic && sub != 50 && sub != 51) ||
            (Item.Kind() == ikInscription && Item.GetI16(LyricBlock::Rotation) == 0);
    };
    // The notes, stems and rests of the measure and the marks at the notes:
    // the part's pass made them, after the elements of the parts before.
    for (int k = FPartFirst; k < R->CalcCount; ++k) {
        const TCvCalcItem& e = R->CalcItems[k];
        if (!e.Item || e.Box.Bottom <= e.Box.Top) continue;
        if (k < First) {
            if (e.Item->Kind() == ikNote && owned(e.Item) && (e.Role == prItem || e.Role == prStem))
                add(e.FirstRow, e.Item->GetU16(NoteBlock::Position), e.Box.Top, e.Box.Bottom);
            else if (e.Item->Kind() == ikPause && owned(e.Item) && e.Role == prItem)
                add(e.FirstRow, std::max(CvEditor::ItemTime(*e.Item), 0), e.Box.Top, e.Box.Bottom);
        } else if (e.Role == prItem && AtNote(e.Item->Kind())) {
            add(e.FirstRow, std::max(CvEditor::ItemTime(*e.Item), 0), e.Box.Top, e.Box.Bottom);
        }
    }
    // The dynamics and texts placed so far, by row and time position: one
    // stands clear of those whose width it shares. Those of one left edge and
    // width count as one, their highest top and lowest bottom; ordered by the
    // left edge, only those starting less than the widest width before it
    // can share its width.
    struct TPlaced {
        std::map<std::pair<int, int>, std::pair<int, int>> Spans; // (left, width) -> (top, bottom)
        int Widest = 0;
    };
    std::map<std::pair<int, int>, TPlaced> placed;
    for (int k = First; k < R->CalcCount; ++k) {
        PCvCalcItem e = &R->CalcItems[k];
        if (e->Role != prItem || !e->Item) continue;
        const TCvItem& item = *e->Item;
        const int kind = item.Kind();
        const int position = std::max(CvEditor::ItemTime(item), 0);
        if (!moving(item)) continue;
        const bool text = kind == ikInscription;
        SelectStaff(std::clamp<int>(item.GetU8(VoiceKeyAt(kind)) >> 4, 0, FPart->StaffCount() - 1));
        int top, bottom;
        if (e->Box.Bottom > e->Box.Top && e->Box.Right > 0 && StaffLines(top, bottom)) {
            int high = top, low = bottom;
            if (auto at = ink.find({e->FirstRow, position}); at != ink.end()) {
                high = std::min(high, at->second.first);
                low = std::max(low, at->second.second);
            }
            if (auto at = placed.find({e->FirstRow, position}); at != placed.end()) {
                const TPlaced& p = at->second;
                const int left = e->Box.Left, right = e->Box.Left + e->Box.Right;
                for (auto b = p.Spans.lower_bound({left - p.Widest + 1, INT_MIN});
                     b != p.Spans.end() && b->first.first < right; ++b)
                    if (left < b->first.first + b->first.second) {
                        high = std::min(high, b->second.first);
                        low = std::max(low, b->second.second);
                    }
            }
            const int gap = D / 4;
            if (e->Box.Bottom > high - gap && e->Box.Top < low + gap) {
                // The text's top, where its offset puts it, decides: its
                // height does not scale with the score. A dynamic whose
                // middle stands more than a line distance above the top line
                // (a file's sign above the lower staff of a piano) stays on
                // that side.
                const bool up = text ? e->Box.Top < (top + bottom) / 2 : (e->Box.Top + e->Box.Bottom) / 2 < top - D;
                const int dy = up ? high - gap - e->Box.Bottom : low + gap - e->Box.Top;
                e->Box.Top += dy;
                e->Box.Bottom += dy;
            }
        }
        if (e->Box.Bottom > e->Box.Top && e->Box.Right > 0) {
            TPlaced& p = placed[{e->FirstRow, position}];
            auto [b, added] = p.Spans.try_emplace({e->Box.Left, e->Box.Right}, e->Box.Top, e->Box.Bottom);
            if (!added) {
                b->second.first = std::min(b->second.first, e->Box.Top);
                b->second.second = std::max(b->second.second, e->Box.Bottom);
            }
            p.Widest = std::max(p.Widest, e->Box.Right);
        }
    }
}

// Tempo and swing marks stand above their staff and the notes on it from
// their position to the measure's end, with the marks at those notes and the
// chord symbols: a mark that would meet that ink moves up clear of it.
void TCvMeasureFormatter::TempoClearOfNotes()
{
    for (int k = 0; k < R->CalcCount; ++k) {
        PCvCalcItem t = &R->CalcItems[k];
        if (t->Role != prItem || !t->Item || (t->Item->Kind() != ikTempo && t->Item->Kind() != ikSwing) ||
            t->Box.Bottom <= t->Box.Top)
            continue;
        const int from = std::max(CvEditor::ItemTime(*t->Item), 0);
        int high = 0; // the staff's top line
        for (int j = 0; j < R->CalcCount; ++j) {
            const TCvCalcItem& e = R->CalcItems[j];
            if (!e.Item || e.FirstRow != t->FirstRow || e.Box.Bottom <= e.Box.Top) continue;
            const int kind = e.Item->Kind();
            const bool note = kind == ikNote && (e.Role == prItem || e.Role == prStem);
            const bool mark = e.Role == prItem && (AtNote(kind) || kind == ikChordSymbol);
            if ((note || mark) && CvEditor::ItemTime(*e.Item) >= from) high = std::min(high, e.Box.Top);
        }
        const int limit = high - D / 4;
        if (t->Box.Bottom > limit) {
            const int dy = limit - t->Box.Bottom;
            t->Box.Top += dy;
            t->Box.Bottom += dy;
        }
    }
}

void TCvMeasureFormatter::Mark(TCvItem& Item)
{
    const int kind = Item.Kind();
    const size_t keyAt = VoiceKeyAt(kind);
    int key = Item.GetU8(keyAt);
    if ((key >> 4) >= FPart->StaffCount()) {
        key &= 0x0F;
        Item.PutU8(keyAt, static_cast<uint8_t>(key));
    }
    SelectStaff(key >> 4);
    const int position = std::max(CvEditor::ItemTime(Item), 0);
    Item.SetPlacement(nullptr);
    PCvCalcItem e = NewElement(&Item);
    const int sub = Item.GetU8(MarkBlock::Value);
    const int partIndex = FPart->Index;
    switch (kind) {
    case ikChordSymbol: ChordSymbol(Item, e); break;
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: Lyric(Item, e); break;
    case ikChordFrame: Frame(Item, e); break;
    case ikDynamic:
        if (sub == 50 || sub == 51) {
            const int opening = Item.GetU8(MarkBlock::Flags);
            Spanning(Item, e, opening ? opening * 8 : 32, -32, 32);
            LineMark(Item, e, position);
            R->AddDynamic(&Item, partIndex, position).Span = Item.GetU16(MarkBlock::Length);
        } else {
            const int w =
                sub <= 12 ? SymbolWidth(Item.GetU8(MarkBlock::FontIndex), 144, CvEditor::MarkGlyph(kind, sub)) : 0;
            e->Box = Scaled(-w / 2, -48, w, 48);
            MoveByOffsets(e->Box, X(Item), Y(Item));
            R->AddDynamic(&Item, partIndex, position);
        }
        break;
    case ikTrill: {
        const int glyph = CvEditor::MarkGlyph(kind, sub);
        const int w = glyph ? SymbolWidth(Item.GetU8(MarkBlock::FontIndex), 144, glyph) : 0;
        Spanning(Item, e, 64, -w / 2, w);
        LineMark(Item, e, position);
        break;
    }
    case ikTurn:
    case ikMordent:
    case ikFermata:
    case ikAccent:
    case ikPedal:
    case ikBreath:
    case ikBow: {
        const int glyph = CvEditor::MarkGlyph(kind, sub);
        const int w = glyph ? SymbolWidth(Item.GetU8(MarkBlock::FontIndex), 144, glyph) : 0;
        // An accent at its note keeps its place beside the heads as the
        // row's lines are drawn, as staccato and tenuto do; the others go
        // with what they stand by (NoteAttached).
        if (NoteAttached(Item, e, w, 48) && kind == ikAccent) e->RowFlags = rfRowScaled;
        if (kind == ikFermata) {
            int hold = 0;
            for (const TCvItem* note : FMeasure->Items())
                if (note->Kind() == ikNote && note->GetU16(NoteBlock::Position) == position)
                    hold = std::max(hold, note->GetU16(NoteBlock::PlayLength) - note->GetU16(NoteBlock::Length));
            AddSlot(&Item, position).Duration = static_cast<int16_t>(hold);
        } else if (kind == ikAccent) {
            R->AddDynamic(&Item, partIndex, position).NoteOnly = 1;
        } else if (kind == ikPedal) {
            auto& pedal = static_cast<TCvMark&>(Item);
            TCvVoice* voice = FStaff->GetVoice(key & 0x0F);
            pedal.Voice = voice;
            pedal.Channel = voice && voice->Instrument() != 255 ? voice->Channel() : FPart->Channel();
            AddSlot(&Item, position);
        }
        break;
    }
    case ikBracket:
    case ikBarre:
    case ikHarmonic:
        FixedSpan(Item, e, kind == ikBracket ? 16 : 64);
        LineMark(Item, e, position);
        break;
    case ikBend: {
        const int form = Item.GetU8(BendBlock::Form);
        int width = Item.GetI16(4);
        if (form >= 2) width += Item.GetI16(6);
        if (form >= 4) width += Item.GetI16(8);
        e->Box2 = Scaled(0, -Item.GetI16(10), width, 0);
        const int y = ByScale(Item.GetI16(14));
        e->Box2.Top += y;
        e->Box2.Bottom += y;
        e->Box = e->Box2;
        e->Box.Left -= 32;
        e->Box.Right += 64;
        if (form > 2)
            e->Box.Bottom += 64;
        else
            e->Box.Top -= 64;
        break;
    }
    case ikVibrato:
        Spanning(Item, e, sub ? 64 : 32, -32, 32);
        LineMark(Item, e, position);
        break;
    case ikMuting:
        Spanning(Item, e, sub ? 64 : 16, -32, 32);
        LineMark(Item, e, position);
        break;
    case ikFingering: {
        // The fifth finger's width is taken from a "6".
        static const char* const Digits[6] = {"0", "1", "2", "3", "4", "6"};
        static const char* const Letters[5] = {"p", "i", "m", "a", "e"};
        const std::string text = sub <= 5 ? Digits[sub] : sub >= 11 && sub <= 15 ? Letters[sub - 11] : "";
        const int w = TextWidth(LetterMarkFont(Item, FScore), sub > 9 ? 72 : 56, 0, text);
        e->Box = Scaled(-w / 2, -48, w, 48);
        MoveByOffsets(e->Box, X(Item), Y(Item));
        break;
    }
    case ikStringNumber: {
        const int glyph = CvEditor::MarkGlyph(kind, sub);
        const int w = glyph ? SymbolWidth(Item.GetU8(MarkBlock::FontIndex), 144, glyph) : 0;
        const bool length = Item.GetU16(MarkBlock::Length) != 0;
        Spanning(Item, e, 64, -w / 2, length ? 32 : w);
        LineMark(Item, e, position);
        break;
    }
    case ikTechnique: {
        static const char* const Letters[4] = {"H", "P", "T", "S"};
        const int w = TextWidth(LetterMarkFont(Item, FScore), sub > 9 ? 80 : 64, 0, sub <= 3 ? Letters[sub] : "");
        // Drawn at the score's size like a fingering: box and offsets scale with it.
        e->Box = Scaled(-w / 2, -48, w, 48);
        MoveByOffsets(e->Box, X(Item), Y(Item));
        break;
    }
    case ikOpenHat:
    case ikHalfOpenHat: {
        const int w = SymbolWidth(Item.GetU8(MarkBlock::FontIndex), 144, CvEditor::MarkGlyph(kind, sub));
        BelowAboveMark(Item, e, w, 32);
        if (PercussionAt(position)) {
            for (TCvItem* note : FMeasure->Items())
                if (note->Kind() == ikNote && note->GetU16(NoteBlock::Position) == position &&
                    (note->GetU8(NoteBlock::VoiceKey) >> 4) == FStaffIndex &&
                    static_cast<TCvNote*>(note)->MidiPitch == 42)
                    static_cast<TCvNote*>(note)->MidiPitch = 46;
        }
        break;
    }
    case ikStaccato:
    case ikTenuto:
        BelowAboveMark(Item, e, kind == ikStaccato ? 40 : 80, 16);
        e->RowFlags = rfRowScaled;
        break;
    case ikStrum:
        BelowAboveMark(Item, e, 0, 0);
        e->RowFlags = rfRowScaled;
        break;
    case ikTremolo: {
        const int v = 12 * Item.GetI16(MarkBlock::Length) + 8;
        const TCvCalcItem* note = NotePlacement(Item);
        const int y = ByScale(Y(Item));
        if (note && (note->Item->GetU8(NoteBlock::Flags) & nfStemDown)) {
            e->Box = Scaled(-48, 0, 48, 2 * v);
            e->Box.Top += y + note->Box.Bottom + 32;
            e->Box.Bottom += y + note->Box.Bottom + 32;
        } else if (note) {
            e->Box = Scaled(0, -2 * v, 48, 0);
            e->Box.Top += y + note->Box.Top - 32;
            e->Box.Bottom += y + note->Box.Top - 32;
        } else {
            e->Box = Scaled(-24, -v, 48, v);
            e->Box.Top += y;
            e->Box.Bottom += y;
        }
        e->Box.Left += ByScale(X(Item));
        break;
    }
    case ikUserSymbol: {
        const int index = Item.GetU16(MarkBlock::Length);
        if (const TCvUserSymbol* symbol = FScore.GetUserSymbol(index)) {
            const auto& block = symbol->Block();
            const int w = block.size() >= 4 ? Bytes::GetI16(&block[UserSymbolBlock::Word0]) : 0;
            const int h = block.size() >= 4 ? Bytes::GetI16(&block[UserSymbolBlock::Word2]) : 0;
            e->Box = Scaled(-w / 2, 0, w, h);
            MoveByOffsets(e->Box, X(Item), Y(Item));
        }
        Term(Item, position);
        break;
    }
    default: break;
    }
}

// Chord symbols: the text pieces follow each other at their levels.
void TCvMeasureFormatter::ChordSymbol(TCvItem& Item, PCvCalcItem E)
{
    auto& chord = static_cast<TCvChord&>(Item);
    const std::string font = chord.Text().empty() ? FScore.TextFont : Text::AnsiToUtf8(chord.Text());
    const int factor = chord.GetU8(ChordBlock::FontSize);
    int size = factor ? factor * 8 : 64;
    if (factor) size = size * factor / 8;
    int wmax = 0, lowest = 0, highest = 0, height = 0;
    auto& records = chord.Records();
    for (size_t k = 0; k < records.size(); ++k) {
        TCvChordRecord& piece = records[k];
        const size_t anchor = piece.Anchor();
        int start = k == 0 ? 0 : records[k - 1].EndX;
        if (anchor < k) start = records[anchor].EndX;
        piece.StartX = start;
        piece.EndX = start + TextWidth(font, size, FScore.TextFontStyle, Text::AnsiToUtf8(piece.Text));
        const int level = piece.Level() * 32;
        wmax = std::max(wmax, piece.EndX);
        lowest = k == 0 ? level : std::min(lowest, level);
        highest = k == 0 ? level : std::max(highest, level);
        height = FCanvas->TextHeight("A");
    }
    for (TCvChordRecord& piece : records) piece.LevelOffset = piece.Level() * 32 - lowest;
    E->Box = Scaled(-wmax / 2, lowest - 48, wmax, highest + height - 48);
    MoveByOffsets(E->Box, chord.GetI16(ChordBlock::OffsetX), chord.GetI16(ChordBlock::Level));
}

// Lyrics, terms and voice texts: measured unless their size is stored.
void TCvMeasureFormatter::Lyric(TCvItem& Item, PCvCalcItem E)
{
    auto& lyric = static_cast<TCvLyric&>(Item);
    const int kind = lyric.Kind();
    constexpr size_t WidthAt = LyricBlock::MeasuredWidth, HeightAt = LyricBlock::MeasuredHeight;
    const int angle = lyric.GetI16(LyricBlock::Rotation);
    int w = lyric.GetU16(WidthAt), h = lyric.GetU16(HeightAt);
    if (w == 0 || h == 0 || angle != 0) {
        const std::string font = lyric.Text().empty() ? "Arial" : Text::AnsiToUtf8(lyric.Text());
        const int sizeByte = lyric.GetU8(LyricBlock::FontSize);
        const int size = sizeByte ? sizeByte * 8 : 64;
        const TFontStyles style = lyric.GetU8(LyricBlock::FontStyle);
        w = 0;
        for (const std::string& line : lyric.Lines()) w = std::max(w, TextWidth(font, size, style, line));
        if (lyric.Lines().empty())
            w = TextWidth(font, size, style, "Empty");
        else
            w = std::max(w, 64);
        h = TextHeight(font, size, style) * std::max<int>(1, static_cast<int>(lyric.Lines().size())) + 24;
        if (h == 0) h = 128;
        if (angle == 0) {
            lyric.PutU16(WidthAt, static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF)));
            lyric.PutU16(HeightAt, static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF)));
        }
    }
    const int x = ByScale(lyric.GetI16(LyricBlock::OffsetX));
    const int y = ByScale(lyric.GetI16(LyricBlock::OffsetY));
    const int left = kind == ikInstrumentName ? 0
        : kind == ikLyric                     ? x - w / 2
                                              : Scaled(lyric.GetI16(LyricBlock::OffsetX));
    E->Box = {left, y, w, y + h};
    if (angle != 0) {
        const double a = angle * 3.14159265358979323846 / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        // Corners of the rectangle turned counter-clockwise about its top left.
        auto round = [](double v) { return static_cast<int>(std::lround(v)); };
        const int xs[4] = {0, round(w * c), round(w * c + h * s), round(h * s)};
        const int ys[4] = {0, round(-w * s), round(-w * s + h * c), round(h * c)};
        const int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const int minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        const int top = E->Box.Top;
        E->Box.Left += minX;
        E->Box.Top = top + minY;
        E->Box.Right = maxX - minX;
        E->Box.Bottom = top + maxY;
    }
    const int position = lyric.GetU16(LyricBlock::Position);
    if (kind == ikLyric) {
        AddSlot(&lyric, position);
        E->Flags = pfLyric;
        const int key = lyric.GetU8(LyricBlock::VoiceKey);
        const int voices = std::max(FStaff->VoiceCount(), 1);
        if ((key & 0x0F) >= voices)
            lyric.PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>((key & 0xF0) | (voices - 1)));
        R->Lyrics.push_back(E);
    } else if (kind == ikInstrumentName) {
        if (lyric.GetU8(LyricBlock::Byte3) & 0x01) {
            // A text free on the page: its element leaves the pool.
            TCvCalcItem* free = R->AddFreeVoiceText();
            *free = *E;
            R->VoiceTextBoxes.back() = E->Box;
            --R->CalcCount;
            lyric.SetPlacement(free);
        } else {
            R->VoiceTexts.push_back(E);
            R->VoiceTextBoxes.push_back(E->Box);
        }
    } else {
        Term(lyric, position);
        R->ColumnMarks.push_back(&lyric);
    }
}

void TCvMeasureFormatter::Frame(TCvItem& Item, PCvCalcItem E)
{
    auto& frame = static_cast<TCvFrame&>(Item);
    const int rows = frame.FretCount(), strings = frame.StringCount();
    const bool numbered = frame.GetU8(FrameBlock::Byte11) != 0;
    int w, h;
    if (FScore.FrameOrientation != foTop) {
        w = 48 * rows + 80 + (numbered ? 0 : 16);
        h = 48 * strings + (numbered ? 8 * TextHeight(FScore.TextFont, 8, 0) : 0);
    } else {
        w = 48 * strings + (numbered ? 8 * TextWidth(FScore.TextFont, 8, 0, CvRoutins::IntToRoman(strings + 1)) : 0);
        h = 48 * rows + (numbered ? 80 : 96);
    }
    E->Box = Scaled(-w / 2, -48, w, h - 48);
    MoveByOffsets(E->Box, frame.GetI16(FrameX), frame.GetI16(FrameBlock::VerticalOffset));
}

// The performance terms of texts and user symbols: dynamics, tempo changes
// and MIDI data.
void TCvMeasureFormatter::Term(TCvItem& Item, int Position)
{
    const TCvTermRecord* term = nullptr;
    std::vector<uint8_t>* data = nullptr;
    auto* lyric = dynamic_cast<TCvLyric*>(&Item);
    if (lyric) {
        term = lyric->Term();
        data = &lyric->MidiData;
    } else if (auto* mark = dynamic_cast<TCvMark*>(&Item)) {
        term = mark->Term();
        data = &mark->MidiData;
    }
    int kind = tkNone, value = 0, channel = 0;
    std::string text;
    if (term) {
        kind = term->TermKind;
        value = term->Value;
        channel = term->Mode;
        text = term->Data;
    } else if (lyric && FScore.OnGetTerms && !lyric->Lines().empty()) {
        // The host answers as the dynamics ask: the flag first, then the amount.
        std::vector<std::string> lines = lyric->Lines();
        kind = FScore.OnGetTerms(&FScore, 0, &lines, channel, value, text);
    }
    switch (kind) {
    case tkDynamics: R->AddDynamic(&Item, FPart->Index, Position); break;
    case tkTempo: {
        TCvTimeSlot& slot = AddSlot(&Item, Position);
        slot.SlotKind = tsTempoTerm;
        slot.Duration = static_cast<int16_t>(value + 100);
        // A term of +100 % or more would stop time or run it backwards.
        TempoChange(Position, std::max(R->MsPerTick - R->MsPerTick * value / 100, R->MsPerTick / 100));
        break;
    }
    case tkMidiData: {
        TCvTimeSlot& slot = AddSlot(&Item, Position);
        slot.SlotKind = tsMidiTerm;
        data->assign(text.size() / 2, 0);
        for (size_t k = 0; k < data->size(); ++k)
            (*data)[k] = static_cast<uint8_t>(CvRoutins::CharToDigit(text[2 * k]) * 16 +
                                              CvRoutins::CharToDigit(text[2 * k + 1]));
        if (channel != 0 && !data->empty())
            (*data)[0] = static_cast<uint8_t>(((*data)[0] & 0xF0) | (FPart->Channel() & 0x0F));
        break;
    }
    default: break;
    }
}

// The last note placement of the mark's voice at its position.
const TCvCalcItem* TCvMeasureFormatter::NotePlacement(const TCvItem& Mark) const
{
    const int key = Mark.GetU8(MarkBlock::VoiceKey);
    const int position = Mark.GetU16(MarkBlock::Position);
    for (uint16_t k = R->CalcCount; k-- > 0;) {
        const TCvCalcItem* e = &R->CalcItems[k];
        if (e->Role == prItem && e->Item && e->Item->Kind() == ikNote && e->Item->GetU8(NoteBlock::VoiceKey) == key &&
            e->Item->GetU16(NoteBlock::Position) == position && e->Item->GetMeasure() == FMeasure)
            return e;
    }
    return nullptr;
}

void TCvMeasureFormatter::ChordHeads(const TCvCalcItem& Note, int& Top, int& Bottom) const
{
    Top = Note.Box.Top;
    Bottom = Note.Box.Bottom;
    const int key = Note.Item->GetU8(NoteBlock::VoiceKey);
    const int position = Note.Item->GetU16(NoteBlock::Position);
    for (int k = 0; k < R->CalcCount; ++k) {
        const TCvCalcItem& e = R->CalcItems[k];
        if (e.Role != prItem || !e.Item || e.Item->Kind() != ikNote || e.Box.Bottom <= e.Box.Top ||
            e.Item->GetU8(NoteBlock::VoiceKey) != key || e.Item->GetU16(NoteBlock::Position) != position ||
            e.Item->GetMeasure() != FMeasure || e.FirstRow != Note.FirstRow)
            continue;
        Top = std::min(Top, e.Box.Top);
        Bottom = std::max(Bottom, e.Box.Bottom);
    }
}

bool TCvMeasureFormatter::ArticulationAbove(const TCvItem& Mark, const TCvCalcItem& Note,
                                            const TCvCalcItem*& Stem) const
{
    const uint8_t flags = Mark.GetU8(MarkBlock::Flags);
    const int key = Mark.GetU8(MarkBlock::VoiceKey);
    const bool voices =
        FStaffIndex < static_cast<int>(FMeasure->StaffVoices.size()) && (FMeasure->StaffVoices[FStaffIndex] & 0x01);
    const bool stemDown = (Note.Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
    const bool above = (flags & mfPlacedAbove) ? true
        : (flags & mfPlacedBelow)              ? false
        : voices                               ? (key & 0x0F) == 0
                                               : stemDown;
    // The chord's stem, when it stands on that side (a whole note has none).
    Stem = nullptr;
    if (above != stemDown)
        for (int k = 0; k < R->CalcCount && !Stem; ++k) {
            const TCvCalcItem& e = R->CalcItems[k];
            if (e.Role == prStem && e.Item && e.Item->Kind() == ikNote && e.Box.Bottom > e.Box.Top &&
                e.Item->GetU8(NoteBlock::VoiceKey) == Note.Item->GetU8(NoteBlock::VoiceKey) &&
                e.Item->GetU16(NoteBlock::Position) == Note.Item->GetU16(NoteBlock::Position) &&
                e.Item->GetMeasure() == FMeasure && e.FirstRow == Note.FirstRow)
                Stem = &e;
        }
    return above;
}

int TCvMeasureFormatter::HeadOverhang() const { return std::max(0, (Scaled(48) - D) / 2); }

int TCvMeasureFormatter::HalfSpaces(int Y) const
{
    if (D <= 0) return 0;
    const int half = std::max(D / 2, 1);
    return (Y >= 0 ? Y + half / 2 : Y - half / 2) / half;
}

bool TCvMeasureFormatter::NoteAttached(const TCvItem& Mark, PCvCalcItem E, int W, int H)
{
    const TCvCalcItem* note = (Mark.GetU8(MarkBlock::Flags) & msAttached) ? NotePlacement(Mark) : nullptr;
    E->Box = Scaled(-W / 2, -H, W, H);
    if (!note) {
        MoveByOffsets(E->Box, X(Mark), Y(Mark));
        return false;
    }
    const uint8_t flags = note->Item->GetU8(NoteBlock::Flags);
    if (flags & nfHeadDisplaced) E->Box.Left += flags & nfStemDown ? -note->Box.Right : note->Box.Right;
    // A chord's mark stands beyond its outermost head on its side.
    int high, low;
    ChordHeads(*note, high, low);
    // A line distance from the head; where the lines stand closer than the
    // glyph is high, its half height and a quarter line distance, and so for
    // a fermata, whose glyph is inked nearly to its box's edge. On the
    // stem's side a quarter line distance past its end. The accent's glyph
    // is inked over half its box's height: it stands by its ink.
    int half = (E->Box.Bottom - E->Box.Top) / 2;
    const bool accent = Mark.Kind() == ikAccent && Mark.GetU8(MarkBlock::Value) == 0;
    if (accent) half /= 2;
    const int away = (D >= half && Mark.Kind() != ikFermata ? D : half + D / 4) + HeadOverhang();
    const TCvCalcItem* stem;
    const bool above = ArticulationAbove(Mark, *note, stem);
    // The mark is drawn from what it stands by, a head, the stem's end or a
    // staff line: at the staff position (half line distances down from the
    // top line) that the drawn note or line takes there.
    int dy, anchor;
    if (stem) {
        dy = above ? stem->Box.Top - half - D / 4 : stem->Box.Bottom + half + D / 4;
        anchor = static_cast<int16_t>(static_cast<const TCvNote*>(stem->Item)->StaffPosition);
    } else {
        dy = above ? high - away : low + away;
        anchor = HalfSpaces(above ? high + D / 2 : low - D / 2);
    }
    // A mark at a head inside the staff would stand on the lines: it goes
    // out of the staff on its side, an accent a line distance.
    int top, bottom;
    if (StaffLines(top, bottom)) {
        const int clear = accent ? std::max(D, half + D / 4) : half + D / 4;
        const int out = above ? std::min(dy, top - clear) : std::max(dy, bottom + clear);
        if (out != dy) anchor = HalfSpaces(above ? top : bottom);
        dy = out;
    }
    E->Extra = static_cast<uint16_t>(std::clamp(anchor, -0x7FFF, 0x7FFF) + 0x8000);
    dy += ByScale(Y(Mark));
    E->Box.Top += dy;
    E->Box.Bottom += dy;
    E->Box.Left += ByScale(X(Mark));
    return true;
}

bool TCvMeasureFormatter::StaffLines(int& Top, int& Bottom) const
{
    if (FStaff->Tablature()) return false;
    const int lines = FStaff->LineCount();
    const int margin = lines == 1 ? 2 * D : lines == 2 ? D : lines == 4 ? D / 2 : 0;
    Top = margin;
    Bottom = 4 * D - margin;
    return true;
}

// Staccato, tenuto, strum arrows and the two further signs: below or above
// the note by the voices of the staff or the note's stem. A staccato or
// tenuto stands on the side ArticulationAbove gives, beside the heads or a
// quarter line distance past the stem's end.
void TCvMeasureFormatter::BelowAboveMark(const TCvItem& Mark, PCvCalcItem E, int W, int H)
{
    const bool strum = Mark.Kind() == ikStrum;
    E->Box = strum ? Scaled(-32, -48, 56, 48) : Scaled(-W / 2, -H, W, H);
    const TCvCalcItem* note = (Mark.GetU8(MarkBlock::Flags) & msAttached) ? NotePlacement(Mark) : nullptr;
    if (!note) {
        MoveByOffsets(E->Box, X(Mark), Y(Mark));
        return;
    }
    // A chord's mark stands beyond its outermost head on its side.
    int high, low;
    ChordHeads(*note, high, low);
    const int half = (E->Box.Bottom - E->Box.Top) / 2;
    int dy;
    if (Mark.Kind() == ikStaccato || Mark.Kind() == ikTenuto) {
        const TCvCalcItem* stem;
        const bool below = !ArticulationAbove(Mark, *note, stem);
        // Clear of the head's glyph: within the staff in the nearest space
        // that leaves an eighth line distance, outside it a quarter.
        const int overhang = HeadOverhang();
        int top, bottom;
        const int near = std::max(D / 2, overhang + half + D / 8);
        const int clear = std::max(D / 2, overhang + half + D / 4);
        dy = stem ? (below ? stem->Box.Bottom + half + D / 4 : stem->Box.Top - half - D / 4)
                  : (below ? low + near : high - near);
        if (D > 0 && StaffLines(top, bottom) && dy > top - D / 2 && dy < bottom + D / 2) {
            if (3 * half / 2 < D) { // the dot's ink is three quarters of its box
                // A dot or a line inside the staff stands in the middle of a
                // space, further out from its note when it would touch a line.
                auto floorDiv = [](int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
                const int space = dy - top - D / 2; // from the middle of the first space
                const int k = below ? -floorDiv(-space, D) : floorDiv(space, D);
                dy = top + D / 2 + k * D;
            } else {
                // Where the lines stand no further apart than it is inked, out
                // of the staff.
                dy = below ? std::max(dy, bottom + half + D / 4) : std::min(dy, top - half - D / 4);
            }
        } else if (!stem) {
            dy = below ? low + clear : high - clear;
        }
    } else {
        // The stem's length at the staff's size, as the stem is drawn.
        const int stem =
            Scaled(8 * note->Item->GetU8(NoteBlock::StemLength) + FScore.OffsetStem()) + FlagRoom(*note->Item);
        const bool voices =
            FStaffIndex < static_cast<int>(FMeasure->StaffVoices.size()) && (FMeasure->StaffVoices[FStaffIndex] & 0x01);
        const bool below = voices ? (Mark.GetU8(MarkBlock::VoiceKey) & 0x0F) != 0
                                  : (note->Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
        if (voices)
            dy = below ? low + stem : high - stem;
        else
            dy = below ? low + 4 * D : high - 4 * D;
    }
    dy += ByScale(Y(Mark));
    E->Box.Top += dy;
    E->Box.Bottom += dy;
    E->Box.Left += ByScale(X(Mark));
}

// A mark with a length reaches to its end tick and on into the next measure.
void TCvMeasureFormatter::LineMark(const TCvItem& Mark, PCvCalcItem E, int Position)
{
    const int end = Position + Mark.GetU16(MarkBlock::Length);
    E->Reach = static_cast<int16_t>(end);
    if (end >= R->Length) R->Continuing.push_back(E);
}

// Lines along the staff: the box opens towards the end offset.
void TCvMeasureFormatter::Spanning(const TCvItem& Mark, PCvCalcItem E, int F, int L, int W)
{
    const int a = Mark.GetI16(MarkBlock::LineEnd);
    int top, bottom;
    if (a < -F) {
        top = a - F;
        bottom = 0;
    } else if (a <= F) {
        top = a - F;
        bottom = a + F;
    } else {
        top = 0;
        bottom = a + F;
    }
    E->Box = Scaled(L, top, W, bottom);
    E->Box2.Top = ByScale(Y(Mark));
    E->Box.Top += E->Box2.Top;
    E->Box.Bottom += E->Box2.Top;
    E->Box.Left += ByScale(X(Mark));
}

// Brackets, barré and harmonic lines: four shapes by the end offset.
void TCvMeasureFormatter::FixedSpan(const TCvItem& Mark, PCvCalcItem E, int Height)
{
    const int a = Mark.GetI16(MarkBlock::LineEnd);
    const int F = SpanThreshold;
    const int inner = Height == 16 ? 32 : 64;
    int top, bottom;
    if (a < 0 && F < -a) {
        top = a - inner;
        bottom = Height;
    } else if (a < 0) {
        top = a - 32;
        bottom = a + Height;
    } else if (F < a) {
        top = -inner;
        bottom = a + Height;
    } else {
        top = a - inner;
        bottom = a + Height;
    }
    E->Box = Scaled(-32, top, 16, bottom);
    E->Box2.Top = ByScale(Y(Mark));
    E->Box.Top += E->Box2.Top;
    E->Box.Bottom += E->Box2.Top;
    E->Box.Left += ByScale(X(Mark));
}
