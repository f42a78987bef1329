#pragma once

// The program's help viewer window: the pages of a help container in a help
// viewer control, with back and forward buttons. It stands where the
// compiled help of the system would be opened.

#include "help/XMLHelp.h"
#include "services/BrevantInterface.h"

#include <QWidget>

#include <string>

class QKeyEvent;
class QPushButton;

class TFHelpViewer : public QWidget {
public:
    explicit TFHelpViewer(QWidget* AParent = nullptr);
    ~TFHelpViewer() override;

    // Shows page Page of help container File.
    void ShowPage(const std::string& File, const std::string& Page);
    TECXMLHelp* HHelp = nullptr;
    QPushButton *BBack = nullptr, *BForward = nullptr;

protected:
    // Esc closes the window.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void UpdateButtons();
};

namespace HelpViewer {

// The page of the help's contents.
using BrevantInterface::ContentsPage;

// Opens "FILE::/PAGE" in the viewer window, made when there is none; a page
// the container does not hold opens the contents page instead.
void Display(const std::string& Path);
// The viewer window, nil when none is open.
TFHelpViewer* Window();
void Close();

} // namespace HelpViewer

namespace BrevantInterface {

// Makes the help viewer available (once); true when it is.
bool LoadHtmlHelp();
// Closes the help viewer and makes it unavailable.
void FreeHtmlHelp();

} // namespace BrevantInterface
