/*
 * Builds the Design palette and turns its clicks, keys and chooser picks into a drawing tool or a
 * change to the active score. The DesignRows table creates and places the buttons of the scroll
 * panel. Tool buttons lead through ActivateTool, which sets the cursor and the insert kind from
 * whichever button is down. Attribute buttons apply a stored value when clicked, and their drop
 * part opens a chooser whose pick is stored, applied and saved by AttributeChosen. The faces are
 * painted from those same stored values, so a changed value needs a repaint of its button.
 */
#include "palettes/Design.h"
#include "palettes/ButtonGlyphs.h"

#include "controls/ECCharButton.h"
#include "controls/ECScrollPanel.h"
#include "palettes/DesignChoosers.h"
#include "palettes/PaletteViews.h"
#include "palettes/SymbolPopups.h"
#include "platform/Canvas.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* DesignSection = "Design";
// The two button rows start at 5 and 32; with a height of 26 the upper one ends at 31, leaving a
// gap of one pixel. Wide exceeds Narrow by 12, the width of the drop part.
constexpr int DesignUp = 5, DesignLow = 32, DesignBtn = 26, Narrow = 25, Wide = 37;

// One button of the scroll panel: its column, row and face.
struct TDesignRow {
    // A pointer to member, through which BuildForm stores the new button in the matching field of
    // the form.
    TECCharButton* TFDesign::*Field;
    const char* Name;
    const char* Hint;
    int Column;
    bool Lower;
    bool Tool;
    // Gives the button a drop part 12 pixels wide. A row that sets this needs a column that
    // ColumnWidth treats as wide.
    bool Drop;
    const char* Caption; // null: a drawn face
};

// The position comes from Column and Lower, not from the order of the rows. A new column also has
// to be counted in the ColumnLeft(17) of the constructor, which stands for one past the last
// column, 16.
const TDesignRow DesignRows[] = {
    {&TFDesign::CBInscription, "CBInscription", "Inscription <N>", 0, false, true, false, "Aa"},
    {&TFDesign::CBLyric, "CBLyric", "Lyric <K>", 0, true, true, false, "la"},
    {&TFDesign::CBInstrumentName, "CBInstrumentName", "Instrument name ", 1, true, true, false, "Ins"},
    {&TFDesign::CBText, "CBText", "Text <T>", 2, false, true, false, "T"},
    {&TFDesign::CBOLEObject, "CBOLEObject", "OLE object <O>", 2, true, true, false, "OLE"},
    {&TFDesign::CBPageNumber, "CBPageNumber", "Page number", 3, false, true, true, "#"},
    {&TFDesign::CBPageDate, "CBPageDate", "Date", 3, true, true, true, "31"},
    {&TFDesign::CBLine, "CBLine", "Line <L>", 4, false, true, false, nullptr},
    {&TFDesign::CBPointLine, "CBPointLine", "Arrow <L>", 4, true, true, false, nullptr},
    {&TFDesign::CBRectangle, "CBRectangle", "Rectangle <R>", 5, false, true, false, nullptr},
    {&TFDesign::CBFillRectangle, "CBFillRectangle", "Fill rectangle <R>", 5, true, true, false, nullptr},
    {&TFDesign::CBEllipse, "CBEllipse", "Ellipse <C>", 6, false, true, false, nullptr},
    {&TFDesign::CBFillEllipse, "CBFillEllipse", "Fill ellipse <C>", 6, true, true, false, nullptr},
    {&TFDesign::CBImage, "CBImage", "Picture <I>", 7, false, true, false, nullptr},
    {&TFDesign::CBArc, "CBArc", "Arc <A>", 7, true, true, false, nullptr},
    {&TFDesign::CBPie, "CBPie", "Pie <P>", 8, false, true, false, nullptr},
    {&TFDesign::CBFillPie, "CBFillPie", "Fill pie <P>", 8, true, true, false, nullptr},
    {&TFDesign::CBSegment, "CBSegment", "Segment <S>", 9, false, true, false, nullptr},
    {&TFDesign::CBFillSegment, "CBFillSegment", "Fill segment <S>", 9, true, true, false, nullptr},
    {&TFDesign::CBBrushColor, "CBBrushColor", "Fill color", 10, false, false, true, nullptr},
    {&TFDesign::CBBrushStyle, "CBBrushStyle", "Fill style", 10, true, false, true, nullptr},
    {&TFDesign::CBLineColor, "CBLineColor", "Line color", 11, false, false, true, nullptr},
    {&TFDesign::CBLineStyle, "CBLineStyle", "Line style", 11, true, false, true, nullptr},
    {&TFDesign::CBLineWidth, "CBLineWidth", "Line width", 12, false, false, true, nullptr},
    {&TFDesign::CBPointStyles, "CBPointStyles", "Point styles", 12, true, false, true, nullptr},
    {&TFDesign::CBAllPages, "CBAllPages", "On all pages", 13, false, false, false, nullptr},
    {&TFDesign::CBCurrentPage, "CBCurrentPage", "On one page", 13, true, false, false, nullptr},
    {&TFDesign::CBAlignLeft, "CBAlignLeft", "Align to left", 14, false, false, false, nullptr},
    {&TFDesign::CBAlignCenter, "CBAlignCenter", "Align center", 14, true, false, false, nullptr},
    {&TFDesign::CBAlignRight, "CBAlignRight", "Align to right", 15, false, false, false, nullptr},
    {&TFDesign::CBAlignFull, "CBAlignFull", "Align by width", 15, true, false, false, nullptr},
    {&TFDesign::CBTextRotate, "CBTextRotate", "Orientation", 16, false, false, true, nullptr},
};

// Columns with a drop part are wide.
int ColumnWidth(int Column)
{
    return Column == 3 || Column == 10 || Column == 11 || Column == 12 || Column == 16 ? Wide : Narrow;
}

int ColumnLeft(int Column)
{
    // Sums the widths to the left plus one pixel between columns: column 3 starts at 2 + 3 * 26 =
    // 80, and column 4 at 80 + 38 = 118.
    int x = 2;
    for (int c = 0; c < Column; ++c) x += ColumnWidth(c) + 1;
    return x;
}

// Keeps the low 24 bits, because the stored colours are read from the settings without a range
// check.
TColor Color(int Value) { return static_cast<TColor>(static_cast<uint32_t>(Value) & 0xFFFFFF); }

void Line(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

// The pictures of the left column (20 by 20).
QImage DesignPicture(const std::string& Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting; transparent
    // lets the button's background show around the picture.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    TFPalette::DrawStandardPicture(p, Name);
    return image;
}

} // namespace

TFDesign::TFDesign(QWidget* AParent) : TFPalette("FDesign", DesignSection, "DesignRegime", AParent)
{
    setWindowTitle("Design");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // ColumnLeft(17) is 504, the full width of the columns; the other 60 make room for the input
    // head, which takes the first 55 pixels.
    resize(ColumnLeft(17) + 60, 64);
    // The order matters: the buttons must exist before the settings are loaded into the palette,
    // and FLoading is cleared only afterwards, since ActivateTool does nothing while it is set.
    BuildForm();
    ReadBounds();
    LoadSettings();
    FLoading = false;
    TranslateTexts();
}

void TFDesign::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Lets eventFilter see the resizing of the client area and refit the scroll panel to it.
    PClient->installEventFilter(this);
    BuildInputHead(PClient, "Design", {1, 29, DesignUp, DesignLow, 24, DesignBtn, false, DesignPicture}, CBPointDesign,
                   CBEraseDesign, CBSingleDesign, CBMultiplyDesign, CBQuickDesign);
    CBPointDesign->SetOnClick([this](TObject*) { CBPointDesignClick(); });
    CBEraseDesign->SetOnClick([this](TObject*) { CBEraseDesignClick(); });

    SPDesign = new TECScrollPanel(PClient);
    SPDesign->setObjectName("SPDesign");
    SPDesign->SetTimeOut(200);
    SPDesign->SetStep(26);
    SPDesign->SetBevelOuter(bvNone);
    // The width is held at zero or more, as a form narrower than 57 pixels would give a negative
    // one.
    SPDesign->setGeometry(55, 0, std::max(0, width() - 55 - 2), height() - 2);
    TFont bold;
    bold.Name = "Arial";
    bold.SetSize(8);
    bold.Style = fsBold;
    for (const TDesignRow& row : DesignRows) {
        TECCharButton* b = NewButton(SPDesign, row.Name, row.Hint, row.Tool ? 1 : 0);
        this->*row.Field = b;
        b->setGeometry(ColumnLeft(row.Column), row.Lower ? DesignLow : DesignUp, ColumnWidth(row.Column), DesignBtn);
        if (row.Drop) b->SetDropWidth(12);
        if (row.Caption) {
            b->SetParentFont(false);
            b->SetFont(bold);
            b->SetCaption(row.Caption);
        } else {
            b->SetCustomDraw(true);
            // The button is captured by value, because b is a new local in each pass of the loop
            // and the handler runs long after it.
            b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect) {
                // Faces are measured from the button's own edges.
                const TRect face{0, 0, b->width(), b->height()};
                // The first argument is true while the pointer is over a button that is neither
                // down nor has its drop part pressed. The callback supplies the rectangle and the
                // grey flag that PaintFace draws with.
                ProgramModule::DrawRaisedFace(b->MouseInside() && !b->Down() && !b->DropPressed(), face,
                                              [&](const TRect& Face, bool Grey) { PaintFace(b, Canvas, Face, Grey); });
            };
        }
    }
    // The button is hidden but still created, so the lists below can name it without a null test.
    CBAlignFull->hide();
    // The three text items get LyricClick, which in quick input inserts at once instead of
    // selecting a tool.
    for (TECCharButton* b : ToolButtons()) {
        if (b == CBLyric || b == CBInscription || b == CBInstrumentName)
            b->SetOnClick([this, b](TObject*) { LyricClick(b); });
        else
            b->SetOnClick([this, b](TObject*) { ToolClick(b); });
    }
    for (TECCharButton* b :
         {CBBrushColor, CBBrushStyle, CBLineColor, CBLineStyle, CBLineWidth, CBPointStyles, CBTextRotate}) {
        // The two parts of the button do different things: the face applies the current value
        // again, the drop part opens the chooser to change it.
        b->SetOnClick([this, b](TObject*) { AttributeClick(b); });
        b->OnButtonClick = [this, b](TObject*) { OpenChooser(b); };
    }
    // These two are tools as well, so their face click was set in the loop over ToolButtons() and
    // only the drop part is wired here.
    for (TECCharButton* b : {CBPageNumber, CBPageDate}) b->OnButtonClick = [this, b](TObject*) { OpenChooser(b); };
    for (TECCharButton* b : {CBAllPages, CBCurrentPage, CBAlignLeft, CBAlignCenter, CBAlignRight, CBAlignFull})
        b->SetOnClick([this, b](TObject*) { CommandClick(b); });
    SPDesign->UpdateButtons();
}

void TFDesign::ArrangeClient()
{
    SPDesign->setGeometry(55, 0, std::max(0, PClient->width() - 55 - 2), PClient->height());
    SPDesign->UpdateButtons();
}

bool TFDesign::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event is still passed to the base class, so the refit does not consume it.
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeClient();
    return TFPalette::eventFilter(Watched, Event);
}

void TFDesign::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(DesignSection, Key, Value); }

void TFDesign::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    LoadInputMode(1);
    // A value outside what its chooser offers (a hand-edited file) reads as the default.
    auto read = [&](const char* Key, int Default, int DesignLow, int High) {
        // Inside this lambda DesignLow is the parameter holding the lower bound, and it hides the
        // row constant of the same name. A stored LineWidth of 9 is above 5 and reads as 1.
        const int value = ini->ReadInteger(DesignSection, Key, Default);
        return value < DesignLow || value > High ? Default : value;
    };
    BrushColor = ini->ReadInteger(DesignSection, "BrushColor", 0);
    BrushStyle = read("BrushStyle", 0, 0, 7);
    LineColor = ini->ReadInteger(DesignSection, "LineColor", 0);
    LineStyle = read("LineStyle", 0, 0, 5);
    // Start and end styles, 0 to 3 each, in the two low nibbles.
    PointStyle = read("PointStyle", 16, 0, 0x33);
    // The range test alone lets through values with a bad nibble: 0x24 is below 0x33, but its low
    // nibble is 4. The mask catches that and restores 16, which is start and end nibbles of 0 and
    // 1.
    if (PointStyle & ~0x33) PointStyle = 16;
    LineWidth = read("LineWidth", 1, 1, 5);
    TextRotate = read("TextRotate", 0, 0, 359);
    PageNumber = read("PageNumber", 0, 0, 4);
    PageState = ini->ReadInteger(DesignSection, "PageState", 0) & 0xFF;
    PageDate = read("PageDate", 0, 0, 9);
    DesignLevel = ini->ReadInteger(DesignSection, "Level", 300);
}

void TFDesign::SetLevel(int Value)
{
    // An unchanged level is not written to the settings again.
    if (Value == DesignLevel) return;
    DesignLevel = Value;
    WriteInt("Level", Value);
}

std::vector<TECCharButton*> TFDesign::ToolButtons() const
{
    // The order is tied to Names in ToolName, which pairs the two lists by index. Adding or moving
    // a button here needs the same change there.
    return {CBText, CBOLEObject, CBInscription, CBLyric,         CBInstrumentName, CBPageNumber,  CBPageDate,
            CBLine, CBPointLine, CBRectangle,   CBFillRectangle, CBEllipse,        CBFillEllipse, CBImage,
            CBArc,  CBPie,       CBFillPie,     CBSegment,       CBFillSegment};
}

bool TFDesign::Down(const TECCharButton* Button) const { return Button && Button->Down(); }

std::string TFDesign::ToolName() const
{
    // Erase is tested first because pressing it leaves the tool buttons as they are, so a tool may
    // be down at the same time.
    if (CBEraseDesign->Down()) return "ERASE";
    static const char* const Names[] = {"TEXT",          "OLEOBJECT", "INSCRIPTION", "LYRIC",      "INSTRUMENTNAME",
                                        "PAGENUMBER",    "PAGEDATE",  "LINE",        "POINT",      "RECTANGLE",
                                        "FILLRECTANGLE", "ELLIPSE",   "FILLELLIPSE", "IMAGE",      "ARC",
                                        "PIE",           "FILLPIE",   "SEGMENT",     "FILLSEGMENT"};
    const std::vector<TECCharButton*> tools = ToolButtons();
    // The index of the first button that is down picks the name; CBPointLine, at index 8, gives
    // POINT. With none down the result is empty, which stands for plain pointing.
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i]->Down()) return Names[i];
    return "";
}

int TFDesign::InsertKind() const
{
    if (CBLyric->Down() || CBInscription->Down()) return 4;
    if (CBInstrumentName->Down()) return 7;
    return 0;
}

void TFDesign::SelectTool()
{
    const std::string name = ToolName();
    // Pointing and erasing go straight to the program services, if there are any; the names of
    // real tools go through the palette's SetToolCursor.
    if (name.empty() || name == "ERASE") {
        if (ProgramServices()) ProgramServices()->SetToolCursor(name);
        return;
    }
    SetToolCursor(name);
}

void TFDesign::ActivateTool()
{
    // Keeps the setting up of the form from changing the cursor or the insert kind.
    if (FLoading) return;
    SelectTool();
    ActivateInsertKind(InsertKind());
}

void TFDesign::ReleaseTools()
{
    // Changes the button states alone, so a caller has to run ActivateTool afterwards for the
    // cursor to follow.
    for (TECCharButton* b : ToolButtons()) b->SetDown(false);
}

void TFDesign::PressPoint()
{
    CBPointDesign->SetDown(true);
    CBPointDesignClick();
}

void TFDesign::CBPointDesignClick()
{
    // A click on the button while it is down may leave it up, so it is pressed again: pointing is
    // left by choosing something else, not by clicking it off.
    if (!CBPointDesign->Down()) CBPointDesign->SetDown(true);
    ReleaseTools();
    ActivateTool();
}

void TFDesign::CBEraseDesignClick()
{
    // The tool buttons keep their state; the cursor shows Erase while it is down.
    ActivateTool();
}

void TFDesign::ToolClick(TECCharButton* Button)
{
    // Down() is read as the state after the click. A tool that has just been switched off falls
    // back to pointing. Code that calls this directly, such as PageNumberChosen, must press the
    // button first.
    if (Button->Down()) {
        CBPointDesign->SetDown(false);
        CBEraseDesign->SetDown(false);
    } else {
        CBPointDesign->SetDown(true);
        ReleaseTools();
    }
    ActivateTool();
}

void TFDesign::LyricClick(TECCharButton* Button)
{
    if (InputMode() != imQuick) return ToolClick(Button);
    // Quick input places the item at once, at the view's level.
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    // The offsets are set before the insertion, and the focus goes back to the score after it, so
    // that typing can continue there.
    PaletteViews::SetClickOffsets(editor->DocumentScore(), DesignLevel, 0);
    editor->InsertPaletteItem(false, false, false);
    PaletteViews::FocusActive(editor->DocumentScore());
}

void TFDesign::ResetTool()
{
    ShowInputMode(imMultiple);
    PressPoint();
    // The attribute values change in memory here without going through WriteInt, so the saved ones
    // stay as they were. The faces show these values, hence the repaint below.
    BrushColor = BrushStyle = LineColor = LineStyle = 0;
    PointStyle = 1;
    LineWidth = 1;
    TextRotate = 0;
    for (TECCharButton* b :
         {CBBrushColor, CBBrushStyle, CBLineColor, CBLineStyle, CBLineWidth, CBPointStyles, CBTextRotate})
        b->update();
}

// Keys ---------------------------------------------------------------------------------

void TFDesign::KeyTool(TECCharButton* Button)
{
    // Pressing the key of the active tool again returns to pointing.
    if (Button->Down()) {
        PressPoint();
        return;
    }
    // The state is set before Click(), since the click handler decides by Down() whether to select
    // or release the tool.
    Button->SetDown(true);
    Button->Click();
}

void TFDesign::KeyPair(TECCharButton* First, TECCharButton* Second)
{
    // Repeated presses go round three states: L selects the line, then the arrow, then pointing.
    if (First->Down()) {
        Second->SetDown(true);
        Second->Click();
    } else if (Second->Down()) {
        PressPoint();
    } else {
        First->SetDown(true);
        First->Click();
    }
}

void TFDesign::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    // While text is being edited in the score, the letters belong to that text and must not switch
    // tools.
    if (TCvScore* score = ActiveScore(); score && PaletteViews::ActiveEditsText(*score)) return;
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: PressPoint(); return;
    case Qt::Key_W: ModeButtonClick(); return;
    case Qt::Key_E:
        // Erase is set and not toggled, so a second E keeps it on; Escape or Q goes back to
        // pointing.
        CBEraseDesign->SetDown(true);
        ActivateTool();
        return;
    case Qt::Key_T: KeyTool(CBText); return;
    case Qt::Key_O: KeyTool(CBOLEObject); return;
    case Qt::Key_N: KeyTool(CBInscription); return;
    case Qt::Key_K: KeyTool(CBLyric); return;
    case Qt::Key_A: KeyTool(CBArc); return;
    case Qt::Key_I: KeyTool(CBImage); return;
    case Qt::Key_L: KeyPair(CBLine, CBPointLine); return;
    case Qt::Key_R: KeyPair(CBRectangle, CBFillRectangle); return;
    case Qt::Key_C: KeyPair(CBEllipse, CBFillEllipse); return;
    case Qt::Key_P: KeyPair(CBPie, CBFillPie); return;
    case Qt::Key_S: KeyPair(CBSegment, CBFillSegment); return;
    default: return;
    }
}

// Attributes and commands --------------------------------------------------------------

void TFDesign::AttributeClick(TECCharButton* Button)
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    // The buttons are distinct, so at most one test matches. The narrow casts fit the ranges kept
    // by LoadSettings: styles reach 0x33 at most, while an angle of up to 359 needs 16 bits.
    if (Button == CBBrushColor) score->SetBrushColor(BrushColor);
    if (Button == CBBrushStyle) score->SetBrushStyle(static_cast<uint8_t>(BrushStyle));
    if (Button == CBLineColor) score->SetLineColor(LineColor);
    if (Button == CBLineStyle) score->SetLineStyle(static_cast<uint8_t>(LineStyle));
    if (Button == CBLineWidth) score->SetLineWidth(static_cast<uint8_t>(LineWidth));
    if (Button == CBPointStyles) score->SetPointStyles(static_cast<uint8_t>(PointStyle));
    if (Button == CBTextRotate) score->SetTextRotation(static_cast<uint16_t>(TextRotate));
}

void TFDesign::AttributeChosen(TECCharButton* Button, int Value)
{
    struct TSetting {
        TECCharButton* Button;
        int* Field;
        const char* Key;
    };
    // Ties each attribute button to its field and its settings key, so one loop serves the seven
    // of them. A new attribute also needs a line in AttributeClick.
    const TSetting settings[] = {{CBBrushColor, &BrushColor, "BrushColor"}, {CBBrushStyle, &BrushStyle, "BrushStyle"},
                                 {CBLineColor, &LineColor, "LineColor"},    {CBLineStyle, &LineStyle, "LineStyle"},
                                 {CBLineWidth, &LineWidth, "LineWidth"},    {CBPointStyles, &PointStyle, "PointStyle"},
                                 {CBTextRotate, &TextRotate, "TextRotate"}};
    for (const TSetting& s : settings)
        if (s.Button == Button) {
            *s.Field = Value;
            Button->update();
            // AttributeClick reads the field, so the value has to be stored first. Without an
            // active score it simply returns, and the choice is still saved for later.
            AttributeClick(Button);
            WriteInt(s.Key, Value);
            return;
        }
}

void TFDesign::PageNumberChosen(int Format, int Alignment)
{
    PageNumber = Format & 0xFF;
    PageState = Alignment & 0xFF;
    WriteInt("PageNumber", PageNumber);
    WriteInt("PageState", PageState);
    // The button is pressed before ToolClick so that the call selects the tool. If it were up,
    // ToolClick would take it as released and return to pointing.
    CBPageNumber->SetDown(true);
    ToolClick(CBPageNumber);
}

void TFDesign::PageDateChosen(int Format)
{
    PageDate = Format & 0xFF;
    WriteInt("PageDate", PageDate);
    CBPageDate->SetDown(true);
    ToolClick(CBPageDate);
}

void TFDesign::OpenChooser(TECCharButton* Button)
{
    QWidget* popup = nullptr;
    // Shared by the choosers that report a plain int: it sends the pick to AttributeChosen for the
    // button that opened the chooser, and notes the popup to be shown at the end.
    auto value = [&](auto* Chooser) {
        Chooser->OnChoose = [this, Button](TObject*, int Value) { AttributeChosen(Button, Value); };
        popup = Chooser;
    };
    if (Button == CBBrushStyle) {
        auto* c = new TFBrushStyles(this);
        c->SetBrushStyle(BrushStyle);
        value(c);
    } else if (Button == CBLineStyle) {
        auto* c = new TFLineStyles(this);
        c->SetLineStyle(LineStyle);
        value(c);
    } else if (Button == CBLineWidth) {
        auto* c = new TFLineWidth(this);
        c->SetLineWidth(LineWidth);
        value(c);
    } else if (Button == CBPointStyles) {
        auto* c = new TFPointStyles(this);
        c->SetPointStyle(PointStyle);
        value(c);
    } else if (Button == CBTextRotate) {
        auto* c = new TFTextRotate(this);
        c->SetAngle(TextRotate);
        value(c);
    } else if (Button == CBPageNumber) {
        auto* c = new TFChoosePageNumber(this);
        c->SetNumberStyle(PageNumber);
        c->SetAlignment(PageState);
        // The alignment is read from the chooser when the format is picked, so a change made while
        // it was open is included.
        c->OnChoose = [this, c](TObject*, int Format) { PageNumberChosen(Format, c->GetAlignment()); };
        popup = c;
    } else if (Button == CBPageDate) {
        auto* c = new TFChoosePageDate(this);
        c->SetDateFormat(PageDate);
        c->OnChoose = [this](TObject*, int Format) { PageDateChosen(Format); };
        popup = c;
    } else if (Button == CBBrushColor || Button == CBLineColor) {
        // The button that opened the chooser takes the colour.
        auto* c = new TFColors(this);
        // Colour choosers use TColor and not int, so they are wired here without the helper, with
        // a cast back when the pick is stored.
        c->SetColor(Color(Button == CBBrushColor ? BrushColor : LineColor));
        c->OnChoose = [this, Button](TObject*, TColor Chosen) { AttributeChosen(Button, static_cast<int>(Chosen)); };
        popup = c;
    } else {
        // Buttons without a chooser leave here, before the null popup would be placed and shown.
        return;
    }
    BrevantInterface::PlacePopupUnder(Button, popup);
    popup->show();
}

void TFDesign::CommandClick(TECCharButton* Button)
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    if (Button == CBAllPages || Button == CBCurrentPage) return score->SetObjectsPage(Button == CBAllPages);
    // The alignments are numbered in steps of 16, from 0 for left to 48 for full width. The last
    // value is also what a button not named here would get.
    const uint8_t alignment = Button == CBAlignLeft ? 0
        : Button == CBAlignCenter                   ? 16
        : Button == CBAlignRight                    ? 32
                                                    : 48;
    score->SetTextAlignment(alignment);
}

// Faces --------------------------------------------------------------------------------

void TFDesign::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    // Saves the canvas state, restored at the end, so the pens and brushes set below do not leak
    // into later drawing.
    const int level = Canvas.SaveDC();
    const TColor ink = Grey ? clGray : clBlack;
    Canvas.SetPen(TPen{ink, 1, psSolid, pmCopy});
    Canvas.SetBrush(TBrush{clWhite, bsClear});
    const int drop = Button->DropWidth();
    // Leaving out the drop part gives wide and narrow buttons the same drawing area: 25 - 5 and 37
    // - 12 - 5 both put the right edge at 20, with the left one at 5.
    const int l = R.Left + 5, t = R.Top + 5, r = R.Right - drop - 5, b = R.Bottom - 5;
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    auto fillWhite = [&](bool Fill) { Canvas.SetBrush(TBrush{clWhite, Fill ? bsSolid : bsClear}); };
    if (Button == CBLine) {
        Line(Canvas, l, t, r, b);
    } else if (Button == CBPointLine) {
        // The shaft stops 3 pixels short of the corner, so that the filled head drawn over it
        // forms the tip.
        Line(Canvas, l, t, r - 3, b - 3);
        Canvas.SetBrush(TBrush{ink, bsSolid});
        Canvas.Polygon({{r, b}, {r - 7, b - 2}, {r - 2, b - 7}});
    } else if (Button == CBRectangle || Button == CBFillRectangle) {
        fillWhite(Button == CBFillRectangle);
        Canvas.Rectangle(l, t + 2, r, b - 2);
    } else if (Button == CBEllipse || Button == CBFillEllipse) {
        fillWhite(Button == CBFillEllipse);
        Canvas.Ellipse(l, t + 2, r, b - 2);
    } else if (Button == CBArc) {
        Canvas.Arc(l, t, r, b + 6, r, cy + 3, l, cy + 3);
    } else if (Button == CBPie || Button == CBFillPie) {
        fillWhite(Button == CBFillPie);
        Canvas.Pie(l, t, r, b, r, cy, cx, t);
    } else if (Button == CBSegment || Button == CBFillSegment) {
        fillWhite(Button == CBFillSegment);
        Canvas.Chord(l, t, r, b, r, cy + 2, l, cy + 2);
    } else if (Button == CBImage) {
        Canvas.Rectangle(l, t + 1, r, b - 1);
        Canvas.Polygon({{l + 2, b - 3}, {cx - 1, cy}, {cx + 2, b - 3}});
        Canvas.Ellipse(r - 6, t + 3, r - 3, t + 6);
    } else if (Button == CBBrushColor || Button == CBLineColor) {
        // A bucket or a pen over the colour bar.
        if (Button == CBBrushColor) {
            Canvas.Polygon({{l + 2, t + 4}, {cx + 1, t}, {r - 1, t + 6}, {cx, b - 6}});
        } else {
            Line(Canvas, l + 2, b - 6, r - 2, t);
            Line(Canvas, l + 3, b - 6, r - 1, t);
        }
        // The bar shows the chosen colour even when the rest of the face is grey, and the clear
        // pen keeps an outline from being drawn round it.
        Canvas.SetPen(TPen{clBlack, 1, psClear, pmCopy});
        Canvas.SetBrush(TBrush{Color(Button == CBBrushColor ? BrushColor : LineColor), bsSolid});
        Canvas.FillRect({R.Left + 3, R.Bottom - 7, R.Right - drop - 3, R.Bottom - 3});
    } else if (Button == CBBrushStyle) {
        Canvas.SetPen(TPen{Grey ? ink : clNavy, 1, psSolid, pmCopy});
        // The value is clamped before it becomes an enum value, since the field is a plain int
        // that a chooser can also set.
        Canvas.SetBrush(TBrush{Grey ? ink : clNavy, static_cast<TBrushStyle>(std::clamp(BrushStyle, 0, 7))});
        Canvas.Rectangle(l - 1, t, r + 1, b);
    } else if (Button == CBLineStyle) {
        DesignChoosers::DrawLineStyleSample(Canvas, LineStyle, {l - 3, t, r + 3, b}, false);
    } else if (Button == CBLineWidth) {
        // Builds the sample from single rows centred on cy. With cy at 13, a width of 5 fills rows
        // 11 to 15 and a width of 4 fills rows 12 to 15.
        const int w = std::clamp(LineWidth, 1, 5), first = cy - (w - 1) / 2;
        for (int row = first; row < first + w; ++row) Line(Canvas, l - 1, row, r + 1, row);
    } else if (Button == CBPointStyles) {
        DesignChoosers::DrawPointStyleSample(Canvas, PointStyle, {l - 3, cy - 5, r + 3, cy + 5}, ink);
    } else if (Button == CBTextRotate) {
        const int radius = std::min(r - l, b - t) / 2 + 1;
        Canvas.Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
        const double a = TextRotate * M_PI / 180.0;
        const int ex = cx + static_cast<int>(std::lround(radius * std::cos(a)));
        // The sine is subtracted because y grows downwards on the canvas, so an angle of 90 puts
        // the red dot straight above the centre.
        const int ey = cy - static_cast<int>(std::lround(radius * std::sin(a)));
        Canvas.SetPen(TPen{Grey ? ink : clRed, 1, psSolid, pmCopy});
        Line(Canvas, cx, cy, ex, ey);
        Canvas.SetBrush(TBrush{Grey ? ink : clRed, bsSolid});
        Canvas.Ellipse(ex - 2, ey - 2, ex + 2, ey + 2);
    } else if (Button == CBAllPages || Button == CBCurrentPage) {
        fillWhite(true);
        if (Button == CBAllPages) {
            // The sheets are drawn from back to front with a white fill, so each covers part of
            // the one behind it. For a single page just the front sheet below is drawn.
            Canvas.Rectangle(l + 4, t - 1, r + 2, b - 3);
            Canvas.Rectangle(l + 2, t + 1, r, b - 1);
        }
        Canvas.Rectangle(l, t + 3, r - 2, b + 1);
    } else {
        // The alignments: six short lines.
        const int width = r - l + 2;
        for (int i = 0; i < 6; ++i) {
            // Odd lines are 6 pixels shorter except at full width. With edges at 5 and 20 the
            // lengths are 17 and 11, so the short lines start at 4 for left, 7 for centre and 10
            // for right.
            const int y = t + i * 3, len = Button == CBAlignFull ? width : i % 2 ? width - 6 : width;
            const int x = Button == CBAlignRight ? r + 1 - len : Button == CBAlignCenter ? cx - len / 2 : l - 1;
            Line(Canvas, x, y, x + len, y);
        }
    }
    Canvas.RestoreDC(level);
}
