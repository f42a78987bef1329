#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QToolBar;
class QToolButton;
class TCvScore;
class TCvWindow;
class TECFormDesigner;
class TQtCvWindow;

// "Preview": the print preview of a score, one or two pages a row, with
// zoom, page navigation and printing. It never changes the score.
class TFPreviewModule : public QDialog {
public:
    explicit TFPreviewModule(QWidget* AParent = nullptr);
    ~TFPreviewModule() override;

    TQtCvWindow* CvPreviewHost = nullptr;
    TCvWindow& CvPreview();
    QToolBar* MMPreview = nullptr;
    QComboBox* CBScale = nullptr;
    QToolButton *CBOnePage = nullptr, *CBTwoPage = nullptr;
    QAction *AFirst = nullptr, *APrev = nullptr, *ANext = nullptr, *ALast = nullptr, *APrint = nullptr,
            *AExit = nullptr;

    // Binds the view to the score (nil detaches it).
    void SetScore(TCvScore* Score);

    void AFirstExecute();
    void APrevExecute();
    void ANextExecute();
    void ALastExecute();
    void APrintExecute();
    void CBScaleChange();
    void CBOnePageClick();
    void CBTwoPageClick();
    void UpdateActions();
    // Numeric-pad plus and minus: the zoom by 25.
    void ZoomStep(int Direction);

    // The page a navigation leads to from page P of N, H pages a row.
    enum TNavigation { nvFirst, nvPrev, nvNext, nvLast };
    static int NavigationTarget(TNavigation Kind, int P, int H, int N, bool Book);

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Navigate(TNavigation Kind);
    void ApplyPagesPerRow(int Pages);
    TECFormDesigner* FDesigner = nullptr;
};
