#pragma once

#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class TECFormLanguage;

// What the library list dialogs (chords, transpositions, key signatures,
// instruments, plug-ins) share: the list, the column of buttons beside it,
// the row choice, the remove question and the save on close.
namespace LibraryList {

// A library's text, in the program's 8-bit code page, as a list shows it, and back.
QString FromAnsi(const std::string& Text);
std::string ToAnsi(const QString& Text);

// Moves Form to the centre of the primary screen.
void CentreOnScreen(QWidget* Form);

// A flat list of Name on Client, several rows selectable; no Headers hides
// the header of its one column.
QTreeWidget* MakeList(QWidget* Client, const char* Name, const QStringList& Headers);

// One button of the column: Click runs on a press; without one the button
// closes the dialog as accepted.
template <class Form> struct ButtonRow {
    QPushButton** Button;
    const char* Name;
    const char* Caption;
    void (Form::*Click)();
};

QPushButton* PlaceButton(QWidget* Client, const char* Name, const char* Caption, int Left, int Top, int Width);

// The buttons one under the other every 31 pixels from the top of Client,
// at Left and Width wide.
template <class Form>
void AddButtons(Form* Dialog, QWidget* Client, int Left, int Width, std::initializer_list<ButtonRow<Form>> Rows)
{
    int top = 0;
    for (const auto& b : Rows) {
        QPushButton* button = PlaceButton(Client, b.Name, b.Caption, Left, top, Width);
        top += 31;
        if (b.Click)
            QObject::connect(button, &QPushButton::clicked, Dialog, b.Click);
        else
            QObject::connect(button, &QPushButton::clicked, Dialog, &QDialog::accept);
        *b.Button = button;
    }
}

// The list fills its client area but for the column of Buttons (all of one
// width) at the right edge.
void ArrangeBesideButtons(QTreeWidget* List, std::initializer_list<QPushButton*> Buttons);

// Makes the first row current and selected, if there is one.
void SelectFirst(QTreeWidget* List);

// The current row when it is selected, else the first selected; nil without one.
QTreeWidgetItem* ChosenRow(const QTreeWidget* List);

// The selected rows from top to bottom.
QList<QTreeWidgetItem*> SelectedRows(const QTreeWidget* List);

// Asks, with the dialog's messages 0 (caption), 1 (one row, named) and 2
// (several rows), whether the Selected rows go; true on Yes.
bool ConfirmRemove(TECFormLanguage* Messages, const QList<QTreeWidgetItem*>& Selected);

// Runs Save once when the dialog closes after a change (Modified); a failure
// is shown under the dialog's title.
void SaveOnClose(const QDialog* Dialog, bool Modified, bool& Saved, const std::function<void()>& Save);

} // namespace LibraryList

// The skeleton of the library lists that change their library in place
// (instruments, key signatures, transpositions): F1 opens the help, and the
// library is written whenever the dialog closes after a change, by Close and
// by Esc alike: a file left behind the library in memory would lose the
// change at the next start.
class TLibraryListDialog : public QDialog {
public:
    using QDialog::QDialog;
    bool Modified() const { return FModified; }
    virtual void BBHelpClick() = 0;
    // Fills the list from the library.
    virtual void FillList() = 0;

protected:
    // Names the form F<Name>, titles it and skins it with a client area of
    // W x H; makes its messages FL<Name> (Messages). Returns the client.
    QWidget* BuildForm(const char* Name, const char* Title, int W, int H, TECFormLanguage*& Messages);
    // After the controls: their texts come from the loaded language, Ok is the
    // default button, the list is filled, and the form stands at the screen's centre or where it stood last (with
    // Size, also as large as it was).
    void OpenForm(QPushButton* Ok, bool Size);
    void done(int Result) override;
    void keyPressEvent(QKeyEvent* Event) override;
    // Writes the library.
    virtual void SaveLibrary() = 0;
    // BBDelete: once Messages' question is answered Yes, every selected row
    // of List goes, the last first, after Remove took its entry (the row and
    // its index) out of the library.
    void RemoveSelected(QTreeWidget* List, TECFormLanguage* Messages,
                        const std::function<void(QTreeWidgetItem* Row, int Index)>& Remove);
    bool FModified = false;

private:
    bool FSaved = false;
    std::string FName;
    TECFormLanguage* FLanguage = nullptr;
};
