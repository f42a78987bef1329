#pragma once
// A main window's document holding the new-score wizard's default score with
// a second part, and the modal answer that waits for a dialog of a type.

#include "dialogs/NewComposition.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace DialogTest {

inline TFFileEditor* WizardDocument(TFProgramModule& Main)
{
    auto editor = std::make_unique<TFFileEditor>();
    {
        TFNewComposition wizard;
        wizard.AddSelected();
        editor->CvScore.Assign(wizard.CvSimple);
    }
    TFFileEditor* document = editor.get();
    Main.AddDocumentTab(editor.release());
    document->CvScore.Recalculate(0);
    return document;
}

// Runs Answer on the modal dialog of type T once it is shown.
template <class T> void WhenShown(const std::function<void(T&)>& Answer)
{
    QTimer::singleShot(0, [Answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Answer(*dialog);
    });
}

} // namespace DialogTest
