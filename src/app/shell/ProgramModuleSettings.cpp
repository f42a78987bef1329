// The main window's program settings, note names and the interface language at start.
#include "controls/Action.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "help/NewsModule.h"
#include "platform/CaseFold.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/Text.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QLocale>
#include <QString>

#include <filesystem>

namespace {

const char* const LanguageCodes[] = {"RUS", "ENU", "DEU", "FRA", "ITA", "UKR"};

std::string DefaultTestFile() { return Paths::ResourcesDir() + "Templates/test.mid"; }

std::string SecretName(const TProgramSetting& Setting) { return std::string(Setting.Section) + "/" + Setting.Key; }

// A secret setting from the secret store. A value still in the settings file
// (written there in clear by older versions) moves to the store and leaves the
// file once the store has it.
std::string ReadSecretSetting(TIniFile& Ini, const TProgramSetting& Setting)
{
    if (Ini.ValueExists(Setting.Section, Setting.Key)) {
        const std::string value = Ini.ReadString(Setting.Section, Setting.Key, Setting.StrDefault);
        std::string error;
        if (value.empty() ? SecretStore::Remove(SecretName(Setting))
                          : SecretStore::Store(SecretName(Setting), value, error))
            Ini.DeleteKey(Setting.Section, Setting.Key);
        return value;
    }
    std::string value;
    return SecretStore::Load(SecretName(Setting), value) ? value : Setting.StrDefault;
}

} // namespace

void TFProgramModule::ReadSettings()
{
    TIniFile* ini = ProgramSettings();
    const auto& table = ProgramSettingTable();
    for (int id = 0; id < psCount; ++id) {
        const TProgramSetting& s = table[static_cast<size_t>(id)];
        switch (s.Kind) {
        case pskInt: FInts[id] = ini->ReadInteger(s.Section, s.Key, s.IntDefault); break;
        case pskBool: FInts[id] = ini->ReadBool(s.Section, s.Key, s.IntDefault != 0) ? 1 : 0; break;
        case pskByte: FInts[id] = ini->ReadInteger(s.Section, s.Key, s.IntDefault) & 0xFF; break;
        case pskStr: FStrings[id] = ini->ReadString(s.Section, s.Key, s.StrDefault); break;
        case pskSecret: FStrings[id] = ReadSecretSetting(*ini, s); break;
        }
    }
    // A font size the text-style bar cannot hold (a hand-edited file) reads as the default.
    if (FInts[psTextFontSize] < 1 || FInts[psTextFontSize] > 255)
        FInts[psTextFontSize] = table[psTextFontSize].IntDefault;
    // The metronome duration was once kept as "Duration": read it when the key of now is missing.
    if (!ini->ValueExists("Record", "MetrDuration"))
        FInts[psMetronomeDuration] = ini->ReadInteger("Record", "Duration", 1) & 0xFF;
    if (!ini->ValueExists("Properties", "TestFile")) FStrings[psTestFile] = DefaultTestFile();
    FTextFontStyle = (ini->ReadBool("Music", "FontBold", false) ? 1 : 0) |
        (ini->ReadBool("Music", "FontItalic", false) ? 2 : 0) |
        (ini->ReadBool("Music", "FontUnderlite", false) ? 4 : 0) |
        (ini->ReadBool("Music", "FontStrikeOut", false) ? 8 : 0);
}

void TFProgramModule::WriteSetting(TProgramSettingId Id)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const TProgramSetting& s = ProgramSettingTable()[Id];
    switch (s.Kind) {
    case pskInt:
    case pskByte: ini->WriteInteger(s.Section, s.Key, FInts[Id]); break;
    case pskBool: ini->WriteBool(s.Section, s.Key, FInts[Id] != 0); break;
    case pskStr: ini->WriteString(s.Section, s.Key, FStrings[Id]); break;
    case pskSecret: {
        // Kept for this run when the store fails; the failure stays for the caller to show.
        FSecretError.clear();
        const bool stored = FStrings[Id].empty() ? SecretStore::Remove(SecretName(s))
                                                 : SecretStore::Store(SecretName(s), FStrings[Id], FSecretError);
        if (!stored && FSecretError.empty()) FSecretError = "The secret store did not take the change";
        break;
    }
    }
}

void TFProgramModule::SetIntSetting(TProgramSettingId Id, int Value)
{
    const TProgramSetting& s = ProgramSettingTable()[Id];
    if (s.Kind == pskBool) Value = Value != 0 ? 1 : 0;
    if (s.Kind == pskByte) Value &= 0xFF;
    if (s.Kind == pskStr || s.Kind == pskSecret || FInts[Id] == Value) return;
    FInts[Id] = Value;
    // The automatic switches reach the active document's score first; the key
    // is written with or without a document.
    if (TFFileEditor* editor =
            Id == psAutoEffect || Id == psAutoVelocity || Id == psAutoFillMeasure || Id == psAutoMeasure
            ? GetActiveEditor()
            : nullptr) {
        TCvScore& score = editor->CvScore;
        if (Id == psAutoEffect) score.AutoEffect = Value != 0;
        if (Id == psAutoVelocity) score.AutoVelocity = Value != 0;
        if (Id == psAutoFillMeasure) score.AutoFillMeasure = static_cast<TCvAutoFillMeasure>(Value & 0xFF);
        if (Id == psAutoMeasure) score.SetAutoFillPage(Value != 0);
    }
    ApplyPlaySetting(Id, Value);
    WriteSetting(Id);
    // The pitch tip is one of the view flags the active palette's tool sets.
    if (Id == psShowNoteHint) ReapplyActiveTool();
}

void TFProgramModule::SetStrSetting(TProgramSettingId Id, const std::string& Value)
{
    const TProgramSettingKind kind = ProgramSettingTable()[Id].Kind;
    if ((kind != pskStr && kind != pskSecret) || FStrings[Id] == Value) return;
    FStrings[Id] = Value;
    WriteSetting(Id);
}

void TFProgramModule::SetTextFontStyle(int Style)
{
    Style &= 0x0F;
    if (Style == FTextFontStyle) return;
    FTextFontStyle = Style;
    TIniFile* ini = ProgramSettings();
    ini->WriteBool("Music", "FontBold", (Style & 1) != 0);
    ini->WriteBool("Music", "FontItalic", (Style & 2) != 0);
    ini->WriteBool("Music", "FontStrikeOut", (Style & 8) != 0);
    ini->WriteBool("Music", "FontUnderlite", (Style & 4) != 0);
    if (MIBold) {
        MIBold->SetChecked((Style & 1) != 0);
        MIItalic->SetChecked((Style & 2) != 0);
        MIUnderline->SetChecked((Style & 4) != 0);
        MIStrikeOut->SetChecked((Style & 8) != 0);
    }
}

void TFProgramModule::SetNews(bool Value)
{
    SetBoolSetting(psNews, Value);
    UpdateNewsAction();
}

void TFProgramModule::UpdateNewsAction()
{
    TCustomAction* news = Action("ANews");
    if (!news) return;
    bool found = false;
    TFNewsModule::CurrentNewsFile(LMain ? LMain->GetLanguage() : "ENU", found);
    news->SetVisible(found);
    if (MTProgram) MTProgram->update();
}

void TFProgramModule::LoadNoteNames()
{
    TIniFile* ini = ProgramSettings();
    for (size_t i = 0; i < FNoteNames.size(); ++i)
        FNoteNames[i] = ini->ReadString("Notes", "N" + std::to_string(i + 1), FNoteNames[i]);
    RebuildNaturalLetters();
}

void TFProgramModule::RebuildNaturalLetters()
{
    // The naturals are entries 1, 3, 5, 6, 8, 10 and 12; an empty name keeps its default letter.
    const size_t naturals[] = {0, 2, 4, 5, 7, 9, 11};
    const char defaults[] = "CDEFGAB";
    FNaturalLetters.clear();
    // The names are UTF-8; a letter is one character of the score's code
    // page, so a first character that has none keeps the default letter.
    for (size_t i = 0; i < 7; ++i) {
        const QString name = QString::fromStdString(Trim(FNoteNames[naturals[i]]));
        char letter = defaults[i];
        if (!name.isEmpty()) {
            const QString first = name.left(name.at(0).isHighSurrogate() ? 2 : 1);
            const std::string ansi = Text::Utf8ToAnsi(first.toStdString());
            if (ansi.size() == 1 && (ansi[0] != '?' || first == "?")) letter = ansi[0];
        }
        FNaturalLetters += letter;
    }
}

void TFProgramModule::ApplyMusicSettingsToScores()
{
    for (TFFileEditor* editor : Editors()) {
        TCvScore& score = editor->CvScore;
        score.SetNoteNames(NaturalNoteLetters());
        score.SetFlazholetName(StrSetting(psFlazholetName));
        score.SetFrameOrientation(static_cast<TCvFrameOrientation>(IntSetting(psFrameOrientation) & 3));
        score.SetTabulatureStyle(IntSetting(psTabulatureStyle) ? tsStandard : tsSpecial);
    }
}

void TFProgramModule::SaveNoteNames()
{
    for (size_t i = 0; i < FNoteNames.size(); ++i)
        ProgramSettings()->WriteString("Notes", "N" + std::to_string(i + 1), FNoteNames[i]);
}

std::vector<int> TFProgramModule::KeyboardLayoutLanguages()
{
    // The input method's locale stands for the installed keyboard layouts.
    std::vector<int> result;
    QLocale locale = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale::system();
    struct {
        QLocale::Language Language;
        int Primary;
    } const map[] = {{QLocale::Russian, 0x19}, {QLocale::German, 0x07},    {QLocale::French, 0x0C},
                     {QLocale::Italian, 0x10}, {QLocale::Ukrainian, 0x22}, {QLocale::English, 0x09}};
    for (const QLocale& l : {locale, QLocale::system()})
        for (const auto& m : map)
            if (l.language() == m.Language) result.push_back(m.Primary);
    return result;
}

void TFProgramModule::ChooseLanguage()
{
    try {
        std::string code = ProgramSettings()->ReadString("Tools", "Language", "");
        bool known = false;
        for (const char* c : LanguageCodes) known = known || AnsiSameText(code, c);
        if (!known) code = LanguageFromLayouts(KeyboardLayoutLanguages());
        LMain->LoadLanguage(code);
        const std::string loaded = LMain->GetLanguage();
        const struct {
            const char* Action;
            const char* Code;
        } actions[] = {{"AEnglish", "ENU"}, {"ARussian", "RUS"}, {"ADeutsch", "DEU"},
                       {"AFrench", "FRA"},  {"AItalian", "ITA"}, {"AUkranian", "UKR"}};
        for (const auto& a : actions)
            if (TCustomAction* action = Action(a.Action)) action->SetChecked(loaded == a.Code);
    } catch (const std::exception&) {
        // The program starts in the language it has.
    }
}
