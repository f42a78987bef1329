#pragma once
// The button cases of a library list dialog (Add, Edit, Delete, Up, Down):
// rows selected, a button pressed, its modal windows answered, then the
// library's names, the list's rows, the current row and the modified flag.

#include "../ModalAnswers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ListDialogTest {

using TAnswers = AppTest::TModalAnswers;

template <class TList> struct TCase {
    const char* Name;
    std::initializer_list<int> Selected;
    void (TList::*Press)();
    std::function<void(TAnswers&)> Answer;
    std::vector<std::string> Expected;
    int SelectedAfter; // the current row afterwards; -1: not checked
    bool Modified;
};

// The texts of the list's rows.
template <class TList> std::vector<std::string> Rows(const TList& List)
{
    std::vector<std::string> rows;
    for (int i = 0; i < List.LVNames->topLevelItemCount(); ++i)
        rows.push_back(List.LVNames->topLevelItem(i)->text(0).toStdString());
    return rows;
}

// Closes a modal window with Esc.
inline TAnswers::TAnswer Escape()
{
    return [](QWidget* Modal) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Modal, &escape);
    };
}

// Runs each case on a list that Make builds on a library Fill made anew (the
// first row selected), with the rows picked by Select; Names reads the
// library. Check adds a case's own checks.
// The cases stand in an array: its initialisation keeps their rows' lists alive.
template <class TList, size_t N, class TFill, class TMake, class TNames, class TSelect, class TCheck>
void Run(const TCase<TList> (&Cases)[N], TFill Fill, TMake Make, TNames Names, TSelect Select, TCheck Check)
{
    for (const TCase<TList>& c : Cases) {
        SCOPED_TRACE(c.Name);
        Fill();
        const std::unique_ptr<TList> list = Make();
        EXPECT_TRUE(list->LVNames->topLevelItem(0)->isSelected());
        Select(*list, c.Selected);
        TAnswers answers;
        c.Answer(answers);
        ((*list).*c.Press)();
        EXPECT_EQ(Names(), c.Expected);
        EXPECT_EQ(Rows(*list), c.Expected);
        EXPECT_EQ(list->Modified(), c.Modified);
        if (c.SelectedAfter >= 0) {
            EXPECT_EQ(list->LVNames->indexOfTopLevelItem(list->LVNames->currentItem()), c.SelectedAfter);
            EXPECT_TRUE(list->LVNames->currentItem()->isSelected());
        }
        Check(c, *list, answers);
    }
}

} // namespace ListDialogTest
