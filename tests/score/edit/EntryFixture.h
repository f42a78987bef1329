#pragma once

// A laid-out score shown in a headless view for the entry tests at the
// cursor, with a compact dump of a measure's timed items.

#include "score/input/InputFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Note.h"
#include "score/model/RhythmItems.h"

#include <string>
#include <vector>

inline constexpr int C4 = 4 * 7; // diatonic pitch of middle C

// One part, one staff, one voice in 4/4 (or Signature), Measures measures of
// a whole rest each, laid out and shown.
struct TEntryScore : TViewedLayout {
    explicit TEntryScore(int Measures = 2, int Signature = 4 * 256 + 4, int Staves = 1, int Voices = 1)
        : TViewedLayout(Staves, Voices)
    {
        ColumnMark(0, 4, 0, 0, Signature);
        for (int m = 0; m < Measures; ++m) Rest(m, 0, 512);
        Lay();
    }
    void At(int Measure, int Time, int Staff = 0, int Voice = 0)
    {
        View.FCursorMeasure = Measure;
        View.FCursorTime = Time;
        View.FCursorStaff = Staff;
        View.FCursorVoice = Voice;
    }
    TCvNote* Enter(int Diatonic, int Value, std::vector<int> Codes = {})
    {
        return Score.InsertNote(Diatonic / 7, Diatonic % 7, Value, &Codes, 0, 0, false);
    }
    TCvPause* EnterRest(int Value, std::vector<int> Codes = {}) { return Score.InsertRest(Value, &Codes, 0); }

    // The timed items of a measure: "N" note, "R" rest or "S" slash item, position, written
    // value / duration, "~" tied, "." per dot mark value + 1, "c" chord member.
    std::string Dump(int M)
    {
        std::string s;
        if (M >= Part()->MeasureCount()) return "(none)";
        for (const TCvItem* item : Part()->GetMeasure(M)->Items()) {
            using namespace CvRhythm;
            if (!TakesTime(item)) continue;
            if (!s.empty()) s += ' ';
            s += IsNote(item) ? 'N' : IsRest(item) ? 'R' : 'S';
            s += std::to_string(Start(*item)) + ':' + std::to_string(Notated(*item)) + '/' +
                std::to_string(Duration(*item));
            if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(item)) {
                for (const TCvItem* attached : owner->Items()) {
                    if (attached->Kind() == 30 && (attached->GetU8(LigaBlock::Flags) & 0xFE) == 16) s += '~';
                    if (attached->Kind() == 45) s += std::string(attached->GetU16(MarkBlock::Length) + 1, '.');
                }
            }
            if (IsNote(item) && (NoteFlags(*item) & nfChord)) s += 'c';
        }
        return s;
    }
    // The heads of the chord at Position of measure M, lowest first: "1" a
    // head across the stem, "0" one beside it; after a layout, "=" in place of
    // the space between two heads a step apart that stand at one x.
    std::string HeadSides(int M, int Position)
    {
        using namespace CvRhythm;
        std::vector<const TCvItem*> chord;
        for (const TCvItem* item : Part()->GetMeasure(M)->Items())
            if (IsNote(item) && Start(*item) == Position) chord.push_back(item);
        std::string s;
        for (size_t k = 0; k < chord.size(); ++k) {
            if (k > 0) {
                const TCvCalcItem *a = chord[k - 1]->Placement(), *b = chord[k]->Placement();
                const bool column =
                    a && b && Diatonic(*chord[k]) - Diatonic(*chord[k - 1]) == 1 && a->Box.Left == b->Box.Left;
                s += column ? '=' : ' ';
            }
            s += (NoteFlags(*chord[k]) & nfHeadDisplaced) ? '1' : '0';
        }
        return s;
    }
    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
};
