/*
 * Keeps a picture as one ARGB32 image and draws it from PNG bytes that are encoded on demand.
 * Loading, assigning and clearing all end in SetImage, which drops both cached encodings, opaque
 * and keyed, before it fires OnChange, so a handler that redraws gets the new picture.
 */
#include "controls/Picture.h"

#include <QBuffer>

void TPicture::SetImage(const QImage& Image)
{
    // Encoded walks the scan lines as QRgb, which needs 32 bits per pixel.
    FImage = Image.isNull() ? QImage() : Image.convertToFormat(QImage::Format_ARGB32);
    FOpaque.clear();
    FKeyed.clear();
    if (OnChange) OnChange(nullptr);
}

void TPicture::LoadFromFile(const QString& FileName) { SetImage(QImage(FileName)); }

const std::vector<uint8_t>& TPicture::Encoded(bool Transparent) const
{
    std::vector<uint8_t>& bytes = Transparent ? FKeyed : FOpaque;
    if (!bytes.empty() || FImage.isNull()) return bytes;
    QImage image = FImage;
    if (Transparent) {
        QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key) line[x] = 0;
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes.assign(data.begin(), data.end());
    return bytes;
}

void TPicture::Draw(TCanvas& Canvas, int X, int Y, bool Transparent) const
{
    StretchDraw(Canvas, Bounds(X, Y, FImage.width(), FImage.height()), Transparent);
}

void TPicture::StretchDraw(TCanvas& Canvas, const TRect& R, bool Transparent) const
{
    if (FImage.isNull()) return;
    Canvas.StretchDraw(R, Encoded(Transparent));
}

QImage ControlPicture(const QString& Name)
{
    return QImage(QStringLiteral(":/controls/") + Name + QStringLiteral(".png"));
}
