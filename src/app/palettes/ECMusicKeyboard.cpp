/*
 * Draws a piano keyboard with an optional column of note lengths beside it, and turns mouse clicks
 * and computer keys into note events. White and black keys each have a state per white-key index:
 * pressed keys come from the user's input here, sounding keys from outside through PressKey and
 * ReleaseKey. A press only lights a key; the click callback is raised on release, when the state
 * is cleared. The sizes worked out from the widget's width serve painting, hit tests and partial
 * repaints alike, so these must change together. The setters check the range, ask for a repaint
 * and, for octave, duration and offsets, tell the owner.
 */
#include "palettes/ECMusicKeyboard.h"

#include "controls/ControlPaint.h"
#include "platform/qt/QtCanvas.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace {

// Indexed by octave - 1, so octaves 1 to 9 fit exactly. The last entry also fills the space past
// the last key.
const TColor OctaveTints[9] = {0xEAEAFF, 0xEAFFFF, 0xEAFFED, 0xFFFFEA, 0xFFFFFF,
                               0xFFEAEB, 0xFFEAFF, 0xECEAFF, 0xEAFAFF};
constexpr TColor DarkRed = 0x0000DF;
// Height of the strip at the foot of the keys that is repainted when the letters change their
// colour.
constexpr int StripHeight = 14;

// The spelling of the black key after step s: {tone 1..7, accidental}.
struct TSpelling {
    int Tone, Note;
};
// Indexed by the step of the white key on the left, 0 for C. After D (step 1) comes {3, -1}, an E
// flat. Tone 0 marks E and B, which have no black key after them; BlackClick relies on it.
const TSpelling BlackSpellings[7] = {{1, 1}, {3, -1}, {0, 0}, {4, 1}, {5, 1}, {7, -1}, {0, 0}};

TFont Arial(int Points, TColor Color)
{
    TFont f;
    f.Name = "Arial";
    f.SetSize(Points);
    f.Color = Color;
    return f;
}

} // namespace

TECMusicKeyboard::TECMusicKeyboard(QWidget* AParent) : QWidget(AParent)
{
    // Qt does not erase the background of an opaque widget, so each paint has to fill the whole
    // exposed area, including the part beyond the keyboard's end.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, because mouseMoveEvent picks the duration from
    // the pointer's height.
    setMouseTracking(true);
    CalcGeometry();
}

// A black key carries the index of the white key on its left. It needs a white key on both sides,
// so the last index has none, nor have E (step 2) and B (step 6). Index -1 gives false, which lets
// callers pass "key - 1" unchecked and test the state array afterwards.
bool TECMusicKeyboard::BlackExists(int Index)
{
    if (Index < 0 || Index >= WhiteKeys - 1) return false;
    const int step = KeyStep(Index);
    return step != 2 && step != 6;
}

// Geometry ------------------------------------------------------------------------------

void TECMusicKeyboard::Geometry(int& Visible, int& End, int& KeyWidth) const
{
    const int client = width();
    if (Scrolls()) {
        // Seven keys fewer for each octave of scroll range: a largest offset of 4 shows 63 - 28 =
        // 35 keys. An offset of 1 would give 56, hence the cap at the real number of keys.
        Visible = std::min(63 - 7 * FMaxOffsetOttave, WhiteKeys);
        const int keys = std::max(0, (client - FSettingWidth - 2 * ButtonWidth) / Visible) * Visible + 1;
        End = keys + FSettingWidth + 2 * ButtonWidth;
        KeyWidth = keys / Visible;
    } else {
        Visible = WhiteKeys;
        // Keys get a whole number of pixels, and one more pixel holds the closing line on the
        // right. With 52 keys, a width of 600 and a column of 50: 550 / 52 = 10, so the keys take
        // 521 pixels, the end is 571 and a key is 10 wide. The last 29 pixels stay background.
        const int keys = std::max(0, (client - FSettingWidth) / WhiteKeys) * WhiteKeys + 1;
        End = keys + FSettingWidth;
        KeyWidth = keys / WhiteKeys;
    }
}

void TECMusicKeyboard::CalcGeometry()
{
    Geometry(FVisible, FEnd, FKeyWidth);
    FGeometryWidth = width();
}

// Brings the sizes up to date when the width has changed but the resize event has not come yet, as
// happens with a hidden widget. It is const, so it writes the cached sizes directly rather than
// through CalcGeometry.
const TECMusicKeyboard& TECMusicKeyboard::Synced() const
{
    if (FGeometryWidth != width()) {
        Geometry(FVisible, FEnd, FKeyWidth);
        FGeometryWidth = width();
    }
    return *this;
}

// The keyboard's end for the present width, that is the width without the unused rest. It works on
// local values and leaves the stored sizes alone.
int TECMusicKeyboard::PreferredWidth() const
{
    int visible = 0, end = 0, w = 0;
    Geometry(visible, end, w);
    return end;
}

int TECMusicKeyboard::KeysLeft() const
{
    if (!Scrolls()) return 0;
    // Octave 1 has only two white keys, A and B, so an offset of 1 hides 7 - 5 = 2 keys and an
    // offset of 2 hides 9. The result may be far left of the widget; painting clips it.
    const int scroll = FOffsetOctave > 0 ? KeyWidth() * (7 * FOffsetOctave - 5) : 0;
    return ButtonWidth - scroll;
}

// One pixel wider than the key, because the dividing line on the right is shared with the next
// key.
TRect TECMusicKeyboard::WhiteRect(int Index) const
{
    const int x = KeysLeft() + Index * KeyWidth();
    return {x, 0, x + KeyWidth() + 1, height()};
}

TRect TECMusicKeyboard::BlackRect(int Index) const
{
    // The black key is centred on the line between two white keys and reaches a quarter key to
    // each side. The additions cover the grey shadow at its right and lower edges, so these
    // numbers must follow the drawing in PaintKeys.
    const int xr = KeysLeft() + (Index + 1) * KeyWidth(), f = KeyWidth() / 4;
    return {xr - f - 1, 0, xr + f + 2, 4 * height() / 5 + 2};
}

TRect TECMusicKeyboard::OctaveStrip(int Octave) const
{
    // From the C of the octave (or key 0) to its B (or key 51).
    const int first = std::max(0, 7 * Octave - 12), last = std::min(WhiteKeys - 1, 7 * Octave - 6);
    const int x = KeysLeft();
    return {x + first * KeyWidth(), height() - StripHeight, x + (last + 1) * KeyWidth() + 1, height()};
}

TRect TECMusicKeyboard::DurationColumn() const { return {KeyboardEnd() - FSettingWidth, 0, KeyboardEnd(), height()}; }

// With scrolling, only the rows that fit are shown: 7 durations with a largest offset of 3 give 4
// rows. The setters keep the largest offset below the number of durations, so at least one row is
// left.
int TECMusicKeyboard::DurationRows() const
{
    return (FStyle & msScrollDuration) ? FMaxDuration - FMaxOffsetDuration : FMaxDuration;
}

int TECMusicKeyboard::RowHeight() const
{
    const int rows = std::max(1, DurationRows());
    // With scrolling, half the column's width is kept free at the bottom for the two arrow
    // buttons.
    return (FStyle & msScrollDuration) ? (height() - FSettingWidth / 2) / rows : height() / rows;
}

TRect TECMusicKeyboard::ButtonRect(TButton Button) const
{
    const int h = height();
    switch (Button) {
    case sbLeft: return {0, 0, ButtonWidth, h};
    case sbRight: return {KeyAreaRight(), 0, KeyAreaRight() + ButtonWidth, h};
    case sbUp:
    case sbDown: {
        const TRect c = DurationColumn();
        // The arrows start right under the last row, so they also take the pixels lost in the
        // division of the row height.
        const int top = DurationRows() * RowHeight(), mid = c.Left + FSettingWidth / 2;
        return Button == sbUp ? TRect{c.Left, top, mid, h} : TRect{mid, top, c.Right, h};
    }
    default: return {};
    }
}

void TECMusicKeyboard::InvalidateRect(const TRect& R)
{
    // Empty rectangles are dropped, so callers need not ask whether the duration column is shown.
    if (!R.IsEmpty()) update(R.Left, R.Top, R.Width(), R.Height());
}

void TECMusicKeyboard::resizeEvent(QResizeEvent* Event)
{
    CalcGeometry();
    QWidget::resizeEvent(Event);
}

// Properties ------------------------------------------------------------------------------

void TECMusicKeyboard::SetStyle(TMusicStyles Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    // The style decides whether there are scroll buttons, which changes the key width and the
    // keyboard's end.
    CalcGeometry();
    update();
}

void TECMusicKeyboard::SetSettingWidth(int Value)
{
    // 0 hides the column; a width between 1 and 9 leaves no room for a label.
    if (Value == FSettingWidth || Value < 0 || (Value > 0 && Value < 10)) return;
    FSettingWidth = Value;
    CalcGeometry();
    update();
}

void TECMusicKeyboard::SetDurationWidth(int Value)
{
    if (Value == FDurationWidth) return;
    FDurationWidth = Value;
    InvalidateRect({0, 0, std::max(0, Value), height()});
}

void TECMusicKeyboard::SetMaxDuration(int Value)
{
    if (Value < 2 || Value > 7 || Value == FMaxDuration) return;
    FMaxDuration = Value;
    // The order matters: the largest offset is limited first, then the offset by it, then the
    // position. Going from 7 durations to 3 with a largest offset of 4 leaves 2, and an offset of
    // 4 follows it down to 2. No callback is raised for these corrections.
    if (FMaxOffsetDuration > FMaxDuration - 1) FMaxOffsetDuration = FMaxDuration - 1;
    if (FOffsetDuration > FMaxOffsetDuration) FOffsetDuration = FMaxOffsetDuration;
    if (FDurationPosition > FMaxDuration - 1) FDurationPosition = FMaxDuration - 1;
    InvalidateRect(DurationColumn());
}

void TECMusicKeyboard::SetOffsetDuration(int Value)
{
    // Values out of range are ignored, not clamped. The arrow buttons depend on it: they pass
    // offset + 1 or - 1 without a check.
    if (Value < 0 || Value > FMaxOffsetDuration) return;
    FOffsetDuration = Value;
    InvalidateRect(DurationColumn());
    if (OnOffsetChanged) OnOffsetChanged(this);
}

void TECMusicKeyboard::SetMaxOffsetDuration(int Value)
{
    if (Value < 1 || Value > FMaxDuration - 1) return;
    FMaxOffsetDuration = Value;
    if (FOffsetDuration > Value) FOffsetDuration = Value;
    InvalidateRect(DurationColumn());
}

void TECMusicKeyboard::SetOffsetOctave(int Value)
{
    if (Value < 0 || Value > FMaxOffsetOttave) return;
    FOffsetOctave = Value;
    InvalidateRect({0, 0, std::max(0, KeyboardEnd() - FSettingWidth), height()});
    if (OnOffsetChanged) OnOffsetChanged(this);
}

void TECMusicKeyboard::SetMaxOffsetOttave(int Value)
{
    if (Value < 1 || Value > 8) return;
    FMaxOffsetOttave = Value;
    if (FOffsetOctave > Value) FOffsetOctave = Value;
    // The largest offset sets the number of visible keys, and so the key width.
    CalcGeometry();
    update();
}

void TECMusicKeyboard::SetDurationPosition(int Value)
{
    if (Value < 0 || Value > FMaxDuration - 1) return;
    FDurationPosition = Value;
    // Scrolls just far enough to show the chosen row. With 7 durations and a largest offset of 3,
    // four rows are visible; at offset 0, position 5 gives 5 + 3 - 7 + 1 = 2, so rows 2 to 5 show.
    // The offset is written directly, so OnOffsetChanged is not raised here, only
    // OnDurationChanged.
    if (Value < FOffsetDuration)
        FOffsetDuration = Value;
    else if (Value >= FMaxDuration + FOffsetDuration - FMaxOffsetDuration)
        FOffsetDuration = Value + FMaxOffsetDuration - FMaxDuration + 1;
    InvalidateRect(DurationColumn());
    if (OnDurationChanged) OnDurationChanged(this);
}

void TECMusicKeyboard::SetOctave(int Value)
{
    // Octaves outside 1 to 9 are ignored, so the arrow keys can step past either end without harm.
    if (Value < 1 || Value > 9) return;
    const int old = FOctave;
    FOctave = Value;
    // Without marks the current octave is not visible on the keys, so nothing is repainted or
    // scrolled.
    if (!(FStyle & msShowMarks)) return;
    InvalidateRect(OctaveStrip(old));
    InvalidateRect(OctaveStrip(Value));
    // At offset n the first octave shown is n + 1, and 9 minus the largest offset octaves fit.
    // With a largest offset of 4 five fit: octave 7 from offset 0 gives 7 + 4 - 9 = 2, which shows
    // octaves 3 to 7. Both results stay within the range SetOffsetOctave accepts.
    if (FOffsetOctave >= Value)
        SetOffsetOctave(Value - 1);
    else if (Value - FOffsetOctave >= 9 - FMaxOffsetOttave)
        SetOffsetOctave(Value + FMaxOffsetOttave - 9);
}

void TECMusicKeyboard::SetKeys(const std::string& Value)
{
    // The letters are matched without regard to case, so a change of case alone is not taken over,
    // not even for the drawn labels.
    if (QString::fromStdString(Value).compare(QString::fromStdString(FKeys), Qt::CaseInsensitive) == 0) return;
    FKeys = Value;
    if (FStyle & msShowMarks) InvalidateRect(OctaveStrip(FOctave));
}

void TECMusicKeyboard::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    update();
}

// Keys shown from outside ------------------------------------------------------------------

void TECMusicKeyboard::PressKey(int Octave, int Step, bool Black)
{
    // Step counts from 0 for C here. The lowest key is the A of octave 1: 7 + 5 - 12 = 0, so lower
    // steps of octave 1 give a negative index and are ignored. A black key is named by the white
    // key on its left.
    const int index = 7 * Octave + Step - 12;
    if (index < 0 || index >= WhiteKeys) return;
    auto& state = Black ? FBlack[static_cast<size_t>(index)] : FWhite[static_cast<size_t>(index)];
    if (state == ksSounding) return;
    state = ksSounding;
    InvalidateRect(Black ? BlackRect(index) : WhiteRect(index));
}

void TECMusicKeyboard::ReleaseKey(int Octave, int Step, bool Black)
{
    const int index = 7 * Octave + Step - 12;
    if (index < 0 || index >= WhiteKeys) return;
    auto& state = Black ? FBlack[static_cast<size_t>(index)] : FWhite[static_cast<size_t>(index)];
    // Only a sounding key is let go, so the end of a note does not release a key that the user
    // holds down.
    if (state != ksSounding) return;
    state = ksNormal;
    InvalidateRect(Black ? BlackRect(index) : WhiteRect(index));
}

void TECMusicKeyboard::ReleaseAllKeys()
{
    for (int i = 0; i < WhiteKeys; ++i) {
        if (FWhite[static_cast<size_t>(i)] == ksSounding) {
            FWhite[static_cast<size_t>(i)] = ksNormal;
            InvalidateRect(WhiteRect(i));
        }
        if (FBlack[static_cast<size_t>(i)] == ksSounding) {
            FBlack[static_cast<size_t>(i)] = ksNormal;
            InvalidateRect(BlackRect(i));
        }
    }
}

// Finds a point over a key for a duration row. White keys give their middle, black keys the line
// they are centred on. Row 0 lies one and a half row heights above the bottom, and each further
// row one height more: height 200, column 40 and 4 rows give 45 per row, so row 0 is at 200 - 67 =
// 133. Point is left untouched when the key does not exist.
bool TECMusicKeyboard::GetKeyPoint(int Octave, int Step, int Row, bool Black, TPoint& Point) const
{
    const int index = 7 * Octave + Step - 12;
    if (index < 0 || index >= WhiteKeys) return false;
    const int rows = std::max(1, FMaxDuration - FMaxOffsetDuration);
    const int g = (height() - FSettingWidth / 2) / rows;
    Point.Y = height() - g * Row - 3 * g / 2;
    Point.X = KeysLeft() + (index + 1) * KeyWidth() - (Black ? 0 : KeyWidth() / 2);
    return true;
}

// Painting ---------------------------------------------------------------------------------

void TECMusicKeyboard::PaintKeys(TCanvas& Canvas)
{
    const int h = height(), w = KeyWidth(), x0 = KeysLeft();
    const TRect area{KeyAreaLeft(), 0, KeyAreaRight(), h};
    // In a very narrow window the key width falls to 0, and there is nothing to draw.
    if (area.IsEmpty() || w <= 0) return;
    const int saved = Canvas.SaveDC();
    // Keys that are partly scrolled out would otherwise paint over the scroll buttons and the
    // duration column.
    Canvas.IntersectClipRect(area);
    const bool marks = (FStyle & msShowMarks) != 0;
    for (int i = 0; i < WhiteKeys; ++i) {
        const int x = x0 + i * w;
        // The whole range is walked, and keys outside the visible part are skipped.
        if (x + w < area.Left || x > area.Right) continue;
        const int octave = KeyOctave(i), step = KeyStep(i);
        const uint8_t state = FWhite[static_cast<size_t>(i)];
        const TColor face = state == ksSounding ? clRed : (FStyle & msColorOctave) ? OctaveTints[octave - 1] : FColor;
        Canvas.SetBrush({face, bsSolid});
        // Starts one pixel in, so the line drawn by the key on the left survives. That is also why
        // only key 0 draws a left line of its own.
        Canvas.FillRect({x + 1, 0, x + w, h});
        Canvas.SetPen({clBlack, 1, psSolid});
        if (i == 0) Canvas.Polyline({{x, 0}, {x, h - 3}});
        Canvas.Polyline({{x, h - 3}, {x + 1, h - 2}, {x + w - 1, h - 2}, {x + w, h - 3}, {x + w, 0}, {x, 0}});
        Canvas.SetPen({clGray, 1, psSolid});
        Canvas.Polyline({{x, h - 1}, {x + w + 1, h - 1}});
        if (state == ksPressed) {
            Canvas.Polyline({{x + w - 1, h - 3}, {x + w - 1, 1}, {x + 1, 1}, {x + 1, h - 2}});
        }
        if (marks) {
            Canvas.SetBrush({face, bsClear});
            // A key string of fewer than seven letters leaves the remaining steps without a label.
            if (step < static_cast<int>(FKeys.size())) {
                const TColor ink = octave != FOctave ? clSilver : hasFocus() ? clMaroon : clGray;
                Canvas.SetFont(Arial(8, ink));
                const std::string letter = FKeys.substr(static_cast<size_t>(step), 1);
                const int tw = Canvas.TextWidth(letter);
                Canvas.TextOut(x + (w - tw) / 2 + 1, h - 16, letter);
            }
            if (step == 0 && octave < 9) {
                Canvas.SetFont(Arial(7, clBlack));
                Canvas.TextOut(x + 2, 2, std::to_string(octave));
            }
        }
    }
    // Past the last key (scrolled to the right end).
    const int after = x0 + WhiteKeys * w + 1;
    // At the largest offset M, 7M - 5 keys are hidden and 63 - 7M places are shown, 58 in all for
    // 52 keys. The last six places are empty and must be filled here, as nothing else paints them.
    if (after < area.Right) {
        Canvas.SetBrush({(FStyle & msColorOctave) ? OctaveTints[8] : FColor, bsSolid});
        Canvas.FillRect({after, 0, area.Right, h});
    }
    const int g = 4 * h / 5, f = w / 4;
    // Black keys need a second pass: they overlap the white keys on both sides, and the right one
    // would cover them if they were drawn in the same loop.
    for (int j = 0; j < WhiteKeys; ++j) {
        if (!BlackExists(j)) continue;
        const int xr = x0 + (j + 1) * w;
        if (xr + f + 2 < area.Left || xr - f - 1 > area.Right) continue;
        const uint8_t state = FBlack[static_cast<size_t>(j)];
        // A pressed key loses its shadow and gets an inner grey line instead, which makes it look
        // pushed in.
        if (state != ksPressed) {
            Canvas.SetPen({clGray, 1, psSolid});
            Canvas.Polyline({{xr - f, g - 3}, {xr - f + 1, g}, {xr + f, g}, {xr + f + 1, g - 3}, {xr + f + 1, 0}});
        }
        const TColor body = state == ksSounding ? DarkRed : clBlack;
        Canvas.SetPen({body, 1, psSolid});
        Canvas.SetBrush({body, bsSolid});
        Canvas.Polygon(
            {{xr - f, 0}, {xr - f, g - 4}, {xr - f + 1, g - 1}, {xr + f, g - 1}, {xr + f, g - 4}, {xr + f, 0}});
        Canvas.SetPen({clSilver, 1, psSolid});
        Canvas.Polyline({{xr - f + 2, 4}, {xr - f + 2, g - 4}});
        if (state == ksPressed) {
            Canvas.SetPen({clGray, 1, psSolid});
            Canvas.Polyline({{xr - f + 1, 1}, {xr - f + 1, g - 3}, {xr + f - 1, g - 3}, {xr + f - 1, 1}});
        }
    }
    Canvas.RestoreDC(saved);
}

void TECMusicKeyboard::PaintButtons(TCanvas& Canvas)
{
    auto arrow = [&](TButton Button, TArrowDirection Direction) {
        const TRect r = ButtonRect(Button);
        const bool pushed = FPressedButton == Button;
        if (ThemesEnabled())
            DrawThemedScrollArrow(Canvas, r, Direction, pushed ? TThemeState::Pressed : TThemeState::Normal);
        else
            DrawClassicScrollArrow(Canvas, r, Direction, pushed);
    };
    if (Scrolls()) {
        arrow(sbLeft, TArrowDirection::Left);
        arrow(sbRight, TArrowDirection::Right);
    }
    if (FSettingWidth > 0 && (FStyle & msScrollDuration)) {
        arrow(sbUp, TArrowDirection::Up);
        arrow(sbDown, TArrowDirection::Down);
    }
}

void TECMusicKeyboard::PaintDurations(TCanvas& Canvas)
{
    if (FSettingWidth <= 0) return;
    const TRect column = DurationColumn();
    const int h = height(), rows = DurationRows(), rh = RowHeight();
    const bool scroll = (FStyle & msScrollDuration) != 0;
    Canvas.SetBrush({FColor, bsSolid});
    Canvas.FillRect(column);
    for (int i = 0; i < rows; ++i) {
        // Rows count from the bottom up, so the longest duration is the lowest. With scrolling,
        // row 0 stands on the arrow buttons, otherwise on the widget's lower edge.
        const int bottom = scroll ? rows * rh - i * rh : h - i * rh;
        const TRect r{column.Left, bottom - rh, column.Right, bottom};
        const int j = i + FOffsetDuration;
        const bool pushed = j == FDurationPosition;
        if (ThemesEnabled())
            DrawThemedButton(Canvas, r, pushed ? TThemeState::Pressed : TThemeState::Normal);
        else
            DrawClassicButton(Canvas, r, pushed);
        // Each row halves the one below: j = 3 gives 1 << 3, the label "1/8".
        const std::string label = j == 0 ? "c" : "1/" + std::to_string(1 << j);
        Canvas.SetFont(Arial(8, hasFocus() ? clBlack : clGray));
        Canvas.SetBrush({FColor, bsClear});
        const int tw = Canvas.TextWidth(label), th = Canvas.TextHeight(label);
        Canvas.TextOut(r.Left + (r.Width() - tw) / 2, r.Top + (r.Height() - th) / 2, label);
    }
}

QImage TECMusicKeyboard::PaintImage(const TRect& Clip)
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        TQtCanvas canvas(&image);
        // Only the clipped part of the image is drawn and the rest is left undefined, so the
        // caller may copy no more than the rectangle it passed.
        canvas.IntersectClipRect(Clip);
        // Beyond the keyboard's end.
        canvas.SetBrush({FColor, bsSolid});
        canvas.FillRect({KeyboardEnd(), 0, std::max(KeyboardEnd(), width()), height()});
        PaintKeys(canvas);
        PaintButtons(canvas);
        PaintDurations(canvas);
    }
    return image;
}

void TECMusicKeyboard::paintEvent(QPaintEvent* Event)
{
    const QRect r = Event->rect();
    // QRect's right and bottom are the last pixels inside, while TRect's lie one past them, hence
    // the + 1.
    const QImage image = PaintImage({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    QPainter painter(this);
    painter.drawImage(r, image, r);
}

// Mouse ------------------------------------------------------------------------------------

void TECMusicKeyboard::mousePressEvent(QMouseEvent* Event)
{
    setFocus(Qt::MouseFocusReason);
    if (Event->button() != Qt::LeftButton) return;
    const int x = static_cast<int>(Event->position().x()), y = static_cast<int>(Event->position().y());
    const int h = height(), keysEnd = KeyboardEnd() - FSettingWidth;
    if (x >= 0 && x < keysEnd) {
        if (Scrolls()) {
            for (TButton b : {sbLeft, sbRight})
                if (ButtonRect(b).Contains({x, y})) {
                    FPressedButton = b;
                    InvalidateRect(ButtonRect(b));
                    return;
                }
        }
        const int w = KeyWidth(), x0 = KeysLeft();
        if (w <= 0) return;
        // Inverts the layout, in which the divisor is key width times keys plus 1. Unscrolled with
        // 521 pixels, x = 105 gives 105 * 52 / 521 = 10, while the dividing line at x = 100 gives
        // 9 and so belongs to the key on its left. The empty places past the last key give an
        // index that the next check rejects.
        const int p = Scrolls() ? (x - x0) * VisibleKeys() / std::max(1, keysEnd - 2 * ButtonWidth)
                                : x * WhiteKeys / std::max(1, keysEnd);
        if (p < 0 || p >= WhiteKeys) return;
        if (y < 4 * h / 5) {
            // The upper four fifths hold the black keys. The one on the left is p - 1 and the one
            // on the right p, each reaching a quarter key and one pixel into this white key; the
            // middle stays white.
            const int hw = w / 4 + 1, left = x0 + p * w, right = left + w;
            int black = -1;
            if (BlackExists(p - 1) && x <= left + hw)
                black = p - 1;
            else if (BlackExists(p) && x >= right - hw)
                black = p;
            if (black >= 0) {
                FBlack[static_cast<size_t>(black)] = ksPressed;
                InvalidateRect(BlackRect(black));
                // The octave follows the mouse and may scroll the keys at once. The key is
                // remembered by index, not by place, so the release still finds it.
                SetOctave(KeyOctave(black));
                return;
            }
        }
        if (y < h) {
            FWhite[static_cast<size_t>(p)] = ksPressed;
            InvalidateRect(WhiteRect(p));
            SetOctave(KeyOctave(p));
        }
        return;
    }
    if (x >= keysEnd && x < KeyboardEnd() && FSettingWidth > 0) {
        const int rows = DurationRows(), rh = RowHeight();
        if (FStyle & msScrollDuration) {
            if (y >= rows * rh) {
                FPressedButton = x < keysEnd + FSettingWidth / 2 ? sbUp : sbDown;
                InvalidateRect(ButtonRect(FPressedButton));
                return;
            }
            for (int i = 0; i < rows; ++i) {
                const int bottom = rows * rh - i * rh;
                // Both edges are excluded, so a click exactly on the border between two rows
                // chooses nothing.
                if (y > bottom - rh && y < bottom) SetDurationPosition(i + FOffsetDuration);
            }
        } else {
            for (int i = 0; i < rows; ++i) {
                const int bottom = h - i * rh;
                if (y > bottom - rh && y < bottom) SetDurationPosition(i + FOffsetDuration);
            }
        }
    }
}

void TECMusicKeyboard::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    if (FPressedButton != sbNone) {
        const TButton b = FPressedButton;
        // Cleared before the setters run, because they call the owner's handlers, which then find
        // no button held.
        FPressedButton = sbNone;
        switch (b) {
        case sbLeft: SetOffsetOctave(FOffsetOctave - 1); break;
        case sbRight: SetOffsetOctave(FOffsetOctave + 1); break;
        // Up raises the offset, since rows are numbered from the bottom and higher ones appear at
        // the top.
        case sbUp: SetOffsetDuration(FOffsetDuration + 1); break;
        case sbDown: SetOffsetDuration(FOffsetDuration - 1); break;
        default: break;
        }
        InvalidateRect(ButtonRect(b));
    }
    // The release clicks the keys that are lit as pressed, wherever the pointer is by now. The
    // state goes back to normal before the callback, so a handler sees the key already up.
    for (int i = 0; i < WhiteKeys; ++i)
        if (FWhite[static_cast<size_t>(i)] == ksPressed) {
            FWhite[static_cast<size_t>(i)] = ksNormal;
            InvalidateRect(WhiteRect(i));
            if (OnKeyClick) OnKeyClick(this, KeyOctave(i), 0, KeyStep(i) + 1);
        }
    for (int j = 0; j < WhiteKeys; ++j)
        if (FBlack[static_cast<size_t>(j)] == ksPressed) {
            FBlack[static_cast<size_t>(j)] = ksNormal;
            InvalidateRect(BlackRect(j));
            BlackClick(j);
        }
}

void TECMusicKeyboard::BlackClick(int Index)
{
    // Reports the key as one fixed spelling: the black key after C is always tone 1 with
    // accidental 1, never tone 2 with -1. The octave of the white key on the left serves for both
    // neighbours, because no black key lies between B and the next C.
    const TSpelling s = BlackSpellings[KeyStep(Index)];
    if (s.Tone && OnKeyClick) OnKeyClick(this, KeyOctave(Index), s.Note, s.Tone);
}

void TECMusicKeyboard::mouseMoveEvent(QMouseEvent* Event)
{
    const int x = static_cast<int>(Event->position().x()), y = static_cast<int>(Event->position().y());
    // The row height is kept at 1 or more, because it is a divisor below.
    const int keysEnd = KeyboardEnd() - FSettingWidth, rows = DurationRows(), rh = std::max(1, RowHeight());
    const bool inColumn = x >= keysEnd && x < KeyboardEnd() && FSettingWidth > 0;
    const bool scroll = (FStyle & msScrollDuration) != 0;
    bool taken = false;
    if (FMouseTrack) {
        const bool overButton =
            Scrolls() && (ButtonRect(sbLeft).Contains({x, y}) || ButtonRect(sbRight).Contains({x, y}));
        if (overButton || (scroll && inColumn && y >= rows * rh)) {
            unsetCursor();
        } else {
            const int top = scroll ? rows * rh : height();
            // The pointer's height alone chooses the duration, also over the piano keys. With 4
            // rows of 45 pixels and top 180, y = 100 gives 79 / 45 = row 1. Points below the rows
            // count as row 0, points above the widget as the top row.
            const int row = y >= top ? 0 : std::min(rows - 1, (top - 1 - y) / rh);
            SetDurationPosition(row + FOffsetDuration);
            if (OnTrackMouse) OnTrackMouse(this, true);
            taken = true;
        }
    }
    // The flag keeps a single move from reporting both true and false to OnTrackMouse.
    if (inColumn && !taken && OnTrackMouse) OnTrackMouse(this, false);
}

// Computer keyboard ------------------------------------------------------------------------

int TECMusicKeyboard::LetterPosition(const QKeyEvent* Event) const
{
    const QString text = Event->text();
    QChar c = text.isEmpty() ? QChar() : text.at(0).toUpper();
    if (c.isNull() && Event->key() >= Qt::Key_A && Event->key() <= Qt::Key_Z) c = QChar(Event->key());
    if (c.isNull() || !c.isLetter()) return -1;
    const QString keys = QString::fromStdString(FKeys).toUpper();
    const int at = static_cast<int>(keys.indexOf(c));
    return at >= 0 && at < 7 ? at + 1 : -1;
}

void TECMusicKeyboard::keyPressEvent(QKeyEvent* Event)
{
    int key = Event->key();
    const Qt::KeyboardModifiers shift = Event->modifiers();
    if (OnKeyDown) OnKeyDown(this, key, shift);
    // A key of 0 after the callback ends the handling. A changed key acts only on the movement and
    // digit keys, because the letter is read from the event itself.
    if (key == 0) return;
    // When FCtrlMove is set, the movement keys work only with Ctrl. Without it they are still
    // consumed and do not reach the parent.
    const bool move = !FCtrlMove || (shift & Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Space:
        // Space is reported as tone -1 with octave 0, once per press and not on auto-repeat.
        if (!Event->isAutoRepeat() && OnKeyClick) OnKeyClick(this, 0, 0, -1);
        return;
    case Qt::Key_Home:
        if (move) SetOctave(1);
        return;
    case Qt::Key_End:
        // Octave 8 is the last complete one; octave 9 has only its C, and is reached with the 9
        // key or the right arrow.
        if (move) SetOctave(8);
        return;
    case Qt::Key_Left:
        if (move) SetOctave(FOctave - 1);
        return;
    case Qt::Key_Right:
        if (move) SetOctave(FOctave + 1);
        return;
    case Qt::Key_Up:
        if (move) SetDurationPosition(FDurationPosition + 1);
        return;
    case Qt::Key_Down:
        if (move) SetDurationPosition(FDurationPosition - 1);
        return;
    default: break;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        SetOctave(key - Qt::Key_0);
        return;
    }
    const int letter = LetterPosition(Event);
    if (letter < 0) {
        // Qt's default handler ignores the event, so keys that mean nothing here go on to the
        // parent widget.
        QWidget::keyPressEvent(Event);
        return;
    }
    // The letter counts from 1, hence 13 where PressKey has 12: C in octave 4 is 28 + 1 - 13 = 16.
    // In octave 1 the first five letters fall below 0 and do nothing.
    const int white = 7 * FOctave + letter - 13;
    if (white < 0 || white >= WhiteKeys) return;
    if (shift & Qt::ShiftModifier) {
        // Shift takes the black key to the left of the letter's white key: D in octave 4 is key
        // 17, so black key 16, the one after C. For C and F there is none. BlackExists must be
        // asked first, as the index can be -1.
        const int black = white - 1;
        if (!BlackExists(black) || FBlack[static_cast<size_t>(black)] == ksPressed) return;
        FBlack[static_cast<size_t>(black)] = ksPressed;
        InvalidateRect(BlackRect(black));
    } else {
        // Auto-repeat ends here, because the key is already lit.
        if (FWhite[static_cast<size_t>(white)] == ksPressed) return;
        FWhite[static_cast<size_t>(white)] = ksPressed;
        InvalidateRect(WhiteRect(white));
    }
}

void TECMusicKeyboard::keyReleaseEvent(QKeyEvent* Event)
{
    int key = Event->key();
    const Qt::KeyboardModifiers shift = Event->modifiers();
    // Auto-repeat sends releases while the key is held; without this check a held letter would
    // click again and again.
    if (Event->isAutoRepeat()) return;
    if (OnKeyUp) OnKeyUp(this, key, shift);
    if (key == 0) return;
    const int letter = LetterPosition(Event);
    if (letter < 0) {
        QWidget::keyReleaseEvent(Event);
        return;
    }
    const int white = 7 * FOctave + letter - 13;
    if (white < 0 || white >= WhiteKeys) return;
    // The key the press lit decides, so Shift let go before the letter still
    // gives the black key.
    const int black = white - 1;
    const bool blackDown = BlackExists(black) && FBlack[static_cast<size_t>(black)] == ksPressed;
    const bool whiteDown = FWhite[static_cast<size_t>(white)] == ksPressed;
    // A lit black key wins. If neither key is lit, Shift decides, and the click is still raised.
    if (blackDown || (!whiteDown && (shift & Qt::ShiftModifier))) {
        if (!BlackExists(black)) return;
        if (blackDown) {
            FBlack[static_cast<size_t>(black)] = ksNormal;
            InvalidateRect(BlackRect(black));
        }
        BlackClick(black);
    } else {
        if (FWhite[static_cast<size_t>(white)] == ksPressed) {
            FWhite[static_cast<size_t>(white)] = ksNormal;
            InvalidateRect(WhiteRect(white));
        }
        // The letter's place, 1 to 7, is the tone itself, so no conversion is needed.
        if (OnKeyClick) OnKeyClick(this, FOctave, 0, letter);
    }
}

void TECMusicKeyboard::focusInEvent(QFocusEvent* Event)
{
    // Only the letters of the current octave and the duration labels change colour with the focus,
    // so the rest need not be repainted.
    InvalidateRect(OctaveStrip(FOctave));
    InvalidateRect(DurationColumn());
    QWidget::focusInEvent(Event);
}

void TECMusicKeyboard::focusOutEvent(QFocusEvent* Event)
{
    InvalidateRect(OctaveStrip(FOctave));
    InvalidateRect(DurationColumn());
    QWidget::focusOutEvent(Event);
}
