#include "services/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QString>

std::vector<std::string> TSaveDialog::NameFilters(const std::string& Filter)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= Filter.size()) {
        const size_t bar = Filter.find('|', from);
        parts.push_back(Filter.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    std::vector<std::string> result;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        // Qt reads the patterns, separated by blanks, from the parentheses
        // that end the entry; the entry's own list there gives way to them.
        std::string text = parts[i];
        const size_t open = text.rfind('(');
        if (!text.empty() && text.back() == ')' && open != std::string::npos) text.erase(open);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        result.push_back(text + " (" + patterns + ")");
    }
    return result;
}

static void PrepareDialog(QFileDialog& Dialog, const std::string& Filter, int FilterIndex)
{
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const std::string& f : TSaveDialog::NameFilters(Filter)) filters << QString::fromStdString(f);
    Dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) Dialog.selectNameFilter(filters[FilterIndex - 1]);
}

static int ChosenFilterIndex(const QFileDialog& Dialog)
{
    const int index = static_cast<int>(Dialog.nameFilters().indexOf(Dialog.selectedNameFilter()));
    return index < 0 ? 1 : index + 1;
}

bool TSaveDialog::Execute()
{
    QFileDialog dialog(FParent, QString::fromStdString(Title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog asks about an existing file itself only when told to; the
    // callers ask through the program's message box.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    PrepareDialog(dialog, Filter, FilterIndex);
    const QString name = QString::fromStdString(FileName);
    const QFileInfo info(name);
    if (!info.path().isEmpty() && info.path() != ".") dialog.setDirectory(info.path());
    dialog.selectFile(info.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().first().toStdString();
    FilterIndex = ChosenFilterIndex(dialog);
    return true;
}

// The folder of the file last chosen in an open dialog: the next one starts there,
// as a desktop's own open dialogs do for a program.
static QString& LastOpenFolder()
{
    static QString folder;
    return folder;
}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(FParent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    PrepareDialog(dialog, Filter, FilterIndex);
    if (const QString& last = LastOpenFolder(); !last.isEmpty() && QFileInfo(last).isDir()) dialog.setDirectory(last);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The chosen file's folder: a path typed whole leaves the dialog where it was.
    if (!dialog.selectedFiles().isEmpty()) LastOpenFolder() = QFileInfo(dialog.selectedFiles().first()).absolutePath();
    Files.clear();
    for (const QString& file : dialog.selectedFiles()) Files.push_back(file.toStdString());
    FilterIndex = ChosenFilterIndex(dialog);
    return !Files.empty();
}

bool SelectDirectory(QWidget* Parent, const std::string& Caption, std::string& Folder)
{
    QFileDialog dialog(Parent, QString::fromStdString(Caption));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!Folder.empty() && QFileInfo(QString::fromStdString(Folder)).isDir())
        dialog.setDirectory(QString::fromStdString(Folder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    Folder = dialog.selectedFiles().first().toStdString();
    return true;
}
