/*
 * Asks for a name in a small fixed dialog. Ok runs the owner's OnCheck and closes only with its
 * consent, while Cancel rejects without asking it. The caller reads the text from EName.
 */
#include "palettes/GetName.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
const char* const GetNameSection = "GetNameForm";
}

TFGetName::TFGetName(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FGetName");
    setWindowTitle("Name");
    TECFormDesigner* designer = nullptr;
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 300, 74, &designer);
    // Fixed size and no caption buttons: Esc and Cancel close it.
    if (designer) designer->Buttons().Clear();
    // Fixes the size that SkinForm has just given the window, so it must come after that call.
    setFixedSize(size());
    EName = new QLineEdit(client);
    EName->setObjectName("EName");
    EName->setGeometry(8, 8, 284, 22);
    BBOk = new QPushButton("&Ok", client);
    BBOk->setObjectName("BBOk");
    BBOk->setGeometry(134, 42, 75, 25);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &TFGetName::BBOkClick);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(217, 42, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLGetName = new TECFormLanguage(this);
    FLGetName->setObjectName("FLGetName");
    FLGetName->SetLanguage("ENU");
    FormPlace::ReadBounds(this, GetNameSection, false);
    FormPlace::KeepBounds(this, GetNameSection);
}

void TFGetName::BBOkClick()
{
    // Without a check the dialog accepts at once; a check returning false leaves it open with the
    // text intact.
    if (!OnCheck || OnCheck(this)) accept();
}

void TFGetName::showEvent(QShowEvent* Event)
{
    // Always opens in the middle of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Runs at each show, before the base handler, and so overrides any position set earlier.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(Event);
}
