#pragma once

#include "platform/Clipboard.h"

#include <QString>

// The clipboard backend on the Qt clipboard. A private format "Name" travels
// as the MIME type of our own "application/x-corvantide5-name" (lower case).
class TQtClipboardBackend : public TClipboardBackend {
public:
    static QString MimeType(const std::string& name);

    bool HasFormat(const std::string& name) override;
    bool GetData(const std::string& name, std::vector<uint8_t>& data) override;
    void SetData(const std::vector<TClipboardFormatData>& formats) override;
};

// Installs the Qt clipboard as the clipboard backend. Needs a QGuiApplication.
void InstallQtClipboard();
