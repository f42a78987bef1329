/*
 * Tests the text and name dialogs on their own, then the edit commands that open them on a score.
 * In the direct tests a dialog is filled through its setters, FormShow is called where the shown
 * state matters, and the controls and getters are read back. The command tests run modally, so
 * what to do with each window is queued in TModalAnswers before the blocking call, and the score's
 * items, flag bytes and undo count are checked afterwards. The language tests keep one dialog
 * alive while the engine loads other languages.
 */
#include "../ModalAnswers.h"
#include "DialogFixture.h"
#include "score/edit/AttributeFixture.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/QtColor.h"
#include "dialogs/ItemEditCommands.h"
#include "dialogs/TextDialogs.h"
#include "palettes/SymbolPopups.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace DialogTest;

namespace TextDialogsTestCases {

namespace {

class TextDialogs : public TDialogFixture {};

using TLines = std::vector<std::string>;

TEST_F(TextDialogs, TheMemoFontIsWhatComesBack)
{
    // Shown is the size the dialog settles on: 12 stays, 100 comes down to 72 and 3 goes up to 4,
    // so the range is 4 to 72. A size of 0 is not raised to 4 but replaced by 8. Style is a set of
    // bits, 1 bold, 2 italic, 4 underline and 8 strike-out, so 15 is all four and 6 is italic with
    // underline.
    struct {
        int Size;
        uint8_t Style;
        int Shown;
    } sizes[] = {{0, 0, 8}, {12, 1, 12}, {100, 15, 72}, {3, 6, 4}};
    for (const auto& c : sizes) {
        TFTextProperties d;
        d.SetTextFont("Serif", c.Size, c.Style, clBlack);
        // The dialog is never shown in this test, so FormShow is called directly once the font is
        // set.
        d.FormShow();
        EXPECT_EQ(d.UDSize->value(), c.Shown) << c.Size;
        EXPECT_EQ(d.FontSize(), c.Shown) << c.Size;
        EXPECT_EQ(d.FontStyle(), c.Style) << c.Size;
        EXPECT_EQ(d.CBBold->isChecked(), (c.Style & 1) != 0);
        EXPECT_EQ(d.CBStrike->isChecked(), (c.Style & 8) != 0);
        EXPECT_EQ(d.EName->text(), "Serif");
        EXPECT_EQ(d.FontName(), "Serif");
    }
    TFTextProperties d;
    d.SetTextFont("Serif", 12, 0, clWhite);
    d.FormShow();
    // The size list follows the up-down and sets it.
    EXPECT_EQ(d.LBSize->currentItem()->text(), "12");
    d.UDSize->setValue(36);
    EXPECT_EQ(d.LBSize->currentItem()->text(), "36");
    EXPECT_EQ(d.FontSize(), 36);
    // The signal is emitted by hand in place of a mouse click; the first entry of the list is 8.
    emit d.LBSize->itemClicked(d.LBSize->item(0));
    EXPECT_EQ(d.FontSize(), 8);
    // Style boxes add and remove their bit.
    d.CBUnderline->setChecked(true);
    d.CBItalic->setChecked(true);
    EXPECT_EQ(d.FontStyle(), 6);
    d.CBItalic->setChecked(false);
    EXPECT_EQ(d.FontStyle(), 4);
    // A typed name is the memo's font; the list shows it selected, or
    // nothing when it does not hold it.
    d.EName->setText("Monospace");
    EXPECT_EQ(d.FontName(), "Monospace");
    d.EName->setText(d.LBName->item(1)->text());
    EXPECT_EQ(d.LBName->selectedItems().value(0), d.LBName->item(1));
    d.EName->setText("No such face");
    EXPECT_TRUE(d.LBName->selectedItems().isEmpty());
    EXPECT_EQ(d.FontName(), "No such face");
    // 13 is inside the range of 4 to 72 but no entry of the size list, so the selection is cleared
    // rather than moved to a neighbour.
    d.UDSize->setValue(13);
    EXPECT_TRUE(d.LBSize->selectedItems().isEmpty());
    // White text on money green; black on white.
    EXPECT_EQ(d.MText->palette().color(QPalette::Base), ToQColor(clMoneyGreen));
    d.SetColor(clBlack);
    EXPECT_EQ(d.MText->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(d.FontColor(), clBlack);
    // The font list has no vertical fonts and no repeats.
    for (int k = 0; k < d.LBName->count(); ++k) {
        EXPECT_FALSE(d.LBName->item(k)->text().startsWith('@'));
        if (k > 0) {
            // Each name is compared with the one before it without regard to case, so two
            // spellings of one face side by side count as a repeat.
            EXPECT_NE(d.LBName->item(k)->text().compare(d.LBName->item(k - 1)->text(), Qt::CaseInsensitive), 0);
        }
    }
}

// The text properties open in the loaded language and follow a change of it,
// every entry of their record reaching a control.
TEST_F(TextDialogs, TextPropertiesStandInTheChosenLanguage)
{
    QObject owner;
    // The engine is declared after its owner and before the dialogs, so it outlives the dialogs
    // and is gone before the owner.
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFTextProperties d;
    const struct {
        const char* Code;
        const char* Title;
        const char* Bold;
        const char* Style;
        const char* Align;
    } cases[] = {{"DEU", "Texteigenschaften", "Fett", " Schriftstil ", "An Noten ausrichten"},
                 {"RUS", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0442\u0435\u043a\u0441\u0442\u0430",
                  "\u0416\u0438\u0440\u043d\u044b\u0439",
                  " \u041d\u0430\u0447\u0435\u0440\u0442\u0430\u043d\u0438\u0435 ",
                  "\u0412\u044b\u0440\u0430\u0432\u043d\u0438\u0432\u0430\u0442\u044c \u043f\u043e "
                  "\u043d\u043e\u0442\u0430\u043c"},
                 {"FRA", "Propri\u00e9t\u00e9s du texte", "Gras", " Style ", "Aligner sur les notes"},
                 {"ENU", "Text properties", "Bold", " Style ", "Align to notes"}};
    // One dialog goes through all four languages, so each title and caption has to be replaced in
    // place, with nothing left over from the language before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FTextProperties");
        ASSERT_TRUE(record.has_value());
        // The count pins the size of the record, and UnreachedEntries then gives the entries that
        // found no control: together they show that 15 texts exist and that each has a place to
        // go.
        EXPECT_EQ(record->Entries().size(), 15u);
        EXPECT_TRUE(d.FLTextProperties->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.CBBold->text().toStdString(), c.Bold);
        // The group box is looked up by its object name, and the blanks around its title are part
        // of the expected text.
        EXPECT_EQ(d.findChild<QGroupBox*>("GBStyle")->title().toStdString(), c.Style);
        EXPECT_EQ(d.CBAlignmentNote->text().toStdString(), c.Align);
    }
    // A dialog made after the load has no change of language to react to, so its texts must be
    // right from construction.
    engine.LoadLanguage("ITA");
    TFTextProperties later;
    EXPECT_EQ(later.windowTitle().toStdString(), "Propriet\u00e0 del testo");
    EXPECT_EQ(later.BBCancel->text().toStdString(), "Annulla");
}

// The name dialog shares the text dialog's controls and has its own two
// captions; it follows the language in the same way.
TEST_F(TextDialogs, NamePropertiesStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    const struct {
        const char* Code;
        const char* Brief;
        const char* Italic;
    } cases[] = {{"DEU", "Abk.", "Kursiv"},
                 {"UKR", "\u0421\u043a\u043e\u0440.", "\u041a\u0443\u0440\u0441\u0438\u0432"},
                 {"ENU", "Abbr.", "Italic"}};
    engine.LoadLanguage("DEU");
    TFNameProperties d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FNameProperties");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 12u);
        EXPECT_TRUE(d.FLNameProperties->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.findChild<QLabel*>("LBrief")->text().toStdString(), c.Brief);
        EXPECT_EQ(d.CBItalic->text().toStdString(), c.Italic);
    }
}

TEST_F(TextDialogs, MusicSymbolsAndTheirPanel)
{
    TFTextProperties d;
    ASSERT_GT(d.LBName->count(), 0);
    // Created unchecked: the name is the list's first font.
    EXPECT_EQ(d.EName->text(), d.LBName->item(0)->text());
    EXPECT_TRUE(d.CBAlignmentNote->isChecked());
    // isVisibleTo asks whether the control would show if the dialog did, which gives an answer
    // although the dialog stays hidden; isVisible would be false whatever the control's own state.
    EXPECT_FALSE(d.CBAllPages->isVisibleTo(&d));
    EXPECT_FALSE(d.CBContinue->isVisibleTo(&d));
    EXPECT_EQ(d.NoteButtons.size(), 37u);
    // The name is matched without regard to case: it is given in small letters, and FontName
    // returns it as Brevant Symbols. The symbol font also checks the music box, locks the font
    // name and list, and brings up the note panel.
    d.SetTextFont("brevant symbols", 20, 0, clBlack);
    d.FormShow();
    EXPECT_TRUE(d.CBMusicSymbols->isChecked());
    EXPECT_FALSE(d.LBName->isEnabled());
    EXPECT_FALSE(d.EName->isEnabled());
    EXPECT_TRUE(d.PNotes->isVisibleTo(&d));
    EXPECT_EQ(d.FontName(), "Brevant Symbols");
    // Symbols go in at the caret as the font's own characters (U+F000 + code):
    // 44 the quarter note, 134 the mordent.
    d.SetLines({"ab"});
    // textCursor returns a copy, so the moved caret takes effect only once it is set back.
    QTextCursor caret = d.MText->textCursor();
    caret.setPosition(1);
    d.MText->setTextCursor(caret);
    // Each insertion leaves the caret behind the new character, so the second symbol follows the
    // first and both stand between a and b.
    d.InsertSymbol(44);
    d.InsertSymbol(134);
    // 44 is 0x2C and becomes U+F02C, in UTF-8 EF 80 AC; 134 is 0x86 and becomes U+F086, EF 82 86.
    // The b stands in a literal of its own because it would otherwise be read as one more digit of
    // the hex escape before it.
    EXPECT_EQ(d.Lines(),
              (TLines{"a\xEF\x80\xAC\xEF\x82\x86"
                      "b"}));
    // Every button shows a sign the symbol font itself draws.
    QFont symbols("Brevant Symbols");
    // Keeps Qt from filling in a missing sign from another font, which could let the check below
    // pass for a sign this font lacks.
    symbols.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(symbols);
    for (const QToolButton* b : d.NoteButtons) {
        ASSERT_EQ(b->text().size(), 1);
        EXPECT_GE(b->text()[0].unicode(), 0xF000);
        EXPECT_TRUE(metrics.inFont(b->text()[0])) << b->toolTip().toStdString() << " " << int(b->text()[0].unicode());
    }
    // Leaving the music box gives the choice back to the list, whose current entry becomes the
    // font.
    d.CBMusicSymbols->setChecked(false);
    EXPECT_TRUE(d.EName->isEnabled());
    EXPECT_FALSE(d.PNotes->isVisibleTo(&d));
    ASSERT_NE(d.LBName->currentItem(), nullptr);
    EXPECT_EQ(d.FontName(), d.LBName->currentItem()->text().toStdString());
    // "Align to notes" is written when clicked.
    d.CBAlignmentNote->click();
    // The default given here is true, so false can only come from a stored value; the box began
    // checked and the click turned it off.
    EXPECT_FALSE(Ini().ReadBool("TextInputForm", "AlignmentNote", true));
}

// The colour button opens the palettes' colour pop-up, a child of the
// dialog, preset with the text's colour; a choice colours the text.
TEST_F(TextDialogs, TheColourButtonOpensThePalettesColours)
{
    TFTextProperties d;
    d.SetTextFont("Serif", 12, 0, clNavy);
    d.CBColor->click();
    TFColors* popup = [&]() -> TFColors* {
        // No meta-object of its own: found by its C++ type.
        for (QWidget* w : d.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<TFColors*>(w)) return found;
        return nullptr;
    }();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Color(), clNavy);
    // Calling the pop-up's handler stands for the user's pick of a colour, so no click inside the
    // pop-up is needed.
    popup->OnChoose(popup, clRed);
    EXPECT_EQ(d.FontColor(), clRed);
    EXPECT_EQ(d.MText->palette().color(QPalette::Text), ToQColor(clRed));
}

TEST_F(TextDialogs, AnEmptyMemoIsRefused)
{
    TFTextProperties d;
    AppTest::TModalAnswers answers;
    // Pressing OK with no text opens the error window, and the click returns only after that
    // window has closed. The second answer therefore runs inside the first, which then finds the
    // dialog still open, fills it and presses OK again.
    answers.Add([&](QWidget* Modal) {
        EXPECT_EQ(Modal, &d);
        d.BBOk->click();
        // Still open: now with a line.
        EXPECT_TRUE(d.isVisible());
        d.SetLines({"Allegro"});
        d.BBOk->click();
    });
    // Queued before exec, since exec does not return until the dialog is done. Title and message
    // are copied into Texts so that they can be compared after the window has closed.
    answers.Add([&](QWidget* Modal) {
        answers.Texts.push_back(Modal->windowTitle().toStdString());
        if (auto* memo = Modal->findChild<QPlainTextEdit*>())
            answers.Texts.push_back(memo->toPlainText().toStdString());
        Modal->close();
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    ASSERT_GE(answers.Texts.size(), 2u);
    EXPECT_EQ(answers.Texts[0], "Error");
    EXPECT_EQ(answers.Texts[1], "Input text, Please!");
}

// Returns the first item of Kind in the measure at index 3, or null when there is none, so the
// result has to be checked before use.
TCvItem* LastMeasureItem(TAttributeScore& t, uint8_t Kind)
{
    for (TCvItem* item : t.Measure(3)->Items())
        if (item->Kind() == Kind) return item;
    return nullptr;
}

// Each text command shows the item's lines and font and writes them back
// with only its own flag bits changed, one undo step; Cancel writes nothing.
TEST_F(TextDialogs, TextCommandsKeepTheOtherFlagBits)
{
    struct TCase {
        const char* Name;
        ItemEditCommands::TTextItem Item;
        std::function<TCvItem*(TAttributeScore&)> Find;
        uint8_t FlagsBefore, FlagsAfter;
        bool ContinueShown;
    };
    // Each case is run with invert switched on and continue switched off. The text's 0x31 gains
    // 0x08 and keeps 0x01, as its continue box is hidden. The lyric's 0x19 loses 0x01 and keeps
    // 0x10 and 0x08. The inscription's 0x01 stays as it was, so neither box changes its byte.
    const TCase cases[] = {
        {"text", ItemEditCommands::tiText, [](TAttributeScore& t) { return static_cast<TCvItem*>(t.Text()); }, 0x31,
         0x39, false},
        {"lyric", ItemEditCommands::tiLyric, [](TAttributeScore& t) { return LastMeasureItem(t, 33); }, 0x19, 0x18,
         true},
        {"inscription", ItemEditCommands::tiInscription, [](TAttributeScore& t) { return LastMeasureItem(t, 34); },
         0x01, 0x01, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAttributeScore t;
        TCvItem* item = c.Find(t);
        ASSERT_NE(item, nullptr);
        const bool text = c.Item == ItemEditCommands::tiText;
        // Set straight on the item before the undo count is read, so it does not count among the
        // command's steps. Texts keep their flags in a different byte from lyrics and
        // inscriptions.
        item->PutU8(text ? TextBlock::Flags : LyricBlock::Byte3, c.FlagsBefore);
        t.Select({item});
        const int steps = t.Score.GetUndoCount();
        {
            // The answers of the cancelled run have a scope of their own and are gone before the
            // next set is made.
            AppTest::TModalAnswers answers;
            answers.Add(answers.Click("Cancel"));
            EXPECT_FALSE(ItemEditCommands::EditText(t.Score, nullptr, c.Item));
        }
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
        // Taken after the cancelled run and compared after the undo, so the flag byte set above
        // must come back as well.
        const std::vector<uint8_t> before = t.Saved();
        AppTest::TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* d = dynamic_cast<TFTextProperties*>(Modal);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(d->CBAlignmentNote->isVisibleTo(d));
            EXPECT_EQ(d->CBContinue->isVisibleTo(d), c.ContinueShown);
            // Invert on, continue off.
            d->CBInvertText->setChecked(true);
            d->CBContinue->setChecked(false);
            d->SetLines({"dolce", "assai"});
            d->UDSize->setValue(14);
            d->CBBold->setChecked(true);
            d->BBOk->click();
        });
        EXPECT_TRUE(ItemEditCommands::EditText(t.Score, nullptr, c.Item));
        EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
        if (text) {
            auto* written = static_cast<TCvText*>(item);
            EXPECT_EQ(written->Lines(), (TLines{"dolce", "assai"}));
            EXPECT_EQ(written->GetU8(TextBlock::Flags), c.FlagsAfter);
            EXPECT_EQ(written->GetU8(TextBlock::FontSize), 14);
        } else {
            // An inscription is read through TCvLyric too, with the same block offsets as a lyric.
            auto* written = static_cast<TCvLyric*>(item);
            EXPECT_EQ(written->Lines(), (TLines{"dolce", "assai"}));
            EXPECT_EQ(written->GetU8(LyricBlock::Byte3), c.FlagsAfter);
            EXPECT_EQ(written->GetU8(LyricBlock::FontSize), 14);
            EXPECT_EQ(written->GetU8(LyricBlock::FontStyle) & 1, 1);
        }
        // One undo must take back the lines, font and flags together, down to the saved bytes.
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST_F(TextDialogs, AnInstrumentNameWithItsAbbreviation)
{
    TAttributeScore t;
    t.Part()->SetName("Flute");
    t.Part()->SetBriefName("Fl.");
    t.Score.TextFontName = "Serif";
    t.Score.TextFontSize = 11;
    const int steps = t.Score.GetUndoCount();
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFNameProperties*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Lines(), (TLines{"Flute"}));
        EXPECT_EQ(d->BriefLines(), (TLines{"Fl."}));
        EXPECT_EQ(d->MBrief->font().family(), "Serif");
        EXPECT_TRUE(d->BBHelp->isVisibleTo(d));
        d->CBItalic->setChecked(true);
        EXPECT_TRUE(d->MBrief->font().italic());
        d->BBOk->click();
    });
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFNameProperties*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->Lines().empty());
        EXPECT_FALSE(d->BBHelp->isVisibleTo(d));
        d->SetLines({"Piccolo"});
        d->BBOk->click();
    });
    // The first call has no position: its dialog offers the part's own name and abbreviation, and
    // OK adds an item for each. The second, with 100, opens empty and adds one, which makes three
    // items and three undo steps in all.
    EXPECT_TRUE(ItemEditCommands::AddInstrumentName(t.Score, nullptr, std::nullopt));
    EXPECT_TRUE(ItemEditCommands::AddInstrumentName(t.Score, nullptr, int16_t{100}));
    std::vector<TCvLyric*> names;
    for (TCvItem* item : t.Part()->GetMeasure(0)->Items())
        if (item->Kind() == ikInstrumentName) names.push_back(static_cast<TCvLyric*>(item));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(t.Score.GetUndoCount(), steps + 3);
    int brief = 0;
    for (TCvLyric* name : names) {
        // The byte is summed over the three items, so a total of 1 means that exactly one of them
        // is marked as the abbreviation.
        brief += name->GetU8(LyricBlock::Byte3);
        // Text holds the name of the font here; the words themselves are in Lines.
        EXPECT_EQ(name->Text(), "Serif");
        const bool clicked = name->Lines() == TLines{"Piccolo"};
        // The position of 100 ends as an offset of 20, and the names added without a position stay
        // at 0.
        EXPECT_EQ(name->GetI16(LyricBlock::OffsetY), clicked ? 20 : 0);
        // 2 is the italic bit checked in the first dialog; the second ends with 0, so the style is
        // not carried over from one name to the next.
        EXPECT_EQ(name->GetU8(LyricBlock::FontStyle), clicked ? 0 : 2);
    }
    EXPECT_EQ(brief, 1);
}

// The letters of a music text stand in the memo in the text face, as the
// score draws them beside the signs: the memo shows what the score will show.
TEST_F(TextDialogs, TheLettersOfAMusicTextShowInTheTextFace)
{
    // The inked part of the memo (its line stands where the face's metrics put it).
    auto ink = [](const char* Face) {
        TFTextProperties d;
        d.SetTextFont(Face, 20, 0, clBlack);
        d.SetLines({"Hello, Jq"});
        d.FormShow();
        // A fixed size gives both faces the same room, so the line cannot wrap differently because
        // of the dialog's layout.
        d.MText->setFixedSize(320, 90);
        // The dialog is never shown, so the memo's style is settled here before its picture is
        // taken.
        d.MText->ensurePolished();
        const QImage image = d.MText->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Starts as a null rectangle, which united with a pixel's gives just that pixel, so it
        // grows from the first dark one found. Grey below 128 counts as ink; paler pixels at the
        // letters' edges do not widen it.
        QRect inked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
        // Cropped to the ink, the pictures can be compared pixel by pixel wherever the line stood
        // in the memo.
        return image.copy(inked);
    };
    const QImage text = ink("Arial");
    ASSERT_GT(text.width(), 40);
    EXPECT_EQ(ink("Brevant Symbols"), text);
}

TEST_F(TextDialogs, Pictures)
{
    TFTextProperties text;
    text.SetLines({"Allegro con brio", "a tempo"});
    text.SetTextFont("Serif", 14, 1, clNavy);
    TFTextProperties music;
    // These are the plain codes 44 and 45, not the characters from U+F000 up that InsertSymbol
    // writes.
    music.SetLines({"\x2C\x2D"});
    music.SetTextFont("Brevant Symbols", 20, 0, clWhite);
    TFNameProperties name;
    name.SetLines({"Violoncello"});
    name.SetBriefLines({"Vc."});
    name.SetTextFont("Serif", 12, 2, clBlack);
    EXPECT_TRUE(SavePicture(text, "text-properties.png"));
    EXPECT_TRUE(SavePicture(music, "text-properties-music.png"));
    EXPECT_TRUE(SavePicture(name, "name-properties.png"));
    // In the symbol font the dialog also shows its panel of note buttons, so it must come out
    // wider than the plain text one.
    EXPECT_GT(music.width(), text.width());
}

} // namespace

} // namespace TextDialogsTestCases
