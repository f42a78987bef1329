/*
 * Checks a designer object that gives a plain form a drawn frame: caption, borders, caption
 * buttons and cut corners. Most tests fill the designer with the same dialog skin, switch it on
 * and then look at one result, such as margins, hit areas, button states, the window mask or
 * recorded drawing calls. The frame lies inside the form's own rectangle, so mouse and paint
 * positions count from the window's corner, while controls sit on a client widget that the
 * designer keeps within the margins. Switching the skin on and off also changes the window's size,
 * flags and border icons, so the order of those steps matters.
 */
#include "controls/ECFormDesigner.h"

#include "controls/QtColor.h"
#include "platform/qt/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace ECFormDesignerTestCases {

namespace {

// The path is put together as in ":/skins/Normal/ActiveLeftPicture.png". Qt gives a null image for
// a resource it cannot find and reports no error, so a misspelt role shows up only as a missing
// picture.
QImage Skin(const QString& skin, const QString& role) { return QImage(":/skins/" + skin + "/" + role + ".png"); }

// A one-coloured picture whose size is what counts: tests recognise it by its width or use the
// width as a strip of button frames.
QImage Solid(int width, int height, QRgb colour = qRgb(200, 0, 0))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The skin of the dialogs, as its template holds it: caption 24 pixels high
// with its text from 10, all fourteen border pictures, a close button 19 x 19
// at 4 from the right edge, corners of 4 x 4.
void MakeDialogSkin(TECFormDesigner& skin)
{
    TECFormCaption& c = skin.CaptionSetting();
    c.SetHeight(24);
    c.SetTextLeft(10);
    c.SetTextRight(-1);
    c.SetColor(clBtnFace);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Color = clCaptionText;
    font.Style = fsBold;
    c.SetFont(font);
    // The members are references into the skin's caption, so loading an image through this table
    // fills the caption itself.
    struct {
        const char* Role;
        TPicture& Active;
        TPicture& Inactive;
    } captions[] = {{"LeftPicture", c.ActiveLeftPicture(), c.DeactiveLeftPicture()},
                    {"RightPicture", c.ActiveRightPicture(), c.DeactiveRightPicture()},
                    {"CenterPicture", c.ActiveCenterPicture(), c.DeactiveCenterPicture()},
                    {"MinRightPicture", c.ActiveMinRightPicture(), c.DeactiveMinRightPicture()}};
    for (auto& picture : captions) {
        picture.Active.SetImage(Skin("Normal", QString("Active") + picture.Role));
        picture.Inactive.SetImage(Skin("Normal", QString("Deactive") + picture.Role));
    }
    // The order has to match the values of TPart, because the index is cast to a part below. Seven
    // parts, each with an active and an inactive picture, make the fourteen.
    const char* parts[] = {"Left", "Right", "Bottom", "LeftBottom", "RightBottom", "LeftTop", "RightTop"};
    for (int i = 0; i < 7; ++i) {
        auto part = static_cast<TECFormBorder::TPart>(i);
        skin.BorderSetting().Picture(part).SetImage(Skin("Normal", QString(parts[i]) + "Picture"));
        skin.BorderSetting().DePicture(part).SetImage(Skin("Normal", "De" + QString(parts[i]) + "Picture"));
    }
    TECFormButton* close = skin.Buttons().Add();
    close->SetStyle(bsClose);
    close->SetLeft(4);
    close->SetTop(3);
    close->SetWidth(19);
    close->SetHeight(19);
    // Left now counts from the right edge: in a form 240 wide the button covers x from 217 to 235.
    close->SetRightAlign(true);
    close->SetTransparent(true);
    close->Picture().SetImage(Skin("Normal", "CloseButton"));
    skin.SetWidthEllipse(4);
    skin.SetHeightEllipse(4);
}

// A form wearing the dialog skin. Form has to be declared before Designer, whose initialiser
// already uses it; the designer is a plain pointer that is not deleted here.
struct TSkinnedForm {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TECFormDesigner* Designer = new TECFormDesigner(Form.get());

    TSkinnedForm()
    {
        Form->setWindowTitle("Dialog");
        MakeDialogSkin(*Designer);
        Designer->SetActive(true);
        // Resized after the skin is on, because switching it on makes the window larger to keep
        // the client's size. Here 240 x 160 is the whole window, frame included.
        Form->resize(240, 160);
    }
    // Sends a mouse event straight to the form, shown or not, in coordinates that start at the
    // window's corner. A press carries its button as held; the other events hold none, so a move
    // is a pure hover.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(x, y), Form->mapToGlobal(QPointF(x, y)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, {});
        QApplication::sendEvent(Form.get(), &e);
    }
};

} // namespace

// Each case makes its owner on a fresh form, and the constructor has to refuse it with its own
// message. In the last case the form already has a designer, so the second one is turned away.
TEST(ECFormDesigner, OnlyAFormWithoutASkinTakesOne)
{
    struct {
        const char* Name;
        std::function<QObject*(QWidget*)> Owner;
        const char* Message;
    } cases[] = {
        {"no owner", [](QWidget*) -> QObject* { return nullptr; }, "Component must be have class"},
        {"a plain object", [](QWidget* form) -> QObject* { return new QObject(form); }, "Owner must be a TForm class"},
        {"a control", [](QWidget* form) -> QObject* { return new QLabel(form); }, "Owner must be a TForm class"},
        {"a skinned form",
         [](QWidget* form) -> QObject* {
             new TECFormDesigner(form);
             return form;
         },
         "May be only one TECFormDisigner component on the Form"},
    };
    for (const auto& c : cases) {
        QWidget form;
        QObject* owner = c.Owner(&form);
        try {
            // When the constructor throws, the language frees the memory of the new object, so
            // nothing is left to delete.
            new TECFormDesigner(owner);
            ADD_FAILURE() << c.Name;
        } catch (const DException& e) {
            EXPECT_STREQ(e.what(), c.Message) << c.Name;
        }
    }
}

TEST(ECFormDesigner, TheFrameKeepsOutOfTheClientArea)
{
    TSkinnedForm f;
    // Left, top, right and bottom: the caption's height is the top margin, the border pictures
    // give the other three.
    EXPECT_EQ(f.Form->contentsMargins(), QMargins(4, 24, 4, 4));
    EXPECT_TRUE(f.Form->windowFlags() & Qt::FramelessWindowHint);

    // A simple border: the pen's width, and one more on the right and at the bottom.
    f.Designer->BorderSetting().SetSimple(true);
    f.Designer->BorderSetting().SetPen({clBlack, 2, psSolid, pmCopy});
    // A pen of 2 gives 2 on the left and 2 + 1 = 3 on the right and at the bottom; the top is
    // still the caption's 24.
    EXPECT_EQ(f.Form->contentsMargins(), QMargins(2, 24, 3, 3));

    f.Designer->SetFullScreen(true);
    f.Designer->RefreshFrame();
    EXPECT_EQ(f.Form->contentsMargins(), QMargins());
    TRecordingCanvas canvas;
    f.Designer->PaintFrame(canvas, 1);
    EXPECT_TRUE(canvas.Calls().empty()); // no frame at all
    f.Designer->SetFullScreen(false);
    f.Designer->RefreshFrame();
    EXPECT_EQ(f.Form->contentsMargins(), QMargins(2, 24, 3, 3));

    // Docked: the default frame handling (the host draws the frame).
    QWidget host;
    f.Form->setParent(&host);
    EXPECT_FALSE(f.Designer->IsSkinned());
    EXPECT_EQ(f.Form->contentsMargins(), QMargins());
    // The flags are passed again because setParent replaces the widget's flags. The form must also
    // leave the host before the test ends: host is destroyed first and would delete a form that
    // the smart pointer still owns.
    f.Form->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(f.Form->contentsMargins(), QMargins(2, 24, 3, 3));

    f.Designer->SetActive(false);
    EXPECT_EQ(f.Form->contentsMargins(), QMargins());
    EXPECT_FALSE(f.Form->windowFlags() & Qt::FramelessWindowHint);
}

// Controls placed by client coordinates: a label at the client's origin and an
// OK button in its bottom-right corner.
TEST(ECFormDesigner, ControlsLieInTheClientAreaWithTheSkinOnAndOff)
{
    // The cases run in order on one form, each starting from the state the last one left.
    QWidget form;
    form.resize(240, 160);
    auto* designer = new TECFormDesigner(&form);
    // The controls are put on the client widget before the skin exists, and the same widget has to
    // serve through all the switches, so their positions never need to be worked out again.
    QWidget* client = designer->Client();
    auto* label = new QLabel("Name", client);
    label->setGeometry(0, 0, 60, 16);
    auto* ok = new QPushButton("OK", client);
    ok->setGeometry(240 - 83, 160 - 33, 75, 25);
    MakeDialogSkin(*designer);
    auto inForm = [&](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    // A change of the skin keeps the client's size and alters the window: 240 + 4 + 4 = 248 and
    // 160 + 24 + 4 = 188. The simple border takes 1 on the left and 2 on the right and at the
    // bottom, which gives 243 x 192. Sizing the window itself works the other way: 300 - 3 = 297
    // and 200 - 32 = 168 are left for the client, and that is the size the form keeps when the
    // skin goes.
    struct {
        const char* Name;
        std::function<void()> Switch;
        QSize Window;
        QRect Client;
    } cases[] = {
        {"skin off", [] {}, {240, 160}, {0, 0, 240, 160}},
        {"skin on", [&] { designer->SetActive(true); }, {248, 188}, {4, 24, 240, 160}},
        {"taller caption", [&] { designer->CaptionSetting().SetHeight(30); }, {248, 194}, {4, 30, 240, 160}},
        {"simple border", [&] { designer->BorderSetting().SetSimple(true); }, {243, 192}, {1, 30, 240, 160}},
        {"window sized", [&] { form.resize(300, 200); }, {300, 200}, {1, 30, 297, 168}},
        {"skin off again", [&] { designer->SetActive(false); }, {297, 168}, {0, 0, 297, 168}},
    };
    for (const auto& c : cases) {
        c.Switch();
        EXPECT_EQ(form.size(), c.Window) << c.Name;
        EXPECT_EQ(designer->Client(), client);
        EXPECT_EQ(client->geometry(), c.Client) << c.Name;
        EXPECT_EQ(inForm(label).topLeft(), c.Client.topLeft()) << c.Name;
        EXPECT_TRUE(c.Client.contains(inForm(ok))) << c.Name;
        EXPECT_TRUE(form.contentsRect() == c.Client) << c.Name;
    }
}

// A dialog laid out on its client area, shown without a size of its own,
// opens large enough for its layout; one sized larger keeps its size.
TEST(ECFormDesigner, AFormLaidOutOnItsClientOpensAtItsLayoutsSize)
{
    QWidget owner; // a dialog with a parent starts 100 x 30, not 640 x 480
    // The invalid QSize stands for a form that nobody sized, so resize is skipped for it.
    for (const QSize given : {QSize(), QSize(500, 400)}) {
        QDialog form(&owner);
        auto* designer = new TECFormDesigner(&form);
        MakeDialogSkin(*designer);
        designer->SetActive(true);
        auto* grid = new QGridLayout(designer->Client());
        grid->addWidget(new QLabel("A label of some width in the first row"), 0, 0);
        auto* preview = new QWidget;
        // Much larger than the 100 x 30 start, so a form that did not grow for its layout would
        // fail the checks below.
        preview->setMinimumSize(220, 160);
        grid->addWidget(preview, 1, 0);
        grid->addWidget(new QPushButton("OK"), 2, 0);
        if (given.isValid()) form.resize(given);
        form.show();
        // Lets the events that follow showing run, so the layout has settled before it is
        // measured.
        QApplication::processEvents();
        const QSize hint = grid->sizeHint();
        EXPECT_GE(designer->Client()->width(), hint.width());
        EXPECT_GE(designer->Client()->height(), hint.height());
        EXPECT_EQ(designer->Client()->geometry(), form.contentsRect());
        if (given.isValid()) {
            // The given size is that of the window with its frame, and a layout that already fits
            // must not change it.
            EXPECT_EQ(form.size(), given);
        }
    }
}

TEST(ECFormDesigner, HitTestAreas)
{
    TSkinnedForm f; // 240 x 160, borders 4, caption 24
    // Borders are 4 wide, so x = 1 is on the left edge, 238 on the right one and y = 158 on the
    // bottom one; near two edges at once the corner is reported. At height 10 the caption wins
    // even at x = 1. Valid x ends at 239, so 240 is outside.
    struct {
        int X, Y;
        THitTest Sizeable, Fixed;
    } cases[] = {
        {100, 10, HTCAPTION, HTCAPTION},  {1, 10, HTCAPTION, HTCAPTION},       {100, 80, HTCLIENT, HTCLIENT},
        {1, 80, HTLEFT, HTBORDER},        {238, 80, HTRIGHT, HTBORDER},        {100, 158, HTBOTTOM, HTBORDER},
        {2, 158, HTBOTTOMLEFT, HTBORDER}, {237, 157, HTBOTTOMRIGHT, HTBORDER}, {240, 80, HTNOWHERE, HTNOWHERE},
    };
    for (const auto& c : cases) EXPECT_EQ(f.Designer->HitTest(c.X, c.Y), c.Sizeable) << c.X << "," << c.Y;
    // Equal minimum and maximum sizes leave nothing to drag, so the same edges and corners answer
    // as plain border.
    f.Form->setFixedSize(240, 160);
    for (const auto& c : cases) EXPECT_EQ(f.Designer->HitTest(c.X, c.Y), c.Fixed) << c.X << "," << c.Y;
}

TEST(ECFormDesigner, ButtonsShowByWindowStateAndAlignToTheirEdge)
{
    TSkinnedForm f;
    TECFormButtons& buttons = f.Designer->Buttons();
    // Removes the skin's close button, so that the indexes used below match the order of the
    // styles array.
    buttons.Clear();
    const TECButtonStyle styles[] = {bsClose, bsMinimized, bsMaximized, bsNormal, bsCustom};
    for (TECButtonStyle style : styles) {
        TECFormButton* b = buttons.Add();
        b->SetStyle(style);
        b->SetRightAlign(style != bsCustom);
        // The maximize and restore buttons share the distance 25, since a normal or a maximized
        // window shows only one of them. Only the custom button counts from the left edge.
        b->SetLeft(style == bsClose ? 6 : style == bsMinimized ? 44 : style == bsCustom ? 2 : 25);
        b->SetTop(5);
    }
    const TRect band = Rect(0, 0, 240, 29);
    // A minimized window shows both maximize and restore. Restore is then expected 9 from the edge
    // instead of 25, one button width of 16 further to the right.
    struct {
        TWindowState State;
        bool Shown[5];
        int NormalLeft; // x of the restore button
    } cases[] = {
        {TWindowState::wsNormal, {true, true, true, false, true}, 240 - 25 - 16},
        {TWindowState::wsMaximized, {true, true, false, true, true}, 240 - 25 - 16},
        {TWindowState::wsMinimized, {true, false, true, true, true}, 240 - 9 - 16},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(buttons.Items(i)->IsShown(c.State), c.Shown[i]) << int(c.State) << " " << i;
        EXPECT_EQ(buttons.Items(3)->ButtonRect(band, c.State), Bounds(c.NormalLeft, 5, 16, 14)) << int(c.State);
    }
    EXPECT_EQ(buttons.Items(4)->ButtonRect(band, TWindowState::wsNormal), Bounds(2, 5, 16, 14));

    // A custom button may move or hide itself.
    buttons.Items(4)->OnShow = [](TObject*, bool& visible, int& x, int&) {
        // The position and visibility are passed by reference, so what the handler writes decides
        // both whether the button shows and where it is drawn and hit.
        x = 30;
        visible = x < 100;
    };
    EXPECT_TRUE(buttons.Items(4)->IsShown(TWindowState::wsNormal));
    EXPECT_EQ(buttons.Items(4)->ButtonRect(band, TWindowState::wsNormal).Left, 30);
    EXPECT_EQ(f.Designer->ButtonAt(31, 6), buttons.Items(4));
    // Aims at the middle of a 16-pixel button set 6 from the right: 240 - 6 - 8 = 226, inside 218
    // to 233.
    EXPECT_EQ(f.Designer->ButtonAt(240 - 6 - 8, 10), buttons.Items(0));
    EXPECT_EQ(f.Designer->ButtonAt(240 - 25 - 8, 10), buttons.Items(2)); // maximize, not restore
    EXPECT_EQ(f.Designer->ButtonAt(100, 10), nullptr);
}

// The picture is a row of frames, each as wide as the button, so 40 pixels hold four frames for a
// width of 10. Idle in an inactive window, a strip of four uses frame 3, while one of three stays
// at 0. An active window takes the frame of the state, and state 1 with a single frame falls back
// to 0.
TEST(ECFormDesigner, ButtonFramesFollowStateActivityAndStripWidth)
{
    TECFormButton button;
    button.SetWidth(10);
    struct {
        int StripFrames, State;
        bool Active;
        TWindowState Window;
        int Frame;
    } cases[] = {
        {4, 0, true, TWindowState::wsNormal, 0},     {4, 0, false, TWindowState::wsNormal, 3},
        {4, 0, false, TWindowState::wsMinimized, 0}, {3, 0, false, TWindowState::wsNormal, 0},
        {4, 1, true, TWindowState::wsNormal, 1},     {1, 1, true, TWindowState::wsNormal, 0},
        {4, 1, false, TWindowState::wsNormal, 3},    {1, 1, false, TWindowState::wsNormal, 3},
        {4, 2, true, TWindowState::wsNormal, 2},     {2, 2, false, TWindowState::wsNormal, 0},
    };
    for (const auto& c : cases) {
        button.Picture().SetImage(Solid(10 * c.StripFrames, 8));
        button.SetState(c.State);
        EXPECT_EQ(button.Frame(c.Active, c.Window), c.Frame)
            << c.StripFrames << " frames, state " << int(c.State) << (c.Active ? " active" : " inactive");
    }
}

TEST(ECFormDesigner, ACaptionButtonActsWhenReleasedOverItself)
{
    TSkinnedForm f;
    TECFormButton* custom = f.Designer->Buttons().Add();
    // Not aligned to the right, so it covers x from 40 to 58 and y from 3 to 21, clear of the
    // close button.
    custom->SetLeft(40);
    custom->SetTop(3);
    custom->SetWidth(19);
    custom->SetHeight(19);
    int clicks = 0;
    custom->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, custom);
        ++clicks;
    };

    // States seen here are 0 at rest, 1 under the pointer and 2 held down.
    f.Mouse(QEvent::MouseMove, 45, 10);
    EXPECT_EQ(custom->State(), 1);
    EXPECT_EQ(f.Designer->HotButton(), custom);
    f.Mouse(QEvent::MouseMove, 100, 10); // off the button, in the caption
    EXPECT_EQ(custom->State(), 0);
    EXPECT_EQ(f.Designer->HotButton(), nullptr);

    f.Mouse(QEvent::MouseMove, 45, 10);
    f.Mouse(QEvent::MouseButtonPress, 45, 10);
    EXPECT_EQ(custom->State(), 2);
    EXPECT_EQ(f.Designer->PressedButton(), custom);
    f.Mouse(QEvent::MouseButtonRelease, 46, 11);
    // The release puts the button back to 0, not to the hover state, although the pointer is still
    // over it.
    EXPECT_EQ(custom->State(), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.Designer->PressedButton(), nullptr);

    // Released elsewhere: back to normal, no action.
    f.Mouse(QEvent::MouseButtonPress, 45, 10);
    f.Mouse(QEvent::MouseButtonRelease, 120, 80);
    EXPECT_EQ(custom->State(), 0);
    EXPECT_EQ(clicks, 1);

    // When the pointer leaves the window no further move arrives, so the leave event has to clear
    // the hot button.
    QEvent leave(QEvent::Leave);
    f.Mouse(QEvent::MouseMove, 45, 10);
    QApplication::sendEvent(f.Form.get(), &leave);
    EXPECT_EQ(custom->State(), 0);
    EXPECT_EQ(f.Designer->HotButton(), nullptr);

    // The close button closes the form.
    f.Form->show();
    ASSERT_TRUE(f.Form->isVisible());
    f.Mouse(QEvent::MouseButtonPress, 240 - 4 - 10, 10);
    f.Mouse(QEvent::MouseButtonRelease, 240 - 4 - 10, 10);
    EXPECT_FALSE(f.Form->isVisible());
}

TEST(ECFormDesigner, CaptionDoubleClickNeedsBothSizeIcons)
{
    TSkinnedForm f;
    f.Form->show();
    f.Mouse(QEvent::MouseButtonDblClick, 100, 10);
    EXPECT_FALSE(f.Form->isMaximized()); // the skin emptied the border icons
    // Set after the skin was switched on, since switching it on clears them. The next double click
    // then maximizes the form and the one after that restores it.
    SetBorderIcons(f.Form.get(), biSystemMenu | biMinimize | biMaximize);
    f.Mouse(QEvent::MouseButtonDblClick, 100, 10);
    EXPECT_TRUE(f.Form->isMaximized());
    f.Mouse(QEvent::MouseButtonDblClick, 100, 10);
    EXPECT_FALSE(f.Form->isMaximized());
}

TEST(ECFormDesigner, CornersAreCutByTheRegion)
{
    TSkinnedForm f;
    EXPECT_FALSE(f.Form->mask().isEmpty());
    EXPECT_FALSE(f.Form->mask().contains(QPoint(0, 0)));
    // Only the corners are rounded off: a point a little way in and the middle of the top edge
    // stay part of the window.
    EXPECT_TRUE(f.Form->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(f.Form->mask().contains(QPoint(120, 0)));

    // One radius of zero is enough for square corners, and then the form has no mask at all.
    f.Designer->SetHeightEllipse(0);
    EXPECT_TRUE(f.Form->mask().isEmpty());

    bool asked = false;
    f.Designer->OnCreateRgn = [&](TObject*, QRegion&) { asked = true; }; // leaves none
    // Changing a radius builds the region anew, which is what calls the handler. An empty region
    // from it means no mask, even though the other radius is still zero.
    f.Designer->SetWidthEllipse(9);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(f.Form->mask().isEmpty());
    f.Designer->OnCreateRgn = [](TObject*, QRegion& rgn) { rgn = QRegion(0, 0, 50, 50); };
    f.Form->show();
    // Setting the handler does not rebuild anything; the resize does. The form is shown before it
    // because Qt holds back the resize event of a hidden widget until it is shown.
    f.Form->resize(250, 160);
    EXPECT_EQ(f.Form->mask(), QRegion(0, 0, 50, 50));
}

TEST(ECFormDesigner, AssignCopiesTheSkinButNotTransparencyNorEvents)
{
    // The source is given everything that must not travel: a transparent button, two event
    // handlers and the full-screen state.
    QWidget templateForm;
    auto* source = new TECFormDesigner(&templateForm);
    MakeDialogSkin(*source);
    source->SetActive(true);
    source->Buttons().Items(0)->OnClick = [](TObject*) {};
    source->OnChangeActive = [](TObject*, bool) {};
    source->SetFullScreen(true);

    QWidget form;
    // Set before Assign, which also switches the skin on: these are the icons taken away then and
    // given back at the end.
    SetBorderIcons(&form, biSystemMenu | biMinimize);
    auto* skin = new TECFormDesigner(&form);
    skin->Assign(*source);
    EXPECT_TRUE(skin->Active());
    EXPECT_FALSE(skin->FullScreen());
    EXPECT_EQ(GetBorderIcons(&form), 0);
    EXPECT_EQ(skin->CaptionSetting().Height(), 24);
    EXPECT_EQ(skin->CaptionSetting().TextLeft(), 10);
    EXPECT_EQ(skin->BorderSetting().LeftWidth(), 4);
    EXPECT_EQ(skin->WidthEllipse(), 4);
    ASSERT_EQ(skin->Buttons().Count(), 1);
    EXPECT_EQ(skin->Buttons().Items(0)->Style(), bsClose);
    EXPECT_EQ(skin->Buttons().Items(0)->Width(), 19);
    EXPECT_FALSE(skin->Buttons().Items(0)->Transparent());
    EXPECT_FALSE(skin->Buttons().Items(0)->OnClick);
    EXPECT_FALSE(skin->OnChangeActive);
    // The margins are already in place, so the copied active state took effect and not just the
    // settings.
    EXPECT_EQ(form.contentsMargins(), QMargins(4, 24, 4, 4));

    // Switching the skin off gives the form its icons back.
    skin->SetActive(false);
    EXPECT_EQ(GetBorderIcons(&form), biSystemMenu | biMinimize);
}

TEST(ECFormDesigner, CaptionPicturesFollowActivityAndMinimizing)
{
    // Every picture has a different width, from 1 to 5, so the width returned tells which one was
    // chosen.
    TECFormCaption caption;
    caption.ActiveLeftPicture().SetImage(Solid(1, 1));
    caption.DeactiveLeftPicture().SetImage(Solid(2, 1));
    caption.ActiveRightPicture().SetImage(Solid(3, 1));
    caption.DeactiveRightPicture().SetImage(Solid(4, 1));
    caption.ActiveMinRightPicture().SetImage(Solid(5, 1));
    // A minimized form uses the active left picture and the minimized right one whether it is
    // active or not, hence 1 and 5 in both of the last cases.
    struct {
        bool Active, Minimized;
        int Left, Right;
    } cases[] = {{true, false, 1, 3}, {false, false, 2, 4}, {true, true, 1, 5}, {false, true, 1, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(caption.GetLeftPicture(c.Active, c.Minimized).Width(), c.Left);
        EXPECT_EQ(caption.GetRightPicture(c.Active, c.Minimized).Width(), c.Right);
    }
    // Pictures that are missing are replaced by the active right one, of width 3, both for the
    // minimized form and for the inactive one.
    caption.ActiveMinRightPicture().Clear();
    EXPECT_EQ(caption.GetRightPicture(false, true).Width(), 3);
    caption.DeactiveRightPicture().Clear();
    EXPECT_EQ(caption.GetRightPicture(false, false).Width(), 3);
}

TEST(ECFormDesigner, FramePaintingTilesBordersAndCutsTheCaption)
{
    TSkinnedForm f;
    f.Form->setWindowTitle("A caption far too long for so narrow a window");
    TRecordingCanvas canvas;
    f.Designer->PaintFrame(canvas, 1);
    // clBtnFace: the band is left to the pictures.
    EXPECT_TRUE(canvas.Find("FillRect").empty());
    // A title that does not fit is shortened and ends in two dots. It starts at 10 and must stop
    // before the right picture, 30 wide, so 240 - 30 - 10 = 200 pixels are left for it.
    auto texts = canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = texts[0]->Text;
    EXPECT_EQ(text.substr(text.size() - 2), "..");
    EXPECT_EQ(texts[0]->Args[0], 10);
    EXPECT_LE(canvas.TextWidth(text), 240 - 30 - 10); // up to the right picture
    // Left side: the 6-pixel top corner at the caption's foot, then 8-pixel tiles to the bottom.
    int leftTiles = 0;
    // The recorded arguments are left, top, right and bottom. The test picks out pieces from x 0
    // to 4 that are 8 high, which leaves out the 6-pixel corner and the right side.
    for (const TCanvasCall* c : canvas.Find("StretchDraw"))
        if (c->Args[0] == 0 && c->Args[2] == 4 && c->Args[3] - c->Args[1] == 8) ++leftTiles;
    // The height left is 160 - 24 - 6 = 130, and adding 7 before dividing rounds up: 137 / 8 = 17
    // tiles. The last one keeps its full height and runs past the bottom.
    EXPECT_EQ(leftTiles, (160 - 24 - 6 + 7) / 8);

    f.Designer->CaptionSetting().SetColor(clBlack);
    // Drops the calls of the first painting, so that the fill found below comes from the second.
    canvas.Clear();
    f.Designer->PaintFrame(canvas, 2);
    ASSERT_FALSE(canvas.Find("FillRect").empty());
    // With a colour of its own the caption is filled over its whole width and height, and this is
    // the first fill made.
    EXPECT_EQ(canvas.Find("FillRect")[0]->Args, (std::vector<int>{0, 0, 240, 24}));
}

// Pictures for a person to look at: a skinned dialog, active and inactive.
TEST(ECFormDesigner, SkinnedDialogForAPersonToLookAt)
{
    const QString folder = QStringLiteral(CV_TEST_OUTPUT_DIR) + "/controls";
    // Saving does not create folders, so the path is made first.
    QDir().mkpath(folder);
    TSkinnedForm f;
    f.Form->resize(300, 180);
    f.Form->setWindowTitle("Composition properties");
    QPalette palette = f.Form->palette();
    palette.setColor(QPalette::Window, ToQColor(static_cast<TColor>(0x00EED8D2)));
    f.Form->setPalette(palette);
    f.Form->setAutoFillBackground(true);
    // Placed by client coordinates, as the windows place their controls.
    auto* note = new QLabel("A label at the client's origin", f.Designer->Client());
    note->move(0, 0);
    note->adjustSize();
    auto* ok = new QPushButton("OK", f.Designer->Client());
    // Read after the form has its final size: 300 - 8 = 292 wide and 180 - 24 - 4 = 152 high.
    const QSize client = f.Designer->Client()->size();
    ok->setGeometry(client.width() - 83, client.height() - 33, 75, 25);
    EXPECT_EQ(note->mapTo(f.Form.get(), QPoint(0, 0)), QPoint(4, 24));
    // The button's far corner is 292 - 83 + 75 = 284 and 152 - 33 + 25 = 144 in the client; with
    // the frame's 4 and 24 added that is 288 and 168.
    EXPECT_EQ(ok->mapTo(f.Form.get(), QPoint(75, 25)), QPoint(300 - 4 - 8, 180 - 4 - 8));
    // Mode 1 paints the active frame and 2 the inactive one.
    for (int mode : {1, 2}) {
        QImage image(f.Form->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        f.Form->render(&image);
        {
            // The frame is drawn over the rendered form. The inner block ends the canvas before
            // the image is read below.
            TQtCanvas canvas(&image);
            f.Designer->PaintFrame(canvas, mode);
        }
        // The window region: outside it the desktop shows.
        QImage shown(image.size(), QImage::Format_ARGB32);
        shown.fill(qRgb(90, 110, 90));
        {
            QPainter painter(&shown);
            // Clipping to the form's mask leaves the background colour in the cut corners, as a
            // desktop would show there.
            painter.setClipRegion(f.Form->mask());
            painter.drawImage(0, 0, image);
        }
        const QString file = mode == 1 ? "skinned-dialog-active.png" : "skinned-dialog-inactive.png";
        EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32).save(folder + "/" + file)) << file.toStdString();
    }
}

} // namespace ECFormDesignerTestCases
