/*
 * Loads the texts of one chosen language and serves them to the registered form clients. A client
 * that registers before an engine exists waits in PendingClients; the first engine constructed
 * becomes FGlobalLanguage and takes the waiting ones over. A language change runs from SetLanguage
 * through LoadLanguage, which reads the data block first and then calls Translate on the clients.
 * The global engine also swaps Qt's own translator, held in QtTexts, to match the loaded language.
 */
#include "controls/ECLanguage.h"

#include "controls/ECFormLanguage.h"
#include "platform/CaseFold.h"
#include "platform/Paths.h"
#include "platform/qt/QtStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {

TECLanguage* FGlobalLanguage = nullptr;
// Clients created while no engine exists, in creation order.
std::unique_ptr<std::vector<TECFormLanguage*>> PendingClients;

const char LanguageResourceFolder[] = ":/languages/";

std::optional<std::vector<uint8_t>> ReadLanguageResource(const std::string& name)
{
    QFile resource(ToQString(LanguageResourceFolder + name));
    if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = resource.readAll();
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return ReadLanguageBlock(stream);
}

// Qt's own texts (file dialogs, standard buttons) in the language of the
// global engine; none while it is English or unknown to Qt's translations.
std::unique_ptr<QTranslator> QtTexts;

void RemoveQtTranslations()
{
    if (!QtTexts) return;
    QCoreApplication::removeTranslator(QtTexts.get());
    QtTexts.reset();
}

// Removes the old translator first, so when a later step fails Qt shows its built-in texts rather
// than those of the previous language. "DEU" gives "de" and loads qtbase_de.
void UseQtTranslations(const std::string& code)
{
    RemoveQtTranslations();
    const std::string locale = QtLocaleOfLanguage(code);
    if (locale.empty() || !QCoreApplication::instance()) return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(ToQString("qtbase_" + locale), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    QCoreApplication::installTranslator(translator.get());
    // Qt keeps just the pointer, so QtTexts has to hold the translator for as long as it is
    // installed.
    QtTexts = std::move(translator);
}

} // namespace

std::string QtLocaleOfLanguage(const std::string& Code)
{
    static const struct {
        const char* Code;
        const char* Locale;
    } locales[] = {{"DEU", "de"}, {"FRA", "fr"}, {"ITA", "it"}, {"RUS", "ru"}, {"UKR", "uk"}};
    for (const auto& l : locales)
        if (AnsiSameText(Code, l.Code)) return l.Locale;
    return {};
}

TECLanguage* GlobalLanguage() { return FGlobalLanguage; }

void RegisterFormLanguage(TECFormLanguage* Client)
{
    if (FGlobalLanguage) {
        FGlobalLanguage->AddClient(Client);
        return;
    }
    if (!PendingClients) PendingClients = std::make_unique<std::vector<TECFormLanguage*>>();
    PendingClients->push_back(Client);
}

void UnregisterFormLanguage(TECFormLanguage* Client)
{
    if (FGlobalLanguage) {
        FGlobalLanguage->RemoveClient(Client);
    } else if (PendingClients) {
        std::erase(*PendingClients, Client);
    }
}

const TLanguageBlock& ShippedEnglishData()
{
    static const TLanguageBlock english(ReadLanguageResource("LANGUAGEENU").value_or(std::vector<uint8_t>()));
    return english;
}

// Runs before the base constructor, so a refused engine never becomes FGlobalLanguage. Two null
// owners count as the same owner.
QObject* TECLanguage::CheckOwner(QObject* AOwner)
{
    if (FGlobalLanguage && FGlobalLanguage->Owner() == AOwner)
        throw ECLanguageException("Component TECLanguage already exists on that form");
    return AOwner;
}

TECLanguage::TECLanguage(QObject* AOwner) : TComponent(CheckOwner(AOwner))
{
    if (!FGlobalLanguage) FGlobalLanguage = this;
    if (PendingClients) {
        std::unique_ptr<std::vector<TECFormLanguage*>> pending = std::move(PendingClients);
        // FAutoLoad is still false here, so AddClient registers the waiting clients without
        // translating them.
        for (TECFormLanguage* client : *pending) AddClient(client);
    }
}

TECLanguage::~TECLanguage()
{
    if (FGlobalLanguage != this) return;
    FGlobalLanguage = nullptr;
    RemoveQtTranslations();
}

std::string TECLanguage::GetLanguage()
{
    if (!FLoaded) LoadLanguageFile();
    return FLanguage;
}

// Codes are compared without case, so "deu" after "DEU" changes nothing. While properties are
// being read and FAutoLoad is off, the code is just stored, yet OnLanguageChange still fires.
void TECLanguage::SetLanguage(const std::string& Value)
{
    if (AnsiSameText(Value, FLanguage)) return;
    FLanguage = Value;
    if (FAutoLoad || !Loading()) LoadLanguage(Value);
    if (OnLanguageChange) OnLanguageChange(this);
}

void TECLanguage::LoadLanguage(const std::string& Value)
{
    FLanguage = Value;
    LoadLanguageFile();
    for (int i = 0; i < FClients.Count(); ++i) static_cast<TECFormLanguage*>(FClients.Objects(i))->Translate();
}

// With Inner set, "deu" reads the resource LANGUAGEDEU; otherwise a program app.exe reads
// app.deu.lrf beside it, with the code's case as given. A file that cannot be opened gives
// nullopt, other errors pass through.
std::optional<std::vector<uint8_t>> TECLanguage::ReadLanguageData() const
{
    // The code names a file or resource: one that could lead into another folder names none.
    if (FLanguage.find_first_of(std::string("/\0", 2)) != std::string::npos) return std::nullopt;
    if (FInner) return ReadLanguageResource("LANGUAGE" + AnsiUpperCase(FLanguage));
    const std::string program = FromQString(QCoreApplication::applicationFilePath());
    try {
        TFileStream file(ChangeFileExt(program, "." + FLanguage + ".lrf"), fmOpenRead);
        return ReadLanguageBlock(file);
    } catch (const EFOpenError&) {
        return std::nullopt;
    }
}

void TECLanguage::LoadLanguageFile()
{
    if (FLanguage.empty()) FLanguage = "ENU";
    std::optional<std::vector<uint8_t>> block = ReadLanguageData();
    // Leaves block, code page and FLoaded together as they were, though FLanguage already holds
    // the new code. With nothing loaded yet, GetLanguage tries again at its next call.
    if (!block) return;
    FBlock = TLanguageBlock(std::move(*block));
    FCodePage = LanguageCodePage(FLanguage);
    FLoaded = true;
    if (FGlobalLanguage == this) UseQtTranslations(FLanguage);
}

std::optional<TLanguageRecord> TECLanguage::FindFormRecord(const std::string& FormName) const
{
    return FBlock.FindFormRecord(FormName);
}

void TECLanguage::AddClient(QObject* Client)
{
    auto* client = dynamic_cast<TECFormLanguage*>(Client);
    if (!client) return;
    if (!FLoaded && FAutoLoad) LoadLanguageFile();
    FClients.AddObject(client->GetFormName(), client);
    if (FAutoLoad) client->Translate();
}

void TECLanguage::RemoveClient(QObject* Client)
{
    auto* client = dynamic_cast<TECFormLanguage*>(Client);
    if (!client) return;
    // Searched by object, as two windows can share a form name.
    int index = FClients.IndexOfObject(client);
    if (index >= 0) FClients.Delete(index);
}

// The base call sets the properties first; loading earlier would use a code or Inner value not yet
// read.
void TECLanguage::ReadState(const std::function<void()>& readProperties)
{
    TComponent::ReadState(readProperties);
    if (FAutoLoad && !FLoaded) LoadLanguageFile();
}
