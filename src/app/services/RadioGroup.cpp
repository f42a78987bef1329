/*
 * Builds the radio buttons from a list of texts and gives each its list position as its id in a
 * QButtonGroup, so that the chosen index, the programmed choice and the simulated click all work
 * through that id.
 */
#include "services/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

TRadioGroup::TRadioGroup(const std::string& Caption, const std::vector<std::string>& Items, int Columns,
                         QWidget* AParent)
    : QGroupBox(QString::fromStdString(Caption), AParent)
{
    FGroup = new QButtonGroup(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    const int columns = std::max(Columns, 1);
    const int rows = (static_cast<int>(Items.size()) + columns - 1) / columns;
    for (size_t k = 0; k < Items.size(); ++k) {
        auto* button = new QRadioButton(QString::fromStdString(Items[k]), this);
        FGroup->addButton(button, static_cast<int>(k));
        // Fills column by column: 5 items in 2 columns make 3 rows, with items 0 to 2 on the left
        // and 3 and 4 on the right. Without items rows is 0, but the loop never divides by it.
        grid->addWidget(button, static_cast<int>(k) % rows, static_cast<int>(k) / rows);
        FItems.push_back(button);
    }
    // idClicked follows clicks, ClickItem's included, but not setChecked, so SetItemIndex changes
    // the choice without calling OnClick.
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick) OnClick();
    });
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int Index)
{
    if (Index >= 0 && Index < Count()) {
        FGroup->button(Index)->setChecked(true);
        return;
    }
    if (QAbstractButton* checked = FGroup->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for this one step.
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

void TRadioGroup::ClickItem(int Index)
{
    if (Index >= 0 && Index < Count()) FGroup->button(Index)->click();
}

void TRadioGroup::NameItems(std::initializer_list<const char*> Names)
{
    size_t i = 0;
    for (const char* name : Names)
        if (i < FItems.size()) FItems[i++]->setObjectName(name);
}
