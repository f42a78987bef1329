#include "platform/Clipboard.h"

#include "platform/CaseFold.h"
#include "platform/Exception.h"

#include <algorithm>

namespace {

constexpr unsigned FirstPrivateFormat = 0xC000;

TClipboardBackend*& CurrentBackend()
{
    static TClipboardBackend* backend = nullptr;
    return backend;
}

TMemoryClipboardBackend& MemoryBackend()
{
    static TMemoryClipboardBackend backend;
    return backend;
}

std::vector<std::string>& FormatNames()
{
    static std::vector<std::string> names;
    return names;
}

TClipboard*& CurrentClipboard()
{
    static TClipboard* clipboard = nullptr;
    return clipboard;
}

} // namespace

bool TMemoryClipboardBackend::HasFormat(const std::string& Name)
{
    return std::any_of(FFormats.begin(), FFormats.end(), [&](const auto& f) { return f.first == Name; });
}

bool TMemoryClipboardBackend::GetData(const std::string& Name, std::vector<uint8_t>& Data)
{
    for (const auto& f : FFormats)
        if (f.first == Name) {
            Data = f.second;
            return true;
        }
    return false;
}

TClipboardBackend* ClipboardBackend()
{
    return CurrentBackend() ? CurrentBackend() : &MemoryBackend();
}

TClipboardBackend* SetClipboardBackend(TClipboardBackend* Backend)
{
    TClipboardBackend* previous = ClipboardBackend();
    CurrentBackend() = Backend;
    return previous;
}

unsigned RegisterClipboardFormat(const std::string& Name)
{
    if (Name.empty()) throw Exception("A clipboard format needs a name");
    std::vector<std::string>& names = FormatNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (AnsiSameText(names[i], Name)) return FirstPrivateFormat + static_cast<unsigned>(i);
    names.push_back(Name);
    return FirstPrivateFormat + static_cast<unsigned>(names.size() - 1);
}

std::string ClipboardFormatName(unsigned Format)
{
    const std::vector<std::string>& names = FormatNames();
    if (Format < FirstPrivateFormat || Format - FirstPrivateFormat >= names.size()) return {};
    return names[Format - FirstPrivateFormat];
}

void TClipboard::Open()
{
    if (FOpenCount++ == 0) {
        FPending.clear();
        FChanged = false;
    }
}

void TClipboard::Close()
{
    if (FOpenCount == 0) return;
    if (--FOpenCount > 0 || !FChanged) return;
    std::vector<TClipboardFormatData> formats;
    formats.swap(FPending);
    FChanged = false;
    ClipboardBackend()->SetData(formats);
}

bool TClipboard::HasFormat(unsigned Format)
{
    const std::string name = ClipboardFormatName(Format);
    return !name.empty() && ClipboardBackend()->HasFormat(name);
}

void TClipboard::SetBuffer(unsigned Format, const void* Data, size_t Size)
{
    const std::string name = ClipboardFormatName(Format);
    if (name.empty()) throw Exception("Unknown clipboard format");
    const auto* bytes = static_cast<const uint8_t*>(Data);
    std::vector<uint8_t> data(bytes, bytes + (bytes ? Size : 0));
    Open();
    TryFinally(
        [&] {
            auto same = std::find_if(FPending.begin(), FPending.end(), [&](const auto& f) { return f.first == name; });
            if (same != FPending.end())
                same->second = std::move(data);
            else
                FPending.emplace_back(name, std::move(data));
            FChanged = true;
        },
        [&] { Close(); });
}

bool TClipboard::GetBuffer(unsigned Format, std::vector<uint8_t>& Data)
{
    const std::string name = ClipboardFormatName(Format);
    return !name.empty() && ClipboardBackend()->GetData(name, Data);
}

TClipboard* Clipboard()
{
    static TClipboard defaultClipboard;
    return CurrentClipboard() ? CurrentClipboard() : &defaultClipboard;
}

TClipboard* SetClipboard(TClipboard* NewClipboard)
{
    TClipboard* previous = Clipboard();
    CurrentClipboard() = NewClipboard;
    return previous;
}
