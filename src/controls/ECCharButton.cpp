/*
 * Paints and runs a push button whose face can combine a glyph, a caption, a single character at a
 * free position and a separate drop-down part. Mouse handlers, SetDown and the group calls change
 * FState and FDown; Paint first reconciles FState with the enabled flag, then draws from it. Glyph
 * pictures are cut and coloured per state on demand by TECGlyphHolder and kept in lists shared by
 * image size. Grouped buttons find each other through their common parent widget, and an action
 * feeds its properties in through TECCharButtonLink.
 */
#include "controls/ECCharButton.h"

#include "controls/Action.h"
#include "controls/ControlPaint.h"
#include "controls/ImageList.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <map>

using TPrefixedText = TECCharButton::TFaceLayout::TCaption;

namespace {

constexpr TColor clGlyphGray = RGB(128, 128, 128);

// The glyph images of one size, shared by every button whose images have that
// size; slots of freed images are used again.
class TGlyphList {
public:
    // The map keeps only weak pointers, so a list lives as long as some holder uses it. When the
    // last one lets go, the entry stays with an expired pointer and the next request for that size
    // makes a new list.
    static std::shared_ptr<TGlyphList> For(QSize size)
    {
        static std::map<std::pair<int, int>, std::weak_ptr<TGlyphList>> lists;
        std::weak_ptr<TGlyphList>& slot = lists[{size.width(), size.height()}];
        std::shared_ptr<TGlyphList> list = slot.lock();
        if (!list) {
            list = std::make_shared<TGlyphList>();
            slot = list;
        }
        return list;
    }

    // Holders keep the returned index, so indexes must not shift: Delete blanks a slot instead of
    // erasing it. With images 0, 1 and 2 stored, Delete(1) followed by Add returns 1 again, while
    // a further Add returns 3.
    int Add(const QImage& image)
    {
        if (!FFree.empty()) {
            const int index = FFree.back();
            FFree.pop_back();
            FImages[static_cast<size_t>(index)] = image;
            return index;
        }
        FImages.push_back(image);
        return static_cast<int>(FImages.size()) - 1;
    }
    void Delete(int index)
    {
        FImages[static_cast<size_t>(index)] = QImage();
        FFree.push_back(index);
    }
    const QImage& Image(int index) const { return FImages[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(FImages.size() - FFree.size()); }

private:
    std::vector<QImage> FImages;
    std::vector<int> FFree;
};

bool IsSymbolFont(const std::string& name)
{
    return name == SymbolFont::SymbolsFamily || name == SymbolFont::JassSymbolsFamily;
}

// A single & marks the next character, && yields a literal &, and a trailing & stays as it is.
// Only the first mark counts. "A&&B &Copy" gives Plain "A&B Copy" with Underline 4, the index of
// the C in Plain.
TPrefixedText StripPrefixes(const QString& caption)
{
    TPrefixedText result;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != QLatin1Char('&') && result.Underline < 0)
                result.Underline = static_cast<int>(result.Plain.size());
        }
        result.Plain += caption[i];
    }
    result.Text = FromQString(result.Plain);
    return result;
}

void DrawPrefixed(TCanvas& canvas, int x, int y, const TPrefixedText& text)
{
    // Underline counts QChars of Plain, so the three parts are cut there and converted afterwards;
    // the same index into the converted Text could fall elsewhere once a character takes more than
    // one byte.
    if (text.Underline < 0)
        canvas.TextOut(x, y, text.Text);
    else
        TextOutUnderlined(canvas, x, y, FromQString(text.Plain.left(text.Underline)),
                          FromQString(text.Plain.mid(text.Underline, 1)),
                          FromQString(text.Plain.mid(text.Underline + 1)));
}

// Maps the colours of a picture: each pair (from, to); the rest unchanged.
QImage MapColors(const QImage& image, std::initializer_list<std::pair<QRgb, QRgb>> map)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            for (const auto& [from, to] : map)
                if ((line[x] | 0xFF000000u) == (from | 0xFF000000u)) {
                    line[x] = to | 0xFF000000u;
                    break;
                }
    }
    return result;
}

} // namespace

// The glyph of a button and the images of its states, made on first use.
class TECGlyphHolder {
public:
    std::function<void()> OnChange;

    ~TECGlyphHolder() { Discard(); }

    const QImage& Glyph() const { return FOriginal; }
    void SetGlyph(const QImage& value)
    {
        // The state images were cut from the old picture and sit in the list for its image size,
        // so they have to go before FOriginal is replaced.
        Discard();
        FOriginal = value.isNull() ? QImage() : value.convertToFormat(QImage::Format_ARGB32);
        if (OnChange) OnChange();
    }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value)
    {
        if (value == FNumGlyphs) return;
        // Another count changes the width of one image and with it the shared list that fits, so
        // the old slots are given back first.
        Discard();
        FNumGlyphs = value;
        if (OnChange) OnChange();
    }
    // Requiring a pixel of width per glyph keeps ImageSize from yielding a zero width. A strip 50
    // wide with 3 glyphs gives images 16 wide, and the last 2 columns are not used.
    bool HasImages() const { return !FOriginal.isNull() && FOriginal.width() >= FNumGlyphs; }
    QSize ImageSize() const
    {
        return HasImages() ? QSize(FOriginal.width() / FNumGlyphs, FOriginal.height()) : QSize();
    }

    // Returns the image of a state, making it on the first request and remembering its list index;
    // -1 in FIndexes means not made yet. The picture stays as made until Discard, even if the
    // system colours mixed into it change.
    QImage StateImage(TButtonState state)
    {
        if (!HasImages()) return QImage();
        // Without a third image a pressed button looks like a raised one, so both states share a
        // single slot instead of storing the same picture twice.
        if (state == bsDown && FNumGlyphs < 3) state = bsUp;
        int& index = FIndexes[state];
        if (index < 0) {
            if (!FList) FList = TGlyphList::For(ImageSize());
            index = FList->Add(MakeImage(state));
        }
        return FList->Image(index);
    }

    // Frees the state images; they are made again when next needed.
    void Discard()
    {
        // Slots are handed back before the list is released, because other buttons may go on using
        // that list and can then fill them again.
        for (int& index : FIndexes) {
            if (index >= 0 && FList) FList->Delete(index);
            index = -1;
        }
        FList.reset();
    }

private:
    QImage MakeImage(TButtonState state) const
    {
        const QSize size = ImageSize();
        int slot = static_cast<int>(state);
        // The strip is ordered by the values of TButtonState; a state beyond its end takes the
        // image of bsUp.
        if (slot >= FNumGlyphs) slot = bsUp;
        const QImage part = FOriginal.copy(slot * size.width(), 0, size.width(), size.height());
        if (state != bsDisabled) return TransparentBitmap(part);
        const QRgb face = ToQColor(clBtnFace).rgb();
        if (FNumGlyphs > 1) {
            // The bottom left pixel of the whole strip names the background colour. It is mapped
            // to the button face, and white and mid grey to the system highlight and shadow, so a
            // disabled picture follows the current colours.
            const QRgb transparent = FOriginal.pixel(0, FOriginal.height() - 1);
            return TransparentBitmap(MapColors(part,
                                               {{transparent, face},
                                                {qRgb(255, 255, 255), ToQColor(clBtnHighlight).rgb()},
                                                {qRgb(128, 128, 128), ToQColor(clBtnShadow).rgb()}}));
        }
        // One image only: its shape (what is neither background nor white) embossed on the face colour.
        QImage shape = TransparentBitmap(part);
        shape = TransparentBitmap(MapColors(shape, {{qRgb(255, 255, 255), 0}}));
        QImage result(size, QImage::Format_ARGB32);
        result.fill(face);
        QPainter painter(&result);
        // The highlight goes down first, one pixel right and below; the shadow drawn over it
        // leaves only a light rim showing, which gives the engraved look.
        painter.drawImage(1, 1, Silhouette(shape, clBtnHighlight));
        painter.drawImage(0, 0, Silhouette(shape, clBtnShadow));
        painter.end();
        return TransparentBitmap(result);
    }

    QImage FOriginal;
    int FNumGlyphs = 1;
    int FIndexes[4] = {-1, -1, -1, -1};
    std::shared_ptr<TGlyphList> FList;
};

// The tie of a button to its action, as any control has it.
class TECCharButtonLink : public TActionLink {
public:
    explicit TECCharButtonLink(TECCharButton* Client) : FClient(Client) {}

    void SetCaption(const QString& Value) override
    {
        // The button follows the action only while both still agree, so a caption given to the
        // button itself survives. For this the call has to come while Action() still holds the old
        // value; the three setters below compare in the same way.
        if (Action() && FClient->Caption() == Action()->Caption()) FClient->SetCaption(Value);
    }
    void SetEnabled(bool Value) override
    {
        if (Action() && FClient->isEnabled() == Action()->Enabled()) FClient->setEnabled(Value);
    }
    void SetHint(const QString& Value) override
    {
        if (Action() && FClient->toolTip() == Action()->Hint()) FClient->setToolTip(Value);
    }
    void SetVisible(bool Value) override
    {
        // Visibility is asked relative to the parent, since isVisible() would be false for any
        // button on a form not yet shown and the comparison would then fail.
        if (Action() && FClient->isVisibleTo(FClient->parentWidget()) == Action()->Visible())
            FClient->setVisible(Value);
    }
    void SetOnExecute(const TNotifyEvent& Value) override { FClient->ExecuteChanged(Value); }
    void Changed() override { FClient->ActionChange(Action(), false); }

private:
    TECCharButton* FClient;
};

TECCharButton::TECCharButton(QWidget* AParent) : QWidget(AParent), FGlyph(std::make_unique<TECGlyphHolder>())
{
    FGlyph->OnChange = [this] { update(); };
    resize(22, 23);
    setMouseTracking(true);
}

// Defaulted here because the unique_ptr needs the complete TECGlyphHolder to delete it, and that
// class exists only in this source.
TECCharButton::~TECCharButton() = default;

// ---- Properties ----

template <class T> static bool Store(T& field, const T& value)
{
    // Tells the setters whether anything changed, so that assigning an equal value causes no
    // repaint and no group or shortcut work.
    if (field == value) return false;
    field = value;
    return true;
}

void TECCharButton::SetCaption(const QString& Value)
{
    if (!Store(FCaption, Value)) return;
    UpdateShortcut();
    update();
}

void TECCharButton::SetFlat(bool Value)
{
    if (Store(FFlat, Value)) update();
}

TFont TECCharButton::Font() const
{
    // The parent's font is read at each call instead of being copied, so FFont keeps the button's
    // own font for when FParentFont is off or there is no parent.
    if (FParentFont && parentWidget()) return FontFromQFont(parentWidget()->font());
    return FFont;
}

void TECCharButton::SetFont(const TFont& Value)
{
    FParentFont = false;
    if (Store(FFont, Value)) update();
}

QFont TECCharButton::QtFont() const { return QFontFromFont(Font()); }

void TECCharButton::SetQtFont(const QFont& Value) { SetFont(FontFromQFont(Value)); }

void TECCharButton::SetParentFont(bool Value)
{
    if (Store(FParentFont, Value)) update();
}

void TECCharButton::SetBlackBorder(bool Value)
{
    if (Store(FBlackBorder, Value)) update();
}

const QImage& TECCharButton::Glyph() const { return FGlyph->Glyph(); }

void TECCharButton::SetGlyph(const QImage& Value) { FGlyph->SetGlyph(Value); }

void TECCharButton::SetLayout(TButtonLayout Value)
{
    if (Store(FLayout, Value)) update();
}

void TECCharButton::SetMargin(int Value)
{
    // -1 is a real value here: it asks LayoutFace to work out the margin. Anything lower is
    // ignored.
    if (Value < -1) return;
    if (Store(FMargin, Value)) update();
}

int TECCharButton::NumGlyphs() const { return FGlyph->NumGlyphs(); }

void TECCharButton::SetNumGlyphs(int Value)
{
    if (Value <= 0) return;
    // Four is the upper limit because there are four button states, one entry each in FIndexes. A
    // value of 6 becomes 4, while zero and negative values leave the count alone.
    FGlyph->SetNumGlyphs(std::min(Value, 4));
}

void TECCharButton::SetByte(int Value)
{
    // The value is later turned into a single byte, so 300 is stored as 255. Zero means that no
    // character is drawn.
    if (Store(FByte, std::clamp(Value, 0, 255))) update();
}

void TECCharButton::SetPosX(int Value)
{
    if (Store(FPosX, Value)) update();
}

void TECCharButton::SetPosY(int Value)
{
    if (Store(FPosY, Value)) update();
}

void TECCharButton::SetExpandText(const QString& Value)
{
    if (Store(FExpandText, Value)) update();
}

void TECCharButton::SetCustomDraw(bool Value)
{
    if (Store(FCustomDraw, Value)) update();
}

void TECCharButton::SetDropWidth(int Value)
{
    if (Value == FDropWidth || FDropWidth < 0 || FDropWidth >= width()) return;
    FDropWidth = Value;
    update();
}

void TECCharButton::SetSpacing(int Value)
{
    if (Store(FSpacing, Value)) update();
}

void TECCharButton::SetTransparent(bool Value)
{
    FTransparent = Value;
    // The attribute promises Qt that the button covers its whole area, so Qt does not clear the
    // background first; a transparent button needs what lies behind it and must not make that
    // promise.
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    update();
}

void TECCharButton::SetArrowStyle(TECArrowStyle Value)
{
    if (Store(FArrowStyle, Value)) update();
}

void TECCharButton::SetAntialiased(bool Value)
{
    if (Store(FAntialiased, Value)) update();
}

void TECCharButton::SetColor(TColor Value)
{
    if (Store(FColor, Value)) update();
}

// ---- Group ----

void TECCharButton::SetDown(bool Value)
{
    // A button outside a group cannot stay down, so a request for it turns into a request for up.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // Without FAllowAllUp a button that is down refuses to come up by itself. It is released only
    // when another button of its group goes down, through ButtonPressed.
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    if (Value) {
        if (FState == bsUp) update();
        FState = bsExclusive;
        UpdateExclusive();
    } else {
        FState = bsUp;
        // Set by commands and action states, inside edits: never a synchronous paint.
        update();
    }
}

void TECCharButton::SetGroupIndex(int Value)
{
    if (!Store(FGroupIndex, Value)) return;
    UpdateExclusive();
}

void TECCharButton::SetAllowAllUp(bool Value)
{
    if (!Store(FAllowAllUp, Value)) return;
    UpdateExclusive();
}

void TECCharButton::UpdateExclusive()
{
    // Group members are the direct children of the same parent with the same index. Index 0 means
    // no group, and a button without a parent has nobody to tell.
    if (FGroupIndex == 0 || !parentWidget()) return;
    for (QObject* child : parentWidget()->children())
        if (auto* button = qobject_cast<TECCharButton*>(child)) button->ButtonPressed(FGroupIndex, this);
}

void TECCharButton::ButtonPressed(int Group, TECCharButton* Sender)
{
    if (Group != FGroupIndex || Sender == this) return;
    // Clears the fields directly, since SetDown(false) would refuse when FAllowAllUp is off. The
    // test on Sender matters because this also runs when a raised button changes its group index
    // or FAllowAllUp, which must not release the one that is down.
    if (Sender->FDown && FDown) {
        FDown = false;
        FState = bsUp;
        update();
    }
    // FAllowAllUp holds for the group as a whole, so the sender's setting is copied to each
    // member, whether or not it was down.
    FAllowAllUp = Sender->FAllowAllUp;
}

// ---- Loading and action ----

void TECCharButton::ReadState(const std::function<void()>& readProperties)
{
    FLoading = true;
    if (readProperties) readProperties();
}

void TECCharButton::Loaded()
{
    FLoading = false;
    // Makes the image for the current state now, so the first paint finds it ready. The result is
    // not needed here.
    FGlyph->StateImage(isEnabled() ? bsUp : bsDisabled);
}

std::unique_ptr<TActionLink> TECCharButton::NewActionLink() { return std::make_unique<TECCharButtonLink>(this); }

void TECCharButton::ActionChange(TCustomAction* Sender, bool CheckDefaults)
{
    if (!Sender) return;
    // With CheckDefaults only properties still at their defaults are taken from the action; a
    // caption equal to the object name counts as such a default. Without it, as when the link
    // reports a change, the action's values replace the button's.
    if (!CheckDefaults || FCaption.isEmpty() || FCaption == objectName()) SetCaption(Sender->Caption());
    if (!CheckDefaults || isEnabled()) setEnabled(Sender->Enabled());
    if (!CheckDefaults || toolTip().isEmpty()) setToolTip(Sender->Hint());
    if (!CheckDefaults || !isHidden()) setVisible(Sender->Visible());
    TakeExecute(Sender, CheckDefaults);
    // The action's picture becomes the glyph when the button has none.
    TCustomImageList* images = Sender->ActionList() ? Sender->ActionList()->Images() : nullptr;
    if (images && Glyph().isNull() && Sender->ImageIndex() >= 0 && Sender->ImageIndex() < images->Count()) {
        QImage glyph(images->Width(), images->Height(), QImage::Format_ARGB32);
        // Pixels that the list's picture leaves clear get one definite colour from this ground, in
        // place of whatever the new image's memory held.
        glyph.fill(ToQColor(clFuchsia));
        QPainter painter(&glyph);
        painter.drawImage(0, 0, images->Image(Sender->ImageIndex()));
        painter.end();
        SetGlyph(glyph);
    }
}

void TECCharButton::Click() { RunClick(this); }

// ---- Painting ----

TECCharButton::TFaceLayout TECCharButton::LayoutFace(TCanvas& Canvas, const TRect& Client, int Offset) const
{
    // Under a right-to-left layout the glyph changes sides; top and bottom arrangements stay as
    // they are.
    TButtonLayout layout = FLayout;
    if (layoutDirection() == Qt::RightToLeft) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const QSize glyphSize = FGlyph->HasImages() ? FGlyph->ImageSize() : QSize(0, 0);
    TFaceLayout face;
    face.Caption = StripPrefixes(FCaption);
    const TSize textSize = FCaption.isEmpty() ? TSize{} : Canvas.TextExtent(face.Caption.Text);
    const int clientW = Client.Width(), clientH = Client.Height();

    TPoint& glyph = face.Glyph;
    TPoint& text = face.Text;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        glyph.Y = (clientH - glyphSize.height() + 1) / 2;
        text.Y = (clientH - textSize.cy + 1) / 2;
    } else {
        glyph.X = (clientW - glyphSize.width() + 1) / 2;
        text.X = (clientW - textSize.cx + 1) / 2;
    }
    int spacing = FSpacing, margin = FMargin;
    // A gap makes sense only between two parts. Setting it to 0 also takes a spacing of -1 out of
    // the cases below, so a lone glyph or caption with margin -1 is simply centred.
    if (textSize.cx == 0 || glyphSize.width() == 0) spacing = 0;
    const int extent = horizontal ? clientW : clientH;
    const int glyphExtent = horizontal ? glyphSize.width() : glyphSize.height();
    const int textExtent = horizontal ? textSize.cx : textSize.cy;
    // -1 stands for a distance to be worked out. Take an extent of 60, a glyph of 16 and a text of
    // 20. Both at -1 give 24 / 3 = 8 for each. Margin -1 with spacing 4 gives 21 / 2 = 10,
    // centring the pair. Margin 4 with spacing -1 gives 20 / 2 = 10, centring the text in the room
    // beside the glyph.
    if (margin == -1 && spacing == -1) {
        margin = (extent - glyphExtent - textExtent) / 3;
        spacing = margin;
    } else if (margin == -1) {
        margin = (extent - glyphExtent - spacing - textExtent + 1) / 2;
    } else if (spacing == -1) {
        spacing = (extent - margin - glyphExtent - textExtent) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        glyph.X = margin;
        text.X = glyph.X + glyphSize.width() + spacing;
        break;
    case blGlyphRight:
        glyph.X = clientW - margin - glyphSize.width();
        text.X = glyph.X - spacing - textSize.cx;
        break;
    case blGlyphTop:
        glyph.Y = margin;
        text.Y = glyph.Y + glyphSize.height() + spacing;
        break;
    case blGlyphBottom:
        glyph.Y = clientH - margin - glyphSize.height();
        text.Y = glyph.Y - spacing - textSize.cy;
        break;
    }
    // Up to here the positions are relative to the client area. Offset moves glyph and text
    // together, which the hover look uses to lift the face by -1 and drop its shadow by 1.
    glyph = {glyph.X + Client.Left + Offset, glyph.Y + Client.Top + Offset};
    text = {text.X + Client.Left + Offset, text.Y + Client.Top + Offset};
    return face;
}

void TECCharButton::DrawFace(TCanvas& Canvas, const TFaceLayout& Face, bool Glyph, bool GreyCaption)
{
    if (Glyph && FGlyph->HasImages()) DrawImage(Canvas, Face.Glyph.X, Face.Glyph.Y, FGlyph->StateImage(FState));
    if (FCaption.isEmpty()) return;
    const TFont font = Canvas.Font();
    const TBrush brush = Canvas.Brush();
    TFont look = font;
    // A clear brush keeps the text from painting a box over the face. Font and brush are put back
    // at the end, since Paint goes on with the same canvas.
    Canvas.SetBrush({brush.Color, bsClear});
    if (GreyCaption) {
        look.Color = clGlyphGray;
        Canvas.SetFont(look);
        DrawPrefixed(Canvas, Face.Text.X, Face.Text.Y, Face.Caption);
    } else if (FState == bsDisabled) {
        // Disabled text is engraved like a one-image glyph: a light copy one pixel right and
        // below, then the shadow colour on top.
        look.Color = clBtnHighlight;
        Canvas.SetFont(look);
        DrawPrefixed(Canvas, Face.Text.X + 1, Face.Text.Y + 1, Face.Caption);
        look.Color = clBtnShadow;
        Canvas.SetFont(look);
        DrawPrefixed(Canvas, Face.Text.X, Face.Text.Y, Face.Caption);
    } else {
        DrawPrefixed(Canvas, Face.Text.X, Face.Text.Y, Face.Caption);
    }
    Canvas.SetFont(font);
    Canvas.SetBrush(brush);
}

void TECCharButton::Paint(TCanvas& Canvas)
{
    const int w = width(), h = height();
    if (!RectVisible(Canvas, {0, 0, w, h})) return;
    // Enabling or disabling does not set FState, so it is brought into line here, before anything
    // is drawn from it. Disabling also ends a press in progress, and enabling again restores the
    // down look of a grouped button.
    if (!isEnabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    const bool pressed = FState == bsDown || FState == bsExclusive;
    const TFont font = Font();
    Canvas.SetFont(font);
    TRect paintRect{0, 0, w - FDropWidth, h};

    if (FState == bsExclusive && !(FFlat && FMouseInside))
        FillCheckerboard(Canvas, paintRect, clBtnFace, clBtnHighlight);

    if (FFlat) {
        if (!FTransparent) {
            Canvas.SetBrush({FColor, bsSolid});
            Canvas.FillRect(paintRect);
        }
        if (FBlackBorder) {
            TPen pen;
            TBrush brush{clWhite, bsClear};
            // Hovering outranks being down in a group, so a button that is bsExclusive shows the
            // hot colours under the mouse; only a press in progress keeps the pressed ones.
            if (FMouseInside && FState != bsDown) {
                pen.Color = clFlatFrame;
                brush = {clFlatHot, bsSolid};
            } else if (pressed) {
                pen.Color = clFlatFrame;
                brush = {clFlatPressed, bsSolid};
            } else {
                pen.Color = FBorderColor;
            }
            Canvas.SetPen(pen);
            Canvas.SetBrush(brush);
            if (ThemesEnabled())
                Canvas.RoundRect(paintRect.Left, paintRect.Top, paintRect.Right, paintRect.Bottom, 4, 4);
            else
                Canvas.Rectangle(paintRect);
        } else if (pressed || (FMouseInside && FState != bsDisabled)) {
            TRect edge = paintRect;
            DrawEdge(Canvas, edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        paintRect = InflateRect(paintRect, -1, -1);
    } else if (ThemesEnabled()) {
        DrawThemedButton(Canvas, paintRect,
                         pressed            ? TThemeState::Pressed
                             : FMouseInside ? TThemeState::Hot
                                            : TThemeState::Normal);
    } else {
        paintRect = DrawClassicButton(Canvas, paintRect, pressed);
        // Both colours are resolved first, so that a system colour and an equal plain RGB value
        // count as the same and the extra fill is skipped.
        if (ColorToRGB(FColor) != ColorToRGB(clBtnFace)) {
            Canvas.SetBrush({FColor, bsSolid});
            Canvas.FillRect({1, 1, w - 2, h - 2});
        }
    }

    // The handler replaces only glyph, caption and character. Background and frame are already
    // painted, and the drop-down arrow and the expand text still follow.
    if (FCustomDraw && OnDrawCharButton) {
        OnDrawCharButton(this, Canvas, paintRect);
    } else {
        if (pressed) {
            DrawFace(Canvas, LayoutFace(Canvas, paintRect, 0), true, false);
        } else if (FMouseInside && FFlat) {
            // The raised look comes from a grey shadow at +1 and the real face at -1, two pixels
            // apart. With a glyph only the glyph casts a shadow; the caption gets one when it
            // stands alone.
            const TFaceLayout below = LayoutFace(Canvas, paintRect, 1);
            if (FGlyph->HasImages())
                DrawImage(Canvas, below.Glyph.X, below.Glyph.Y, Silhouette(FGlyph->StateImage(FState), clGlyphGray));
            else
                DrawFace(Canvas, below, false, true);
            DrawFace(Canvas, LayoutFace(Canvas, paintRect, -1), true, false);
        } else if (!FCaption.isEmpty() || FGlyph->HasImages()) {
            DrawFace(Canvas, LayoutFace(Canvas, paintRect, 0), true, false);
        }

        if (FByte != 0) {
            // Symbol fonts get their text from SymbolFont; for other fonts FByte is one character
            // of the ANSI code page, which has to become UTF-8 for the canvas.
            const std::string character = IsSymbolFont(font.Name)
                ? SymbolFont::SymbolText(FByte)
                : Text::AnsiToUtf8(std::string(1, static_cast<char>(FByte)));
            TFont symbol = font;
            if (FAntialiased) symbol.Quality = fqAntialiased;
            Canvas.SetBrush({FColor, bsClear});
            if (FMouseInside && !pressed) {
                TFont grey = symbol;
                grey.Color = clGlyphGray;
                Canvas.SetFont(grey);
                Canvas.TextOut(FPosX + 1, FPosY + 1, character);
                Canvas.SetFont(symbol);
                Canvas.TextOut(FPosX - 1, FPosY - 1, character);
            } else {
                Canvas.SetFont(symbol);
                Canvas.TextOut(FPosX, FPosY, character);
            }
            Canvas.SetBrush({FColor, bsSolid});
        }
    }

    if (FDropWidth > 0) {
        static const TArrowDirection directions[] = {TArrowDirection::Down, TArrowDirection::Up, TArrowDirection::Left,
                                                     TArrowDirection::Right};
        // The table is indexed by FArrowStyle, so its order has to match that of TECArrowStyle.
        const TArrowDirection direction = directions[FArrowStyle];
        if (ThemesEnabled())
            DrawThemedScrollArrow(Canvas, {w - FDropWidth, -1, w + 1, h + 1}, direction,
                                  FDropPressed       ? TThemeState::Pressed
                                      : FMouseInside ? TThemeState::Hot
                                                     : TThemeState::Normal);
        else if (FDropPressed)
            DrawClassicScrollArrow(Canvas, {w - FDropWidth, 0, w, h}, direction, true);
        else
            DrawClassicScrollArrow(Canvas, {w - FDropWidth, -1, w, h}, direction, false);
    }

    if (!FExpandText.isEmpty()) {
        TFont small;
        small.Name = "Arial";
        small.SetSize(6);
        small.Color = clBlue;
        Canvas.SetFont(small);
        Canvas.SetBrush({clWhite, bsClear});
        const std::string text = FromQString(FExpandText);
        // Right-aligned against the drop-down part with two pixels to spare: at width 60, a
        // drop-down part of 12 and a text 10 wide, it starts at 60 - 12 - 10 - 2 = 36.
        Canvas.TextOut(w - FDropWidth - Canvas.TextWidth(text) - 2, 1, text);
        Canvas.SetBrush({clWhite, bsSolid});
    }
}

void TECCharButton::DrawGlyphGrayed(TCanvas& Canvas, int X, int Y)
{
    if (!FGlyph->HasImages()) return;
    DrawImage(Canvas, X, Y, Silhouette(FGlyph->StateImage(FState), clGlyphGray));
}

void TECCharButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    const QRect area = event->rect();
    // QRect::right() and bottom() name the last pixel inside, while the canvas rectangle ends one
    // past it: an area 22 wide from 0 has right() 21 and is clipped at 22.
    canvas.IntersectClipRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    Paint(canvas);
}

// ---- Mouse ----

void TECCharButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // A press on the drop-down part sets only FDropPressed, not FDragging, so moving does not
    // change the main face and the release ends in OnButtonClick instead of Click.
    if (FDropWidth > 0 && p.x() > width() - FDropWidth) {
        FDropPressed = true;
        repaint();
        return;
    }
    if (!FDown) {
        FState = bsDown;
        repaint();
    }
    FDragging = true;
}

void TECCharButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
    if (!FDragging) return;
    // While the left button is held, the face comes up when the mouse leaves and goes down again
    // when it returns. A button already down in its group keeps its look throughout.
    const TButtonState state = FDown ? bsExclusive : Inside(p.x(), p.y()) ? bsDown : bsUp;
    if (state == FState) return;
    FState = state;
    repaint();
}

void TECCharButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    if (event->button() != Qt::LeftButton) return;
    if (FDropPressed) {
        // Cleared and repainted before the handler runs, so the arrow does not stay pressed while,
        // for instance, a menu is open.
        FDropPressed = false;
        repaint();
        if (OnButtonClick) OnButtonClick(this);
        return;
    }
    if (!FDragging) return;
    FDragging = false;
    const bool inside = Inside(p.x(), p.y());
    if (FGroupIndex == 0) {
        FState = bsUp;
        // A release outside needs no paint here, because the move out of the button has already
        // drawn it raised.
        if (inside) repaint();
    } else if (inside) {
        SetDown(!FDown);
        // SetDown(true) asks for a repaint only from bsUp, but a press has left the state at
        // bsDown, so the down look is painted here. Going up is covered by SetDown itself.
        if (FDown) repaint();
    } else {
        if (FDown) FState = bsExclusive;
        repaint();
    }
    // Comes last, so that click handlers already find the new down state.
    if (inside) Click();
}

void TECCharButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press. Treating it as a press keeps the
    // second of two quick clicks from being lost.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && FDown && OnDblClick) OnDblClick(this);
}

void TECCharButton::enterEvent(QEnterEvent*)
{
    // Only flat buttons track hovering, and not while a widget holds the mouse grab, as the
    // pointer then belongs to that widget.
    if (!FFlat || !isEnabled() || QWidget::mouseGrabber()) return;
    FMouseInside = true;
    repaint();
}

void TECCharButton::leaveEvent(QEvent*)
{
    if (!FFlat || !isEnabled() || FDragging) return;
    FMouseInside = false;
    update();
}

void TECCharButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        FGlyph->StateImage(isEnabled() ? bsUp : bsDisabled);
        update();
        break;
    case QEvent::PaletteChange:
        // The disabled images have system colours mixed into them, so a new palette makes the
        // stored ones stale; the one for the current state is made again at once.
        FGlyph->Discard();
        FGlyph->StateImage(FState);
        update();
        break;
    case QEvent::FontChange: update(); break;
    default: break;
    }
}

// ---- Accelerator ----

void TECCharButton::UpdateShortcut()
{
    // The old key is released first, or the button would go on answering to the mnemonic of its
    // former caption. "&Copy" grabs Alt+C; a caption without a mark leaves FShortcutId at 0,
    // meaning none.
    if (FShortcutId) releaseShortcut(FShortcutId);
    FShortcutId = 0;
    const QKeySequence key = QKeySequence::mnemonic(FCaption);
    if (!key.isEmpty()) FShortcutId = grabShortcut(key);
}

bool TECCharButton::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == FShortcutId) {
        // Clicks directly, without the mouse handlers that toggle a grouped button. The event
        // counts as handled even when the button is disabled or hidden and no click follows.
        if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) Click();
        return true;
    }
    return QWidget::event(event);
}
