#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

// A picture a control owns: a bitmap, or nothing. Assigning copies; every
// change fires OnChange. Drawn on a TCanvas at its own size; drawn transparent,
// the colour of its lower-left pixel is left out, as bitmaps are drawn
// transparent.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    const QImage& Image() const { return FImage; }

    void Assign(const TPicture& Source) { SetImage(Source.FImage); }
    void SetImage(const QImage& Image);
    void Clear() { SetImage(QImage()); }
    // A file or a Qt resource (":/..."); a missing or unreadable one leaves the picture empty.
    void LoadFromFile(const QString& FileName);

    // The picture drawn with its top-left corner at (X, Y), or stretched into R.
    void Draw(TCanvas& Canvas, int X, int Y, bool Transparent = false) const;
    void StretchDraw(TCanvas& Canvas, const TRect& R, bool Transparent = false) const;

    TNotifyEvent OnChange;

private:
    const std::vector<uint8_t>& Encoded(bool Transparent) const;

    QImage FImage;
    mutable std::vector<uint8_t> FOpaque, FKeyed; // PNG bytes, made on first draw
};

// A program picture by name ("LEFT", "TOPHOLE" ...) from the resources of the controls.
QImage ControlPicture(const QString& Name);
