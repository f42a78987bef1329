#pragma once

#include "dialogs/LibraryListDialog.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvTransportDescription;
class TCvTransports;
class TECFormLanguage;
class TUpDown;

// "Transposition properties": the name and the semitone offset of one
// transposition.
class TFTransportProperties : public QDialog {
public:
    explicit TFTransportProperties(QWidget* AParent = nullptr);

    QLineEdit *EName = nullptr, *EAll = nullptr;
    TUpDown* UDAll = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLTransportProperties = nullptr;

    // Shows the description; OK writes it back as one entry for all notes.
    void SetTransport(TCvTransportDescription* Description);
    void BBOkClick();

private:
    TCvTransportDescription* FTransport = nullptr;
};

// "Transposition list": the transposition library, changed in place and
// saved when the dialog closes after a change.
class TFTransportList : public TLibraryListDialog {
public:
    explicit TFTransportList(TCvTransports& Library, QWidget* AParent = nullptr);

    QTreeWidget* LVNames = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLTransportList = nullptr;

    void FillList() override;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBHelpClick() override;

protected:
    void SaveLibrary() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Arrange();
    QTreeWidgetItem* AddRow(TCvTransportDescription* Transport);

    TCvTransports& FLibrary;
};
