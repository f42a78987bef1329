#pragma once

#include "palettes/Palette.h"

#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECScrollPanel;
struct TRect;

// The Design palette: the tools that put page objects on the score pages
// (texts, pictures, OLE objects, page numbers, dates, lyric lines,
// inscriptions, instrument names and the drawing shapes), the drawing
// attributes, and commands that apply an attribute, a text alignment or a
// page placement to the selection. The document window reads the pressed
// tool and the settings when the user clicks in the view.
class TFDesign : public TFPalette {
public:
    explicit TFDesign(QWidget* AParent = nullptr);

    QWidget* PClient = nullptr;
    TECScrollPanel* SPDesign = nullptr;
    TECCharButton *CBPointDesign = nullptr, *CBEraseDesign = nullptr;
    TECCharButton *CBQuickDesign = nullptr, *CBMultiplyDesign = nullptr, *CBSingleDesign = nullptr;
    TECCharButton *CBInscription = nullptr, *CBLyric = nullptr, *CBInstrumentName = nullptr, *CBText = nullptr,
                  *CBOLEObject = nullptr, *CBPageNumber = nullptr, *CBPageDate = nullptr;
    TECCharButton *CBLine = nullptr, *CBPointLine = nullptr, *CBRectangle = nullptr, *CBFillRectangle = nullptr,
                  *CBEllipse = nullptr, *CBFillEllipse = nullptr, *CBImage = nullptr, *CBArc = nullptr,
                  *CBPie = nullptr, *CBFillPie = nullptr, *CBSegment = nullptr, *CBFillSegment = nullptr;
    TECCharButton *CBBrushColor = nullptr, *CBBrushStyle = nullptr, *CBLineColor = nullptr, *CBLineStyle = nullptr,
                  *CBLineWidth = nullptr, *CBPointStyles = nullptr, *CBTextRotate = nullptr;
    TECCharButton *CBAllPages = nullptr, *CBCurrentPage = nullptr;
    TECCharButton *CBAlignLeft = nullptr, *CBAlignCenter = nullptr, *CBAlignRight = nullptr, *CBAlignFull = nullptr;

    // The settings of the [Design] section.
    int BrushColor = 0, BrushStyle = 0, LineColor = 0, LineStyle = 0, PointStyle = 16, LineWidth = 1;
    int TextRotate = 0, PageNumber = 0, PageState = 0, PageDate = 0;
    int DesignLevel = 300;
    // The colour button that opened the colour chooser.
    TECCharButton* ColorButton = nullptr;

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    void PressPoint() override;
    bool HasLevel() const override { return true; }
    int Level() const override { return DesignLevel; }
    // A level dragged in a view while the page is active.
    void SetLevel(int Value) override;

    // The armed tool's cursor name: "ERASE" while Erase is down, "" for none.
    std::string ToolName() const;
    // 4 for Lyric or Inscription, 7 for Instrument name, else 0.
    int InsertKind() const;
    // The tool buttons in the order SelectTool searches them.
    std::vector<TECCharButton*> ToolButtons() const;
    bool Down(const TECCharButton* Button) const;

    // Clicks.
    void CBPointDesignClick();
    void CBEraseDesignClick();
    void ToolClick(TECCharButton* Button);
    // Lyric, Inscription, Instrument name (and the keys of the shapes).
    void LyricClick(TECCharButton* Button);
    // The face of an attribute button: its value to the selection.
    void AttributeClick(TECCharButton* Button);
    // The drop part of an attribute, page-number or date button.
    void OpenChooser(TECCharButton* Button);
    // A chosen value: stored, repainted, applied and written.
    void AttributeChosen(TECCharButton* Button, int Value);
    void PageNumberChosen(int Format, int Alignment);
    void PageDateChosen(int Format);
    // On all pages, on one page, the alignments.
    void CommandClick(TECCharButton* Button);

    // Grey: the shadow pass of the hovered look.
    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    void ArrangeClient();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    void WriteInt(const char* Key, int Value);
    void ModeClick();
    void ReleaseTools();
    // Keys: press, or back to Point when already down.
    void KeyTool(TECCharButton* Button);
    void KeyPair(TECCharButton* First, TECCharButton* Second);
};
