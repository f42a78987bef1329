#pragma once

#include "score/model/Item.h"

#include <string>
#include <vector>

// Block offsets of a picture object.
namespace ImageBlock {
constexpr size_t X = 0; // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t Page = 8;   // 1-based page number
constexpr size_t Flags = 10; // bit 0 behind, bit 5 transparent, bit 6 stretched, bit 7 centred
constexpr uint16_t Size = 16;
} // namespace ImageBlock

// Graphic classes of a picture, as stored.
enum TCvGraphicClass : uint16_t {
    gcNone = 0,
    gcBitmap = 256,
    gcGif = 257,
    gcJpeg = 258,
    gcIcon = 259,
    gcMetafile = 260,
};

// A picture as a picture object keeps it: its graphic class and its bytes.
struct TCvGraphic {
    TCvGraphicClass GraphicClass = gcNone;
    std::vector<uint8_t> Data;
};

// Reads a picture file: BMP, GIF, JPEG, ICO and metafiles are kept as they
// are; a PNG, which no graphic class holds, is drawn through the bitmap canvas
// and kept as a BMP. Raises for other contents.
TCvGraphic ReadGraphicFile(const std::string& FileName);

// A picture placed on a page (kind 201). The graphic keeps the bytes it was
// stored with (a BMP, GIF, JPEG, ICO or metafile stream), so that saving gives
// them back unchanged; decoding them for drawing is the canvas backend's job.
class TCvImage : public TCvItem {
public:
    explicit TCvImage(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvImage"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvImage(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    TCvGraphicClass GraphicClass() const { return FGraphicClass; }
    const std::vector<uint8_t>& GraphicData() const { return FGraphicData; }
    bool HasGraphic() const { return FGraphicClass != gcNone; }
    // Raises for a class outside the table (gcNone clears the picture).
    void SetGraphic(TCvGraphicClass GraphicClass, std::vector<uint8_t> Data);
    void ClearGraphic();

private:
    TCvGraphicClass FGraphicClass = gcNone;
    std::vector<uint8_t> FGraphicData;
};
