// Whole-file reading and writing with the checks every reader and writer of
// the programs needs: a size limit on reading, and a write that is only
// reported as done when the data reached the disk under the final name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The file's bytes, or nothing when it cannot be opened, read, is larger
// than maxBytes or is no regular file (openRegularFile).
std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes);

// Reads `count` bytes at `offset` of the open file `fd` into `out`, going on
// after interruptions and short reads: the number read (fewer only where the
// file ends, also one that shrank since it was measured), or -1 on a read
// error.
int64_t readAt(int fd, uint64_t offset, void* out, size_t count);

// The length of the UTF-8 byte-order mark at the start of `text` (3), or 0
// without one. Some editors write the mark at the start of every text file;
// it is no part of the first line, and every reader of a text file skips it.
size_t byteOrderMarkLength(std::string_view text);

// Writes to a hidden temporary file beside `path`
// (".<name>.vantu-save-<pid>.<random>") and renames it over `path`, so a
// failed or interrupted write never leaves a half-written file behind. A
// symbolic link is followed to the file it points to, which is replaced; the
// link stays. A link another user left in a sticky folder anyone may write
// (/tmp) is not followed unless that user owns the folder, as the kernel
// does not follow it: the save is refused. A file the user may not write, and
// anything that is no plain file, is left alone (false); one that is
// replaced keeps its permission bits, and its owner and group where the
// user may give them.
// Temporary files of the same name that killed saves left (their process no
// longer runs) are removed first; nothing else in the folder is touched.
// Returns false (and leaves any old file untouched) on any failure.
bool writeWholeFileAtomically(const std::string& path, std::string_view content);

// Writes `content` to a new file at `path` (0600), never over anything that
// is there already, a link included (then `ec` is file_exists). A failed
// write leaves no file behind.
bool writeNewFile(const std::string& path, std::string_view content, std::error_code& ec);

// Whether the user may write the file at `path` (following links as a save
// does: false through a link the save refuses); true when there is none,
// false for a folder, device or pipe. Saves leave a file the
// user may not write alone, although a writable folder would let them
// replace it.
bool mayReplaceFile(const std::string& path);

// A new folder under `parent` named `prefix` and a unique random ending, that
// only this user may enter (0700): what is written in it is where no one
// else can put a link or file first. Its path ending in '/', or nothing.
std::optional<std::string> createPrivateFolder(const std::string& parent, std::string_view prefix);

// The file-name part of a path: what follows its last '/' or '\' (paths
// typed on Windows keep working).
std::string fileNamePart(std::string_view path);

}  // namespace platform
