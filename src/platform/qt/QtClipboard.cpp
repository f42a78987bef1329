#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

QString TQtClipboardBackend::MimeType(const std::string& name)
{
    return QStringLiteral("application/x-corvantide5-") + QString::fromStdString(name).toLower();
}

bool TQtClipboardBackend::HasFormat(const std::string& name)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(MimeType(name));
}

bool TQtClipboardBackend::GetData(const std::string& name, std::vector<uint8_t>& data)
{
    const QMimeData* mimeData = QGuiApplication::clipboard()->mimeData();
    const QString mime = MimeType(name);
    if (!mimeData || !mimeData->hasFormat(mime)) return false;
    const QByteArray bytes = mimeData->data(mime);
    data.assign(bytes.begin(), bytes.end());
    return true;
}

void TQtClipboardBackend::SetData(const std::vector<TClipboardFormatData>& formats)
{
    auto* data = new QMimeData;
    for (const auto& [name, bytes] : formats) {
        if (name == ClipboardBitmapFormat)
            data->setImageData(QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
        data->setData(MimeType(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())));
    }
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void InstallQtClipboard()
{
    static TQtClipboardBackend backend;
    SetClipboardBackend(&backend);
}
