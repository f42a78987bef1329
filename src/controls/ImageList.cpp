/*
 * Cuts added images into frames of the list's size, stores each as a picture and draws them by
 * index. Add and Clear end in Change, which calls the handlers of the registered links. A link and
 * its list point at each other, so whichever is destroyed first clears the other's pointer.
 */
#include "controls/ImageList.h"

#include <algorithm>

TChangeLink::~TChangeLink()
{
    if (FSender) FSender->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(QObject* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner),
      FWidth(AWidth),
      FHeight(AHeight)
{
}

TCustomImageList::~TCustomImageList()
{
    for (TChangeLink* link : FLinks) link->FSender = nullptr;
}

int TCustomImageList::Add(const QImage& Image)
{
    int first = Count();
    // A strip 40 wide in a list 16 wide gives 40 / 16 = 2 frames and loses its last 8 columns; a
    // narrower image still gives one frame, transparent on the right.
    int frames = std::max(1, Image.width() / std::max(1, FWidth));
    for (int i = 0; i < frames; ++i) {
        QImage frame(FWidth, FHeight, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        for (int y = 0; y < std::min(FHeight, Image.height()); ++y)
            for (int x = 0; x < FWidth && i * FWidth + x < Image.width(); ++x)
                frame.setPixel(x, y, Image.pixel(i * FWidth + x, y));
        FImages.push_back(std::make_unique<TPicture>());
        FImages.back()->SetImage(frame);
    }
    Change();
    return first;
}

void TCustomImageList::Clear()
{
    FImages.clear();
    Change();
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index) const
{
    if (Index >= 0 && Index < Count()) FImages[static_cast<size_t>(Index)]->Draw(Canvas, X, Y);
}

QImage TCustomImageList::Image(int Index) const
{
    return Index >= 0 && Index < Count() ? FImages[static_cast<size_t>(Index)]->Image() : QImage();
}

void TCustomImageList::RegisterChanges(TChangeLink* Link)
{
    if (!Link || Link->FSender == this) return;
    // A link sits in one list at a time, as its destructor unregisters only from FSender.
    if (Link->FSender) Link->FSender->UnRegisterChanges(Link);
    Link->FSender = this;
    FLinks.push_back(Link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Link)
{
    auto it = std::find(FLinks.begin(), FLinks.end(), Link);
    if (it == FLinks.end()) return;
    FLinks.erase(it);
    Link->FSender = nullptr;
}

void TCustomImageList::Change()
{
    // Walks a copy, since a handler may register or unregister links and so invalidate iterators
    // into FLinks.
    std::vector<TChangeLink*> links = FLinks;
    for (TChangeLink* link : links)
        if (link->OnChange) link->OnChange(this);
}
