#pragma once

#include "platform/Clipboard.h"

#include <QString>

// The clipboard backend on the Qt clipboard. A private format "Name" travels
// as the MIME type of our own "application/x-corvantide5-name" (lower case).
class TQtClipboardBackend : public TClipboardBackend {
public:
    static QString MimeType(const std::string& Name);

    bool HasFormat(const std::string& Name) override;
    bool GetData(const std::string& Name, std::vector<uint8_t>& Data) override;
    void SetData(const std::vector<TClipboardFormatData>& Formats) override;
};

// Installs the Qt clipboard as the clipboard backend. Needs a QGuiApplication.
void InstallQtClipboard();
