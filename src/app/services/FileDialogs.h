#pragma once

#include <string>
#include <vector>

class QWidget;

// The save and open dialogs of the documents: a filter in the form
// "Text|*.ext|Text|*.a;*.b", the chosen file name and the chosen filter's
// index (from 1).
class TSaveDialog {
public:
    explicit TSaveDialog(QWidget* AParent = nullptr) : FParent(AParent) {}
    std::string Filter;
    std::string FileName;
    int FilterIndex = 1;
    std::string Title;
    // Shows the dialog; false when it was cancelled.
    bool Execute();

    // The filter as Qt's name filters, one per entry.
    static std::vector<std::string> NameFilters(const std::string& Filter);

private:
    QWidget* FParent;
};

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* AParent = nullptr) : FParent(AParent) {}
    std::string Filter;
    int FilterIndex = 1;
    // The chosen files, in the order they were chosen.
    std::vector<std::string> Files;
    bool Execute();

private:
    QWidget* FParent;
};

// The folder chooser, starting at Folder; its "Create New Folder" button makes
// a new folder. Folder takes the choice; false when it was cancelled.
bool SelectDirectory(QWidget* Parent, const std::string& Caption, std::string& Folder);
