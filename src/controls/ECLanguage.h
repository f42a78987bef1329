#pragma once

#include "controls/Component.h"
#include "controls/LanguageFile.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

#include <optional>
#include <string>

class TECFormLanguage;

class ECLanguageException : public Exception {
public:
    using Exception::Exception;
};

// The translation engine: holds the language data of the chosen language and
// translates the windows' clients with it. The first engine created serves all
// clients (GlobalLanguage).
class TECLanguage : public TComponent {
public:
    // Raises ECLanguageException when the global engine has the same owner.
    explicit TECLanguage(QObject* AOwner);
    ~TECLanguage() override;

    // The language code ("ENU", "DEU" ...); reading it loads the data when none is loaded yet.
    std::string GetLanguage();
    void SetLanguage(const std::string& Value);
    bool AutoLoad() const { return FAutoLoad; }
    void SetAutoLoad(bool Value) { FAutoLoad = Value; }
    // Take the data from the program's resources ("LANGUAGEENU" ...) instead of a file.
    bool Inner() const { return FInner; }
    void SetInner(bool Value) { FInner = Value; }
    // Fired after SetLanguage changed the code.
    TNotifyEvent OnLanguageChange;

    // Stores the code, loads its data and translates every client.
    void LoadLanguage(const std::string& Value);
    // Reads the data of the current code; a missing or foreign file keeps the data loaded before.
    // The global engine also puts Qt's own texts (file dialogs, standard buttons) into the
    // loaded language, when Qt's translations of it are installed.
    void LoadLanguageFile();
    std::optional<TLanguageRecord> FindFormRecord(const std::string& FormName) const;
    // The code page of the loaded data's texts (that of the language it was loaded for).
    int CodePage() const { return FCodePage; }
    // Only TECFormLanguage clients are taken.
    void AddClient(QObject* Client);
    void RemoveClient(QObject* Client);

    void ReadState(const std::function<void()>& readProperties) override;

private:
    static QObject* CheckOwner(QObject* AOwner);
    std::optional<std::vector<uint8_t>> ReadLanguageData() const;

    std::string FLanguage;
    bool FAutoLoad = false;
    bool FInner = false;
    bool FLoaded = false;
    TStringList FClients; // form name at registration -> client
    TLanguageBlock FBlock;
    int FCodePage = 1252;
};

// The name Qt's translations give a language code ("DEU" -> "de"); empty for
// English and codes it does not know.
std::string QtLocaleOfLanguage(const std::string& Code);

// The engine that serves all clients; nil while none exists.
TECLanguage* GlobalLanguage();
// Registers a client with GlobalLanguage, or keeps it for the first engine created.
void RegisterFormLanguage(TECFormLanguage* Client);
void UnregisterFormLanguage(TECFormLanguage* Client);

// The English data the program carries in its resources ("LANGUAGEENU"); empty
// when it carries none. Messages missing from the loaded language come from it.
const TLanguageBlock& ShippedEnglishData();
