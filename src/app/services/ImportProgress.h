#pragma once

#include <QPointer>
#include <QProgressDialog>

#include <cstdint>
#include <string>

class QWidget;

// The progress of a file being read, for TCvScore::OnImportProgress: a
// window-modal bar with a Cancel button that shows once the import has taken
// longer than Duration milliseconds (by default MinimumDuration, which a test
// may shorten).
class TImportProgress {
public:
    static inline int MinimumDuration = 500;

    TImportProgress(QWidget* Parent, const std::string& Path, int Duration = MinimumDuration);
    ~TImportProgress();
    TImportProgress(const TImportProgress&) = delete;
    TImportProgress& operator=(const TImportProgress&) = delete;

    // Shows Done of Total and lets the window system run; raises EAbort once
    // the user has cancelled.
    void Step(int64_t Done, int64_t Total);
    QProgressDialog* Dialog() const { return FDialog; }

private:
    QPointer<QProgressDialog> FDialog;
};
