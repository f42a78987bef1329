#include "controls/ECLanguage.h"

#include "LanguageTestFiles.h"
#include "platform/CaseFold.h"

#include <gtest/gtest.h>

#include <memory>

namespace ECLanguageTestCases {

namespace {

const QString Designed = QStringLiteral("Close");

std::vector<TLanguageForm> ButtonForms(const std::string& caption)
{
    return {{"FTestForm", {{"BBClose.Caption", caption}}, {}}};
}

// The file of a language whose format byte is 15.
std::vector<uint8_t> Format15(const std::vector<TLanguageForm>& forms)
{
    std::vector<uint8_t> bytes = WriteLanguageFile("F15", forms);
    bytes[2 + sizeof LanguageFile::HeaderText - 1] = 15;
    return bytes;
}

// Counts the engine's language-change events.
struct TChangeCounter {
    explicit TChangeCounter(TECLanguage& engine)
    {
        engine.OnLanguageChange = [this, &engine](TObject* sender) {
            EXPECT_EQ(sender, static_cast<TObject*>(&engine));
            ++Count;
        };
    }
    int Count = 0;
};

} // namespace

TEST(LanguageEngine, LoadingKeepsThePreviousDataWhenAFileIsMissingOrForeign)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU",
                                        ButtonForms("Schlie\xDF"
                                                    "en"));
    const std::string f15 = files.Write("F15", Format15(ButtonForms("Falsch")));
    const std::string empty = files.Write("EMP", std::vector<uint8_t>(WriteLanguageFile("EMP", {})));
    QObject owner;
    TECLanguage engine(&owner);
    TButtonWindow window;

    struct TStep {
        std::string Code;
        QString Caption; // after the button's text was set to "changed"
        bool HasRecord;
    } steps[] = {
        {TLanguageFiles::Missing("NON"), "changed", false}, // no file: nothing loaded, the designed text stays
        {deu,
         QString::fromUtf8("Schlie\xC3\x9F"
                           "en"),
         true},
        {TLanguageFiles::Missing("ITA"),
         QString::fromUtf8("Schlie\xC3\x9F"
                           "en"),
         true}, // German stays and is applied again
        {files.Unopenable("POL"),
         QString::fromUtf8("Schlie\xC3\x9F"
                           "en"),
         true}, // so it does when the file cannot be opened
        {f15,
         QString::fromUtf8("Schlie\xC3\x9F"
                           "en"),
         true},                    // format 15 is ignored as a whole
        {empty, "changed", false}, // a file without forms is loaded and finds nothing
    };
    for (const TStep& step : steps) {
        window.Button->setText("changed");
        engine.LoadLanguage(step.Code);
        EXPECT_EQ(window.Button->text(), step.Caption) << step.Code;
        EXPECT_EQ(engine.FindFormRecord("FTestForm").has_value(), step.HasRecord) << step.Code;
        EXPECT_EQ(engine.GetLanguage(), step.Code);
    }
}

// The Russian file beside the test program was compiled from its readable
// source at build time: the Cyrillic texts went through the compiler into
// Windows-1251 bytes and come back through the client.
TEST(LanguageEngine, CyrillicTextsRoundTripThroughTheCompilerAndTheClient)
{
    QObject owner;
    TECLanguage engine(&owner);
    TButtonWindow window;
    engine.LoadLanguage("RUS");
    ASSERT_TRUE(engine.FindFormRecord("FTestForm").has_value());
    EXPECT_EQ(engine.CodePage(), 1251);
    const QString close = QString::fromUtf8("\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C");
    EXPECT_EQ(window.Button->text(), close);
    EXPECT_EQ(window.Window.windowTitle(),
              QString::fromUtf8("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\xD0\xBE\xD0\xB2"
                                "\xD0\xB0\xD1\x8F \xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0"));
    EXPECT_EQ(engine.FindFormRecord("FTestForm")->Entries()[1].Value,
              TLanguageValue(std::string("\xC7\xE0\xEA\xF0\xFB\xF2\xFC")));
    EXPECT_EQ(QString::fromStdString(window.Client->GetMessage(0)),
              QString::fromUtf8("\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C "
                                "\xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F?"));
    // A message Russian lacks comes from the shipped English data, in its own code page.
    EXPECT_EQ(window.Client->GetMessage(1), "The file \"%s\" cannot be read.");

    // A language without a file keeps the Russian data, and reads it as Russian still.
    window.Button->setText("changed");
    engine.LoadLanguage(TLanguageFiles::Missing("DEU"));
    EXPECT_EQ(window.Button->text(), close);
}

TEST(LanguageEngine, ClientsCreatedBeforeTheEngineWaitForIt)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", ButtonForms("Schliessen"));
    ASSERT_EQ(GlobalLanguage(), nullptr);
    TButtonWindow early;
    auto gone = std::make_unique<TButtonWindow>(); // leaves the pending list again
    gone.reset();
    QObject plain;

    QObject owner;
    TECLanguage engine(&owner);
    EXPECT_EQ(GlobalLanguage(), &engine);
    engine.AddClient(&plain); // not a client: ignored
    TButtonWindow late;
    engine.LoadLanguage(deu);
    EXPECT_EQ(early.Button->text(), "Schliessen");
    EXPECT_EQ(late.Button->text(), "Schliessen");
}

TEST(LanguageEngine, OneEngineServesAllClientsAndLeavesThemWhenDestroyed)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", ButtonForms("Schliessen"));
    QObject owner, other;
    auto engine = std::make_unique<TECLanguage>(&owner);
    try {
        TECLanguage twin(&owner);
        ADD_FAILURE() << "a second engine of the same owner";
    } catch (const ECLanguageException& e) {
        EXPECT_STREQ(e.what(), "Component TECLanguage already exists on that form");
    }
    try {
        TECFormLanguage orphan(nullptr);
        ADD_FAILURE() << "a client without owner";
    } catch (const ECLanguageException& e) {
        EXPECT_STREQ(e.what(), "Owner is not defined or wrong");
    }
    TECLanguage second(&other);
    EXPECT_EQ(GlobalLanguage(), engine.get());

    TButtonWindow window;
    engine->LoadLanguage(deu);
    EXPECT_EQ(window.Button->text(), "Schliessen");
    engine.reset();
    EXPECT_EQ(GlobalLanguage(), nullptr); // the second engine does not take over

    window.Button->setText(Designed);
    window.Client->Translate();
    EXPECT_EQ(window.Button->text(), Designed);
    second.LoadLanguage(deu); // the client is registered with nobody now
    EXPECT_EQ(window.Button->text(), Designed);
}

TEST(LanguageEngine, SettingTheLanguageLoadsOnlyANewCodeAndOutsideReading)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", ButtonForms("Schliessen"));
    const std::string fra = files.Write("FRA", ButtonForms("Fermer"));
    {
        QObject owner;
        TECLanguage engine(&owner);
        TButtonWindow window;
        TChangeCounter changes(engine);
        engine.SetLanguage(deu);
        EXPECT_EQ(window.Button->text(), "Schliessen");
        window.Button->setText(Designed);
        engine.SetLanguage(AnsiLowerCase(deu)); // the same code: nothing happens
        EXPECT_EQ(window.Button->text(), Designed);
        EXPECT_EQ(engine.GetLanguage(), deu);
        engine.SetLanguage(TLanguageFiles::Missing("ITA"));
        EXPECT_EQ(window.Button->text(), "Schliessen");
        EXPECT_EQ(changes.Count, 2);
    }
    {
        // While the engine is read from its window, only AutoLoad loads.
        QObject owner;
        TECLanguage engine(&owner);
        TButtonWindow window;
        TChangeCounter changes(engine);
        engine.ReadState([&] { engine.SetLanguage(deu); });
        EXPECT_EQ(window.Button->text(), Designed);
        EXPECT_EQ(changes.Count, 1);
        engine.ReadState([&] {
            engine.SetAutoLoad(true);
            engine.SetLanguage(fra);
        });
        EXPECT_EQ(window.Button->text(), "Fermer");
        engine.Loaded();
        engine.SetAutoLoad(false);
        engine.SetLanguage(deu);
        EXPECT_EQ(window.Button->text(), "Schliessen");
        EXPECT_EQ(changes.Count, 3);
    }
}

TEST(LanguageEngine, AutoLoadAndReadingTheLanguageLoadTheData)
{
    // With no code the data is English, from the file the build puts beside the program.
    {
        QObject owner;
        TECLanguage engine(&owner);
        engine.ReadState([&] { engine.SetAutoLoad(false); });
        EXPECT_FALSE(engine.FindFormRecord("FTestForm"));
        EXPECT_EQ(engine.GetLanguage(), "ENU");
        EXPECT_TRUE(engine.FindFormRecord("FTestForm"));
    }
    {
        QObject owner;
        TECLanguage engine(&owner);
        engine.ReadState([&] { engine.SetAutoLoad(true); });
        EXPECT_TRUE(engine.FindFormRecord("FTestForm"));
    }
    {
        // A client registering with an AutoLoad engine loads the data and is translated at once.
        QObject owner;
        TECLanguage engine(&owner);
        TButtonWindow window;
        window.Button->setText("designed");
        engine.SetAutoLoad(true);
        engine.RemoveClient(window.Client);
        EXPECT_FALSE(engine.FindFormRecord("FTestForm"));
        engine.AddClient(window.Client);
        EXPECT_TRUE(engine.FindFormRecord("FTestForm"));
        EXPECT_EQ(window.Button->text(), "Close");
    }
}

TEST(LanguageEngine, InnerDataComesFromTheProgramsResources)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.SetInner(true);
    engine.LoadLanguage("XYZ");
    EXPECT_FALSE(engine.FindFormRecord("FTestForm"));
    engine.LoadLanguage("enu"); // the resource name is in upper case
    EXPECT_TRUE(engine.FindFormRecord("FTestForm"));
    engine.LoadLanguage("XYZ");
    EXPECT_TRUE(engine.FindFormRecord("FTestForm"));
    EXPECT_TRUE(ShippedEnglishData().FindFormRecord("FNoMessages"));
}

TEST(LanguageEngine, ACodeNeverLeadsIntoAnotherFolder)
{
    // "<program>.x/../<name>.lrf" would name a file beside the program.
    TLanguageFiles files;
    const std::string program = FromQString(QCoreApplication::applicationFilePath());
    const std::string folder = program + ".x" + TLanguageFiles::Missing("");
    const std::string name = TLanguageFiles::Missing("LEAK");
    std::filesystem::create_directory(folder);
    TMemoryStream(WriteLanguageFile("LEAK", ButtonForms("Leaked")))
        .SaveToFile(ExtractFilePath(program) + name + ".lrf");
    const std::string code = "x" + TLanguageFiles::Missing("") + "/../" + name;
    ASSERT_TRUE(std::filesystem::exists(ChangeFileExt(program, "." + code + ".lrf")));

    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage(code);
    EXPECT_FALSE(engine.FindFormRecord("FTestForm"));
    std::filesystem::remove(ExtractFilePath(program) + name + ".lrf");
    std::filesystem::remove(folder);
}

} // namespace ECLanguageTestCases
