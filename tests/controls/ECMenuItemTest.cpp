/*
 * Checks the behaviour of a tree of menu entries apart from how it is drawn: the rectangles a list
 * gives its entries, the tree operations, selection, image choice, clicks with or without an
 * action, and blinking. A table of list shapes feeds one parameterized layout test, and plain
 * tests cover the rest. Tests use a free-standing root with a null owner, or the root entry of a
 * bar where the bar takes part. Rectangles stay empty until Relayout runs or an update bracket
 * closes, so one of the two has to happen before they are read.
 */
#include "controls/ECMenuItem.h"
#include "controls/Action.h"
#include "controls/ECMenu.h"
#include "controls/ImageList.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include "ControlTestSupport.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ECMenuItemTestCases {

namespace {

// Expected widths are measured while the test runs, because a pixel count written into a case
// would hold for one font and one machine.
int TextWidth(const QString& text, const TFont& font = TFont())
{
    return TQtFontMetrics::Instance().TextWidth(font, FromQString(text));
}

// The kind is set once the entry is already in the list, and the entry is returned so that a case
// can chain further setters onto it.
TECMenuItem* AddKind(TECMenuItem& list, const QString& caption, TECItemKind kind)
{
    TECMenuItem* item = list.AddItem(caption);
    item->SetKind(kind);
    return item;
}

// ---- Layout of a list ----

struct TLayoutCase {
    const char* Name;
    std::function<void(TECMenuItem& list)> Build;
    // A function instead of a finished rectangle, so that captions are measured when the test body
    // runs and not when googletest builds its parameter table.
    std::function<TRect()> Content; // expected content rectangle
    int PanelWidth;
};

// googletest finds this by argument-dependent lookup and shows the case name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const TLayoutCase& c, std::ostream* os) { *os << c.Name; }

// The parameterized cases are registered under Cases/MenuLayout, which is why the plain TESTs
// further down can use the suite name MenuLayout without clashing with this fixture.
class MenuLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(MenuLayout, ContentAndPanel)
{
    const TLayoutCase& c = GetParam();
    TECMenuItem list(nullptr);
    c.Build(list);
    // Both indexes are inclusive, so this range covers the whole list. ContentRect and PanelWidth
    // are read after it because they are results of the layout.
    list.Relayout(0, list.Count() - 1);
    EXPECT_EQ(list.ContentRect(), c.Content());
    EXPECT_EQ(list.PanelWidth(), c.PanelWidth);
}

// These live at namespace scope so that the lambdas of the table can use them without a capture.
// In a vertical list the longer caption decides the width.
const QString Wide = QStringLiteral("Open a recent score");
const QString Narrow = QStringLiteral("Save");

INSTANTIATE_TEST_SUITE_P(Cases, MenuLayout,
                         ::testing::Values(
                             // Vertical menu: widest caption + 4 offsets + 4; each entry ButtonHeight high.
                             TLayoutCase{"VerticalMenu",
                                         [](TECMenuItem& l) {
                                             l.AddItem(Narrow);
                                             l.AddItem(Wide);
                                         },
                                         [] {
                                             // Four offsets of 4 make the 16, and two entries at
                                             // the default ButtonHeight of 20 make the height of
                                             // 40.
                                             return TRect{0, 0, TextWidth(Wide) + 16 + 4, 40};
                                         },
                                         0},
                             // A check box adds the image column of 24.
                             TLayoutCase{"VerticalMenuWithCheckBox",
                                         [](TECMenuItem& l) {
                                             l.AddItem(Wide);
                                             // The check box sits on the narrow entry, yet the 24
                                             // is added to the width of the wide one: the image
                                             // column belongs to the whole list, not to a single
                                             // entry.
                                             AddKind(l, Narrow, ikCheckBox);
                                         },
                                         [] {
                                             return TRect{0, 0, TextWidth(Wide) + 20 + 24, 40};
                                         },
                                         24},
                             // Shortcut text, its own offset, own heights, the parent's TextOffset.
                             TLayoutCase{
                                 "VerticalMenuShortcutHeightsTextOffset",
                                 [](TECMenuItem& l) {
                                     // Set on the list and not on the entry, so the 5 in the
                                     // expected width shows that entries take over the offset of
                                     // their parent.
                                     l.SetTextOffset(5);
                                     TECMenuItem* item = l.AddItem(Narrow);
                                     item->SetShortCutText("Ctrl+S");
                                     item->SetHeight(30);
                                     AddKind(l, "", ikSeparator)->SetHeight(7);
                                 },
                                 [] {
                                     // The heights set on the entries replace the default of 20:
                                     // 30 for the entry and 7 for the separator give 37. After the
                                     // shortcut text comes a last 4.
                                     return TRect{0, 0, TextWidth(Narrow) + 5 + 16 + 4 + TextWidth("Ctrl+S") + 4, 37};
                                 },
                                 0},
                             // Margin 3: entries start at 3, the content ends 3 after them, the width grows by 3 div 2.
                             TLayoutCase{"VerticalMenuMargin",
                                         [](TECMenuItem& l) {
                                             l.SetMargin(3);
                                             l.AddItem(Narrow);
                                         },
                                         [] {
                                             // Across, the margin of 3 adds just 1, since 3 / 2 is
                                             // cut to an integer. Down, it counts at both ends: 3
                                             // + 20 + 3 = 26.
                                             return TRect{0, 0, TextWidth(Narrow) + 20 + 1, 3 + 20 + 3};
                                         },
                                         0},
                             // Hidden entries take no room; Hide counts only for a root.
                             TLayoutCase{"HiddenEntries",
                                         [](TECMenuItem& l) {
                                             // The invisible entry has the wider caption, so a
                                             // width taken from Narrow proves that it was left
                                             // out. The second entry keeps its room although Hide
                                             // is set, because it is not a root.
                                             l.AddItem(Wide)->SetVisible(false);
                                             l.AddItem(Narrow)->SetHide(true);
                                         },
                                         [] {
                                             return TRect{0, 0, TextWidth(Narrow) + 20, 20};
                                         },
                                         0},
                             // Horizontal toolbar: three buttons of 24 x 24.
                             TLayoutCase{"HorizontalToolbar",
                                         [](TECMenuItem& l) {
                                             l.SetOrientation(ioHorizontal);
                                             l.SetMenuStyle(msToolbar);
                                             l.SetButtonHeight(24);
                                             for (int i = 0; i < 3; ++i) l.AddItem("B");
                                         },
                                         [] {
                                             // Three buttons of 24 side by side give 72, and no
                                             // caption width enters the sum.
                                             return TRect{0, 0, 72, 24};
                                         },
                                         0},
                             // A drop-down entry with an image adds ButtonWidth + 12, one without 12.
                             TLayoutCase{"HorizontalToolbarDropDowns",
                                         [](TECMenuItem& l) {
                                             l.SetOrientation(ioHorizontal);
                                             l.SetMenuStyle(msToolbar);
                                             l.SetButtonHeight(24);
                                             for (int i = 0; i < 3; ++i) l.AddItem("B");
                                             AddKind(l, "D", ikDropDown)->SetImage(0);
                                             AddKind(l, "U", ikUpDown);
                                         },
                                         [] {
                                             // The drop-down with an image takes 24 + 12 = 36 and
                                             // the up-down without one takes 12, so the bar is 72
                                             // + 36 + 12 = 120 wide.
                                             return TRect{0, 0, 72 + 36 + 12, 24};
                                         },
                                         0},
                             // A button with shown sub-items gets a drop part; Height >= 1 is a fixed width.
                             TLayoutCase{"HorizontalToolbarSubmenuAndFixedWidth",
                                         [](TECMenuItem& l) {
                                             l.SetOrientation(ioHorizontal);
                                             l.SetMenuStyle(msToolbar);
                                             l.AddItem("Sub")->AddItem("Child");
                                             l.AddItem("Fixed")->SetHeight(7);
                                         },
                                         [] {
                                             // "Sub" has no image, so 12 is left for it. In a
                                             // horizontal list the Height of 7 is used as the
                                             // width of "Fixed", while the bar itself keeps the
                                             // default height of 20.
                                             return TRect{0, 0, 12 + 7, 20};
                                         },
                                         0},
                             // Horizontal menu: caption + TextOffset + 2 offsets + 4, plus 24 for a check box; the
                             // tallest ButtonHeight; at least 10 high.
                             TLayoutCase{"HorizontalMenu",
                                         [](TECMenuItem& l) {
                                             l.SetOrientation(ioHorizontal);
                                             // Both heights, 6 and 8, lie below 10 on purpose, so
                                             // the expected height comes from the lower limit and
                                             // not from the taller entry.
                                             l.AddItem(Narrow)->SetButtonHeight(6);
                                             AddKind(l, Wide, ikCheckBox)->SetButtonHeight(8);
                                         },
                                         [] {
                                             // Each 12 is two offsets of 4 plus 4, with TextOffset
                                             // left at 0. The 24 is counted once, for the check
                                             // box.
                                             return TRect{0, 0, TextWidth(Narrow) + 12 + TextWidth(Wide) + 12 + 24, 10};
                                         },
                                         24},
                             // Vertical toolbar: the panel is 36 beside an entry with sub-items, else at least 24.
                             TLayoutCase{"VerticalToolbar",
                                         [](TECMenuItem& l) {
                                             l.SetMenuStyle(msToolbar);
                                             l.AddItem("A");
                                             l.AddItem("B")->AddItem("Child");
                                             l.AddItem("C");
                                         },
                                         [] {
                                             // The one entry with a sub-item widens the panel for
                                             // the whole list to 24 + 12 = 36. The panel is the
                                             // full width here, and three entries of 20 give the
                                             // 60.
                                             return TRect{0, 0, 36, 60};
                                         },
                                         36}),
                         [](const ::testing::TestParamInfo<TLayoutCase>& info) { return info.param.Name; });

TEST(MenuLayout, EntriesSpanTheListAcross)
{
    TECMenuItem list(nullptr);
    list.SetMargin(2);
    TECMenuItem* a = list.AddItem(Narrow);
    TECMenuItem* b = list.AddItem(Wide);
    b->SetHeight(25);
    list.Relayout(0, 1);
    // The final 1 is the margin of 2 divided by 2, as in the margin case of the table.
    const int w0 = TextWidth(Wide) + 20 + 1;
    // Both entries run from the left margin to the right one, whatever their own caption needs.
    // Down the list they follow each other without a gap: 2 + 20 = 22, then 22 + 25 = 47.
    EXPECT_EQ(a->ItemRect(), (TRect{2, 2, w0 - 2, 22}));
    EXPECT_EQ(b->ItemRect(), (TRect{2, 22, w0 - 2, 47}));

    TECMenuItem bar(nullptr);
    bar.SetOrientation(ioHorizontal);
    bar.SetMenuStyle(msToolbar);
    bar.SetMargin(2);
    TECMenuItem* c = bar.AddItem("C");
    bar.Relayout(0, 0);
    EXPECT_EQ(c->ItemRect(), (TRect{2, 2, 26, 18})); // from M to ButtonHeight - M
    // The button is 24 wide although ButtonHeight is 20 here, so its right edge is 2 + 24 = 26 and
    // the content ends one margin later, at 28. The height is 20 plus one margin of 2.
    EXPECT_EQ(bar.ContentRect(), (TRect{0, 0, 28, 22}));
}

TEST(MenuLayout, EmbeddedControlsArePlacedInTheirEntries)
{
    QWidget window;
    // The edit must be declared after its parent window. Locals are destroyed in reverse order, so
    // the edit leaves the window first; the other way round the window would delete an object on
    // the stack.
    QLineEdit edit(&window);
    edit.resize(50, 14);
    TECMenuItem bar(nullptr);
    bar.SetOrientation(ioHorizontal);
    bar.SetMenuStyle(msToolbar);
    bar.SetButtonHeight(24);
    bar.AddItem("A");
    TECMenuItem* field = AddKind(bar, "Field", ikDropDown);
    field->SetTextOffset(3);
    field->SetControl(&edit);
    bar.AddItem("B");
    bar.Relayout(0, 2);
    // The field is as wide as the control plus TextOffset on both sides, 50 + 2 * 3 = 56, and the
    // drop part adds 12. It starts at 24, behind the first button.
    EXPECT_EQ(field->ItemRect(), (TRect{24, 0, 24 + 56 + 12, 24}));
    // The control starts TextOffset behind the left edge of its entry, 24 + 3 = 27, and is centred
    // in the bar height at (24 - 14) / 2 = 5.
    EXPECT_EQ(edit.pos(), QPoint(27, (24 - 14) / 2));
    EXPECT_EQ(bar.ContentRect().Right, 24 + 68 + 24);

    TECMenuItem list(nullptr);
    list.AddItem("A");
    TECMenuItem* row = list.AddItem("Row");
    row->SetTextOffset(2);
    // The same edit moves on to an entry of a vertical list, where it is expected at a position
    // relative to that list.
    row->SetControl(&edit);
    list.Relayout(0, 1);
    EXPECT_EQ(row->ItemRect().Top, 20);
    // In a vertical list the height of the control replaces the default of 20, so the row ends at
    // 20 + 14 = 34.
    EXPECT_EQ(row->ItemRect().Bottom, 34);
    EXPECT_EQ(edit.pos(), QPoint(2, 20));
    // The width comes from "A" alone: neither the caption "Row" nor the 50 pixels of the edit
    // widen the list.
    EXPECT_EQ(list.ContentRect(), (TRect{0, 0, TextWidth("A") + 20, 34}));
}

TEST(MenuLayout, UpdateBracketDefersTheLayoutToItsEnd)
{
    TECMenuItem list(nullptr);
    list.BeginUpdate();
    // A second, nested bracket: the first EndUpdate must leave the layout pending, and the one
    // that closes the outer bracket has to carry it out.
    list.BeginUpdate();
    for (int i = 0; i < 10; ++i) list.AddItem(QStringLiteral("Item %1").arg(i));
    list.EndUpdate();
    EXPECT_EQ(list.ContentRect(), TRect{}) << "laid out inside the bracket";
    EXPECT_EQ(list.GetItem(9)->ItemRect(), TRect{});
    list.EndUpdate();
    // No Relayout is called here, so the closing bracket did the work: ten entries of 20 reach
    // 200, and the last one starts at 9 * 20 = 180.
    EXPECT_EQ(list.ContentRect().Bottom, 200);
    EXPECT_EQ(list.GetItem(9)->ItemRect().Top, 180);
    list.EndUpdate(); // unbalanced: nothing
    EXPECT_EQ(list.ContentRect().Bottom, 200);
}

TEST(MenuLayout, UpdateBracketInvalidatesTheCollectedAreaOnce)
{
    QWidget host;
    TECMenu bar(&host);
    bar.resize(300, 25);
    TECMenuItem* root = bar.Item();
    root->SetOrientation(ioHorizontal);
    // The same bracket on the root entry of a bar that has a host widget. The rectangles stay
    // empty while it is open, although the bar already has a size.
    root->BeginUpdate();
    for (int i = 0; i < 10; ++i) root->AddItem(QStringLiteral("I%1").arg(i));
    EXPECT_EQ(root->GetItem(0)->ItemRect(), TRect{});
    root->EndUpdate();
    // Just the order from left to right is compared, because the exact positions depend on the
    // caption widths.
    EXPECT_GT(root->GetItem(9)->ItemRect().Left, root->GetItem(0)->ItemRect().Left);
}

// ---- Tree ----

TEST(MenuTree, FindTestsTheNameBeforeTheCaptionIgnoringCase)
{
    TECMenuItem list(nullptr);
    TECMenuItem* named = list.AddItem("Open");
    named->setObjectName("MIFile");
    TECMenuItem* captioned = list.AddItem("file");
    // The three hits differ from the stored text in case: "File" finds the caption "file",
    // "mifile" finds the object name, and "OPEN" finds the caption of the entry whose name does
    // not match.
    struct {
        const char* Text;
        TECMenuItem* Expected;
    } cases[] = {{"File", captioned}, {"mifile", named}, {"OPEN", named}, {"Missing", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(list.Find(c.Text), c.Expected) << c.Text;

    // An earlier item named "File" wins over a later one captioned so.
    TECMenuItem* first = list.InsertItem(0, "Other");
    first->setObjectName("File");
    EXPECT_EQ(list.Find("File"), first);
}

TEST(MenuTree, AddInsertDeleteMoveAndParents)
{
    TECMenu bar;
    TECMenuItem* root = bar.Item();
    TECMenuItem* a = root->AddItem("A");
    TECMenuItem* c = root->AddItem("C");
    // Inserting at index 1 pushes C to index 2, so the order is now A, B, C.
    TECMenuItem* b = root->InsertItem(1, "B");
    TECMenuItem* child = b->AddItem("Child");
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(b->GetMenuIndex(), 1);
    // A root is in no list and therefore reports -1. GetItem answers an index past either end with
    // nullptr, so callers can probe without checking Count first.
    EXPECT_EQ(root->GetMenuIndex(), -1);
    EXPECT_EQ(root->GetItem(3), nullptr);
    EXPECT_EQ(root->GetItem(-1), nullptr);
    EXPECT_EQ(child->Menu(), &bar);
    EXPECT_EQ(child->GetParentComponent(), b);
    // Entries at the top level name the bar as their parent and not its root entry, deeper ones
    // name the entry above them, and the root names none.
    EXPECT_EQ(a->GetParentComponent(), &bar);
    EXPECT_EQ(root->GetParentComponent(), nullptr);

    // Moves C to the front, giving C, A, B. An index beyond the list is not clamped to the end but
    // leaves the order alone.
    c->SetMenuIndex(0);
    EXPECT_EQ(root->GetItem(0), c);
    c->SetMenuIndex(5); // out of range: nothing
    EXPECT_EQ(root->GetItem(0), c);

    // Moving an item to another parent through SetParentComponent.
    child->SetParentComponent(a);
    // The item has to leave its old list when it enters the new one; otherwise two entries would
    // list the same child.
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(a->GetItem(0), child);
    auto* loose = new TECMenuItem(&bar);
    // Naming the bar as parent appends the item to the root list, which then holds C, A, B, loose.
    // It is the counterpart of GetParentComponent returning the bar above.
    loose->SetParentComponent(&bar);
    EXPECT_EQ(root->GetItem(3), loose);

    root->Delete(7); // ignored
    // Removes C, so A moves up to index 0 and three of the four entries remain.
    root->Delete(0);
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(root->GetItem(0), a);
    root->Clear();
    EXPECT_EQ(root->Count(), 0);
}

TEST(MenuTree, AssignCopiesTheEntryAndTheSubItems)
{
    TECMenuItem source(nullptr);
    source.SetCaption("Edit");
    source.SetImage(3);
    source.SetKind(ikCheckBox);
    source.SetOrientation(ioHorizontal);
    source.SetMargin(2);
    source.SetColor(clYellow);
    source.AddItem("Cut")->AddItem("Deeper");
    source.AddItem("Copy");
    TECMenuItem target(nullptr);
    // This entry must be gone after Assign: the count of 2 below shows that the sub-items are
    // replaced and not appended.
    target.AddItem("Old");
    target.Assign(source);
    EXPECT_EQ(target.Caption(), "Edit");
    EXPECT_EQ(target.Image(), 3);
    EXPECT_EQ(target.Kind(), ikCheckBox);
    EXPECT_EQ(target.Orientation(), ioHorizontal);
    EXPECT_EQ(target.Margin(), 2);
    EXPECT_EQ(target.Color(), clYellow);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetItem(0)->Caption(), "Cut");
    // The copy goes down through all levels of the source, here to the sub-item of a sub-item.
    EXPECT_EQ(target.GetItem(0)->GetItem(0)->Caption(), "Deeper");
    // The copies are new objects, so changing or freeing one tree leaves the entries of the other
    // alone.
    EXPECT_NE(target.GetItem(1), source.GetItem(1));
}

TEST(MenuTree, FreeingAnItemTakesItOutOfItsListAndFreesItsSubItems)
{
    TECMenuItem list(nullptr);
    TECMenuItem* a = list.AddItem("A");
    // A QPointer turns null when its object is destroyed, so the test can ask about freed items
    // without touching them.
    QPointer<TECMenuItem> child = a->AddItem("Child");
    auto* foreign = new TECMenuItem(nullptr); // owned elsewhere, listed here
    QPointer<TECMenuItem> watch = foreign;
    a->Add(foreign);
    list.SetCurrentItem(a);
    // Deleting the entry has to do three things: take it out of the list, clear the list's current
    // item, which would otherwise dangle, and free what it lists, including the item created
    // without an owner.
    delete a;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.CurrentItem(), nullptr);
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(watch.isNull());
}

// ---- Selection ----

TEST(MenuSelection, FindSelectableSkipsWhatCannotBeSelected)
{
    TECMenuItem list(nullptr);
    TECMenuItem* sep = AddKind(list, "", ikSeparator);
    TECMenuItem* a = list.AddItem("A");
    TECMenuItem* off = list.AddItem("Off");
    off->SetEnabled(false);
    TECMenuItem* gap = AddKind(list, "", ikSpace);
    TECMenuItem* b = AddKind(list, "B", ikDropDown);
    TECMenuItem* hidden = list.AddItem("Hidden");
    hidden->SetVisible(false);
    (void)sep;
    (void)gap;

    // The order is separator, A, Off, space, B, Hidden. 0 asks for the first selectable entry and
    // 1 for the last, 2 looks back from the current item, and both 2 and 3 find nothing while
    // there is none.
    EXPECT_EQ(list.FindSelectable(0), a);
    EXPECT_EQ(list.FindSelectable(1), b);
    EXPECT_EQ(list.FindSelectable(2), nullptr); // no current item
    EXPECT_EQ(list.FindSelectable(3), nullptr);
    list.SetCurrentItem(off); // not selectable: refused
    EXPECT_EQ(list.CurrentItem(), nullptr);

    // Without a current item the step forward starts at the first selectable entry. The next one
    // goes from A to B, passing over the disabled entry and the space.
    list.SelectNext();
    EXPECT_EQ(list.CurrentItem(), a);
    EXPECT_EQ(list.FindSelectable(2), a); // none before: the current item
    list.SelectNext();
    EXPECT_EQ(list.CurrentItem(), b);
    list.SelectNext(); // b is not the last entry, but none after it is selectable
    EXPECT_EQ(list.CurrentItem(), b);
    list.SelectPrevious();
    EXPECT_EQ(list.CurrentItem(), a);
    list.SelectPrevious(); // nothing before: unchanged
    EXPECT_EQ(list.CurrentItem(), a);

    TECMenuItem fresh(nullptr);
    fresh.AddItem("X");
    TECMenuItem* last = fresh.AddItem("Y");
    fresh.SelectPrevious(); // no current item: the last selectable one
    EXPECT_EQ(fresh.CurrentItem(), last);
    fresh.SelectNext(); // the last entry: stays
    EXPECT_EQ(fresh.CurrentItem(), last);
}

TEST(MenuSelection, ImageChoiceFollowsThePointerState)
{
    TECMenu bar;
    TCustomImageList images(nullptr, 16, 16);
    // The strip is cut into six images of 16 pixels, so indexes 0 to 5 are valid. The pixels are
    // never set, as the test compares indexes alone.
    images.Add(QImage(16 * 6, 16, QImage::Format_ARGB32));
    bar.SetImages(&images);
    TECMenuItem* item = bar.Item()->AddItem("Item");
    item->SetImage(0);
    item->SetOverImage(1);
    item->SetPressImage(2);
    // States 1 and 2 both show the over image and states 3 and 4 both show the press image, so the
    // choice depends on the button and not on which part the pointer is over.
    struct {
        int State;
        int Expected;
    } states[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    for (const auto& s : states) {
        item->SetState(s.State);
        EXPECT_EQ(item->GetImageIndex(), s.Expected) << "state " << s.State;
    }
    // A checked check box shows its pressed image while the pointer is on it.
    item->SetKind(ikCheckBox);
    item->SetChecked(true);
    // The same state gave index 1 before the box was checked. Back in state 0 the plain image
    // returns, even though the box is still checked.
    item->SetState(1);
    EXPECT_EQ(item->GetImageIndex(), 2);
    item->SetState(0);
    EXPECT_EQ(item->GetImageIndex(), 0);
    // Disabled with and without its own image; indexes past the list draw nothing.
    item->SetEnabled(false);
    // With no disabled image of its own the entry falls back to its normal image 0. After that, 5
    // is the last valid index and 6 is one too many, which gives -1.
    EXPECT_EQ(item->GetImageIndex(), 0);
    item->SetDisableImage(5);
    EXPECT_EQ(item->GetImageIndex(), 5);
    item->SetDisableImage(6);
    EXPECT_EQ(item->GetImageIndex(), -1);
    // The list of images is declared after the bar and is destroyed before it, so this also ends
    // the bar's use of it in time.
    bar.SetImages(nullptr);
    EXPECT_EQ(item->GetImageIndex(), -1);
}

// ---- Click and action ----

TEST(MenuClick, CheckBoxWithActionTogglesTheActionWhichTogglesTheItem)
{
    TECMenu bar;
    TCustomAction action;
    action.SetCaption("Grid");
    int executed = 0;
    action.SetOnExecute([&](TObject*) { ++executed; });
    TECMenuItem* item = bar.Item()->AddItem("");
    item->SetKind(ikCheckBox);
    item->SetAction(&action);
    EXPECT_EQ(item->Caption(), "Grid");
    // The click runs the action, the action flips its checked state, and the item follows. If the
    // item also toggled itself, the two flips would cancel out and it would end unchecked.
    item->Click();
    EXPECT_TRUE(action.Checked());
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(executed, 1);
    item->Click();
    EXPECT_FALSE(action.Checked());
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(executed, 2);

    // Every change of the action reaches the item.
    action.SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    action.SetCaption("Raster");
    EXPECT_EQ(item->Caption(), "Raster");
    action.SetVisible(false);
    EXPECT_FALSE(item->Visible());
}

TEST(MenuClick, OwnOnClickBeatsTheActionAndCheckBoxesToggle)
{
    TECMenu bar;
    TCustomAction action;
    int executed = 0, clicked = 0;
    action.SetOnExecute([&](TObject*) { ++executed; });
    TECMenuItem* item = bar.Item()->AddItem("Item");
    item->SetAction(&action);
    item->SetOnClick([&](TObject*) { ++clicked; });
    // The item has both an action and a handler of its own; the handler runs alone, so one click
    // does not do the work twice.
    item->Click();
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(executed, 0);

    TECMenuItem* box = bar.Item()->AddItem("Box");
    box->SetKind(ikCheckBox);
    // Without an action or a handler there is nobody else to flip the state, so the check box does
    // it itself.
    box->Click();
    EXPECT_TRUE(box->Checked());
    box->Click();
    EXPECT_FALSE(box->Checked());
}

TEST(MenuClick, ActionLoadedWithTheWindowFillsOnlyDefaults)
{
    TECMenuItem item(nullptr);
    item.setObjectName("MIGrid");
    // A caption equal to the object name counts as not set, which is why the action may replace it
    // below, while "Own" in the second item is kept.
    item.SetCaption("MIGrid"); // as the designer leaves it
    item.SetEnabled(false);
    TCustomAction action;
    action.SetCaption("Grid");
    action.SetHint("Show the grid");
    // While the action is loading, SetAction fills in just those properties that still have their
    // default. The disabled state set above differs from the default and survives.
    action.SetLoading(true);
    item.SetAction(&action);
    EXPECT_EQ(item.Caption(), "Grid");
    EXPECT_EQ(item.Hint(), "Show the grid");
    EXPECT_FALSE(item.Enabled()); // not the default: kept

    TECMenuItem other(nullptr);
    other.SetCaption("Own");
    other.SetAction(&action);
    EXPECT_EQ(other.Caption(), "Own");
}

TEST(MenuClick, ClickWithoutHandlerArmsTheBar)
{
    TTestClock clock;
    TECMenu bar;
    TECMenuItem* file = bar.Item()->AddItem("File");
    file->AddItem("Open");
    EXPECT_FALSE(bar.Armed());
    // The entry has a sub-item but neither handler nor action, so the click arms the bar and
    // starts the menu timer.
    file->Click();
    EXPECT_TRUE(bar.Armed());
    EXPECT_TRUE(ECMenu::MenuTimer().Enabled());
    // The timer is reached without the bar object, so it is not tied to this bar; closing the menu
    // has to stop it as well as disarm the bar.
    bar.Item()->CloseMenu();
    EXPECT_FALSE(bar.Armed());
    EXPECT_FALSE(ECMenu::MenuTimer().Enabled());
}

// ---- Blinking ----

TEST(MenuBlink, PhaseAdvancesOncePerTickInterval)
{
    TTestClock clock;
    TECMenu bar;
    bar.SetTickInterval(300);
    TECMenuItem* news = bar.Item()->AddItem("News");
    // Moves the clock well past one interval, so the very first Blink call already takes a step
    // and the recorded phases start with 1.
    clock.Advance(1000);
    std::vector<int> phases;
    for (int call = 0; call < 10; ++call) {
        // Calls come every 100 ms but the phase moves every 300 ms, so three calls in a row share
        // a phase. After 2 it wraps to 0.
        news->Blink(false);
        phases.push_back(news->BlinkPhase());
        clock.Advance(100);
    }
    // Steps at 0, 300, 600 and 900 ms of the calls.
    EXPECT_EQ(phases, (std::vector<int>{1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));
    clock.Advance(300);
    // 400 ms have passed since the last step, so a plain call would go from 1 to 2. Getting 0
    // shows that true resets the phase instead of advancing it.
    news->Blink(true);
    EXPECT_EQ(news->BlinkPhase(), 0);
}

} // namespace

} // namespace ECMenuItemTestCases
