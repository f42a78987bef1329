#pragma once

#include "platform/Stream.h"

#include <functional>
#include <memory>
#include <string>

// Creates a new, empty file with a unique random name in folder and returns
// its full name; the file is created exclusively, so no other process can
// have it. Raises EFCreateError when the folder does not take a new file.
std::string MakeTempFileName(const std::string& folder, const std::string& extension);

// Writes a file by replacing it whole: the data go to a temporary file in the
// target's own folder, which Commit flushes to the disk and renames over the
// target. Until then the target is untouched; the temporary file is removed
// when the writer is destroyed without a successful Commit. A target that is a
// symbolic link has the file it points to replaced.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(std::string target);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TStream& Stream() { return *FStream; }
    const std::string& TempFileName() const { return FTempName; }
    // Raises Exception ("Cannot save ...: reason") when the data cannot be made
    // durable or the rename fails; the target then keeps its old content.
    void Commit();

private:
    std::string FTarget;
    std::string FPath; // the target with a symbolic link followed
    std::string FTempName;
    std::unique_ptr<TFileStream> FStream;
    bool FCommitted = false;
};

// Replaces target with what writer writes, through TAtomicFileWriter. Exceptions
// of writer pass unchanged (stream write errors with the target named), and
// leave the target intact.
void AtomicReplace(const std::string& target, const std::function<void(TStream&)>& writer);
