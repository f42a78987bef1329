/*
 * Builds the playback palette and keeps its tempo track, the track's hint and the active view's
 * tempo scale in step. Dragging the track or clicking a percentage label sends the scale to the
 * view through PlayViews; UpdateTempoHint then reads it back and moves the track to what the view
 * reports. These paths share FChanging, which keeps a move made by the code from being taken for
 * the user's. FPlaced records whether the form has a place, so PlaceBesideMusic must come before
 * the first showing to have an effect.
 */
#include "palettes/Playing.h"

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECImageTrack.h"
#include "palettes/PlayViews.h"
#include "score/render/Window.h"
#include "score/ui/SettingsPopup.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

TCvScore* Score() { return TFPalette::ActiveScore(); }

// Negative times are shown as zero, and fractions are rounded to the nearest millisecond before
// formatting: 1499.6 is formatted as 1500.
std::string TimeText(double Milliseconds)
{
    std::string text;
    Routins::FormatMillisecondsAsTime(static_cast<int64_t>(std::llround(std::max(Milliseconds, 0.0))), text);
    return text;
}

} // namespace

TFPlaying::TFPlaying(QWidget* AParent) : TFPalette("FPlaying", "Play", "", AParent)
{
    setWindowTitle("Playback");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(136, 82);
    BuildForm();
    // An empty stored text means that no place was ever saved; PlaceBesideMusic may then choose
    // one.
    FPlaced = !ProgramSettings()->ReadString(FormName(), "Bounds", "").empty();
    ReadBounds();
    if (ProgramServices()) CBMetronome->SetDown(ProgramServices()->BoolSetting(psPlayMetronome));
    // Starts at 100% through MoveTrack, so that building the palette does not send a scale to the
    // active view.
    MoveTrack(-100);
    FLoading = false;
    // Set before TranslateTexts runs, because the hint contains a translated message and has to be
    // put together again after a translation.
    FLanguage->OnTranslated = [this] { UpdateTempoHint(); };
    TranslateTexts();
}

// Docked or floating, the place is kept; a floating form never shown has
// none yet, and its first showing places it.
void TFPlaying::WriteBounds()
{
    // Writing here would store the default position, and the next start would take it for a place
    // the user had chosen.
    if (!FPlaced && !Docked()) return;
    ProgramSettings()->WriteString(FormName(), "Bounds", BoundsToText({x(), y(), width(), height()}));
}

void TFPlaying::PlaceBesideMusic(const QWidget* Host, const TCvWindow& View, const QWidget* Main)
{
    // A hidden host or a missing main window leaves FPlaced false, so a later call can still place
    // the form.
    if (FPlaced || Docked() || !Host || !Host->isVisible() || !Main) return;
    FPlaced = true;
    // The pages across the view; the music is taken to fill its height.
    int left = INT_MAX, right = INT_MIN;
    // The smaller of the two counts keeps the index inside FPageRects when the page count and the
    // rectangles differ.
    const int count = std::min<int>(View.FPageCount, static_cast<int>(View.FPageRects.size()));
    for (int i = 0; i < count; ++i) {
        const int x = View.ModelXToClient(0, i);
        left = std::min(left, x);
        right = std::max(right, x + View.FPageRects[i].Width());
    }
    const QRect place(Host->mapToGlobal(QPoint(0, 0)), Host->size());
    // Cuts the pages' span to the visible part of the host. With no pages left stays INT_MAX and
    // right INT_MIN, so the test below yields an empty rectangle.
    left = std::max(left, 0);
    right = std::min(right, Host->width());
    const QRect music = left < right ? QRect(place.left() + left, place.top(), right - left, place.height()) : QRect();
    const QRect screen = Main->screen() ? Main->screen()->availableGeometry() : Main->frameGeometry();
    move(Beside(frameGeometry().size(), music, place, Main->frameGeometry(), screen));
}

// Takes the first candidate that fits. With a 136 by 82 form, music from x 300 to 899 and a view
// from 100 to 1099, the first starts at 899 + 1 + 8 = 908 and ends at 1043, inside the view. Were
// the view to end at 999, the second would be taken, at 300 - 8 - 136 = 156. The + 1 is needed
// because QRect::right() is the last pixel inside.
QPoint TFPlaying::Beside(const QSize& Size, const QRect& Music, const QRect& View, const QRect& Frame,
                         const QRect& Screen)
{
    constexpr int Gap = 8;
    const int w = Size.width(), h = Size.height();
    struct TCandidate {
        QPoint At;
        const QRect& Within;
    };
    const TCandidate candidates[] = {
        {{Music.right() + 1 + Gap, View.top() + Gap}, View},      // in the view, right of the pages
        {{Music.left() - Gap - w, View.top() + Gap}, View},       // left of them
        {{Frame.right() + 1, Frame.top()}, Screen},               // outside the main window
        {{Frame.left() - w, Frame.top()}, Screen},                //
        {{View.right() + 1 - w, View.bottom() + 1 + Gap}, Frame}, // in the main window, under the view
        {{View.right() + 1 - w, View.top() - Gap - h}, Frame},    // over it
    };
    for (const TCandidate& c : candidates) {
        const QRect place(c.At, Size);
        // Candidates inside the view are recognised by the address of their bounding rectangle, so
        // Within has to stay a reference. The others must not touch the view at all.
        if (c.Within.contains(place) && !place.intersects(Music) && (&c.Within == &View || !place.intersects(View)))
            return place.topLeft();
    }
    // Nothing fitted: the corner is used even if the form then covers music.
    return {View.right() + 1 - Gap - w, View.bottom() + 1 - Gap - h};
}

void TFPlaying::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->setAutoFillBackground(true);

    CBMetronome = NewButton(PClient, "CBMetronome", "Metronome <O>", 1, true);
    CBMetronome->setGeometry(4, 4, 23, 23);
    CBMetronome->SetCaption("O");
    CBMetronome->SetOnClick([this](TObject*) { CBMetronomeClick(); });

    auto label = [&](QLabel*& Field, const char* Name, const char* Text, QRect At, Qt::Alignment Align) {
        Field = new QLabel(Text, PClient);
        Field->setObjectName(Name);
        Field->setGeometry(At);
        Field->setAlignment(Align);
    };
    label(LFullTime, "LFullTime", "00:00:00", QRect(4, 32, 70, 16), Qt::AlignRight | Qt::AlignVCenter);
    label(LPlayTime, "LPlayTime", "00:00:00", QRect(4, 52, 70, 16), Qt::AlignRight | Qt::AlignVCenter);
    label(Label12, "Label12", "200%", QRect(104, 0, 32, 14), Qt::AlignLeft | Qt::AlignVCenter);
    label(Label13, "Label13", "100%", QRect(104, 34, 32, 14), Qt::AlignLeft | Qt::AlignVCenter);
    label(Label11, "Label11", "25%", QRect(104, 68, 32, 14), Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel* l : {Label11, Label12, Label13}) {
        // QLabel has no click signal, so eventFilter turns mouse releases on these labels into
        // clicks.
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    // Positions are the negated percentage: 200% is -200 and 25% is -25. Code that reads or sets
    // the track has to change the sign.
    TBTempo = NewSettingsTrack(PClient, true, -200, -25);
    TBTempo->setObjectName("TBTempo");
    TBTempo->setGeometry(80, 0, 22, 82);
    TBTempo->OnChange = [this](TObject*) { TBTempoChange(); };
}

// Restores the former flag instead of clearing it, so a call made while FChanging is already set
// does not end the outer guard early.
void TFPlaying::MoveTrack(int Position)
{
    const bool was = FChanging;
    FChanging = true;
    TBTempo->SetPosition(Position);
    FChanging = was;
}

int TFPlaying::TempoScale() const { return -TBTempo->Position(); }

void TFPlaying::SetFullTime(double Milliseconds) { LFullTime->setText(QString::fromStdString(TimeText(Milliseconds))); }

void TFPlaying::SetPlayTime(double Milliseconds) { LPlayTime->setText(QString::fromStdString(TimeText(Milliseconds))); }

void TFPlaying::CBMetronomeClick()
{
    if (ProgramServices()) ProgramServices()->SetBoolSetting(psPlayMetronome, CBMetronome->Down());
}

// FChanging is held while the view takes the new scale, so an UpdateTempoHint reached from there
// would leave the track alone. It is cleared before the call below, which may then move the track
// to the view's scale.
void TFPlaying::TBTempoChange()
{
    TCvScore* score = Score();
    if (FChanging || !score) return;
    FChanging = true;
    PlayViews::SetTempoScale(*score, -TBTempo->Position());
    // The old tip is hidden first and shown again once its text is renewed, so that it follows the
    // drag.
    QToolTip::hideText();
    FChanging = false;
    UpdateTempoHint();
    if (TBTempo->isVisible()) QToolTip::showText(TBTempo->mapToGlobal(QPoint(20, 20)), TBTempo->toolTip(), TBTempo);
}

// The guard mutes the track's change handler, so the scale is sent to the view here as well.
void TFPlaying::LabelClick(int Scale)
{
    TCvScore* score = Score();
    if (FChanging || !score) return;
    FChanging = true;
    TBTempo->SetPosition(-Scale);
    PlayViews::SetTempoScale(*score, Scale);
    FChanging = false;
    UpdateTempoHint();
}

void TFPlaying::UpdateTempoHint()
{
    TCvScore* score = Score();
    if (!score || !PlayViews::HasActiveView(*score)) return;
    const int scale = PlayViews::TempoScale(*score), tempo = PlayViews::PieceTempo(*score);
    // A scale of 150 and a tempo of 90 end in "= 150% * 90 = 135". The division drops fractions:
    // 25% of 90 gives 22.
    const std::string hint = FLanguage->GetMessage(0) + " = " + std::to_string(scale) + "%" + " * " +
        std::to_string(tempo) + " = " + std::to_string(tempo * scale / 100);
    TBTempo->setToolTip(QString::fromStdString(hint));
    if (!FChanging) MoveTrack(-scale);
}

void TFPlaying::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_O:
        // SetDown is followed by the click handler, so the key stores the setting just as the
        // mouse does.
        CBMetronome->SetDown(!CBMetronome->Down());
        CBMetronomeClick();
        break;
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaStop:
        if (ProgramServices())
            if (TCustomAction* stop = ProgramServices()->Action("AStop")) stop->Execute();
        break;
    default: break;
    }
}

void TFPlaying::showEvent(QShowEvent* Event)
{
    TFPalette::showEvent(Event);
    // From the first showing on, the form stays where it is and WriteBounds stores its place.
    FPlaced = true;
    if (TCvScore* score = Score()) SetFullTime(PlayViews::PlayDuration(*score));
}

void TFPlaying::keyPressEvent(QKeyEvent* Event)
{
    FormKeyDown(Event->key(), Event->modifiers());
    TFPalette::keyPressEvent(Event);
}

void TFPlaying::closeEvent(QCloseEvent* Event)
{
    // Docking closes the form too; only the user's close unchecks the menu item.
    if (!Docked() && ProgramServices()) ProgramServices()->SetMenuItemChecked("MIPlaying", false);
    TFPalette::closeEvent(Event);
}

void TFPlaying::changeEvent(QEvent* Event)
{
    // A docked form is no window of its own, so only the floating one reports whether it is
    // active.
    if (Event->type() == QEvent::ActivationChange && isWindow() && ProgramServices())
        ProgramServices()->SetPaletteActive(Sheet(), isActiveWindow());
    TFPalette::changeEvent(Event);
}

bool TFPlaying::eventFilter(QObject* Watched, QEvent* Event)
{
    // A click: the left button released over the label it was pressed on.
    const auto* label = qobject_cast<QLabel*>(Watched);
    if (Event->type() == QEvent::MouseButtonRelease && label) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        // Qt delivers the release to the widget that got the press, even when the pointer has left
        // it; the rectangle test drops those releases.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (Watched == Label11) Label11Click();
            if (Watched == Label12) Label12Click();
            if (Watched == Label13) Label13Click();
        }
    }
    // The release is not swallowed: the label still gets it unless the base class filters it.
    return TFPalette::eventFilter(Watched, Event);
}
