#pragma once
// Writing a file so that a failure never harms the file already there, and telling the user
// what stopped the write in words that name its real cause.

#include <cstddef>
#include <string>

enum class WriteFailure {
    NoSpace,           // the disk, or the user's share of it, is full
    FileNotWritable,   // the file exists and may not be replaced
    FolderNotWritable, // no new file may be made in the folder
    FolderMissing,     // the folder does not exist
    FolderIsFile,      // a part of the folder's path is a file
    TargetIsFolder,    // the path names a folder
    ReadOnlyDisk,      // the disk holding the folder is read-only
    Other,             // anything else: the system's own words
};

// The cause of a failed write of path, from err (the errno of the call that failed) and a look
// at the path and its folders as they are now.
WriteFailure writeFailureCause(const std::string& path, int err);

// The cause as the end of a sentence, naming the folder or the file where that helps:
// "there is no space left on the disk", "the folder "/a/b" does not exist".
std::string writeFailureReason(const std::string& path, WriteFailure cause, int err);

// Writes size bytes to path. A regular file (new or replaced) is written beside its final
// name and renamed over it only once complete and flushed to disk, keeping the permissions of
// the file it replaces; a file that may not be written is not replaced. A symbolic link is
// followed, so the link stays. A device or other special file is written in place: it has no
// contents to keep, and renaming over it would replace the device itself.
// On failure answers false, leaves no temporary file and, when reason is given, says why as
// writeFailureReason does.
bool writeFileAtomically(const std::string& path, const char* data, size_t size, std::string* reason = nullptr);
