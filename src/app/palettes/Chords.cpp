#include "palettes/Chords.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "libraries/DialogText.h"
#include "libraries/Template.h"
#include "platform/CaseFold.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "services/MessageBlock.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

TFChords* FChords = nullptr;

namespace {

bool SameFile(const std::string& A, const std::string& B)
{
    std::error_code error;
    return std::filesystem::equivalent(A, B, error);
}

} // namespace

TFChords::TFChords(QWidget* AParent) : QWidget(AParent)
{
    setObjectName("FChords");
    setWindowTitle("Chords");
    PChords = new QWidget(this);
    PChords->setGeometry(2, 4, 0, 56);
    FLChords = new TECFormLanguage(this);
    FLChords->setObjectName("FLChords");
    FLChords->SetLanguage("ENU");
    if (!FChords) FChords = this;
}

TFChords::~TFChords()
{
    if (FChords == this) FChords = nullptr;
}

void TFChords::LoadChordList() { UserChords = Chord::LoadChordList(Chord::ListFileName()); }

void TFChords::SaveChordList() const { Chord::SaveChordList(Chord::ListFileName(), UserChords); }

void TFChords::AddUserChord(std::unique_ptr<TCvChordDescription> Chord)
{
    UserChords.insert(UserChords.begin(), std::move(Chord));
    RebuildButtons();
    SaveChordList();
}

void TFChords::FreeButton(const TCvChordDescription* Chord)
{
    const auto it = FButtons.find(Chord);
    if (it == FButtons.end()) return;
    delete it->second;
    FButtons.erase(it);
}

void TFChords::RemoveUserChord(const std::string& FileName)
{
    for (size_t i = UserChords.size(); i-- > 0;)
        if (AnsiSameText(UserChords[i]->FileName, FileName)) {
            FreeButton(UserChords[i].get());
            UserChords.erase(UserChords.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void TFChords::DeleteUserChord(TCvChordDescription* Chord)
{
    for (size_t i = 0; i < UserChords.size(); ++i)
        if (UserChords[i].get() == Chord) {
            FreeButton(Chord);
            UserChords.erase(UserChords.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void TFChords::MoveToFront(TCvChordDescription* Chord)
{
    for (size_t i = 0; i < UserChords.size(); ++i)
        if (UserChords[i].get() == Chord) {
            std::unique_ptr<TCvChordDescription> taken = std::move(UserChords[i]);
            UserChords.erase(UserChords.begin() + static_cast<std::ptrdiff_t>(i));
            UserChords.insert(UserChords.begin(), std::move(taken));
            return;
        }
}

TECCharButton* TFChords::ChordButton(const TCvChordDescription* Chord) const
{
    const auto it = FButtons.find(Chord);
    return it == FButtons.end() ? nullptr : it->second;
}

void TFChords::RebuildButtons()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int limit = (screen ? screen->geometry().width() : 1024) - 160;
    int x = 0, row = 0;
    size_t shown = 0;
    for (; shown < UserChords.size() && x < limit; ++shown) {
        TCvChordDescription* chord = UserChords[shown].get();
        if (!chord->Loaded) {
            try {
                chord->Load();
            } catch (const Exception&) {
                // An unreadable chord keeps its empty name.
            }
        }
        TECCharButton* button = ChordButton(chord);
        if (!button) {
            button = new TECCharButton(PChords);
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetGroupIndex(1);
            button->SetAllowAllUp(true);
            button->SetOnClick([this, chord](TObject* Sender) {
                static_cast<TECCharButton*>(Sender)->SetDown(false);
                InsertUserChord(*chord);
            });
            FButtons[chord] = button;
        }
        button->SetCaption(QString::fromStdString(Text::AnsiToUtf8(Chord::ChordDescriptionText(*chord))));
        button->setToolTip(QString::fromStdString(Text::AnsiToUtf8(chord->Description)));
        button->setGeometry(x, row * 19, 57, 18);
        button->show();
        if (++row == 3) {
            row = 0;
            x += 58;
        }
    }
    if (row > 0) x += 58;
    for (size_t i = shown; i < UserChords.size(); ++i) FreeButton(UserChords[i].get());
    PChords->setGeometry(PChords->x(), 4, x, 56);
}

bool TFChords::ImportUserChords()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), QString(), QString::fromStdString(FLChords->GetMessage(0)));
    std::vector<std::string> names;
    for (const QString& file : files) names.push_back(file.toStdString());
    return ImportChordFiles(names);
}

bool TFChords::ImportChordFiles(const std::vector<std::string>& Files)
{
    bool taken = false;
    for (const std::string& source : Files) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(source, error)) {
            MessageBlock::ShowMessageBlock(FLChords->GetMessage(1), DialogText::Format(FLChords->GetMessage(2), source),
                                           0, nullptr, nullptr, TFMessageBlock::mbOk);
            break;
        }
        auto chord = std::make_unique<TCvChordDescription>();
        std::string bytes;
        try {
            chord->LoadFromFile(source);
            TFileStream stream(source, fmOpenRead);
            bytes.resize(static_cast<size_t>(stream.GetSize()));
            stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        } catch (const Exception&) {
            MessageBlock::ShowMessageBlock(FLChords->GetMessage(1), DialogText::Format(FLChords->GetMessage(3), source),
                                           0, nullptr, nullptr, TFMessageBlock::mbOk);
            break;
        }
        const std::string target = chord->Path();
        const bool exists = std::filesystem::exists(target, error);
        const bool itself = exists && SameFile(source, target);
        if (!exists) {
            AddUserChord(std::move(chord));
        } else if (!itself) {
            const std::string question =
                DialogText::Format(FLChords->GetMessage(4), Text::AnsiToUtf8(Chord::ChordDescriptionText(*chord)));
            if (MessageBlock::ShowMessageBlock(FLChords->GetMessage(1), question, 1, nullptr, nullptr,
                                               TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
                break;
            RemoveUserChord(chord->FileName);
            AddUserChord(std::move(chord));
        } else {
            bool listed = false;
            for (const auto& c : UserChords) listed = listed || AnsiSameText(c->FileName, chord->FileName);
            if (!listed) AddUserChord(std::move(chord));
        }
        // The file itself needs no copy onto itself.
        if (!itself)
            Template::SaveFile(
                target, [&](TStream& Stream) { Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
        taken = true;
    }
    return taken;
}
