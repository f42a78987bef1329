/*
 * Draws the placed elements of one measure in two sweeps over its CalcItems, so that stems, beams,
 * group barlines and ledger lines lie beneath the symbols drawn afterwards. PaintItem checks the
 * context and hands each element to a pass function, which wraps it in a short-lived TItemPaint
 * and picks a branch by role or item kind. The wrapper turns score scale, zoom and staff size into
 * pixels and font sizes, and settles the colour. Canvas and PixelLineSpace belong to the shared
 * context and outlast each element.
 */
#include "score/render/ItemPainter.h"

#include "platform/SymbolFont.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

using CvRender::Nearest;

namespace CvPaint {

// Window, its score and the canvas are dereferenced without a test, so PaintItem has to check them
// first. A stored staff scale of 0 counts as 100 percent.
TItemPaint::TItemPaint(PageDrawContext& Context, TCvCalcItem& Element)
    : C(Context),
      Canvas(*Context.Canvas),
      E(Element),
      Item(Element.Role == prBarline ? nullptr : Element.Item),
      Score(*Context.Window->Score()),
      P(Element.StaffScale == 0 ? 100 : Element.StaffScale)
{
}

// Drag offsets are window pixels, as the page is drawn on the window.
TPoint TItemPaint::Drag() const { return E.DragOffset; }

// Two percentages make the divisor 10000: K = 10 at score scale 80 and ScaleX 150 gives 12 pixels.
int TItemPaint::PageU(double K) const { return Nearest(K * Score.Scale() * C.ScaleX / 10000); }

int TItemPaint::U(double K) const
{
    // At another staff size a third percentage joins, hence the divisor 1000000: the 12 pixels of
    // K = 10, scale 80 and ScaleX 150 become 9 at P = 75.
    if (P == 100) return PageU(K);
    return Nearest(K * C.ScaleX * Score.Scale() * P / 1000000);
}

int TItemPaint::F(int K) const
{
    // Printed fonts follow the score scale alone, while on the window ScaleZoom takes its place; a
    // ScaleZoom of 10000 leaves K unchanged.
    const bool print = C.Window->FStyle == wsPrint;
    if (P == 100)
        return print ? Nearest(K * Score.Scale() / 100.0) : Nearest(static_cast<double>(K) * C.ScaleZoom / 10000);
    // In print, K = 20 at score scale 80 and staff size 75 gives 12 points.
    return print ? Nearest(static_cast<double>(K) * Score.Scale() * P / 10000)
                 : Nearest(static_cast<double>(K) * C.ScaleZoom * P / 1000000);
}

TCvStaff* TItemPaint::RowStaff() const { return E.Row ? E.Row->Staff : nullptr; }

TCvPart* TItemPaint::RowPart() const
{
    TCvStaff* staff = RowStaff();
    return staff ? staff->Part() : nullptr;
}

namespace {

// A component left out of Tests cannot fail. Without a row there is no part, so the part and piece
// tests pass and just staff and voice can decide.
bool InContext(const TItemPaint& I, int Staff, int Voice, unsigned Tests)
{
    const TCvWindow& w = *I.C.Window;
    if ((Tests & ctStaff) && Staff != w.FCursorStaff) return false;
    if ((Tests & ctVoice) && Voice != w.FCursorVoice) return false;
    const TCvPart* part = I.RowPart();
    if (part && (Tests & ctPart) && part->Index != w.FCursorPart) return false;
    if (part && part->Piece() && (Tests & ctPiece) && part->Piece()->Index != w.FCursorPiece) return false;
    return true;
}

} // namespace

bool TItemPaint::Greyed(int VoiceKey, unsigned Tests) const
{
    // The voice key packs the staff index in bits 4 to 7 and the voice in bits 0 to 3: 0x21 is
    // staff 2, voice 1.
    return C.Window->DataStyle() == dsActiveVoice && Tests != 0 &&
        !InContext(*this, (VoiceKey >> 4) & 0x0F, VoiceKey & 0x0F, Tests);
}

TColor MarkColor(const TCvItem& Mark) { return static_cast<TColor>(Mark.GetU32(MarkBlock::Color)); }

TColor TItemPaint::Colour(TColor Own, int VoiceKey, unsigned Tests) const
{
    return Greyed(VoiceKey, Tests) ? clGray : Own;
}

TColor TItemPaint::RowStaffColour(TColor Own, int VoiceKey, unsigned Tests) const
{
    if (C.Window->DataStyle() != dsActiveVoice || Tests == 0) return Own;
    const TCvStaff* staff = RowStaff();
    // The row's own staff index replaces the one in the key, which still serves for a placement
    // without a row.
    const int index = staff ? staff->Index : (VoiceKey >> 4) & 0x0F;
    return InContext(*this, index, VoiceKey & 0x0F, Tests) ? Own : clGray;
}

const std::string& TItemPaint::SymbolFace(int Index) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    const auto& fonts = Score.SymbolFonts;
    if (fonts.empty()) return none;
    return fonts[Index >= 0 && Index < static_cast<int>(fonts.size()) ? Index : 0];
}

void TItemPaint::SetFont(const std::string& Face, int Points, TColor Color, TFontStyles Style)
{
    // Starting from the canvas font keeps the attributes not set below. Escapement is reset so
    // that an earlier turned text does not slant this one.
    TFont font = Canvas.Font();
    font.Name = Face;
    font.SetSize(Points);
    font.Color = Color;
    font.Style = Style;
    font.Escapement = 0;
    Canvas.SetFont(font);
    Canvas.SetBrushStyle(bsClear);
}

void TItemPaint::Glyph(int X, int Y, int Code, uint8_t Quality)
{
    PageDraw::DrawGlyphText(C, X, Y, SymbolFont::SymbolText(Code), Quality);
}

int TItemPaint::StaffCorrection(int Position) const
{
    // Without vertical zoom there is nothing to correct. Otherwise the result is the gap between
    // the drawn line distance and the unzoomed one (r0, already rounded to whole pixels) times the
    // zoom.
    if (C.ScaleY == 100) return 0;
    const TCvStaff* staff = RowStaff();
    const int ps = staff && staff->Scale() ? staff->Scale() : 100;
    const double lineSpace = Score.Page()->Tenths(TCvPage::diLineSpace);
    // Tablature lines lie 1.3 line spaces apart, in the layout as on the page.
    const int64_t r0 = staff && staff->Tablature() ? Nearest(lineSpace * 13 * 96 * Score.Scale() * ps / 25400000)
                                                   : Nearest(lineSpace * 96 * Score.Scale() * ps / 2540000);
    // Positions count half line spaces, hence the final division by 2. With p = 4, r0 = 7, ScaleY
    // = 150 and d = 11 the drawn 44 exceeds the scaled 42, so the correction is 1 pixel.
    const int64_t p = Position, d = C.PixelLineSpace;
    return static_cast<int>((p * d - p * r0 * C.ScaleY / 100) / 2);
}

bool TItemPaint::Selected() const { return PageDraw::IsElementSelected(C, &E); }

void TItemPaint::CornerMarks() const
{
    if (Selected()) PageDraw::DrawCornerMarks(C, R);
}

void TItemPaint::Solid(TColor Color, int PenWidth) const
{
    Canvas.SetPen(TPen{Color, PenWidth, psSolid, pmCopy});
    Canvas.SetBrush(TBrush{Color, bsSolid});
}

void TItemPaint::Fill(const TRect& Rect, TColor Color) const
{
    Canvas.SetBrush(TBrush{Color, bsSolid});
    Canvas.FillRect(Rect);
}

int StaffPosition(const TCvItem& Note)
{
    // The cast reads the position as signed 16 bits, so a note above the top line comes out
    // negative: 0xFFFE is -2.
    if (const auto* note = dynamic_cast<const TCvNote*>(&Note)) return static_cast<int16_t>(note->StaffPosition);
    return 0;
}

TCvStaff* StaffOfKey(const TCvPart* Part, int VoiceKey)
{
    return Part ? Part->GetStaff((VoiceKey >> 4) & 0x0F) : nullptr;
}

} // namespace CvPaint

namespace {

using namespace CvPaint;

void PaintFirstPass(PageDrawContext& C, TCvCalcItem& E)
{
    // StaffCorrection reads this line distance from the shared context, so it must be set before a
    // branch runs. An element without a row leaves the earlier value standing.
    if (E.Row) C.PixelLineSpace = E.Row->PaintedLineSpace;
    if (E.Role == prStem || E.Role == prBeam || E.Role == prBarline) {
        // A barline segment may come without an item; stems and beams need theirs.
        if (!E.Item && E.Role != prBarline) return;
        TItemPaint I(C, E);
        if (E.Role == prStem)
            PaintStem(I);
        else if (E.Role == prBeam)
            PaintBeam(I);
        else
            PaintGroupBarline(I);
    } else if (E.Role == prItem && E.Item && E.Item->Kind() == ikNote) {
        // Notes are visited in both passes: their ledger lines now, the note itself in the second
        // pass, on top of them.
        TItemPaint I(C, E);
        PaintLedgerLines(I);
    }
}

void PaintSecondPass(PageDrawContext& C, TCvCalcItem& E)
{
    if (E.Role != prItem || !E.Item) return;
    TItemPaint I(C, E);
    switch (E.Item->Kind()) {
    case ikAccolade: PaintAccolade(I); break;
    case ikClef: PaintClef(I); break;
    case ikKeySignature: PaintKeySignature(I); break;
    case ikTimeSignature: PaintTimeSignature(I); break;
    case ikTempo: PaintMetronome(I); break;
    case ikSwing: PaintSwingMark(I); break;
    case ikNote: PaintNote(I); break;
    case ikPause: PaintRest(I); break;
    case ikMeasureNumber: PaintMeasureNumber(I); break;
    case ikRehearsal: PaintRehearsalMark(I); break;
    case ikSlur: PaintSlur(I); break;
    case ikChordSymbol: PaintChordSymbol(I); break;
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: PaintLyric(I); break;
    case ikChordFrame: PaintFrame(I); break;
    case ikSlantedBars: PaintSlantedBars(I); break;
    case ikSlash:
    case ikMeasureRepeat: PaintRepeatSlashes(I); break;
    case ikMultiRest: PaintMultiRest(I); break;
    case ikDots: PaintDots(I); break;
    case ikAccidental: PaintAccidental(I); break;
    case ikGlissando:
    case ikFall:
    case ikLift: PaintNoteSideMark(I); break;
    case ikTuplet: PaintTuplet(I); break;
    case ikDynamic:
        // PaintGlyphMark reports false for a dynamic that is not a single character, and that one
        // is drawn as a hairpin.
        if (!PaintGlyphMark(I)) PaintHairpin(I);
        break;
    case ikArpeggio: PaintArpeggio(I); break;
    case ikCornerHook: PaintHang(I); break;
    case ikTrill: PaintTrill(I); break;
    case ikBracket: PaintHorizontalBracket(I); break;
    case ikVibrato: PaintVibrato(I); break;
    case ikStringNumber: PaintStringNumber(I); break;
    case ikMuting: PaintPalmMute(I); break;
    case ikStaccato: PaintStaccato(I); break;
    case ikTenuto: PaintTenuto(I); break;
    case ikBend: PaintBend(I); break;
    case ikTremolo: PaintTremolo(I); break;
    case ikStrum: PaintStrumArrow(I); break;
    case ikDaCapo:
    case ikDalSegno: PaintJump(I); break;
    case ikBeginRepeat:
    case ikEndRepeat:
    case ikDoubleBar:
    case ikFinalBar:
    case ikHeavyLight: PaintBarlineMark(I); break;
    case ikUserSymbol: PaintUserSymbol(I); break;
    case ikOctaveLine: PaintOctaveLine(I); break;
    case ikBarre: PaintBarre(I); break;
    case ikVolta: PaintVolta(I); break;
    case ikHarmonic: PaintHarmonic(I); break;
    case ikChordBracket: PaintVerticalBracket(I); break;
    // Kinds without a case are tried as one-character marks; the result is dropped, as no other
    // branch is left for them.
    default: PaintGlyphMark(I); break;
    }
}

} // namespace

void CvEditor::PaintItem(PageDrawContext& Context)
{
    TCvMeasureLayout* measure = Context.Measure;
    // These tests guard the dereferences in the TItemPaint constructor.
    if (!measure || !Context.Window || !Context.Window->Score() || !Context.Canvas) return;
    const auto& watch = Context.Window->FPaintWatch;
    // CalcCount may be smaller than the vector, whose further entries are then skipped; taking the
    // minimum also keeps a larger count from reading past its end.
    const int count = std::min<int>(measure->CalcCount, static_cast<int>(measure->CalcItems.size()));
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < count; ++k)
            if (TCvCalcItem* e = measure->CalcItems[k].get()) {
                // The watch sees an element before it is painted, once in each pass, and a final
                // null call tells it that the measure is done.
                if (watch) watch(e);
                if (pass == 0)
                    PaintFirstPass(Context, *e);
                else
                    PaintSecondPass(Context, *e);
            }
    if (watch) watch(nullptr);
}
