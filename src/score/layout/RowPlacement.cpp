#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

template <class T> int At(const std::vector<T>& V, int Index)
{
    return Index >= 0 && Index < static_cast<int>(V.size()) ? static_cast<int>(V[Index]) : 0;
}

bool Shown(const TCvLayoutRow& Row) { return (Row.Flags & lrShown) != 0; }

void MoveRow(TCvLayoutRow& Row, int D)
{
    Row.TopLine += D;
    Row.BottomLine += D;
    Row.UpperBound += D;
    Row.LowerBound += D;
    Row.FirstLine += D;
    Row.LastLine += D;
}

bool IsHairpinMark(const TCvItem& Item)
{
    const int sub = Item.GetU8(MarkBlock::Value);
    return Item.Kind() == ikDynamic && (sub == 50 || sub == 51);
}

// How far the ink of a row's placed elements reaches, 1/8 units down from
// its top line (Lines and Marks) or from its staff y (Staff: notes and stems,
// which a tablature staff measures from its first line).
struct TInkReach {
    struct TSpan {
        int Top = 0, Bottom = 0;
        bool Any = false;
        // A sign of the system's (segno, coda, D.C., D.S.): its y is from the
        // system's top line, and it may stand over any staff of the system.
        bool OfSystem = false;
        void Add(int T, int B)
        {
            Top = Any ? std::min({Top, T, B}) : std::min(T, B);
            Bottom = Any ? std::max({Bottom, T, B}) : std::max(T, B);
            Any = true;
        }
    } Lines, Staff;
    std::vector<TSpan> Marks;
    // Each element's span with its x on the system; ink without an x of
    // its own reaches across.
    enum TSide : uint8_t { isLines, isStaff, isMark };
    struct TPiece {
        int Left, Right;
        TSpan Span;
        TSide Side;
    };
    static constexpr int Across = 1 << 29;
    std::vector<TPiece> Pieces;
    // Tuplets, placed later from their notes, hold no span here: their
    // brackets' ink, as far as it can reach, stands apart, for the room
    // between systems and beside staves that keep their reaches apart.
    bool Tuplets = false;
    std::vector<TPiece> TupletPieces;
    TInkReach WithTuplets() const
    {
        TInkReach all = *this;
        for (const TPiece& p : TupletPieces) {
            all.Lines.Add(p.Span.Top, p.Span.Bottom);
            all.Pieces.push_back(p);
        }
        return all;
    }
    void AddMark(int T, int B, int Left = -Across, int Right = Across, bool OfSystem = false)
    {
        Marks.emplace_back();
        Marks.back().Add(T, B);
        Marks.back().OfSystem = OfSystem;
        Pieces.push_back({Left, Right, Marks.back(), isMark});
    }
    void AddStaff(int T, int B, int Left = -Across, int Right = Across)
    {
        Staff.Add(T, B);
        TSpan span;
        span.Add(T, B);
        Pieces.push_back({Left, Right, span, isStaff});
    }
    void AddLines(int T, int B, int Left = -Across, int Right = Across)
    {
        Lines.Add(T, B);
        TSpan span;
        span.Add(T, B);
        Pieces.push_back({Left, Right, span, isLines});
    }
    // Above the top line of the placed row; 0 when the ink stays below it.
    // A mark whose middle stands on the lines of the row above was set there
    // on purpose and makes no room.
    int Above(const TCvLayoutRow& Row, const TCvLayoutRow* Previous) const
    {
        int top = 0;
        if (Lines.Any) top = std::min(top, Lines.Top);
        if (Staff.Any) top = std::min(top, Staff.Top + StaffY(Row));
        for (const TSpan& mark : Marks) {
            const int middle = Row.TopLine + (mark.Top + mark.Bottom) / 2;
            if (Previous && middle >= Previous->TopLine && middle <= Previous->BottomLine) continue;
            top = std::min(top, mark.Top);
        }
        return -top;
    }
    // Whether a mark stands on the lines of the row above.
    bool OnRowAbove(const TCvLayoutRow& Row, const TCvLayoutRow& Previous) const
    {
        return std::any_of(Marks.begin(), Marks.end(), [&](const TSpan& Mark) {
            const int middle = Row.TopLine + (Mark.Top + Mark.Bottom) / 2;
            return middle >= Previous.TopLine && middle <= Previous.BottomLine;
        });
    }
    // Below the bottom line; 0 when the ink stays above it. Within a system
    // a sign of the system's whose middle stands below the row's lines was
    // set over a later staff: it makes no room below this one.
    int Below(const TCvLayoutRow& Row, bool WithinSystem = false) const
    {
        const int height = Row.BottomLine - Row.TopLine;
        int bottom = height;
        if (Lines.Any) bottom = std::max(bottom, Lines.Bottom);
        if (Staff.Any) bottom = std::max(bottom, Staff.Bottom + StaffY(Row));
        for (const TSpan& mark : Marks)
            if (!(WithinSystem && OverLaterStaff(mark, height))) bottom = std::max(bottom, mark.Bottom);
        return bottom - height;
    }
    static bool OverLaterStaff(const TSpan& Mark, int Height)
    {
        return Mark.OfSystem && (Mark.Top + Mark.Bottom) / 2 > Height;
    }
    static int StaffY(const TCvLayoutRow& Row)
    {
        return Row.Staff && Row.Staff->Tablature() ? Row.FirstLine - Row.TopLine : 0;
    }
};

// The room Lower's ink needs between Upper's bottom line and its own top
// line, x by x: the ink below Upper and the ink above Lower add up only
// where their x ranges come within Margin of each other (in columns of
// Column); ink without an x reaches across. Below(Upper) + Above(Lower) at
// most, as the two alone ask. Lower's marks stand on Upper's lines on
// purpose only within a system (Apart: the rows are of two systems).
int InkBetween(const TInkReach& Upper, const TCvLayoutRow& UpperRow, const TInkReach& Lower,
               const TCvLayoutRow& LowerRow, int Margin, int Column, bool Apart = false)
{
    const TCvLayoutRow* onPurpose = Apart ? nullptr : &UpperRow;
    const int height = UpperRow.BottomLine - UpperRow.TopLine;
    int left = INT_MAX, right = INT_MIN;
    for (const TInkReach* reach : {&Upper, &Lower})
        for (const TInkReach::TPiece& p : reach->Pieces)
            if (p.Left > -TInkReach::Across) {
                left = std::min(left, p.Left - Margin);
                right = std::max(right, p.Right + Margin);
            }
    if (left > right || Column <= 0) return Upper.Below(UpperRow, !Apart) + Lower.Above(LowerRow, onPurpose);
    const int64_t span = static_cast<int64_t>(right) - left;
    const int count = static_cast<int>(std::min<int64_t>(span / Column + 1, 4096));
    const int64_t width = span / count + 1;
    std::vector<int> below(count, 0), above(count, 0);
    auto each = [&](const TInkReach::TPiece& P, auto Put) {
        const int64_t from = P.Left <= -TInkReach::Across ? 0 : (static_cast<int64_t>(P.Left) - Margin - left) / width;
        const int64_t to =
            P.Right >= TInkReach::Across ? count - 1 : (static_cast<int64_t>(P.Right) + Margin - left) / width;
        for (int64_t c = std::max<int64_t>(from, 0); c <= std::min<int64_t>(to, count - 1); ++c)
            Put(static_cast<int>(c));
    };
    for (const TInkReach::TPiece& p : Upper.Pieces) {
        if (!Apart && TInkReach::OverLaterStaff(p.Span, height)) continue;
        const int bottom = p.Span.Bottom + (p.Side == TInkReach::isStaff ? TInkReach::StaffY(UpperRow) : 0);
        if (bottom > height) each(p, [&](int C) { below[C] = std::max(below[C], bottom - height); });
    }
    for (const TInkReach::TPiece& p : Lower.Pieces) {
        if (p.Side == TInkReach::isMark && !Apart) {
            // A mark set on the upper row's lines moves with its own row:
            // where it meets the upper row's ink below, the two rows' reaches
            // keep their room, as they did before the row moved.
            const int middle = LowerRow.TopLine + (p.Span.Top + p.Span.Bottom) / 2;
            if (middle >= UpperRow.TopLine && middle <= UpperRow.BottomLine) {
                bool meets = false;
                each(p, [&](int C) { meets = meets || below[C] > 0; });
                if (meets) return Upper.Below(UpperRow, true) + Lower.Above(LowerRow, &UpperRow);
                continue;
            }
        }
        const int top = p.Span.Top + (p.Side == TInkReach::isStaff ? TInkReach::StaffY(LowerRow) : 0);
        if (top < 0) each(p, [&](int C) { above[C] = std::max(above[C], -top); });
    }
    int need = 0;
    for (int c = 0; c < count; ++c) need = std::max(need, below[c] + above[c]);
    return need;
}

// Kinds whose ink is not their row's at their slot: placed across the staff,
// from the row's lines, across rows, or at an x of their own.
bool PlacedApart(int Kind)
{
    switch (Kind) {
    case ikAccolade:
    case ikClef:
    case ikKeySignature:
    case ikTimeSignature:
    case ikGraceGroup:
    case ikInstrumentName:
    case ikSlantedBars:
    case ikTuplet:
    case ikSlur:
    case ikBeginRepeat:
    case ikEndRepeat:
    case ikDoubleBar:
    case ikFinalBar:
    case ikHeavyLight: return true;
    default: return false;
    }
}

// The x on the system where a hairpin of the system's measure Home ends, Reach
// ticks from that measure's start: in a later measure of the system, or at
// the system's end.
int HairpinEndX(const TCvLayoutSystem& System, int Home, int Reach)
{
    const int count = std::min<int>(System.MeasureCount, static_cast<int>(System.Measures.size()));
    const int64_t end = static_cast<int64_t>(System.Measures[Home]->StartTick) + Reach;
    int right = System.Measures[Home]->Right;
    for (int m = Home + 1; m < count; ++m) {
        const TCvMeasureLayout* record = System.Measures[m];
        if (!record) break;
        const int64_t tick = end - record->StartTick;
        const int n = std::min<int>(record->Length, record->SlotCapacity());
        if (tick < n) return record->SlotX(tick);
        right = record->Right;
    }
    return right;
}

// The curve a slur's placement is drawn with, in the formatter's frame (x
// on the system, y from its row's top line): its start, its end, the start's
// and the end's control points, from the ends Ends (Box2 with x on the
// system): its piece's own arch, else the item's words, else the arch the
// slurs' pass raised (Arches), else the shape the page coordinates will give
// it. Control words are eighths at scale 100.
using TSlurArches = std::unordered_map<const TCvItem*, std::array<int, 4>>;
std::array<TPoint, 4> SlurCurve(const TCvCalcItem& Slur, const TRect& Ends, const TSlurArches& Arches, int Scale)
{
    const TCvItem& item = *Slur.Item;
    int c[4];
    for (int k = 0; k < 4; ++k) c[k] = CvPlaced::SlurControl(Slur, LigaBlock::Control1X + 2 * k);
    if (!Slur.PieceShape()) {
        if (const auto arch = Arches.find(&item); arch != Arches.end())
            std::copy(arch->second.begin(), arch->second.end(), c);
        else if (std::all_of(c, c + 4, [](int W) { return W == 0; }))
            CvPlaced::DefaultSlurControls(static_cast<int>(int64_t{std::max(Ends.Right - Ends.Left, 32)} * 100 / Scale),
                                          (item.GetU8(LigaBlock::Flags) & lfStemUp) != 0, c);
    }
    return {TPoint{Ends.Left, Ends.Top}, TPoint{Ends.Left + c[0] * Scale / 100, Ends.Top + c[1] * Scale / 100},
            TPoint{Ends.Right + c[2] * Scale / 100, Ends.Bottom + c[3] * Scale / 100}, TPoint{Ends.Right, Ends.Bottom}};
}

// The ink reach of each row of a system (by the elements' row index in the
// system), from the boxes the formatter gave its elements.
std::vector<TInkReach> SystemInk(const TCvLayoutSystem& System, int Scale, int LineSpace8, const TSlurArches& Arches)
{
    std::vector<TInkReach> ink(System.LastRow >= System.FirstRow ? System.LastRow - System.FirstRow + 1 : 0);
    for (int m = 0; m < System.MeasureCount && m < static_cast<int>(System.Measures.size()); ++m) {
        const TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        CvPlaced::TSlurEndNotes notes(*record);
        for (int e = 0; e < record->CalcCount && e < static_cast<int>(record->CalcItems.size()); ++e) {
            const TCvCalcItem& element = record->CalcItems[e];
            if (element.FirstRow < 0 || element.FirstRow >= static_cast<int>(ink.size())) continue;
            TInkReach& reach = ink[element.FirstRow];
            if (!element.Item || (element.Role != prItem && element.Role != prStem)) continue;
            const TCvItem& item = *element.Item;
            // x on the system where the box holds it: at its slot, a width.
            const int x =
                record->SlotX(element.Role == prStem ? CvPlaced::NotePosition(item) : CvPlaced::Position(item));
            const int left = x + element.Box.Left, right = left + std::max(element.Box.Right, 0);
            if (element.Role == prStem) {
                reach.AddStaff(element.Box.Top, element.Box.Bottom, left, right);
                continue;
            }
            switch (item.Kind()) {
            case ikNote: reach.AddStaff(element.Box.Top, element.Box.Bottom, left, right); break;
            case ikSlur: {
                // The ends' x on the system (a piece over a system break
                // holds them already). The arch stands between its ends and
                // its control points; an end that later moves to a grace
                // note or the other staff stays within a space of its note.
                TRect ends = element.Box2;
                CvPlaced::SlurEndsX(*record, element, ends.Left, ends.Right, &notes);
                const std::array<TPoint, 4> p = SlurCurve(element, ends, Arches, Scale);
                const int left = std::min({p[0].X, p[3].X, p[1].X}) - LineSpace8,
                          right = std::max({p[0].X, p[3].X, p[2].X}) + LineSpace8;
                reach.AddLines(p[0].Y, p[3].Y, left, right);
                reach.AddLines(p[1].Y, p[2].Y, left, right);
                break;
            }
            case ikTuplet: {
                reach.Tuplets = true;
                // The bracket and its number, placed later from their
                // members, stand a line space beyond the members' heads and
                // stems on the bracket's side and outside the staff, the
                // line between its ends moved out as far as the ends differ.
                const int start = item.GetU16(MarkBlock::Position);
                const int end =
                    start + CvRoutins::TupletSpan(item.GetU8(MarkBlock::Value), item.GetU16(MarkBlock::Length));
                const int voice = item.GetU8(MarkBlock::VoiceKey);
                const bool below = (item.GetU8(MarkBlock::Flags) & 0x10) != 0;
                const int size = element.StaffScale ? element.StaffScale : 100;
                const int space = LineSpace8 * size / 100;
                std::map<int, int> targets;
                for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
                    const TCvCalcItem& o = record->CalcItems[k];
                    if ((o.Role != prItem && o.Role != prStem) || !o.Item || o.FirstRow != element.FirstRow) continue;
                    const TCvItem& it = *o.Item;
                    int at, y;
                    if (it.Kind() == ikNote && it.GetU8(NoteBlock::VoiceKey) == voice && it.Owner() == item.Owner()) {
                        at = it.GetU16(NoteBlock::Position);
                        y = below ? o.Box.Bottom : o.Box.Top;
                    } else if (it.Kind() == ikPause && o.Role == prItem && it.GetU8(PauseBlock::VoiceKey) == voice) {
                        at = it.GetU16(PauseBlock::Position);
                        y = below ? o.Box.Bottom + 7 * space / 2 : o.Box.Top - 7 * space / 2;
                    } else {
                        continue;
                    }
                    if (at < start || at >= end) continue;
                    auto [t, added] = targets.emplace(at, y);
                    if (!added) t->second = below ? std::max(t->second, y) : std::min(t->second, y);
                }
                if (targets.empty()) break;
                int most = below ? 4 * space : 0;
                for (const auto& [at, y] : targets) most = below ? std::max(most, y) : std::min(most, y);
                const int ends = std::abs(targets.begin()->second - targets.rbegin()->second);
                // The bracket's hook and the number a space beyond the line.
                const int reachOut = space + ends + space;
                const int l = record->SlotX(start) - space, r = record->SlotX(std::max(end - 1, start)) + 2 * space;
                TInkReach::TSpan span;
                span.Add(below ? most : most - reachOut, below ? most + reachOut : most);
                reach.TupletPieces.push_back({l, r, span, TInkReach::isLines});
                break;
            }
            // Placed from the lines of their rows, or across rows and systems.
            case ikAccolade:
            case ikClef:
            case ikTimeSignature:
            case ikGraceGroup:
            case ikInstrumentName:
            case ikSlantedBars:
            case ikBeginRepeat:
            case ikEndRepeat:
            case ikDoubleBar:
            case ikFinalBar:
            case ikHeavyLight: break;
            case ikKeySignature: {
                // The box kept for a key signature at a system's start is
                // a generic one; its signs stand at most two spaces above
                // the top line and one below the bottom line, moved as the
                // box is.
                const int size = element.StaffScale ? element.StaffScale : 100;
                const int height = 4 * LineSpace8 * size / 100;
                // The generic box's middle, 36 at scale and size 100.
                const int dy = (element.Box.Top + element.Box.Bottom) / 2 - 36 * Scale * size / 10000;
                reach.AddMark(std::max(element.Box.Top, dy - height / 2),
                              std::min(element.Box.Bottom, dy + height + height / 4), left, right);
                break;
            }
            // The line of a staff's chord symbols is the layout's, never set
            // on the row above on purpose.
            case ikChordSymbol:
                if (element.Box.Right > 0)
                    reach.AddLines(element.Box.Top, element.Box.Bottom, left, right);
                else
                    reach.AddLines(element.Box.Top, element.Box.Bottom);
                break;
            default:
                // (A lyric's flag 1 marks it a lyric: its x is its slot's.)
                if (element.Flags == 1 && item.Kind() != ikLyric) {
                    // A piece over a system break: x on the system.
                    reach.AddMark(element.Box.Top, element.Box.Bottom, element.Box.Left,
                                  std::max(element.Box.Right, element.Box.Left + 32));
                } else if (IsHairpinMark(item) || HasFamily(static_cast<uint8_t>(item.Kind()), kfLineMark)) {
                    // From its note to its end, in this measure or a later one.
                    const int n = std::min<int>(record->Length, record->SlotCapacity());
                    const int end =
                        element.Reach >= n ? HairpinEndX(System, m, element.Reach) : record->SlotX(element.Reach);
                    reach.AddMark(element.Box.Top, element.Box.Bottom, left,
                                  std::max({end, IsHairpinMark(item) ? left : right, left + 32}));
                } else if (item.Kind() == ikVolta || element.Box.Right <= 0) {
                    reach.AddMark(element.Box.Top, element.Box.Bottom);
                } else {
                    const int kind = item.Kind();
                    reach.AddMark(element.Box.Top, element.Box.Bottom, left, right,
                                  kind == ikSegno || kind == ikCoda || kind == ikDaCapo || kind == ikDalSegno);
                }
                break;
            }
        }
    }
    return ink;
}

} // namespace

int TCvPageLayouter::WrapSyllable(TCvCalcItem& E, int Width)
{
    const auto* lyric = dynamic_cast<const TCvLyric*>(E.Item);
    if (!lyric || Width <= 0 || E.Box.Right <= Width || lyric->GetI16(LyricBlock::Rotation) != 0 ||
        lyric->Lines().empty())
        return 0;
    const CvPlaced::TLyricPlace place(E);
    const std::string font = place.FontName();
    auto width = [&](const std::string& Text) { return TextWidth(font, place.FontSize, place.FontStyle, Text); };
    // A text's width is the sum of its characters' advances: each is measured once.
    std::map<std::string, int> advances;
    auto advance = [&](const std::string& Character) {
        auto [it, added] = advances.try_emplace(Character, 0);
        if (added) it->second = width(Character);
        return it->second;
    };
    auto next = [](const std::string& Line, size_t At) {
        ++At;
        while (At < Line.size() && (static_cast<unsigned char>(Line[At]) & 0xC0) == 0x80) ++At;
        return At;
    };
    std::vector<std::string> lines;
    for (const std::string& line : lyric->Lines()) {
        // Characters join the line while it fits; one that does not ends it
        // at its last space, else before that character (at least one stays).
        size_t start = 0, space = std::string::npos;
        int run = 0;
        for (size_t i = 0; i < line.size();) {
            const size_t end = next(line, i);
            const int w = advance(line.substr(i, end - i));
            if (run + w > Width && i > start) {
                const bool atSpace = space != std::string::npos && space > start;
                lines.push_back(line.substr(start, (atSpace ? space : i) - start));
                start = atSpace ? space + 1 : i;
                space = std::string::npos;
                run = 0;
                for (size_t k = start; k < i; k = next(line, k)) run += advance(line.substr(k, next(line, k) - k));
                continue;
            }
            if (line[i] == ' ') space = i;
            run += w;
            i = end;
        }
        lines.push_back(line.substr(start));
    }
    int widest = 0;
    std::string text;
    for (size_t k = 0; k < lines.size(); ++k) {
        widest = std::max(widest, width(lines[k]));
        text += (k ? "\n" : "") + lines[k];
    }
    // The box grows by a line height for each line the text gained.
    const int count = static_cast<int>(lyric->Lines().size());
    const int lineHeight = (E.Box.Bottom - E.Box.Top - 24) / count;
    E.Box.Bottom += lineHeight * (static_cast<int>(lines.size()) - count);
    E.Box.Right = widest;
    E.EditText() = text;
    return widest;
}

void TCvPageLayouter::LyricLines()
{
    // Boxes here are the formatter's: y down from the staff's top line, x
    // from the slot of the element's position, Right a width.
    struct TInk {
        int Left, Right, Top, Bottom;
    };
    struct TSyllable {
        TCvCalcItem* Element;
        int Left, Right;
    };
    // Ink by row, gathered once: a syllable meets only its own row's.
    std::map<int, std::vector<TInk>> ink;
    // Syllables by row and side (0 below, 1 above).
    std::map<std::pair<int, int>, std::vector<TSyllable>> lines;
    const int middle = 2 * LineSpace8;
    for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m) {
        TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (!e.Item || (e.Role != prItem && e.Role != prStem)) continue;
            const TCvItem& item = *e.Item;
            const int x = record->SlotX(e.Role == prStem ? CvPlaced::NotePosition(item) : CvPlaced::Position(item));
            TInk box{x + e.Box.Left, x + e.Box.Left + e.Box.Right, std::min(e.Box.Top, e.Box.Bottom),
                     std::max(e.Box.Top, e.Box.Bottom)};
            if (e.Role == prStem) {
                ink[e.FirstRow].push_back(box);
                continue;
            }
            switch (item.Kind()) {
            case ikLyric: {
                // A syllable wider than the system is broken into lines that
                // fit it, centred where it stood.
                if (const int width = WrapSyllable(e, FSystem->Right - FSystem->Left)) {
                    e.Box.Left += (box.Right - box.Left - width) / 2;
                    box.Left = x + e.Box.Left;
                    box.Right = box.Left + width;
                    box.Top = std::min(e.Box.Top, e.Box.Bottom);
                    box.Bottom = std::max(e.Box.Top, e.Box.Bottom);
                }
                // A syllable too wide for its place at the system's start or
                // end moves in rather than past the staff's ends.
                int in = std::min(0, FSystem->Right - box.Right);
                in = std::max(in, FSystem->Left - box.Left);
                e.Box.Left += in;
                const int side = (e.Box.Top + e.Box.Bottom) / 2 < middle ? 1 : 0;
                lines[{e.FirstRow, side}].push_back({&e, box.Left + in, box.Right + in});
                break;
            }
            case ikMeasureNumber:
            case ikRehearsal: break;
            default:
                // A flag of 1 places the mark at a page x of its own.
                if (!PlacedApart(item.Kind()) && e.Flags != 1 && box.Right > box.Left) ink[e.FirstRow].push_back(box);
                break;
            }
        }
    }
    // The lines of a staff's side move together, by what the syllable that
    // meets the most ink needs; once moved, a line may meet ink further out.
    const int clearance = LineSpace8 / 4;
    for (auto& line : lines) {
        // Named, not bound: the lambdas below capture it (older compilers).
        const auto& key = line.first;
        auto& syllables = line.second;
        const auto [row, side] = key;
        const auto own = ink.find(row);
        const std::vector<TInk> none;
        const std::vector<TInk>& rowInk = own == ink.end() ? none : own->second;
        int shift = 0;
        for (bool again = true; again;) {
            again = false;
            for (const TSyllable& s : syllables) {
                const TRect& b = s.Element->Box;
                for (const TInk& i : rowInk) {
                    if (i.Right <= s.Left || i.Left >= s.Right) continue;
                    const int need = side == 0 ? (i.Top < b.Bottom + shift ? i.Bottom + clearance - b.Top : 0)
                                               : (i.Bottom > b.Top - shift ? b.Bottom - i.Top + clearance : 0);
                    if (need > shift) {
                        shift = need;
                        again = true;
                    }
                }
            }
        }
        for (const TSyllable& s : syllables) {
            TRect& b = s.Element->Box;
            b.Top += side == 0 ? shift : -shift;
            b.Bottom += side == 0 ? shift : -shift;
        }
        // Texts too long for the room the spacing could make stack: taken
        // from the staff outwards and left to right, each moves away from
        // the staff past one placed before that shares its line's place.
        // A structured binding is captured through a copy (older compilers).
        std::stable_sort(syllables.begin(), syllables.end(),
                         [below = side == 0](const TSyllable& A, const TSyllable& B) {
                             const TRect &a = A.Element->Box, &b = B.Element->Box;
                             if (below ? a.Top != b.Top : a.Bottom != b.Bottom)
                                 return below ? a.Top < b.Top : a.Bottom > b.Bottom;
                             return A.Left < B.Left;
                         });
        // A syllable only moves away from the staff, so one placed wholly on
        // the staff's side of where it stands is never met again: the placed
        // ones are kept by their outer edge's distance from the staff. One
        // of a box and span alike to the one before goes through the first
        // pass over the syllables before that one as it did.
        const bool below = side == 0;
        std::multimap<int, size_t> outer; // positive heights only
        std::vector<size_t> flat;         // the others, met wherever they stand
        auto depth = [below](const TRect& R) { return below ? R.Bottom : -R.Top; };
        auto reach = [below](const TRect& R) { return below ? R.Top : -R.Bottom; };
        auto keep = [&](size_t K) {
            const TRect& c = syllables[K].Element->Box;
            if (c.Bottom > c.Top)
                outer.emplace(depth(c), K);
            else
                flat.push_back(K);
        };
        if (syllables.empty()) continue;
        // The previous syllable's box as it came, after its first pass, and
        // whether that pass moved it; the first one meets nothing.
        TRect before = syllables[0].Element->Box, firstPass = before;
        bool firstMoved = false;
        std::vector<size_t> near;
        keep(0);
        for (size_t k = 1; k < syllables.size(); ++k) {
            TRect& b = syllables[k].Element->Box;
            const TRect given = b;
            // Moves b past j when they meet; whether it moved.
            auto pass = [&](size_t J) {
                const TRect& c = syllables[J].Element->Box;
                // Lines whose boxes only touch (verses) stay as they are.
                const int across = std::min(b.Bottom, c.Bottom) - std::max(b.Top, c.Top);
                if (syllables[J].Right <= syllables[k].Left || syllables[k].Right <= syllables[J].Left ||
                    across * 2 <= std::min(b.Bottom - b.Top, c.Bottom - c.Top))
                    return false;
                const int dy = below ? c.Bottom + clearance - b.Top : c.Top - clearance - b.Bottom;
                b.Top += dy;
                b.Bottom += dy;
                return true;
            };
            // The syllables before k that b could still meet, in order.
            auto reachable = [&]() -> const std::vector<size_t>& {
                near.assign(flat.begin(), flat.end());
                for (auto at = outer.upper_bound(reach(b)); at != outer.end(); ++at) near.push_back(at->second);
                std::sort(near.begin(), near.end());
                return near;
            };
            const bool alike = b.Bottom > b.Top && given.Top == before.Top && given.Bottom == before.Bottom &&
                syllables[k].Left == syllables[k - 1].Left && syllables[k].Right == syllables[k - 1].Right;
            bool again = false;
            if (b.Bottom <= b.Top) {
                // Every syllable before may meet it.
                for (size_t j = 0; j < k; ++j) again = pass(j) || again;
            } else if (alike) {
                b.Top = firstPass.Top;
                b.Bottom = firstPass.Bottom;
                again = firstMoved;
                again = pass(k - 1) || again;
            } else {
                for (size_t j : reachable())
                    if (j < k) again = pass(j) || again;
            }
            before = given;
            firstPass = b;
            firstMoved = again;
            while (again) {
                again = false;
                if (b.Bottom <= b.Top)
                    for (size_t j = 0; j < k; ++j) again = pass(j) || again;
                else
                    for (size_t j : reachable())
                        if (j < k) again = pass(j) || again;
            }
            keep(k);
        }
    }
}

void TCvPageLayouter::StackTexts()
{
    struct TText {
        TCvCalcItem* Element;
        int Row, Left, Right;
        bool Moves;
    };
    std::vector<TText> texts;
    for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m) {
        TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        const int n = std::min<int>(record->Length, record->SlotCapacity());
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Box.Bottom <= e.Box.Top || e.Box.Right <= 0) continue;
            const TCvItem& item = *e.Item;
            const int kind = item.Kind();
            const int sub = item.GetU8(MarkBlock::Value);
            const bool moves = (kind == ikDynamic && sub != 50 && sub != 51) ||
                (kind == ikInscription && item.GetI16(LyricBlock::Rotation) == 0 && e.Flags != 1);
            if (!moves && kind != ikLyric) continue;
            const int t = std::clamp(CvPlaced::Position(item), 0, std::max(n - 1, 0));
            const int x = record->Left + (n > 0 ? record->Slots[t] : 0) + e.Box.Left;
            texts.push_back({&e, e.FirstRow, x, x + e.Box.Right, moves});
        }
    }
    std::stable_sort(texts.begin(), texts.end(), [](const TText& A, const TText& B) { return A.Left < B.Left; });
    const int middle = 2 * LineSpace8;
    const int clearance = LineSpace8 / 4;
    // Each moving text, from the left, leaves what it meets: the syllables of
    // its row and the texts of its row placed before it that reach over its
    // left end. It moves away from the staff past each one it meets until it
    // meets none, which is the nearest place from where it stands that meets
    // none (no move passes over a free place): that place is looked for in
    // the texts placed so far ordered by their tops and bottoms, starting
    // from where the last search from the same place ended, as the texts
    // placed since only close places.
    struct TRow {
        std::multimap<int, const TRect*> ByTop, ByBottom;  // the placed texts
        std::vector<const TText*> Syllables;               // by their left ends
        std::map<std::tuple<bool, int, int>, int> Reached; // above, start, height: the place reached
        int Tallest = 0;                                   // the height of its tallest moving text
    };
    struct TPlaced {
        int Right, Row;
        std::multimap<int, const TRect*>::iterator Top, Bottom;
        bool operator<(const TPlaced& O) const { return Right > O.Right; } // the nearest right end first
    };
    std::map<int, TRow> rows;
    std::priority_queue<TPlaced> placed;
    for (const TText& t : texts) {
        TRow& row = rows[t.Row];
        if (!t.Moves)
            row.Syllables.push_back(&t);
        else
            row.Tallest = std::max(row.Tallest, t.Element->Box.Bottom - t.Element->Box.Top);
    }
    for (TText& t : texts) {
        if (!t.Moves) continue;
        // Texts that end at or before its left end are met by no text after it.
        while (!placed.empty() && placed.top().Right <= t.Left) {
            TRow& r = rows[placed.top().Row];
            r.ByTop.erase(placed.top().Top);
            r.ByBottom.erase(placed.top().Bottom);
            r.Reached.clear();
            placed.pop();
        }
        TRow& row = rows[t.Row];
        TRect& b = t.Element->Box;
        const bool above = (b.Top + b.Bottom) / 2 < middle;
        const int height = b.Bottom - b.Top;
        // The place as the edge that leads: the bottom going up, the top going down.
        auto meets = [&](const TRect& c, int At) {
            return above ? c.Top < At + clearance && At - height < c.Bottom + clearance
                         : c.Top < At + height + clearance && At < c.Bottom + clearance;
        };
        auto past = [&](const TRect& c) { return above ? c.Top - clearance : c.Bottom + clearance; };
        // The nearest place from At that meets none of the placed texts: the
        // one met that reaches farthest decides each step. Only a text whose
        // edge lies within the tallest text's height of the place can meet it.
        auto edge = [](int64_t Y) { return static_cast<int>(std::clamp<int64_t>(Y, INT_MIN, INT_MAX)); };
        auto clearOfPlaced = [&](int At) {
            for (bool again = true; again;) {
                again = false;
                if (above) {
                    const int from = edge(int64_t{At} - height - clearance - row.Tallest);
                    for (auto it = row.ByTop.upper_bound(from); it != row.ByTop.end() && it->first < At + clearance;
                         ++it)
                        if (meets(*it->second, At)) {
                            At = past(*it->second);
                            again = true;
                            break;
                        }
                } else {
                    const int64_t to = int64_t{At} + height + clearance + row.Tallest;
                    const TRect* farthest = nullptr;
                    for (auto it = row.ByBottom.upper_bound(edge(int64_t{At} - clearance));
                         it != row.ByBottom.end() && it->first < to; ++it)
                        if (meets(*it->second, At)) farthest = it->second;
                    if (farthest) {
                        At = past(*farthest);
                        again = true;
                    }
                }
            }
            return At;
        };
        const int start = above ? b.Bottom : b.Top;
        const auto key = std::make_tuple(above, start, height);
        auto reached = row.Reached.find(key);
        int at = clearOfPlaced(reached == row.Reached.end() ? start : reached->second);
        row.Reached[key] = at;
        // The syllables that reach into its width, which may send it on.
        const auto end = std::lower_bound(row.Syllables.begin(), row.Syllables.end(), t.Right,
                                          [](const TText* S, int Right) { return S->Left < Right; });
        for (bool again = true; again;) {
            again = false;
            for (auto it = row.Syllables.begin(); it != end; ++it)
                if ((*it)->Right > t.Left && meets((*it)->Element->Box, at)) {
                    at = clearOfPlaced(past((*it)->Element->Box));
                    again = true;
                }
        }
        const int dy = at - start;
        b.Top += dy;
        b.Bottom += dy;
        placed.push({t.Right, t.Row, row.ByTop.emplace(b.Top, &b), row.ByBottom.emplace(b.Bottom, &b)});
    }
}

namespace {

// The ink of a system's notes, stems and marks by row, from the formatter's
// boxes (as in LyricLines), with x on the system; a hairpin reaches from
// its position to its end or the measure's.
struct TRowMarkInk {
    TCvCalcItem* Element;
    int Kind, Row, Left, Right;
    bool Hairpin;
};

// Whether the system's measures place an element of an item that Pick takes:
// the passes that move some kinds of marks look for them before they gather
// the ink of the whole system.
template <class TPick> bool SystemPlaces(const TCvLayoutSystem& System, TPick Pick)
{
    for (int m = 0; m < System.MeasureCount && m < static_cast<int>(System.Measures.size()); ++m) {
        const TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Item && e.Role == prItem && Pick(*e.Item)) return true;
        }
    }
    return false;
}

// The forms of a mark's ink: a stem's, a hairpin's going on from an earlier
// system (x on the system), a hairpin's, any other mark's.
enum TMarkForm : uint8_t { mfStem, mfHairpinOn, mfHairpin, mfMark };

// The x anchors of the system's elements that RowMarkInk takes, whatever
// their boxes.
std::vector<TCvPageLayouter::TMarkAnchor> MarkAnchors(const TCvLayoutSystem& System)
{
    std::vector<TCvPageLayouter::TMarkAnchor> anchors;
    for (int m = 0; m < System.MeasureCount && m < static_cast<int>(System.Measures.size()); ++m) {
        TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        const int n = std::min<int>(record->Length, record->SlotCapacity());
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (!e.Item || (e.Role != prItem && e.Role != prStem)) continue;
            const TCvItem& item = *e.Item;
            const int kind = item.Kind();
            if (e.Role == prStem) {
                anchors.push_back({&e, kind, record->SlotX(CvPlaced::NotePosition(item)), 0, mfStem});
                continue;
            }
            // A hairpin going on from an earlier system holds its x on the system.
            if (e.Flags == 1 && IsHairpinMark(item)) {
                anchors.push_back({&e, kind, 0, 0, mfHairpinOn});
                continue;
            }
            int x;
            if (kind == ikMeasureNumber || kind == ikRehearsal) {
                x = record->Left + record->ClefWidth + record->KeyWidth + record->TimeWidth;
            } else {
                // A chord frame is drawn with its symbol.
                if (PlacedApart(kind) || kind == ikChordFrame || e.Flags == 1 ||
                    HasFamily(static_cast<uint8_t>(kind), kfLineMark))
                    continue;
                x = record->SlotX(CvPlaced::Position(item));
                if (IsHairpinMark(item)) {
                    const int end = e.Reach >= n ? HairpinEndX(System, m, e.Reach) : record->SlotX(e.Reach);
                    anchors.push_back({&e, kind, x, end, mfHairpin});
                    continue;
                }
            }
            anchors.push_back({&e, kind, x, 0, mfMark});
        }
    }
    return anchors;
}

// The ink of the system's elements as their boxes stand now.
std::vector<TRowMarkInk> RowMarkInk(const TCvLayoutSystem& System, TCvPageLayouter::TMarkAnchors& Anchors)
{
    if (!Anchors.Known) {
        Anchors.List = MarkAnchors(System);
        Anchors.Known = true;
    }
    std::vector<TRowMarkInk> ink;
    ink.reserve(Anchors.List.size());
    for (const TCvPageLayouter::TMarkAnchor& a : Anchors.List) {
        TCvCalcItem& e = *a.Element;
        if (e.Box.Bottom <= e.Box.Top) continue;
        switch (a.Form) {
        case mfHairpinOn:
            ink.push_back({&e, a.Kind, e.FirstRow, e.Box.Left, std::max(e.Box.Right, e.Box.Left + 32), true});
            break;
        case mfHairpin: {
            const int left = a.X + e.Box.Left;
            ink.push_back({&e, a.Kind, e.FirstRow, left, std::max(a.HairpinEnd, left + 32), true});
            break;
        }
        default:
            if (e.Box.Right > 0)
                ink.push_back({&e, a.Kind, e.FirstRow, a.X + e.Box.Left, a.X + e.Box.Left + e.Box.Right, false});
            break;
        }
    }
    return ink;
}

// The x span on the system of a volta's element E of the system's measure M:
// from its measure's left (a piece going on from an earlier system holds its
// x on the system) to the right of the last measure it reaches there.
std::pair<int, int> VoltaSpan(const TCvLayoutSystem& System, int M, const TCvCalcItem& E)
{
    if (E.Flags == 1) return {E.Box.Left, E.Box.Right};
    const int count = std::min<int>(System.MeasureCount, static_cast<int>(System.Measures.size()));
    const TCvMeasureLayout& record = *System.Measures[M];
    const TCvMeasureLayout* end = System.Measures[std::clamp(M + E.Reach, M, count - 1)];
    return {record.Left + E.Box.Left, end ? end->Right : record.Right};
}

// The ink RowMarkInk leaves out that a page text above a system meets: chord
// frames, drawn at their symbol's slot, and voltas over their span.
std::vector<TRowMarkInk> FramesAndVoltas(const TCvLayoutSystem& System)
{
    std::vector<TRowMarkInk> ink;
    const int count = std::min<int>(System.MeasureCount, static_cast<int>(System.Measures.size()));
    for (int m = 0; m < count; ++m) {
        TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Box.Bottom <= e.Box.Top) continue;
            const int kind = e.Item->Kind();
            if (kind == ikChordFrame && e.Box.Right > 0) {
                const int x = record->SlotX(CvPlaced::Position(*e.Item)) + e.Box.Left;
                ink.push_back({&e, kind, e.FirstRow, x, x + e.Box.Right, false});
            } else if (kind == ikVolta) {
                const auto [left, right] = VoltaSpan(System, m, e);
                ink.push_back({&e, kind, e.FirstRow, left, right, false});
            }
        }
    }
    return ink;
}

// The highest top of the boxes RowMarkInk gathers its ink from; 0 without one.
int HighestInk(const TCvLayoutSystem& System)
{
    int highest = INT_MAX;
    for (int m = 0; m < System.MeasureCount && m < static_cast<int>(System.Measures.size()); ++m) {
        const TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Item && (e.Role == prItem || e.Role == prStem) && e.Box.Bottom > e.Box.Top)
                highest = std::min(highest, e.Box.Top);
        }
    }
    return highest == INT_MAX ? 0 : highest;
}

// The ink of each row that Value takes (INT_MIN leaves it out), with the
// value, by x: a look-up visits only what meets an x range.
class TInkByX {
public:
    template <class TValue> TInkByX(const std::vector<TRowMarkInk>& Ink, TValue Value)
    {
        for (const TRowMarkInk& i : Ink)
            if (const int v = Value(i); v != INT_MIN) FRows[i.Row].List.push_back({&i, v});
        for (auto& [row, r] : FRows) {
            std::stable_sort(r.List.begin(), r.List.end(),
                             [](const TEntry& A, const TEntry& B) { return A.Ink->Left < B.Ink->Left; });
            r.Widest = Width(*r.List.front().Ink);
            for (const TEntry& e : r.List) r.Widest = std::max(r.Widest, Width(*e.Ink));
        }
    }
    // Visit(ink, value) for each ink of Row that reaches into Left..Right.
    template <class TVisit> void Meeting(int Row, int Left, int Right, TVisit Visit) const
    {
        const auto found = FRows.find(Row);
        if (found == FRows.end()) return;
        const TRow& r = found->second;
        // An ink reaching past Left starts past Left less the widest.
        const int64_t after = static_cast<int64_t>(Left) - r.Widest;
        auto k = std::upper_bound(r.List.begin(), r.List.end(), after,
                                  [](int64_t X, const TEntry& E) { return X < E.Ink->Left; });
        for (; k != r.List.end() && k->Ink->Left < Right; ++k)
            if (k->Ink->Right > Left) Visit(*k->Ink, k->Value);
    }
    // The highest value of the ink of Row that reaches into Left..Right; INT_MIN for none.
    int Most(int Row, int Left, int Right) const
    {
        int most = INT_MIN;
        Meeting(Row, Left, Right, [&](const TRowMarkInk&, int V) { most = std::max(most, V); });
        return most;
    }

private:
    static int64_t Width(const TRowMarkInk& I) { return static_cast<int64_t>(I.Right) - I.Left; }
    struct TEntry {
        const TRowMarkInk* Ink;
        int Value;
    };
    struct TRow {
        std::vector<TEntry> List;
        int64_t Widest = 0;
    };
    std::map<int, TRow> FRows;
};

// The ink of each row that Take takes, for ink that stays where it stands
// while it is looked up: ordered by x and by the top of its box, a look-up
// visits only what meets an x range or, where fewer stand there, a y range.
class TInkByXY {
public:
    template <class TTake> TInkByXY(const std::vector<TRowMarkInk>& Ink, TTake Take)
    {
        for (const TRowMarkInk& i : Ink)
            if (Take(i)) {
                TRow& r = FRows[i.Row];
                r.ByLeft.push_back(&i);
                r.ByTop.push_back(&i);
            }
        for (auto& [row, r] : FRows) {
            std::sort(r.ByLeft.begin(), r.ByLeft.end(),
                      [](const TRowMarkInk* A, const TRowMarkInk* B) { return A->Left < B->Left; });
            std::sort(r.ByTop.begin(), r.ByTop.end(), [](const TRowMarkInk* A, const TRowMarkInk* B) {
                return A->Element->Box.Top < B->Element->Box.Top;
            });
            for (const TRowMarkInk* i : r.ByLeft) {
                r.Widest = std::max(r.Widest, static_cast<int64_t>(i->Right) - i->Left);
                r.Tallest = std::max(r.Tallest, static_cast<int64_t>(i->Element->Box.Bottom) - i->Element->Box.Top);
            }
        }
    }
    // Whether an ink of Row other than Not reaches into Left..Right and Top..Bottom.
    bool Meets(int Row, int Left, int Right, int Top, int Bottom, const TRowMarkInk* Not) const
    {
        const auto found = FRows.find(Row);
        if (found == FRows.end()) return false;
        const TRow& r = found->second;
        // An ink reaching past Left (Top) starts past Left (Top) less the widest (tallest).
        const auto x0 = std::upper_bound(r.ByLeft.begin(), r.ByLeft.end(), static_cast<int64_t>(Left) - r.Widest,
                                         [](int64_t X, const TRowMarkInk* I) { return X < I->Left; });
        const auto x1 =
            std::lower_bound(x0, r.ByLeft.end(), Right, [](const TRowMarkInk* I, int X) { return I->Left < X; });
        const auto y0 = std::upper_bound(r.ByTop.begin(), r.ByTop.end(), static_cast<int64_t>(Top) - r.Tallest,
                                         [](int64_t Y, const TRowMarkInk* I) { return Y < I->Element->Box.Top; });
        const auto y1 = std::lower_bound(y0, r.ByTop.end(), Bottom,
                                         [](const TRowMarkInk* I, int Y) { return I->Element->Box.Top < Y; });
        auto meets = [&](const TRowMarkInk* I) {
            const TRect& b = I->Element->Box;
            return I != Not && I->Left < Right && I->Right > Left && b.Top < Bottom && b.Bottom > Top;
        };
        return x1 - x0 <= y1 - y0 ? std::any_of(x0, x1, meets) : std::any_of(y0, y1, meets);
    }

private:
    struct TRow {
        std::vector<const TRowMarkInk*> ByLeft, ByTop;
        int64_t Widest = 0, Tallest = 0;
    };
    std::map<int, TRow> FRows;
};

// The bottom of a note's ink or of a stem's, a down stem's with the beam's
// thickness below it; what else there is has none (INT_MIN).
auto NoteBottom(int Beam)
{
    return [Beam](const TRowMarkInk& O) {
        if (O.Element->Role == prStem)
            return O.Element->Box.Bottom + ((O.Element->Item->GetU8(NoteBlock::Flags) & nfStemDown) ? Beam : 0);
        return O.Kind == ikNote ? O.Element->Box.Bottom : INT_MIN;
    };
}

// NoteBottom, and the bottom of an articulation at a note that stands below
// the middle of its staff (Middle).
auto NoteOrMarkBottom(int Beam, int Middle)
{
    return [notes = NoteBottom(Beam), Middle](const TRowMarkInk& O) {
        const TRect& b = O.Element->Box;
        if (O.Element->Role == prItem && (O.Kind == ikStaccato || O.Kind == ikTenuto || O.Kind == ikAccent))
            return (b.Top + b.Bottom) / 2 >= Middle ? b.Bottom : INT_MIN;
        return notes(O);
    };
}

// The system's octave lines, from their sign to their end.
std::vector<TRowMarkInk> OctaveLineInk(const TCvLayoutSystem& System)
{
    std::vector<TRowMarkInk> ink;
    const int count = std::min<int>(System.MeasureCount, static_cast<int>(System.Measures.size()));
    for (int m = 0; m < count; ++m) {
        TCvMeasureLayout* record = System.Measures[m];
        if (!record) continue;
        const int n = std::min<int>(record->Length, record->SlotCapacity());
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (!e.Item || e.Role != prItem || e.Item->Kind() != ikOctaveLine || e.Box.Bottom <= e.Box.Top) continue;
            int left = e.Box.Left, right = e.Box.Right;
            if (e.Flags != 1) {
                left += record->SlotX(CvPlaced::Position(*e.Item));
                right = e.Reach >= n ? HairpinEndX(System, m, e.Reach) : record->SlotX(e.Reach);
            }
            ink.push_back({&e, ikOctaveLine, e.FirstRow, left, std::max(right, left + 32), false});
        }
    }
    return ink;
}

// An octave line above its staff (an octave or two up; the lines down stand below).
bool OctaveLineAbove(const TCvItem& Line) { return (Line.GetU8(MarkBlock::Value) & 1) == 0; }

// A level performance term: the texts the marks' passes move.
bool IsLevelText(const TCvItem& I) { return I.Kind() == ikInscription && I.GetI16(LyricBlock::Rotation) == 0; }

// A level text of the row's ink that was not placed by hand.
bool IsMovableText(const TRowMarkInk& T)
{
    const TCvItem* item = T.Element->Item;
    return T.Element->Role == prItem && item && IsLevelText(*item) && T.Element->Flags != 1;
}

// Moves B up or down past each ink it meets by less than Clearance, until it
// meets none: Each(moved, Visit) calls Visit(top, bottom) for each ink at
// B's x that B must clear, moved telling whether B has left its place yet.
template <class TEach> void MoveAway(TRect& B, bool Up, int Clearance, TEach Each)
{
    bool moved = false;
    for (bool again = true; again;) {
        again = false;
        Each(static_cast<const bool&>(moved), [&](int Top, int Bottom) {
            if (Bottom + Clearance <= B.Top || B.Bottom + Clearance <= Top) return;
            const int dy = Up ? Top - Clearance - B.Bottom : Bottom + Clearance - B.Top;
            B.Top += dy;
            B.Bottom += dy;
            again = moved = true;
        });
    }
}

// MoveAway for T's box past the ink of Marks at its x; Passes(ink, moved)
// says which ink it must clear.
template <class TPasses>
void MovePast(const TInkByX& Marks, const TRowMarkInk& T, bool Up, int Clearance, TPasses Passes)
{
    MoveAway(T.Element->Box, Up, Clearance, [&](const bool& Moved, auto Visit) {
        Marks.Meeting(T.Row, T.Left, T.Right, [&](const TRowMarkInk& M, int) {
            if (&M != &T && Passes(M, Moved)) Visit(M.Element->Box.Top, M.Element->Box.Bottom);
        });
    });
}

} // namespace

void TCvPageLayouter::PlaceSystemMarks()
{
    SlursClearOfNotes();
    FMarkAnchors.Known = false;
    DynamicsBelowNotes();
    LyricLines();
    TextsClearOfArticulations();
    TextsClearOfNotes();
    TextsClearOfSlursAndTuplets();
    StackTexts();
    TempoAfterTexts();
    OctaveLinesClearOfNotes();
    ChordSymbolsClear();
    HairpinsBelowNotes();
    TextsBelowClearOfDynamics();
    PedalsBelowMarks();
    VoltasAboveNotes();
    RowPlacement();
    FMarkAnchors.Known = false;
}

void TCvPageLayouter::ChordSymbolsClear()
{
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikRehearsal || I.Kind() == ikChordSymbol; }))
        return;
    std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // Octave lines, from their sign to their end, as the symbols clear them.
    const std::vector<TRowMarkInk> lines = OctaveLineInk(*FSystem);
    ink.insert(ink.end(), lines.begin(), lines.end());
    const int clearance = LineSpace8 / 4;
    auto move = [](TRect& B, int Dy) {
        B.Top += Dy;
        B.Bottom += Dy;
    };
    // Moves T up past the ink of its row that Blocks picks until clear of it,
    // and above what Under picks of that ink; whether it moved.
    auto lift = [&](const TRowMarkInk& T, auto Blocks, auto Under) {
        TRect& b = T.Element->Box;
        bool moved = false;
        for (bool again = true; again;) {
            again = false;
            for (const TRowMarkInk& o : ink) {
                if (&o == &T || o.Hairpin || o.Row != T.Row || o.Right + clearance <= T.Left ||
                    T.Right + clearance <= o.Left || !Blocks(o))
                    continue;
                const TRect& c = o.Element->Box;
                if (c.Top >= b.Bottom + clearance || (b.Top >= c.Bottom + clearance && !Under(o))) continue;
                move(b, c.Top - clearance - b.Bottom);
                again = moved = true;
            }
        }
        return moved;
    };
    // Rehearsal marks stand above the measure numbers, notes and marks at their place.
    for (const TRowMarkInk& i : ink)
        if (i.Kind == ikRehearsal)
            lift(
                i, [](const TRowMarkInk&) { return true; }, [](const TRowMarkInk&) { return false; });
    // The chord symbols above a staff stand on one line: the lowest at which
    // all of them clear the ink of their row but each other, above its
    // notes, stems and marks; tempo marks, texts, rehearsal marks and
    // measure numbers may stand above them. Their roots' tops mark the line.
    std::map<int, std::vector<const TRowMarkInk*>> rows;
    for (const TRowMarkInk& i : ink)
        if (i.Kind == ikChordSymbol && i.Element->Role == prItem &&
            (i.Element->Box.Top + i.Element->Box.Bottom) / 2 < 2 * LineSpace8)
            rows[i.Row].push_back(&i);
    auto line = [](const TRowMarkInk& C) {
        const auto& records = static_cast<const TCvChord&>(*C.Element->Item).Records();
        return C.Element->Box.Top + (records.empty() ? 0 : records.front().LevelOffset);
    };
    auto other = [](const TRowMarkInk& O) { return !(O.Kind == ikChordSymbol && O.Element->Role == prItem); };
    auto under = [](const TRowMarkInk& O) {
        switch (O.Kind) {
        case ikTempo:
        case ikSwing:
        case ikInscription:
        case ikText:
        case ikLyric:
        case ikRehearsal:
        case ikMeasureNumber: return false;
        default: return true;
        }
    };
    // Symbols at one place (a change of harmony over one note) stand one
    // above the other: the first on the line, each later one over the one
    // before it.
    auto place = [](const TRowMarkInk& C) {
        return std::make_pair(C.Element->Layout, static_cast<int>(C.Element->Item->GetU16(ChordBlock::Position)));
    };
    auto nothing = [](const TRowMarkInk&) { return false; };
    std::map<int, std::vector<const TRowMarkInk*>> inkOfRow; // what may block a stacked symbol
    for (const TRowMarkInk& i : ink)
        if (!i.Hairpin && rows.count(i.Row)) inkOfRow[i.Row].push_back(&i);
    for (const auto& entry : rows) {
        const std::vector<const TRowMarkInk*>& all = entry.second;
        std::vector<const TRowMarkInk*> chords;
        std::vector<std::pair<const TRowMarkInk*, const TRowMarkInk*>> stacked; // a symbol, the one below it
        std::map<std::pair<const TCvMeasureLayout*, int>, const TRowMarkInk*> lastAt;
        for (const TRowMarkInk* c : all) {
            auto [at, first] = lastAt.try_emplace(place(*c), c);
            if (first) {
                chords.push_back(c);
            } else {
                stacked.emplace_back(c, at->second);
                at->second = c;
            }
        }
        // Each lift raises the line; the ink above is finite.
        for (bool again = true; again;) {
            again = false;
            for (const TRowMarkInk* c : chords) lift(*c, other, under);
            int top = INT_MAX;
            for (const TRowMarkInk* c : chords) top = std::min(top, line(*c));
            for (const TRowMarkInk* c : chords) move(c->Element->Box, top - line(*c));
            for (const TRowMarkInk* c : chords) again = lift(*c, other, under) || again;
        }
        // Where the measures could not make the room across (a system held
        // to the file's measures is squeezed), a symbol that meets the one
        // before it stands over it.
        std::vector<const TRowMarkInk*> across = chords;
        std::stable_sort(across.begin(), across.end(),
                         [](const TRowMarkInk* A, const TRowMarkInk* B) { return A->Left < B->Left; });
        // Clear of the ink and the symbols before it; those after it and
        // those stacked come to it in turn.
        std::set<const TRowMarkInk*> waiting(all.begin(), all.end());
        for (const TRowMarkInk* c : across) {
            waiting.erase(c);
            lift(
                *c, [&](const TRowMarkInk& O) { return waiting.count(&O) == 0; }, nothing);
        }
        // Each stacked symbol over the one below it, then up past whatever
        // of its row's ink it meets, as lift does: looked for in the ink
        // ordered by top, as the symbol stops at the nearest place clear of
        // it whatever the order of the search.
        std::multimap<int, const TRowMarkInk*> byTop;
        std::map<const TRowMarkInk*, std::multimap<int, const TRowMarkInk*>::iterator> entryOf;
        if (!stacked.empty())
            for (const TRowMarkInk* o : inkOfRow[entry.first]) entryOf[o] = byTop.emplace(o->Element->Box.Top, o);
        for (const auto& [c, below] : stacked) {
            TRect& b = c->Element->Box;
            move(b, below->Element->Box.Top - clearance - b.Bottom);
            for (bool again = true; again;) {
                again = false;
                for (auto it = byTop.begin(); it != byTop.end() && it->first < b.Bottom + clearance; ++it) {
                    const TRowMarkInk& o = *it->second;
                    if (&o == c || o.Right + clearance <= c->Left || c->Right + clearance <= o.Left ||
                        b.Top >= o.Element->Box.Bottom + clearance)
                        continue;
                    move(b, o.Element->Box.Top - clearance - b.Bottom);
                    again = true;
                    break;
                }
            }
            if (auto at = entryOf.find(c); at != entryOf.end()) {
                byTop.erase(at->second);
                at->second = byTop.emplace(b.Top, c);
            }
        }
    }
}

void TCvPageLayouter::TempoAfterTexts()
{
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikTempo || I.Kind() == ikSwing; })) return;
    std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    const int clearance = LineSpace8 / 4;
    auto above = [&](const TRowMarkInk& I) {
        return I.Element->Role == prItem && (I.Element->Box.Top + I.Element->Box.Bottom) / 2 < 2 * LineSpace8;
    };
    auto text = [&](const TRowMarkInk& I) {
        return I.Kind == ikInscription && above(I) && I.Element->Item->GetI16(LyricBlock::Rotation) == 0;
    };
    // After a text, a line space or a third of the text's height (two
    // spaces of its font), whichever is more: a large title's mark keeps
    // clear of it as a word does.
    auto gapAfter = [&](const TRowMarkInk& W) {
        return std::max(LineSpace8, (W.Element->Box.Bottom - W.Element->Box.Top) / 3);
    };
    auto meet = [&](const TRowMarkInk& A, const TRowMarkInk& B) {
        const TRect &a = A.Element->Box, &b = B.Element->Box;
        return A.Row == B.Row && A.Left < B.Right + clearance && B.Left < A.Right + clearance &&
            a.Top < b.Bottom + clearance && b.Top < a.Bottom + clearance;
    };
    auto shift = [](TRowMarkInk& I, int Dx, int Dy) {
        I.Element->Box.Left += Dx;
        I.Element->Box.Top += Dy;
        I.Element->Box.Bottom += Dy;
        I.Left += Dx;
        I.Right += Dx;
    };
    for (TRowMarkInk& t : ink) {
        if ((t.Kind != ikTempo && t.Kind != ikSwing) || !above(t)) continue;
        // A text that starts at or before the mark takes it after its end,
        // on its line; each text met in turn, so that a chain ends clear.
        std::vector<TRowMarkInk*> group{&t};
        for (bool again = true; again;) {
            again = false;
            for (TRowMarkInk& w : ink) {
                if (&w == &t || !text(w) || w.Left > t.Left + LineSpace8 || !meet(t, w)) continue;
                if (std::find(group.begin(), group.end(), &w) != group.end()) continue;
                shift(t, w.Right + gapAfter(w) - t.Left, w.Element->Box.Bottom - t.Element->Box.Bottom);
                group.push_back(&w);
                again = true;
            }
        }
        // Whatever else the mark or the words it follows meet there (notes,
        // marks, texts after it) lifts them together clear above.
        for (bool again = true; again;) {
            again = false;
            for (const TRowMarkInk& o : ink) {
                if (o.Hairpin || std::find(group.begin(), group.end(), &o) != group.end()) continue;
                int dy = 0;
                for (const TRowMarkInk* m : group)
                    if (meet(*m, o)) dy = std::min(dy, o.Element->Box.Top - clearance - m->Element->Box.Bottom);
                if (dy >= 0) continue;
                for (TRowMarkInk* m : group) shift(*m, 0, dy);
                again = true;
            }
        }
    }
}

void TCvPageLayouter::DynamicsBelowNotes()
{
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikDynamic; })) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // The glyphs' ink reaches a little above their boxes.
    const int clearance = LineSpace8 / 2;
    const TInkByX notes(ink, NoteOrMarkBottom(LineSpace8 / 2, 2 * LineSpace8));
    for (const TRowMarkInk& d : ink) {
        if (d.Hairpin || d.Kind != ikDynamic || d.Element->Role != prItem) continue;
        TRect& b = d.Element->Box;
        if ((b.Top + b.Bottom) / 2 < 2 * LineSpace8) continue;
        const int lowest = notes.Most(d.Row, d.Left, d.Right);
        const int dy = lowest == INT_MIN ? 0 : lowest + clearance - b.Top;
        if (dy <= 0) continue;
        b.Top += dy;
        b.Bottom += dy;
    }
    // A file's offsets place its dynamics and hairpins for its own program's
    // layout, between the staves of a part often far deeper than their ink
    // needs, which keeps the staves apart. While a file is read in, such a
    // mark stands close under the ink above it (the staff's bottom line at
    // least), so that the staves can come as close as their ink allows, and
    // its offset takes that place: from then on its offsets place it, as they
    // place what the user sets. The highest rise first: one below it then
    // clears it where it now stands.
    if (!FScore.Importing || S <= 0) return;
    auto between = [&](int Row) {
        const TCvStaff* staff = SystemRowStaff(Row);
        const TCvPart* part = staff ? staff->Part() : nullptr;
        return part && part->StaffCount() > 1 && part->Staves().back() != staff;
    };
    std::vector<const TRowMarkInk*> marks;
    for (const TRowMarkInk& d : ink)
        if (d.Kind == ikDynamic && d.Element->Role == prItem &&
            (d.Element->Box.Top + d.Element->Box.Bottom) / 2 >= 2 * LineSpace8 && between(d.Row))
            marks.push_back(&d);
    if (marks.empty()) return;
    std::stable_sort(marks.begin(), marks.end(), [](const TRowMarkInk* A, const TRowMarkInk* B) {
        return A->Element->Box.Top < B->Element->Box.Top;
    });
    const TInkByX all(ink, [](const TRowMarkInk&) { return 0; });
    for (const TRowMarkInk* d : marks) {
        TRect& b = d->Element->Box;
        const int line = StaffBottomLine(d->Row);
        if (line == INT_MIN) continue;
        // A line space under the bottom line, half of one under what stands
        // above the mark or level with it; a dynamic or hairpin level with
        // it goes its own way.
        int top = line + LineSpace8;
        all.Meeting(d->Row, d->Left - clearance, d->Right + clearance, [&](const TRowMarkInk& O, int) {
            const TRect& o = O.Element->Box;
            if (&O == d || o.Top >= b.Bottom || (O.Kind == ikDynamic && o.Bottom > b.Top)) return;
            // Beams join their stems later, and marks at a stem's end go with them.
            top = std::max(top, o.Bottom + clearance + (O.Element->Role == prStem ? LineSpace8 : 0));
        });
        if (top >= b.Top || !d->Element->Item) continue;
        // The box's top as the mark's offset places it, before the passes
        // that moved it clear of notes: a hairpin's Box2 goes with its box, a
        // dynamic's glyph box reaches a line distance up from its middle. A
        // mark that its offset places deeper than the rise takes the offset
        // that places it there, or just above.
        TCvCalcItem& e = *d->Element;
        const int64_t y = e.Item->GetI16(MarkBlock::OffsetY);
        auto byScale = [&](int64_t V) { return V * S / 100; };
        const int percent = e.StaffScale ? e.StaffScale : 100;
        const int64_t placed =
            (d->Hairpin ? int64_t{b.Top} - e.Box2.Top : int64_t{-48} * S * percent / 10000) + byScale(y);
        if (placed <= top) continue;
        int64_t offset = std::max<int64_t>(y + (top - placed) * 100 / S, INT16_MIN);
        while (offset > INT16_MIN && placed + byScale(offset) - byScale(y) > top) --offset;
        e.Item->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(offset));
        FScore.ImportOffsetsTaken = true;
        const int moved = static_cast<int>(placed + byScale(offset) - byScale(y) - b.Top);
        b.Top += moved;
        b.Bottom += moved;
        if (d->Hairpin) d->Element->Box2.Top += moved;
    }
}

const TCvStaff* TCvPageLayouter::SystemRowStaff(int Row) const
{
    const int r = FSystem->FirstRow + Row;
    return r >= 0 && r < FPage->RowCount ? FPage->Rows[r]->Staff : nullptr;
}

int TCvPageLayouter::StaffBottomLine(int Row) const
{
    const TCvStaff* staff = SystemRowStaff(Row);
    if (!staff || staff->Tablature() || staff->LineCount() != 5) return INT_MIN;
    const int size = staff->Scale() ? staff->Scale() : 100;
    // The layout's line space holds the score's scale already.
    return static_cast<int>(static_cast<int64_t>(4 * LineSpace8) * size / 100);
}

void TCvPageLayouter::HairpinsBelowNotes()
{
    if (!SystemPlaces(*FSystem, IsHairpinMark)) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    if (std::none_of(ink.begin(), ink.end(), [](const TRowMarkInk& I) { return I.Hairpin; })) return;
    const int clearance = LineSpace8 / 4;
    // A beam's thickness below the stems that reach it; the articulations
    // below the notes.
    const TInkByX notes(ink, NoteOrMarkBottom(LineSpace8 / 2, 2 * LineSpace8));
    const TInkByX dynamics(ink, [](const TRowMarkInk& O) { return !O.Hairpin && O.Kind == ikDynamic ? 0 : INT_MIN; });
    for (const TRowMarkInk& h : ink) {
        if (!h.Hairpin) continue;
        TCvCalcItem& e = *h.Element;
        if ((e.Box.Top + e.Box.Bottom) / 2 < 2 * LineSpace8) continue;
        const int lowest = std::max(StaffBottomLine(h.Row), notes.Most(h.Row, h.Left, h.Right));
        if (lowest == INT_MIN) continue;
        const int dy = lowest + clearance - e.Box.Top;
        if (dy <= 0) continue;
        // The dynamics at its ends, level with it, go down with it.
        dynamics.Meeting(h.Row, h.Left - LineSpace8, h.Right + LineSpace8, [&](const TRowMarkInk& O, int) {
            TRect& b = O.Element->Box;
            if (b.Top < e.Box.Bottom && e.Box.Top < b.Bottom && b.Top < lowest + clearance) {
                const int down = std::max(0, lowest + clearance - b.Top);
                b.Top += down;
                b.Bottom += down;
            }
        });
        e.Box.Top += dy;
        e.Box.Bottom += dy;
        e.Box2.Top += dy;
    }
    // A hairpin and the dynamics at its ends stand level, at the lowest of
    // them; twice, for a dynamic that ends one hairpin and starts the next.
    for (int pass = 0; pass < 2; ++pass)
        for (const TRowMarkInk& h : ink) {
            if (!h.Hairpin) continue;
            TCvCalcItem& e = *h.Element;
            if ((e.Box.Top + e.Box.Bottom) / 2 < 2 * LineSpace8) continue;
            // The dynamics at its ends below the staff.
            std::vector<TRect*> ends;
            dynamics.Meeting(h.Row, h.Left - LineSpace8, h.Right + LineSpace8, [&](const TRowMarkInk& O, int) {
                if ((O.Element->Box.Top + O.Element->Box.Bottom) / 2 >= 2 * LineSpace8) ends.push_back(&O.Element->Box);
            });
            int middle = (e.Box.Top + e.Box.Bottom) / 2;
            for (const TRect* b : ends) middle = std::max(middle, (b->Top + b->Bottom) / 2);
            auto lower = [&](TRect& B, int Middle) {
                const int dy = Middle - (B.Top + B.Bottom) / 2;
                B.Top += dy;
                B.Bottom += dy;
                return dy;
            };
            e.Box2.Top += lower(e.Box, middle);
            for (TRect* b : ends) lower(*b, middle);
        }
}

void TCvPageLayouter::TextsBelowClearOfDynamics()
{
    if (!SystemPlaces(*FSystem, IsLevelText)) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // The dynamics and hairpins, and the texts a text may meet once it moves.
    const TInkByX marks(ink, [](const TRowMarkInk& O) {
        const TCvItem* item = O.Element->Item;
        return O.Kind == ikDynamic || (O.Element->Role == prItem && item && IsLevelText(*item)) ? 0 : INT_MIN;
    });
    const TInkByXY dynamics(ink, [](const TRowMarkInk& O) { return O.Kind == ikDynamic; });
    const int clearance = LineSpace8 / 4;
    // A text under the staff that meets a dynamic or hairpin goes on down
    // past them and past the texts it then meets: to the nearest place below
    // that meets none of them, as no move passes over a free place.
    for (const TRowMarkInk& t : ink) {
        const TRect& b = t.Element->Box;
        if (IsMovableText(t) && b.Top >= 2 * LineSpace8 &&
            dynamics.Meets(t.Row, t.Left, t.Right, b.Top - clearance, b.Bottom + clearance, &t))
            MovePast(marks, t, false, clearance, [](const TRowMarkInk&, bool) { return true; });
    }
}

void TCvPageLayouter::TextsClearOfSlursAndTuplets()
{
    if (!SystemPlaces(*FSystem, IsLevelText)) return;
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikSlur || I.Kind() == ikTuplet; })) return;
    // The ink of the slurs and tuplets of each row, in short pieces along x.
    std::map<int, std::vector<TRect>> pieces;
    const int scale = SDiv();
    const int stem = ScaledStem();
    constexpr int steps = 16;
    auto bezier = [](const std::array<TPoint, 4>& P, int K) {
        const double t = static_cast<double>(K) / steps, u = 1 - t;
        auto at = [&](int TPoint::*C) {
            return static_cast<int>(std::lround(u * u * u * (P[0].*C) + 3 * u * u * t * (P[1].*C) +
                                                3 * u * t * t * (P[2].*C) + t * t * t * (P[3].*C)));
        };
        return TPoint{at(&TPoint::X), at(&TPoint::Y)};
    };
    auto add = [&](int Row, std::initializer_list<TPoint> Points, int Grow) {
        TRect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const TPoint& p : Points)
            b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y)};
        pieces[Row].push_back({b.Left - Grow, b.Top - Grow, b.Right + Grow, b.Bottom + Grow});
    };
    const int count = std::min<int>(FSystem->MeasureCount, static_cast<int>(FSystem->Measures.size()));
    for (int m = 0; m < count; ++m) {
        const TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        CvPlaced::TSlurEndNotes notes(*record);
        // A member's ink in the formatter's frame, x on the system.
        auto memberInk = [&](const TCvCalcItem& O) {
            const int x =
                record->SlotX(O.Role == prStem ? CvPlaced::NotePosition(*O.Item) : CvPlaced::Position(*O.Item));
            return TRect{x + O.Box.Left, O.Box.Top, x + O.Box.Left + std::max(O.Box.Right, 0), O.Box.Bottom};
        };
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item) continue;
            const TCvItem& item = *e.Item;
            if (item.Kind() == ikSlur) {
                // One to another staff ends there, as the page coordinates
                // place it.
                const TCvItem* start = item.Owner() ? item.Owner()->AsItem() : nullptr;
                if (start && start->Kind() == ikNote &&
                    (item.GetU8(LigaBlock::EndVoiceKey) >> 4) != (start->GetU8(NoteBlock::VoiceKey) >> 4))
                    continue;
                TRect ends = e.Box2;
                CvPlaced::SlurEndsX(*record, e, ends.Left, ends.Right, &notes);
                // One past its measure takes its shape once the rows stand:
                // to its end in a later measure of the system, or level to
                // the system's end, arched as a slur of that length.
                if (e.Flags == 0 && e.Reach >= record->Length) {
                    const TCvMeasureLayout* last = FSystem->Measures[count - 1];
                    ends.Right = std::max(HairpinEndX(*FSystem, m, e.Reach), ends.Left + 32);
                    if (last &&
                        static_cast<int64_t>(record->StartTick) + e.Reach >=
                            static_cast<int64_t>(last->StartTick) + last->Length)
                        ends.Bottom = ends.Top;
                }
                const std::array<TPoint, 4> p = SlurCurve(e, ends, FSlurArches, scale);
                if ((item.GetU8(LigaBlock::Flags) & 0x0C) == 8) {
                    for (int s = 0; s < steps; ++s)
                        add(e.FirstRow,
                            {TPoint{p[0].X + (p[3].X - p[0].X) * s / steps, p[0].Y + (p[3].Y - p[0].Y) * s / steps},
                             TPoint{p[0].X + (p[3].X - p[0].X) * (s + 1) / steps,
                                    p[0].Y + (p[3].Y - p[0].Y) * (s + 1) / steps}},
                            4 * scale / 100);
                    continue;
                }
                // The crescent as drawn: the curve and a second one from 4
                // eighths beyond its ends (8 for a thick slur, byte 25 of
                // the block) over control points 12 eighths further out.
                const int side = p[1].Y < p[0].Y ? -1 : 1;
                const int t = (item.GetU8(LigaBlock::FontIndex) ? 8 : 4) * scale / 100, out = 12 * scale / 100;
                const std::array<TPoint, 4> outer{
                    TPoint{p[0].X - t, p[0].Y + side * t}, TPoint{p[1].X, p[1].Y + side * out},
                    TPoint{p[2].X, p[2].Y + side * out}, TPoint{p[3].X + t, p[3].Y + side * t}};
                for (int s = 0; s < steps; ++s)
                    add(e.FirstRow, {bezier(p, s), bezier(p, s + 1), bezier(outer, s), bezier(outer, s + 1)}, 0);
            } else if (item.Kind() == ikTuplet) {
                const TCvLayoutRow* row = ElementRow(*FSystem, e.FirstRow);
                if (!row) continue;
                const TRect ends = CvPlaced::TupletBracketEnds(*record, e, 0, row->BottomLine - row->TopLine,
                                                               LineSpace8, stem, memberInk);
                if (ends.Right <= ends.Left) continue;
                // The number, centred on the bracket, reaches as far to
                // either side of its line as the bracket's box holds it.
                const int reach = 32 * scale / 100;
                const bool bracket = !(item.GetU8(MarkBlock::Flags) & 0x20);
                const int middle = (ends.Left + ends.Right) / 2;
                const int digits = item.GetU8(MarkBlock::Value) >= 10 ? 2 : 1;
                const int from = bracket ? ends.Left : middle - digits * reach,
                          to = bracket ? ends.Right : middle + digits * reach;
                auto line = [&](int X) {
                    return ends.Top +
                        static_cast<int>(static_cast<int64_t>(ends.Bottom - ends.Top) * (X - ends.Left) /
                                         (ends.Right - ends.Left));
                };
                for (int s = 0; s < steps; ++s) {
                    const int x1 = from + (to - from) * s / steps, x2 = from + (to - from) * (s + 1) / steps;
                    add(e.FirstRow, {TPoint{x1, line(x1)}, TPoint{x2, line(x2)}}, 0);
                    pieces[e.FirstRow].back().Top -= reach;
                    pieces[e.FirstRow].back().Bottom += reach;
                }
            }
        }
    }
    if (pieces.empty()) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // What a text that moved clears then: the notes, stems and marks placed
    // so far. The texts stack after this, hairpins and the texts under them
    // go down past each other, and chord symbols, tempo marks, rehearsal
    // marks and measure numbers clear the texts.
    const TInkByX placed(ink, [](const TRowMarkInk& O) {
        switch (O.Kind) {
        case ikInscription:
        case ikText:
        case ikLyric:
        case ikChordSymbol:
        case ikChordFrame:
        case ikTempo:
        case ikSwing:
        case ikRehearsal:
        case ikMeasureNumber: return INT_MIN;
        default: return O.Hairpin ? INT_MIN : 0;
        }
    });
    // Away from the staff: up from above its middle, else down, past each
    // piece it meets, and past what it then meets.
    const int clearance = LineSpace8 / 4;
    for (const TRowMarkInk& t : ink) {
        if (!IsMovableText(t)) continue;
        const auto own = pieces.find(t.Row);
        if (own == pieces.end()) continue;
        TRect& b = t.Element->Box;
        MoveAway(b, b.Top < 2 * LineSpace8, clearance, [&](const bool& Moved, auto Visit) {
            for (const TRect& p : own->second)
                if (p.Right > t.Left && p.Left < t.Right) Visit(p.Top, p.Bottom);
            if (Moved)
                placed.Meeting(t.Row, t.Left, t.Right, [&](const TRowMarkInk& M, int) {
                    if (&M != &t) Visit(M.Element->Box.Top, M.Element->Box.Bottom);
                });
        });
    }
}

void TCvPageLayouter::TextsClearOfArticulations()
{
    auto articulation = [](const TCvItem& I) {
        return I.Kind() == ikStaccato || I.Kind() == ikTenuto || I.Kind() == ikAccent;
    };
    if (!SystemPlaces(*FSystem, articulation)) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    const TInkByX marks(ink, [&](const TRowMarkInk& O) {
        return O.Element->Role == prItem && O.Element->Item && articulation(*O.Element->Item) ? 0 : INT_MIN;
    });
    // Away from the staff: up from above its middle, else down, past each
    // mark it meets.
    for (const TRowMarkInk& t : ink)
        if (IsMovableText(t))
            MovePast(marks, t, t.Element->Box.Top < 2 * LineSpace8, LineSpace8 / 4,
                     [](const TRowMarkInk&, bool) { return true; });
}

void TCvPageLayouter::TextsClearOfNotes()
{
    if (!SystemPlaces(*FSystem, IsLevelText)) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // The stems by the height of their tops; the notes and stems by their
    // bottoms, a down stem's with the beam's thickness below it.
    const int beam = LineSpace8 / 2;
    const TInkByX tops(ink,
                       [](const TRowMarkInk& O) { return O.Element->Role == prStem ? -O.Element->Box.Top : INT_MIN; });
    const TInkByX bottoms(ink, NoteBottom(beam));
    // The beams along their stems' ends: the line from the first stem's end
    // to the last's, over up stems or under down stems.
    struct TBeamLine {
        int Row, X1, Y1, X2, Y2;
        bool Down;
    };
    std::vector<TBeamLine> beams;
    auto stemX = [](const TCvCalcItem& Stem) {
        return Stem.Layout->SlotX(CvPlaced::NotePosition(*Stem.Item)) + Stem.Box.Left;
    };
    for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m) {
        const TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prBeam || e.Refs().size() < 2) continue;
            const TCvCalcItem& first = *e.Refs().front();
            const TCvCalcItem& last = *e.Refs().back();
            if (!first.Item || !last.Item || !first.Layout || !last.Layout || first.FirstRow != last.FirstRow) continue;
            const bool down = first.Item->GetU8(NoteBlock::Flags) & nfStemDown;
            if (down != static_cast<bool>(last.Item->GetU8(NoteBlock::Flags) & nfStemDown)) continue;
            if (down)
                beams.push_back(
                    {first.FirstRow, stemX(first), first.Box.Bottom + beam, stemX(last), last.Box.Bottom + beam, true});
            else
                beams.push_back({first.FirstRow, stemX(first), first.Box.Top, stemX(last), last.Box.Top, false});
        }
    }
    // The beam's height over the text at X.
    auto beamAt = [](const TBeamLine& L, int X) {
        return L.Y1 + static_cast<int>(static_cast<int64_t>(L.Y2 - L.Y1) * (X - L.X1) / (L.X2 - L.X1));
    };
    for (const TRowMarkInk& t : ink) {
        if (!IsMovableText(t)) continue;
        TRect& b = t.Element->Box;
        const bool above = b.Top < 2 * LineSpace8;
        int dy = 0;
        if (above) {
            const int most = tops.Most(t.Row, t.Left, t.Right);
            int top = most == INT_MIN ? INT_MAX : -most;
            for (const TBeamLine& l : beams) {
                if (l.Down || l.Row != t.Row || l.X2 <= t.Left || t.Right <= l.X1 || l.X2 <= l.X1) continue;
                // The line's highest point over the text is at one of its ends there.
                for (const int x : {std::max(l.X1, t.Left), std::min(l.X2, t.Right)}) top = std::min(top, beamAt(l, x));
            }
            if (top == INT_MAX) continue;
            // Half a line space over them.
            dy = std::min(0, top - LineSpace8 / 2 - b.Bottom);
        } else {
            int bottom = bottoms.Most(t.Row, t.Left, t.Right);
            for (const TBeamLine& l : beams) {
                if (!l.Down || l.Row != t.Row || l.X2 <= t.Left || t.Right <= l.X1 || l.X2 <= l.X1) continue;
                for (const int x : {std::max(l.X1, t.Left), std::min(l.X2, t.Right)})
                    bottom = std::max(bottom, beamAt(l, x));
            }
            if (bottom == INT_MIN) continue;
            // A quarter line space under them.
            dy = std::max(0, bottom + LineSpace8 / 4 - b.Top);
        }
        b.Top += dy;
        b.Bottom += dy;
    }
}

void TCvPageLayouter::OctaveLinesClearOfNotes()
{
    const std::vector<TRowMarkInk> lines = OctaveLineInk(*FSystem);
    if (lines.empty()) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    const int clearance = LineSpace8 / 2;
    // Heads, stems, rests and the signs at the notes.
    auto atNotes = [](const TRowMarkInk& O) {
        switch (O.Kind) {
        case ikNote:
        case ikPause:
        case ikAccidental:
        case ikStaccato:
        case ikTenuto:
        case ikAccent:
        case ikFermata:
        case ikTrill:
        case ikTurn:
        case ikMordent:
        case ikFingering:
        case ikTremolo:
        case ikArpeggio: return !O.Hairpin;
        default: return false;
        }
    };
    for (const TRowMarkInk& line : lines) {
        TCvCalcItem& e = *line.Element;
        const bool above = OctaveLineAbove(*e.Item);
        int reach = above ? INT_MAX : INT_MIN;
        // The note where the line ends (the first after its stop), centred on
        // that end, and its stem are not under it.
        for (const TRowMarkInk& o : ink)
            if (o.Row == line.Row && (o.Left + o.Right) / 2 < line.Right - LineSpace8 && line.Left < o.Right &&
                atNotes(o))
                reach = above ? std::min(reach, o.Element->Box.Top) : std::max(reach, o.Element->Box.Bottom);
        if (reach == INT_MAX || reach == INT_MIN) continue;
        const int dy =
            above ? std::min(0, reach - clearance - e.Box.Bottom) : std::max(0, reach + clearance - e.Box.Top);
        e.Box.Top += dy;
        e.Box.Bottom += dy;
        e.Box2.Top += dy;
    }
}

void TCvPageLayouter::PedalsBelowMarks()
{
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikPedal; })) return;
    std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    // The octave lines below the staff, whose sign the pedal marks must not hide.
    for (const TRowMarkInk& line : OctaveLineInk(*FSystem))
        if (!OctaveLineAbove(*line.Element->Item)) ink.push_back(line);
    const int clearance = LineSpace8 / 2;
    auto below = [&](const TRect& B) { return (B.Top + B.Bottom) / 2 >= 2 * LineSpace8; };
    // Notes, stems (a beam's thickness below the down ones), the
    // articulations and the dynamics below the staff.
    const TInkByX lows(ink, [&, notes = NoteOrMarkBottom(LineSpace8 / 2, 2 * LineSpace8)](const TRowMarkInk& O) {
        const TRect& c = O.Element->Box;
        return O.Element->Role != prStem && (O.Kind == ikDynamic || O.Kind == ikOctaveLine) && below(c) ? c.Bottom
                                                                                                        : notes(O);
    });
    for (const TRowMarkInk& p : ink) {
        if (p.Kind != ikPedal || p.Element->Role != prItem || !below(p.Element->Box)) continue;
        TRect& b = p.Element->Box;
        const int lowest = lows.Most(p.Row, p.Left, p.Right);
        const int dy = lowest == INT_MIN ? 0 : lowest + clearance - b.Top;
        if (dy <= 0) continue;
        b.Top += dy;
        b.Bottom += dy;
    }
}

void TCvPageLayouter::VoltasAboveNotes()
{
    const int count = std::min<int>(FSystem->MeasureCount, static_cast<int>(FSystem->Measures.size()));
    if (count == 0 || !FSystem->Measures[0]) return;
    if (!SystemPlaces(*FSystem, [](const TCvItem& I) { return I.Kind() == ikVolta; })) return;
    const std::vector<TRowMarkInk> ink = RowMarkInk(*FSystem, FMarkAnchors);
    const TCvMeasureLayout& first = *FSystem->Measures[0];
    // After the signs, or a space before the first note.
    const int signs = std::max(first.BeginWidth + first.ClefWidth + first.KeyWidth + first.TimeWidth,
                               first.SlotOffset(0) - LineSpace8);
    // The number hangs below the line as deep as the start hook.
    const int depth = 64;
    const int clearance = LineSpace8 / 2;
    std::vector<TCvCalcItem*> voltas;
    for (int m = 0; m < count; ++m) {
        const TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        for (int k = 0; k < record->CalcCount && k < static_cast<int>(record->CalcItems.size()); ++k) {
            TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikVolta) continue;
            // After the signs of the system's start.
            if (e.Flags == 1)
                e.Box.Left = std::max(e.Box.Left, first.Left + signs);
            else if (m == 0)
                e.Box.Left = std::max(e.Box.Left, signs);
            const auto [left, right] = VoltaSpan(*FSystem, m, e);
            // The staff's top line (y 0) is under it as its notes are,
            // with half a space more.
            int top = -clearance;
            for (const TRowMarkInk& o : ink)
                if (o.Row == e.FirstRow && o.Left < right && left < o.Right && !o.Hairpin)
                    top = std::min(top, o.Element->Box.Top);
            e.Box.Top = std::min(e.Box.Top, top - clearance - depth);
            voltas.push_back(&e);
        }
    }
    // The brackets of a staff stand level, at the highest of them.
    for (TCvCalcItem* e : voltas)
        for (const TCvCalcItem* o : voltas)
            if (o->FirstRow == e->FirstRow) e->Box.Top = std::min(e->Box.Top, o->Box.Top);
}

void TCvPageLayouter::RowPlacement()
{
    auto& rows = FPage->Rows;
    const int first = FSystem->FirstRow;
    const int last = std::min<int>(FSystem->LastRow, FPage->RowCount - 1);
    const bool separated = CvPlaced::Separated(FPiece);
    const auto& offsets = Arrays().StaffOffsets;
    const int interval8 = ToEighths(Interval);
    // Rows keep their ink apart: ledger notes, beams, slurs and marks far
    // outside a staff push the next row down.
    const std::vector<TInkReach> ink = SystemInk(*FSystem, SDiv(), LineSpace8, FSlurArches);
    std::vector<TInkReach> earlier;
    const TCvLayoutSystem* earlierSystem = nullptr;
    auto reach = [&](const TCvLayoutRow& Row) -> TInkReach {
        const std::vector<TInkReach>* list = &ink;
        if (Row.System != FSystem) {
            if (!Row.System) return {};
            if (earlierSystem != Row.System) {
                earlier = SystemInk(*Row.System, SDiv(), LineSpace8, FSlurArches);
                earlierSystem = Row.System;
            }
            list = &earlier;
        }
        const int k = Row.RowIndex - (Row.System ? Row.System->FirstRow : 0);
        return k >= 0 && k < static_cast<int>(list->size()) ? (*list)[k] : TInkReach{};
    };
    const int clearance = LineSpace8;
    // The page's texts and page marks above a row are in its way as ink is:
    // the row moves down until its ink, where a text stands, is clear of it.
    const std::vector<const TCvCalcItem*> texts = PageTexts();
    // The marks' ink is gathered once a text reaches below the highest ink
    // of the system: a text above that meets the row's lines or nothing.
    std::vector<TRowMarkInk> marks;
    bool gathered = false;
    const int highest = texts.empty() ? 0 : HighestInk(*FSystem);
    const int count = std::min<int>(FSystem->MeasureCount, static_cast<int>(FSystem->Measures.size()));
    const int linesLeft = count > 0 && FSystem->Measures[0] ? FSystem->Measures[0]->Left : 0;
    const int linesRight = count > 0 && FSystem->Measures[count - 1] ? FSystem->Measures[count - 1]->Right : 0;
    // Where the system's staves are expected to end: a text of the page's
    // upper half (a credit, not a footer) that begins above it stands
    // within the system, between its staves.
    const int systemBottom = std::min(ToEighths(FSystemStart.Y + SystemHeight), PageHeight8 / 2);
    auto belowTexts = [&](const TCvLayoutRow& Row, bool FirstOfSystem) {
        const int k = Row.RowIndex - first;
        int need = 0;
        for (const TCvCalcItem* t : texts) {
            const TRect& box = t->Box;
            // A text standing beside the staff's lines (a credit the first
            // system reaches) is in its way as one above it is, and so is a
            // tall one that begins above the row and reaches below its lines
            // (an epigraph of several lines); one wholly below is not. A
            // text beside the system's lower staves keeps its first row below
            // it: the system does not close round a credit.
            if ((box.Top + box.Bottom) / 2 >= Row.TopLine + 4 * LineSpace8 && box.Top >= Row.TopLine &&
                !(FirstOfSystem && box.Top < systemBottom))
                continue;
            int top = box.Left < linesRight && linesLeft < box.Right ? Row.TopLine : INT_MAX;
            if (box.Bottom > static_cast<int64_t>(Row.TopLine) + highest) {
                if (!gathered) {
                    marks = RowMarkInk(*FSystem, FMarkAnchors);
                    const std::vector<TRowMarkInk> apart = FramesAndVoltas(*FSystem);
                    marks.insert(marks.end(), apart.begin(), apart.end());
                    gathered = true;
                }
                for (const TRowMarkInk& m : marks)
                    if (m.Row == k && m.Left < box.Right && box.Left < m.Right)
                        top = std::min(top, Row.TopLine + std::min(m.Element->Box.Top, m.Element->Box.Bottom));
            }
            if (top != INT_MAX) need = std::max(need, box.Bottom - top);
        }
        return need;
    };
    // The last shown row of a joined system is followed by the system gap.
    int lastShown = -1;
    for (int r = first; r <= last; ++r)
        if (Shown(*rows[r])) lastShown = r;
    FInkBottom = 0;
    for (int r = first; r <= last; ++r) {
        TCvLayoutRow& row = *rows[r];
        const TCvStaff& staff = *row.Staff;
        if (Shown(row)) {
            Y += ToTenths(At(offsets, row.RowNumber));
            row.TopLine = ToEighths(Y);
            row.Height = Y;
            // Rows share the space between them; the previous row is the
            // nearest shown one, as a hidden row has no lines yet.
            TCvLayoutRow* previous = nullptr;
            for (int k = r - 1; k >= (separated ? first : 0) && !previous; --k)
                if (Shown(*rows[k])) previous = rows[k].get();
            auto shareBounds = [&] {
                if (previous) {
                    const int m = (previous->BottomLine + row.TopLine) / 2;
                    previous->LowerBound = m;
                    row.UpperBound = m;
                } else {
                    row.UpperBound = row.TopLine - interval8;
                }
            };
            shareBounds();
            const int size = staff.Scale() ? staff.Scale() : 100;
            if (S == 100 && size == 100)
                Y += 4 * LineSpaceMM;
            else
                Y += S * LineSpaceMM * size * 4 / 10000;
            row.BottomLine = ToEighths(Y);
            const int lines = staff.LineCount();
            int margin;
            if (staff.Tablature()) {
                const int t = TabLineSpace8 * size / 100;
                const int v = (lines - 1) * t;
                margin = lines == 1 ? 2 * t : lines == 2 ? t : lines == 4 ? t / 2 : 0;
                const int height = row.BottomLine - row.TopLine;
                if (v + 2 * margin > height) {
                    const int e = v + 2 * margin - height;
                    row.TopLine -= e / 2;
                    row.BottomLine += e - e / 2;
                }
            } else {
                margin = lines == 1 ? 2 * LineSpace8 : lines == 2 ? LineSpace8 : lines == 4 ? LineSpace8 / 2 : 0;
            }
            row.FirstLine = row.TopLine + margin;
            row.LastLine = row.BottomLine - margin;
            const TInkReach own = reach(row), ownAll = own.WithTuplets();
            if (previous) {
                // Within the system the two rows' ink meets only where it
                // stands at one x; tuplets, which this ink lacks, keep the
                // room the two rows' reaches ask.
                // A mark of a system's first row that meets the lines of the
                // system above was not set there: it stands where the rows
                // stood before they were kept apart.
                const TInkReach upper = reach(*previous);
                const bool within = previous->System == FSystem;
                const int between = within && !separated && !upper.Tuplets && !own.Tuplets
                    ? InkBetween(upper, *previous, own, row, LineSpace8 / 2, 2 * LineSpace8)
                    : upper.WithTuplets().Below(*previous, within) + ownAll.Above(row, within ? previous : nullptr);
                const int need = previous->BottomLine + between + clearance - row.TopLine;
                if (need > 0) {
                    MoveRow(row, need);
                    Y += ToTenths(need);
                    row.Height += ToTenths(need);
                    shareBounds();
                }
            }
            // The page's first row keeps its ink on the page, a line space
            // from its edge.
            if (!previous && !separated) {
                const int down = clearance - (row.TopLine - ownAll.Above(row, nullptr));
                if (down > 0) {
                    MoveRow(row, down);
                    Y += ToTenths(down);
                    row.Height += ToTenths(down);
                    shareBounds();
                }
            }
            if (const int down = belowTexts(row, !previous || previous->System != FSystem); down > 0) {
                MoveRow(row, down);
                Y += ToTenths(down);
                row.Height += ToTenths(down);
                shareBounds();
            }
            row.LowerBound = interval8 + row.BottomLine;
            FInkBottom = std::max(FInkBottom, row.BottomLine + ownAll.Below(row));
            const TCvPart* part = staff.Part();
            const double gap = part->StaffInterval() != 0 && staff.Index < part->StaffCount() - 1
                ? part->StaffInterval()
                : r == lastShown && !separated ? SystemGap()
                                               : Interval;
            Y += S != 100 ? gap * S / 100 : gap;
            // Room for ink below the system's last row is kept at once, so
            // that the page sees it before the next system is fitted; a row
            // of the system after it takes what it needs there.
            const int room = ownAll.Below(row) + clearance - ToEighths(S != 100 ? gap * S / 100 : gap);
            if (room > 0 && (r == lastShown || separated || own.Tuplets)) Y += ToTenths(room);
            row.Height = Y - row.Height;
            continue;
        }
        // A hidden row takes the place of a shown neighbour: in its part
        // first, above before below.
        const TCvLayoutSystemPart* part = row.SystemPart;
        TCvLayoutRow* found = nullptr;
        for (int k = r - 1; !found && k >= first && rows[k]->SystemPart == part; --k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r + 1; !found && k <= last && rows[k]->SystemPart == part; ++k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r - 1; !found && k >= first; --k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r + 1; !found && k <= last; ++k)
            if (Shown(*rows[k])) found = rows[k].get();
        row.Substitute = found;
    }
    for (const TCvPart* part : LaidParts()) {
        TCvLayoutSystemPart& sp = *FSystem->Parts[part->Index];
        sp.Flags = 1;
        for (int r = sp.FirstRow; r <= sp.LastRow && r < FPage->RowCount; ++r)
            if (Shown(*rows[r])) sp.Flags = 0;
    }
}

int TCvPageLayouter::InkFloor() const
{
    int floor = ToEighths(BottomMM);
    int lines = INT_MIN;
    for (int r = FSystem->FirstRow; r <= FSystem->LastRow && r < FPage->RowCount; ++r)
        if (Shown(*FPage->Rows[r])) lines = std::max(lines, FPage->Rows[r]->BottomLine);
    const int count = std::min<int>(FSystem->MeasureCount, static_cast<int>(FSystem->Measures.size()));
    if (lines == INT_MIN || count == 0 || !FSystem->Measures[0] || !FSystem->Measures[count - 1]) return floor;
    const int left = FSystem->Measures[0]->Left, right = FSystem->Measures[count - 1]->Right;
    for (const TCvCalcItem* e : PageTexts()) {
        const TRect& box = e->Box;
        if (box.Top >= lines && box.Left < right && left < box.Right) floor = std::min(floor, box.Top - LineSpace8);
    }
    return floor;
}

std::vector<const TCvCalcItem*> TCvPageLayouter::PageTexts() const
{
    std::vector<const TCvCalcItem*> texts;
    for (int k = 0; k < FPage->PageItemCount && k < static_cast<int>(FPage->PageItems.size()); ++k) {
        const TCvCalcItem* e = FPage->PageItems[k].get();
        if (e && e->Item && (e->Item->Kind() == ikText || e->Item->Kind() == ikPageMark) && !e->Box.IsEmpty())
            texts.push_back(e);
    }
    return texts;
}

bool TCvPageLayouter::SqueezeSystemsUp(int Deficit)
{
    if (Deficit <= 0) return false;
    auto& rows = FPage->Rows;
    // Systems keep two line spaces between their ink; the staves of a
    // system one, and a staff's height between their lines.
    const int leastSystems = 2 * LineSpace8, leastStaves = LineSpace8, leastLines = 4 * LineSpace8;
    std::vector<TCvLayoutSystem*> systems;
    for (int k = 0; k < FPage->SystemCount && k < static_cast<int>(FPage->Systems.size()); ++k)
        systems.push_back(FPage->Systems[k].get());
    systems.push_back(FSystem);
    std::vector<std::vector<TInkReach>> inks;
    for (const TCvLayoutSystem* system : systems) inks.push_back(SystemInk(*system, SDiv(), LineSpace8, FSlurArches));
    auto rowInk = [&](size_t System, const TCvLayoutRow& Row) {
        const int k = Row.RowIndex - systems[System]->FirstRow;
        return k >= 0 && k < static_cast<int>(inks[System].size()) ? inks[System][k] : TInkReach{};
    };
    const std::vector<const TCvCalcItem*> texts = PageTexts();
    auto textWithin = [&](int Top, int Bottom) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const TCvCalcItem* e) { return e->Box.Top < Bottom && Top < e->Box.Bottom; });
    };
    // The room above each shown row after the page's first: between two
    // systems, or between two staves of one system.
    struct TGap {
        TCvLayoutRow *Above, *Row;
        bool Within;
        int Room, Give = 0;
    };
    std::vector<TGap> gaps;
    int64_t between = 0, within = 0;
    TCvLayoutRow* previous = nullptr;
    size_t previousSystem = 0;
    for (size_t k = 0; k < systems.size(); ++k)
        for (int r = systems[k]->FirstRow; r <= systems[k]->LastRow && r < FPage->RowCount; ++r) {
            if (!Shown(*rows[r])) continue;
            TCvLayoutRow& row = *rows[r];
            if (previous) {
                TInkReach upper = rowInk(previousSystem, *previous), lower = rowInk(k, row);
                const int distance = row.TopLine - previous->BottomLine;
                TGap gap{previous, &row, previousSystem == k, 0};
                if (!gap.Within) {
                    upper = upper.WithTuplets();
                    lower = lower.WithTuplets();
                    // A page text between the two systems keeps them where
                    // they are. Their ink meets only where it stands at one x.
                    const int top = previous->BottomLine + upper.Below(*previous);
                    const int bottom = row.TopLine - lower.Above(row, nullptr);
                    const int need = InkBetween(upper, *previous, lower, row, LineSpace8 / 2, 2 * LineSpace8, true);
                    if (!textWithin(top, bottom)) gap.Room = std::max(distance - need - leastSystems, 0);
                    between += gap.Room;
                } else if (!CvPlaced::Separated(FPiece)) {
                    // Tuplets, which this ink lacks, keep the room the two
                    // rows' reaches ask; a page text beside the staves (a
                    // credit the system stands under), or a mark of the
                    // lower row set on the upper one's lines, which would
                    // rise with its row, keeps them apart.
                    const int need = upper.Tuplets || lower.Tuplets
                        ? upper.Below(*previous, true) + lower.Above(row, previous)
                        : InkBetween(upper, *previous, lower, row, LineSpace8 / 2, 2 * LineSpace8);
                    if (!lower.OnRowAbove(row, *previous) &&
                        !textWithin(previous->TopLine - upper.Above(*previous, nullptr),
                                    row.BottomLine + lower.Below(row)))
                        gap.Room = std::max(std::min(distance - need - leastStaves, distance - leastLines), 0);
                    within += gap.Room;
                }
                gaps.push_back(gap);
            }
            previous = &row;
            previousSystem = k;
        }
    // The gaps between the systems give their shares of the deficit; what
    // they lack, the staves of the systems give in shares of their room.
    if (between + within < Deficit) return false;
    const int64_t fromStaves = std::max<int64_t>(Deficit - between, 0);
    int64_t givenBetween = 0, givenWithin = 0;
    int64_t sharedBetween = 0, sharedWithin = 0;
    for (TGap& gap : gaps) {
        if (gap.Room == 0) continue;
        if (gap.Within) {
            if (fromStaves == 0) continue;
            const int64_t before = sharedWithin;
            givenWithin += gap.Room;
            sharedWithin = fromStaves * givenWithin / within;
            gap.Give = static_cast<int>(sharedWithin - before);
        } else {
            const int64_t before = sharedBetween;
            givenBetween += gap.Room;
            sharedBetween = std::min<int64_t>(Deficit, between) * givenBetween / between;
            gap.Give = static_cast<int>(sharedBetween - before);
        }
    }
    const int moved = static_cast<int>(sharedBetween + sharedWithin);
    auto move = [&](int Sign) {
        int shift = 0;
        size_t g = 0;
        for (const TCvLayoutSystem* system : systems)
            for (int r = system->FirstRow; r <= system->LastRow && r < FPage->RowCount; ++r) {
                if (g < gaps.size() && gaps[g].Row == rows[r].get()) shift += gaps[g++].Give;
                if (shift != 0 && !rows[r]->Substitute) MoveRow(*rows[r], Sign * shift);
            }
        // The rows on either side of a gap share the room between them again.
        for (const TGap& gap : gaps)
            gap.Above->LowerBound = gap.Row->UpperBound = (gap.Above->BottomLine + gap.Row->TopLine) / 2;
        FInkBottom += Sign * moved;
    };
    move(-1);
    // Risen, the system may reach a footer that stood below its lines.
    if (FInkBottom > InkFloor()) {
        move(1);
        return false;
    }
    Y -= ToTenths(moved);
    return true;
}

void TCvPageLayouter::VerticalJustify()
{
    const int page = FPage->PageIndex;
    const std::vector<uint8_t>& align = FPartView && FCursorPart ? FCursorPart->StaffAlign : FScore.ExtraData;
    if (!((At(align, page) & 1) || (FScore.AutoFillPage && FScore.VertAlign()))) return;
    auto& rows = FPage->Rows;
    int shown = 0;
    const TCvLayoutRow* lastShown = nullptr;
    for (int r = 0; r < FPage->RowCount; ++r)
        if (Shown(*rows[r])) {
            ++shown;
            lastShown = rows[r].get();
        }
    if (!lastShown) return;
    // The target is met by the last shown row: a hidden one has no lines yet.
    const double share = ((BottomMM - Interval) * 8 * 96 / 254 - lastShown->BottomLine) / std::max(shown, 1);
    double acc = 0;
    for (int r = 1; r < FPage->RowCount; ++r) {
        TCvLayoutRow& row = *rows[r];
        if (!row.Substitute) MoveRow(row, Rnd(acc));
        if (Shown(row)) acc += share;
    }
}

void TCvPageLayouter::HiddenRowGeometry()
{
    auto& rows = FPage->Rows;
    for (int r = 0; r < FPage->RowCount; ++r) {
        TCvLayoutRow& row = *rows[r];
        const TCvLayoutRow* sub = row.Substitute;
        if (!sub) continue;
        if (row.TopLine == 0 && row.BottomLine == 0) {
            row.TopLine = sub->TopLine;
            row.BottomLine = sub->BottomLine;
            row.UpperBound = sub->UpperBound;
            row.LowerBound = sub->LowerBound;
            row.FirstLine = sub->FirstLine;
            row.LastLine = sub->LastLine;
        } else {
            MoveRow(row, sub->TopLine - row.TopLine);
        }
    }
}
