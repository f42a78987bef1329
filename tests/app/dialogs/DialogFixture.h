#pragma once
// A settings file and a settings folder (Templates, libraries) of their own
// for each dialog test, and small readers of the sample score.

#include "libraries/DialogServices.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "services/ProgramSettings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DialogTest {

inline std::filesystem::path OutputFolder()
{
    const std::filesystem::path folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "dialogs";
    std::filesystem::create_directories(folder);
    return folder;
}

class TDialogFixture : public ::testing::Test {
protected:
    TDialogFixture()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FFolder = OutputFolder() / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
        ::setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
        InitializeProgramSettings((FFolder / "ProgramSetting.ini").string());
        DialogServices::Reset();
    }
    ~TDialogFixture() override
    {
        DialogServices::Reset();
        DialogServices::SetGuitars(nullptr);
        FinalizeProgramSettings();
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TIniFile& Ini() { return *ProgramSettings(); }
    std::filesystem::path Templates() const { return FFolder / "Corvantide5" / "Templates"; }

    std::filesystem::path FFolder;
    std::optional<std::string> FOld;
};

// The items of a kind in a list owner.
inline std::vector<TCvItem*> ItemsOf(const TCvItemListOwner* Owner, uint8_t Kind)
{
    std::vector<TCvItem*> found;
    if (Owner)
        for (TCvItem* item : Owner->Items())
            if (item->Kind() == Kind) found.push_back(item);
    return found;
}

// The default locale switched for a scope, as the user's regional settings
// switch it; the previous one comes back at the end.
class TDefaultLocale {
public:
    explicit TDefaultLocale(const QLocale& Locale) { QLocale::setDefault(Locale); }
    ~TDefaultLocale() { QLocale::setDefault(FOld); }
    TDefaultLocale(const TDefaultLocale&) = delete;
    TDefaultLocale& operator=(const TDefaultLocale&) = delete;

private:
    QLocale FOld;
};

// Types Text into Edit key by key, through the edit's key filters; gives what the edit shows.
inline QString TypeKeys(QLineEdit* Edit, const QString& Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(Edit, &press);
    }
    return Edit->text();
}

// Saves a picture of a widget (grabbed offscreen) into the dialogs folder; false when it is empty.
inline bool SavePicture(QWidget& Widget, const std::string& Name)
{
    Widget.show();
    const QImage image = Widget.grab().toImage();
    if (image.isNull() || image.width() < 50 || image.height() < 50) return false;
    return image.save(QString::fromStdString((OutputFolder() / Name).string()));
}

} // namespace DialogTest
