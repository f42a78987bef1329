#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <string>

class TECFormDesigner;

// The splash window: the picture "About.bmp" of the program's resources, cut
// to a rounded shape with a small figure standing on its top edge. Once
// closable it closes on the first click, key, or loss of focus.
class TFLogoModule : public QWidget {
public:
    // Loads the picture and places the window in the middle of the screen, a
    // little above; the window frees itself when it closes.
    explicit TFLogoModule(const std::string& Folder);
    ~TFLogoModule() override;

    bool HasPicture() const { return !FPicture.isNull(); }
    bool Closable() const { return FClosable; }
    void SetClosable(bool Value) { FClosable = Value; }
    TECFormDesigner* FDAboutModule = nullptr;
    // The window's shape for its present size.
    QRegion WindowRegion() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void CloseWhenClosable();

    std::string FFileName = "About.bmp";
    QImage FPicture;
    bool FClosable = false;
};

namespace ProgramModule {

// The shape of the splash and the About box for a window of that size: the
// rectangle below y = 79 with rounded corners, and the small figure standing
// on its top edge.
QRegion LogoRegion(int Width, int Height);
// The splash window, nil when there is none.
TFLogoModule* Splash();
// Shows the splash when Folder (the program's resources) holds "About.bmp".
void ShowSplash(const std::string& Folder);
// Makes the splash closable and brings it to the front.
void ReleaseSplash();
void ClearSplashReference();

} // namespace ProgramModule
