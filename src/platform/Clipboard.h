#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One format's data on the clipboard: the registered name and the bytes.
using TClipboardFormatData = std::pair<std::string, std::vector<uint8_t>>;

// The system clipboard of a backend (Qt on the desktop). Its content is
// replaced whole: every copy puts all of its formats at once.
class TClipboardBackend {
public:
    virtual ~TClipboardBackend() = default;
    virtual bool HasFormat(const std::string& name) = 0;
    // False when the clipboard does not hold the format.
    virtual bool GetData(const std::string& name, std::vector<uint8_t>& data) = 0;
    virtual void SetData(const std::vector<TClipboardFormatData>& formats) = 0;
};

// A clipboard inside the process, for tests and hosts without a system clipboard.
class TMemoryClipboardBackend : public TClipboardBackend {
public:
    bool HasFormat(const std::string& name) override;
    bool GetData(const std::string& name, std::vector<uint8_t>& data) override;
    void SetData(const std::vector<TClipboardFormatData>& formats) override { FFormats = formats; }

private:
    std::vector<TClipboardFormatData> FFormats;
};

// The backend in use; installing nil restores the in-process one. Returns the previous.
TClipboardBackend* ClipboardBackend();
TClipboardBackend* SetClipboardBackend(TClipboardBackend* backend);

// The format of a picture on the clipboard: BMP file bytes, which a backend
// hands to the system clipboard as an image.
constexpr const char* ClipboardBitmapFormat = "Bitmap";
// Text: Unicode text as UTF-16LE with its terminating zero character, and
// ANSI text (Windows-1252 bytes, zero-terminated). A backend maps both onto
// the system clipboard's plain text.
constexpr const char* ClipboardUnicodeTextFormat = "UnicodeText";
constexpr const char* ClipboardAnsiTextFormat = "Text";

// Private clipboard formats by name. The same name (compared without regard to
// case) always gives the same number; numbers start at 0xC000.
unsigned RegisterClipboardFormat(const std::string& name);
// The name of a registered format; empty for an unknown number.
std::string ClipboardFormatName(unsigned format);

// The application's clipboard object. Data set between Open and the matching
// Close goes onto the clipboard together, replacing what it held, when the
// outermost Close runs; SetBuffer outside Open puts its one format at once.
class TClipboard {
public:
    virtual ~TClipboard() = default;

    void Open();
    void Close();
    bool HasFormat(unsigned format);
    void SetBuffer(unsigned format, const void* buffer, size_t size);
    // The bytes of format; false when the clipboard does not hold it.
    bool GetBuffer(unsigned format, std::vector<uint8_t>& data);

private:
    int FOpenCount = 0;
    bool FChanged = false;
    std::vector<TClipboardFormatData> FPending;
};

// The application's clipboard object; installing nil restores the default one.
// Returns the previous object (the caller keeps ownership of both).
TClipboard* Clipboard();
TClipboard* SetClipboard(TClipboard* newClipboard);
