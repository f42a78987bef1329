#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvInstrumentDescription;
class TCvPiece;
class TECFormDesigner;
class TECFormLanguage;

// "Orchestral instruments": puts together the instruments of a section from
// the instrument library. The library on the left (groups and their
// instruments), the chosen instruments on the right (descriptions of the
// dialog's own), grouped while "Groups" is down and sorted while "Sort" is.
class TFChooseInstruments : public QDialog {
public:
    explicit TFChooseInstruments(QWidget* AParent = nullptr);
    ~TFChooseInstruments() override;

    QTreeWidget *TVSource = nullptr, *TVDest = nullptr;
    QPushButton *CBAdd = nullptr, *CBRemove = nullptr, *CBRemoveAll = nullptr, *CBGroup = nullptr, *CBSort = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;

    // Fills the chosen list from the parts of Piece; nothing for nil or the piece handed over already.
    void SetPiece(TCvPiece* Piece);
    // The descriptions of the chosen list in tree order.
    std::vector<const TCvInstrumentDescription*> ChosenInstruments() const;

    void CBAddClick();
    void CBRemoveClick();
    void ClearChosen();
    void CBSortClick();
    void RegroupChosen();
    // Order of two nodes of the chosen list: <0, 0, >0.
    static int TVDestCompare(const QTreeWidgetItem* A, const QTreeWidgetItem* B);

protected:
    void keyPressEvent(class QKeyEvent* Event) override;

private:
    void FillLibrary();
    QTreeWidgetItem* AddEntry(std::unique_ptr<TCvInstrumentDescription> Entry, QTreeWidgetItem* Group);
    QTreeWidgetItem* GroupNode(const std::string& Name, bool IgnoreCase, bool Create);
    void SortChosen();
    static TCvInstrumentDescription* Entry(const QTreeWidgetItem* Node);

    TECFormDesigner* FDesigner = nullptr;
    TECFormLanguage* FLChooseInstruments = nullptr;
    TCvPiece* FPiece = nullptr;
    bool FAdded = false;
    std::vector<std::unique_ptr<TCvInstrumentDescription>> FEntries; // the chosen descriptions
};
