#pragma once

#include "controls/Component.h"
#include "controls/LanguageFile.h"

#include <QPointer>

#include <functional>
#include <string>

// The translation client of one window: finds the window's record in the
// engine's language data and writes its values into the window's properties by
// path; serves the window's numbered messages. By convention named "FL" + the
// window's name; the window's objectName is its form name.
class TECFormLanguage : public TComponent {
public:
    // Raises ECLanguageException when AOwner is nil; registers with the engine.
    explicit TECFormLanguage(QObject* AOwner);
    ~TECFormLanguage() override;

    // The key of the window's record; empty: the owner's objectName.
    const std::string& FormName() const { return FFormName; }
    void SetFormName(const std::string& Value) { FFormName = Value; }
    std::string GetFormName() const;
    // The language the window was designed in; while empty nothing is applied.
    const std::string& Language() const { return FLanguage; }
    void SetLanguage(const std::string& Value);
    // The same value as Language, stored without translating again.
    const std::string& ExLanguage() const { return FLanguage; }
    void SetExLanguage(const std::string& Value);

    // A panel of the window that another window may hold for a while (a docked
    // palette's client panel): its components stay the window's, found there
    // after the window's own.
    void SetClientPanel(QObject* Value) { FPanel = Value; }

    void Loaded() override;
    // Applies the window's record of the loaded language.
    void Translate();
    // Called after each translation once a language is set: for the texts the
    // window makes of its messages.
    std::function<void()> OnTranslated;
    // Writes a value into the window by property path ("BBClose.Caption",
    // "LVList.Columns[2].Caption"); values that do not fit the property are
    // skipped. True when a property took the value. The search for a named
    // component does not enter nested windows with a client of their own.
    bool ApplyValue(const std::string& Path, const TLanguageValue& Value);
    // The check of a window's language data: the paths of the entries that
    // name no property of the window able to take their value, which
    // translating would skip. Nothing is written.
    std::vector<std::string> UnreachedEntries(const std::vector<TLanguageEntry>& Entries) const;
    // Message Index of the window (UTF-8): from the loaded language, else from
    // the shipped English data; empty when neither has it.
    std::string GetMessage(int Index) const;
    // Message Index of the window record Form, found the same way.
    static std::string FormMessage(const std::string& Form, int Index);

private:
    static QObject* CheckOwner(QObject* AOwner);
    bool Walk(const std::string& Path, const TLanguageValue& Value, bool Write) const;

    QObject* FOwner;
    QPointer<QObject> FPanel;
    std::string FFormName;
    std::string FLanguage;
    bool FSuspended = false;
};
