/*
 * Keeps a per-key list of drum names, heads, staff positions and use flags in an ini file and lets
 * the user edit it in a grid. The dialog's Fill reads the file through ParseEntry into cell text,
 * and BBSaveClick writes that text back, so between the two the cells are the only copy of the
 * data. Row and key are tied by 88 minus the one giving the other, with row 0 left for the
 * captions. The painting and head-choosing functions in the namespace work from a cell's text or a
 * grid passed in, so they do not depend on the dialog.
 */
#include "dialogs/DrumMap.h"

#include "controls/ECFormLanguage.h"
#include "palettes/ChooseDrum.h"
#include "palettes/DrumStyles.h"
#include "platform/IniFile.h"
#include "platform/Midi.h"
#include "platform/Paths.h"
#include "score/ui/IntToken.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace DrumMap {

namespace {

// Strips spaces and control characters from both ends. The search from the right gives a reverse
// iterator, and its base() is the position just after the last kept character.
std::string Trim(const std::string& S)
{
    // The unsigned cast keeps bytes from 128 up, such as those of UTF-8 letters, from comparing as
    // negative and being taken for blanks.
    const auto blank = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
    const auto first = std::find_if_not(S.begin(), S.end(), blank);
    const auto last = std::find_if_not(S.rbegin(), S.rend(), blank).base();
    // For an all-blank string first is the end and last is the beginning, so this test yields an
    // empty string instead of an inverted range.
    return first < last ? std::string(first, last) : std::string();
}

std::string WithoutCommas(std::string S)
{
    S.erase(std::remove(S.begin(), S.end(), ','), S.end());
    return S;
}

// The text before the first comma, taken off the value with the comma; the
// whole value when there is none.
std::string CutField(std::string& Value)
{
    const size_t comma = Value.find(',');
    std::string field = Value.substr(0, comma);
    // The case without a comma needs its own branch: npos + 1 wraps to 0, and substr(0) would hand
    // back the whole value again.
    Value = comma == std::string::npos ? "" : Value.substr(comma + 1);
    return field;
}

} // namespace

// The name is joined on directly, so the directory text has to end with its separator.
std::string FileName() { return Paths::SettingsDir() + "DrumMap.ini"; }

std::string KeyName(int Key)
{
    static const char* const Names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    // Expects a key of 0 or more, as a negative remainder would index before the table. Key 26
    // gives 26 % 12 = 2, "D", and 26 / 12 - 1 = 1, so "D1".
    return Names[Key % 12] + std::to_string(Key / 12 - 1);
}

// Each field is taken only if a comma stood before it, so "Kick,35" gives Head "35" and leaves Pos
// at "64" and Use at "0". The comma has to be looked for before CutField removes it.
TEntry ParseEntry(const std::string& Value)
{
    TEntry entry;
    std::string rest = Value;
    const bool head = rest.find(',') != std::string::npos;
    entry.Name = CutField(rest);
    if (!head) return entry;
    const bool pos = rest.find(',') != std::string::npos;
    // A field that is present but empty replaces its default: "Kick,,60,1" gives an empty Head,
    // not "255".
    entry.Head = CutField(rest);
    if (!pos) return entry;
    entry.Pos = CutField(rest);
    // Use takes all that remains, further commas included, and keeps its default when nothing
    // remains.
    if (!rest.empty()) entry.Use = rest;
    return entry;
}

// Positions 60 to 68 fit the five lines as they are. Outside them the picture keeps its size:
// outer lines turn into ledger lines and the head is put back on or next to the outermost line.
// Position 72 gives two ledger lines at the top and head position 68; 57 gives two at the bottom
// and 61.
TStaffPicture StaffPicture(int A)
{
    TStaffPicture picture;
    // The clamp also bounds the loops below: at most three ledger lines at 74 and two at 56, so
    // the five-element array is never overrun.
    A = std::clamp(A, 56, 74);
    if (A > 68) {
        for (int i = 0; i < (A - 67) / 2; ++i) picture.Ledger[static_cast<size_t>(i)] = true;
        // Must follow the loop, whose count needs the original position. Parity is what survives:
        // an even distance from 68 stays on a line, an odd one stays in a space.
        A = (A - 68) % 2 == 0 ? 68 : 67;
    } else if (A < 60) {
        for (int i = 0; i < (61 - A) / 2; ++i) picture.Ledger[static_cast<size_t>(4 - i)] = true;
        A = (60 - A) % 2 == 0 ? 60 : 61;
    }
    picture.HeadPos = A;
    return picture;
}

} // namespace DrumMap

// Grid ------------------------------------------------------------------------------------

bool TDrumMapGrid::CanEditAcceptKey(QChar Key)
{
    // Stops a comma typed into the Name column; SetEditText removes commas from text that arrives
    // as a whole.
    if (Col() == 1 && Key == QChar(',')) return false;
    return TECStringGrid::CanEditAcceptKey(Key);
}

TDrumMapGrid::TDrumMapGrid(QWidget* AParent) : TECStringGrid(AParent)
{
    SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    SetDefaultRowHeight(24);
    struct TColumnSpec {
        const char* Caption;
        int Width;
        ECStringGrid::TEditType Type;
        ECStringGrid::TEditStyle Style;
        bool Drawn;
    };
    static const TColumnSpec Specs[] = {
        {"Pitch", 32, ECStringGrid::etString, ECStringGrid::esReadOnly, false},
        {"Name", 128, ECStringGrid::etString, ECStringGrid::esEdit, false},
        {"Head", 36, ECStringGrid::etInteger, ECStringGrid::esChooseEllipsis, true},
        {"Pos", 36, ECStringGrid::etInteger, ECStringGrid::esUpDown, true},
        {"Use", 36, ECStringGrid::etInteger, ECStringGrid::esReadOnly, true},
    };
    SetColCount(5);
    // One row for each of the 62 keys from 26 to 87 plus the caption row, 63 in all.
    SetRowCount(DrumMap::LastKey - DrumMap::FirstKey + 2);
    SetFixedCols(0);
    SetFixedRows(1);
    for (const TColumnSpec& spec : Specs) {
        TECStringColumn* column = Columns().Add();
        column->SetCaption(spec.Caption);
        column->SetWidth(spec.Width);
        column->SetEditType(spec.Type);
        column->SetEditStyle(spec.Style);
        // Columns marked as drawn lose the grid's own painting, so their cells show only what the
        // OnDrawCell handler paints.
        column->SetDefaultDrawing(!spec.Drawn);
    }
}

void TDrumMapGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    if (ACol != 1) return TECStringGrid::SetEditText(ACol, ARow, Value);
    std::string name = Value;
    name.erase(std::remove(name.begin(), name.end(), ','), name.end());
    TECStringGrid::SetEditText(ACol, ARow, name);
}

// Dialog ----------------------------------------------------------------------------------

namespace {

// Section of the program settings, not of the drum map file, that holds the window's place.
constexpr const char* BoundsSection = "DrumMap";

} // namespace

TFDrumMap::TFDrumMap(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FDrumMap");
    setWindowTitle("Drum map");
    FLDrumStyle = new TECFormLanguage(this);
    FLDrumStyle->setObjectName("FLDrumStyle");

    SGDrumMap = new TDrumMapGrid(this);
    SGDrumMap->setObjectName("SGDrumMap");
    // The handler serves both the grid and the in-place editor over a cell. When the editor is the
    // sender its own canvas is used; with no canvas at hand nothing is drawn.
    SGDrumMap->OnDrawCell = [this](TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState) {
        auto* editor = dynamic_cast<TStringInplaceEdit*>(Sender);
        if (TCanvas* canvas = editor ? editor->Canvas() : SGDrumMap->DrawCanvas()) DrawCell(*canvas, ACol, ARow, Rect);
    };
    SGDrumMap->OnEditButtonClick = [this](TObject*) {
        if (SGDrumMap->Col() == 2) ChooseHead();
    };
    SGDrumMap->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        int col = -1, row = -1;
        SGDrumMap->MouseToCell(X, Y, col, row);
        // The row test keeps a press on the "Use" caption from changing the caption's text.
        if (col == 4 && row >= 1) ToggleUse(row);
    };

    BBSave = new QPushButton("Save", this);
    BBSave->setObjectName("BBSave");
    BBSave->setDefault(true);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    BBTest = new QPushButton("Test", this);
    BBTest->setObjectName("BBTest");
    BBHelp = new QPushButton("Help", this);
    BBHelp->setObjectName("BBHelp");
    connect(BBSave, &QPushButton::clicked, this, [this] {
        BBSaveClick();
        accept();
    });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBTest, &QPushButton::clicked, this, [this] { BBTestClick(); });
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("DrumMapTemplates"); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGDrumMap, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BBSave, BBCancel, BBTest, BBHelp}) buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(330, 420);
    BrevantInterface::ApplyFormSkin(this, 0);

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // Centred on the available screen area unless a stored position replaces it below.
    int left = screen.left() + (screen.width() - width()) / 2;
    int top = screen.top() + (screen.height() - height()) / 2;
    if (TIniFile* ini = ProgramSettings()) {
        std::string text = ini->ReadString(BoundsSection, "Bounds", "");
        if (!text.empty()) {
            // Left and top are cut from the front of the text in the order they are written at
            // closing, each falling back to the centred value. The stored width and height are not
            // read here.
            left = ScoreUi::CutIntToken(text, left);
            top = ScoreUi::CutIntToken(text, top);
            // A window wholly beyond the left or top edge is brought back to 0: at a width of 330,
            // a left of -331 becomes 0 while -330 stays.
            if (left < -width()) left = 0;
            if (top < -height()) top = 0;
        }
    }
    move(left, top);
    FormPlace::AtClose(this, [this] {
        if (TIniFile* ini = ProgramSettings())
            ini->WriteString(BoundsSection, "Bounds",
                             std::to_string(x()) + "," + std::to_string(y()) + "," + std::to_string(width()) + "," +
                                 std::to_string(height()));
    });
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLDrumStyle->SetLanguage("ENU");
    Fill();
}

// Gives every key a row, whether or not the file has it. A key without an entry shows an empty
// name and the defaults of TEntry, and BBSaveClick in turn treats an empty name as no entry.
void TFDrumMap::Fill()
{
    TIniFile file(DrumMap::FileName());
    for (int n = DrumMap::FirstKey; n <= DrumMap::LastKey; ++n) {
        const int row = RowOfKey(n);
        const std::string key = "Pitch" + std::to_string(n);
        const DrumMap::TEntry entry =
            file.ValueExists("Drums", key) ? DrumMap::ParseEntry(file.ReadString("Drums", key, "")) : DrumMap::TEntry{};
        SGDrumMap->SetCells(0, row, DrumMap::KeyName(n));
        SGDrumMap->SetCells(1, row, entry.Name);
        SGDrumMap->SetCells(2, row, entry.Head);
        SGDrumMap->SetCells(3, row, entry.Pos);
        SGDrumMap->SetCells(4, row, entry.Use);
    }
}

void TFDrumMap::BBSaveClick()
{
    TIniFile file(DrumMap::FileName());
    for (int n = DrumMap::FirstKey; n <= DrumMap::LastKey; ++n) {
        const int row = RowOfKey(n);
        const std::string key = "Pitch" + std::to_string(n);
        // A comma that reached the cell another way still never reaches the file.
        const std::string name = DrumMap::Trim(DrumMap::WithoutCommas(SGDrumMap->Cells(1, row)));
        // The name decides whether the key is stored at all; without one the row's head, position
        // and use flag are dropped too. Commas go before trimming because removing one can bare a
        // blank: ", Kick" becomes " Kick" and then "Kick".
        if (name.empty())
            file.DeleteKey("Drums", key);
        else
            file.WriteString("Drums", key,
                             name + "," + SGDrumMap->Cells(2, row) + "," + SGDrumMap->Cells(3, row) + "," +
                                 SGDrumMap->Cells(4, row));
    }
    file.UpdateFile();
}

void TFDrumMap::BBTestClick()
{
    // The inverse of RowOfKey: row 1 is key 87 and row 62 is key 26. The caption row gives 88 and
    // is turned away by the range check.
    const int key = 88 - SGDrumMap->Row();
    if (key < DrumMap::FirstKey || key > DrumMap::LastKey) return;
    if (!ProgramServices() || !ProgramServices()->OpenMidiOutput()) return;
    // 201 is the MIDI program change status 192 plus the zero-based channel 9. It goes out before
    // the note so that the note sounds with program 0.
    ProgramServices()->MidiOutputDevice()->SendShort(201, 0, 0);
    ProgramServices()->PlayPreviewNote(9, key, 64, true, 64);
}

void TFDrumMap::ToggleUse(int ARow)
{
    SGDrumMap->SetCells(4, ARow, SGDrumMap->Cells(4, ARow) == "1" ? "0" : "1");
    SGDrumMap->InvalidateCell(4, ARow);
}

TFChooseDrum* TFDrumMap::ChooseHead() { return DrumMap::ChooseHead(*SGDrumMap, SGDrumMap->Row()); }

// Returns while the popup is still open, or null for the caption row. The choice arrives later
// through OnChoose.
TFChooseDrum* DrumMap::ChooseHead(TDrumMapGrid& Grid, int Row)
{
    const int row = Row;
    if (row < 1) return nullptr;
    auto* popup = new TFChooseDrum(Grid.window());
    popup->Standard = true;
    popup->BuildButtons();
    char* end = nullptr;
    const std::string text = Grid.Cells(2, row);
    const long value = std::strtol(text.c_str(), &end, 10);
    // Only text that is a number to its last character and lies within 0 to 255 preselects a
    // style; an empty cell or "12x" leaves the popup without one.
    if (!text.empty() && !*end && value >= 0 && value <= 255) popup->SetDrumStyle(static_cast<int>(value));
    // Right edge at the cell's right edge, top at its bottom; kept on the screen.
    const TRect cell = Grid.CellRect(2, row);
    const QPoint corner = Grid.mapToGlobal(QPoint(cell.Right, cell.Bottom));
    QScreen* screen = QGuiApplication::screenAt(corner);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    int left = corner.x() - popup->width(), top = corner.y();
    // QRect::right() is the last pixel inside the rectangle, so the edge itself is one further:
    // 1919 + 1 on a screen 1920 wide starting at 0.
    if (left + popup->width() > area.right() + 1) left = area.right() + 1 - popup->width();
    // With no room below, the popup opens upwards, its bottom 18 pixels above the cell's bottom
    // edge.
    if (top + popup->height() > area.bottom() + 1) top = corner.y() - popup->height() - 18;
    popup->move(left, top);
    // The row is held by value, so the choice reaches the cell the popup was opened for even if
    // the current row has moved. The grid is held by reference and has to outlive the popup.
    popup->OnChoose = [&Grid, row](TObject*, int Index) {
        Grid.SetCells(2, row, std::to_string(Index));
        Grid.InvalidateCell(2, row);
    };
    popup->show();
    return popup;
}

void TFDrumMap::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("DrumMapTemplates");
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFDrumMap::DrawCell(TCanvas& Canvas, int ACol, int ARow, TRect Rect)
{
    if (ARow >= 1) DrumMap::DrawCell(Canvas, ACol, SGDrumMap->Cells(ACol, ARow), Rect);
}

void DrumMap::DrawCell(TCanvas& Canvas, int ACol, const std::string& Text, TRect Rect)
{
    TCanvas* canvas = &Canvas;
    // Leaves before touching the canvas, so Pitch and Name keep the grid's own painting.
    if (ACol < 2 || ACol > 4) return;
    // The background is cleared first because these columns have no default painting; text that is
    // no number then leaves a plain white cell.
    canvas->SetBrushColor(clWhite);
    canvas->SetBrushStyle(bsSolid);
    canvas->FillRect(Rect);
    canvas->SetPenColor(clBlack);
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(psSolid);
    const std::string& text = Text;
    if (ACol == 2) {
        char* end = nullptr;
        const long head = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end) return;
        TDrumStyles& styles = DrumStyles::PaletteStyles();
        const TRect face = OffsetRect(Rect, -4, -2);
        // 255 is tested before the palette range, so it means the standard head, drawn without a
        // style, however many styles exist. Other numbers outside the palette draw nothing.
        if (head == 255)
            DrumStyles::DrawDrumStyle(*canvas, nullptr, false, face, false);
        else if (head >= 0 && head < styles.Count())
            DrumStyles::DrawDrumStyle(*canvas, styles.Ensure(static_cast<int>(head)), false, face, false);
    } else if (ACol == 3) {
        char* end = nullptr;
        const long a = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end) return;
        // Clamped while still a long, so a huge number cannot change its value in the cast to int.
        const DrumMap::TStaffPicture picture = DrumMap::StaffPicture(static_cast<int>(std::clamp(a, 0L, 255L)));
        for (size_t i = 0; i < 5; ++i) {
            const int y = Rect.Top + 3 + 4 * static_cast<int>(i);
            const bool ledger = picture.Ledger[i];
            canvas->MoveTo(Rect.Left + (ledger ? 4 : 1), y);
            canvas->LineTo(Rect.Left + (ledger ? 12 : 15), y);
        }
        // One position is 2 pixels, half the 4-pixel line spacing. 68 gives Top + 3, the first
        // line; 67 gives Top + 5, the space below it; 64 gives Top + 11, the middle line.
        const int y = Rect.Top + 139 - 2 * picture.HeadPos;
        canvas->SetBrushColor(clBlack);
        canvas->FillRect({Rect.Left + 6, y - 2, Rect.Left + 10, y + 3});
    } else if (ACol == 4) {
        // Centres the 12-pixel box: in a 36-pixel column c is Left + 14, so the box runs from Left
        // + 12 to Left + 24.
        const int c = (Rect.Left + Rect.Right - 8) / 2;
        const int m = Rect.Top + 12;
        canvas->SetBrushStyle(bsClear);
        canvas->Rectangle(c - 2, m - 6, c + 10, m + 6);
        // Just the exact text "1" is ticked, the same test ToggleUse makes. The brush has to be
        // made solid again, since the outline was drawn with a clear one.
        if (text == "1") {
            canvas->SetBrushColor(clBlack);
            canvas->SetBrushStyle(bsSolid);
            canvas->Polygon({{c, m}, {c, m + 1}, {c + 2, m + 3}, {c + 7, m - 2}, {c + 7, m - 3}, {c + 2, m + 2}});
        }
    }
}
