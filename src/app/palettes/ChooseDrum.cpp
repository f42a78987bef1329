/*
 * Shows a popup grid of drum styles and reports the clicked one by its index in the style list.
 * BuildButtons matches the buttons to the list and runs again on each change notice; painting and
 * clicks then find a button's style through FAttached. A click closes the popup until the user
 * drags it by the caption, after which it stays open as a floating window. The palette shares one
 * popup through SharedPopup, which is emptied on closing and on destruction. The remaining
 * DrumStyles functions paint drum faces on buttons elsewhere.
 */
#include "palettes/ChooseDrum.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/DrumStyles.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Step is the button size plus a gap of one pixel.
constexpr int ButtonSize = 26, Step = 27;
constexpr TColor DrumBorder = 4210754;

} // namespace

// Without a list of its own the popup uses the palette's shared styles. No buttons are made here;
// they appear with the first call of BuildButtons.
TFChooseDrum::TFChooseDrum(QWidget* AParent, TDrumStyles* Styles)
    : TFChooserPopup("Drum style", true, AParent),
      FStyles(Styles ? Styles : &DrumStyles::PaletteStyles())
{
    setObjectName("FChooseDrum");
    SBDrums = new QScrollArea(Client());
    SBDrums->setObjectName("SBDrums");
    SBDrums->setFrameShape(QFrame::NoFrame);
    SBDrums->setWidgetResizable(false);
    SBDrums->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SBDrums->setBackgroundRole(QPalette::Window);
    FBox = new QWidget();
    FBox->setAutoFillBackground(false);
    // The scroll area takes ownership of the box. As the area doesn't resize its widget,
    // BuildButtons has to set the box's size itself.
    SBDrums->setWidget(FBox);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SBDrums);
    resize(120, 100);
    // Installed after the skin's own filter, so it sees a press on the caption first.
    installEventFilter(this);
    TranslateTexts();
    Language()->OnTranslated = [this] { HintExtra(); };
    FStylesUse = FStyles->Notice().Subscribe([this](const void*) { BuildButtons(); });
}

void TFChooseDrum::HintExtra()
{
    if (FExtra) FExtra->setToolTip(QString::fromStdString(Language()->GetMessage(Standard ? 0 : 1)));
}

// Watches presses and releases without consuming them: the base class gets each event afterwards.
// A press outside the caption, or on a caption button, clears the flag again.
bool TFChooseDrum::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == this && Designer()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            const QPoint p = static_cast<QMouseEvent*>(Event)->position().toPoint();
            // Only the user's drag by the caption moves the popup off its place.
            FCaptionHeld = Designer()->HitTest(p.x(), p.y()) == HTCAPTION && !Designer()->ButtonAt(p.x(), p.y());
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            FCaptionHeld = false;
        }
    }
    return TFChooserPopup::eventFilter(Watched, Event);
}

TFChooseDrum::~TFChooseDrum()
{
    // Popups built on another style list may exist beside the shared one, so the slot is cleared
    // only by the popup it points to.
    if (DrumStyles::SharedPopup() == this) DrumStyles::SharedPopup() = nullptr;
}

TECCharButton* TFChooseDrum::NewButton(const QString& Name)
{
    auto* button = new TECCharButton(FBox);
    button->setObjectName(Name);
    button->SetFlat(true);
    button->SetBlackBorder(true);
    button->SetBorderColor(DrumBorder);
    button->SetGroupIndex(1);
    button->SetCustomDraw(true);
    button->OnDrawCharButton = [this, button](TObject*, TCanvas& Canvas, TRect R) { DrawButton(button, Canvas, R); };
    button->SetOnClick([this, button](TObject*) { DrumButtonClick(button); });
    // A child added to a box that is already visible stays hidden until it is shown explicitly.
    button->show();
    return button;
}

// Reuses existing buttons by position and creates or deletes only the difference. The extra button
// is drawn in a row above the styles but kept last in FButtons, so that indexes 0 to count - 1
// match the style list.
void TFChooseDrum::BuildButtons()
{
    const int count = FStyles->Count();
    const bool wide = count > 39;
    const int width = wide ? 224 : 120, perRow = wide ? 8 : 4;
    const bool extra = Standard || Auto;
    int offset = extra ? Step : 0;
    FAttached.clear();
    std::vector<TECCharButton*> kept;
    for (int k = 0; k < count; ++k) {
        TECDrumDescription* style = FStyles->Ensure(k);
        const int column = k % perRow;
        TECCharButton* button = k < static_cast<int>(FButtons.size()) ? FButtons[static_cast<size_t>(k)]
                                                                      : NewButton("CBDrum" + QString::number(k));
        button->SetCaption(QString::fromStdString(style->Name));
        button->setToolTip(QString::fromStdString(style->Hint));
        button->setGeometry(column * Step, offset, ButtonSize, ButtonSize);
        FAttached[button] = style;
        kept.push_back(button);
        // Moves down after a full row or after the last style. Ten styles with the extra button
        // start at 27, fill three rows and end at 108.
        if (column == perRow - 1 || k == count - 1) offset += Step;
    }
    FExtra = nullptr;
    if (extra) {
        TECCharButton* button =
            count < static_cast<int>(FButtons.size()) ? FButtons[static_cast<size_t>(count)] : NewButton(QString());
        button->setObjectName(QString());
        button->SetCaption(QString());
        button->setGeometry(0, 0, ButtonSize, ButtonSize);
        FExtra = button;
        HintExtra();
        kept.push_back(button);
    }
    // FButtons still holds the old set here, so surplus buttons must be deleted before it is
    // replaced. FAttached was refilled above and no longer refers to them.
    for (size_t i = kept.size(); i < FButtons.size(); ++i) delete FButtons[i];
    FButtons = std::move(kept);
    FBox->resize(width, std::max(offset, Step));
    FRowOffset = offset;
    // The popup follows its content only within these limits; otherwise it keeps its present
    // height and the box scrolls. An offset of 108 gives a height of 143, while a single row of 27
    // changes nothing.
    const int height = offset > 41 && offset < 399 ? offset + 35 : this->height();
    resize(width, height);
}

// A null result marks the extra button, which is never entered in FAttached.
TECDrumDescription* TFChooseDrum::StyleOf(const TECCharButton* Button) const
{
    const auto it = FAttached.find(Button);
    return it == FAttached.end() ? nullptr : it->second;
}

void TFChooseDrum::SetDrumStyle(int Index)
{
    TECCharButton* button = nullptr;
    // The test against the style count matters because FButtons may hold the extra button at index
    // count. An index out of range leaves the current choice as it is.
    if (Index == ExtraIndex)
        button = FExtra;
    else if (Index >= 0 && Index < FStyles->Count() && Index < static_cast<int>(FButtons.size()))
        button = FButtons[static_cast<size_t>(Index)];
    if (button) button->SetDown(true);
}

void TFChooseDrum::DrumButtonClick(TECCharButton* Button)
{
    const TECDrumDescription* style = StyleOf(Button);
    // The index is looked up at the time of the click, from the style and not from the button's
    // position. The callback runs before the popup closes.
    const int index = style ? FStyles->IndexOf(style) : ExtraIndex;
    if (OnChoose) OnChoose(this, index);
    if (!FTornOff) close();
}

void TFChooseDrum::DrawButton(TECCharButton* Button, TCanvas& Canvas, TRect R)
{
    const bool autoFace = Button == FExtra && Auto;
    DrumStyles::DrawDrumStyle(Canvas, StyleOf(Button), autoFace, R, DrumStyles::HoverFace(*Button));
}

void TFChooseDrum::moveEvent(QMoveEvent* Event)
{
    TFChooserPopup::moveEvent(Event);
    // Shown is set only after the first show, and the caption must be held, so placing the popup
    // from code doesn't tear it off.
    if (Shown && !FTornOff && FCaptionHeld && isVisible() && Event->oldPos() != Event->pos()) TearOff();
}

void TFChooseDrum::TearOff()
{
    // From now on a small floating window of drum styles that reports every click.
    FTornOff = true;
    HoldOpen = true;
    // The new skin is applied to a temporary widget and copied over while that widget still
    // exists. Both flags are set before this, so a failure here changes the look only.
    try {
        QWidget model;
        const TECFormDesigner* middle = BrevantInterface::ApplyFormSkin(&model, BrevantInterface::skMiddle);
        if (Designer() && middle) {
            Designer()->Assign(*middle);
            setPalette(model.palette());
        }
    } catch (const std::exception&) {
        // The popup keeps its small skin; it is torn off all the same.
    }
}

void TFChooseDrum::showEvent(QShowEvent* Event)
{
    TFChooserPopup::showEvent(Event);
    const QRect r = frameGeometry();
    BrevantInterface::SetHelperTopics({"DrumStyle"}, false, r.left(), r.top(), r.width(), r.height());
}

void TFChooseDrum::closeEvent(QCloseEvent* Event)
{
    // Emptying the slot makes the next ShowPalettePopup create a new popup, which starts attached
    // again even if this one was torn off.
    if (DrumStyles::SharedPopup() == this) DrumStyles::SharedPopup() = nullptr;
    TFChooserPopup::closeEvent(Event);
    if (ProgramServices()) ProgramServices()->UpdateHelperContext();
}

TFChooseDrum* DrumStyles::ShowPalettePopup(QWidget* DropButton, int DrumStyle,
                                           std::function<void(TObject*, int)> OnChoose)
{
    TFChooseDrum*& popup = SharedPopup();
    if (!popup) popup = new TFChooseDrum(DropButton ? DropButton->window() : nullptr);
    // The buttons come first because placing needs the final size and SetDrumStyle needs a button
    // to press. An open popup is reused: it is rebuilt, moved and given the new callback.
    popup->BuildButtons();
    if (DropButton) BrevantInterface::PlacePopupUnder(DropButton, popup);
    popup->SetDrumStyle(DrumStyle);
    popup->OnChoose = std::move(OnChoose);
    popup->show();
    popup->Shown = true;
    return popup;
}

void DrumStyles::DrawDrumNoteButton(TECCharButton& Button, int DrumStyle, TCanvas& Canvas, const TRect& R)
{
    TDrumStyles& styles = PaletteStyles();
    if (DrumStyle < 0 || DrumStyle >= styles.Count()) {
        // With no such style nothing is painted, and the button's custom drawing is turned off.
        Button.SetCustomDraw(false);
        return;
    }
    DrawDrumStyle(Canvas, styles.Ensure(DrumStyle), false, R, HoverFace(Button));
}

void DrumStyles::DrawDrumNoteFace(TECCharButton& Button, int DrumStyle, bool Auto, TCanvas& Canvas, const TRect& R)
{
    // 255 stands for no particular style and must be caught before DrawDrumNoteButton, which would
    // treat it as a list index.
    if (DrumStyle == 255) {
        DrawDrumStyle(Canvas, nullptr, Auto, R, HoverFace(Button));
        return;
    }
    DrawDrumNoteButton(Button, DrumStyle, Canvas, R);
}

void DrumStyles::SetSymbolFaces(const std::vector<TECCharButton*>& Glyphs, TECCharButton* DrumNote,
                                std::function<int()> Style, bool Auto,
                                std::function<void(TECCharButton*, TCanvas&, const TRect&, bool Grey)> Paint)
{
    // Style is called at each paint and so follows the current choice, whereas Auto is fixed at
    // the time of this call. The stored handlers copy Paint because they outlive this method.
    DrumNote->SetCustomDraw(true);
    DrumNote->OnDrawCharButton = [DrumNote, Style, Auto](TObject*, TCanvas& Canvas, TRect R) {
        DrawDrumNoteFace(*DrumNote, Style(), Auto, Canvas, R);
    };
    for (TECCharButton* b : Glyphs) {
        b->SetCustomDraw(true);
        b->OnDrawCharButton = [b, Paint](TObject*, TCanvas& Canvas, TRect R) {
            ProgramModule::DrawRaisedFace(HoverFace(*b), R,
                                          [&](const TRect& Face, bool Grey) { Paint(b, Canvas, Face, Grey); });
        };
    }
}

// Returns a reference so that callers can fill and clear the slot itself. The pointer doesn't own
// the popup.
TFChooseDrum*& DrumStyles::SharedPopup()
{
    static TFChooseDrum* popup = nullptr;
    return popup;
}
