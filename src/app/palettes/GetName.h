#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class TECFormLanguage;

// The modal "Name" dialog: one line of text, approved by the owner's check
// (when given) before the dialog closes with OK.
class TFGetName : public QDialog {
public:
    explicit TFGetName(QWidget* AParent = nullptr);

    QLineEdit* EName = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLGetName = nullptr;
    // False keeps the dialog open.
    std::function<bool(TFGetName* Sender)> OnCheck;

    void BBOkClick();

protected:
    void showEvent(QShowEvent* Event) override;
};
