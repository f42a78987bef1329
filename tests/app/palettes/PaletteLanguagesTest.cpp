// The tool palettes in the interface language: each palette's record reaches
// its title and button hints, floating or docked, and a change of language
// switches an open palette.
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/ECPageControl.h"
#include "controls/ECPropertyView.h"
#include "controls/SpeedButton.h"
#include "dialogs/ModifyPopups.h"
#include "palettes/ChooseDrum.h"
#include "palettes/ChooseTembr.h"
#include "palettes/DesignChoosers.h"
#include "palettes/Modify.h"
#include "palettes/NoteChoosers.h"
#include "palettes/SymbolPopups.h"
#include "palettes/Terms.h"
#include "palettes/UserFrame.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <memory>

#include <optional>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace PaletteLanguagesTestCases {

namespace {

// Reads back what a palette really displays and holds it against the language record of its form.
// A test switches the language through Main, docks or floats palettes, and then asks
// ExpectRecordShown, which finds the record, checks that its entries reach controls and compares
// the texts through Shown. Shown in turn relies on Panel, because the controls move between two
// parents. Both sides of that comparison depend on the current global language, so the switch has
// to come before the check, and the tests add fixed literals as an independent measure.
class PaletteLanguages : public TPaletteFixture {
protected:
    // The palette's client panel, wherever it is docked.
    QWidget* Panel(TFProgramModule::TPalette P)
    {
        // Docking moves "PClient" from the floating form to the tool sheet, so both possible
        // parents are tried. Only direct children count, which keeps a deeper widget of the same
        // name from being taken for the panel.
        for (QWidget* holder : {static_cast<QWidget*>(Main->Palettes[P]), static_cast<QWidget*>(Main->ToolSheets[P])})
            if (QWidget* panel = holder->findChild<QWidget*>("PClient", Qt::FindDirectChildrenOnly)) return panel;
        // Reached when neither parent holds the panel; Shown then reports the control as missing
        // instead of dereferencing null.
        return nullptr;
    }
    // What the palette shows for an entry: its title, or a control's tool tip.
    std::string Shown(TFProgramModule::TPalette P, const std::string& Path)
    {
        // The title is read from the form itself, not from the panel, so it can be checked while
        // the palette is docked too.
        if (Path == "Caption") return Main->Palettes[P]->windowTitle().toStdString();
        // A path is a control name and a property: "CBDot.Hint" splits at 5 into "CBDot" and
        // "Hint". Without a dot, find gives npos, so the first substr takes the whole path, and
        // npos + 1 wraps to 0, so the second does as well.
        const size_t dot = Path.find('.');
        QWidget* panel = Panel(P);
        QWidget* control = panel ? panel->findChild<QWidget*>(QString::fromStdString(Path.substr(0, dot))) : nullptr;
        // Returned as text so that a failed comparison names the control that was not found.
        if (!control) return "(no " + Path.substr(0, dot) + ")";
        // Anything but "Hint" is read through the Qt property "text", which works for buttons,
        // labels and the like without a cast. A widget lacking that property yields an empty
        // string.
        return Path.substr(dot + 1) == "Hint" ? control->toolTip().toStdString()
                                              : control->property("text").toString().toStdString();
    }
    // Every entry of the palette's record reaches a control and shows there.
    void ExpectRecordShown(TFProgramModule::TPalette P, const char* Where)
    {
        // The slot is dereferenced unchecked, so the palette must exist before this is called.
        TFPalette& palette = *Main->Palettes[P];
        // The lookup key is the object name of the form, and the record comes from the language
        // set last. Renaming a form without its record makes the assertion below fail.
        const std::optional<TLanguageRecord> record =
            GlobalLanguage()->FindFormRecord(palette.objectName().toStdString());
        // A failed ASSERT leaves only this helper; the calling loop goes on with its next step.
        ASSERT_TRUE(record.has_value()) << palette.objectName().toStdString();
        const std::vector<TLanguageEntry> entries = record->Entries();
        // With an empty record the two checks below would pass without having compared anything.
        EXPECT_FALSE(entries.empty()) << palette.objectName().toStdString();
        // Catches entries whose path leads to no control, for example after a control has been
        // renamed.
        EXPECT_TRUE(palette.Language()->UnreachedEntries(entries).empty())
            << palette.objectName().toStdString() << " " << Where;
        for (const TLanguageEntry& entry : entries) {
            // The record keeps its text in the code page of the language while Shown returns
            // UTF-8, so Cyrillic or accented text would not match without the conversion. std::get
            // throws if an entry holds something other than a string.
            const std::string text =
                Text::CodePageToUtf8(std::get<std::string>(entry.Value), GlobalLanguage()->CodePage());
            EXPECT_EQ(Shown(P, entry.Path), text)
                << palette.objectName().toStdString() << "." << entry.Path << " " << Where;
        }
    }
};

// Each language is checked in two ways: the full records against the controls, then four literals
// that do not come from the records. The second part would notice a wrong record that the first
// part, reading the same record, would accept.
TEST_F(PaletteLanguages, EveryPaletteShowsTheChosenLanguageDockedOrFloating)
{
    // ENU stands last, so the loop ends with the interface back in English.
    const struct {
        const char* Code;
        const char* NotesTitle;
        const char* Dot;      // the Notes palette's dot button
        const char* Stem;     // the Modify palette's stem-up button
        const char* Realtime; // the Recording palette's realtime button
    } cases[] = {
        {"DEU", "Noten", "Punkt <U>", "Hals nach oben", "Echtzeit <E>"},
        {"RUS", "\u041d\u043e\u0442\u044b", "\u0422\u043e\u0447\u043a\u0430 <U>",
         "\u0428\u0442\u0438\u043b\u044c \u0432\u0432\u0435\u0440\u0445",
         "\u0420\u0435\u0430\u043b\u044c\u043d\u043e\u0435 \u0432\u0440\u0435\u043c\u044f <E>"},
        {"FRA", "Notes", "Point <U>", "Hampe vers le haut", "Temps r\u00e9el <E>"},
        {"ITA", "Note", "Punto <U>", "Gambo in su", "Tempo reale <E>"},
        {"UKR", "\u041d\u043e\u0442\u0438", "\u041a\u0440\u0430\u043f\u043a\u0430 <U>",
         "\u0428\u0442\u0438\u043b\u044c \u0432\u0433\u043e\u0440\u0443",
         "\u0420\u0435\u0430\u043b\u044c\u043d\u0438\u0439 \u0447\u0430\u0441 <E>"},
        {"ENU", "Notes", "Dot <U>", "Stem up", "Realtime <E>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        // Without this stop, a switch that did not happen could still pass the record checks,
        // since they compare with whatever language is current.
        ASSERT_EQ(Main->InterfaceLanguage(), c.Code);
        for (int p = 0; p < TFProgramModule::tpCount; ++p) {
            const auto palette = static_cast<TFProgramModule::TPalette>(p);
            // The initial state is remembered and put back at the end of the pass, so the next
            // language starts from the same layout.
            const bool wasAttached = Main->Attached(palette);
            // Both states are forced in turn, since the controls have a different parent in each
            // and the language has to reach them in either place.
            Main->SetAttached(palette, true);
            ExpectRecordShown(palette, "docked");
            Main->SetAttached(palette, false);
            ExpectRecordShown(palette, "floating");
            Main->SetAttached(palette, wasAttached);
        }
        EXPECT_EQ(Main->Notes()->windowTitle().toStdString(), c.NotesTitle);
        EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBDot.Hint"), c.Dot);
        EXPECT_EQ(Shown(TFProgramModule::tpModify, "CBLineUp.Hint"), c.Stem);
        EXPECT_EQ(Shown(TFProgramModule::tpRecording, "CBRealTime.Hint"), c.Realtime);
    }
}

// A hint the Notes palette builds from its state follows a change of language.
TEST_F(PaletteLanguages, TheRepeatHintsFollowTheLanguage)
{
    // The hint counts from one more than the position: position 1 is shown as "(2)".
    Main->Notes()->UDRepeatBar->SetPosition(1);
    // Called by hand only here. After the language switches below there is no such call, so the
    // switch itself has to rebuild the hint and keep its number.
    Main->Notes()->UpdateRepeatHints();
    EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBRepeatBar.Hint"), "Repeat bar (2)");
    Main->SetInterfaceLanguage("DEU");
    EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBRepeatBar.Hint"), "Takt wiederholen (2)");
    // rfind with start 0 can match only at the beginning, so 0 means "starts with". The number
    // after the slash is left open.
    EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBRepeatNote.Hint").rfind("Noten wiederholen (1/", 0), 0u);
    Main->SetInterfaceLanguage("UKR");
    EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBRepeatBar.Hint"),
              "\u041f\u043e\u0432\u0442\u043e\u0440 \u0442\u0430\u043a\u0442\u0443 (2)");
    Main->SetInterfaceLanguage("ENU");
    EXPECT_EQ(Shown(TFProgramModule::tpNotes, "CBRepeatBar.Hint"), "Repeat bar (2)");
}

// The palettes' popups open in the chosen language, every entry of their
// records reaching a control, and follow a change of language while open.
TEST_F(PaletteLanguages, ThePopupsShowTheChosenLanguage)
{
    // The list of all terms is built from the terms palette, so the last maker needs this pointer;
    // the cast relies on that slot holding a TFTerms.
    auto* terms = static_cast<TFTerms*>(Main->Palettes[TFProgramModule::tpTerms]);
    // Makers instead of finished popups: each popup is created anew after the switch, which tests
    // that construction alone picks up the language. A new popup class has to be added here to be
    // covered.
    const std::vector<std::function<TFChooserPopup*()>> makers = {[] { return new TFChooseClef; },
                                                                  [] { return new TFChooseTone; },
                                                                  [] { return new TFChooseAccolade; },
                                                                  [] { return new TFDuration; },
                                                                  [] { return new TFChooseSize; },
                                                                  [] { return new TFChooseTempo; },
                                                                  [] { return new TFChooseVorschlag; },
                                                                  [] { return new TFMicrotone; },
                                                                  [] { return new TFBracketStyles; },
                                                                  [] { return new TFHeadStyles; },
                                                                  [] { return new TFLineStyles; },
                                                                  [] { return new TFBrushStyles; },
                                                                  [] { return new TFLineWidth; },
                                                                  [] { return new TFPointStyles; },
                                                                  [] { return new TFTextRotate; },
                                                                  [] { return new TFChoosePageNumber; },
                                                                  [] { return new TFChoosePageDate; },
                                                                  [] { return new TFRehearsalMark; },
                                                                  [] { return new TFNumber; },
                                                                  [] { return new TFColors; },
                                                                  [] { return new TFChooseDrum; },
                                                                  [] { return new TFUserFrame; },
                                                                  [terms] { return new TFAllTerms(terms); }};
    const struct {
        const char* Code;
        const char* GraceTitle;
        const char* Before; // the grace-note popup's radio button
        const char* Other;  // the colours popup's button
    } cases[] = {{"DEU", "Vorschlag", "Vorher", "Weitere Farben"},
                 {"RUS", "\u0424\u043e\u0440\u0448\u043b\u0430\u0433", "\u041f\u0435\u0440\u0435\u0434",
                  "\u0414\u0440\u0443\u0433\u0438\u0435 \u0446\u0432\u0435\u0442\u0430"},
                 {"ENU", "Grace notes", "Before", "Other colors"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        for (const auto& make : makers) {
            // Owned by the loop pass, so one popup is gone before the next is made.
            std::unique_ptr<TFChooserPopup> popup(make());
            const std::string name = popup->objectName().toStdString();
            const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord(name);
            ASSERT_TRUE(record.has_value()) << name;
            ASSERT_NE(popup->Language(), nullptr) << name;
            // Here it is enough that the entries reach a control; of the texts, only the title is
            // compared below, and only if the record has a "Caption" entry.
            EXPECT_TRUE(popup->Language()->UnreachedEntries(record->Entries()).empty()) << name;
            for (const TLanguageEntry& entry : record->Entries())
                if (entry.Path == "Caption")
                    EXPECT_EQ(popup->windowTitle().toStdString(),
                              Text::CodePageToUtf8(std::get<std::string>(entry.Value), GlobalLanguage()->CodePage()))
                        << name;
        }
        // Literal samples from two popups, independent of the records used above.
        TFChooseVorschlag grace;
        EXPECT_EQ(grace.windowTitle().toStdString(), c.GraceTitle);
        EXPECT_EQ(grace.RBBefore->text().toStdString(), c.Before);
        TFColors colours;
        EXPECT_EQ(colours.CBOther->text().toStdString(), c.Other);
    }
    // An open popup follows the change.
    TFChooseVorschlag open;
    // The popup was made while English was current, the last case of the loop. It is not rebuilt,
    // so "Vorher" can only come from the switch reaching an existing popup.
    Main->SetInterfaceLanguage("DEU");
    EXPECT_EQ(open.RBBefore->text().toStdString(), "Vorher");
    Main->SetInterfaceLanguage("ENU");
    EXPECT_EQ(open.RBBefore->text().toStdString(), "Before");
}

// The Modify palette's beaming and alignment pop-ups and the page-count dialog
// of its page break stand in the chosen language, every entry reaching a control.
TEST_F(PaletteLanguages, TheModifyPopupsShowTheChosenLanguage)
{
    auto* modify = static_cast<TFModify*>(Main->Palettes[TFProgramModule::tpModify]);
    // The blanks around the spacing titles belong to the expected text and are compared too.
    const struct {
        const char* Code;
        const char* Beaming;   // the beaming pop-up's title
        const char* Spacing;   // the alignment pop-up's group
        const char* PageCount; // the page-count dialog's label
    } cases[] = {
        {"DEU", "Balkensetzung", " Notenabstand ", "Seitenanzahl"},
        {"FRA", "Style de ligature", " Espacement des notes ", "Nombre de pages"},
        {"UKR", "\u0413\u0440\u0443\u043f\u0443\u0432\u0430\u043d\u043d\u044f \u043d\u043e\u0442",
         " \u0412\u0456\u0434\u0441\u0442\u0430\u043d\u044c \u043c\u0456\u0436 \u043d\u043e\u0442\u0430\u043c\u0438 ",
         "\u041a\u0456\u043b\u044c\u043a\u0456\u0441\u0442\u044c \u0441\u0442\u043e\u0440\u0456\u043d\u043e\u043a"},
        {"ENU", "Beaming note style", " Note spacing ", "Page count"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        // Every entry of the window's record reaches a control.
        auto reached = [&](QWidget* Window, TECFormLanguage* Language) {
            // The window and its language object are passed separately because the object is a
            // member of each concrete class, not reached through QWidget.
            const std::string name = Window->objectName().toStdString();
            const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord(name);
            // Inside the lambda a failed ASSERT returns from the lambda alone; the remaining
            // windows are still checked.
            ASSERT_TRUE(record.has_value()) << name;
            ASSERT_NE(Language, nullptr) << name;
            EXPECT_TRUE(Language->UnreachedEntries(record->Entries()).empty()) << name;
        };
        // The cast gives null if the pop-up is of another class, and the assertion then ends the
        // test before the members are used.
        auto* beaming = dynamic_cast<TFBarUnion*>(modify->ShowBarUnion());
        ASSERT_NE(beaming, nullptr);
        EXPECT_EQ(beaming->windowTitle().toStdString(), c.Beaming);
        reached(beaming, beaming->FLanguage);
        // Closed before the next one is opened, and the pointer is not used after this.
        beaming->close();
        auto* alignment = dynamic_cast<TFAlignMeasure*>(modify->ShowAlignMeasure());
        ASSERT_NE(alignment, nullptr);
        EXPECT_EQ(alignment->GBNoteInterval->title().toStdString(), c.Spacing);
        reached(alignment, alignment->FLanguage);
        alignment->close();
        // Made directly on the stack, not through the palette, and never shown; its label must be
        // translated by construction.
        TFPageCount pages;
        EXPECT_EQ(pages.LCount->text().toStdString(), c.PageCount);
        reached(&pages, pages.FLanguage);
    }
}

// The radio groups of the page-number and rehearsal-mark popups and the drum
// popup's extra button, standard or auto, follow a change of language while open.
TEST_F(PaletteLanguages, ThePopupsRadioItemsAndDrumHintsFollowTheLanguage)
{
    // The popups are created in German, so the first case checks the texts from creation and the
    // later ones check the switch on the same objects.
    Main->SetInterfaceLanguage("DEU");
    TFChoosePageNumber number;
    TFRehearsalMark mark;
    TFChooseDrum standard, automatic;
    // The two flags are set before BuildButtons, so the buttons are built with them in place; one
    // popup shows the standard button and the other the auto button.
    standard.Standard = true;
    automatic.Auto = true;
    standard.BuildButtons();
    automatic.BuildButtons();
    // Looks the radio button up by object name and returns a text such as "(no RBKind1)" if there
    // is none, so a mismatch tells which one is missing.
    auto radio = [](const QWidget& Popup, const char* Name) {
        const auto* b = Popup.findChild<QRadioButton*>(Name);
        return b ? b->text().toStdString() : std::string("(no ") + Name + ")";
    };
    const struct {
        const char* Code;
        const char* Vertical; // the page-number popup's group
        const char* Top;
        const char* Digits; // the rehearsal-mark popup's kind
        const char* Circle;
        const char *Standard, *Auto;
    } cases[] = {{"DEU", " Senkrecht ", "Oben", "Ziffern", "Kreis", "Standard", "Automatisch"},
                 {"UKR", " \u041f\u043e \u0432\u0435\u0440\u0442\u0438\u043a\u0430\u043b\u0456 ",
                  "\u0423\u0433\u043e\u0440\u0456", "\u0426\u0438\u0444\u0440\u0438", "\u041a\u043e\u043b\u043e",
                  "\u0421\u0442\u0430\u043d\u0434\u0430\u0440\u0442\u043d\u0438\u0439", "\u0410\u0432\u0442\u043e"},
                 {"ITA", " Verticale ", "Alto", "Cifre", "Cerchio", "Standard", "Automatico"},
                 {"ENU", " Vertical alignment ", "Top", "Digits", "Circle", "Standard", "Auto"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        EXPECT_EQ(number.RGVertical->title().toStdString(), c.Vertical);
        EXPECT_EQ(radio(number, "RBVertical1"), c.Top);
        EXPECT_EQ(radio(mark, "RBKind1"), c.Digits);
        EXPECT_EQ(radio(mark, "RBBorder2"), c.Circle);
        // The button is asked for again in each language instead of being kept in a pointer, so
        // the test also holds if a switch replaces it.
        ASSERT_NE(standard.ExtraButton(), nullptr);
        ASSERT_NE(automatic.ExtraButton(), nullptr);
        EXPECT_EQ(standard.ExtraButton()->toolTip().toStdString(), c.Standard);
        EXPECT_EQ(automatic.ExtraButton()->toolTip().toStdString(), c.Auto);
    }
    // The items keep their order: the checked one still means the same value.
    number.SetAlignment(2 + 4 * 1);
    // The alignment was set to 2 + 4 * 1 = 6 under English. Translating the items must not clear
    // or move the check mark, so the same 6 has to come back under Russian.
    Main->SetInterfaceLanguage("RUS");
    EXPECT_EQ(number.GetAlignment(), 2 + 4 * 1);
    // Russian is not among the cases above, so this also shows that the items were really
    // translated and not merely left alone.
    EXPECT_EQ(radio(number, "RBHorizontal2"), "\u0421\u043f\u0440\u0430\u0432\u0430");
    Main->SetInterfaceLanguage("ENU");
}

// The instrument dialog: its title, buttons and the General MIDI families.
TEST_F(PaletteLanguages, TheInstrumentDialogShowsTheChosenLanguage)
{
    const struct {
        const char* Code;
        const char* Title;
        const char* Test;
        const char* Strings; // the sixth family
    } cases[] = {{"DEU", "MIDI-Instrumente", "Probeh\u00f6ren", "Streicher"},
                 {"UKR", "\u0406\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442\u0438 MIDI",
                  "\u041f\u0440\u043e\u0441\u043b\u0443\u0445\u0430\u0442\u0438",
                  "\u0421\u0442\u0440\u0443\u043d\u043d\u0456"},
                 {"ENU", "MIDI instruments", "Test", "Strings"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        // A new dialog for each language, so this covers the texts at creation, not a switch while
        // it is open.
        TFChooseTembr d;
        const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord("FChooseTembr");
        ASSERT_TRUE(record.has_value());
        // The exact count makes the test fail when an entry is added to or dropped from the
        // record, even if the remaining ones still reach their controls.
        EXPECT_EQ(record->Entries().size(), 6u);
        EXPECT_TRUE(d.FLChooseTembr->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.BBTest->text().toStdString(), c.Test);
        // General MIDI has 16 families of 8 programs. This is an ASSERT because the node fetched
        // next must exist.
        ASSERT_EQ(d.CVInstruments->GetNodeCount(), 16);
        // Nodes count from 0, so 5 is the sixth family, the one for strings.
        EXPECT_EQ(d.CVInstruments->GetNode(5)->Caption(), c.Strings);
    }
}

} // namespace

} // namespace PaletteLanguagesTestCases
