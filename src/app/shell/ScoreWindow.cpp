#include "shell/ScoreWindow.h"

#include "platform/qt/QtCvWindow.h"

#include <QFileInfo>
#include <QMenuBar>

TScoreWindow::TScoreWindow(const std::string& FileName) : FViewWindow(new TQtCvWindow(this))
{
    FScore.LoadFromFile(FileName);
    setWindowTitle(QFileInfo(QString::fromStdString(FileName)).fileName());
    setCentralWidget(FViewWindow);
    FViewWindow->View().SetScore(&FScore);

    QMenu* tools = menuBar()->addMenu("Tools");
    tools->addAction("Zoom In", this, [this] { AZoomInExecute(); });
    tools->addAction("Zoom Out", this, [this] { AZoomOutExecute(); });
    tools->addAction("Actual scale", this, [this] { AActualScaleExecute(); });
    resize(1000, 800);
}

TScoreWindow::~TScoreWindow()
{
    // The view goes before the score it shows.
    FViewWindow->View().SetScore(nullptr);
}

void TScoreWindow::AZoomInExecute()
{
    TCvWindow& view = FViewWindow->View();
    if (view.Zoom() < 900)
        view.SetZoom(view.Zoom() + 25);
}

void TScoreWindow::AZoomOutExecute()
{
    TCvWindow& view = FViewWindow->View();
    if (view.Zoom() > 25)
        view.SetZoom(view.Zoom() - 25);
}

void TScoreWindow::AActualScaleExecute()
{
    FViewWindow->View().SetZoom(100);
}
