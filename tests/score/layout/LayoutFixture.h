#pragma once

// A score of one piece for the layout tests: parts, staves and measures are
// made on demand, items put at their sorted place, and Format lays it out.
// Measuring runs on the platform's fixed metrics (every character 50 % of the
// em), so the numbers are known: size 144 gives 96 eighths a character.

#include "LayoutDump.h"
#include "platform/FixedFontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <cstdint>
#include <string>
#include <vector>

// Metrics that tell the measured text and size apart: a width is the em in
// pixels plus the codes of the characters (a symbol character counts by its
// symbol code), so 163 is "C" at size 72. Widths stay in the range of real
// ones, which the layout keeps in 16-bit fields.
class TCodeMetrics : public TFontMetricsProvider {
public:
    TTextMetric GetTextMetrics(const TFont& font) override { return TFixedFontMetrics().GetTextMetrics(font); }
    int TextWidth(const TFont& font, const std::string& utf8) override
    {
        int width = TFixedFontMetrics::EmPixels(font);
        for (char32_t c : Text::Utf8ToUtf32(utf8))
            width += static_cast<int>(c >= SymbolFont::FirstChar ? c - SymbolFont::FirstChar : c);
        return width;
    }
};

// While it lives, the layout measures with TCodeMetrics.
class TCodeMetricsScope {
public:
    TCodeMetricsScope()
    {
        FPrevious = SetScreenCanvasFactory([this] { return std::make_unique<TRecordingCanvas>(&FMetrics); });
    }
    ~TCodeMetricsScope() { SetScreenCanvasFactory(FPrevious); }
    TCodeMetricsScope(const TCodeMetricsScope&) = delete;
    TCodeMetricsScope& operator=(const TCodeMetricsScope&) = delete;

private:
    TCodeMetrics FMetrics;
    TScreenCanvasFactory FPrevious;
};

struct TLayoutScore {
    TCvScore Score;
    TCvPiece* Piece;

    // One part of staves x voices.
    explicit TLayoutScore(int staves = 1, int voices = 1)
    {
        Score.BeginUpdate();
        Piece = Score.AddPiece();
        AddPart(staves, voices);
        Score.EndUpdate();
    }

    TCvPart* AddPart(int staves, int voices = 1)
    {
        TCvPart* part = Piece->AddPart();
        for (int s = 0; s < staves; ++s) {
            TCvStaff* staff = part->AddStaff();
            for (int v = 0; v < voices; ++v) staff->AddVoice();
        }
        return part;
    }
    TCvPart* Part(int p = 0) const { return Piece->GetPart(p); }
    TCvStaff* Staff(int s, int p = 0) const { return Part(p)->GetStaff(s); }

    TCvMeasure* Measure(int m, int p = 0)
    {
        while (Part(p)->MeasureCount() <= m) Part(p)->AddMeasure();
        return Part(p)->GetMeasure(m);
    }
    TCvColumn* Column(int m)
    {
        while (Piece->ColumnCount() <= m) Piece->AddColumn();
        return Piece->GetColumn(m);
    }

    // An item of a measure at its place by time (after those of the same time).
    TCvItem* Add(int m, uint8_t kind, int position, int key, int p = 0)
    {
        TCvMeasure* measure = Measure(m, p);
        measure->NoRegister = true;
        TCvItem* item = CvEditor::CreateItem(kind, measure);
        measure->NoRegister = false;
        SetTime(*item, position, key);
        int at = 0;
        const auto& items = measure->Items();
        while (at < static_cast<int>(items.size()) && CvEditor::ItemTime(*items[at]) <= position) ++at;
        measure->InsertItem(at, item);
        return item;
    }
    TCvNote* Note(int m, int position, int length, int diatonic, int key = 0, int p = 0)
    {
        auto* note = static_cast<TCvNote*>(Add(m, ikNote, position, key, p));
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((diatonic / 7) * 16 + diatonic % 7));
        note->PutU16(NoteBlock::Length, static_cast<uint16_t>(length));
        note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(length));
        return note;
    }
    TCvPause* Rest(int m, int position, int length, int key = 0, int p = 0)
    {
        auto* rest = static_cast<TCvPause*>(Add(m, ikPause, position, key, p));
        rest->PutI16(PauseBlock::Length, static_cast<int16_t>(length));
        rest->PutI16(PauseBlock::Duration, static_cast<int16_t>(length));
        return rest;
    }
    TCvMark* Mark(int m, uint8_t kind, int position, int value, int key = 0, int p = 0)
    {
        auto* mark = static_cast<TCvMark*>(Add(m, kind, position, key, p));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(value));
        return mark;
    }
    TCvMark* ColumnMark(int m, uint8_t kind, int position, int value = 0, int word4 = 0)
    {
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(kind, Column(m)));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(value));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(word4));
        return mark;
    }
    // A mark owned by a note (accidental, dot, side mark) or rest.
    static TCvMark* Attach(TCvItem* owner, uint8_t kind, int value)
    {
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(kind, dynamic_cast<TCvItemOwner*>(owner)));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(value));
        return mark;
    }

    void Format(int FromPage = 0) { Score.Recalculate(FromPage); }
    // The measure formatting alone: elements keep the boxes relative to their
    // anchors and staves that the page pass turns into page coordinates.
    void FormatMeasures()
    {
        int m = 0;
        while (Score.FormatMeasure(Piece->Index, m)) ++m;
    }
    TCvMeasureLayout& Record(int m) const { return *Piece->MeasureLayouts.at(m); }
    std::string Dump(int m) const { return DumpMeasure(Record(m)); }

    // The valid elements of a record that show an item of a kind (role 0).
    std::vector<TCvCalcItem*> Elements(int m, int kind) const
    {
        std::vector<TCvCalcItem*> found;
        const TCvMeasureLayout& r = Record(m);
        for (int k = 0; k < r.CalcCount; ++k)
            if (r.CalcItems[k].Role == prItem && r.CalcItems[k].Item && r.CalcItems[k].Item->Kind() == kind)
                found.push_back(&r.CalcItems[k]);
        return found;
    }
    std::vector<TCvCalcItem*> Roles(int m, uint8_t role) const
    {
        std::vector<TCvCalcItem*> found;
        const TCvMeasureLayout& r = Record(m);
        for (int k = 0; k < r.CalcCount; ++k)
            if (r.CalcItems[k].Role == role) found.push_back(&r.CalcItems[k]);
        return found;
    }

private:
    static void SetTime(TCvItem& item, int position, int key)
    {
        switch (item.Kind()) {
        case ikNote:
            item.PutU16(NoteBlock::Position, static_cast<uint16_t>(position));
            item.PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(key));
            break;
        case ikPause:
            item.PutU16(PauseBlock::Position, static_cast<uint16_t>(position));
            item.PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(key));
            break;
        case 31:
        case 36:
            item.PutU16(0, static_cast<uint16_t>(position));
            item.PutU8(item.Kind() == 31 ? 8 : 6, static_cast<uint8_t>(key));
            break;
        case ikGraceGroup:
        case 33:
        case 34:
        case 35:
            item.PutU16(0, static_cast<uint16_t>(position));
            item.PutU8(2, static_cast<uint8_t>(key));
            break;
        default:
            item.PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
            item.PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
            break;
        }
    }
};
