#pragma once

#include "score/model/Score.h"

#include <QMainWindow>

#include <string>

class TQtCvWindow;

// A window that shows one score file in a score view, with the zoom commands
// of the Tools menu.
class TScoreWindow : public QMainWindow {
public:
    // Loads the file; raises what the score's reader raises.
    explicit TScoreWindow(const std::string& FileName);
    ~TScoreWindow() override;

    TCvScore& Score() { return FScore; }
    TQtCvWindow& ViewWindow() { return *FViewWindow; }

    void AZoomInExecute();
    void AZoomOutExecute();
    void AActualScaleExecute();

private:
    TCvScore FScore;
    TQtCvWindow* FViewWindow;
};
