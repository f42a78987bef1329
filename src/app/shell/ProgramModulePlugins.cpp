/*
 * Fills the plug-ins menu from the descriptions found in the plug-in folder and runs the entry
 * that is clicked. BuildPluginsMenu stores the plug-in's file name on the menu item as a dynamic
 * property, and RunPlugin reads it back from there, so no separate list has to be kept in step
 * with the menu.
 */
#include "controls/ECMenuItem.h"
#include "services/Failures.h"
#include "services/MessageBlock.h"
#include "shell/Plugins.h"
#include "shell/ProgramModule.h"

#include <QVariant>

namespace {
constexpr const char* DescriptionProperty = "PluginDescription";
}

void TFProgramModule::BuildPluginsMenu()
{
    TECMenuItem* plugins = MenuItem("MIPlugins");
    if (!plugins) return;
    for (const Plugins::TDescription& d : Plugins::ReadDescriptions(Plugins::Folder(), ProgramLanguage())) {
        TECMenuItem* parent = plugins;
        if (!d.Section.empty()) {
            const QString section = QString::fromStdString(d.Section);
            // Looking for the section first lets descriptions with the same section share one
            // submenu.
            parent = plugins->Find(section);
            if (!parent) parent = plugins->AddItem(section);
        }
        TECMenuItem* item = parent->AddItem(QString::fromStdString(d.Caption));
        item->setProperty(DescriptionProperty, QString::fromStdString(d.FileName));
        item->SetOnClick([this, item](TObject*) { RunPlugin(item); });
    }
    plugins->SetVisible(plugins->Count() > 0);
}

void TFProgramModule::RunPlugin(TECMenuItem* Sender)
{
    if (!Sender) return;
    const std::string file = Sender->property(DescriptionProperty).toString().toStdString();
    Failures::Reporting([&] { Plugins::Run(Plugins::Folder(), file); }, windowTitle().toStdString());
}
