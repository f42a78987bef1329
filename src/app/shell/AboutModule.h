#pragma once

#include <QDialog>
#include <QRegion>

#include <string>

class QLabel;
class TECFormDesigner;
class TECFormLanguage;

// The About box: a frameless window in the shape of the splash that shows the
// picture "About.bmp" of the program's resources, the version, the credits
// and two mail addresses. With FCloseOnClick set, the first click (anywhere:
// the box holds the mouse) or key closes it; a mail address closes it and
// opens a mail to that address.
class TFAboutModule : public QDialog {
public:
    // Folder: where "About.bmp" is looked for.
    explicit TFAboutModule(const std::string& Folder, QWidget* AParent = nullptr);

    TECFormDesigner* FDAboutModule = nullptr;
    TECFormLanguage* FLAboutModule = nullptr;
    QLabel* Image = nullptr;
    QWidget* Shape1 = nullptr;
    QLabel *LVersion = nullptr, *LDevelopment = nullptr, *LProgrammers = nullptr, *LProgrammer1 = nullptr,
           *LProgrammer2 = nullptr, *LDesigner = nullptr, *LDesignerName = nullptr, *LHelp = nullptr,
           *LHelpName = nullptr, *LMail1 = nullptr, *LMail2 = nullptr;
    bool FCloseOnClick = false;
    std::string FPictureFile;

    void FormShow();
    void FormMouseDown();
    void FormKeyDown();
    void ImageClick();
    void Shape1MouseDown();
    void LMail1Click();
    void LMail2Click();
    // The window's shape (the skin's region event).
    QRegion FDAboutModuleCreateRgn() const;
    bool HasPicture() const;
    // The version text for an interface language.
    static std::string VersionText(const std::string& Language);

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void CloseWhenAsked();
    // Takes the mouse, trying again until the window is on the screen.
    void CaptureMouse();
    int FGrabTries = 0;
    void MailClick(const QLabel* Label);

    std::string FFolder;
    QLabel* FPressedMail = nullptr;
};
