// cvhelpc: writes a help container from a folder of pages. Every ".xml" and
// ".htm" file becomes a topic named by its path below the folder ("Keys.htm",
// "References/NewComposition.htm"), every ".bmp", ".gif", ".jpg" and ".ico"
// file a picture; names in path order.
//
//   cvhelpc FOLDER OUTPUT

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TEntry {
    std::string Name;
    std::vector<char> Data;
    uint16_t Kind = 0; // pictures: 256 bitmap, 257 GIF, 258 JPEG, 259 icon
};

// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so main
// checks counts and name lengths against 0xFFFF beforehand.
void U16(std::string& Out, size_t V)
{
    Out += static_cast<char>(V & 0xFF);
    Out += static_cast<char>((V >> 8) & 0xFF);
}

void I32(std::string& Out, size_t V)
{
    for (int i = 0; i < 4; ++i) Out += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// The lambda takes an unsigned char because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string S)
{
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return S;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cvhelpc FOLDER OUTPUT\n");
        return 2;
    }
    std::vector<TEntry> topics, pictures;
    const fs::path root(argv[1]);
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root));
    // Directory iteration has no fixed order; sorting makes the same folder give the same
    // container.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string ext = Lower(f.extension().string());
        std::ifstream in(root / f, std::ios::binary);
        TEntry e{f.generic_string(), std::vector<char>(std::istreambuf_iterator<char>(in), {}), 0};
        if (e.Name.size() > 0xFFFF || e.Data.size() > 0x7FFFFFFF) {
            std::fprintf(stderr, "cvhelpc: %s is too large\n", f.string().c_str());
            return 1;
        }
        if (ext == ".xml" || ext == ".htm")
            topics.push_back(std::move(e));
        else if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".ico") {
            e.Kind = ext == ".bmp" ? 256 : ext == ".gif" ? 257 : ext == ".jpg" ? 258 : 259;
            pictures.push_back(std::move(e));
        }
    }
    if (topics.size() > 0xFFFF || pictures.size() > 0xFFFF) {
        std::fprintf(stderr, "cvhelpc: too many files\n");
        return 1;
    }
    // Offsets in the tables count from the start of the container, so the size of both tables must
    // be known before the first entry is written. The fixed part is a marker byte and a two-byte
    // count for each table. An entry adds its name and six bytes: a single topic "Keys.htm" gives
    // 6 + 14 = 20, where its data begins.
    size_t head = 1 + 2 + 1 + 2;
    for (const auto* list : {&topics, &pictures})
        for (const TEntry& e : *list) head += 2 + e.Name.size() + 4;
    std::string table, body;
    table += static_cast<char>(0xF0);
    U16(table, topics.size());
    for (const TEntry& t : topics) {
        U16(table, t.Name.size());
        table += t.Name;
        // Taken before the record is appended, so the offset points at the record's first byte.
        I32(table, head + body.size());
        body += static_cast<char>(0xF1);
        I32(body, t.Data.size());
        body.append(t.Data.begin(), t.Data.end());
    }
    table += static_cast<char>(0xF2);
    U16(table, pictures.size());
    for (const TEntry& p : pictures) {
        U16(table, p.Name.size());
        table += p.Name;
        I32(table, head + body.size());
        U16(body, 1);
        U16(body, p.Kind);
        I32(body, p.Data.size());
        body.append(p.Data.begin(), p.Data.end());
    }
    // Offsets are stored in four bytes and kept within the signed range. The sum is known only
    // now, but nothing has reached the disk yet.
    if (head + body.size() > 0x7FFFFFFF) {
        std::fprintf(stderr, "cvhelpc: the container would pass 2 GB\n");
        return 1;
    }
    const fs::path out = argv[2];
    // Written beside the output and renamed at the end, so a failed write leaves an existing
    // container untouched. The inner block closes the stream before the rename.
    const fs::path temp = out.string() + ".tmp";
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o << table << body;
        // Flushing brings out errors of data still buffered, which the destructor would swallow.
        if (!o.flush()) {
            std::fprintf(stderr, "cvhelpc: cannot write %s\n", temp.string().c_str());
            return 1;
        }
    }
    fs::rename(temp, out);
    return 0;
}
