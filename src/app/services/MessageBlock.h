#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCanvas;
class TECFormDesigner;
class TECFormLanguage;

// The program's message box: its text wrapped and sized, a warning or
// question picture and its buttons right-aligned in a fixed order.
class TFMessageBlock : public QDialog {
public:
    // Button flags.
    enum { mbOk = 0x02, mbCancel = 0x04, mbYes = 0x10, mbNo = 0x20, mbExtra = 0x40 };
    // Modal results.
    enum { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

    TFMessageBlock(const std::string& Caption, const std::string& Text, int IconKind, int Flags,
                   QWidget* AParent = nullptr);

    void SetMessage(const std::string& Text);
    void SetIconKind(int Kind);
    // Adds a button left of the ones before.
    QPushButton* AddButton(const QString& Caption, int Glyph, int ModalResult);

    TECFormDesigner* Designer() const { return FDesigner; }
    QWidget* ClientArea() const;
    // The client area's size for the form's present size.
    QSize ClientSize() const;
    QLabel* IQuestion = nullptr;
    QLabel* IWarning = nullptr;
    QPlainTextEdit* MMessageBlock = nullptr;
    TECFormLanguage* FLMessageBlock = nullptr;
    // The buttons as added, right to left.
    const std::vector<QPushButton*>& Buttons() const { return FButtons; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

public:
    // Esc and closing the box answer Cancel.
    void reject() override { done(mrCancel); }

private:
    struct TAnchor {
        QPushButton* Button;
        int Right, Bottom;
    };
    void PlaceButtons();

    TECFormDesigner* FDesigner = nullptr;
    std::vector<QPushButton*> FButtons;
    std::vector<TAnchor> FAnchors;
    int FNextLeft = 0;
};

namespace MessageBlock {

// Breaks the text into lines of at most Limit pixels where it can.
std::vector<std::string> WrapText(TCanvas& Canvas, const std::string& Text, int Limit);

using TMessageBlockCallback = std::function<void(void* UserData, TFMessageBlock* Form)>;

// Shows the box modally: Callback (when given) may adjust the form first.
// Returns the modal result: 1 Ok, 2 Cancel (also Esc and closing), 6 Yes, 7 No.
int ShowMessageBlock(const std::string& Caption, const std::string& Text, int IconKind,
                     const TMessageBlockCallback& Callback, void* UserData, int Flags);

// After a print or an export of a score whose last layout stopped at the
// page limit (TCvScore::LayoutTruncated): tells the user that what was
// printed or exported ends there. Nothing otherwise.
void TellTruncated(bool LayoutTruncated, const std::string& Caption);

} // namespace MessageBlock
