/*
 * Shows how far a file import has come and turns the user's cancel into an exception that ends the
 * import. Cancel is noticed in Step, so the reader has to call it regularly while it works.
 */
#include "services/ImportProgress.h"

#include "platform/Exception.h"
#include "platform/Paths.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int ProgressSteps = 1000;

} // namespace

TImportProgress::TImportProgress(QWidget* Parent, const std::string& Path, int Duration)
    : FDialog(new QProgressDialog(Parent))
{
    FDialog->setObjectName("FImportProgress");
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setLabelText(QString::fromStdString(ExtractFileName(Path)));
    FDialog->setRange(0, ProgressSteps);
    FDialog->setMinimumDuration(Duration);
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setValue(0);
}

TImportProgress::~TImportProgress() { delete FDialog; }

void TImportProgress::Step(int64_t Done, int64_t Total)
{
    // The QPointer turns null if the parent has already deleted the dialog.
    if (!FDialog) return;
    // 500 of 2000 gives 250; 2000 of 2000 gives 999, just short of the maximum.
    const int value =
        Total > 0 ? static_cast<int>(std::clamp<int64_t>(Done * ProgressSteps / Total, 0, ProgressSteps - 1)) : 0;
    // A window-modal dialog lets the events run as it takes the value, its
    // Cancel button among them.
    FDialog->setValue(std::max(value, FDialog->value()));
    if (FDialog->wasCanceled()) throw EAbort();
}
