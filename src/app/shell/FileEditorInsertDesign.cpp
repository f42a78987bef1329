// The insert routine's Design palette part: the text tools at a click in the
// view, the drawing tools that start a drag at the mouse press, and the
// objects placed where the mouse is released.
#include "dialogs/ItemEditCommands.h"
#include "dialogs/ValueDialogs.h"
#include "palettes/Design.h"
#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/ItemKinds.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "services/Failures.h"
#include "services/MessageBlock.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QSpinBox>

namespace {

// Serves the Design palette at three moments of the mouse. At the press, DesignMouseDown gives the
// view its colours and styles and starts a drag; at a click, InsertDesignItem adds a text line and
// DesignItemClick may erase; at the release, PlaceDesignObject adds an object at the point. These
// handlers begin with ActiveDesign, which gives null unless the Design sheet is active, and then
// leave the event alone. New texts use the main window's font, written into CvScore by
// ApplyTextStyle or passed with the call. Pressing Point afterwards disarms the tool.
TFDesign* ActiveDesign()
{
    if (!FProgramModule ||
        FProgramModule->GetActiveToolSheet() != FProgramModule->ToolSheets[TFProgramModule::tpDesign])
        return nullptr;
    return dynamic_cast<TFDesign*>(FProgramModule->Palettes[TFProgramModule::tpDesign]);
}

// The main window's font for new texts.
struct TTextFont {
    std::string Name;
    uint8_t Size = 10, Style = 0;
    int32_t Color = 0;
};

TTextFont MainWindowFont()
{
    TTextFont font;
    // Without a program module the struct's defaults stand: size 10, with style and colour 0.
    if (!FProgramModule) return font;
    font.Name = FProgramModule->StrSetting(psTextFontName);
    font.Size = static_cast<uint8_t>(FProgramModule->IntSetting(psTextFontSize));
    font.Style = static_cast<uint8_t>(FProgramModule->TextFontStyle());
    font.Color = FProgramModule->IntSetting(psTextColor);
    return font;
}

// Answers false without a program module, so callers then use the plain flags.
bool InvertText() { return FProgramModule && FProgramModule->BoolSetting(psInvertText); }

} // namespace

// Changes the score's own text settings, so it has to run before the item is added. Without a
// program module the score keeps the settings it had.
void TFFileEditor::ApplyTextStyle()
{
    if (!FProgramModule) return;
    CvScore.SetSymbolFontIndex(FProgramModule->IntSetting(psNoteStyle));
    const TTextFont font = MainWindowFont();
    CvScore.TextFontName = font.Name;
    CvScore.TextFontSize = font.Size;
    CvScore.TextFontStyle = font.Style;
    CvScore.TextColor = static_cast<uint32_t>(font.Color);
}

// The lyric line, inscription and instrument name at the click offsets; then
// back to Point in every input mode. False when none of them is down.
bool TFFileEditor::InsertDesignItem()
{
    TFDesign* design = ActiveDesign();
    if (!design) return false;
    const bool lyric = design->Down(design->CBLyric), inscription = design->Down(design->CBInscription);
    const bool name = design->Down(design->CBInstrumentName);
    if (!lyric && !inscription && !name) return false;
    ApplyTextStyle();
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    // The instrument name wins over the other two and needs no view. It is passed no offset here,
    // while the release in PlaceDesignObject passes one.
    if (name) {
        ItemEditCommands::AddInstrumentName(CvScore, this, std::nullopt);
    } else if (view) {
        const std::vector<std::string> lines{""};
        // The two values differ by 32, which is added when the inverted text setting is on.
        const uint8_t flags = InvertText() ? 168 : 128;
        if (lyric) {
            // Words clicked under a staff belong to its notes.
            if (view->MovePointerToStaffAbove()) view->SetCursorAtPointer(view->FPointerPoint);
            // FPointerStaffY is read after the move above, so the offset is the one that belongs
            // to the staff the pointer was moved to.
            CvScore.AddLyric(33, &lines, true, flags, 0, static_cast<int16_t>(view->FPointerStaffY));
        } else {
            // The distance taken off shrinks as the zoom grows: 136 at zoom 100, 68 at 200. The
            // lower bound of 1 keeps a zoom of 0 from dividing by zero.
            CvScore.AddLyric(34, &lines, true, flags, view->FPointerRowOffset,
                             static_cast<int16_t>(view->FPointerStaffY - 13600 / std::max(1, view->Zoom())));
        }
    }
    design->PressPoint();
    return true;
}

// True for every click while the Design sheet is active, so CvWindowItemClick goes no further. The
// eraser needs an item under the pointer; without one the click takes the insert path.
bool TFFileEditor::DesignItemClick(PCvCalcItem Element)
{
    TFDesign* design = ActiveDesign();
    if (!design) return false;
    if (design->Down(design->CBEraseDesign) && Element && Element->Item)
        CvScore.EraseItem(Element->Item);
    else
        InsertPaletteItem(true, false, false);
    return true;
}

void TFFileEditor::DesignMouseDown(TCvWindow& View, uint8_t Shift, int X, int Y)
{
    TFDesign* design = ActiveDesign();
    if (!design) return;
    // Only a press on the page draws: the rulers, page buttons and panning keep theirs.
    const TRect area = View.GetPageArea();
    // The right and bottom edges are already outside the page area. A press with Shift held does
    // not draw either.
    if ((Shift & ssShift) || X < area.Left || X >= area.Right || Y < area.Top || Y >= area.Bottom) return;
    struct TTool {
        TECCharButton* Button;
        uint8_t Kind;
        bool Filled;
    };
    // Both line buttons have the same kind, so the pressed button itself later decides whether
    // point styles apply.
    const TTool tools[] = {{design->CBLine, ikLine, false},
                           {design->CBPointLine, ikLine, false},
                           {design->CBRectangle, ikRectangle, false},
                           {design->CBFillRectangle, ikRectangle, true},
                           {design->CBEllipse, ikEllipse, false},
                           {design->CBFillEllipse, ikEllipse, true},
                           {design->CBArc, ikArc, false},
                           {design->CBPie, ikPie, false},
                           {design->CBFillPie, ikPie, true},
                           {design->CBSegment, ikSegment, false},
                           {design->CBFillSegment, ikSegment, true}};
    for (const TTool& tool : tools) {
        if (!design->Down(tool.Button)) continue;
        // Colour, style and width are put into the view before BeginObjectDrag, so they are in
        // place when the drag starts.
        View.FLineColor = design->LineColor;
        View.FLineStyle = static_cast<uint8_t>(design->LineStyle);
        View.FLineWidth = static_cast<uint8_t>(design->LineWidth);
        if (tool.Kind == ikLine) {
            // A plain line writes 0 here, or it would inherit the point styles left by an earlier
            // line.
            View.FPointStyles = static_cast<uint8_t>(tool.Button == design->CBPointLine ? design->PointStyle : 0);
        } else {
            View.FBrushColor = design->BrushColor;
            // An unfilled shape gets brush style 1 in place of the palette's.
            View.FBrushStyle = static_cast<uint8_t>(tool.Filled ? design->BrushStyle : 1);
        }
        View.BeginObjectDrag(tool.Kind, X, Y);
        // The tool can be released while the drag is still going on, because kind and styles have
        // already been handed to the view.
        if (design->InputMode() == TFPalette::imSingle) design->PressPoint();
        return;
    }
}

// True tells CvWindowMouseUp that the release is used up. With a drawing tool, the eraser or no
// tool down it answers false, and the release is handled further there.
bool TFFileEditor::PlaceDesignObject(TCvWindow& View, int X, int Y)
{
    TFDesign* design = ActiveDesign();
    if (!design) return false;
    // The point is converted for the cursor's page, then cut to 16 bits for the model.
    const TPoint at = View.ClientToModel({X, Y}, View.FCursorPage);
    const auto x = static_cast<int16_t>(at.X), y = static_cast<int16_t>(at.Y);
    const TTextFont font = MainWindowFont();
    auto lines = std::vector<std::string>{""};
    const bool single = design->InputMode() == TFPalette::imSingle;
    // Set by the tools that return to Point in every input mode; the image, instrument name, page
    // number and date do so only in single input.
    bool point = false;
    if (design->Down(design->CBText)) {
        ApplyTextStyle();
        CvScore.AddText(x, y, lines, font.Name, font.Size, font.Style, font.Color, InvertText() ? 40 : 0);
        point = true;
    } else if (design->Down(design->CBImage)) {
        ApplyTextStyle();
        ItemEditCommands::AddImage(CvScore, this, x, y);
    } else if (design->Down(design->CBLyric) || design->Down(design->CBInscription)) {
        ApplyTextStyle();
        if (design->Down(design->CBLyric))
            CvScore.AddLyric(33, &lines, true, 128, 0, static_cast<int16_t>(-View.FPointerStaffY));
        else
            CvScore.AddLyric(34, &lines, true, 128, View.FPointerRowOffset,
                             static_cast<int16_t>(View.FPointerPartY - 128));
        point = true;
    } else if (design->Down(design->CBInstrumentName)) {
        ApplyTextStyle();
        ItemEditCommands::AddInstrumentName(CvScore, this, static_cast<int16_t>(View.FPointerPartY));
    } else if (design->Down(design->CBPageNumber)) {
        ApplyTextStyle();
        TFMeasureNumber dialog(this);
        dialog.CBActivePartOnly->hide();
        // The number style goes in the upper four bits, so style 2 becomes 32. The start is passed
        // less one: 5 in the dialog gives 4.
        if (dialog.exec() == QDialog::Accepted)
            CvScore.AddPageMark(0, static_cast<uint8_t>(design->PageNumber << 4),
                                static_cast<uint8_t>(design->PageState), x, y, font.Name, font.Size, font.Style,
                                font.Color, static_cast<uint16_t>(dialog.UDStart->value() - 1));
    } else if (design->Down(design->CBPageDate)) {
        ApplyTextStyle();
        CvScore.AddPageMark(1, static_cast<uint8_t>(design->PageDate << 4), 0, x, y, font.Name, font.Size, font.Style,
                            font.Color, 0);
    } else if (design->Down(design->CBOLEObject)) {
        ApplyTextStyle();
        // No object embedding on this system: the container says so.
        Failures::Reporting([&] { CvScore.AddOleObject(x, y, 0, 0); },
                            FProgramModule ? FProgramModule->windowTitle().toStdString() : "");
        point = true;
    } else {
        return false;
    }
    // A cancelled page number dialog also comes here, so in single input the tool is released even
    // if nothing was added.
    if (point || (single && !design->Down(design->CBLyric))) design->PressPoint();
    return true;
}
