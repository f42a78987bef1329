// Dialogs keep their place and settings when they close, never from their
// destructors, where a write that fails could not be reported.

#include "DialogFixture.h"

#include "dialogs/ChooseInstruments.h"
#include "dialogs/DrumMap.h"
#include "dialogs/EmptyStaffs.h"
#include "dialogs/ModifyPopups.h"
#include "dialogs/ValueDialogs.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace DialogPlacesTestCases {

namespace {

using DialogTest::TDialogFixture;

class DialogPlaces : public TDialogFixture {};

TEST_F(DialogPlaces, WrittenWhenTheDialogClosesAndNotWhenItIsDestroyed)
{
    const struct {
        const char* Section;
        std::function<std::unique_ptr<QDialog>()> Make;
    } cases[] = {
        {"OffsetValueForm", [] { return std::make_unique<TFOffsetValue>(); }},
        {"BarNumberForm", [] { return std::make_unique<TFMeasureNumber>(); }},
        {"DrumMap", [] { return std::make_unique<TFDrumMap>(); }},
        {"FChooseInstruments", [] { return std::make_unique<TFChooseInstruments>(); }},
        {"FEmptyStaffs", [] { return std::make_unique<TFEmptyStaffs>(); }},
        {"BarUnionForm",
         [] {
             auto d = std::make_unique<TFBarUnion>();
             d->SetModal(true);
             return d;
         }},
        {"FAlignMeasure",
         [] {
             auto d = std::make_unique<TFAlignMeasure>();
             d->SetModal(true);
             return d;
         }},
    };
    for (const auto& c : cases) {
        // Destroyed without closing (the program going down): nothing is written.
        c.Make()->move(30, 20);
        EXPECT_FALSE(Ini().ValueExists(c.Section, "Bounds")) << c.Section;
        // Closed, with Ok or Cancel alike: the place is there before the dialog goes.
        for (int result : {QDialog::Rejected, QDialog::Accepted}) {
            auto d = c.Make();
            d->move(40 + result, 30);
            d->done(result);
            EXPECT_EQ(Ini().ReadString(c.Section, "Bounds", "").rfind(std::to_string(40 + result) + ",30,", 0), 0u)
                << c.Section << " " << result;
        }
    }
}

} // namespace

} // namespace DialogPlacesTestCases
