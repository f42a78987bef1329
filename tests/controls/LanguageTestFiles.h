#pragma once

#include "controls/ECFormLanguage.h"
#include "controls/LanguageFile.h"
#include "platform/Paths.h"
#include "platform/qt/QtStrings.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Language files beside the test program, under codes that hold the process id,
// so that tests running at the same time never share one; removed at the end.
class TLanguageFiles {
public:
    TLanguageFiles() = default;
    TLanguageFiles(const TLanguageFiles&) = delete;
    TLanguageFiles& operator=(const TLanguageFiles&) = delete;
    ~TLanguageFiles()
    {
        for (const std::string& file : FFiles) std::filesystem::remove(file);
    }

    static std::string FileName(const std::string& code)
    {
        return ChangeFileExt(FromQString(QCoreApplication::applicationFilePath()), "." + code + ".lrf");
    }

    // A code whose file does not exist.
    static std::string Missing(const std::string& base) { return base + "_" + std::to_string(::getpid()); }

    // Writes the file and returns its code.
    std::string Write(const std::string& base, const std::vector<uint8_t>& bytes)
    {
        const std::string code = Missing(base);
        FFiles.push_back(FileName(code));
        TMemoryStream(bytes).SaveToFile(FFiles.back());
        return code;
    }
    // A folder where the file would be: it exists but cannot be opened as a file.
    std::string Unopenable(const std::string& base)
    {
        const std::string code = Missing(base);
        FFiles.push_back(FileName(code));
        std::filesystem::create_directory(FFiles.back());
        return code;
    }
    std::string Write(const std::string& base, const std::vector<TLanguageForm>& forms)
    {
        return Write(base, WriteLanguageFile(base, forms));
    }

private:
    std::vector<std::string> FFiles;
};

// A window with one button, built as a form is read: its client is created
// first, reads its designed language "ENU" and is told when the window is complete.
struct TButtonWindow {
    explicit TButtonWindow(const char* name = "FTestForm")
    {
        Window.setObjectName(name);
        Client = new TECFormLanguage(&Window);
        Client->setObjectName(QStringLiteral("FL") + QString::fromLatin1(name + 1));
        Button = new QPushButton(QStringLiteral("Close"), &Window);
        Button->setObjectName("BBClose");
        Client->ReadState([this] {
            Client->SetLanguage("ENU");
            Client->SetExLanguage("ENU");
        });
        Client->Loaded();
    }

    QWidget Window;
    TECFormLanguage* Client;
    QPushButton* Button;
};

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
