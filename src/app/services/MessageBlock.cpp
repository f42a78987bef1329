/*
 * Builds a message box around its text: the text is wrapped and measured, the form takes its size
 * from the result, and the buttons are then placed from the right edge leftwards. The constructor
 * depends on this order, since the first button's place comes from the width SetMessage has set,
 * and a last widening makes room when the buttons run too far left. Buttons are remembered by
 * their distance from the right and bottom edges, so PlaceButtons can put them back after a change
 * of size.
 */
#include "services/MessageBlock.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/QtColor.h"
#include "platform/ScreenCanvas.h"
#include "platform/StringList.h"
#include "platform/Text.h"
#include "score/model/ScoreMessages.h"
#include "services/BrevantInterface.h"
#include "services/Routins.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Enter and Return answer with the button that has the focus (at first the
// leftmost, the box's default), as Space does.
class TEnterAnswers : public QObject {
public:
    explicit TEnterAnswers(TFMessageBlock* Box) : QObject(Box), FBox(Box) {}
    bool eventFilter(QObject* /*Watched*/, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(Event);
        // Enter on the keypad carries KeypadModifier, which is masked out here; with Ctrl, Alt or
        // Shift held the key passes on.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* focused = qobject_cast<QPushButton*>(FBox->focusWidget());
        QPushButton* button = focused && focused->window() == FBox ? focused : nullptr;
        // Without a focused button the last one added answers, which is the leftmost.
        if (!button && !FBox->Buttons().empty()) button = FBox->Buttons().back();
        if (!button) return false;
        button->click();
        // Consuming the key keeps QDialog from handling the same Enter a second time.
        return true;
    }

private:
    TFMessageBlock* FBox;
};

// SetMessage measures with this font; the constructor gives the memo the matching face and pixel
// size, and the two have to change together or the wrapped lines no longer fit.
TFont MemoFont()
{
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    return font;
}

QIcon Glyph(int Index)
{
    // The Glyph numbers of the constructor's button table are positions in this array, so an index
    // must lie between 0 and 3.
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton,
                                               QStyle::SP_DialogNoButton, QStyle::SP_MessageBoxInformation};
    return QApplication::style()->standardIcon(pictures[Index]);
}

QLabel* Picture(QWidget* Parent, const char* Name, QStyle::StandardPixmap Which)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(5, 0, 36, 88);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QApplication::style()->standardIcon(Which).pixmap(32, 32));
    return label;
}

} // namespace

TFMessageBlock::TFMessageBlock(const std::string& Caption, const std::string& Text, int IconKind, int Flags,
                               QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName("FMessageBlock");
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clCream));
    setPalette(palette);
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    // A first size for the layout; SetMessage replaces it once the text is measured.
    resize(392 + frame.left() + frame.right(), 118 + frame.top() + frame.bottom());
    setWindowTitle(QString::fromStdString(Caption));
    QWidget* client = ClientArea();
    IQuestion = Picture(client, "IQuestion", QStyle::SP_MessageBoxQuestion);
    IWarning = Picture(client, "IWarning", QStyle::SP_MessageBoxWarning);
    MMessageBlock = new QPlainTextEdit(client);
    MMessageBlock->setObjectName("MMessageBlock");
    MMessageBlock->setGeometry(50, 10, 336, 80);
    MMessageBlock->setFrameShape(QFrame::NoFrame);
    MMessageBlock->setReadOnly(true);
    // A disabled memo takes no focus, so the keyboard stays with the buttons.
    MMessageBlock->setEnabled(false);
    MMessageBlock->setLineWrapMode(QPlainTextEdit::NoWrap);
    MMessageBlock->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MMessageBlock->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MMessageBlock->document()->setDocumentMargin(0);
    QPalette memo = MMessageBlock->palette();
    // The disabled group is included because the memo is disabled and its text would otherwise be
    // drawn in the style's greyed colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        memo.setColor(group, QPalette::Base, ToQColor(clCream));
        memo.setColor(group, QPalette::Text, Qt::black);
    }
    MMessageBlock->setPalette(memo);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11);
    MMessageBlock->setFont(font);
    // Has to exist before the button loop below, which takes its captions from it.
    FLMessageBlock = new TECFormLanguage(this);
    FLMessageBlock->setObjectName("FLMessageBlock");
    FLMessageBlock->SetLanguage("ENU");

    SetMessage(Text);
    SetIconKind(IconKind);
    // A button is 80 wide, which leaves 4 pixels at the right: in a client 300 wide the first
    // starts at 216 and the next at 136.
    FNextLeft = ClientSize().width() - 84;
    // The order of this table is the order on screen from right to left, whatever the order of the
    // flags: with mbYes and mbNo, No stands at the right and Yes left of it.
    const struct {
        int Flag;
        int Message; // -1: "Ok", not translated
        int Glyph;
        int Result;
    } buttons[] = {{mbExtra, 0, 3, mrNone},
                   {mbCancel, 1, 1, mrCancel},
                   {mbOk, -1, 0, mrOk},
                   {mbNo, 3, 2, mrNo},
                   {mbYes, 2, 0, mrYes}};
    for (const auto& b : buttons)
        if (Flags & b.Flag)
            AddButton(b.Message < 0 ? QString("Ok") : QString::fromStdString(FLMessageBlock->GetMessage(b.Message)),
                      b.Glyph, b.Result);
    // FNextLeft is now the place one button beyond the leftmost. In a client 200 wide three
    // buttons start at 116, 36 and -44, leaving FNextLeft at -124; the form grows by 144 and the
    // leftmost button ends up at 100.
    if (FNextLeft < 20) resize(width() + 20 - FNextLeft, height());
    // The form is still hidden and Qt holds back its resize event until it is shown, so the
    // buttons are moved here directly.
    PlaceButtons();
    installEventFilter(new TEnterAnswers(this));
}

QSize TFMessageBlock::ClientSize() const
{
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    return {width() - frame.left() - frame.right(), height() - frame.top() - frame.bottom()};
}

QWidget* TFMessageBlock::ClientArea() const
{
    // Without a skin the form is its own client area; the cast is needed because the method is
    // const.
    return FDesigner ? FDesigner->Client() : const_cast<TFMessageBlock*>(this);
}

void TFMessageBlock::SetMessage(const std::string& Text)
{
    const size_t length = Text::Utf8ToUtf32(Text).size();
    // Longer texts get wider lines: 50 characters wrap at 200 pixels, 51 at 300 and 101 at 400.
    // The length is counted in code points, so an accented letter of two bytes does not count
    // double.
    const int limit = length < 51 ? 200 : length < 101 ? 300 : 400;
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    canvas->SetFont(MemoFont());
    const std::vector<std::string> lines = MessageBlock::WrapText(*canvas, Text, limit);
    QStringList text;
    int widest = 0;
    for (const std::string& line : lines) {
        text << QString::fromStdString(line);
        widest = std::max(widest, canvas->TextWidth(line));
    }
    MMessageBlock->setPlainText(text.join('\n'));
    const int w = std::max(widest + 10, 114);
    // Each line as high as the memo draws it, so that the last one shows whole.
    const int line =
        std::max(canvas->TextHeight("A"), static_cast<int>(std::ceil(QFontMetricsF(MMessageBlock->font()).height())));
    int h = static_cast<int>(lines.size()) * line;
    // From 36 pixels up, the pictures grow with the text. Below that, two lines of 14 making 28
    // for example, the memo is set 10 lower beside a picture 48 high and the form is sized as if
    // the text were 36 high.
    if (h >= 36) {
        IQuestion->resize(IQuestion->width(), h);
        IWarning->resize(IWarning->width(), h);
        MMessageBlock->setGeometry(MMessageBlock->x(), MMessageBlock->y(), w, h);
    } else {
        MMessageBlock->setGeometry(MMessageBlock->x(), MMessageBlock->y() + 10, w, h);
        IQuestion->resize(IQuestion->width(), 48);
        IWarning->resize(IWarning->width(), 48);
        h = 36;
    }
    resize(w + 80, h + 80);
}

void TFMessageBlock::SetIconKind(int Kind)
{
    // Kind 0 shows the warning alone, 1 and 2 the question alone; another value shows both.
    IQuestion->setVisible(Kind != 0);
    IWarning->setVisible(Kind != 1 && Kind != 2);
}

QPushButton* TFMessageBlock::AddButton(const QString& Caption, int Glyph, int ModalResult)
{
    const QSize client = ClientSize();
    auto* button = new QPushButton(::Glyph(Glyph), Caption, ClientArea());
    button->setGeometry(FNextLeft, client.height() - 30, 80, 25);
    // Stores distances rather than positions: in a client of 300 x 100 a button at 216, 70 is kept
    // as 84 from the right and 30 from the bottom.
    FAnchors.push_back({button, client.width() - FNextLeft, client.height() - button->y()});
    // A button with mrNone gets no handler here, so a click leaves the box open unless the caller
    // connects one.
    if (ModalResult != mrNone) connect(button, &QPushButton::clicked, this, [this, ModalResult] { done(ModalResult); });
    // The new button stands left of the previous one, so it comes first and Tab runs from left to
    // right.
    if (!FButtons.empty()) QWidget::setTabOrder(button, FButtons.back());
    // The focus moves on with every button added, so the leftmost has it in the end.
    button->setFocus();
    // An auto-default button would take Enter itself; with this off the key goes on to the box and
    // its TEnterAnswers filter.
    button->setAutoDefault(false);
    FButtons.push_back(button);
    FNextLeft -= 80;
    return button;
}

void TFMessageBlock::PlaceButtons()
{
    const QSize client = ClientSize();
    for (const TAnchor& a : FAnchors) a.Button->move(client.width() - a.Right, client.height() - a.Bottom);
}

void TFMessageBlock::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    PlaceButtons();
}

namespace MessageBlock {

std::vector<std::string> WrapText(TCanvas& Canvas, const std::string& Text, int Limit)
{
    // A line break of the text ends a line (a carriage return beside it adds none).
    std::vector<std::string> result;
    size_t from = 0;
    while (from <= Text.size()) {
        size_t end = Text.find('\n', from);
        if (end == std::string::npos) end = Text.size();
        std::string paragraph = Text.substr(from, end - from);
        paragraph.erase(std::remove(paragraph.begin(), paragraph.end(), '\r'), paragraph.end());
        TStringList lines;
        Routins::WrapTextLines(Canvas, paragraph, Limit, lines);
        // A paragraph for which wrapping gives no line still counts as a blank one, except at the
        // very end of the text.
        if (lines.Count() == 0 && end < Text.size()) result.emplace_back();
        for (int i = 0; i < lines.Count(); ++i) result.push_back(lines.Strings(i));
        // After the last paragraph this is one past the text's size, which ends the loop.
        from = end + 1;
    }
    return result;
}

int ShowMessageBlock(const std::string& Caption, const std::string& Text, int IconKind,
                     const TMessageBlockCallback& Callback, void* UserData, int Flags)
{
    // The box lives on the stack, so the pointer handed to Callback must not be kept after this
    // function returns.
    TFMessageBlock form(Caption, Text, IconKind, Flags, QApplication::activeWindow());
    if (Callback) Callback(UserData, &form);
    return form.exec();
}

void TellTruncated(bool LayoutTruncated, const std::string& Caption)
{
    if (!LayoutTruncated) return;
    const std::string text = TECFormLanguage::FormMessage(ScoreMessages::Record, ScoreMessages::smLayoutCutOutput);
    // Falls back to the built-in English text when the language gives none.
    ShowMessageBlock(Caption, text.empty() ? ScoreMessages::English(ScoreMessages::smLayoutCutOutput) : text, 1, {},
                     nullptr, TFMessageBlock::mbOk);
}

} // namespace MessageBlock
