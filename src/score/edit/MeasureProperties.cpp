// The beaming rule of the cursor measure, and the time signature, staff
// break and page break of its column: a new time signature cuts or fills
// the measure of every part to its length.

#include "platform/Bytes.h"
#include "score/edit/EditFrame.h"
#include "score/edit/SelectionWalk.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <vector>

namespace {

constexpr uint8_t ukMeasureUnion = 36;
constexpr uint8_t ukMeasureProperties = 37;
// Where the position of a measure item stands in its block.
constexpr size_t PositionAt2 = 2;
constexpr size_t PositionAt0 = 0;

// Ticks of a time-signature word; 0 when it has no length (a part is 0).
int SignatureLength(uint16_t Word)
{
    const int numerator = Word >> 8, denominator = Word & 0xFF;
    if (numerator == 0 || denominator == 0) return 0;
    return numerator * WholeNote / denominator;
}

// The layout record a piece holds of its measure Index; nil when it has none.
const TCvMeasureLayout* RecordOf(const TCvPiece& Piece, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
    const TCvMeasureLayout* record = Piece.MeasureLayouts[Index].get();
    return record && record->Index == Index ? record : nullptr;
}

// Items that a shorter measure drops when they stand at its new end or later.
bool DroppedAtByte2(uint8_t K)
{
    return K == ikClef || K == ikTempo || K == ikSwing || K == ikEffect || (K >= ikGlissando && K <= ikLift) ||
        K == ikTuplet || (K >= ikDynamic && K <= ikBreath) || (K >= ikMuting && K <= ikBow) ||
        (K >= ikStaccato && K <= ikTremolo) || K == ikStrum || (K >= ikBeginRepeat && K <= ikUserSymbol) ||
        K == ikOctaveLine || K == ikBarre || K == ikHarmonic || K == ikChordBracket;
}

bool DroppedAtByte0(uint8_t K)
{
    return K == ikChordSymbol || K == ikGraceGroup || K == ikLyric || K == ikInscription || K == ikChordFrame ||
        K == ikMIDIEvent;
}

// Repeat and ending barlines move to the new end instead.
bool MovedToEnd(uint8_t K) { return K == ikSegno || K == ikCoda || K == ikDaCapo || K == ikDalSegno; }

template <class F> void EachVoiceKey(const TCvPart& Part, F&& Visit)
{
    for (int s = 0; s < Part.StaffCount(); ++s)
        for (int v = 0; v < Part.GetStaff(s)->VoiceCount(); ++v) Visit(s * 16 + v);
}

void Shorten(TCvMeasure& M, int Old, int New)
{
    EachVoiceKey(*M.Part(), [&](int key) { M.ClearRange(key, New, Old - New); });
    M.FillWithRests(false, New, false, -1);
    for (int i = 0; i < M.ItemCount();) {
        TCvItem* item = M.GetItem(i);
        const uint8_t k = item->Kind();
        if ((DroppedAtByte2(k) && item->GetU16(PositionAt2) >= New) ||
            (DroppedAtByte0(k) && item->GetU16(PositionAt0) >= New)) {
            delete item;
            continue;
        }
        if (MovedToEnd(k) && item->GetU16(PositionAt2) >= New) item->PutU16(PositionAt2, static_cast<uint16_t>(New));
        ++i;
    }
}

void Lengthen(TCvMeasure& M, int Old, int New)
{
    EachVoiceKey(*M.Part(), [&](int key) { M.FillGap(key, Old, New, -1, New); });
    M.FillWithRests(false, New, false, -1);
}

// The length a column without a time signature leaves measure Index.
int InheritedLength(const TCvPiece& Piece, const TCvColumn& Column, int Index, int Old)
{
    if (Index > 0) {
        const TCvMeasureLayout* before = RecordOf(Piece, Index - 1);
        return before ? before->Length : Old;
    }
    for (const TCvItem* item : Column.Items())
        if (item->Kind() == ikTimeSignature) {
            const int length = SignatureLength(item->GetU16(MarkBlock::Length));
            return length > 0 ? length : WholeNote;
        }
    return WholeNote;
}

bool HasBeaming(const TCvMeasure& Measure, uint8_t On, uint8_t Style)
{
    const auto& block = Measure.Block();
    return block[TCvMeasure::TSettings::OwnBeaming] == On && block[TCvMeasure::TSettings::Beaming] == Style;
}

// The measure's own beaming rule, its notes joined by it again.
void SetBeaming(TCvMeasure& Measure, uint8_t On, uint8_t Style)
{
    Measure.Block()[TCvMeasure::TSettings::OwnBeaming] = On;
    Measure.Block()[TCvMeasure::TSettings::Beaming] = Style;
    Measure.AutoBeam();
}

} // namespace

void TCvScore::GetMeasureUnion(uint8_t& On, uint8_t& Style)
{
    On = Style = 0;
    if (!ActiveWindow()) return;
    if (const TCvMeasure* measure = ActiveMeasure()) {
        On = measure->Block()[TCvMeasure::TSettings::OwnBeaming];
        Style = measure->Block()[TCvMeasure::TSettings::Beaming];
    }
}

void TCvScore::SetMeasureUnion(uint8_t On, uint8_t Style)
{
    TCvEditFrame frame(*this, ukMeasureUnion, false);
    if (!frame.View()) return;
    TCvMeasure* measure = ActiveMeasure();
    if (!measure) return;
    if (HasBeaming(*measure, On, Style)) return;
    frame.KeepSelection();
    frame.Run([&] {
        frame.Record(measure);
        frame.Touch(0);
        SetBeaming(*measure, On, Style);
    });
}

void TCvScore::GetMeasureProperties(uint16_t& TimeSignature, uint16_t& StaffBreak, uint16_t& PageBreak, uint8_t& On,
                                    uint8_t& Style)
{
    TimeSignature = StaffBreak = PageBreak = 0;
    GetMeasureUnion(On, Style);
    if (!ActiveWindow()) return;
    if (const TCvColumn* column = ActiveColumn()) {
        TimeSignature = column->TimeSignature();
        StaffBreak = column->StaffBreak();
        PageBreak = column->PageBreak();
    }
}

void TCvScore::ApplyMeasureProperties(uint16_t TimeSignature, uint16_t StaffBreak, uint16_t PageBreak, uint8_t On,
                                      uint8_t Style)
{
    TCvEditFrame frame(*this, ukMeasureProperties, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    const int m = view->FCursorMeasure;
    TCvPiece* piece = ActivePiece();
    frame.KeepSelection();
    frame.Run([&] {
        TCvColumn* column = piece ? CvSelectionWalk::NeedColumn(*this, frame, m) : nullptr;
        // A time signature without a length cannot size the measures: the
        // column keeps the one it has.
        if (column && TimeSignature != 0 && SignatureLength(TimeSignature) == 0)
            TimeSignature = column->TimeSignature();
        if (column &&
            (column->TimeSignature() != TimeSignature || column->StaffBreak() != StaffBreak ||
             column->PageBreak() != PageBreak)) {
            frame.Record(column);
            const bool newSignature = column->TimeSignature() != TimeSignature;
            std::vector<TCvMeasure*> measures;
            int oldLength = 0, newLength = 0;
            if (newSignature) {
                for (int p = 0; p < piece->PartCount(); ++p)
                    if (TCvMeasure* measure = piece->GetPart(p)->GetMeasure(m)) {
                        frame.Record(measure);
                        measures.push_back(measure);
                    }
                const TCvMeasureLayout* record = RecordOf(*piece, m);
                oldLength = record ? record->Length : 0;
                newLength = TimeSignature != 0 ? SignatureLength(TimeSignature)
                                               : InheritedLength(*piece, *column, m, oldLength);
            }
            auto& block = column->Block();
            Bytes::PutU16(&block[TCvColumn::TSettings::TimeSignature], TimeSignature);
            block[TCvColumn::TSettings::StaffBreak] = static_cast<uint8_t>(StaffBreak);
            Bytes::PutU16(&block[TCvColumn::TSettings::PageBreak], PageBreak);
            // Without a record of the old length the measures keep what they hold.
            if (oldLength > 0 && newLength < oldLength) {
                // The cut frees selected items: the selection lets go of them first.
                view->ReselectFromPage(0);
                for (TCvMeasure* measure : measures) Shorten(*measure, oldLength, newLength);
            } else if (oldLength > 0 && newLength > oldLength) {
                for (TCvMeasure* measure : measures) Lengthen(*measure, oldLength, newLength);
            }
            frame.Touch(0);
        }
        TCvMeasure* measure = piece ? CvSelectionWalk::NeedMeasure(*this, frame, m) : nullptr;
        if (measure && !HasBeaming(*measure, On, Style)) {
            // Recorded once per step: a measure the time signature cut keeps its first record.
            frame.Record(measure);
            SetBeaming(*measure, On, Style);
            frame.Touch(0);
        }
    });
}
