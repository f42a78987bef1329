// The progress of a long import: shown in a window-modal bar whose Cancel
// ends the import with EAbort.

#include "services/ImportProgress.h"
#include "platform/Exception.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace ImportProgressTestCases {

TEST(ImportProgress, ShowsTheFileAndItsShareAndACancelRaisesAbort)
{
    QWidget parent;
    parent.show();
    TImportProgress progress(&parent, "/music/long/Song.xml", 0);
    // The dialog shows once some time has passed since it was made.
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 2) QThread::usleep(200);
    progress.Step(250, 1000);
    QProgressDialog& dialog = *progress.Dialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.labelText(), "Song.xml");
    EXPECT_EQ(dialog.value(), 250);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    progress.Step(100, 1000); // never goes back
    EXPECT_EQ(dialog.value(), 250);
    progress.Step(2000, 1000); // never full before the import ends
    EXPECT_EQ(dialog.value(), 999);
    dialog.cancel();
    EXPECT_THROW(progress.Step(999, 1000), EAbort);
}

} // namespace ImportProgressTestCases
