// Picture files read for picture objects: each format's graphic class, and
// contents that are no picture refused.

#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/model/items/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GraphicFileTestCases {

namespace {

// The stream is a local object, so the file is closed by the time the path reaches the caller, and
// ReadGraphicFile can open it by name. Name goes into the path and keeps the cases apart.
std::string WriteFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/GraphicFileTest-" + Name;
    TFileStream file(path, fmCreate);
    file.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return path;
}

// Zeros fill the rest up to Size; a Size below the signature's length would cut the signature. A
// signature given as a literal ends at its first zero byte, which is why the ico case lists its
// bytes instead.
std::vector<uint8_t> Header(const std::string& Signature, size_t Size)
{
    std::vector<uint8_t> bytes(Signature.begin(), Signature.end());
    bytes.resize(Size, 0);
    return bytes;
}

} // namespace

TEST(GraphicFile, KeepsTheBytesOfEachStoredFormat)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TCvGraphicClass Class;
    };
    const TCase cases[] = {
        {"bmp", Header("BM", 60), gcBitmap},
        {"gif", Header("GIF89a", 20), gcGif},
        {"jpeg", Header("\xFF\xD8\xFF\xE0", 20), gcJpeg},
        {"ico", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0}, gcIcon},
        {"wmf", Header("\xD7\xCD\xC6\x9A", 40), gcMetafile},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCvGraphic graphic = ReadGraphicFile(WriteFile(c.Name, c.Bytes));
        EXPECT_EQ(graphic.GraphicClass, c.Class);
        EXPECT_EQ(graphic.Data, c.Bytes);
    }
}

TEST(GraphicFile, RefusesWhatIsNoPicture)
{
    EXPECT_THROW(ReadGraphicFile(WriteFile("text", Header("Hello, world", 40))), Exception);
    EXPECT_THROW(ReadGraphicFile(WriteFile("empty", {})), Exception);
    // No call here writes a file of this name, so opening fails, and the error class differs from
    // that of refused contents.
    EXPECT_THROW(ReadGraphicFile(std::string(CV_TEST_OUTPUT_DIR) + "/GraphicFileTest-missing"), EFOpenError);
}

} // namespace GraphicFileTestCases
