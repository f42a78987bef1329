// Lyrics, inscriptions and instrument names in measures: made at the cursor,
// found or made under the next or previous note for the lyric lane, and the
// mark of a kind at the cursor.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/edit/LyricSlots.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <algorithm>

namespace {

// ukLyric marks the step of AddLyric and ukVoiceText that of AddVoiceText; the lane's two note
// searches open no step and record into the one they are given.
enum : uint8_t { ukLyric = 7, ukVoiceText = 13 };

// A lyric syllable (not an inscription or instrument name).
bool IsSyllable(const TCvItem& Item) { return Item.Kind() == ikLyric; }

// The measure's length from its layout record (4/4 without one).
int MeasureLength(const TCvMeasure& Measure)
{
    CvRhythm::TMeasureTime time;
    CvRhythm::GetMeasureTime(Measure, time);
    return time.Length;
}

// The active part's measure N, appended when missing, the appended measures
// recorded into Step.
TCvMeasure* NeedRecordedMeasure(TCvScore& Score, int N, TCvUndoStep* Step)
{
    TCvPart* part = Score.ActivePart();
    if (!part) return nullptr;
    // The count is taken before NeedMeasure, which may append measures; only the difference tells
    // which ones are new. With 4 measures before and 6 after, measures 4 and 5 are recorded.
    const int count = part->MeasureCount();
    TCvMeasure* measure = Score.NeedMeasure(N);
    CvLyrics::RecordAppended(Score, Step, *part, count);
    return measure;
}

// The lyric at (Time, VoiceKey, Line), made with one empty line when missing.
TCvLyric* SyllableAt(TCvScore& Score, TCvMeasure& Measure, int Time, int VoiceKey, int Line, TCvUndoStep* Step)
{
    // Searched from the end, so of several syllables with the same position, voice and line the
    // one listed last is taken. A hit returns before the snapshot, so it adds nothing to the step.
    if (TCvLyric* found = CvLyrics::FindSyllable(Measure, Time, VoiceKey, Line, true)) return found;
    // The snapshot has to come before NewLyric, so that the step holds the measure as it was
    // without the new item.
    NeverRaise([&] { Score.SnapshotMeasure(Step, &Measure, -1); });
    TCvLyric* lyric = CvLyrics::NewLyric(Score, Measure, ikLyric, Time);
    lyric->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(VoiceKey));
    lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(Line));
    lyric->Lines().assign(1, std::string());
    return lyric;
}

} // namespace

namespace CvLyrics {

// Returns the first match in list order, or the last with FromLast; null when there is none.
// Position and line must be equal, the voice too unless VoiceKey is AnyVoice. Inscriptions and
// instrument names at the same position are passed over.
TCvLyric* FindSyllable(const TCvMeasure& Measure, int Time, int VoiceKey, int Line, bool FromLast)
{
    const int count = Measure.ItemCount();
    for (int k = 0; k < count; ++k) {
        TCvItem* item = Measure.GetItem(FromLast ? count - 1 - k : k);
        if (IsSyllable(*item) && item->GetU16(LyricBlock::Position) == Time &&
            (VoiceKey == AnyVoice || item->GetU8(LyricBlock::VoiceKey) == VoiceKey) &&
            item->GetU8(LyricBlock::Line) == Line)
            return static_cast<TCvLyric*>(item);
    }
    return nullptr;
}

// Makes the item and lists it by its time, but sets only the position: voice, line, text and font
// are left to the caller. Nothing is recorded here, so the caller records the measure first.
TCvLyric* NewLyric(TCvScore& Score, TCvMeasure& Measure, uint8_t Kind, int Time)
{
    auto* lyric = static_cast<TCvLyric*>(Measure.NewUnlistedItem(Kind));
    // The place is searched with voice key 0, whatever voice the caller stores later. Clamping
    // keeps the index between 0 and ItemCount, where ItemCount means behind the last item.
    Measure.InsertItem(std::clamp(Score.FindItemInsertIndex(&Measure, 0, 0, Time), 0, Measure.ItemCount()), lyric);
    // The field has 16 bits without a sign, so a Time of -5 is stored as 0 and 70000 as 65535
    // instead of wrapping round.
    lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(std::clamp(Time, 0, 0xFFFF)));
    return lyric;
}

// Count is the part's measure count from before the append. When nothing was appended the loop
// does not run and Step stays as it is.
void RecordAppended(TCvScore& Score, TCvUndoStep* Step, TCvPart& Part, int Count)
{
    for (int m = Count; m < Part.MeasureCount(); ++m)
        NeverRaise([&] { Score.RecordMeasureLayout(Step, Part.GetMeasure(m), laInserted); });
}

} // namespace CvLyrics

// Makes a new item at the cursor on every call, unlike SyllableAt, which reuses one. The font,
// size, style and colour come from the score's text settings. Null without an active view or a
// measure.
TCvLyric* TCvScore::AddLyric(uint8_t Kind, const std::vector<std::string>* Lines, bool Enter, uint8_t Flags,
                             int16_t OffsetX, int16_t OffsetY)
{
    TCvEditFrame frame(*this, ukLyric, true);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvPart* part = ActivePart();
    const int count = part ? part->MeasureCount() : 0;
    TCvMeasure* measure = NeedMeasure(-1);
    if (!measure) return nullptr;
    for (int m = count; m < part->MeasureCount(); ++m) frame.RecordLayout(part->GetMeasure(m), laInserted);
    frame.Record(measure);

    // The low four bits of the key stay 0, as the cursor's voice is not read: staff 2 gives key 32
    // whichever voice is being edited.
    const int time = view->FCursorTime, key = view->FCursorStaff * 16;
    int line = 0;
    for (TCvItem* item : measure->Items())
        if (IsSyllable(*item) && item->GetU8(LyricBlock::VoiceKey) == key &&
            item->GetU16(LyricBlock::Position) == time && item->GetU8(LyricBlock::Line) >= line)
            line = item->GetU8(LyricBlock::Line) + 1;

    TCvLyric* lyric = nullptr;
    TryFinally(
        [&] {
            lyric = CvLyrics::NewLyric(*this, *measure, Kind, time);
            lyric->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(key));
            if (Lines) lyric->Lines() = *Lines;
            lyric->PutU8(LyricBlock::Byte3, Flags);
            lyric->PutI16(LyricBlock::OffsetX, OffsetX);
            lyric->PutI16(LyricBlock::OffsetY, OffsetY);
            lyric->PutU8(LyricBlock::FontSize, static_cast<uint8_t>(TextFontSize));
            lyric->PutU8(LyricBlock::FontStyle, TextFontStyle);
            lyric->PutU32(LyricBlock::Color, TextColor);
            lyric->SetText(TextFontName);
            lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(line));
            // The flag stays set through the recalculation and the velocity update; the closing
            // block clears it and then calls OnRecalculate itself.
            NoRecalcEvent = true;
            Recalculate(view->FCursorPage);
            InvalidateWindows();
            // The callback records the measures the velocity update reports, so the same undo step
            // covers them besides the lyric's own measure.
            if (AutoVelocity)
                measure->Part()->UpdateVelocities(measure->Index, time, true,
                                                  [&](TCvMeasure* Changed) { frame.Record(Changed); });
        },
        [&] {
            NoRecalcEvent = false;
            if (OnRecalculate) OnRecalculate(this);
        });
    // The placement is looked up only after Recalculate has run with the lyric in the list.
    if (Enter) view->SetTextElement(FindItemPlacement(lyric, view->FCursorPage));
    InvalidateWindows();
    Changed();
    return lyric;
}

// The name goes into measure 0 at the cursor's time, not into the cursor's measure. Font and
// colour come from the arguments, and neither a voice key nor a line is set.
TCvLyric* TCvScore::AddVoiceText(const std::vector<std::string>* Lines, const std::string& FontName, int16_t OffsetY,
                                 uint8_t ShortName, uint8_t FontSize, uint8_t FontStyle, int32_t Color)
{
    TCvEditFrame frame(*this, ukVoiceText, true);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvLyric* lyric = nullptr;
    TryFinally(
        [&] {
            TCvPart* part = ActivePart();
            const int count = part ? part->MeasureCount() : 0;
            TCvMeasure* measure = NeedMeasure(0);
            // This leaves only the first block: the closing one still recalculates and notifies,
            // and the method returns null.
            if (!measure) return;
            for (int m = count; m < part->MeasureCount(); ++m) frame.RecordLayout(part->GetMeasure(m), laInserted);
            frame.Record(measure);
            lyric = CvLyrics::NewLyric(*this, *measure, ikInstrumentName, view->FCursorTime);
            lyric->PutU8(LyricBlock::FontSize, FontSize);
            lyric->SetText(FontName);
            lyric->PutU8(LyricBlock::FontStyle, FontStyle);
            if (Lines) lyric->Lines() = *Lines;
            lyric->PutU8(LyricBlock::Byte3, ShortName);
            lyric->PutI32(LyricBlock::Color, Color);
            lyric->PutI16(LyricBlock::OffsetY, OffsetY);
        },
        [&] {
            NoRecalcEvent = true;
            TryFinally(
                [&] {
                    // Starts at page 0, because the name stands in measure 0 and not where the
                    // cursor is.
                    Recalculate(0);
                    InvalidateWindows();
                },
                [&] {
                    NoRecalcEvent = false;
                    if (OnRecalculate) OnRecalculate(this);
                });
            Changed();
        });
    return lyric;
}

// Takes the first listed note of the voice after Time and inside the measure; without one,
// position 0 of the next measure, whether or not a note stands there. With notes at 0, 64 and 128
// in a measure of length 256, Time 64 gives 128 and Time 128 goes to the next measure.
TCvLyric* TCvScore::LyricAtNextNote(int32_t Measure, int32_t Time, uint8_t VoiceKey, uint8_t Line, TCvUndoStep* Step)
{
    if (!ActivePart()) return nullptr;
    TCvMeasure* measure = NeedRecordedMeasure(*this, Measure, Step);
    if (!measure) return nullptr;
    const int length = MeasureLength(*measure);
    // The value -1 means no note was found, since 0 is a valid start.
    int target = -1;
    for (TCvItem* item : measure->Items())
        if (CvRhythm::IsNote(item) && CvRhythm::Key(*item) == VoiceKey && CvRhythm::Start(*item) > Time &&
            CvRhythm::Start(*item) < length) {
            target = CvRhythm::Start(*item);
            break;
        }
    if (target < 0) {
        measure = NeedRecordedMeasure(*this, Measure + 1, Step);
        if (!measure) return nullptr;
        target = 0;
    }
    return SyllableAt(*this, *measure, target, VoiceKey, Line, Step);
}

TCvLyric* TCvScore::LyricAtPreviousNote(int32_t Measure, int32_t Time, uint8_t VoiceKey, uint8_t Line,
                                        TCvUndoStep* Step)
{
    if (!ActivePart()) return nullptr;
    // The position of the last note of the voice in the measure's list that
    // starts before Time and inside the measure; Time when none does.
    auto previous = [&](const TCvMeasure& M) {
        const int length = MeasureLength(M);
        for (int i = M.ItemCount() - 1; i >= 0; --i) {
            const TCvItem* item = M.GetItem(i);
            if (CvRhythm::IsNote(item) && CvRhythm::Key(*item) == VoiceKey && CvRhythm::Start(*item) < Time &&
                CvRhythm::Start(*item) < length)
                return CvRhythm::Start(*item);
        }
        return static_cast<int>(Time);
    };
    TCvMeasure* measure = NeedRecordedMeasure(*this, Measure, Step);
    if (!measure) return nullptr;
    int target = previous(*measure);
    // Time itself stands for no note found, which cannot be mistaken for a hit, as only earlier
    // starts count. Measure 0 has no measure before it, so the result is then null and no syllable
    // is made.
    if (target == Time) {
        if (Measure < 1) return nullptr;
        measure = NeedRecordedMeasure(*this, Measure - 1, Step);
        if (!measure) return nullptr;
        target = previous(*measure);
    }
    return SyllableAt(*this, *measure, target, VoiceKey, Line, Step);
}

TCvItem* TCvScore::FindMarkAtCursor(uint8_t Kind)
{
    TCvMeasure* measure = ActiveMeasure();
    // The kind is checked first because the loop reads the position through the layout of marks.
    // The voice is not compared, so a mark of another voice or staff at the cursor's time is found
    // too.
    if (!measure || !TCvMark::IsMarkKind(Kind)) return nullptr;
    const int time = ActiveWindow()->FCursorTime;
    for (TCvItem* item : measure->Items())
        if (item->Kind() == Kind && item->GetU16(MarkBlock::Position) == time) return item;
    return nullptr;
}
