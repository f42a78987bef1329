// The help viewer window and the program's help opener.

#include "help/HelpViewer.h"

#include "services/BrevantInterface.h"

#include "controls/ECLanguage.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<TFHelpViewer> Viewer;

} // namespace

TFHelpViewer::TFHelpViewer(QWidget* AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName("FHelpViewer");
    setWindowTitle(QStringLiteral("Corvantide5"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    BBack = new QPushButton(QStringLiteral("<"), this);
    BForward = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton* b : {BBack, BForward}) {
        b->setFixedWidth(32);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    HHelp = new TECXMLHelp(this);
    HHelp->SetParagraph(16);
    HHelp->SetColor(0xFFFFFF);
    HHelp->Font().Name = "Arial";
    HHelp->Font().Size = 10;
    layout->addWidget(HHelp, 1);
    HHelp->OnHistory = [this](TObject*) { UpdateButtons(); };
    connect(BBack, &QPushButton::clicked, this, [this] { HHelp->Back(); });
    connect(BForward, &QPushButton::clicked, this, [this] { HHelp->Forward(); });
    resize(520, 600);
    UpdateButtons();
}

TFHelpViewer::~TFHelpViewer() = default;

void TFHelpViewer::UpdateButtons()
{
    BBack->setEnabled(HHelp->HistoryPosition() >= 2);
    BForward->setEnabled(HHelp->HistoryPosition() < HHelp->HistoryCount());
}

void TFHelpViewer::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFHelpViewer::ShowPage(const std::string& File, const std::string& Page)
{
    const bool known = File == HHelp->FileName();
    HHelp->BeginUpdate();
    HHelp->ClearTopics();
    HHelp->AddTopic(Page);
    HHelp->SetFileName(File);
    if (known) { // a new page of the same file goes into the history too
        HHelp->PushHistory();
        HHelp->DropForwardHistory();
    }
    HHelp->EndUpdate();
    UpdateButtons();
}

namespace HelpViewer {

void Display(const std::string& Path)
{
    const size_t cut = Path.find("::/");
    const std::string file = Path.substr(0, cut);
    std::string page = cut == std::string::npos ? std::string() : Path.substr(cut + 3);
    // A topic the help does not hold opens the contents, not an empty page.
    if (!page.empty() && !TECXMLHelp::ContainerHasTopic(file, page) &&
        TECXMLHelp::ContainerHasTopic(file, ContentsPage))
        page = ContentsPage;
    // The window belongs to the modal dialog that asks for help, so that it
    // takes clicks while the dialog runs; else to the main window.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner && ProgramServices()) owner = ProgramServices()->MainWindow();
    if (!Viewer) {
        Viewer = new TFHelpViewer(owner);
        // Over the middle of the main window, clear of its menus' corner.
        if (ProgramServices()) FormPlace::CentreOn(Viewer, ProgramServices()->MainWindow());
    } else if (Viewer->parentWidget() != owner) {
        Viewer->setParent(owner, Viewer->windowFlags());
    }
    Viewer->ShowPage(file, page);
    Viewer->show();
    Viewer->raise();
    Viewer->activateWindow();
}

TFHelpViewer* Window() { return Viewer; }

void Close()
{
    if (Viewer) Viewer->close();
}

} // namespace HelpViewer

namespace BrevantInterface {

bool LoadHtmlHelp()
{
    SetHelpDisplay(HelpViewer::Display);
    return true;
}

void FreeHtmlHelp()
{
    HelpViewer::Close();
    SetHelpDisplay(nullptr);
}

} // namespace BrevantInterface
