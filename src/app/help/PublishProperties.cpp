/*
 * Runs the dialog that publishes the active document as a web page with either an embedded score
 * viewer or an exported picture. The constructor builds and translates the controls, then restores
 * the kind, the picture format and the address histories from one section of the program settings.
 * BBOkClick drives the rest: it checks the folder and addresses, exports the picture if needed,
 * has BuildPage compose the page in memory and writes it in one replacement. The string helpers
 * make user text fit for HTML and addresses. Histories are saved only once the page is written.
 */
#include "help/PublishProperties.h"

#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "libraries/DialogServices.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"
#include "services/Routins.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// One settings section holds the window's place, the chosen kinds and the three histories, so
// their key names must stay distinct.
constexpr const char* PublishSection = "PublishPropertiesForm";
// The web score viewer's script in the control's package.
constexpr const char* ViewerScript = "corvantide-score.js";

// Only Text is lowered for the comparison, so Prefix must be given in lower case or it can never
// match.
bool StartsWithNoCase(const std::string& Text, const std::string& Prefix)
{
    // This test keeps the loop from indexing beyond a Text that is shorter than the prefix.
    if (Text.size() < Prefix.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(Text[i])) != Prefix[i]) return false;
    return true;
}

// An absolute web address beyond its scheme.
bool IsWebAddress(const std::string& Text)
{
    return (StartsWithNoCase(Text, "http://") && Text.size() > 7) ||
        (StartsWithNoCase(Text, "https://") && Text.size() > 8);
}

} // namespace

std::string TFPublishProperties::AddressOrigin(const std::string& Address)
{
    if (!IsWebAddress(Address)) return {};
    // IsWebAddress has made sure that "://" is there, so the find cannot fail; host is 7 or 8.
    const size_t host = Address.find("://") + 3;
    // Without a path, query or fragment the search gives npos; the count is then larger than what
    // remains, and substr takes everything to the end.
    std::string authority = Address.substr(host, Address.find_first_of("/?#", host) - host);
    const size_t user = authority.rfind('@');
    if (user != std::string::npos) authority.erase(0, user + 1);
    std::string origin = Address.substr(0, host) + authority;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string own = origin.rfind("https://", 0) == 0 ? ":443" : ":80";
    if (origin.size() > own.size() && origin.compare(origin.size() - own.size(), own.size(), own) == 0)
        origin.erase(origin.size() - own.size());
    return origin;
}

namespace {

QComboBox* HistoryBox(QWidget* Parent, const char* Name, const char* Text)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(Name);
    box->setEditable(true);
    // The list changes only through the settings, never by typing.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setEditText(Text);
    return box;
}

// The caption must already be set when the height is taken, because sizeHint measures that text.
QLabel* Label(QWidget* Parent, const char* Name, const char* Caption, int X, int Y)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    // As wide as the fields below it, so that a longer text of another language shows whole.
    label->setGeometry(X, Y, 454, label->sizeHint().height());
    return label;
}

// Callers compare the result with mrYes, so every other outcome counts as a refusal.
int Ask(const std::string& Caption, const std::string& Text)
{
    return MessageBlock::ShowMessageBlock(Caption, Text, 1, {}, nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo);
}

void Tell(const std::string& Caption, const std::string& Text, int IconKind)
{
    MessageBlock::ShowMessageBlock(Caption, Text, IconKind, {}, nullptr, TFMessageBlock::mbOk);
}

} // namespace

// The order matters: the controls must exist before Translate, and the histories and stored
// choices are read only after the boxes have their starting texts.
TFPublishProperties::TFPublishProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FPublishProperties");
    setWindowTitle("Publish in WEB");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The controls below are children of the returned client widget, not of the dialog, and their
    // coordinates count from its corner within 470 by 397.
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 470, 397, &FDesigner);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE));
    client->setPalette(palette);
    FLPublishProperties = new TECFormLanguage(this);
    FLPublishProperties->setObjectName("FLPublishProperties");
    FLPublishProperties->SetLanguage("ENU");

    LTitle = Label(client, "LTitle", "Title", 8, 6);
    MTitle = new QPlainTextEdit(client);
    MTitle->setObjectName("MTitle");
    MTitle->setGeometry(8, 22, 454, 48);
    LDescription = Label(client, "LDescription", "Description", 8, 76);
    MDescription = new QPlainTextEdit(client);
    MDescription->setObjectName("MDescription");
    MDescription->setGeometry(8, 92, 454, 64);
    LCopyright = Label(client, "LCopyright", "Copyright", 8, 162);
    ECopyright = new QLineEdit(client);
    ECopyright->setObjectName("ECopyright");
    ECopyright->setGeometry(8, 178, 454, 22);
    RBMusic = new QRadioButton("Music file", client);
    RBMusic->setObjectName("RBMusic");
    RBMusic->setGeometry(8, 208, 140, 20);
    RBImage = new QRadioButton("Image", client);
    RBImage->setObjectName("RBImage");
    RBImage->setGeometry(160, 208, 140, 20);
    LHtml = Label(client, "LHtml", "Target dir for deployed HTML file", 8, 234);
    CBHtml = HistoryBox(client, "CBHtml", "");
    CBHtml->setGeometry(8, 250, 428, 22);
    SBBrowse = new TSpeedButton(client);
    SBBrowse->setObjectName("SBBrowse");
    SBBrowse->SetCaption("...");
    SBBrowse->setGeometry(440, 250, 22, 22);
    LPlayer = Label(client, "LPlayer", "HTTP address of the deployed web control", 8, 278);
    CBPlayer = HistoryBox(client, "CBPlayer", "http://");
    CBPlayer->setGeometry(8, 294, 454, 22);
    LMusic = Label(client, "LMusic", "HTTP address for deployed music file", 8, 320);
    CBMusic = HistoryBox(client, "CBMusic", "http://");
    CBMusic->setGeometry(8, 336, 454, 22);
    // This group lies over the rows of the player and music addresses; UpdateKindControls shows
    // either the group or those rows, never both.
    RGImageKind = new TRadioGroup(" Kind ", {"BMP", "GIF", "JPEG", "Metafile"}, 4, client);
    RGImageKind->setObjectName("RGImageKind");
    RGImageKind->NameItems({"RBBmp", "RBGif", "RBJpeg", "RBMetafile"});
    RGImageKind->setGeometry(8, 280, 454, 48);
    RGImageKind->SetItemIndex(0);
    BBOk = DialogServices::Button(client, "BBOk", "&Ok");
    BBOk->setDefault(true);
    BBOk->setGeometry(302, 366, 76, 25);
    BBCancel = DialogServices::Button(client, "BBCancel", "Cancel");
    BBCancel->setGeometry(386, 366, 76, 25);
    // The controls exist now: the chosen language's texts go on them.
    FLPublishProperties->Translate();

    // Qt emits clicked for the user's action but not for setChecked, so restoring the kind further
    // down does not write it back to the settings.
    connect(RBMusic, &QRadioButton::clicked, this, [this] { RBMusicClick(); });
    connect(RBImage, &QRadioButton::clicked, this, [this] { RBImageClick(); });
    RGImageKind->OnClick = [this] { RGImageKindClick(); };
    SBBrowse->OnClick = [this](TObject*) { SBBrowseClick(); };
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormPlace::ReadBounds(this, PublishSection, false);
    FormPlace::KeepBounds(this, PublishSection);
    FillHistory(CBHtml, "Html");
    FillHistory(CBPlayer, "Player");
    FillHistory(CBMusic, "Music");
    TIniFile* ini = ProgramSettings();
    // Music is the choice when there are no settings or none has been stored yet.
    const bool music = ini ? ini->ReadBool(PublishSection, "FileKind", true) : true;
    RBMusic->setChecked(music);
    RBImage->setChecked(!music);
    RGImageKind->SetItemIndex(ini ? ini->ReadInteger(PublishSection, "ImageKind", 0) : 0);
    // setChecked runs neither click handler, so the visible rows have to be matched to the
    // restored kind here.
    UpdateKindControls();
    // The file is looked for in the process's current directory; when no version can be read from
    // it, the default set in the class stays and goes into the page.
    const std::string version = FileVersion((std::filesystem::current_path() / "CorvantideWeb.ocx").string());
    if (!version.empty()) ControlVersion = version;
}

// Reads the entries that WriteHistory stores: for the key "Html" these are "HtmlCount", then
// "Html0", "Html1" and so on. Empty values are skipped.
void TFPublishProperties::FillHistory(QComboBox* Box, const char* Key)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    // Filling the list leaves the text in the edit as it was.
    const QString text = Box->currentText();
    const std::string key = Key;
    const int count = ini->ReadCount(PublishSection, key + "Count", key);
    for (int i = 0; i < count; ++i) {
        const std::string value = ini->ReadString(PublishSection, key + std::to_string(i), "");
        if (!value.empty()) Box->addItem(QString::fromStdString(value));
    }
    Box->setEditText(text);
}

// Stores the box's text as the newest entry ahead of the listed ones. With A and B in the list and
// C typed, the count becomes 3 and the entries are C, A, B. The box itself is left unchanged, so
// the new order shows when the dialog is next built.
void TFPublishProperties::WriteHistory(QComboBox* Box, const char* Key)
{
    TIniFile* ini = ProgramSettings();
    // A text already in the list is not stored again, nor moved to the front; a difference in case
    // makes it a new entry.
    if (!ini || Box->findText(Box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    const std::string key = Key;
    ini->WriteInteger(PublishSection, key + "Count", Box->count() + 1);
    ini->WriteString(PublishSection, key + "0", Box->currentText().toStdString());
    for (int i = 0; i < Box->count(); ++i)
        ini->WriteString(PublishSection, key + std::to_string(i + 1), Box->itemText(i).toStdString());
}

// Derives the visibility from RBMusic alone, so it must run after each change of the radio
// buttons, whether by click or by code.
void TFPublishProperties::UpdateKindControls()
{
    const bool music = RBMusic->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(LPlayer), static_cast<QWidget*>(CBPlayer), static_cast<QWidget*>(LMusic),
                       static_cast<QWidget*>(CBMusic)})
        w->setVisible(music);
    RGImageKind->setVisible(!music);
}

// Serves both radio buttons: they share a parent and so exclude each other, and by the time of the
// click RBMusic already shows the new choice.
void TFPublishProperties::RBMusicClick()
{
    if (TIniFile* ini = ProgramSettings()) ini->WriteBool(PublishSection, "FileKind", RBMusic->isChecked());
    UpdateKindControls();
}

// Choosing the image has already unchecked RBMusic, so the shared handler stores false.
void TFPublishProperties::RBImageClick() { RBMusicClick(); }

// The stored number is the item's position in the group; reordering the items would change the
// meaning of stored settings and must be matched in the extensions of BBOkClick.
void TFPublishProperties::RGImageKindClick()
{
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(PublishSection, "ImageKind", RGImageKind->ItemIndex());
}

// The current text goes in as the folder and is replaced only when the selection succeeds;
// BBOkClick adds a missing final slash later.
void TFPublishProperties::SBBrowseClick()
{
    std::string folder = CBHtml->currentText().toStdString();
    if (SelectDirectory(this, LHtml->text().toStdString(), folder)) CBHtml->setEditText(QString::fromStdString(folder));
}

// Searches the raw bytes for the signature instead of walking the file's structure, and uses the
// first match.
std::string TFPublishProperties::FileVersion(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    if (!file) return {};
    // A version resource holds its fixed part after the signature 0xFEEF04BD:
    // the structure's version, then the file version's two double words.
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The signature is stored with its lowest byte first, hence the reversed order.
    const std::string signature("\xBD\x04\xEF\xFE", 4);
    const size_t at = data.find(signature);
    // The last byte read below lies at offset 15 from the signature, so 16 bytes must remain.
    if (at == std::string::npos || data.size() - at < 16) return {};
    const auto word = [&](size_t Offset) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + Offset);
        return static_cast<unsigned>(p[0] | (p[1] << 8));
    };
    // Each double word is little-endian: its high word follows its low word.
    char text[48];
    // The bytes 02 00 01 00 00 00 05 00 from offset 8 on give "1,2,5,0". Four numbers of at most
    // 65535 with commas and the end mark need 24 characters, so the buffer suffices.
    std::snprintf(text, sizeof text, "%u,%u,%u,%u", word(10), word(8), word(14), word(12));
    return text;
}

// Works in a single pass, so the ampersands it adds are not escaped again. Apostrophes stay as
// they are, so attribute values built with it must stand in double quotes.
std::string TFPublishProperties::HtmlText(const std::string& Text)
{
    std::string result;
    result.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

// Takes one name, not a path, since a slash is encoded too. "My Song" becomes "My%20Song", and a
// letter of two UTF-8 bytes becomes two percent groups.
std::string TFPublishProperties::AddressSegment(const std::string& Name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    for (char c : Name) {
        const auto b = static_cast<unsigned char>(c);
        // The bound keeps bytes of multibyte characters out even where the locale's isalnum would
        // accept them.
        if (std::isalnum(b) && b < 0x80)
            result += c;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            result += c;
        else {
            result += '%';
            result += digits[b >> 4];
            result += digits[b & 15];
        }
    }
    return result;
}

// Blank lines inside the text are kept: "a", a blank line and "b" give three entries.
std::vector<std::string> TFPublishProperties::MemoLines(const QPlainTextEdit* Memo)
{
    std::vector<std::string> lines;
    const QString text = Memo->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    // Splitting after a final line break leaves one empty piece, which is dropped; a memo holding
    // just one line break still gives one empty line.
    if (text.endsWith('\n')) lines.pop_back();
    return lines;
}

void TFPublishProperties::WriteHtmlLine(std::string& Page, const std::string& Text, bool Indented)
{
    if (Indented) Page += '\t';
    Page += Text;
    Page += "\r\n";
}

// An empty Picture selects the music page, so a picture page needs a name. The player and music
// addresses are joined to file names directly and must already end in a slash, which BBOkClick
// sees to.
std::string TFPublishProperties::BuildPage(const std::string& Score, const std::string& Picture) const
{
    const bool music = Picture.empty();
    const std::vector<std::string> title = MemoLines(MTitle);
    const std::vector<std::string> description = MemoLines(MDescription);
    std::string heading;
    // The browser's title is a single line, so the lines "Suite" and "No. 2" become "Suite No. 2",
    // while the H1 below keeps them apart.
    for (const std::string& line : title) heading += (heading.empty() ? "" : " ") + line;
    // Without any title text the score's file name, less its extension, names the page; no H1 is
    // made from it.
    if (heading.empty()) heading = ChangeFileExt(Score, "");

    std::string page;
    WriteHtmlLine(page, "<!DOCTYPE html>");
    WriteHtmlLine(page, "<HTML>");
    WriteHtmlLine(page, "<HEAD>");
    WriteHtmlLine(page, "<META charset=\"utf-8\">");
    WriteHtmlLine(page, "<TITLE>" + HtmlText(heading) + "</TITLE>");
    const std::string player = CBPlayer->currentText().toStdString();
    const std::string address = CBMusic->currentText().toStdString();
    // The viewer's script from the control's package; the version keeps a
    // browser from showing the page with an older package it has kept.
    // A height of 100% is the window's, as the control's was.
    if (music) WriteHtmlLine(page, "<STYLE>html, body { height: 100% }</STYLE>");
    if (music)
        WriteHtmlLine(
            page, "<SCRIPT src=\"" + HtmlText(player + ViewerScript + "?version=" + ControlVersion) + "\"></SCRIPT>");
    WriteHtmlLine(page, "</HEAD>");
    WriteHtmlLine(page, "<BODY>");
    if (!title.empty()) {
        WriteHtmlLine(page, "<H1>");
        for (size_t i = 0; i < title.size(); ++i)
            WriteHtmlLine(page, HtmlText(title[i]) + (i + 1 < title.size() ? "<BR>" : ""));
        WriteHtmlLine(page, "</H1>");
    }
    if (music) {
        // The control's object tag with its "FileName" parameter; the loader
        // puts a score view in its place. A score on another site is allowed
        // by its origin.
        WriteHtmlLine(page, "<OBJECT");
        WriteHtmlLine(page, std::string("classid=\"clsid:") + ControlClassId + "\"", true);
        WriteHtmlLine(page, "codebase=\"" + HtmlText(player + "CorvantideWeb.cab#version=" + ControlVersion) + "\"",
                      true);
        for (const char* attribute : {"width=100%", "height=100%", "align=center", "hspace=0", "vspace=0"})
            WriteHtmlLine(page, attribute, true);
        WriteHtmlLine(page, ">");
        // Only the score's name is percent-encoded; the address is taken as typed and just escaped
        // for HTML.
        WriteHtmlLine(page, "<PARAM NAME=\"FileName\" VALUE=\"" + HtmlText(address + AddressSegment(Score)) + "\">");
        const std::string origin = AddressOrigin(address);
        // The origin is empty when the user went on with a music address that is not an absolute
        // one; the parameter is then left out.
        if (!origin.empty()) WriteHtmlLine(page, "<PARAM NAME=\"AllowedOrigins\" VALUE=\"" + HtmlText(origin) + "\">");
        WriteHtmlLine(page, "</OBJECT>");
    } else {
        WriteHtmlLine(page, "<IMG");
        WriteHtmlLine(page, "alt=\"" + HtmlText(Picture) + "\"", true);
        // The source is the bare file name because the picture lies in the same folder as the
        // page.
        WriteHtmlLine(page, "src=\"" + HtmlText(AddressSegment(Picture)) + "\" border=0>", true);
    }
    for (size_t i = 0; i < description.size(); ++i)
        WriteHtmlLine(page, HtmlText(description[i]) + (i + 1 < description.size() ? "<BR>" : ""));
    const std::string copyright = ECopyright->text().toStdString();
    // The trimmed text only decides whether there is a notice; the notice itself is written as
    // typed.
    if (!ECopyright->text().trimmed().isEmpty()) WriteHtmlLine(page, "<P>" + HtmlText(copyright) + "</P>");
    WriteHtmlLine(page, "</BODY>");
    WriteHtmlLine(page, "</HTML>");
    return page;
}

// Each early return leaves the dialog open with its entries, so the user can correct them and try
// again.
void TFPublishProperties::BBOkClick()
{
    TDocumentServices* document = ActiveEditor();
    if (!document) return;
    const std::string score = ExtractFileName(document->DocumentFileName());
    const std::string caption = windowTitle().toStdString();
    const auto message = [this](int Index) { return FLPublishProperties->GetMessage(Index); };

    std::string folder = CBHtml->currentText().toStdString();
    // Passing an error code makes a path that cannot be examined count as no folder instead of
    // throwing.
    std::error_code error;
    if ((!StartsWithNoCase(folder, "http://") || folder.size() <= 7) &&
        !std::filesystem::is_directory(std::filesystem::path(folder), error)) {
        Tell(caption, message(1), 0);
        return;
    }
    // File names are appended directly to the folder. Writing the slash back to the box also keeps
    // the history from holding the same folder with and without it.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
        CBHtml->setEditText(QString::fromStdString(folder));
    }

    const bool music = RBMusic->isChecked();
    std::string picture;
    if (music) {
        for (QComboBox* box : {CBPlayer, CBMusic}) {
            const QString text = box->currentText();
            if (!text.isEmpty() && !text.endsWith('/')) box->setEditText(text + '/');
        }
        std::string question;
        // Doubtful addresses do not stop publishing: the remarks on both are joined into one
        // question, and Yes goes on with them as typed.
        if (!IsWebAddress(CBPlayer->currentText().toStdString())) question = message(2);
        if (!IsWebAddress(CBMusic->currentText().toStdString()))
            question = question.empty() ? message(3) : question + ", " + message(3);
        if (!question.empty() && Ask(caption, question + ", " + message(0) + "?") != TFMessageBlock::mrYes) return;
    } else {
        // The order must follow the items of RGImageKind, whose index selects the extension.
        static const char* const extensions[] = {".bmp", ".gif", ".jpg", ".wmf"};
        const int kind = RGImageKind->ItemIndex();
        // An index outside 0 to 3, such as -1 for no selection or a stray stored number, falls
        // back to ".bmp".
        const std::string file = folder + ChangeFileExt(score, extensions[kind >= 0 && kind < 4 ? kind : 0]);
        if (std::filesystem::exists(std::filesystem::path(file), error) &&
            Ask(message(5), Routins::ReplacePlaceholder(message(6), file)) != TFMessageBlock::mrYes)
            return;
        // The page names the picture the export wrote (the first page's file
        // when it wrote one a page); nothing is published when it wrote none.
        std::string written;
        if (!document->ExportPictures(file, written)) return;
        picture = ExtractFileName(written);
    }

    // The picture has to be exported first, since the page refers to the name that the export
    // reported.
    const std::string page = BuildPage(score, picture);
    const std::string html = folder + ChangeFileExt(score, ".html");
    const auto write = [&](TStream& Stream) { Stream.WriteBuffer(page.data(), static_cast<int64_t>(page.size())); };
    // When the write does not succeed, neither the histories nor the closing notice follow.
    if (!Failures::Reporting([&] { AtomicReplace(html, write); }, caption)) return;

    WriteHistory(CBHtml, "Html");
    // On a picture page the address boxes are hidden and unchecked, so their texts are not
    // remembered.
    if (music) {
        WriteHistory(CBPlayer, "Player");
        WriteHistory(CBMusic, "Music");
    }
    // The line break between the notice's sentences is this system's own
    // (a line feed and a carriage return would break the line twice).
    Tell(caption,
         Routins::ReplacePlaceholders(
             message(music ? 4 : 7),
             {html, "\n", CBPlayer->currentText().toStdString(), score, CBMusic->currentText().toStdString()}),
         1);
    accept();
}
