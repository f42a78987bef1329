#include "shell/ScoreWindow.h"

#include "platform/Midi.h"
#include "platform/qt/QtCvWindow.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>

TScoreWindow::TScoreWindow(const std::string& FileName, TMidiOutput* MidiOutput)
    : FViewWindow(new TQtCvWindow(this)), FMidiOutput(MidiOutput), FPlayTimer(new QTimer(this))
{
    FScore.LoadFromFile(FileName);
    setWindowTitle(QFileInfo(QString::fromStdString(FileName)).fileName());
    setCentralWidget(FViewWindow);
    TCvWindow& view = FViewWindow->View();
    view.SetScore(&FScore);
    view.OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
        CvWindowPlayShort(Status, Data1, Data2);
    };
    view.OnPlayLong = [this](TObject*, const void* Data, uint16_t Length, int) { CvWindowPlayLong(Data, Length); };
    view.OnStopPlay = [this](TObject*) { FStopPending = true; };

    QMenu* tools = menuBar()->addMenu("Tools");
    tools->addAction("Zoom In", this, [this] { AZoomInExecute(); });
    tools->addAction("Zoom Out", this, [this] { AZoomOutExecute(); });
    tools->addAction("Actual scale", this, [this] { AActualScaleExecute(); });
    QMenu* play = menuBar()->addMenu("Play");
    play->addAction("Play", QKeySequence(Qt::Key_F5), this, [this] { APlayExecute(); });
    play->addAction("Stop", QKeySequence(Qt::Key_F6), this, [this] { AStopExecute(); });
    FRepeat = play->addAction("Repeat", this, [this] { ARepeatExecute(); });
    FRepeat->setCheckable(true);
    FPlayTimer->setInterval(10);
    connect(FPlayTimer, &QTimer::timeout, this, [this] { PlayTimerTick(); });
    resize(1000, 800);
}

TScoreWindow::~TScoreWindow()
{
    FViewWindow->View().Stop();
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

void TScoreWindow::APlayExecute()
{
    TCvWindow& view = FViewWindow->View();
    AStopExecute();
    FStopPending = false;
    view.Play();
    view.FLoopPlay = FRepeat->isChecked();
    FPlayTimer->start();
    view.SetCursorType(ctPiece);
}

void TScoreWindow::AStopExecute()
{
    FPlayTimer->stop();
    FViewWindow->View().Stop();
    FViewWindow->View().ProcessPosted();
    FStopPending = false;
}

void TScoreWindow::ARepeatExecute()
{
    FViewWindow->View().FLoopPlay = FRepeat->isChecked();
}

void TScoreWindow::PlayTimerTick()
{
    TCvWindow& view = FViewWindow->View();
    view.ProcessPosted();
    if (FStopPending) {
        AStopExecute();
        return;
    }
    if (view.FPlaying)
        view.FollowPlayPosition();
}

bool TScoreWindow::OpenMidiOutput()
{
    return FMidiOutput && FMidiOutput->Open();
}

void TScoreWindow::CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    if (Status == 255 && Data1 == 47) { // the end marker of recording
        FStopPending = true;
        return;
    }
    if (OpenMidiOutput())
        FMidiOutput->SendShort(Status, Data1, Data2);
}

void TScoreWindow::CvWindowPlayLong(const void* Data, uint16_t Length)
{
    const auto* bytes = static_cast<const uint8_t*>(Data);
    if (Length > 1 && bytes[0] == 0xFF && bytes[1] == 47) {
        FStopPending = true;
        return;
    }
    if (OpenMidiOutput())
        FMidiOutput->SendLong(bytes, Length);
}
