#include "palettes/Choosers.h"

#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "platform/Text.h"
#include "score/model/TimbreNames.h"
#include "services/BrevantInterface.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

#include <array>

namespace Choosers {

namespace {

QMenu* NewMenu(QWidget* Owner, const char* Name)
{
    auto* menu = new QMenu(Owner);
    menu->setObjectName(Name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

QAction* AddChoice(QMenu* Menu, const QString& Caption, bool Current, std::function<void()> Chosen)
{
    QAction* action = Menu->addAction(Caption);
    action->setCheckable(true);
    action->setChecked(Current);
    QObject::connect(action, &QAction::triggered, Menu, [Chosen = std::move(Chosen)] { Chosen(); });
    return action;
}

QMenu* Show(QMenu* Menu, QWidget* Button)
{
    Menu->adjustSize();
    BrevantInterface::PlacePopupUnder(Button, Menu);
    Menu->popup(Menu->pos());
    return Menu;
}

// The built-in keys: code, major name, minor name.
struct TKey {
    uint8_t Code;
    const char* Major;
    const char* Minor;
};
constexpr std::array<TKey, 15> Keys{{{0, "C major", "A minor"},
                                     {1, "G major", "E minor"},
                                     {2, "D major", "B minor"},
                                     {3, "A major", "F# minor"},
                                     {4, "E major", "C# minor"},
                                     {5, "B major", "G# minor"},
                                     {6, "F# major", "D# minor"},
                                     {7, "C# major", "A# minor"},
                                     {11, "F major", "D minor"},
                                     {12, "Bb major", "G minor"},
                                     {13, "Eb major", "C minor"},
                                     {14, "Ab major", "F minor"},
                                     {15, "Db major", "Bb minor"},
                                     {16, "Gb major", "Eb minor"},
                                     {17, "Cb major", "Ab minor"}}};

// The clefs by code minus 1, as the English language file names them.
constexpr std::array<const char*, 15> ClefNames{
    "Treble",  "Bass",          "Alto",         "Treble 8va",    "Treble 8vb", "Bass 8vb",     "Baritone (F)", "Tenor",
    "Soprano", "Mezzo-soprano", "Baritone (C)", "Double treble", "Tablature",  "Percussion 1", "Percussion 2"};

constexpr std::array<const char*, 16> Families{
    "Piano", "Chrom Percussion", "Organ",     "Guitar",        "Bass",   "Strings",    "Ensemble",     "Brass", "Reed",
    "Pipe",  "Synth Lead",       "Synth Pad", "Synth Effects", "Ethnic", "Percussive", "Sound Effects"};

// Message Index of the window Form in the interface language, English when it has none.
std::string Translated(const char* Form, int Index, const char* English)
{
    std::string text = TECFormLanguage::FormMessage(Form, Index);
    return text.empty() ? English : text;
}

} // namespace

std::string ClefName(int Code)
{
    if (Code < 1 || Code > static_cast<int>(ClefNames.size())) return {};
    return Translated("FChooseClef", Code - 1, ClefNames[static_cast<size_t>(Code - 1)]);
}

std::string KeyName(int Code, bool Minor)
{
    // The chooser's messages: the major names in button order, then the minor names.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i].Code == Code)
            return Minor ? Translated("FChooseTone", static_cast<int>(i + Keys.size()), Keys[i].Minor)
                         : Translated("FChooseTone", static_cast<int>(i), Keys[i].Major);
    return {};
}

QMenu* ShowAccolades(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    QMenu* menu = NewMenu(Owner, "FChooseAccolade");
    static const char* names[] = {"Brace", "Bracket", "Square bracket"};
    for (uint8_t s = 0; s < 3; ++s) AddChoice(menu, names[s], Current == s, [Chosen, s] { Chosen(s); });
    AddChoice(menu, "None", Current == 255, [Chosen] { Chosen(255); });
    return Show(menu, Button);
}

QMenu* ShowKeys(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t, bool)> Chosen)
{
    QMenu* menu = NewMenu(Owner, "FChooseTone");
    for (const TKey& k : Keys) {
        const uint8_t code = k.Code;
        AddChoice(menu, QString("%1 / %2").arg(k.Major, k.Minor), Current == code,
                  [Chosen, code] { Chosen(code, false); });
    }
    menu->addSeparator();
    QMenu* minor = menu->addMenu("Minor");
    for (const TKey& k : Keys) {
        const uint8_t code = k.Code;
        AddChoice(minor, k.Minor, false, [Chosen, code] { Chosen(code, true); });
    }
    return Show(menu, Button);
}

QMenu* ShowClefs(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    QMenu* menu = NewMenu(Owner, "FChooseClef");
    for (uint8_t c = 1; c <= ClefNames.size(); ++c)
        AddChoice(menu, QString::fromUtf8(ClefNames[c - 1u]), Current == c, [Chosen, c] { Chosen(c); });
    return Show(menu, Button);
}

QMenu* ShowGuitars(QWidget* Owner, QWidget* Button, std::function<void(int)> Chosen)
{
    QMenu* menu = NewMenu(Owner, "FGuitarName");
    if (const auto* guitars = DialogServices::Guitars())
        for (size_t i = 0; i < guitars->size(); ++i) {
            const int index = static_cast<int>(i);
            AddChoice(menu, QString::fromStdString(Text::AnsiToUtf8((*guitars)[i]->Name)), false,
                      [Chosen, index] { Chosen(index); });
        }
    return Show(menu, Button);
}

QMenu* ShowTimbres(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    QMenu* menu = NewMenu(Owner, "FChooseTembr");
    for (int g = 0; g < 16; ++g) {
        QMenu* family = menu->addMenu(Families[static_cast<size_t>(g)]);
        for (int j = 0; j < 8; ++j) {
            const auto p = static_cast<uint8_t>(8 * g + j);
            AddChoice(family, QString("%1.%2").arg(p).arg(CvTypes::TimbreNames[p]), Current == p,
                      [Chosen, p] { Chosen(p); });
        }
    }
    return Show(menu, Button);
}

bool AskName(QWidget* Owner, std::string& Name)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(Owner, "Name", QString(), QLineEdit::Normal, QString::fromStdString(Name), &ok);
    if (!ok) return false;
    Name = text.toStdString();
    return true;
}

} // namespace Choosers
