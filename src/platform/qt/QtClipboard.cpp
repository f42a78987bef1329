/*
 * Carries named clipboard formats over Qt's clipboard as MIME data. The two text formats are read
 * from Qt's own text entry and converted on the way, so text copied by other programs is found
 * too, while any other name is looked up under the MIME type that MimeType derives from it.
 * SetData gathers all formats into one QMimeData, which replaces the clipboard's previous content
 * in a single step.
 */
#include "platform/qt/QtClipboard.h"

#include "platform/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

QString TQtClipboardBackend::MimeType(const std::string& name)
{
    return QStringLiteral("application/x-corvantide5-") + QString::fromStdString(name).toLower();
}

namespace {

bool IsTextFormat(const std::string& name)
{
    return name == ClipboardUnicodeTextFormat || name == ClipboardAnsiTextFormat;
}

} // namespace

bool TQtClipboardBackend::HasFormat(const std::string& name)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && IsTextFormat(name)) return data->hasText();
    return data && data->hasFormat(MimeType(name));
}

bool TQtClipboardBackend::GetData(const std::string& name, std::vector<uint8_t>& data)
{
    const QMimeData* mimeData = QGuiApplication::clipboard()->mimeData();
    if (mimeData && IsTextFormat(name)) {
        if (!mimeData->hasText()) return false;
        const QString text = mimeData->text();
        // Readers expect a closing zero: "AB" becomes 41 42 00, and an empty text a single 00.
        if (name == ClipboardAnsiTextFormat) {
            const std::string ansi = Text::Utf8ToAnsi(text.toStdString());
            data.assign(ansi.begin(), ansi.end());
            data.push_back(0);
            return true;
        }
        const auto* units = reinterpret_cast<const uint8_t*>(text.utf16());
        // size() counts 16-bit units, so a character outside the basic plane takes four bytes; the
        // two zero bytes below end the text.
        data.assign(units, units + 2 * text.size());
        data.push_back(0);
        data.push_back(0);
        return true;
    }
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
        // No continue follows: the bitmap goes out as an image for other programs and also as raw
        // bytes under its MIME type, where GetData looks for it.
        if (name == ClipboardBitmapFormat)
            data->setImageData(QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
        if (name == ClipboardUnicodeTextFormat) {
            // Up to the terminating zero character.
            size_t units = bytes.size() / 2;
            // Both bytes of a unit must be zero. In 41 00 42 00 00 00 the scan stops at unit 2,
            // leaving "AB".
            for (size_t i = 0; i < units; ++i)
                if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
                    units = i;
                    break;
                }
            data->setText(QString::fromStdString(Text::Utf16LeBytesToUtf8(bytes.data(), units)));
            continue;
        }
        data->setData(MimeType(name),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void InstallQtClipboard()
{
    static TQtClipboardBackend backend;
    SetClipboardBackend(&backend);
}
