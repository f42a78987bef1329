#pragma once

// Items placed by hand on a laid-out page, for the item painter: each staff
// spec is a part of its own, its row's top line 800 eighths down (device y
// 100 at 100 %), staff lines 6 pixels apart.

#include "platform/FixedFontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/render/ItemPainter.h"
#include "score/render/PageDrawContext.h"
#include "ViewFixture.h"

#include <memory>
#include <string>
#include <vector>

struct TPainterFixture : TLaidOutScore {
    explicit TPainterFixture(const std::vector<TStaffSpec>& Specs = {{}}, int Measures = 1)
        : TLaidOutScore(Specs, Measures)
    {
        AddSystem(0, 0, Measures, 800, 4800, 800);
        Show();
    }

    TCvMeasure* Measure(int Part = 0, int Index = 0) { return Piece->GetPart(Part)->GetMeasure(Index); }
    TCvLayoutRow* Row(int Index = 0) { return Page(0).Rows[Index].get(); }

    template <class T = TCvItem> T* Make(uint8_t Kind, TCvItemOwner* Owner)
    {
        return static_cast<T*>(CvEditor::CreateItem(Kind, Owner));
    }
    TCvNote* Note(int Length, int StaffPosition, uint8_t Flags = 0, int Part = 0)
    {
        auto* note = Make<TCvNote>(ikNote, Measure(Part));
        note->PutU16(NoteBlock::Length, static_cast<uint16_t>(Length));
        note->PutU8(NoteBlock::Flags, Flags);
        note->StaffPosition = static_cast<uint16_t>(StaffPosition);
        return note;
    }
    TCvMark* Mark(uint8_t Kind, int Value, TCvItemOwner* Owner = nullptr)
    {
        auto* mark = Make<TCvMark>(Kind, Owner ? Owner : Measure());
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(Value));
        return mark;
    }

    // A placement in page coordinates (eighths), as the page layout leaves it.
    PCvCalcItem Place(TCvItem* Item, TRect Box, int RowIndex = 0, uint8_t Role = prItem, int MeasureIndex = 0)
    {
        TCvMeasureLayout& record = *Piece->MeasureLayouts[MeasureIndex];
        PCvCalcItem e = record.TakeElement();
        *e = TCvCalcItem{};
        e->Layout = &record;
        e->Item = Item;
        e->Role = Role;
        e->Box = Box;
        e->Row = Row(RowIndex);
        e->StaffScale = static_cast<uint8_t>(e->Row->Staff->Scale());
        return e;
    }
    // Selects a placement in the view, as view input would.
    void Select(PCvCalcItem E, int MeasureIndex = 0)
    {
        if (View.FSelection.empty()) {
            View.FSelection.push_back(std::make_unique<TCvSelPiece>());
            View.FSelection.back()->Owner = Piece;
        }
        auto& measures = View.FSelection.back()->Measures;
        while (static_cast<int>(measures.size()) <= MeasureIndex)
            measures.push_back(std::make_unique<std::vector<TCvCalcItem*>>());
        measures[MeasureIndex]->push_back(E);
    }

    // The page painted at a zoom by the page renderer.
    std::unique_ptr<TRecordingCanvas> Paint(int Scale = 100)
    {
        auto canvas = std::make_unique<TRecordingCanvas>(nullptr, TSize{4000, 4000});
        View.PaintPage(0, *canvas, Scale, Scale, 0, 0);
        return canvas;
    }
    // The first measure's placements painted at 100 % without a smoothing
    // canvas, the context filled as the renderer fills it.
    std::unique_ptr<TRecordingCanvas> PaintPlain() { return PaintMeasure(100, false); }
    // The same at a device scale, smoothed or not.
    std::unique_ptr<TRecordingCanvas> PaintMeasure(int Scale, bool Smooth)
    {
        auto canvas = std::make_unique<TRecordingCanvas>(nullptr, TSize{4000, 4000});
        PageDrawContext c;
        c.ScaleX = c.ScaleY = Scale;
        c.Graphics = Smooth ? canvas.get() : nullptr;
        c.Window = &View;
        c.Canvas = canvas.get();
        c.Page = &Page(0);
        c.System = c.Page->Systems[0].get();
        c.Measure = Piece->MeasureLayouts[0].get();
        c.SelPiece = View.FindSelPiece(Piece);
        c.MeasureSelection = c.SelPiece ? c.SelPiece->MeasureSelection(0) : nullptr;
        c.ScaleZoom = 100 * Scale;
        c.TextQuality = c.TextQualityLow = fqAntialiased;
        c.U1 = c.U2 = 1, c.U2 = 2, c.U3 = 3, c.U4 = 4, c.U5 = 5, c.U6 = 6, c.U7 = 7, c.U8 = 8, c.U10 = 10;
        c.F8 = 8;
        c.Mark3D100 = 3, c.Mark6D100 = 6;
        for (auto& row : Page(0).Rows) row->PaintedLineSpace = 6;
        CvEditor::PaintItem(c);
        return canvas;
    }
};

// Symbol characters drawn: the code, where the baseline lies and the font.
struct TGlyphCall {
    int Code;
    int X;
    int Baseline;
    const TCanvasCall* Call;
};

inline std::vector<TGlyphCall> Glyphs(const TRecordingCanvas& Canvas)
{
    std::vector<TGlyphCall> glyphs;
    for (const TCanvasCall* c : Canvas.Find("TextOut")) {
        const std::u32string text = Text::Utf8ToUtf32(c->Text);
        if (text.size() != 1 || text[0] < SymbolFont::FirstChar || text[0] > SymbolFont::FirstChar + 255) continue;
        glyphs.push_back({static_cast<int>(text[0] - SymbolFont::FirstChar), c->Args[0],
                          c->Args[1] + TFixedFontMetrics().GetTextMetrics(c->Font).Ascent, c});
    }
    return glyphs;
}

// Texts written, in order.
inline std::vector<std::string> Texts(const TRecordingCanvas& Canvas)
{
    std::vector<std::string> texts;
    for (const TCanvasCall* c : Canvas.Find("TextOut")) texts.push_back(c->Text);
    return texts;
}

// Calls of one name drawn with a pen of the given colour, in order.
inline std::vector<const TCanvasCall*> WithPen(const TRecordingCanvas& Canvas, const char* Name, TColor Color)
{
    std::vector<const TCanvasCall*> calls;
    for (const TCanvasCall* c : Canvas.Find(Name))
        if (c->Pen.Color == Color) calls.push_back(c);
    return calls;
}

// Calls of one name that start in the device columns [X1, X2): the ink of the
// items there, apart from the whole rest the page draws in the middle of a
// measure whose staff holds nothing in time.
inline std::vector<const TCanvasCall*> InColumns(const TRecordingCanvas& Canvas, const char* Name, int X1, int X2)
{
    std::vector<const TCanvasCall*> calls;
    for (const TCanvasCall* c : Canvas.Find(Name))
        if (!c->Args.empty() && c->Args[0] + c->Offset.X >= X1 && c->Args[0] + c->Offset.X < X2) calls.push_back(c);
    return calls;
}
