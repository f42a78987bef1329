/*
 * Provides the dialogs for entering text with its font, style and colour. TFTextInput builds the
 * shared controls and keeps the chosen font in the memo itself, so the getters read it from there;
 * the colour is held in FColor. A derived constructor has to call Build before it adds its own
 * controls to the grid. Callers set the font and lines before showing the dialog, FormShow then
 * carries them into the controls, and the results are read back after it is accepted.
 * TFTextProperties adds music signs and options, TFNameProperties a second memo for an
 * abbreviation.
 */
#include "dialogs/TextDialogs.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/QtColor.h"
#include "palettes/SymbolPopups.h"
#include "platform/qt/QtFonts.h"
#include "platform/SymbolFont.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const TextSymbolFace = "Brevant Symbols";
// Used by both derived dialogs, which therefore share one stored set of bounds.
const char* const TextInputSection = "TextInputForm";

using DialogServices::Button;

QCheckBox* TextCheck(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* c = new QCheckBox(Caption, Parent);
    c->setObjectName(Name);
    return c;
}

QIcon ColorIcon(TColor Color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(ToQColor(Color));
    QPainter p(&pixmap);
    // A one-pixel pen on a 15 by 15 rectangle covers pixels 0 to 15, the edge of the 16 by 16
    // icon. The frame keeps a white colour visible.
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// Ignores case and returns the first match, or null when no entry shows the text.
QListWidgetItem* FindEntry(QListWidget* List, const QString& Text)
{
    for (int k = 0; k < List->count(); ++k)
        if (List->item(k)->text().compare(Text, Qt::CaseInsensitive) == 0) return List->item(k);
    return nullptr;
}

// The entry that shows Text is the selected one; none is when no entry shows it.
void SelectEntry(QListWidget* List, const QString& Text)
{
    QListWidgetItem* item = FindEntry(List, Text);
    List->setCurrentItem(item);
    if (!item) List->clearSelection();
}

// An empty memo gives no lines at all rather than one empty line, which is what BBOkClick tests. A
// memo holding just a line break gives two empty strings.
std::vector<std::string> LinesOf(const QPlainTextEdit* Memo)
{
    std::vector<std::string> lines;
    if (Memo->document()->isEmpty()) return lines;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
    return lines;
}

// Replaces the whole text. A list with one empty string leaves the memo empty and so comes back
// from LinesOf as no lines.
void SetLinesOf(QPlainTextEdit* Memo, const std::vector<std::string>& Lines)
{
    QStringList text;
    for (const std::string& line : Lines) text << QString::fromStdString(line);
    Memo->setPlainText(text.join('\n'));
}

// The memo's font; a music symbol face takes the letters it lacks from the
// text face, as the score's canvas draws them.
void PutMemoFont(QPlainTextEdit* Memo, QFont Font)
{
    // The symbol face stays first in the list, so family() and with it FontName() still report it.
    // Other fonts pass through unchanged.
    const QString family = Font.family();
    if (family.compare(SymbolFont::SymbolsFamily, Qt::CaseInsensitive) == 0 ||
        family.compare(SymbolFont::JassSymbolsFamily, Qt::CaseInsensitive) == 0)
        Font.setFamilies({family, TQtFontMetrics::FamilyFor("Arial")});
    Memo->setFont(Font);
}

} // namespace

char16_t AnsiChar(int Code)
{
    // Windows-1252 differs from Latin-1 in 128..159.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Code 150 takes entry 22 of the table. Outside that range the low byte is the character: 233
    // stays 233, and 300 becomes 44.
    if (Code >= 128 && Code < 160) return high[Code - 128];
    return static_cast<char16_t>(Code & 0xFF);
}

// ---- TFTextInput ----

TFTextInput::TFTextInput(QWidget* AParent) : QDialog(AParent)
{
    // Prepares only the client area. Build is left to the derived constructors, which first give
    // FClient their own layout. Without a designer the dialog itself serves as the client.
    setWindowTitle("Text properties");
    TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    FClient = designer ? designer->Client() : this;
}

void TFTextInput::Build(QWidget* Client)
{
    // Creates the shared controls in a grid on POptions and connects them at the end, so the
    // starting values set here trigger no handlers. POptions is not put into a layout of the
    // client; the derived class does that. Cell (2, 3) is left free, and TFTextProperties fills
    // it.
    POptions = new QWidget(Client);
    POptions->setObjectName("POptions");
    auto* grid = new QGridLayout(POptions);
    grid->setContentsMargins(0, 0, 0, 0);
    MText = new QPlainTextEdit(POptions);
    MText->setObjectName("MText");
    MText->setMinimumSize(300, 90);
    EName = new QLineEdit("Arial", POptions);
    EName->setObjectName("EName");
    LBName = new QListWidget(POptions);
    LBName->setObjectName("LBName");
    LBName->setMinimumHeight(100);
    // The screen's fonts, sorted; vertical fonts and repeats left out.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    for (const QString& name : families) {
        if (name.startsWith('@')) continue;
        // After the sort, repeats that differ only in case are neighbours, so comparing with the
        // last entry added is enough.
        if (LBName->count() > 0 && LBName->item(LBName->count() - 1)->text().compare(name, Qt::CaseInsensitive) == 0)
            continue;
        LBName->addItem(name);
    }
    UDSize = new QSpinBox(POptions);
    UDSize->setObjectName("UDSize");
    // The range also limits what FormShow puts in: a size of 100 becomes 72, a size of 2 becomes
    // 4.
    UDSize->setRange(4, 72);
    UDSize->setValue(8);
    LBSize = new QListWidget(POptions);
    LBSize->setObjectName("LBSize");
    for (const char* size :
         {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        LBSize->addItem(size);
    LBSize->setMaximumWidth(60);
    auto* style = new QGroupBox(" Style ", POptions);
    style->setObjectName("GBStyle");
    auto* styleRows = new QVBoxLayout(style);
    CBBold = TextCheck(style, "CBBold", "Bold");
    CBItalic = TextCheck(style, "CBItalic", "Italic");
    CBStrike = TextCheck(style, "CBStrike", "StrikeOut");
    CBUnderline = TextCheck(style, "CBUnderline", "Underline");
    for (QCheckBox* c : {CBBold, CBItalic, CBStrike, CBUnderline}) styleRows->addWidget(c);
    CBColor = new QToolButton(POptions);
    CBColor->setObjectName("CBColor");
    CBColor->setIcon(ColorIcon(FColor));
    grid->addWidget(MText, 0, 0, 1, 4);
    grid->addWidget(EName, 1, 0);
    grid->addWidget(UDSize, 1, 1);
    grid->addWidget(LBName, 2, 0);
    grid->addWidget(LBSize, 2, 1);
    grid->addWidget(style, 1, 2, 2, 1);
    auto* color = new QHBoxLayout;
    auto* colorLabel = new QLabel("Color", POptions);
    colorLabel->setObjectName("LColor");
    color->addWidget(colorLabel);
    color->addWidget(CBColor);
    color->addStretch();
    grid->addLayout(color, 1, 3);
    BBOk = Button(Client, "BBOk", "&Ok");
    BBOk->setDefault(true);
    BBCancel = Button(Client, "BBCancel", "Cancel");
    BBHelp = Button(Client, "BBHelp", "Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    grid->addLayout(buttons, 3, 0, 1, 4);

    connect(BBOk, &QPushButton::clicked, this, &TFTextInput::BBOkClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("TextProp"); });
    // Changes one attribute of the memo's font and leaves the others. A click in LBSize arrives
    // here too, through setValue. A size such as 13, which the list lacks, leaves no entry
    // selected.
    connect(UDSize, &QSpinBox::valueChanged, this, [this](int Value) {
        QFont font = MText->font();
        font.setPointSize(Value);
        SetMemoFont(font);
        SelectEntry(LBSize, UDSize->text().trimmed());
    });
    connect(LBSize, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { UDSize->setValue(Item->text().toInt()); });
    // Each change of the name passes through here, whether typed, clicked in LBName or set by
    // ApplyMusic. In Qt 6 setFamily replaces the whole family list, so PutMemoFont decides afresh
    // whether the text face has to be added.
    connect(EName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        QFont font = MText->font();
        font.setFamily(Text);
        SetMemoFont(font);
        SelectEntry(LBName, Text.trimmed());
    });
    connect(LBName, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) { EName->setText(Item->text()); });
    // Pairs each box with the QFont setter it drives, so that one handler serves them all.
    const std::pair<QCheckBox*, void (QFont::*)(bool)> styles[] = {{CBBold, &QFont::setBold},
                                                                   {CBItalic, &QFont::setItalic},
                                                                   {CBStrike, &QFont::setStrikeOut},
                                                                   {CBUnderline, &QFont::setUnderline}};
    for (const auto& [box, set] : styles)
        connect(box, &QCheckBox::toggled, this, [this, set = set](bool On) {
            // FormShow ticks the boxes from the font that is already in the memo; while it does,
            // the handler must not write them back one at a time.
            if (FBusy) return;
            QFont font = MText->font();
            (font.*set)(On);
            SetMemoFont(font);
        });
    connect(CBColor, &QToolButton::clicked, this, &TFTextInput::ChooseColor);
}

// For changes made through the controls: FontChanged lets TFNameProperties carry the font over to
// its second memo. Code that goes to PutMemoFont directly has to see to that itself, as FormShow
// does at its end.
void TFTextInput::SetMemoFont(const QFont& Font)
{
    PutMemoFont(MText, Font);
    FontChanged();
}

// Call before the dialog is shown: the controls and the memo's colour take these values only in
// FormShow. Style is a set of bits, 1 bold, 2 italic, 4 underline and 8 strikeout, so 5 means bold
// and underlined.
void TFTextInput::SetTextFont(const std::string& Name, int Size, uint8_t Style, int32_t Color)
{
    QFont font(QString::fromStdString(Name));
    if (Name.empty()) font.setFamily(QString());
    font.setPointSize(Size > 0 ? Size : 8);
    font.setBold(Style & 1);
    font.setItalic(Style & 2);
    font.setUnderline(Style & 4);
    font.setStrikeOut(Style & 8);
    // Keeps the size as given, even zero or less; FormShow reads it and puts 8 in place of such a
    // value.
    FSetSize = Size;
    PutMemoFont(MText, font);
    FColor = Color;
}

std::string TFTextInput::FontName() const { return MText->font().family().toStdString(); }

int TFTextInput::FontSize() const { return MText->font().pointSize(); }

// Packs the memo's font into the same bits that SetTextFont takes, so a style set and read back is
// the same number.
uint8_t TFTextInput::FontStyle() const
{
    const QFont font = MText->font();
    return static_cast<uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                                (font.strikeOut() ? 8 : 0));
}

void TFTextInput::SetLines(const std::vector<std::string>& Lines) { SetLinesOf(MText, Lines); }

std::vector<std::string> TFTextInput::Lines() const { return LinesOf(MText); }

// Fills the controls before the dialog appears. This happens at each show, and the size starts
// again from FSetSize, so a dialog shown a second time needs a new SetTextFont to open with
// another size.
void TFTextInput::showEvent(QShowEvent* Event)
{
    FormShow();
    QDialog::showEvent(Event);
}

void TFTextInput::FormShow()
{
    // A copy made before the controls are touched. Setting UDSize and EName runs their handlers,
    // which rewrite the memo's font, and the name and style boxes below need the values as they
    // were set.
    const QFont font = MText->font();
    UDSize->setValue(FSetSize <= 0 ? 8 : FSetSize);
    // The memo takes the size the up-down allows.
    QFont sized = MText->font();
    // Done here as well as in the handler, because valueChanged fires only when the number
    // differs: with UDSize already at 8, a size of 8 sends no signal and the memo and the list
    // would be left out.
    sized.setPointSize(UDSize->value());
    PutMemoFont(MText, sized);
    SelectEntry(LBSize, UDSize->text().trimmed());
    // With an empty family the name in EName is left as it stands, and the memo takes that name
    // just below. The explicit setFamily is needed for the same reason as the size: textChanged
    // does not fire for an equal text.
    if (!font.family().isEmpty()) {
        SelectEntry(LBName, font.family());
        EName->setText(font.family());
    }
    QFont named = MText->font();
    named.setFamily(EName->text());
    PutMemoFont(MText, named);
    SetColor(FColor);
    // A counter rather than a flag, raised only around the four boxes; setChecked emits toggled
    // for each box that changes.
    ++FBusy;
    CBBold->setChecked(font.bold());
    CBItalic->setChecked(font.italic());
    CBUnderline->setChecked(font.underline());
    CBStrike->setChecked(font.strikeOut());
    --FBusy;
    // The fonts above went in through PutMemoFont, which does not announce them.
    FontChanged();
}

void TFTextInput::SetColor(int32_t Color)
{
    FColor = Color;
    CBColor->setIcon(ColorIcon(Color));
    QPalette palette = MText->palette();
    palette.setColor(QPalette::Text, ToQColor(Color));
    // White text could not be seen on a white memo, so for that colour the background changes.
    // ColorToRGB comes first so that the comparison is made on the resolved colour.
    palette.setColor(QPalette::Base, ToQColor(ColorToRGB(Color) == clWhite ? clMoneyGreen : clWhite));
    MText->setPalette(palette);
    // Called for a colour too, because TFNameProperties copies the palette along with the font.
    FontChanged();
}

void TFTextInput::ChooseColor()
{
    // The palettes' colour pop-up, a child of the dialog so that it takes
    // clicks while the dialog is modal.
    auto* popup = new TFColors(this);
    popup->SetColor(FColor);
    // The choice arrives later, through this callback: show() returns at once and the method ends
    // with the pop-up still open.
    popup->OnChoose = [this](TObject*, TColor Color) { SetColor(Color); };
    // At the button's left edge, under it or above when it would leave the screen.
    QPoint at = CBColor->mapToGlobal(QPoint(0, CBColor->height()));
    // Keeps 20 pixels free at the bottom. On a screen 1080 high, a pop-up of 200 placed at 900
    // would end at 1100, beyond 1060, and so goes above the button.
    if (const QScreen* screen = this->screen())
        if (at.y() + popup->height() > screen->geometry().height() - 20)
            at.setY(CBColor->mapToGlobal(QPoint(0, 0)).y() - popup->height());
    popup->move(at);
    popup->show();
}

void TFTextInput::BBOkClick()
{
    // Only a memo with nothing in it is refused; a single space is enough to pass. After the
    // message the dialog stays open.
    if (!Lines().empty()) {
        accept();
        return;
    }
    MessageBlock::ShowMessageBlock("Error", "Input text, Please!", 0, nullptr, nullptr, TFMessageBlock::mbOk);
}

void TFTextInput::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        // Goes through the button, so key and click share one handler.
        BBHelp->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- TFTextProperties ----

TFTextProperties::TFTextProperties(QWidget* AParent) : TFTextInput(AParent)
{
    setObjectName("FTextProperties");
    FLTextProperties = new TECFormLanguage(this);
    FLTextProperties->setObjectName("FLTextProperties");
    auto* row = new QHBoxLayout(FClient);
    // Creates POptions and its grid, which the lines below add to. The cast holds because Build
    // gives POptions a QGridLayout.
    Build(FClient);
    auto* options = static_cast<QGridLayout*>(POptions->layout());
    CBMusicSymbols = TextCheck(POptions, "CBMusicSymbols", "Music");
    CBAlignmentNote = TextCheck(POptions, "CBAlignmentNote", "Align to notes");
    CBAllPages = TextCheck(POptions, "CBAllPages", "By all pages");
    CBAllPages->hide();
    CBContinue = TextCheck(POptions, "CBContinue", "Continue");
    CBContinue->hide();
    CBInvertText = TextCheck(POptions, "CBInvertText", "Text from Right to Left");
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {CBMusicSymbols, CBAlignmentNote, CBAllPages, CBContinue, CBInvertText}) checks->addWidget(c);
    checks->addStretch();
    options->addLayout(checks, 2, 3);

    PNotes = new QWidget(FClient);
    PNotes->setObjectName("PNotes");
    auto* symbols = new QGridLayout(PNotes);
    symbols->setSpacing(1);
    // Each pair is a sign's code and its tooltip. The code serves both for the button's face and
    // for what InsertSymbol puts into the memo, and the order here is the order on the panel.
    const std::pair<int, const char*> codes[] = {{33, ""},
                                                 {34, "Violin"},
                                                 {35, "Bass"},
                                                 {36, "Alt"},
                                                 {42, "Note"},
                                                 {43, "1/2 Note"},
                                                 {44, "1/4 Note"},
                                                 {45, "1/8 Note"},
                                                 {46, "1/16 Note"},
                                                 {47, "1/32 Note"},
                                                 {48, "1/64 Note"},
                                                 {64, "Bemol"},
                                                 {65, "Diesis"},
                                                 {66, "Double-Bemol"},
                                                 {67, "Double-diesis"},
                                                 {68, "Becarre-bemol"},
                                                 {69, "Becarre-diesis"},
                                                 {70, "Becarre"},
                                                 {77, "1/4 Pause"},
                                                 {78, "1/8 Pause"},
                                                 {79, "1/16 Pause"},
                                                 {80, "1/32 Pause"},
                                                 {81, "1/64 Pause"},
                                                 {120, "It. segno"},
                                                 {121, ""},
                                                 {122, "Press pedal"},
                                                 {123, "Release pedal"},
                                                 {124, "Gruppentto"},
                                                 {125, "Gruppentto"},
                                                 {126, "Gruppentto"},
                                                 {127, "Gruppentto"},
                                                 {134, "Mordent"},
                                                 {135, "Mondente"},
                                                 {136, "Mondente"},
                                                 {137, "Mondente"},
                                                 {140, "Fermata"},
                                                 {141, "Fermata"}};
    // The font's own signs (its private-use characters), drawn by it alone.
    QFont font(TextSymbolFace);
    font.setPointSize(14);
    font.setStyleStrategy(QFont::NoFontMerging);
    int k = 0;
    for (const auto& [code, hint] : codes) {
        auto* b = new QToolButton(PNotes);
        b->setText(QString::fromStdString(SymbolFont::SymbolText(code)));
        b->setFont(font);
        b->setToolTip(hint);
        b->setFixedSize(26, 30);
        // The init-capture gives each button its own copy of the code; before C++20 a lambda
        // cannot capture a structured binding by name.
        connect(b, &QToolButton::clicked, this, [this, code = code] { InsertSymbol(code); });
        // Four to a row: k 5 lands in row 1, column 1. The 37 signs fill nine rows and start a
        // tenth.
        symbols->addWidget(b, k / 4, k % 4);
        NoteButtons.push_back(b);
        ++k;
    }
    PNotes->hide();
    row->addWidget(POptions);
    row->addWidget(PNotes, 0, Qt::AlignTop);

    connect(CBMusicSymbols, &QCheckBox::toggled, this, &TFTextProperties::ApplyMusic);
    // Listens to clicked, not toggled, so that the setChecked below, which loads the stored value,
    // does not write it straight back.
    connect(CBAlignmentNote, &QCheckBox::clicked, this, &TFTextProperties::WriteAlignment);
    connect(CBContinue, &QCheckBox::clicked, this, &TFTextProperties::WriteAlignment);
    FormPlace::ReadBounds(this, TextInputSection, false);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLTextProperties->SetLanguage("ENU");
    FormPlace::KeepBounds(this, TextInputSection);
    // The box is ticked when there are no settings or the entry is missing.
    if (TIniFile* ini = ProgramSettings())
        CBAlignmentNote->setChecked(ini->ReadBool(TextInputSection, "AlignmentNote", true));
    else
        CBAlignmentNote->setChecked(true);
    // Called directly because the unticked box has sent no signal yet. It comes after ReadBounds
    // and sets the width from the contents, so of the size read only the height is kept. It also
    // changes the font name, which SetTextFont and FormShow put right later.
    ApplyMusic();
}

void TFTextProperties::WriteAlignment()
{
    if (TIniFile* ini = ProgramSettings())
        ini->WriteBool(TextInputSection, "AlignmentNote", CBAlignmentNote->isChecked());
}

// Switches between the music signs and a free choice of font. In music mode the name is fixed and
// both name controls are locked, or a different face could be picked under the signs.
void TFTextProperties::ApplyMusic()
{
    const int options = POptions->sizeHint().width();
    if (CBMusicSymbols->isChecked()) {
        LBName->setEnabled(false);
        EName->setEnabled(false);
        // Reaches the memo through the textChanged handler, which also moves the selection in
        // LBName to this face or clears it if the face is not listed.
        EName->setText(TextSymbolFace);
        PNotes->show();
        resize(options + PNotes->sizeHint().width() + 24, height());
    } else {
        LBName->setEnabled(true);
        EName->setEnabled(true);
        // The name comes from the current entry of the list, or from the first when none is
        // current; it is not a memory of the font used before. An empty list leaves the name
        // alone.
        QListWidgetItem* item = LBName->currentItem() ? LBName->currentItem() : LBName->item(0);
        if (item) EName->setText(item->text());
        PNotes->hide();
        resize(options + 14, height());
    }
}

void TFTextProperties::FormShow()
{
    // The base has to run first, as it settles the memo's font. Ticking the box then opens the
    // sign panel through ApplyMusic; the box is not unticked here for another face.
    TFTextInput::FormShow();
    if (MText->font().family().compare(TextSymbolFace, Qt::CaseInsensitive) == 0) CBMusicSymbols->setChecked(true);
}

// Goes in at the memo's cursor and replaces any selected text. The button's face comes from the
// same SymbolText call, so the memo receives the sign the button shows.
void TFTextProperties::InsertSymbol(int Code)
{
    // The sign's own character, which the symbol font draws in the memo and in the score.
    MText->textCursor().insertText(QString::fromStdString(SymbolFont::SymbolText(Code)));
}

// ---- TFNameProperties ----

TFNameProperties::TFNameProperties(QWidget* AParent) : TFTextInput(AParent)
{
    setObjectName("FNameProperties");
    FLNameProperties = new TECFormLanguage(this);
    FLNameProperties->setObjectName("FLNameProperties");
    auto* column = new QVBoxLayout(FClient);
    Build(FClient);
    auto* options = static_cast<QGridLayout*>(POptions->layout());
    // "Text" over the name, "Abbr." over the abbreviation.
    options->removeWidget(MText);
    MBrief = new QPlainTextEdit(POptions);
    MBrief->setObjectName("MBrief");
    MBrief->setMinimumHeight(50);
    // MText has just been taken out of the main grid but is still a child of POptions. This inner
    // grid takes over the same cells, row 0 across four columns, and stacks the two memos with
    // their labels.
    auto* memos = new QGridLayout;
    auto* textLabel = new QLabel("Text", POptions);
    textLabel->setObjectName("LText");
    auto* briefLabel = new QLabel("Abbr.", POptions);
    briefLabel->setObjectName("LBrief");
    memos->addWidget(textLabel, 0, 0);
    memos->addWidget(MText, 1, 0);
    memos->addWidget(briefLabel, 2, 0);
    memos->addWidget(MBrief, 3, 0);
    options->addLayout(memos, 0, 0, 1, 4);
    column->addWidget(POptions);
    FormPlace::ReadBounds(this, TextInputSection, false);
    FormPlace::KeepBounds(this, TextInputSection);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLNameProperties->SetLanguage("ENU");
}

void TFNameProperties::SetBriefLines(const std::vector<std::string>& Lines) { SetLinesOf(MBrief, Lines); }

// May be empty even after OK, because BBOkClick checks only the lines of MText.
std::vector<std::string> TFNameProperties::BriefLines() const { return LinesOf(MBrief); }

void TFNameProperties::FormShow()
{
    // FontChanged follows the base so that the abbreviation opens with the final font and colours
    // of the main memo.
    TFTextInput::FormShow();
    FontChanged();
}

void TFNameProperties::FontChanged()
{
    // The second memo is built after the shared controls, so a call before that has nothing to
    // update. Otherwise MBrief copies both font and palette from MText and has no setting of its
    // own; the getters need to read only MText.
    if (!MBrief) return;
    MBrief->setFont(MText->font());
    MBrief->setPalette(MText->palette());
}
