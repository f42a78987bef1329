#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString TQtClipboardBackend::MimeType(const std::string& Name)
{
    return QStringLiteral("application/x-corvantide5-") + QString::fromStdString(Name).toLower();
}

bool TQtClipboardBackend::HasFormat(const std::string& Name)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(MimeType(Name));
}

bool TQtClipboardBackend::GetData(const std::string& Name, std::vector<uint8_t>& Data)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString mime = MimeType(Name);
    if (!data || !data->hasFormat(mime)) return false;
    const QByteArray bytes = data->data(mime);
    Data.assign(bytes.begin(), bytes.end());
    return true;
}

void TQtClipboardBackend::SetData(const std::vector<TClipboardFormatData>& Formats)
{
    auto* data = new QMimeData;
    for (const auto& [name, bytes] : Formats)
        data->setData(MimeType(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void InstallQtClipboard()
{
    static TQtClipboardBackend backend;
    SetClipboardBackend(&backend);
}
