#pragma once

#include "libraries/Template.h"
#include "platform/LibraryNotice.h"
#include "score/model/ItemList.h"

#include <cstdint>
#include <string>

// A user symbol: a drawing of graphic objects (texts, pictures, lines,
// rectangles, ellipses, arcs) with a name and a group, kept as
// Templates/<FileName>.smb. Files of the older layout are converted as read.
class TCvSymbolDescription : public TCvItemListOwner, public Template::TNamedTemplate<TCvSymbolDescription> {
public:
    TCvSymbolDescription() = default;
    ~TCvSymbolDescription() override { ClearItems(); }
    TCvSymbolDescription(const TCvSymbolDescription&) = delete;
    TCvSymbolDescription& operator=(const TCvSymbolDescription&) = delete;

    std::string Name;
    std::string Group;
    std::string FileName;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t FileVersion = 0;
    // The drawing has been read from the file.
    bool Loaded = false;

    // Frees the items.
    void Clear() { ClearItems(); }
    // Appends an item; the description owns it from then on.
    void AddItem(TCvItem* Item);

    std::string Path() const { return Template::PathFor(FileName, Template::SymbolFile.Extension); }
    void ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;

private:
    // An item of the older layout: a byte count, the record, and what follows it.
    void ReadOldItem(TStream& Stream);
};

namespace SymbolLibrary {
// The user-symbol library's change notice: told when a symbol leaves the
// library and when the list is read anew.
TLibraryNotice& Notice();
} // namespace SymbolLibrary
