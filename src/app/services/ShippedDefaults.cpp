/*
 * Fills a settings folder with the shipped files it lacks: the source tree is walked, each regular
 * file is mapped to the same relative path under the target, and files already there are passed
 * over. A failure is noted for its file and the walk goes on, so one bad file does not hold back
 * the others.
 */
#include "services/ShippedDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace ShippedDefaults {

std::string Folder() { return Paths::ResourcesDir() + "defaults" + Paths::PathDelim; }

std::vector<std::string> CopyMissing(const std::string& From, const std::string& To)
{
    std::vector<std::string> failures;
    std::error_code error;
    const fs::path source(From), target(To);
    // Without a shipped folder there is nothing to copy, which is no failure.
    if (!fs::is_directory(source, error)) return failures;
    for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::end(it); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const fs::path to = target / fs::relative(it->path(), source, error);
        // symlink_status does not follow links, so even a link whose target is gone counts as
        // present and is not replaced.
        if (fs::exists(fs::symlink_status(to, error))) continue;
        try {
            std::ifstream in(it->path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + it->path().string());
            std::error_code made;
            // Sub-folders are made only when a file needs them; existing ones raise no error.
            fs::create_directories(to.parent_path(), made);
            if (made) throw std::runtime_error(made.message());
            AtomicReplace(to.string(), [&](TStream& Stream) {
                if (!data.empty()) Stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
            });
        } catch (const std::exception& e) {
            failures.push_back(to.string() + ": " + e.what());
        }
    }
    return failures;
}

} // namespace ShippedDefaults
