#pragma once

#include "palettes/Palette.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TCvSymbolDescription;
class TECCharButton;
class TECScrollPanel;

// The user symbols palette: a button per user symbol of the library, kept in
// the Templates folder and listed in "Symbols.ini"; a pressed button arms its
// symbol, which the next click in a score inserts.
class TFExpanded : public TFPalette {
public:
    explicit TFExpanded(QWidget* AParent = nullptr);
    ~TFExpanded() override;

    QWidget* PClient = nullptr;
    TECCharButton *CBPointExpanded = nullptr, *CBEraseExpanded = nullptr;
    TECCharButton *CBSingleExpanded = nullptr, *CBMultiplyExpanded = nullptr, *CBQuickExpanded = nullptr;
    TECCharButton *CBSaveSymbol = nullptr, *CBSymbols = nullptr;
    TECScrollPanel* SPExpanded = nullptr;

    // The library, in palette order.
    std::vector<std::unique_ptr<TCvSymbolDescription>> Library;
    // Opens the choosing popup of all symbols under CBSymbols; the main window sets it.
    std::function<void(TFExpanded&)> OnShowAllSymbols;

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override;
    void PressPoint() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    // Called after docking or floating; nothing to do.
    void UpdateAttached() {}

    // The chosen symbol: its button and description; nil when there is none or
    // its button (or the symbol) has gone.
    TECCharButton* ChosenButton() const;
    TCvSymbolDescription* ChosenSymbol() const;
    // The palette button of a symbol; nil when it has none.
    TECCharButton* SymbolButton(const TCvSymbolDescription* Symbol) const;
    TCvSymbolDescription* ButtonSymbol(const TECCharButton* Button) const;
    bool Down(const TECCharButton* Button) const;

    // "Symbols.ini" of the settings folder.
    static std::string ListFileName();
    // Reads the list file: a description (not yet read) per listed symbol whose file exists.
    void LoadSymbolList();
    void SaveSymbolList() const;
    // Takes the symbol at the front of the library, lays the buttons out and writes the list file.
    void AddSymbol(std::unique_ptr<TCvSymbolDescription> Symbol);
    // Asks for a symbol file and imports it; true when one was added.
    bool ImportSymbols();
    bool ImportSymbolFile(const std::string& Source);
    // Frees a symbol and its button (deleting its file with DeleteFile); the
    // caller lays the buttons out and writes the list file afterwards.
    void RemoveSymbol(TCvSymbolDescription* Symbol, bool DeleteFile);
    // Moves a symbol to the front of the library (the list file is not written).
    void MoveToFront(TCvSymbolDescription* Symbol);
    // Reads a symbol's drawing when not read yet; an unreadable file leaves it empty.
    static void EnsureLoaded(TCvSymbolDescription& Symbol);
    // Makes, places and frees the symbol buttons: two rows, as far as the screen reaches.
    void LayoutButtons();
    // The face of a symbol button (Raised: the pointer over it, no mouse button held).
    static void DrawSymbol(const TCvSymbolDescription* Symbol, int W, int H, TCanvas& Canvas, const TRect& R,
                           bool Raised);
    void DrawSymbolButton(TObject* Sender, TCanvas& Canvas, TRect Rect);

    // Clicks.
    void CBPointExpandedClick();
    void CBEraseExpandedClick();
    void SymbolButtonClick(TECCharButton* Sender);
    void CBSaveSymbolClick();
    // The save button follows the main window's save-symbol command.
    void SetSaveEnabled(bool Enabled);
    void CBSymbolsButtonClick();

    // The scroll panel from x 65 to 2 pixels before the client's right edge.
    void PClientResize();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void FreeButton(const TCvSymbolDescription* Symbol);
    std::map<const TCvSymbolDescription*, TECCharButton*> FButtons;
    // Cleared by Qt when the button is freed.
    QPointer<QWidget> FChosen;
};

// The one user symbols palette; nil while none exists.
extern TFExpanded* FExpanded;
