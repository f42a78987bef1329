/*
 * Changes the score's settings and lets layout, windows and the change notice follow. Many
 * settings live in the byte block FSettings and go through PutSetting, which tells whether the
 * stored bytes differ; SettingChanged then runs the steps the setter asks for. Others are plain
 * members, compared and stored directly. Where a setter takes several of these steps, it
 * recalculates first, then repaints, then calls Changed(). The last method measures the symbol
 * font's glyphs for the measure formatter.
 */
#include "platform/ScreenCanvas.h"
#include "platform/SymbolFont.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Voice.h"

#include <cstring>
#include <type_traits>

void TCvScore::SetPage(const TCvPage& Value) { FPage->Assign(Value); }

// Stores Value at Offset with the low byte first, whatever the byte order of the machine, and
// returns false when the block already holds those bytes. For example, the int16_t -2 becomes
// 0xFFFE and is stored as FE FF. Offset plus the size of T must lie within FSettings, as nothing
// here checks it.
template <class T> bool TCvScore::PutSetting(size_t Offset, T Value)
{
    uint8_t bytes[sizeof(T)];
    // The unsigned type makes the shifts below work on the plain bit pattern of negative values.
    // It also rules out T = bool, for which make_unsigned is not defined, so the flag setters pass
    // a uint8_t.
    const auto bits = static_cast<std::make_unsigned_t<T>>(Value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    if (std::memcmp(&FSettings[Offset], bytes, sizeof(T)) == 0) return false;
    std::memcpy(&FSettings[Offset], bytes, sizeof(T));
    return true;
}

// Recalculation comes before the repaint request so that the windows draw the new layout.
void TCvScore::SettingChanged(bool Recalc, bool Repaint, bool Change)
{
    if (Recalc) Recalculate(0);
    if (Repaint) InvalidateWindows();
    if (Change) Changed();
}

// Lays out and repaints, but does not call Changed().
void TCvScore::SetNoteInterval(int32_t Value)
{
    if (PutSetting(TSettings::NoteInterval, Value)) SettingChanged(true, true, false);
}

void TCvScore::SetEmptyPagesBefore(int16_t Value)
{
    if (PutSetting(TSettings::EmptyPagesBefore, Value)) SettingChanged(true, true, true);
}

void TCvScore::SetDefaultWidth(int16_t Value)
{
    if (PutSetting(TSettings::DefaultWidth, static_cast<uint16_t>(Value))) SettingChanged(true, true, true);
}

void TCvScore::SetDefaultStartDole(int16_t Value)
{
    if (PutSetting(TSettings::DefaultStartDole, Value)) SettingChanged(true, true, true);
}

void TCvScore::SetDefaultEndDole(int16_t Value)
{
    if (PutSetting(TSettings::DefaultEndDole, static_cast<uint16_t>(Value))) SettingChanged(true, true, true);
}

void TCvScore::SetOffsetAfterStart(int16_t Value)
{
    if (PutSetting(TSettings::OffsetAfterStart, Value)) SettingChanged(true, true, true);
}

void TCvScore::SetOffsetStem(int16_t Value)
{
    if (PutSetting(TSettings::OffsetStem, Value)) SettingChanged(true, true, true);
}

void TCvScore::SetOffsetAfterSize(int16_t Value)
{
    if (PutSetting(TSettings::OffsetAfterSize, Value)) SettingChanged(true, true, true);
}

void TCvScore::SetOffsetAfterClef(int16_t Value)
{
    if (PutSetting(TSettings::OffsetAfterClef, static_cast<uint16_t>(Value))) SettingChanged(true, true, true);
}

void TCvScore::SetOffsetAfterTone(int16_t Value)
{
    if (PutSetting(TSettings::OffsetAfterTone, static_cast<uint16_t>(Value))) SettingChanged(true, true, true);
}

void TCvScore::SetHorzAlign(bool Value)
{
    if (PutSetting(TSettings::HorzAlign, uint8_t(Value ? 1 : 0))) SettingChanged(true, true, true);
}

void TCvScore::SetVertAlign(bool Value)
{
    if (PutSetting(TSettings::VertAlign, uint8_t(Value ? 1 : 0))) SettingChanged(true, true, true);
}

// Only reports the change: the present layout and picture stay as they are.
void TCvScore::SetAutoJoin(uint8_t Value)
{
    if (PutSetting(TSettings::AutoJoin, Value)) SettingChanged(false, false, true);
}

void TCvScore::SetAlign(uint8_t Value)
{
    if (Value == Align()) return;
    FSettings[TSettings::Align] = Value;
    // While the score is loading, the value is stored without a layout pass, a repaint or a change
    // notice.
    if (Loading) return;
    Recalculate(0);
    InvalidateWindows();
    Changed();
}

// Switches the view style, lays the score out again and brings the active window's cursor into
// line with it. The selection is cleared before the recalculation, except in a viewer. Without an
// active window the work ends after the repaint request.
void TCvScore::SetViewStyle(TCvViewStyle Value)
{
    if (Value == ViewStyle()) return;
    FSettings[TSettings::ViewStyle] = Value;
    TCvScoreView* w = ActiveWindow();
    if (w && !Viewer) w->ClearSelection();
    Recalculate(0);
    InvalidateWindows();
    if (!w) return;
    w->ScrollToCursor(-1, false);
    // The cursor stays hidden while ValidateCursor may move it; restore shows it again whether
    // that call returns or throws.
    w->ShowCursor(false);
    // Not from a destructor: the view's handlers may raise, and that must
    // reach the caller rather than end the program.
    auto restore = [&] {
        w->ShowCursor(true);
        w->UpdateRuleMarkers();
        w->UpdatePageButtons();
        w->DoActiveChanged(ActiveVoice());
    };
    try {
        w->ValidateCursor(false, 0);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// In part view the count belongs to the active part, and is 0 when there is none; in other styles
// it is the score's own.
int32_t TCvScore::GetMinPageCount()
{
    if (ViewStyle() == vsPart) {
        TCvPart* part = ActivePart();
        return part ? part->MinPageCount() : 0;
    }
    return MinPageCount();
}

// Writes to the same place GetMinPageCount reads. Setting 3 in part view changes the active part's
// block and leaves the score's count alone; with no active part nothing happens.
void TCvScore::SetMinPageCount(int32_t Value)
{
    if (ViewStyle() == vsPart) {
        TCvPart* part = ActivePart();
        if (!part || part->MinPageCount() == Value) return;
        Bytes::PutI32(&part->Block()[TCvPart::TSettings::MinPageCount], Value);
    } else {
        if (Value == MinPageCount()) return;
        Bytes::PutI32(&FSettings[TSettings::MinPageCount], Value);
    }
    Recalculate(0);
    InvalidateWindows();
    Changed();
}

void TCvScore::SetNoteNames(const std::string& Value)
{
    if (Value == NoteNames) return;
    NoteNames = Value;
    InvalidateWindows();
}

void TCvScore::SetFlazholetName(const std::string& Value)
{
    if (Value == FlazholetName) return;
    FlazholetName = Value;
    InvalidateWindows();
}

void TCvScore::SetFrameOrientation(TCvFrameOrientation Value)
{
    if (Value == FrameOrientation) return;
    FrameOrientation = Value;
    Recalculate(0);
    InvalidateWindows();
}

void TCvScore::SetTabulatureStyle(TCvTabulatureStyle Value)
{
    if (Value == TabulatureStyle) return;
    TabulatureStyle = Value;
    Recalculate(0);
    InvalidateWindows();
}

// The name affects only the add state display, so the windows are asked to refresh that and
// nothing else.
void TCvScore::SetInsertName(const std::string& Value)
{
    if (Value == InsertName) return;
    InsertName = Value;
    InvalidateAddState();
}

void TCvScore::SetOverwriteName(const std::string& Value)
{
    if (Value == OverwriteName) return;
    OverwriteName = Value;
    InvalidateAddState();
}

void TCvScore::SetAddState(TCvAddState Value)
{
    if (Value == AddState) return;
    AddState = Value;
    InvalidateAddState();
}

void TCvScore::SetAutoLyric(bool Value)
{
    if (Value == AutoLyric) return;
    AutoLyric = Value;
    Recalculate(0);
    InvalidateWindows();
    Changed();
}

void TCvScore::SetAutoFillPage(bool Value)
{
    if (Value == AutoFillPage) return;
    AutoFillPage = Value;
    Recalculate(0);
    InvalidateWindows();
}

// Clamps the index to the font list: with three fonts, 7 becomes 2 and -4 becomes 0.
void TCvScore::SetSymbolFontIndex(int Value)
{
    const int count = static_cast<int>(SymbolFonts.size());
    if (Value >= count) Value = count - 1;
    // Must follow the upper clamp: an empty list gives -1 there, which becomes 0 here. Index 0
    // therefore does not prove that a font exists.
    if (Value < 0) Value = 0;
    SymbolFontIndex = Value;
}

void TCvScore::InvalidateAddState()
{
    for (TCvScoreView* w : FWindows) w->InvalidateAddState();
}

// Fills SymbolMetrics and 19 entries of GlyphWidths: slots 0 to 9 from Large, 10 to 12 from Small
// and 13 to 18 from Letters. Adding a code to a list shifts the slots after it, so the formatter's
// indexes and the array's size must follow.
void TCvScore::MeasureGlyphs()
{
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    TFont font;
    font.Name = SymbolFont;
    font.PixelsPerInch = 96;
    font.SetSize(144);
    canvas->SetFont(font);
    // Taken while the font is at size 144, so the metrics match the Large and Letters widths, not
    // the Small ones.
    SymbolMetrics = canvas->GetTextMetrics();
    // Slots in the order the measure formatter reads them.
    static const int Large[] = {64, 'A', 'B', 'C', 'D', 'E', 'F', '*', '4', '5'};
    static const int Small[] = {'*', '4', '5'};
    static const int Letters[] = {'M', 'N', 'O', 'P', 'Q', 'R'};
    int slot = 0;
    for (int code : Large) GlyphWidths[slot++] = canvas->TextWidth(SymbolFont::SymbolText(code));
    // The codes '*', '4' and '5' are measured a second time at size 112, so each has two slots:
    // '4' is in slot 8 for the large size and slot 11 for the small one.
    font.SetSize(112);
    canvas->SetFont(font);
    for (int code : Small) GlyphWidths[slot++] = canvas->TextWidth(SymbolFont::SymbolText(code));
    font.SetSize(144);
    canvas->SetFont(font);
    for (int code : Letters) GlyphWidths[slot++] = canvas->TextWidth(SymbolFont::SymbolText(code));
}
