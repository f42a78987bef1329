#pragma once

#include "libraries/Template.h"
#include "platform/LibraryNotice.h"

#include <memory>
#include <string>
#include <vector>

// A list-shaped library in one template file (Templates/<Name> with the kind's
// extension): header with field count 1, then a u16 record count and the
// records. T reads and writes one record (ReadFromStream answers whether the
// data held one). Its notice is told when an entry leaves the list, before
// the entry is freed.
template <class T> class TCvLibrary {
public:
    explicit TCvLibrary(const Template::TTemplateKind& Kind) : FKind(Kind) {}
    TCvLibrary(const TCvLibrary&) = delete;
    TCvLibrary& operator=(const TCvLibrary&) = delete;

    std::string Name = "Default";
    // The version word of the file read last.
    uint16_t FileVersion = 0;

    int Count() const { return static_cast<int>(FItems.size()); }
    // nil outside 0..Count-1
    T* Get(int Index) const
    {
        return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
    }
    T* Add()
    {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    void Delete(int Index)
    {
        if (Index < 0 || Index >= Count()) return;
        const std::unique_ptr<T> taken = std::move(FItems[static_cast<size_t>(Index)]);
        FItems.erase(FItems.begin() + Index);
        FNotice.Tell(taken.get());
    }
    // Takes the entry at From out and puts it at To (both within the list).
    void Move(int From, int To)
    {
        if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To) return;
        std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(From)]);
        FItems.erase(FItems.begin() + From);
        FItems.insert(FItems.begin() + To, std::move(item));
    }
    void Clear()
    {
        std::vector<std::unique_ptr<T>> old;
        std::swap(old, FItems);
        FNotice.Tell();
    }
    TLibraryNotice& Notice() { return FNotice; }

    std::string FileName() const { return Template::PathFor(Name, FKind.Extension); }
    // Appends the records of the library's file, when it exists.
    void Load()
    {
        Template::LoadFile(FileName(), [this](TStream& Stream) { ReadFromStream(Stream); });
    }
    void Save() const
    {
        Template::SaveFile(FileName(), [this](TStream& Stream) { WriteToStream(Stream); });
    }

    // Appends the records of the file; records missing at the end of the data
    // are absent.
    void ReadFromStream(TStream& Stream)
    {
        const Template::THeader header = Template::ReadHeader(Stream, FKind, FileVersion);
        if (header.FieldCount < 1) return;
        Template::ReadFields([&] {
            const uint16_t count = Stream.ReadU16();
            for (unsigned i = 0; i < count; ++i) {
                auto item = std::make_unique<T>();
                if (!item->ReadFromStream(Stream)) break;
                FItems.push_back(std::move(item));
            }
        });
    }
    void WriteToStream(TStream& Stream) const
    {
        if (FItems.size() > 0xFFFF) throw Exception("Too many entries to store (more than 65535)");
        Template::WriteHeader(Stream, FKind);
        Stream.WriteU16(static_cast<uint16_t>(FItems.size()));
        for (const auto& item : FItems) item->WriteToStream(Stream);
    }

private:
    const Template::TTemplateKind& FKind;
    std::vector<std::unique_ptr<T>> FItems;
    TLibraryNotice FNotice;
};
