/*
 * Builds a repeatable score directly through the model, without reading a file, and offers helpers
 * for benchmarks that need its measures placed or its pages found. BuildLargeScore makes the
 * piece, its first column and the time signature, then gives each part a staff and a voice before
 * FillPart adds the measures and their items. Note contents follow from part index and measure
 * number alone, so equal arguments give equal music. Positions and lengths count 128 to a quarter
 * note, hence 512 to a measure. PageOf reads the page records, so the score must be laid out
 * before it is asked.
 */
#pragma once

// The large score of the benchmarks: 16 parts of 400 measures of 4/4 with
// eighth-note runs in beamed groups and quarter measures, ties, slurs, accents,
// dynamics and hairpins, and lyrics in the first part.

#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <memory>
#include <string>

namespace CvBench {

namespace Detail {
// Score building steps of BuildLargeScore.

constexpr int Parts = 16;
constexpr int Measures = 400;
constexpr uint8_t ikClef = 2, ikTime = 4, ikTie = 30, ikLyric = 33, ikDynamics = 110, ikAccent = 117;

// The cast is unchecked: Kind must be one for which CreateItem makes a T.
template <class T> inline T* New(uint8_t Kind, TCvItemOwner* Owner)
{
    return static_cast<T*>(CvEditor::CreateItem(Kind, Owner));
}

// Position is cut to 16 bits and Value to 8. The mark is returned so that a caller can set a
// further field, such as its length, in the same statement.
inline TCvMark* Mark(TCvItemOwner* Owner, uint8_t Kind, int Position, int Value)
{
    auto* mark = New<TCvMark>(Kind, Owner);
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(Position));
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(Value));
    return mark;
}

inline TCvNote* Note(TCvMeasure* M, int Position, int Diatonic, int Length)
{
    auto* note = New<TCvNote>(ikNote, M);
    // The octave goes into the high four bits and the step into the low ones: Diatonic 38 is
    // octave 5, step 3, stored as 5 * 16 + 3 = 83. Diatonic must not be negative.
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((Diatonic / 7) * 16 + Diatonic % 7));
    note->PutU16(NoteBlock::Position, static_cast<uint16_t>(Position));
    note->PutU16(NoteBlock::Length, static_cast<uint16_t>(Length));
    note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(Length));
    return note;
}

inline void FillPart(TCvPart* Part, int Index, int Measures)
{
    static const char* const syllables[] = {"Glo", "ri", "a", "in", "ex", "cel", "sis", "De", "o"};
    // Parts here is the constant 16, not the number of parts asked of BuildLargeScore, so the
    // change of register and clef comes at index 8 for any size of score.
    const int base = Index < Parts / 2 ? 35 : 21; // around C5 or D3
    TCvNote* tieFrom = nullptr;
    int syllable = 0;
    for (int m = 0; m < Measures; ++m) {
        TCvMeasure* measure = Part->AddMeasure();
        if (m == 0) {
            Mark(measure, ikKeySignature, 0, 2);
            Mark(measure, ikClef, 0, Index < Parts / 2 ? 1 : 2);
        }
        if (m % 16 == 0) Mark(measure, ikDynamics, 0, (m / 16) % 9)->PutI16(MarkBlock::OffsetY, 120);
        if (m % 16 == 8) Mark(measure, ikDynamics, 0, 50)->PutU16(MarkBlock::Length, 1000);
        const bool eighths = m % 4 == 0;
        // Both rhythms fill the measure exactly: 8 * 64 = 4 * 128 = 512.
        const int count = eighths ? 8 : 4, length = eighths ? 64 : 128;
        for (int i = 0; i < count; ++i) {
            const int pitch = base + (m * 3 + i * (eighths ? 1 : 2)) % 11;
            // The first note after a tie takes the tied note's pitch instead of the computed one,
            // since a tie joins equal pitches. The stored byte is turned back into a diatonic
            // number: 83 / 16 * 7 + 83 % 16 = 38.
            TCvNote* note = Note(measure, i * length,
                                 tieFrom && i == 0
                                     ? tieFrom->GetU8(NoteBlock::Pitch) / 16 * 7 + tieFrom->GetU8(NoteBlock::Pitch) % 16
                                     : pitch,
                                 length);
            // Set on all but the last note of each four, which splits the eight into two beamed
            // groups.
            if (eighths && i % 4 != 3) note->PutU8(NoteBlock::Beam, 1);
            if (tieFrom && i == 0) tieFrom = nullptr;
            if (i == 0 && m % 4 == 1) Mark(measure, ikAccent, 0, 3);
            if (m % 8 == 2 && i == 0) {
                auto* slur = New<TCvLiga>(ikTie, note);
                // These are quarter measures, so 3 * 128 = 384 reaches from the first note to the
                // fourth.
                slur->PutU16(LigaBlock::Extent, static_cast<uint16_t>(3 * length));
            }
            if (m % 4 == 3 && i == count - 1) {
                auto* tie = New<TCvLiga>(ikTie, note);
                // Slurs and ties are made with the same item kind; this flag marks the tie. Its
                // extent runs from 384 to 512, the start of the next measure.
                tie->PutU8(LigaBlock::Flags, lfTie);
                tie->PutU16(LigaBlock::Extent, static_cast<uint16_t>(length));
                tieFrom = note;
            }
            if (Index == 0) {
                auto* lyric = New<TCvLyric>(ikLyric, measure);
                lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(i * length));
                // Must come before the push below, which advances syllable. The counter runs on
                // across measures.
                lyric->PutU8(LyricBlock::Byte3, syllable % 3 ? 1 : 0);
                lyric->Lines().push_back(syllables[syllable++ % 9]);
            }
        }
    }
}

} // namespace Detail

// 16 parts of 400 measures (or as many as asked), in one piece.
inline void BuildLargeScore(TCvScore& Score, int Measures = Detail::Measures, int Parts = Detail::Parts)
{
    Score.Bracketed([&] {
        TCvPiece* piece = Score.AddPiece();
        // The first column has to exist before the time signature can be placed in it.
        piece->AddColumn();
        Detail::Mark(piece->GetColumn(0), Detail::ikTime, 0, 0)->PutU16(MarkBlock::Length, 0x0404);
        for (int p = 0; p < Parts; ++p) {
            TCvPart* part = piece->AddPart();
            part->SetName("Part " + std::to_string(p + 1));
            part->AddStaff()->AddVoice();
            Detail::FillPart(part, p, Measures);
        }
        while (piece->ColumnCount() < Measures) piece->AddColumn();
    });
}

// Marks every measure of every piece placed, as the page layout does once it
// has set the measures into systems; records the formatting has not made are
// added as 4/4 measures.
inline void PlaceAllMeasures(TCvScore& Score)
{
    for (int p = 0; p < Score.PieceCount(); ++p) {
        TCvPiece& piece = *Score.GetPiece(p);
        int measures = piece.ColumnCount();
        // Parts may hold more measures than the piece has columns, so the longest of them decides.
        for (const TCvPart* part : piece.Parts()) measures = std::max(measures, part->MeasureCount());
        for (int i = 0; i < measures; ++i) {
            // As i rises by one, a single new record is enough to make index i valid below.
            // Existing records keep their contents and only gain the flag.
            if (i >= static_cast<int>(piece.MeasureLayouts.size())) {
                auto record = std::make_unique<TCvMeasureLayout>();
                record->Index = static_cast<uint16_t>(i);
                record->TimeSignature = 0x0404;
                record->Length = 512;
                piece.MeasureLayouts.push_back(std::move(record));
            }
            piece.MeasureLayouts[static_cast<size_t>(i)]->Flags |= mlSpaced;
        }
    }
}

// The page that shows measure M of the first piece.
inline int PageOf(TCvScore& Score, int M)
{
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        if (!page.Empty && page.FirstMeasure <= M && M <= page.LastMeasure) return p;
    }
    // A measure found on no page also gives 0, which callers cannot tell from the first page.
    return 0;
}

} // namespace CvBench
