// The print preview: page navigation, its enabled commands, zoom and the
// pages a row it keeps for the next time.
#include "DialogFixture.h"

#include "dialogs/PreviewModule.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>

using namespace DialogTest;

namespace PreviewModuleTestCases {

namespace {

class PreviewModule : public TDialogFixture {
protected:
    // A corpus score stretched to at least five pages.
    void LoadScore()
    {
        Score.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        Score.SetMinPageCount(5);
    }
    TCvScore Score;
};

TEST_F(PreviewModule, NavigationFollowsPagesPerRowAndBookLayout)
{
    using P = TFPreviewModule;
    struct {
        P::TNavigation Kind;
        int Page, PerRow, Count;
        bool Book;
        int Target;
    } cases[] = {
        {P::nvLast, 0, 2, 5, false, 4},  // two a row: the last row starts at page 4
        {P::nvNext, 0, 2, 5, false, 2},  //
        {P::nvPrev, 4, 2, 5, false, 2},  //
        {P::nvLast, 0, 2, 6, false, 4},  //
        {P::nvLast, 3, 1, 5, false, 4},  //
        {P::nvFirst, 3, 2, 5, false, 0}, //
        {P::nvNext, 0, 1, 5, true, 2},   // book pages go by two
        {P::nvPrev, 4, 1, 5, true, 3},   // back one from the last page
        {P::nvPrev, 3, 1, 5, true, 1},   // two from any other
        {P::nvNext, 1, 1, 5, false, 2},  //
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::NavigationTarget(c.Kind, c.Page, c.PerRow, c.Count, c.Book), c.Target)
            << c.Kind << " " << c.Page << " " << c.PerRow << " " << c.Count << " " << c.Book;
}

TEST_F(PreviewModule, PagesAreWalkedAndTheCommandsFollowThePage)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    LoadScore();
    ASSERT_GE(Score.PageCount, 5);
    const int last = Score.PageCount - 1;
    {
        TFPreviewModule preview;
        preview.SetScore(&Score);
        preview.show();
        TCvWindow& view = preview.CvPreview();
        EXPECT_EQ(view.FStyle, wsPreview);
        EXPECT_EQ(view.PagePerHorz(), 1);
        EXPECT_EQ(preview.CBScale->currentText(), "By height");
        EXPECT_FALSE(preview.AFirst->isEnabled());
        EXPECT_FALSE(preview.APrev->isEnabled());
        EXPECT_TRUE(preview.ANext->isEnabled());
        preview.ANext->trigger();
        EXPECT_EQ(view.FCursorPage, 1);
        EXPECT_TRUE(preview.APrev->isEnabled());
        preview.ALast->trigger();
        EXPECT_EQ(view.FCursorPage, last);
        EXPECT_FALSE(preview.ANext->isEnabled());
        EXPECT_FALSE(preview.ALast->isEnabled());
        preview.ANext->trigger(); // the view keeps to its pages
        EXPECT_EQ(view.FCursorPage, last);
        preview.APrev->trigger();
        EXPECT_EQ(view.FCursorPage, last - 1);
        preview.AFirst->trigger();
        EXPECT_EQ(view.FCursorPage, 0);

        // Zoom entries; plus on the number pad stops at the view's limit.
        preview.CBScale->setCurrentIndex(5);
        preview.CBScaleChange();
        EXPECT_EQ(view.Zoom(), 150);
        view.SetZoom(975);
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
        QCoreApplication::sendEvent(preview.CvPreviewHost, &plus);
        EXPECT_EQ(view.Zoom(), 975);
        QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, "-");
        QCoreApplication::sendEvent(preview.CvPreviewHost, &minus);
        EXPECT_EQ(view.Zoom(), 950);

        // Two pages a row, kept for the next preview.
        preview.CBTwoPage->click();
        EXPECT_EQ(view.PagePerHorz(), 2);
        EXPECT_EQ(preview.CBScale->currentText(), "By height");
        preview.ALast->trigger();
        EXPECT_EQ(view.FCursorPage, 2 * (last / 2));
        preview.resize(900, 600);
        preview.AFirst->trigger();
        preview.CBScaleChange();
        EXPECT_TRUE(SavePicture(preview, "preview-two-pages.png"));
        preview.reject();
    }
    EXPECT_FALSE(Ini().ReadBool("PreviewForm", "PageCount", true));
    TFPreviewModule again;
    again.SetScore(&Score);
    again.show();
    EXPECT_TRUE(again.CBTwoPage->isChecked());
    EXPECT_EQ(again.CvPreview().PagePerHorz(), 2);
    EXPECT_EQ(Score.PageCount, last + 1); // the preview never changes the score
}

} // namespace

} // namespace PreviewModuleTestCases
