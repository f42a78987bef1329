#include "score/layout/PlacedItems.h"

#include "platform/Text.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

void DefaultSlurControls(int Length, bool Below, int (&Controls)[4])
{
    // Bent at 20 degrees over a step of the length.
    const double a = Below ? -0.34906585 : 0.34906585;
    int n = Length / 400;
    n = n <= 1 ? 2 : std::clamp(n, 4, 20);
    const int d = Length / n;
    const int along = static_cast<int>(std::nearbyint(d * std::cos(a))) / 10;
    const int across = static_cast<int>(std::nearbyint(-d * std::sin(a)));
    Controls[0] = along;
    Controls[1] = across;
    Controls[2] = -along;
    Controls[3] = -static_cast<int>(std::nearbyint(d * std::sin(a)));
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

} // namespace CvPlaced
