/*
 * Builds a window of nested widgets and checks how a form's language client writes translated
 * values into it, addressed by paths such as "LVList.Columns[1].Caption". An engine loads a
 * language file that the test writes first; the registered client then looks up the record with
 * its form's name and applies each entry, or serves the record's messages by index. TTestForm
 * supplies the widgets and flattens their visible state into a map, so one comparison shows both
 * what changed and what stayed. The path cases need no engine, since they call the client
 * directly. Where an engine is used, the order of building the form and loading the language
 * decides which of the two steps triggers the translation.
 */
#include "controls/ECFormLanguage.h"
#include "controls/ECEditor.h"
#include "controls/ECLanguage.h"
#include "controls/ECPropertyView.h"
#include "controls/ECStringGrid.h"

#include "LanguageTestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace ECFormLanguageTestCases {

// A control with a collection of items and sub-objects, published as the
// system's own controls publish them.
class TTestColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    using QObject::QObject;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }

private:
    QString FCaption;
};

// Gives the path walk each kind of property it has to handle: an indexed list of objects, a
// sub-object, a sub-object that is null, a writable string list and a string without a setter. The
// properties are found through Qt's meta-object data, so an entry in Q_PROPERTY decides what a
// path can name, not the C++ accessor alone.
class TTestListView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QObjectList Columns READ Columns)
    Q_PROPERTY(TTestColumn* Header READ Header)
    Q_PROPERTY(TTestColumn* Footer READ Footer)
    Q_PROPERTY(QStringList Notes READ Notes WRITE SetNotes)
    Q_PROPERTY(QString Fixed READ Fixed)
public:
    explicit TTestListView(QWidget* parent) : QWidget(parent), FHeader(new TTestColumn(this))
    {
        for (int i = 0; i < 3; ++i) {
            // The list view is the parent and deletes the columns; FColumns only refers to them.
            // The captions come out as "Column 0" to "Column 2", so index 3 is the first one out
            // of range.
            FColumns.append(new TTestColumn(this));
            static_cast<TTestColumn*>(FColumns.back())->SetCaption(QStringLiteral("Column %1").arg(i));
        }
        FHeader->SetCaption("Header");
    }
    // The list is returned by value, but it holds the same column pointers, so a caption set
    // through the copy changes the live column. That is why a property without WRITE can still
    // lead to a translated caption.
    QObjectList Columns() const { return FColumns; }
    TTestColumn* Header() const { return FHeader; }
    // A null sub-object: a path through it, "LVList.Footer.Caption", has to end without effect
    // instead of being followed.
    TTestColumn* Footer() const { return nullptr; }
    QStringList Notes() const { return FNotes; }
    void SetNotes(const QStringList& value) { FNotes = value; }
    // Readable but without a setter, so "LVList.Fixed" names an existing property that still
    // cannot be changed.
    QString Fixed() const { return "fixed"; }

private:
    QObjectList FColumns;
    TTestColumn* FHeader;
    QStringList FNotes{"note"};
};

namespace {

// A window of nested widgets, built as a form is read.
struct TTestForm {
    // Builds the whole tree first and finishes the client last. With an engine that already holds
    // a language, the form comes out of this constructor translated; without one it keeps the
    // texts given here.
    TTestForm()
    {
        Window.setObjectName("FTestForm");
        Window.setWindowTitle("Test form");
        Client = new TECFormLanguage(&Window);
        Client->setObjectName("FLTestForm");
        auto* layout = new QVBoxLayout(&Window);
        Title = new QLabel("Options of the score", &Window);
        Title->setObjectName("LTitle");
        // Bold and red are set so that their loss can be seen. The font entry has to replace the
        // font as a whole, and with a plain label the later checks for "no bold" and for the
        // default text colour would pass even if the old style had survived.
        QFont bold = Title->font();
        bold.setBold(true);
        bold.setPointSize(14);
        Title->setFont(bold);
        QPalette red = Title->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        Title->setPalette(red);
        layout->addWidget(Title);
        Pages = new QTabWidget(&Window);
        Pages->setObjectName("PCPages");
        // The page is created without a parent; addTab takes it over. Its caption lives in the tab
        // bar, not in the page widget, which is why Texts() reads both places.
        auto* page = new QWidget;
        page->setObjectName("TSGeneral");
        Pages->addTab(page, "General");
        layout->addWidget(Pages);
        auto* pageLayout = new QVBoxLayout(page);
        Group = new QGroupBox("Style", page);
        Group->setObjectName("GBOptions");
        pageLayout->addWidget(Group);
        auto* groupLayout = new QVBoxLayout(Group);
        Style = new QComboBox(Group);
        Style->setObjectName("CBStyle");
        Style->addItems({"Normal", "Bold", "Italic"});
        // A selection other than the first entry shows whether replacing the items keeps the
        // index. Three new items leave it at 1, while a single new item makes it invalid and it
        // becomes -1.
        Style->setCurrentIndex(1);
        groupLayout->addWidget(Style);
        Close = new QPushButton("Close", Group);
        Close->setObjectName("BBClose");
        groupLayout->addWidget(Close);
        Notes = new QPlainTextEdit("First line", page);
        Notes->setObjectName("MNotes");
        pageLayout->addWidget(Notes);
        List = new TTestListView(page);
        List->setObjectName("LVList");
        // An action is a QObject but not a widget, so it is found only if the search by name
        // covers more than child widgets.
        Play = new QAction("Play", &Window);
        Play->setObjectName("APlay");
        Grid = new TECStringGrid(page);
        Grid->setObjectName("SGNotes");
        Grid->SetColCount(2);
        // The column collections of the grid and the property view are reached through Columns(),
        // not through a list of QObject children as in TTestListView, so they exercise a separate
        // kind of indexed path.
        for (const char* caption : {"Note", "Length"}) Grid->Columns().Add()->SetCaption(caption);
        Grid->Columns().Items(0)->SetDropDownList({"C", "D"});
        View = new TECPropertyView(page);
        View->setObjectName("PVTracks");
        for (const char* caption : {"Track", "Channel"}) View->Columns().Add()->SetCaption(caption);
        View->Columns().Items(1)->SetHint("The channel");
        View->Columns().Items(1)->SetDropDownList({"1"});
        Files = new QTreeWidget(page);
        Files->setObjectName("TVFiles");
        Files->setHeaderLabels({"Name", "Size"});
        Plain = new QTreeWidget(page);
        Plain->setObjectName("TVPlain");
        // The header item exists even while the header is hidden and keeps Qt's default text "1".
        // Texts() reads that text to show that a caption meant for this column was not written.
        Plain->setHeaderHidden(true);
        Instrument = new TECEditor(page);
        Instrument->setObjectName("EInstrument");
        Instrument->SetDropDownList({"Piano"});
        // A form docked into the page: a window of its own with its own client.
        Docked = new QWidget(page);
        Docked->setObjectName("FDocked");
        DockedClient = new TECFormLanguage(Docked);
        DockedClient->SetExLanguage("ENU");
        Nested = new QLabel("Nested", Docked);
        Nested->setObjectName("LNested");
        // The casts give the braced list one element type; without them the three control classes
        // and QWidget would not deduce to a common initializer list.
        for (QWidget* w :
             {static_cast<QWidget*>(Grid), static_cast<QWidget*>(View), static_cast<QWidget*>(Instrument), Docked})
            pageLayout->addWidget(w);
        // Setting the language inside ReadState only records it, because the client counts as
        // being read. Translation waits for Loaded() below, which must come after the last widget
        // is named, or entries for later widgets would find nothing.
        Client->ReadState([this] {
            Client->SetLanguage("ENU");
            Client->SetExLanguage("ENU");
        });
        Client->Loaded();
    }

    // What a record can change, by name.
    std::map<std::string, QString> Texts() const
    {
        // The cast relies on the constructor above, which puts nothing but TTestColumn objects
        // into the list.
        auto column = [this](int i) { return static_cast<TTestColumn*>(List->Columns()[i])->Caption(); };
        // Some entries pack several facts into one string. "CBStyle" is three item texts, then
        // count and current index; itemText gives an empty string past the end, so a list holding
        // only "a" reads "a||@1/-1". "TSGeneral" adds the page's own window title after the tab
        // text, so "Allgemein/" proves the caption went to the tab alone. "APlay" adds the tool
        // tip, which Qt derives from the text until one is set, hence "Spielen/Spielen".
        return {
            {"Caption", Window.windowTitle()},
            {"LTitle", Title->text()},
            {"LTitle.Font",
             Title->font().family() + QString::number(Title->font().pointSize()) + (Title->font().bold() ? "b" : "")},
            {"TSGeneral", Pages->tabText(0) + "/" + Pages->widget(0)->windowTitle()},
            {"GBOptions", Group->title()},
            {"CBStyle",
             Style->itemText(0) + "|" + Style->itemText(1) + "|" + Style->itemText(2) + "@" +
                 QString::number(Style->count()) + "/" + QString::number(Style->currentIndex())},
            {"BBClose", Close->text()},
            {"BBClose.Hint", Close->toolTip() + "/" + Close->statusTip()},
            {"MNotes", Notes->toPlainText()},
            {"APlay", Play->text() + "/" + Play->toolTip()},
            {"Column0", column(0)},
            {"Column1", column(1)},
            {"Column2", column(2)},
            {"Header", List->Header()->Caption()},
            {"Notes", List->Notes().join("|")},
            {"Grid1", ToQString(Grid->Columns().Items(1)->Caption())},
            {"GridList", ToQStringList(Grid->Columns().Items(0)->DropDownList()).join("|")},
            {"View1", ToQString(View->Columns().Items(1)->Caption() + "/" + View->Columns().Items(1)->Hint())},
            {"ViewList", ToQStringList(View->Columns().Items(1)->DropDownList()).join("|")},
            {"EditorList", ToQStringList(Instrument->DropDownList()).join("|")},
            {"Files", Files->headerItem()->text(0) + "|" + Files->headerItem()->text(1)},
            {"Plain", Plain->headerItem()->text(0)},
            {"Nested", Nested->text()},
        };
    }

    // Held by value and declared as the root of the tree: destroying it deletes the widgets
    // parented below it, so the pointers that follow must not be used beyond the life of the form.
    QWidget Window;
    TECFormLanguage* Client;
    QLabel* Title;
    QTabWidget* Pages;
    QGroupBox* Group;
    QComboBox* Style;
    QPushButton* Close;
    QPlainTextEdit* Notes;
    TTestListView* List;
    QAction* Play;
    TECStringGrid* Grid;
    TECPropertyView* View;
    QTreeWidget* Files;
    QTreeWidget* Plain;
    TECEditor* Instrument;
    QWidget* Docked;
    TECFormLanguage* DockedClient;
    QLabel* Nested;
};

using TLines = std::vector<std::string>;

// The German data shared by several tests. It holds two messages where the English fixture has
// three, and an entry for LNested although that label belongs to the docked form; both are
// deliberate gaps that the tests rely on. The second record has a name no window here carries, so
// it is reached only through SetFormName.
std::vector<TLanguageForm> GermanForms()
{
    // The accented letters are single bytes of the language's code page, not UTF-8; the client
    // converts them. The literals are split after "\xDF" because a following "e" is itself a hex
    // digit and would be read as part of the escape.
    return {
        {"FTestForm",
         {{"Caption", std::string("Testformular")},
          {"LTitle.Caption", std::string("Optionen der Partitur")},
          {"LTitle.Font", TLanguageFont{"Arial", 204, 10}},
          {"TSGeneral.Caption", std::string("Allgemein")},
          {"GBOptions.Caption", std::string("Stil")},
          {"CBStyle.Items", TLines{"Normal", "Fett", "Kursiv"}},
          {"BBClose.Caption",
           std::string("Schlie\xDF"
                       "en")},
          {"BBClose.Hint",
           std::string("Schlie\xDF"
                       "t|Schlie\xDF"
                       "t das Fenster")},
          {"MNotes.Lines", TLines{"Erste Zeile", "Zweite Zeile"}},
          {"APlay.Caption", std::string("Spielen")},
          {"LVList.Columns[1].Caption", std::string("Spalte 1")},
          {"SGNotes.Columns[1].Caption", std::string("L\xE4nge")},
          {"PVTracks.Columns[1].Hint", std::string("Der Kanal")},
          {"TVFiles.Columns[1].Caption",
           std::string("Gr\xF6\xDF"
                       "e")},
          {"EInstrument.DropDownList", TLines{"Klavier", "Orgel"}},
          {"LNested.Caption", std::string("Verschachtelt")}},
         {"\xC4nderungen speichern?", "Die Datei kann nicht gelesen werden."}},
        {"FFileEditor", {{"BBClose.Caption", std::string("Editor")}}, {}},
    };
}

} // namespace

TEST(FormLanguage, TranslatesNestedWidgetsListsAndFontsByPath)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", GermanForms());
    // The form is built while the engine holds no data, so it starts with its designed texts.
    // LoadLanguage then has to reach the client that is already registered and translate it.
    QObject owner;
    TECLanguage engine(&owner);
    TTestForm form;
    form.Window.resize(360, 620);
    engine.LoadLanguage(deu);

    // Lists the complete snapshot, not just the translated entries. Values such as "Column 0",
    // "C|D" and "Nested" must come through unchanged, so an entry applied to a neighbouring column
    // or to the docked form fails the comparison.
    std::map<std::string, QString> expected = {
        {"Caption", "Testformular"},
        {"LTitle", "Optionen der Partitur"},
        {"LTitle.Font", "Arial10"},
        {"TSGeneral", "Allgemein/"},
        {"GBOptions", "Stil"},
        {"CBStyle", "Normal|Fett|Kursiv@3/1"},
        {"BBClose",
         QString::fromUtf8("Schlie\xC3\x9F"
                           "en")},
        {"BBClose.Hint", QString::fromUtf8("Schlie\xC3\x9Ft/Schlie\xC3\x9Ft das Fenster")},
        {"MNotes", "Erste Zeile\nZweite Zeile"},
        {"APlay", "Spielen/Spielen"},
        {"Column0", "Column 0"},
        {"Column1", "Spalte 1"},
        {"Column2", "Column 2"},
        {"Header", "Header"},
        {"Notes", "note"},
        {"Grid1", QString::fromUtf8("L\xC3\xA4nge")},
        {"GridList", "C|D"},
        {"View1", "Channel/Der Kanal"},
        {"ViewList", "1"},
        {"EditorList", "Klavier|Orgel"},
        {"Files",
         QString::fromUtf8("Name|Gr\xC3\xB6\xC3\x9F"
                           "e")},
        {"Plain", "1"},       // a list without a header shows none
        {"Nested", "Nested"}, // the docked form's record is its own
    };
    EXPECT_EQ(form.Texts(), expected);
    // The font is a new font: no bold, the window text colour instead of red.
    EXPECT_EQ(form.Title->palette().color(QPalette::WindowText),
              QApplication::palette(form.Title).color(QPalette::WindowText));

    // Saving an image does not create missing folders, so the folder has to exist before the grab
    // is written.
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/controls");
    EXPECT_TRUE(form.Window.grab().save(CV_TEST_OUTPUT_DIR "/controls/translated-form.png"));
}

TEST(FormLanguage, PathsReachOnlyWhatTheirSegmentsName)
{
    // Each case is one path and value with the single snapshot key it may change. The first group
    // shows what the walk tolerates: any letter case, "Text" for "Caption", surplus segments and
    // an index on a plain property. The text "Ab\0cd" is given with its length 5, since the string
    // would otherwise end at the zero before the client saw it; the client is to cut it to "Ab".
    // "GBOptions.BBClose.Caption" fails although the button sits in that group: components are
    // named directly from the form, not through their parents.
    struct TCase {
        const char* Path;
        TLanguageValue Value;
        const char* Changed; // nullptr: nothing changes
        QString Text;
    } cases[] = {
        {"Caption", std::string("Titel"), "Caption", "Titel"},
        {"BBClose.Caption", std::string("Zu"), "BBClose", "Zu"},
        {"bbclose.CAPTION", std::string("Zu"), "BBClose", "Zu"},
        {"BBClose.Text", std::string("Zu"), "BBClose", "Zu"},
        {"BBClose.Caption.Rest.Ignored", std::string("Zu"), "BBClose", "Zu"},
        {"BBClose.Caption[7]", std::string("Zu"), "BBClose", "Zu"},
        {"BBClose.Caption", std::string("Ab\0cd", 5), "BBClose", "Ab"},
        {"BBClose.Hint", std::string("Kurz"), "BBClose.Hint", "Kurz/Kurz"},
        {"APlay.Hint", std::string("Kurz|Lang"), "APlay", "Play/Kurz"},
        {"GBOptions.Caption", std::string("Stil"), "GBOptions", "Stil"},
        {"tsgeneral.caption", std::string("Seite"), "TSGeneral", "Seite/"},
        {"CBStyle.Items", TLines{"a", "b"}, "CBStyle", "a|b|@2/1"},
        {"CBStyle.Items", TLines{"a"}, "CBStyle", "a||@1/-1"},
        {"LVList.Columns[2].Caption", std::string("Drei"), "Column2", "Drei"},
        {"LVList.Header.Caption", std::string("Kopf"), "Header", "Kopf"},
        {"LVList.Notes", TLines{"x", "y"}, "Notes", "x|y"},
        {"MNotes.Lines", TLines{}, "MNotes", ""},
        {"SGNotes.Columns[1].Caption", std::string("Dauer"), "Grid1", "Dauer"},
        {"SGNotes.Columns[0].DropDownList", TLines{"Do", "Re"}, "GridList", "Do|Re"},
        {"PVTracks.Columns[1].Caption", std::string("Kanal"), "View1", "Kanal/The channel"},
        {"PVTracks.Columns[1].Hint", std::string("Der Kanal"), "View1", "Channel/Der Kanal"},
        {"PVTracks.Columns[1].DropDownList", TLines{"1", "2"}, "ViewList", "1|2"},
        {"EInstrument.DropDownList", TLines{"Klavier", "Orgel"}, "EditorList", "Klavier|Orgel"},
        {"TVFiles.Columns[1].Caption",
         std::string("Gr\xF6\xDF"
                     "e"),
         "Files", "Name|Gr\u00f6\u00dfe"},
        {"tvfiles.columns[0].caption", std::string("Datei"), "Files", "Datei|Size"},
        // values that do not fit their property
        {"CBStyle.Items", std::string("a"), nullptr, ""},
        {"BBClose.Caption", TLines{"a"}, nullptr, ""},
        {"LTitle.Font", std::string("Arial"), nullptr, ""},
        {"LTitle.Caption", TLanguageFont{"Arial", 0, 9}, nullptr, ""},
        // walks that end without effect
        {"", std::string("x"), nullptr, ""},
        {"BBClose", std::string("x"), nullptr, ""},
        {"Missing.Caption", std::string("x"), nullptr, ""},
        {"GBOptions.BBClose.Caption", std::string("x"), nullptr, ""},
        {"BBClose.Enabled", std::string("x"), nullptr, ""},
        {"LVList.Fixed", std::string("x"), nullptr, ""},
        {"LVList.Footer.Caption", std::string("x"), nullptr, ""},
        {"LVList.Columns.Caption", std::string("x"), nullptr, ""},
        {"LVList.Columns[3].Caption", std::string("x"), nullptr, ""},
        {"LVList.Columns[-1].Caption", std::string("x"), nullptr, ""},
        {"LVList.Columns[x].Caption", std::string("x"), nullptr, ""},
        {"LVList.Columns[].Caption", std::string("x"), nullptr, ""},
        {"SGNotes.Columns[2].Caption", std::string("x"), nullptr, ""},
        {"TVFiles.Columns[2].Caption", std::string("x"), nullptr, ""},
        {"TVFiles.Columns[0].Hint", std::string("x"), nullptr, ""},
        {"TVFiles.Columns.Caption", std::string("x"), nullptr, ""},
        {"TVPlain.Columns[0].Caption", std::string("x"), nullptr, ""}, // no header shows it
        {"LNested.Caption", std::string("x"), nullptr, ""},            // a docked form translates itself
    };
    for (const TCase& c : cases) {
        // A fresh form for each case keeps an earlier change from hiding or imitating a later one.
        // No engine exists here, so the form holds its designed texts.
        TTestForm form;
        std::map<std::string, QString> expected = form.Texts();
        // Only one key is replaced, so the final comparison also proves that nothing else moved. A
        // misspelt key would be added to the map and make the comparison fail.
        if (c.Changed) expected[c.Changed] = c.Text;
        // The check reports exactly the entries that change nothing.
        const std::map<std::string, QString> before = form.Texts();
        // Runs before ApplyValue on the same form, so the prediction is compared with what really
        // happens next: an empty result must go with a successful write, and a reported entry with
        // a refused one.
        const std::vector<std::string> unreached = form.Client->UnreachedEntries({{c.Path, c.Value}});
        EXPECT_EQ(unreached.empty(), c.Changed != nullptr) << c.Path;
        EXPECT_EQ(form.Texts(), before) << c.Path; // checking writes nothing
        EXPECT_EQ(form.Client->ApplyValue(c.Path, c.Value), c.Changed != nullptr) << c.Path;
        EXPECT_EQ(form.Texts(), expected) << c.Path;
    }
    // The docked form's own client reaches its label.
    TTestForm form;
    // The same path that has no effect from the outer form's client works here, because the search
    // starts at the form the client belongs to.
    EXPECT_TRUE(form.DockedClient->ApplyValue("LNested.Caption", std::string("Innen")));
    EXPECT_EQ(form.Nested->text(), "Innen");
}

TEST(FormLanguage, LanguageFormNameAndLoadingDecideWhatIsTranslated)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", GermanForms());
    QObject owner;
    TECLanguage engine(&owner);
    // The language is loaded before any form exists, the reverse of the first test, so the
    // translation must now come from the form's own Loaded() call.
    engine.LoadLanguage(deu);

    TTestForm form; // translated when complete
    EXPECT_EQ(form.Close->text(),
              QString::fromUtf8("Schlie\xC3\x9F"
                                "en"));

    TButtonWindow editor("FEditorWindow");
    // No record is called "FEditorWindow". The form name replaces the window's own name in the
    // lookup, and Translate() applies the record found under it.
    editor.Client->SetFormName("FFileEditor");
    editor.Client->Translate();
    EXPECT_EQ(editor.Button->text(), "Editor");

    // The English text is put back so that a translation would show; an unchanged "Close" then
    // means that none took place.
    form.Close->setText("Close");
    form.Client->SetExLanguage("DEU"); // stores only
    EXPECT_EQ(form.Client->Language(), "DEU");
    EXPECT_EQ(form.Close->text(), "Close");
    // An empty language switches translation off for this client, even when Translate() is called
    // directly and the engine still holds German data.
    form.Client->SetLanguage("");
    form.Client->Translate();
    EXPECT_EQ(form.Close->text(), "Close");
    // The button turns German although the code is "ENU": the client's code only triggers the
    // translation, while the texts come from whatever the engine has loaded.
    form.Client->SetLanguage("ENU"); // a new code outside reading translates
    EXPECT_EQ(form.Close->text(),
              QString::fromUtf8("Schlie\xC3\x9F"
                                "en"));

    TTestForm reading;
    // The constructor has already translated this form, so the text is reset before the reading
    // state is entered again.
    reading.Close->setText("Close");
    reading.Client->ReadState([&] { reading.Client->SetLanguage("DEU"); });
    EXPECT_EQ(reading.Close->text(), "Close");
    // Ends the reading and carries out the translation that SetLanguage held back.
    reading.Client->Loaded();
    EXPECT_EQ(reading.Close->text(),
              QString::fromUtf8("Schlie\xC3\x9F"
                                "en"));
}

TEST(FormLanguage, MessagesComeFromTheLoadedLanguageElseFromTheShippedEnglish)
{
    TLanguageFiles files;
    const std::string deu = files.Write("DEU", GermanForms());
    // The three windows exist before the engine does, so their messages must be available without
    // one.
    TButtonWindow window; // English fixture: three messages
    TButtonWindow none("FNoMessages");
    TButtonWindow unknown("FUnknown");

    const std::string english0 = "Save the changes?";
    EXPECT_EQ(window.Client->GetMessage(0), english0); // no engine
    // Held by a pointer so that the engine can be destroyed while the windows live on.
    auto engine = std::make_unique<TECLanguage>(nullptr);
    EXPECT_EQ(window.Client->GetMessage(1), "The file \"%s\" cannot be read."); // nothing loaded
    engine->LoadLanguage(deu);

    // Indices 0 and 1 are in the German record. Index 2 lies past its two messages and falls back
    // to English, while 3 and -1 exist in neither and give an empty string, as does a form without
    // messages.
    struct TCase {
        TButtonWindow* Window;
        int Index;
        std::string Text;
    } cases[] = {
        {&window, 0, "\xC3\x84nderungen speichern?"}, // converted to UTF-8
        {&window, 1, "Die Datei kann nicht gelesen werden."},
        {&window, 2, "Replace the existing file?"}, // missing from the German record
        {&window, 3, ""},
        {&window, -1, ""},
        {&none, 0, ""},
        {&unknown, 0, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Window->Client->GetMessage(c.Index), c.Text) << c.Index;

    window.Client->SetLanguage(""); // no longer translated, still served
    EXPECT_EQ(window.Client->GetMessage(1), "Die Datei kann nicht gelesen werden.");
    // With the engine gone the client must not hold on to German data: message 0 is the English
    // text again, as it was before the engine existed.
    engine.reset();
    EXPECT_EQ(window.Client->GetMessage(0), english0);
}

} // namespace ECFormLanguageTestCases

#include "ECFormLanguageTest.moc"
