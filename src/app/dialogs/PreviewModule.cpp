/*
 * Shows a score as printed pages in a window with a toolbar for zoom, pages per row, navigation
 * and printing. The caller binds a score with SetScore; showEvent then restores the saved page
 * mode and fits the page height. Toolbar actions and keys end in calls on the view, which holds
 * the current page and zoom, and UpdateActions derives the enabled buttons from it. Most handlers
 * give the focus back to the view, because the event filter on it catches the zoom keys and
 * Escape.
 */
#include "dialogs/PreviewModule.h"

#include "platform/IniFile.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* Section = "PreviewForm";
// These are the positions of the first two entries of CBScale. The entries after them must be
// percentages, since CBScaleChange parses their text.
constexpr int ByWidth = 0, ByHeight = 1;

QAction* NewAction(QWidget* Owner, const char* Name, const char* Caption, QStyle::StandardPixmap Icon,
                   const QKeySequence& Key)
{
    auto* action = new QAction(Owner->style()->standardIcon(Icon), Caption, Owner);
    action->setObjectName(Name);
    action->setToolTip(Caption);
    if (!Key.isEmpty()) action->setShortcut(Key);
    action->setShortcutContext(Qt::WindowShortcut);
    // The action also belongs to the window itself, so its key works wherever the focus is inside
    // the window.
    Owner->addAction(action);
    return action;
}

QToolButton* PageButton(QWidget* Parent, const char* Name, const char* Hint, const QString& Text)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    button->setText(Text);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

TFPreviewModule::TFPreviewModule(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FPreviewModule");
    setWindowTitle("Preview");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(800, 640);
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QWidget* client = FormPlace::ClientOf(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MMPreview = new QToolBar(client);
    MMPreview->setObjectName("MMPreview");
    MMPreview->setIconSize(QSize(24, 24));
    CBScale = new QComboBox(MMPreview);
    CBScale->setObjectName("CBScale");
    CBScale->setToolTip("Zoom");
    CBScale->addItems({"By width", "By height", "50%", "75%", "100%", "150%", "200%"});
    MMPreview->addWidget(CBScale);
    CBOnePage = PageButton(MMPreview, "CBOnePage", "Single sheet", QString::fromUtf8("\u25AF"));
    CBTwoPage = PageButton(MMPreview, "CBTwoPage", "Double sheet", QString::fromUtf8("\u25AF\u25AF"));
    // A button group is exclusive by default: checking one page button unchecks the other.
    auto* group = new QButtonGroup(this);
    group->addButton(CBOnePage);
    group->addButton(CBTwoPage);
    MMPreview->addWidget(CBOnePage);
    MMPreview->addWidget(CBTwoPage);
    MMPreview->addSeparator();
    AFirst = NewAction(this, "AFirst", "First page", QStyle::SP_MediaSkipBackward, Qt::Key_Home);
    APrev = NewAction(this, "APrev", "Previous page", QStyle::SP_ArrowLeft, Qt::Key_PageUp);
    ANext = NewAction(this, "ANext", "Next page", QStyle::SP_ArrowRight, Qt::Key_PageDown);
    ALast = NewAction(this, "ALast", "Last page", QStyle::SP_MediaSkipForward, Qt::Key_End);
    MMPreview->addActions({AFirst, APrev, ANext, ALast});
    MMPreview->addSeparator();
    APrint = NewAction(this, "APrint", "Print", QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::CTRL | Qt::Key_P));
    MMPreview->addAction(APrint);
    MMPreview->addSeparator();
    AExit = NewAction(this, "MIExit", "Close", QStyle::SP_DialogCloseButton, {});
    MMPreview->addAction(AExit);
    layout->addWidget(MMPreview);

    CvPreviewHost = new TQtCvWindow(client);
    CvPreviewHost->setObjectName("CvPreview");
    layout->addWidget(CvPreviewHost, 1);
    TCvWindow& view = CvPreview();
    view.FStyle = wsPreview;
    view.SetRuleVisible(false);
    view.SetCursorColor(clYellow);
    view.SetDataStyle(dsAll);
    // The view can change its page without the toolbar, so the buttons follow its notification as
    // well.
    view.OnActiveChanged = [this](TObject*) { UpdateActions(); };
    // The view normally has the focus, so its key presses are looked at here before it gets them.
    CvPreviewHost->installEventFilter(this);

    connect(AFirst, &QAction::triggered, this, [this] { AFirstExecute(); });
    connect(APrev, &QAction::triggered, this, [this] { APrevExecute(); });
    connect(ANext, &QAction::triggered, this, [this] { ANextExecute(); });
    connect(ALast, &QAction::triggered, this, [this] { ALastExecute(); });
    connect(APrint, &QAction::triggered, this, [this] { APrintExecute(); });
    connect(AExit, &QAction::triggered, this, &QDialog::close);
    // The activated signal comes from a user's choice, not from setCurrentIndex. Code that sets
    // the index therefore calls CBScaleChange itself.
    connect(CBScale, &QComboBox::activated, this, [this] { CBScaleChange(); });
    connect(CBOnePage, &QToolButton::clicked, this, [this] { CBOnePageClick(); });
    connect(CBTwoPage, &QToolButton::clicked, this, [this] { CBTwoPageClick(); });

    if (ProgramSettings()) FormPlace::ReadBounds(this, Section, true);
    // The page mode is stored along with the bounds. Despite its name, PageCount is a flag: true
    // for one page a row, false for two.
    FormPlace::KeepBounds(this, Section, [this] {
        if (TIniFile* ini = ProgramSettings()) ini->WriteBool(Section, "PageCount", CBOnePage->isChecked());
    });
    APrint->setEnabled(true);
}

// The score is detached here because the child widgets, the view among them, are destroyed later,
// in the base class destructor.
TFPreviewModule::~TFPreviewModule() { SetScore(nullptr); }

TCvWindow& TFPreviewModule::CvPreview() { return CvPreviewHost->View(); }

void TFPreviewModule::SetScore(TCvScore* Score) { CvPreview().SetScore(Score); }

void TFPreviewModule::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // One page a row is the default, both without settings and without a stored value.
    const bool one = ProgramSettings() ? ProgramSettings()->ReadBool(Section, "PageCount", true) : true;
    CBOnePage->setChecked(one);
    CBTwoPage->setChecked(!one);
    CvPreview().SetPagePerHorz(one ? 1 : 2);
    // The zoom is not remembered: each showing starts with the page fitted by height.
    CBScale->setCurrentIndex(ByHeight);
    CBScaleChange();
    UpdateActions();
    CvPreviewHost->setFocus();
}

void TFPreviewModule::CBScaleChange()
{
    TCvWindow& view = CvPreview();
    const int index = CBScale->currentIndex();
    if (index == ByWidth)
        view.ZoomToPageWidth();
    else if (index == ByHeight)
        view.ZoomToPageHeight();
    else if (index > ByHeight) {
        QString text = CBScale->currentText();
        // Drops the percent sign, so "75%" becomes 75 for SetZoom.
        text.chop(1);
        view.SetZoom(text.toInt());
    }
    CvPreviewHost->setFocus();
}

void TFPreviewModule::ApplyPagesPerRow(int Pages)
{
    // The pages per row are set before the zoom, so that the fit is calculated for the new row.
    CvPreview().SetPagePerHorz(Pages);
    CBScale->setCurrentIndex(ByHeight);
    CBScaleChange();
}

void TFPreviewModule::CBOnePageClick() { ApplyPagesPerRow(1); }
void TFPreviewModule::CBTwoPageClick() { ApplyPagesPerRow(2); }

// Pages count from 0 and a step is one row of H pages, with H below 1 taken as 1. For N = 7 and H
// = 2 the last row starts at 2 * (6 / 2) = 6, and for N = 8 also at 2 * (7 / 2) = 6.
int TFPreviewModule::NavigationTarget(TNavigation Kind, int P, int H, int N, bool Book)
{
    const int h = std::max(H, 1);
    switch (Kind) {
    case nvFirst: return 0;
    case nvLast: return h * ((N - 1) / h);
    // A book advances two rows at once: with one page a row, page 2 leads to page 4.
    case nvNext: return Book ? P + 2 * h : P + h;
    case nvPrev:
        if (!Book) return P - h;
        // Going back in a book is also two rows, except from the last page, which goes back one.
        // With N = 8 and H = 1, page 7 leads to 6 and page 6 to 4.
        return N == P + 1 ? P - h : P - 2 * h;
    }
    return P;
}

void TFPreviewModule::Navigate(TNavigation Kind)
{
    TCvWindow& view = CvPreview();
    if (TCvScore* score = view.Score()) {
        // A score without a page description counts as not being a book.
        const bool book = score->Page() && score->Page()->Book();
        view.SetActivePage(NavigationTarget(Kind, view.FCursorPage, view.PagePerHorz(), score->PageCount, book));
    }
    UpdateActions();
    CvPreviewHost->setFocus();
}

void TFPreviewModule::AFirstExecute() { Navigate(nvFirst); }
void TFPreviewModule::APrevExecute() { Navigate(nvPrev); }
void TFPreviewModule::ANextExecute() { Navigate(nvNext); }
void TFPreviewModule::ALastExecute() { Navigate(nvLast); }

void TFPreviewModule::APrintExecute()
{
    TCvScore* score = CvPreview().Score();
    // Without a score or without the program's services, printing does nothing.
    if (score && ProgramServices()) ProgramServices()->PrintScore(*score);
}

void TFPreviewModule::UpdateActions()
{
    TCvWindow& view = CvPreview();
    const TCvScore* score = view.Score();
    const int p = view.FCursorPage;
    // The page index starts at 0, so with three pages "next" and "last" are off at index 2.
    // Without a score, all four are off.
    const bool back = score && p > 0, on = score && p < score->PageCount - 1;
    AFirst->setEnabled(back);
    APrev->setEnabled(back);
    ANext->setEnabled(on);
    ALast->setEnabled(on);
}

void TFPreviewModule::ZoomStep(int Direction)
{
    TCvWindow& view = CvPreview();
    // A step up needs a zoom below 1000, a step down one above 25. A Direction of 0 changes
    // nothing.
    if (Direction > 0 && view.Zoom() < 1000) view.SetZoom(view.Zoom() + 25);
    if (Direction < 0 && view.Zoom() > 25) view.SetZoom(view.Zoom() - 25);
}

void TFPreviewModule::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        // Escape goes through close(), like the Close button, instead of QDialog's own handling.
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TFPreviewModule::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == CvPreviewHost && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Plus and minus count when they come from the numeric pad. The same keys on the main
        // keyboard go on to the view.
        if (key->modifiers() & Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Plus) {
                ZoomStep(1);
                return true;
            }
            if (key->key() == Qt::Key_Minus) {
                ZoomStep(-1);
                return true;
            }
        }
        // Caught here too, since the focused view might use up the key before it reaches
        // keyPressEvent.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
