#pragma once

#include <QDialog>

#include "platform/PluginHost.h"

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvVST;
class TCvVSTDescription;
class TECFormLanguage;

// The choice of an installed instrument plug-in, by name and URI: what the
// entry dialog browses instead of library files.
class TFPlugInChooser : public QDialog {
public:
    explicit TFPlugInChooser(QWidget* AParent = nullptr);

    QTreeWidget* LVPlugIns = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLPlugInChooser = nullptr;
    // The URI to preselect before, the chosen one after Execute.
    std::string FileName;
    // Lists the installed instruments; true when one was chosen.
    bool Execute();
};

// "VST": one entry of the plug-in list (name, group, plug-in URI).
class TFVSTProperies : public QDialog {
public:
    explicit TFVSTProperies(TCvVST& List, QWidget* AParent = nullptr);

    QLabel *LName = nullptr, *LFileName = nullptr;
    QLineEdit *EName = nullptr, *EFileName = nullptr;
    QComboBox* CBGroup = nullptr;
    QPushButton *SBBrowse = nullptr, *BBSave = nullptr, *BBCancel = nullptr;
    TFPlugInChooser* SDVSTProperty = nullptr;
    TECFormLanguage* FLVSTProperies = nullptr;

    std::string GetName() const;
    void SetName(const std::string& Value);
    std::string GetGroup() const;
    void SetGroup(const std::string& Value);
    std::string GetFileName() const;
    void SetFileName(const std::string& Value);

    void SBBrowseClick();
    // Takes a chosen plug-in: loads it to see that it works, then shows its
    // URI and name; a message when it does not load.
    void TakePlugIn(const std::string& Uri);
    void BBSaveClick();
};

// "VST list": the plug-in list; opened from the part dialog it also picks one.
class TFVSTList : public QDialog {
public:
    explicit TFVSTList(TCvVST& List, QWidget* AParent = nullptr);
    ~TFVSTList() override;

    QTreeWidget* LVVST = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBSelect = nullptr, *BBOk = nullptr;
    TECFormLanguage* FLVSTList = nullptr;
    // Called when the dialog goes while the list is modified.
    std::function<void()> OnListChanged;

    void ShowSelect();
    void FillList();
    // The entry of the selected row; nil without one.
    TCvVSTDescription* Selected() const;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBSelectClick();

private:
    QTreeWidgetItem* AddRow(TCvVSTDescription* Entry);
    void ShowRow(QTreeWidgetItem* Row);
    void UpdateButtons();

    TCvVST& FList;
};

// The window of a plug-in of the list: it keeps the plug-in loaded while it
// exists and is the entry's window.
class TFVSTEditor : public QWidget {
public:
    explicit TFVSTEditor(QWidget* AParent = nullptr);
    ~TFVSTEditor() override;

    TCvVSTDescription* Entry() const { return FEntry; }
    // Binds the window to the entry (nil: to none) and loads the plug-in (an
    // Exception when it cannot be loaded; the window stays the entry's).
    void SetVST(TCvVSTDescription* Entry);
    // The plug-in's own interface, shown inside the window from its first
    // showing on; nil while it shows none (the label says why).
    TPluginView* PlugInView() const { return FView.get(); }
    QLabel* LNoView = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void OpenView();
    // What the plug-in sent out goes to the main window's MIDI output, opened
    // on first use; dropped while it cannot be opened.
    void ForwardOutput();

    TCvVSTDescription* FEntry = nullptr;
    intptr_t FHandle = 0;
    QWidget* PPlugIn = nullptr;
    std::unique_ptr<TPluginView> FView;
    QTimer* FIdle = nullptr;
    QTimer* FOutput = nullptr;
};
