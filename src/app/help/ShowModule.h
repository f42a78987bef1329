#pragma once

// The lesson's step window: a borderless rounded window on top of the
// others that shows one topic of the lesson's help, with Next and Stop for
// the steps that wait.

#include "help/XMLHelp.h"

#include <QDialog>
#include <QPolygon>

#include <string>

class QCheckBox;
class QFrame;
class QPushButton;
class TECFormLanguage;

class TFShowModule : public QDialog {
public:
    // The one step window; made (without owner) when Create and there is none.
    static TFShowModule* Instance(bool Create = false);
    // Frees the step window.
    static void Free();
    ~TFShowModule() override;

    TECXMLHelp* HShow = nullptr;
    QFrame* SShow = nullptr;
    QPushButton *BBNext = nullptr, *BBStop = nullptr;
    QCheckBox* CBNotStop = nullptr;
    TECFormLanguage* FLShowModule = nullptr;

    // The form of the next showing: plain, modal (Next and Stop) or stop (Stop only).
    void SetForm(bool Modal, bool Stop);
    bool Modal() const { return FModal; }
    bool Stop() const { return FStop; }
    // Sizes the window and its controls to the viewer's content and the form.
    void ArrangeStep();
    // The window's outline for a size: a rectangle with rounded corners.
    static QPolygon RegionOutline(int W, int H);
    // Shows the window and waits: true for Next (OK), false for Stop (Cancel).
    bool ShowModalStep();
    // Shows the window and goes on.
    void ShowPlain();
    bool ShownModally() const { return FShownModally; }

    // Esc: Cancel; Space: OK. True when the key was used.
    bool FormKeyDown(int Key);
    void CBNotStopClick();
    void HShowClickRef(const std::string& Ref);

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TFShowModule();
    bool FModal = false, FStop = false;
    bool FShownModally = false;
};
