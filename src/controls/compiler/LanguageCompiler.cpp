#include "controls/LanguageFile.h"
#include "controls/LanguageSource.h"
#include "platform/Paths.h"

#include <cstdio>

// Build-time compiler of the language sources: SOURCE is the readable text of
// one language, named by its code ("ENU.txt"), whose code page the code decides;
// OUTPUT receives the ".lrf" data.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvlangc SOURCE OUTPUT\n");
        return 2;
    }
    try {
        const std::string source = argv[1];
        TMemoryStream text;
        text.LoadFromFile(source);
        const std::vector<uint8_t>& bytes = text.Bytes();
        const std::string code = ChangeFileExt(ExtractFileName(source), "");
        std::vector<TLanguageForm> forms =
            ParseLanguageSource(std::string(bytes.begin(), bytes.end()), source, LanguageCodePage(code));
        TMemoryStream(WriteLanguageFile(code, forms)).SaveToFile(argv[2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
