#include "score/layout/PlacedItems.h"

#include "platform/Text.h"
#include "score/layout/ClefTables.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace CvPlaced {

int PlacedPage(const TCvCalcItem& Element)
{
    if (Element.Row && Element.Row->Page) return Element.Row->Page->PageIndex;
    if (Element.Layout && Element.Layout->System && Element.Layout->System->Page)
        return Element.Layout->System->Page->PageIndex;
    return -1;
}

bool Separated(const TCvPiece* Piece) { return Piece && Piece->SeparatedStaves() != 0; }

TCvPiece* PartViewPiece(TCvScore& Score)
{
    TCvPiece* active = Score.ActivePiece();
    if (!Separated(active)) return active;
    const int at = active->Index;
    for (int k = at - 1; k >= 0; --k)
        if (!Separated(Score.GetPiece(k))) return Score.GetPiece(k);
    for (int k = at + 1; k < Score.PieceCount(); ++k)
        if (!Separated(Score.GetPiece(k))) return Score.GetPiece(k);
    return active;
}

int NotePosition(const TCvItem& Note)
{
    const TCvItem* group = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
    if (group && group->Kind() == ikGraceGroup) return group->GetU16(GraceBlock::Position);
    return CvEditor::ItemTime(Note);
}

int Position(const TCvItem& Item)
{
    switch (Item.Kind()) {
    case ikNote: return NotePosition(Item);
    case ikDots:
    case ikAccidental: {
        const TCvItem* owner = Item.Owner() ? Item.Owner()->AsItem() : nullptr;
        if (owner) return owner->Kind() == ikNote ? NotePosition(*owner) : CvEditor::ItemTime(*owner);
        return CvEditor::ItemTime(Item);
    }
    default: return CvEditor::ItemTime(Item);
    }
}

bool AloneOnStaff(const TCvMeasureLayout& Record, const TCvCalcItem& Element)
{
    for (int k = 0; k < Record.CalcCount; ++k) {
        const TCvCalcItem& e = Record.CalcItems[k];
        if (&e == &Element || e.Role != prItem || !e.Item || e.FirstRow != Element.FirstRow) continue;
        if (e.Item->Kind() == ikNote) return false;
        if (e.Item->Kind() == ikPause && !(e.Item->GetU8(PauseBlock::Flags) & 0x80)) return false;
    }
    return true;
}

bool MeasureRest(const TCvMeasureLayout& Record, const TCvItem& Rest)
{
    if (Rest.Kind() != ikPause || Record.Length == 0 || Rest.GetU16(PauseBlock::Position) != 0) return false;
    if (Rest.GetI16(PauseBlock::Length) != Record.Length && Rest.GetI16(PauseBlock::Duration) != Record.Length)
        return false;
    const TCvMeasure* measure = Rest.GetMeasure();
    const TCvPart* part = measure ? measure->Part() : nullptr;
    const TCvPiece* piece = part ? part->Piece() : nullptr;
    return !(Record.Index == 0 && piece && piece->Pickup() >= 256);
}

int MeasureRestX(const TCvMeasureLayout& Record)
{
    return (Record.Left + Record.Right + Record.ClefWidth + Record.KeyWidth + Record.TimeWidth) / 2;
}

int LayoutScale(const TCvScore& Score)
{
    constexpr int MaxScale = 10000;
    return std::clamp(Score.Scale(), -MaxScale, MaxScale);
}

int LineDistance(double TenthsMM, int Scale, int Percent, int Factor)
{
    double v = TenthsMM * Factor * 96.0 * Scale * Percent / (2540000.0 * 10);
    if (!std::isfinite(v)) v = 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e6, 1e6))) * 8;
}

double ExactLineDistance(double TenthsMM, int Scale, int Percent)
{
    const double v = TenthsMM * 96.0 * Scale * Percent / 2540000.0;
    return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) * 8 : 0;
}

int KeyGlyphsWidth(const TCvMark& Key, const std::function<int(int)>& Width)
{
    // The glyph codes of the signs: flat '@', sharp 'B'; a custom key's
    // table entries stand at their own index.
    static constexpr int Codes[6] = {0, '@', 'A', 'B', 'C', 'D'};
    const int a = Key.GetU8(MarkBlock::Value);
    if (a == 20) {
        int last = -1, code = 0;
        for (size_t k = 0; k < TCvMark::KeyTableWords && k < Key.Table().size(); ++k) {
            const int accidental = Key.Table()[k] & 0xFF;
            if (accidental >= 1 && accidental <= 5) last = static_cast<int>(k), code = Codes[accidental];
        }
        return last < 0 ? 0 : last * KeyStep + Width(code);
    }
    const int count = a >= 1 && a <= 7 ? a : a >= 11 && a <= 17 ? a - 10 : 0;
    return count == 0 ? 0 : (count - 1) * KeyStep + Width(a <= 7 ? 'B' : '@');
}

int NaturalsWidth(int Count, const std::function<int(int)>& Width)
{
    return Count <= 0 ? 0 : (Count - 1) * KeyStep + Width('D');
}

TRect WholeRestBox(int D, int Scale, int Percent)
{
    const int left = Scale == 100 && Percent == 100 ? -24 : static_cast<int>(-24LL * Scale * Percent / 10000);
    return {left, D, D, D / 2 + D};
}

int ClefOffsetAt(const TCvMeasureLayout& Record, int PartIndex, int StaffIndex, int T)
{
    if (PartIndex < 0 || PartIndex >= static_cast<int>(Record.Parts.size())) return 0;
    const auto& staves = Record.Parts[PartIndex].Staves;
    if (StaffIndex < 0 || StaffIndex >= static_cast<int>(staves.size())) return 0;
    const std::vector<TCvCalcItem*>& clefs = staves[StaffIndex].Clefs;
    for (size_t k = clefs.size(); k-- > 0;) {
        const TCvItem* clef = clefs[k] ? clefs[k]->Item : nullptr;
        if (!clef) continue;
        const int at = k == 0 ? 0 : clef->GetU16(MarkBlock::Position);
        if (at <= T) return CvClef::Offset(clef->GetU8(MarkBlock::Value));
    }
    return 0;
}

int SlurEndTick(const TCvMeasureLayout& Record, const TCvItem& Slur, int Tick)
{
    return TSlurEndNotes(Record).EndTick(Slur, Tick);
}

int TSlurEndNotes::EndTick(const TCvItem& Slur, int Tick)
{
    const TCvItem* start = Slur.Owner() ? Slur.Owner()->AsItem() : nullptr;
    const TCvMeasure* home = start ? start->GetMeasure() : nullptr;
    const TCvPart* part = home ? home->Part() : nullptr;
    if (!part || (Slur.GetU8(LigaBlock::Flags) & lfTie)) return Tick;
    if (!FGathered) {
        FGathered = true;
        for (int k = 0; k < FRecord.CalcCount; ++k) {
            const TCvCalcItem& e = FRecord.CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikNote) continue;
            const TCvMeasure* measure = e.Item->GetMeasure();
            if (measure && measure->Part())
                FNotes.push_back({measure->Part(), NotePosition(*e.Item), e.Item->GetU8(NoteBlock::VoiceKey) >> 4});
        }
        std::stable_sort(FNotes.begin(), FNotes.end(),
                         [](const TNote& A, const TNote& B) { return std::less<const TCvPart*>()(A.Part, B.Part); });
    }
    const auto from = std::lower_bound(FNotes.begin(), FNotes.end(), part, [](const TNote& N, const TCvPart* P) {
        return std::less<const TCvPart*>()(N.Part, P);
    });
    // A note of the part at the end itself, on any staff, keeps it; else the
    // latest of the end's staff before it.
    const int staff = Slur.GetU8(LigaBlock::EndVoiceKey) >> 4;
    int last = -1;
    for (auto n = from; n != FNotes.end() && n->Part == part; ++n) {
        if (n->At == Tick) return Tick;
        if (n->At < Tick && n->Staff == staff) last = std::max(last, n->At);
    }
    return last >= 0 ? last : Tick;
}

void SlurEndsX(const TCvMeasureLayout& Record, const TCvCalcItem& Slur, int& Left, int& Right, TSlurEndNotes* Notes)
{
    // Flag 1: the formatter gave the ends in page x.
    if (Slur.Flags == 1 || !Slur.Item) return;
    const TCvItem& item = *Slur.Item;
    // The note the slur starts at is its owner.
    const TCvItem* note = item.Owner() ? item.Owner()->AsItem() : nullptr;
    const int start = note ? Record.SlotX(NotePosition(*note)) : Record.Left;
    const int tick = Slur.Flags == pfShapedTieEnd ? Slur.Reach
        : Notes                                   ? Notes->EndTick(item, Slur.Reach)
                                                  : SlurEndTick(Record, item, Slur.Reach);
    const int end = Record.SlotX(tick);
    switch (Slur.Flags) {
    case pfShapedTie:
        Left += Record.Left;
        Right += start;
        break;
    case pfShapedTieEnd:
        Left += end;
        Right += Record.Right;
        break;
    default:
        Left += start;
        Right += end;
        break;
    }
}

namespace {

constexpr double SlurAngle = 0.34906585; // 20 degrees

// The default shape bent over a step of D.
void SlurControlsOfStep(int D, bool Below, int (&Controls)[4])
{
    const double a = Below ? -SlurAngle : SlurAngle;
    const int along = static_cast<int>(std::nearbyint(D * std::cos(a))) / 10;
    const int across = static_cast<int>(std::nearbyint(-D * std::sin(a)));
    Controls[0] = along;
    Controls[1] = across;
    Controls[2] = -along;
    Controls[3] = -static_cast<int>(std::nearbyint(D * std::sin(a)));
}

} // namespace

void DefaultSlurControls(int Length, bool Below, int (&Controls)[4])
{
    // Bent at 20 degrees over a step of the length.
    int n = Length / 400;
    n = n <= 1 ? 2 : std::clamp(n, 4, 20);
    SlurControlsOfStep(Length / n, Below, Controls);
}

int SlurControl(const TCvCalcItem& Slur, size_t Offset)
{
    if (const int16_t* piece = Slur.PieceShape();
        piece && Offset >= LigaBlock::Control1X && Offset <= LigaBlock::Control2Y)
        return piece[(Offset - LigaBlock::Control1X) / 2];
    return Slur.Item ? Slur.Item->GetI16(Offset) : 0;
}

bool LayoutSlurShape(const TCvItem& Slur)
{
    int words[4];
    for (int k = 0; k < 4; ++k) words[k] = Slur.GetI16(LigaBlock::Control1X + 2 * k);
    if (std::all_of(words, words + 4, [](int W) { return W == 0; })) return true;
    // The step the height gives, and its neighbours for the rounding.
    const bool below = (Slur.GetU8(LigaBlock::Flags) & lfStemUp) != 0;
    const int step = static_cast<int>(std::lround(std::abs(words[1]) / std::sin(SlurAngle)));
    for (int d = std::max(step - 3, 0); d <= step + 3; ++d) {
        int shape[4];
        SlurControlsOfStep(d, below, shape);
        if (std::equal(shape, shape + 4, words)) return true;
    }
    return false;
}

bool ClearSlurControls(const TPoint& From, const TPoint& To, bool Below, int Scale, const std::vector<TRect>& Obstacles,
                       int Gap, int Limit, bool Inward, int (&Controls)[4])
{
    if (To.X <= From.X || Scale <= 0) return false;
    const double x0 = From.X, y0 = From.Y, x3 = To.X, y3 = To.Y;
    const double side = Below ? 1 : -1;
    auto at = [](double A, double B, double C2, double D, double T) {
        const double u = 1 - T;
        return u * u * u * A + 3 * u * u * T * B + 3 * u * T * T * C2 + T * T * T * D;
    };
    // What a shape (control offsets, layout units) leaves its curve short of
    // each obstacle, and where along the curve: raising the first control
    // point by R1 and the second by R2 moves the curve at t by
    // 3t(1 - t)((1 - t) R1 + t R2).
    struct TShort {
        double T, Amount;
    };
    auto shorts = [&](const double(&C)[4]) {
        const double x1 = x0 + C[0], y1 = y0 + C[1], x2 = x3 + C[2], y2 = y3 + C[3];
        // The curve stays within its control points' heights: a box farther
        // than Gap beyond them on the curve's inner side is clear.
        const double lowest = std::max({y0, y1, y2, y3}), highest = std::min({y0, y1, y2, y3});
        std::vector<TShort> found;
        for (const TRect& r : Obstacles) {
            if (r.Right <= x0 || r.Left >= x3) continue;
            if (Below ? r.Bottom + Gap <= highest : r.Top - Gap >= lowest) continue;
            for (const double x : {double(r.Left), (r.Left + r.Right) / 2.0, double(r.Right)}) {
                if (x <= x0 || x >= x3) continue;
                // x(t) rises along the curve: the t over x by halving.
                double lo = 0, hi = 1;
                for (int k = 0; k < 30; ++k) {
                    const double mid = (lo + hi) / 2;
                    (at(x0, x1, x2, x3, mid) < x ? lo : hi) = mid;
                }
                const double t = (lo + hi) / 2;
                const double y = at(y0, y1, y2, y3, t);
                // Above, the curve stays Gap over the box; below, Gap under it.
                const double amount = Below ? r.Bottom + Gap - y : y - (r.Top - Gap);
                if (amount > 0 && t > 0 && t < 1) found.push_back({t, amount});
            }
        }
        return found;
    };
    double c[4];
    for (int k = 0; k < 4; ++k) c[k] = Controls[k] * Scale / 100.0;
    if (shorts(c).empty()) return false;
    // The shapes tried: the given one, or a raised arch's two: control
    // points taken in from the ends (a round arch) or kept near them (a flat
    // one). Each raises its control points in one of a few proportions, so
    // that what stands near one end lifts that end's side most; the lowest
    // arch that clears everything wins, the round one evenly raised when
    // none does.
    const double length = x3 - x0;
    std::vector<std::array<double, 4>> shapes;
    if (Inward) {
        shapes.push_back({std::max(c[0], length / 6), c[1], std::min(c[2], -length / 6), c[3]});
        shapes.push_back({std::min(c[0], length / 10), c[1], std::max(c[2], -length / 10), c[3]});
    } else {
        shapes.push_back({c[0], c[1], c[2], c[3]});
    }
    const double limit = std::max(Limit, 0);
    double best[4] = {}, bestPeak = 0;
    bool found = false;
    for (const auto& shape : shapes) {
        const double base[4] = {shape[0], shape[1], shape[2], shape[3]};
        const std::vector<TShort> need = shorts(base);
        for (const double ratio : {1.0, 0.5, 2.0, 0.25, 4.0, 0.1, 10.0}) {
            // Raises R1 and R2 = ratio x R1, neither past the limit.
            double r1 = 0;
            for (const TShort& n : need)
                r1 = std::max(r1, n.Amount / (3 * n.T * (1 - n.T) * ((1 - n.T) + n.T * ratio)));
            if (std::max(r1, r1 * ratio) > limit) continue;
            double peak = 0;
            for (int k = 1; k < 32; ++k) {
                const double t = k / 32.0;
                peak = std::max(peak,
                                side * (at(y0, y0 + base[1], y3 + base[3], y3, t) - (y0 + (y3 - y0) * t)) +
                                    3 * t * (1 - t) * ((1 - t) * r1 + t * r1 * ratio));
            }
            if (!found || peak < bestPeak) {
                found = true;
                bestPeak = peak;
                best[0] = base[0], best[1] = base[1] + side * r1, best[2] = base[2],
                best[3] = base[3] + side * r1 * ratio;
            }
        }
    }
    if (!found) {
        // Nothing clears within the limit: the round arch rises as far as it may.
        const double round[4] = {shapes[0][0], shapes[0][1], shapes[0][2], shapes[0][3]};
        double raise = 0;
        for (const TShort& n : shorts(round)) raise = std::max(raise, n.Amount / (3 * n.T * (1 - n.T)));
        raise = std::min(raise, limit);
        best[0] = round[0], best[1] = round[1] + side * raise, best[2] = round[2], best[3] = round[3] + side * raise;
    }
    // Back to eighths at scale 100, rounded away from the notes.
    for (int k = 0; k < 4; ++k) {
        const double v = best[k] * 100.0 / Scale;
        const double rounded = k % 2 == 0 ? std::nearbyint(v) : (Below ? std::ceil(v) : std::floor(v));
        Controls[k] = static_cast<int>(std::clamp(rounded, -32768.0, 32767.0));
    }
    return true;
}

TLyricPlace::TLyricPlace(const TCvCalcItem& Element)
{
    Lyric = dynamic_cast<TCvLyric*>(Element.Item);
    if (!Lyric) return;
    if (const TCvMeasure* measure = Lyric->GetMeasure()) {
        Part = measure->Part() ? measure->Part()->Index : -1;
        Measure = measure->Index;
    }
    Position = Lyric->GetU16(LyricBlock::Position);
    Line = Lyric->GetU8(LyricBlock::Line);
    VoiceKey = Lyric->GetU8(LyricBlock::VoiceKey);
    const int size = Lyric->GetU8(LyricBlock::FontSize);
    FontSize = size ? size * 8 : 64;
    FontStyle = Lyric->GetU8(LyricBlock::FontStyle);
}

std::string TLyricPlace::FontName() const
{
    return !Lyric || Lyric->Text().empty() ? "Arial" : Text::AnsiToUtf8(Lyric->Text());
}

bool TLyricPlace::Before(const TLyricPlace& Later) const
{
    if (!Lyric || !Later.Lyric || Part < 0 || Part != Later.Part || Line != Later.Line) return false;
    return Measure < Later.Measure || (Measure == Later.Measure && Position < Later.Position);
}

namespace {

// Marks a layout sets at a note, above or below its head or stem.
bool MarkAtNote(int Kind)
{
    switch (Kind) {
    case ikStaccato:
    case ikTenuto:
    case ikAccent:
    case ikFermata:
    case ikTurn:
    case ikMordent:
    case ikBow:
    case ikBreath:
    case ikOpenHat:
    case ikHalfOpenHat:
    case ikFingering: return true;
    default: return false;
    }
}

} // namespace

TRect TupletBracketEnds(const TCvMeasureLayout& M, const TCvCalcItem& E, int Top, int Bottom, int LineSpace, int Stem,
                        const std::function<TRect(const TCvCalcItem&)>& Ink, const TCvCalcItem* Twin)
{
    const TCvItem& tuplet = *E.Item;
    const int start = tuplet.GetU16(MarkBlock::Position);
    const int end = start + CvRoutins::TupletSpan(tuplet.GetU8(MarkBlock::Value), tuplet.GetU16(MarkBlock::Length));
    const int voice = tuplet.GetU8(MarkBlock::VoiceKey);
    const bool below = (tuplet.GetU8(MarkBlock::Flags) & 0x10) != 0;
    // Each member's outer end on the bracket's side, at its time: its
    // height and the middle of the ink that reaches it.
    std::map<int, std::pair<int, int>> targets;
    auto reach = [&](int At, int Y, const TRect& Box) {
        auto [it, added] = targets.emplace(At, std::make_pair(Y, (Box.Left + Box.Right) / 2));
        if (!added && (below ? Y > it->second.first : Y < it->second.first))
            it->second = {Y, (Box.Left + Box.Right) / 2};
    };
    // The heads and rests of the first and last members: the bracket spans them.
    int firstAt = end, lastAt = -1, firstLeft = 0, lastRight = 0;
    auto member = [&](int At, const TRect& Box) {
        if (At < firstAt || (At == firstAt && Box.Left < firstLeft)) firstAt = At, firstLeft = Box.Left;
        if (At > lastAt || (At == lastAt && Box.Right > lastRight)) lastAt = At, lastRight = Box.Right;
    };
    // With the twin's members, on the other staff, a stem reaches with its
    // beam's end whichever way it points, and a head only without a stem:
    // the bracket stands by the beam between the staves, not beyond the
    // heads on the far side of it.
    const int twinVoice = Twin ? Twin->Item->GetU8(MarkBlock::VoiceKey) : -1;
    auto ours = [&](const TCvCalcItem& e, int Key) {
        return (Key == voice && e.FirstRow == E.FirstRow) || (Twin && Key == twinVoice && e.FirstRow == Twin->FirstRow);
    };
    std::map<int, std::pair<int, TRect>> heads;
    std::set<int> stems;
    const int middle = (Top + Bottom) / 2;
    for (int k = 0; k < M.CalcCount; ++k) {
        const TCvCalcItem& e = M.CalcItems[k];
        if ((e.Role != prItem && e.Role != prStem) || !e.Item) continue;
        const TCvItem& it = *e.Item;
        if (it.Kind() == ikNote) {
            if (!ours(e, it.GetU8(NoteBlock::VoiceKey)) || it.Owner() != tuplet.Owner()) continue;
            const int at = it.GetU16(NoteBlock::Position);
            if (at < start || at >= end) continue;
            const TRect box = Ink(e);
            if (e.Role == prItem) member(at, box);
            if (!Twin) {
                reach(at, below ? box.Bottom : box.Top, box);
            } else if (e.Role == prStem) {
                reach(at, (it.GetU8(NoteBlock::Flags) & nfStemDown) ? box.Bottom : box.Top, box);
                stems.insert(at);
            } else {
                const int y = below ? box.Bottom : box.Top;
                auto [head, added] = heads.emplace(at, std::make_pair(y, box));
                if (!added && (below ? y > head->second.first : y < head->second.first)) head->second = {y, box};
            }
        } else if (it.Kind() == ikPause && e.Role == prItem) {
            if (!ours(e, it.GetU8(PauseBlock::VoiceKey))) continue;
            const int at = it.GetU16(PauseBlock::Position);
            if (at < start || at >= end) continue;
            const TRect box = Ink(e);
            reach(at, below ? box.Bottom + Stem : box.Top - Stem, box);
            member(at, box);
        } else if (e.Role == prItem && MarkAtNote(it.Kind()) && it.Owner() == tuplet.Owner() &&
                   it.GetU8(MarkBlock::VoiceKey) == voice && e.FirstRow == E.FirstRow) {
            // A mark at a member on the bracket's side stays inside it.
            const int at = it.GetU16(MarkBlock::Position);
            if (at < start || at >= end || e.Box.Bottom <= e.Box.Top) continue;
            const TRect box = Ink(e);
            if (below ? box.Top >= middle : box.Bottom <= middle) reach(at, below ? box.Bottom : box.Top, box);
        }
    }
    for (const auto& [at, head] : heads)
        if (!stems.count(at)) reach(at, head.first, head.second);
    // A line space beyond the ends, parallel to the line from the first end
    // to the last, moved out until it clears the members between them, and
    // its ends at least a line space outside the staff, so that the number
    // centred on it stands on no beam and no line. Ends that all stand
    // beyond the staff's other side (stems down from notes high over it)
    // keep the bracket there rather than across the staff from its notes.
    bool beyond = !targets.empty();
    for (const auto& [at, target] : targets)
        beyond = beyond && (below ? target.first + 2 * LineSpace <= Top : target.first - 2 * LineSpace >= Bottom);
    for (auto& [at, target] : targets) target.first += below ? LineSpace : -LineSpace;
    TRect ends = E.Box2;
    const int offset = ends.Bottom - Top;
    const int inset = ends.Left;
    ends.Left += M.SlotX(start);
    // To the last member's head as far in as the start stands from the first
    // one's: a bracket stopping at the next beat ran into the next tuplet's.
    ends.Right = M.SlotX(end);
    if (lastAt >= 0 && firstAt == start)
        ends.Right = std::max(ends.Left, lastRight - (ends.Left - firstLeft));
    else if (lastAt >= 0)
        ends.Right = std::max(ends.Left, lastRight - std::max(inset, 0));
    if (!targets.empty()) {
        const int first = targets.begin()->second.first, x1 = targets.begin()->second.second;
        const int last = targets.rbegin()->second.first, x2 = targets.rbegin()->second.second;
        auto line = [&](int X) {
            return x2 == x1 ? first
                            : first + static_cast<int>(static_cast<long long>(last - first) * (X - x1) / (x2 - x1));
        };
        int shift = 0;
        auto clear = [&](int Y, int Limit) { shift = below ? std::max(shift, Limit - Y) : std::min(shift, Limit - Y); };
        for (const auto& [at, target] : targets) clear(line(target.second), target.first);
        if (!beyond)
            for (const int x : {ends.Left, ends.Right}) clear(line(x), below ? Bottom + LineSpace : Top - LineSpace);
        ends.Top = line(ends.Left) + shift;
        ends.Bottom = line(ends.Right) + shift + offset;
    }
    return ends;
}

TRect TupletBox(const TRect& Ends, bool Below)
{
    const int high = std::min(Ends.Top, Ends.Bottom), low = std::max(Ends.Top, Ends.Bottom);
    return Below ? TRect{Ends.Left, high, Ends.Right, low + 32} : TRect{Ends.Left, high - 32, Ends.Right, low};
}

} // namespace CvPlaced
