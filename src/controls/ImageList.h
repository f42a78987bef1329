#pragma once

#include "controls/Component.h"
#include "controls/Picture.h"

#include <memory>
#include <vector>

class TCustomImageList;

// A control's link to an image list: OnChange fires whenever the list changes.
// The list forgets the link when the link goes, and the link forgets the list
// when the list goes (Sender becomes nil).
class TChangeLink {
public:
    TChangeLink() = default;
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;
    ~TChangeLink();

    TCustomImageList* Sender() const { return FSender; }
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* FSender = nullptr;
};

// Pictures of one size, drawn by index. Owners that keep a list in a property
// watch QObject::destroyed, so that a freed list is detached, never used.
class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(QObject* AOwner, int AWidth = 16, int AHeight = 16);
    ~TCustomImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Adds the picture, or each Width-wide frame of a wider strip; returns the
    // index of the first one added.
    int Add(const QImage& Image);
    void Clear();
    // Nothing for an index outside the list.
    void Draw(TCanvas& Canvas, int X, int Y, int Index) const;
    // The picture at the index; a null image outside the list.
    QImage Image(int Index) const;

    void RegisterChanges(TChangeLink* Link);
    void UnRegisterChanges(TChangeLink* Link);

private:
    void Change();

    int FWidth, FHeight;
    std::vector<std::unique_ptr<TPicture>> FImages;
    std::vector<TChangeLink*> FLinks;
};
