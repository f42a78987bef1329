/*
 * Connects numbered clipboard formats to a backend that knows them by name only. Data set on a
 * TClipboard gathers in its pending list and reaches the backend as one batch when the outermost
 * Close runs. Reads go straight to the backend, so they do not see data still pending. The backend
 * and the clipboard object can both be replaced, a null pointer standing for the built-in one.
 */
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

// The position of a name gives its number, so names are only ever appended; removing or reordering
// them would change numbers already handed out.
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

// Compares exactly, unlike registration. TClipboard still finds its data, because it passes the
// spelling that was registered first.
bool TMemoryClipboardBackend::HasFormat(const std::string& name)
{
    return std::any_of(FFormats.begin(), FFormats.end(), [&](const auto& f) { return f.first == name; });
}

// Leaves data untouched when the format is not there.
bool TMemoryClipboardBackend::GetData(const std::string& name, std::vector<uint8_t>& data)
{
    for (const auto& f : FFormats)
        if (f.first == name) {
            data = f.second;
            return true;
        }
    return false;
}

TClipboardBackend* ClipboardBackend() { return CurrentBackend() ? CurrentBackend() : &MemoryBackend(); }

TClipboardBackend* SetClipboardBackend(TClipboardBackend* backend)
{
    // Fetched before the change, and never null: with nothing installed it is the in-process
    // backend.
    TClipboardBackend* previous = ClipboardBackend();
    CurrentBackend() = backend;
    return previous;
}

unsigned RegisterClipboardFormat(const std::string& name)
{
    if (name.empty()) throw Exception("A clipboard format needs a name");
    std::vector<std::string>& names = FormatNames();
    // After "Bitmap" and "Text" are registered as 0xC000 and 0xC001, asking for "TEXT" finds index
    // 1 and returns 0xC001.
    for (size_t i = 0; i < names.size(); ++i)
        if (AnsiSameText(names[i], name)) return FirstPrivateFormat + static_cast<unsigned>(i);
    names.push_back(name);
    return FirstPrivateFormat + static_cast<unsigned>(names.size() - 1);
}

std::string ClipboardFormatName(unsigned format)
{
    const std::vector<std::string>& names = FormatNames();
    if (format < FirstPrivateFormat || format - FirstPrivateFormat >= names.size()) return {};
    return names[format - FirstPrivateFormat];
}

void TClipboard::Open()
{
    // Only the outermost Open starts a new batch; a nested one keeps what is already pending.
    if (FOpenCount++ == 0) {
        FPending.clear();
        FChanged = false;
    }
}

void TClipboard::Close()
{
    // A Close without an Open is ignored, which keeps the count from going negative.
    if (FOpenCount == 0) return;
    // Without a SetBuffer in between, the backend keeps its content: an empty Open and Close does
    // not clear it.
    if (--FOpenCount > 0 || !FChanged) return;
    std::vector<TClipboardFormatData> formats;
    // The pending state is reset before the backend is called, so if SetData raises, the batch is
    // gone and the object is ready for the next Open.
    formats.swap(FPending);
    FChanged = false;
    ClipboardBackend()->SetData(formats);
}

bool TClipboard::HasFormat(unsigned format)
{
    const std::string name = ClipboardFormatName(format);
    return !name.empty() && ClipboardBackend()->HasFormat(name);
}

void TClipboard::SetBuffer(unsigned format, const void* buffer, size_t size)
{
    const std::string name = ClipboardFormatName(format);
    if (name.empty()) throw Exception("Unknown clipboard format");
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // A null buffer gives an empty entry whatever the size.
    std::vector<uint8_t> data(bytes, bytes + (bytes ? size : 0));
    // Outside any Open this pair is the outermost, so its Close writes at once. It must run even
    // when the body raises, or the count would stay up and later batches would never be written.
    Open();
    TryFinally(
        [&] {
            // Setting a format twice in one batch keeps the later data.
            auto same = std::find_if(FPending.begin(), FPending.end(), [&](const auto& f) { return f.first == name; });
            if (same != FPending.end())
                same->second = std::move(data);
            else
                FPending.emplace_back(name, std::move(data));
            FChanged = true;
        },
        [&] { Close(); });
}

bool TClipboard::GetBuffer(unsigned format, std::vector<uint8_t>& data)
{
    const std::string name = ClipboardFormatName(format);
    return !name.empty() && ClipboardBackend()->GetData(name, data);
}

TClipboard* Clipboard()
{
    static TClipboard defaultClipboard;
    return CurrentClipboard() ? CurrentClipboard() : &defaultClipboard;
}

TClipboard* SetClipboard(TClipboard* newClipboard)
{
    TClipboard* previous = Clipboard();
    CurrentClipboard() = newClipboard;
    return previous;
}
