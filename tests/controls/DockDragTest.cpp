/*
 * Runs dock drags against a real notebook window and a loose form, checking when a drag starts,
 * what outline it shows and where the form ends up. A TDockScene builds the widgets; a test then
 * calls DockDrag::BeginDrag, feeds mouse events through the scene and reads DragRect() and the
 * form's Ends. The drag state lives in DockDrag, not in the scene, so the scene's destructor has
 * to cancel what a test leaves running. The last test docks and undocks through the notebook
 * directly, without a drag.
 */
#include "controls/DockDrag.h"

#include "controls/ECPageControl.h"
#include "ControlTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace DockDragTestCases {

namespace {

// A form that records the end of its dock drags.
class TDockForm : public QWidget {
public:
    // Target is null when no notebook took the drop; At is in screen coordinates.
    struct TEnd {
        QWidget* Target;
        QPoint At;
    };
    std::vector<TEnd> Ends;

protected:
    // The type has to be compared before the cast, since the form's other events pass through here
    // too.
    bool event(QEvent* Event) override
    {
        if (Event->type() == TEndDockEvent::EventType()) {
            auto* end = static_cast<TEndDockEvent*>(Event);
            Ends.push_back({end->Target, QPoint(end->X, end->Y)});
            return true;
        }
        return QWidget::event(Event);
    }
};

// A notebook on a window at (100, 100) and a dockable form beside it.
struct TDockScene {
    // Window frees Site and Own as its children. Form is declared after Window and so dies first;
    // a QWidget leaves its parent as it is destroyed, so a form docked into a page is not freed
    // twice.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    TECPageControl* Site = new TECPageControl(Window.get());
    TECTabSheet* Own = new TECTabSheet(Window.get());
    std::unique_ptr<TDockForm> Form = std::make_unique<TDockForm>();
    bool Accept = true;
    int Asked = 0;

    TDockScene()
    {
        Window->setGeometry(100, 100, 400, 300);
        Site->setGeometry(0, 0, 300, 200);
        Own->SetPageControl(Site);
        Site->SetDockSite(true);
        Window->show();
        Form->setGeometry(600, 100, 120, 80);
        Form->setWindowTitle("Tools");
        SetDragKind(Form.get(), dkDock);
        Site->OnDockOver = [this](TObject*, QWidget*, int, int, bool& Ok) {
            ++Asked;
            Ok = Accept;
        };
    }
    // Cancelling here happens while Form and Window still exist, as members are destroyed only
    // after this body has run.
    ~TDockScene()
    {
        DockDrag::CancelDrag();
        QApplication::processEvents();
    }
    // Mouse events at screen points, delivered to the window the drag began in.
    void Move(QPoint P) { TestInput::Move(Window.get(), P.x() - 100, P.y() - 100, Qt::LeftButton); }
    // Pending events are processed before returning, so callers can read Ends and the page count
    // straight away.
    void Release(QPoint P)
    {
        TestInput::Release(Window.get(), P.x() - 100, P.y() - 100);
        QApplication::processEvents();
    }
};

// The threshold of 40 applies to each axis by itself: (639, 639) is 39 away on both axes, about 55
// along the diagonal, and starts nothing, while (640, 600) is 40 away on one axis and starts.
TEST(DockDrag, StartsAtTheThresholdAndReportsTheDropPoint)
{
    // Moves short of the threshold in both directions start nothing; a release there ends quietly.
    struct TCase {
        QPoint Last;
        bool Starts;
    } cases[] = {{{639, 639}, false}, {{561, 639}, false}, {{640, 600}, true}, {{600, 560}, true}};
    for (const TCase& c : cases) {
        TDockScene scene;
        const QPoint start(600, 600);
        ASSERT_TRUE(DockDrag::BeginDrag(scene.Form.get(), start, 40));
        EXPECT_FALSE(DockDrag::BeginDrag(scene.Form.get(), start, 40)) << "one drag at a time";
        scene.Move(c.Last);
        EXPECT_EQ(DockDrag::Started(), c.Starts) << c.Last.x() << "," << c.Last.y();
        if (c.Starts) {
            // The outline keeps the form's offset from the grab point. The form stands at (600,
            // 100) and is grabbed at (600, 600), which gives (0, -500), so a move to (640, 600)
            // puts the outline at (640, 100).
            EXPECT_EQ(DockDrag::DragRect(), QRect(c.Last + QPoint(0, -500), QSize(120, 80)));
        }
        scene.Release(c.Last);
        EXPECT_FALSE(DockDrag::Dragging());
        ASSERT_EQ(scene.Form->Ends.size(), c.Starts ? 1u : 0u);
        if (c.Starts) {
            EXPECT_EQ(scene.Form->Ends[0].Target, nullptr);
            EXPECT_EQ(scene.Form->Ends[0].At, c.Last);
        }
        EXPECT_TRUE(scene.Form->isWindow());
    }
}

TEST(DockDrag, OnlyDockKindControlsDrag)
{
    TDockScene scene;
    SetDragKind(scene.Form.get(), dkDrag);
    EXPECT_EQ(DragKind(scene.Form.get()), dkDrag);
    EXPECT_FALSE(DockDrag::BeginDrag(scene.Form.get(), QPoint(0, 0), 5));
    EXPECT_FALSE(DockDrag::Dragging());
    QWidget plain;
    EXPECT_EQ(DragKind(&plain), dkDrag);
}

TEST(DockDrag, ANotebookThatAcceptsTakesTheDropAndOneThatRefusesDoesNot)
{
    for (bool accept : {true, false}) {
        TDockScene scene;
        scene.Accept = accept;
        // Grabbed 50 pixels right of and below its corner, the form has a refused outline at (150,
        // 150) when the mouse is at (200, 200).
        ASSERT_TRUE(DockDrag::BeginDrag(scene.Form.get(), QPoint(650, 150), 10));
        const QPoint over(200, 200); // inside the notebook
        scene.Move(over);
        EXPECT_GT(scene.Asked, 0);
        // An accepting notebook shows its own rectangle as the outline.
        EXPECT_EQ(DockDrag::DragRect(),
                  accept ? QRect(100, 100, 300, 200) : QRect(over + QPoint(-50, -50), QSize(120, 80)));
        scene.Release(over);
        ASSERT_EQ(scene.Form->Ends.size(), 1u);
        // A notebook that is no dock site is not asked.
        const int asked = scene.Asked;
        scene.Site->SetDockSite(false);
        ASSERT_TRUE(DockDrag::BeginDrag(scene.Form.get(), QPoint(650, 150), 10));
        scene.Move(over);
        EXPECT_EQ(scene.Asked, asked);
        DockDrag::CancelDrag();
        EXPECT_EQ(scene.Form->Ends[0].Target, accept ? scene.Site : nullptr);
        EXPECT_EQ(scene.Form->isWindow(), !accept);
        EXPECT_EQ(scene.Site->GetPageCount(), accept ? 2 : 1);
        if (accept) {
            // The dropped form has a page of its own, freed when it goes out again; the notebook's own page stays.
            TECTabSheet* made = scene.Site->GetPage(1);
            EXPECT_EQ(made->Caption(), "Tools");
            EXPECT_EQ(scene.Form->parentWidget(), made);
            // The QPointer turns null when the page is deleted. No events run before the check, so
            // UndockClient has to free the page itself, not queue it for later.
            QPointer<TECTabSheet> guard(made);
            scene.Site->UndockClient(scene.Form.get());
            EXPECT_TRUE(guard.isNull());
            EXPECT_EQ(scene.Site->GetPageCount(), 1);
        }
    }
}

TEST(DockDrag, EscapeEndsTheDragWithoutADrop)
{
    TDockScene scene;
    ASSERT_TRUE(DockDrag::BeginDrag(scene.Form.get(), QPoint(600, 600), 40));
    scene.Move(QPoint(700, 700));
    ASSERT_TRUE(DockDrag::Started());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(scene.Window.get(), &esc);
    EXPECT_FALSE(DockDrag::Dragging());
    // With the drag already ended by Escape, this release must not record an end.
    scene.Release(QPoint(700, 700));
    EXPECT_TRUE(scene.Form->Ends.empty());
}

TEST(DockDrag, AControlDockedIntoANotebooksOwnPageKeepsThePageWhenItLeaves)
{
    TDockScene scene;
    auto* client = new QWidget(scene.Form.get());
    scene.Site->DockClient(client, scene.Own);
    EXPECT_EQ(client->parentWidget(), scene.Own);
    EXPECT_EQ(scene.Site->ActivePage(), scene.Own);
    EXPECT_TRUE(scene.Own->TabVisible());
    // Docking again reuses the page's layout; the control fills the page.
    scene.Site->UndockClient(client);
    EXPECT_TRUE(client->isWindow());
    scene.Site->DockClient(client, scene.Own);
    // The layout sets the client's size while events are processed, so the geometry is read only
    // afterwards.
    QApplication::processEvents();
    EXPECT_EQ(client->geometry(), scene.Own->rect());
    EXPECT_GT(client->width(), 100);
    scene.Site->UndockClient(client);
    EXPECT_EQ(scene.Site->GetPageCount(), 1);
    EXPECT_EQ(scene.Site->GetPage(0), scene.Own);
    // Undocking left the client a window without a parent, so nothing else would free it.
    delete client;
    // A page of another notebook is no place for it.
    TECPageControl other(scene.Window.get());
    QWidget stray;
    other.DockClient(&stray, scene.Own);
    EXPECT_TRUE(stray.isWindow());
}

} // namespace

} // namespace DockDragTestCases
