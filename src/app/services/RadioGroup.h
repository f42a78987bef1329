#pragma once

#include <QGroupBox>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QButtonGroup;
class QGridLayout;

// A framed group of radio buttons with one chosen item (-1 none), laid out in
// columns, that reports a click on an item.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const std::string& Caption, const std::vector<std::string>& Items, int Columns,
                QWidget* AParent = nullptr);

    int ItemIndex() const;
    // An index outside the items clears the choice.
    void SetItemIndex(int Index);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Clicks the item as the user does.
    void ClickItem(int Index);
    // Gives the items names, in their order, so that a window's language data reaches them.
    void NameItems(std::initializer_list<const char*> Names);
    std::function<void()> OnClick;

private:
    QButtonGroup* FGroup = nullptr;
    std::vector<QWidget*> FItems;
};
