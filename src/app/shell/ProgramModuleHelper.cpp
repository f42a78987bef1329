// The helper window's topic path from the main window's state: the open
// document with the active palette and lane strip, or the tip of the day.

#include "controls/ECPageControl.h"
#include "help/NewsModule.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"
#include "shell/AboutModule.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "shell/SettingsModule.h"

#include <QDate>
#include <QUrl>

#include <filesystem>

// Keeps the helper window's topic in step with what the user is working on, and runs the help,
// settings, about and quick tour commands. With a document open, the path names the active palette
// and at most one lane strip, with velocity before playback before events; without one it carries
// the day's tip from NextTip. NextTip stores its day and number in the settings, so repeated
// updates within a day show the same tip. Nothing is sent once FDestroyed is set.
void TFProgramModule::UpdateHelperContext()
{
    if (FDestroyed) return;
    std::vector<std::string> path;
    if (TFFileEditor* editor = PCFiles && PCFiles->ActivePage() ? GetActiveEditor() : nullptr) {
        path.push_back("Opened");
        std::string sheet;
        const TECTabSheet* active = GetActiveToolSheet();
        for (int p = 0; p < tpCount; ++p)
            if (active && active == ToolSheets[static_cast<size_t>(p)] && p != tpPlaying)
                sheet = PaletteName(static_cast<TPalette>(p));
        // Added even when empty, which is the case for the playing palette or none, so a strip
        // name stays the third part.
        path.push_back(sheet);
        if (editor->IsVelocityStripOpen())
            path.push_back("VelocityEditor");
        else if (editor->IsPlaybackStripOpen())
            path.push_back("PlaybackEditor");
        else if (editor->IsEventStripOpen())
            path.push_back("EventEditor");
    } else {
        path = {"Main", "Title", std::to_string(NextTip(QDate::currentDate())), "Tips"};
        // Fills the path up with empty parts to 17 entries.
        path.resize(17);
    }
    BrevantInterface::SetHelperTopics(path, false, 0, 0, 0, 0);
}

// Moves on at most once per day: a stored 7 gives 8, a stored 51 would give 52 and so starts again
// at 1, and a negative number also gives 1.
int TFProgramModule::NextTip(const QDate& Today)
{
    TIniFile* ini = ProgramSettings();
    const std::string section = objectName().toStdString();
    int tip = ini->ReadInteger(section, "Tip", 0);
    // A missing or unreadable date parses as an invalid one that differs from today, so the first
    // call advances from 0 to tip 1.
    const QDate last = QDate::fromString(QString::fromStdString(ini->ReadString(section, "TipDate", "")), Qt::ISODate);
    if (last == Today) return tip;
    // One tip a day, 1 to 51 in turn.
    tip = tip + 1 > 51 || tip < 0 ? 1 : tip + 1;
    ini->WriteString(section, "TipDate", Today.toString(Qt::ISODate).toStdString());
    ini->WriteInteger(section, "Tip", tip);
    return tip;
}

void TFProgramModule::AContentsExecute() { BrevantInterface::ShowHelpContents(); }

void TFProgramModule::AReferencesExecute() { BrevantInterface::ShowHelpTopic("References/NewComposition"); }

void TFProgramModule::AHelperExecute()
{
    // The existing helper window is reused; a new one is made only when there is none.
    TFHelperModule* helper = TFHelperModule::Instance();
    if (!helper) {
        helper = new TFHelperModule(this);
        BrevantInterface::SetHelperWindow(helper);
    }
    helper->show();
    helper->raise();
}

void TFProgramModule::ASettingsExecute()
{
    // The dialog may change the devices playback and recording go through:
    // both stop and the devices close first.
    if (FPlaying || FRecording) AStopExecute();
    // The devices are closed even when nothing was playing, and before the dialog is created.
    CloseMidiOutput();
    CloseMidiInput();
    TFSettingsModule settings(*this, this);
    settings.exec();
}

void TFProgramModule::AAboutExecute()
{
    TFAboutModule about(Paths::ResourcesDir(), this);
    about.FCloseOnClick = true;
    about.exec();
}

std::string TFProgramModule::QuickTourPage(const std::string& Language)
{
    const std::string folder = Language == "RUS" ? "Russian" : Language == "DEU" ? "Deutsch" : "English";
    const std::string base = Paths::ResourcesDir() + "QuickTour/";
    const std::string page = base + folder + "/Tour1.html";
    std::error_code error;
    // Falls back to the English page if the translated one isn't there. That fallback isn't
    // checked here, so the caller tests the result.
    return std::filesystem::is_regular_file(page, error) ? page : base + "English/Tour1.html";
}

void TFProgramModule::AQuickTourExecute()
{
    const std::string page = QuickTourPage(ProgramLanguage());
    std::error_code error;
    // Does nothing when the page is missing or no function for opening links is set.
    if (!std::filesystem::is_regular_file(page, error) || !HelpLinks::OpenUrl) return;
    HelpLinks::OpenUrl(QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString());
}
