#include "palettes/Navigator.h"

#include "controls/ECScrollPanel.h"
#include "palettes/PlayViews.h"
#include "platform/qt/QtCanvas.h"
#include "score/model/Score.h"
#include "score/render/Timeline.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

namespace {

constexpr TColor StripColor = static_cast<TColor>(15855340);

QColor ColorOf(TColor Color)
{
    const auto c = static_cast<uint32_t>(Color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The strip as the score views see it: a picture of the strip's size that
// views draw on, also outside a paint event (the cursor mark); every drawing
// outside one asks the strip to paint again. It outlives every palette, so a
// score that still names it never reaches a freed strip.
class TNavigatorStrip : public TCvTimelinePanel {
public:
    QPointer<TECScrollPanel> Panel;
    QImage Picture;
    bool Painting = false;

    int ClientWidth() const override { return Panel ? Panel->width() : 0; }

    std::unique_ptr<TCanvas> Canvas() override
    {
        if (!Panel) return nullptr;
        if (Picture.size() != Panel->size()) Fresh();
        return std::make_unique<TStripCanvas>(*this);
    }

    void Fresh()
    {
        Picture = QImage(Panel->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        Picture.fill(ColorOf(StripColor));
    }

private:
    struct TStripCanvas : TQtCanvas {
        explicit TStripCanvas(TNavigatorStrip& Owner) : TQtCanvas(&Owner.Picture), FOwner(Owner) {}
        ~TStripCanvas() override
        {
            if (!FOwner.Painting && FOwner.Panel) FOwner.Panel->update();
        }
        TNavigatorStrip& FOwner;
    };
};

TNavigatorStrip& Strip()
{
    static TNavigatorStrip strip;
    return strip;
}

} // namespace

TFNavigator::TFNavigator(QWidget* AParent) : TFPalette("FNavigator", "Navigator", "", AParent)
{
    setWindowTitle("Navigator");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(716, 72);
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->setAutoFillBackground(true);
    QPalette colours = PClient->palette();
    colours.setColor(QPalette::Window, ColorOf(StripColor));
    PClient->setPalette(colours);
    PClient->installEventFilter(this);
    PNavigator = new TECScrollPanel(PClient);
    PNavigator->setObjectName("PNavigator");
    PNavigator->SetColor(StripColor);
    PNavigator->SetBevelOuter(bvNone);
    PNavigator->OnPaint = [this](TObject*) { PNavigatorPaint(); };
    PNavigator->installEventFilter(this);
    ReadBounds();
    PNavigator->setGeometry(1, 1, PClient->width() - 2, PClient->height() - 2);
    FLoading = false;
    TranslateTexts();
}

void TFNavigator::PNavigatorPaint()
{
    TCvScore* score = ActiveScore();
    if (!score || !PlayViews::HasActiveView(*score)) return;
    TNavigatorStrip& strip = Strip();
    strip.Panel = PNavigator;
    strip.Painting = true;
    strip.Fresh();
    // A fresh picture shows no cursor mark: the view's first hide draws none
    // and its show draws the mark at the cursor, whatever the count was.
    score->TimelineCursorCount = 9999;
    PlayViews::PaintTimeline(*score, strip);
    strip.Painting = false;
    if (auto* canvas = dynamic_cast<TQtCanvas*>(PNavigator->Canvas())) canvas->Painter().drawImage(0, 0, strip.Picture);
}

void TFNavigator::PNavigatorMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int)
{
    TCvScore* score = ActiveScore();
    if (score) PlayViews::TimelineClick(*score, X);
}

void TFNavigator::InvalidateTimeline() { PNavigator->update(); }

bool TFNavigator::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize)
        PNavigator->setGeometry(1, 1, PClient->width() - 2, PClient->height() - 2);
    if (Watched == PNavigator && Event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint at = mouse->position().toPoint();
        PNavigatorMouseDown(mouse->button(), mouse->modifiers(), at.x(), at.y());
    }
    return TFPalette::eventFilter(Watched, Event);
}
