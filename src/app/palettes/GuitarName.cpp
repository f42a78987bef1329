/*
 * Builds a small popup that lists guitar names beside four style buttons, and hands back a choice
 * as two numbers. The constructor creates the controls and fills the list from the global palette;
 * the owner can then preselect with SetGuitar and SetDisplayStyle. Clicks on the list and on the
 * style buttons both end in ListClick, which reports the selected row with the pressed style and
 * closes the popup.
 */
#include "palettes/GuitarName.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "palettes/Guitar.h"
#include "palettes/Palette.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>

namespace {

constexpr int ClientW = 261, ClientH = 120;
// The list ends at 60 + 197 = 257, which leaves 4 pixels of the 261 wide client area. The amounts
// that HideStyles and ShowStyles subtract keep this margin.
constexpr int ListLeft = 60, ListWidth = 197;

// A fretboard in small: the open-string panel at the left or right end, the
// highest string drawn thick at the top or the bottom.
QImage StylePicture(int Style)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Odd styles have the panel on the right, styles 0 and 1 the highest string at the top. Style
    // 3 puts the panel at x = 15 and thickens the line at y = 4 + 4 * 3 = 16.
    const bool right = Style == 1 || Style == 3, top = Style == 0 || Style == 1;
    p.fillRect(right ? 15 : 2, 3, 3, 14, Qt::black);
    for (int i = 0; i < 4; ++i) {
        const int y = 4 + 4 * i;
        const bool highest = top ? i == 0 : i == 3;
        p.fillRect(2, y, 16, highest ? 2 : 1, Qt::black);
    }
    return image;
}

} // namespace

TFGuitarName::TFGuitarName(QWidget* AParent) : TFChooserPopup("Guitar kind", true, AParent)
{
    setObjectName("FGuitarName");
    QWidget* client = Client();
    // The index is the style number that gets reported, so these names, the fields below,
    // StylePicture and StyleButtons must keep the same order.
    const char* const names[] = {"CBLeftTop", "CBRightTop", "CBLeftBottom", "CBRightBottom"};
    TECCharButton** fields[] = {&CBLeftTop, &CBRightTop, &CBLeftBottom, &CBRightBottom};
    for (int i = 0; i < 4; ++i) {
        TECCharButton* b = TFPalette::NewButton(client, names[i], "Display style", 1, false);
        b->setGeometry(4 + (i % 2) * 26, 4 + (i / 2) * 26, 24, 24);
        b->SetGlyph(StylePicture(i));
        b->SetOnClick([this](TObject*) { StyleClick(); });
        *fields[i] = b;
    }
    LBGuitars = new QListWidget(client);
    LBGuitars->setObjectName("LBGuitars");
    LBGuitars->setGeometry(ListLeft, 2, ListWidth, ClientH - 4);
    connect(LBGuitars, &QListWidget::itemClicked, this, [this] { ListClick(); });
    FWidth = ClientW;
    FHeight = ClientH;
    SetClientSize(FWidth, FHeight);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLGuitarName = new TECFormLanguage(this);
    FLGuitarName->setObjectName("FLGuitarName");
    FLGuitarName->SetLanguage("ENU");
    std::vector<std::string> kinds;
    // Without a guitar palette the list stays empty until SetNames is called.
    if (FGuitar)
        for (const auto& g : FGuitar->Guitars) kinds.push_back(g->Name);
    SetNames(kinds);
}

std::vector<TECCharButton*> TFGuitarName::StyleButtons() const
{
    return {CBLeftTop, CBRightTop, CBLeftBottom, CBRightBottom};
}

void TFGuitarName::SetNames(const std::vector<std::string>& Names)
{
    LBGuitars->clear();
    for (const std::string& n : Names) LBGuitars->addItem(QString::fromStdString(n));
}

void TFGuitarName::SetGuitar(int Index)
{
    // An index outside the list clears the selection, and Guitar() then returns -1.
    if (Index >= 0 && Index < LBGuitars->count())
        LBGuitars->setCurrentRow(Index);
    else
        LBGuitars->setCurrentRow(-1);
}

int TFGuitarName::Guitar() const { return LBGuitars->currentRow(); }

void TFGuitarName::SetDisplayStyle(int Style)
{
    const auto buttons = StyleButtons();
    if (Style >= 0 && Style < 4) buttons[static_cast<size_t>(Style)]->SetDown(true);
}

int TFGuitarName::DisplayStyle() const
{
    const auto buttons = StyleButtons();
    // With no button pressed the result is style 0.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->Down()) return static_cast<int>(i);
    return 0;
}

void TFGuitarName::HideStyles(int N)
{
    for (TECCharButton* b : StyleButtons()) b->setVisible(N == 0);
    if (N == 0) return;
    LBGuitars->setGeometry(0, LBGuitars->y(), ListWidth, LBGuitars->height());
    // The cut is relative to the current width, so a popup takes one such call: 261 - 60 = 201,
    // again 4 pixels more than the list.
    FWidth -= 60;
    SetClientSize(FWidth, FHeight);
}

void TFGuitarName::ShowStyles(bool Value)
{
    if (Value) return;
    for (TECCharButton* b : StyleButtons()) b->hide();
    LBGuitars->move(ListLeft - 56, LBGuitars->y());
    FWidth -= 56;
    SetClientSize(FWidth, FHeight);
}

void TFGuitarName::ListClick()
{
    // The row and the style are read and reported before the popup closes; without a handler it
    // just closes.
    if (OnGuitar) OnGuitar(this, Guitar(), DisplayStyle());
    close();
}

void TFGuitarName::StyleClick() { ListClick(); }
