/*
 * Exercises the picture, chord and action dialogs by themselves and then through the edit commands
 * that open them on a selected score item. Controls are set and read directly through the dialogs'
 * members. Where a call blocks in a modal window, the answer to that window is queued in
 * TModalAnswers beforehand and runs while the call waits, so answers have to be queued in the
 * order in which the windows appear. The command cases share one table and one loop, which checks
 * Cancel, OK and Undo on a fresh score each time.
 */
#include "../ModalAnswers.h"
#include "DialogFixture.h"
#include "score/edit/AttributeFixture.h"
#include "WindowLanguage.h"

#include "dialogs/ItemDialogs.h"
#include "dialogs/ItemEditCommands.h"
#include "libraries/ECChordEditor.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Image.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/TermRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

using namespace DialogTest;

namespace ItemDialogsTestCases {

namespace {

class ItemDialogs : public TDialogFixture {};

// Answers a message box: its caption and text into Texts, then closes it.
AppTest::TModalAnswers::TAnswer Note(std::vector<std::string>& Texts)
{
    // Texts is held by reference, so the vector must outlive the queued answer. The text is added
    // only if the box has a QPlainTextEdit; a size of 2 therefore shows that both parts were
    // found.
    return [&Texts](QWidget* Modal) {
        Texts.push_back(Modal->windowTitle().toStdString());
        // The box breaks long texts into lines.
        if (auto* memo = Modal->findChild<QPlainTextEdit*>())
            Texts.push_back(memo->toPlainText().replace('\n', ' ').toStdString());
        Modal->close();
    };
}

// The picture, chord and action dialogs open in the loaded language and follow
// a change of it; the picture dialog's refusal is told in it.
TEST_F(ItemDialogs, TheirTextsStandInTheChosenLanguage)
{
    using WindowLanguage::TLanguageCase;
    QObject owner;
    TECLanguage engine(&owner);
    // German is loaded before the dialogs are built, so the first two checks see texts set during
    // construction, not by a later change.
    engine.LoadLanguage("DEU");
    TFImageProperties picture;
    TFChordEditor chord;
    TFFunctionProperties action(nullptr, {});
    EXPECT_EQ(picture.CBStretch->text().toStdString(), "Strecken");
    EXPECT_EQ(action.RBRepeat->text().toStdString(), "Wiederholung");
    // Each row joins a dialog to its own language client and to the texts expected per language. A
    // key names a control and its property; a bare Caption is the window's own title.
    const struct {
        QDialog* Dialog;
        TECFormLanguage* Client;
        std::vector<TLanguageCase> Cases;
    } windows[] = {
        {&picture,
         picture.FLImage,
         {{"DEU", {{"LHeight.Caption", "H\u00f6he"}, {"BBLoad.Caption", "Laden"}}},
          {"RUS",
           {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0440\u0438\u0441\u0443\u043d\u043a\u0430"},
            {"CBTransparent.Caption", "\u041f\u0440\u043e\u0437\u0440\u0430\u0447\u043d\u044b\u0439"}}},
          {"ENU", {{"LWidth.Caption", "Width"}, {"BBClear.Caption", "Clear"}}}}},
        {&chord,
         chord.FLChord,
         {{"DEU", {{"SBUp.Hint", "Element nach oben"}}},
          {"UKR", {{"Caption", "\u0410\u043a\u043e\u0440\u0434"}, {"LName.Caption", "\u041d\u0430\u0437\u0432\u0430"}}},
          {"ENU", {{"SBNew.Hint", "New title item"}, {"BBSave.Caption", "Ok"}}}}},
        {&action,
         action.FLFunction,
         {{"DEU", {{"RBEvent.Caption", "MIDI-Ereignis"}, {"RBMeasure.Caption", "Ab Takt"}}},
          {"RUS",
           {{"Caption",
             "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0434\u0435\u0439\u0441\u0442\u0432\u0438\u044f"},
            {"RBStop.Caption", "\u041e\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430"}}},
          {"ENU", {{"RBHome.Caption", "From home"}, {"RBDynamic.Caption", "Dynamic"}}}}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Dialog->objectName().toStdString());
        WindowLanguage::ExpectTexts(engine, *w.Dialog, *w.Client, w.Cases);
    }
    engine.LoadLanguage("DEU");
    std::vector<std::string> texts;
    AppTest::TModalAnswers answers;
    answers.Add(Note(texts));
    // One side at 0 is enough for the refusal; the height is left alone. The answer is queued
    // first because click() returns only after the message box has closed.
    picture.EWidth->setValue(0);
    picture.BBOk->click();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Bildeigenschaften");
    EXPECT_EQ(texts[1], "Breite und H\u00f6he m\u00fcssen gr\u00f6\u00dfer als 0 sein.");
}

TEST_F(ItemDialogs, ThePictureDialogRefusesAnEmptySize)
{
    {
        TFImageProperties d;
        EXPECT_EQ(d.EWidth->value(), 32);
        EXPECT_EQ(d.EHeight->value(), 32);
        EXPECT_EQ(d.Flags(), 0);
        const uint8_t flags[] = {0xFF, 0x80, 0x40, 0x20, 0x1F};
        for (const uint8_t f : flags) {
            d.SetFlags(f);
            // Only the top three bits survive: 0xFF reads back as 0xE0 and 0x1F as 0.
            EXPECT_EQ(d.Flags(), f & 0xE0) << int(f);
        }
        // 0xC0 is 0x80 for Center plus 0x40 for Stretch, the two options looked up in the settings
        // further down.
        d.SetFlags(0xC0);
        d.EWidth->setValue(100);
        d.EHeight->setValue(50);
        // The frame is two pixels larger than the image each way: 100 by 50 gives 102 by 52.
        EXPECT_EQ(d.SImage->size(), QSize(102, 52));
        EXPECT_EQ(d.IImage->size(), QSize(100, 50));
        EXPECT_TRUE(d.IImage->hasScaledContents());

        std::vector<std::string> texts;
        AppTest::TModalAnswers answers;
        // Runs inside exec(). The first OK opens the message box, which takes the second queued
        // answer, Note, before click() returns; the dialog must then still be visible. With width
        // 5 the second OK closes it, and the single caption and text collected show that no
        // further message came.
        answers.Add([&](QWidget*) {
            d.EWidth->setValue(0);
            d.BBOk->click();
            EXPECT_TRUE(d.isVisible());
            d.EWidth->setValue(5);
            d.BBOk->click();
        });
        answers.Add(Note(texts));
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_EQ(texts,
                  (std::vector<std::string>{"Image properties", "The width and the height must be greater than 0."}));
    }
    // The options are the next picture's.
    EXPECT_TRUE(Ini().ReadBool("FImageProperties", "Center", false));
    EXPECT_TRUE(Ini().ReadBool("FImageProperties", "Stretch", false));
    TFImageProperties d;
    // A new dialog with nothing set on it starts from the stored options.
    EXPECT_EQ(d.Flags(), 0xC0);
}

TEST_F(ItemDialogs, APictureFileGivesItsSize)
{
    const std::string file = (FFolder / "dot.bmp").string();
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    TFImageProperties d;
    EXPECT_TRUE(d.LoadPicture(file));
    EXPECT_EQ(d.Picture().GraphicClass, gcBitmap);
    EXPECT_EQ(d.EWidth->value(), 24);
    EXPECT_EQ(d.EHeight->value(), 12);
    d.ClearPicture();
    EXPECT_EQ(d.Picture().GraphicClass, gcNone);
}

TEST_F(ItemDialogs, AnEmptyChordNameIsRefused)
{
    TFChordEditor d;
    d.SetTokens({});
    // An empty list still leaves one token to type into, and the characters below go to that one:
    // C and m make a single token Cm, not two.
    ASSERT_EQ(d.CEName->Tokens().size(), 1u);
    std::vector<std::string> texts;
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget*) {
        d.BBSave->click();
        EXPECT_TRUE(d.isVisible());
        d.CEName->TypeChar(U'C');
        d.CEName->TypeChar(U'm');
        d.BBSave->click();
    });
    answers.Add(Note(texts));
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(texts, (std::vector<std::string>{"Chord", "\"Name\" is empty."}));
    const std::vector<TCvChordRecord> tokens = d.GetTokens();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].Text, "Cm");
    // A new title token follows the current one.
    d.SBNew->click();
    EXPECT_EQ(d.GetTokens().size(), 2u);
}

TEST_F(ItemDialogs, ActionsByType)
{
    TFFunctionProperties d(nullptr, {"D.C.", "Fine"});
    EXPECT_EQ(d.EData2->count(), 2);
    // What goes into SetAction and what GetAction should give back. Type 0 clears everything, so
    // 3, 9 and x come back as 0, 0 and empty text. Type 3 drops the value but keeps origin and
    // data. Type 5 returns only its type and value. Negative values travel as 16-bit unsigned
    // numbers: -20 is passed as 65516.
    struct TCase {
        uint8_t Type;
        uint16_t Origin, Value;
        const char* Data;
        uint8_t ReadType;
        uint16_t ReadOrigin, ReadValue;
        const char* ReadData;
    } cases[] = {
        {0, 3, 9, "x", 0, 0, 0, ""},
        {1, 1, static_cast<uint16_t>(-20), "x", 1, 1, static_cast<uint16_t>(-20), ""},
        {1, 0, 100, "", 1, 0, 100, ""},
        {2, 0, static_cast<uint16_t>(-100), "", 2, 0, static_cast<uint16_t>(-100), ""},
        {3, 1, 5, "90 3C 64", 3, 1, 0, "90 3C 64"},
        {4, 2, 3, "Fine", 4, 2, 3, "Fine"},
        {4, 1, 12, "", 4, 1, 12, ""},
        {4, 0, 1, "", 4, 0, 1, ""},
        {5, 1, 700, "", 5, 77, 700, "kept"},
    };
    for (const TCase& c : cases) {
        // One dialog serves all rows, so each action is also set over the leftovers of the one
        // before. Both calls take the data ahead of the value, unlike the fields of TCase.
        d.SetAction(c.Type, c.Origin, c.Data, c.Value);
        // Start values that show what GetAction leaves alone: for type 5 the origin is still 77
        // and the data still "kept" afterwards.
        uint8_t type = 9;
        uint16_t origin = 77, value = 0;
        std::string data = "kept";
        d.GetAction(type, origin, data, value);
        EXPECT_EQ(type, c.ReadType) << int(c.Type);
        EXPECT_EQ(origin, c.ReadOrigin) << int(c.Type);
        EXPECT_EQ(value, c.ReadValue) << int(c.Type);
        EXPECT_EQ(data, c.ReadData) << int(c.Type);
    }
    // Dynamic: relative -63..63 with the box, absolute 0..127 without.
    d.SetAction(1, 1, "", 0);
    EXPECT_EQ(d.ITValue2->minimum(), -63);
    EXPECT_EQ(d.CBValue1->text(), "Relative");
    // The dialog is never shown, so isVisible() would be false for each control; isVisibleTo()
    // tells whether it would appear along with the dialog.
    EXPECT_TRUE(d.ITValue2->isVisibleTo(&d));
    EXPECT_FALSE(d.UDValue2->isVisibleTo(&d));
    d.CBValue1->click();
    EXPECT_EQ(d.ITValue2->minimum(), 0);
    EXPECT_EQ(d.ITValue2->maximum(), 127);
    d.ITValue2->setValue(90);
    EXPECT_EQ(d.LValue1->text(), "90");
    // Repeat: the count with "From measure", the list with "From inscription".
    d.RBRepeat->click();
    d.RBHome->click();
    EXPECT_TRUE(d.RBHome->isVisibleTo(&d));
    EXPECT_FALSE(d.UDValue2->isVisibleTo(&d));
    d.RBMeasure->click();
    EXPECT_TRUE(d.UDValue2->isVisibleTo(&d));
    EXPECT_FALSE(d.EData2->isVisibleTo(&d));
    d.RBInscription->click();
    EXPECT_TRUE(d.EData2->isVisibleTo(&d));
    d.RBEvent->click();
    EXPECT_TRUE(d.EData1->isVisibleTo(&d));
    EXPECT_FALSE(d.ITValue2->isVisibleTo(&d));
    EXPECT_EQ(d.CBValue1->text(), "Running status");
    d.RBStop->click();
    EXPECT_EQ(d.LValue1->text(), "Count");
    EXPECT_TRUE(d.UDValue2->isVisibleTo(&d));
}

// Looks through measure 3 first and column 3 second and returns the first item of the kind, or
// nullptr. The item still belongs to the score in t.
TCvItem* LastMeasureItem(TAttributeScore& t, uint8_t Kind)
{
    for (const TCvItemListOwner* list :
         {static_cast<TCvItemListOwner*>(t.Measure(3)), static_cast<TCvItemListOwner*>(t.Column(3))})
        for (TCvItem* item : list->Items())
            if (item->Kind() == Kind) return item;
    return nullptr;
}

TEST_F(ItemDialogs, EditCommandsApplyAsOneStep)
{
    // Find picks the item and may prepare it, Command opens the dialog, Answer works the dialog's
    // controls, and Written checks the item afterwards.
    struct TCase {
        const char* Name;
        std::function<TCvItem*(TAttributeScore&)> Find;
        std::function<bool(TCvScore&)> Command;
        std::function<void(QWidget*)> Answer;
        std::function<bool(TCvItem&)> Written;
    };
    const std::vector<TCase> cases = {
        {"picture",
         [](TAttributeScore& t) -> TCvItem* {
             for (TCvItem* item : t.Score.ScoreItems())
                 if (item->Kind() == 201) {
                     // The item stores eight times what the dialog shows: 800 by 400 appears as
                     // 100 by 50, and a width of 60 is written as 480.
                     item->PutU16(ImageBlock::Width, 800);
                     item->PutU16(ImageBlock::Height, 400);
                     item->PutU8(ImageBlock::Flags, 0x41);
                     return item;
                 }
             return nullptr;
         },
         [](TCvScore& s) { return ItemEditCommands::EditImage(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFImageProperties*>(w);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->EWidth->value(), 100);
             EXPECT_EQ(d->EHeight->value(), 50);
             EXPECT_TRUE(d->CBStretch->isChecked());
             d->CBCenter->setChecked(true);
             d->EWidth->setValue(60);
             d->BBOk->click();
         },
         [](TCvItem& i) {
             // The height was not edited and stays 400. The flags started as 0x41, Stretch plus a
             // low bit; ticking Center adds 0x80, and the mask leaves 0xC0.
             return i.GetU16(ImageBlock::Width) == 480 && i.GetU16(ImageBlock::Height) == 400 &&
                 (i.GetU8(ImageBlock::Flags) & 0xE0) == 0xC0;
         }},
        {"chord", [](TAttributeScore& t) { return LastMeasureItem(t, ikChordSymbol); },
         [](TCvScore& s) { return ItemEditCommands::EditChord(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFChordEditor*>(w);
             ASSERT_NE(d, nullptr);
             TCvChordRecord token;
             token.Text = "G7";
             d->SetTokens({token});
             d->BBSave->click();
         },
         [](TCvItem& i) {
             auto& chord = static_cast<TCvChord&>(i);
             return chord.Records().size() == 1 && chord.Records()[0].Text == "G7";
         }},
        {"action", [](TAttributeScore& t) { return LastMeasureItem(t, ikInscription); },
         [](TCvScore& s) { return ItemEditCommands::EditAction(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFFunctionProperties*>(w);
             ASSERT_NE(d, nullptr);
             // SetAction's origin ends up in the record's Mode, so 4, 2, "Fine", 2 is read back as
             // TermKind, Mode, Data and Value.
             d->SetAction(4, 2, "Fine", 2);
             d->BBOk->click();
         },
         [](TCvItem& i) {
             const TCvTermRecord* a = static_cast<TCvLyric&>(i).Term();
             return a && a->TermKind == 4 && a->Mode == 2 && a->Value == 2 && a->Data == "Fine";
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAttributeScore t;
        TCvItem* item = c.Find(t);
        ASSERT_NE(item, nullptr);
        // Find may write straight into the item, as the picture case does, so Lay and Select come
        // after it.
        t.Lay();
        t.Select({item});
        const int steps = t.Score.GetUndoCount();
        {
            AppTest::TModalAnswers answers;
            answers.Add(answers.Click("Cancel"));
            EXPECT_FALSE(c.Command(t.Score));
        }
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
        // Taken after Cancel and just before the real edit; Undo must bring back exactly these
        // bytes.
        const std::vector<uint8_t> before = t.Saved();
        AppTest::TModalAnswers answers;
        answers.Add(c.Answer);
        EXPECT_TRUE(c.Command(t.Score));
        EXPECT_TRUE(c.Written(*item));
        EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST_F(ItemDialogs, Pictures)
{
    TFImageProperties image;
    QImage dot(40, 30, QImage::Format_RGB32);
    dot.fill(Qt::darkCyan);
    const std::string file = (FFolder / "dot.bmp").string();
    ASSERT_TRUE(dot.save(QString::fromStdString(file)));
    image.LoadPicture(file);
    TFChordEditor chord;
    TCvChordRecord root, seventh;
    root.Text = "C";
    seventh.Text = "maj7";
    chord.SetTokens({root, seventh});
    TFFunctionProperties action(nullptr, {"Fine"});
    action.SetAction(1, 1, "", 20);
    EXPECT_TRUE(SavePicture(image, "image-properties.png"));
    EXPECT_TRUE(SavePicture(chord, "chord-editor.png"));
    EXPECT_TRUE(SavePicture(action, "action-properties.png"));
}

} // namespace

} // namespace ItemDialogsTestCases
