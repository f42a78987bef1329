#pragma once
// The main window with its palettes on a settings folder of its own, a new
// document from the wizard's defaults, and clicks on palette buttons as the
// mouse gives them.

#include "app/dialogs/DialogFixture.h"

#include "dialogs/NewComposition.h"
#include "palettes/Notes.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace PaletteTest {

// A left click at X of a palette button (-1 its middle).
inline void Click(QWidget& Palette, const char* Name, int X = -1)
{
    auto* button = Palette.findChild<QWidget*>(Name);
    ASSERT_NE(button, nullptr) << Name;
    const QPointF at(X < 0 ? button->width() / 2 : X, button->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

class TPaletteFixture : public DialogTest::TDialogFixture {
protected:
    TPaletteFixture() : Main(std::make_unique<TFProgramModule>()) {}
    ~TPaletteFixture() override { Main.reset(); }
    TFNotes& Notes() { return *Main->Notes(); }
    void Click(const char* Name, int X = -1) { PaletteTest::Click(*Notes().PClient, Name, X); }
    // A new document from the wizard's defaults: one part (and Added more of
    // the wizard's chosen instrument), empty measures.
    TFFileEditor& NewDocument(int Added = 0)
    {
        QTimer::singleShot(0, [Added] {
            auto* wizard = dynamic_cast<TFNewComposition*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            for (int k = 0; k < Added; ++k) wizard->AddSelected();
            wizard->BBOk->click();
        });
        EXPECT_TRUE(NewDocumentFromWizard(*Main));
        return *Main->GetActiveEditor();
    }
    std::unique_ptr<TFProgramModule> Main;
};

} // namespace PaletteTest
