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
// target. Until then the target is untouched. Where the file system allows,
// the temporary file has no name until Commit gives it one to rename it by, so
// that a process killed while writing leaves nothing behind; elsewhere it is a
// hidden named file, removed when the writer is destroyed without a successful
// Commit. Such hidden files a killed process left in the folder are removed by
// a later writer once they are a day old. A target that is a symbolic link has
// the file it points to replaced.
class TAtomicFileWriter {
public:
    // Named: the temporary file has a name from the start (TempFileName), for
    // a writer that opens the file by its name.
    explicit TAtomicFileWriter(std::string target, bool named = false);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    TStream& Stream() { return *FStream; }
    // The temporary file's name; empty while it has none.
    const std::string& TempFileName() const { return FTempName; }
    // The permission bits of the new file until Commit, which gives it those
    // of the file it replaces; raises EFCreateError when they cannot be set.
    void SetPermissions(unsigned mode);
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

// Whether writers may keep their temporary files unnamed where the file system
// allows (the default); without, they take the way of file systems that do not.
void AllowUnnamedTempFiles(bool allowed);

// Replaces target with what writer writes, through TAtomicFileWriter. Exceptions
// of writer pass unchanged (stream write errors with the target named), and
// leave the target intact.
void AtomicReplace(const std::string& target, const std::function<void(TStream&)>& writer);
