// Opening a file that a user named for reading. A path may name a FIFO, a
// device or a folder (typed, dropped, chosen in a dialog or given in a
// macro); opening a FIFO the ordinary way waits for a writer that may never
// come, so the program would hang without a word. Every reader of the
// programs opens its files here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// A read-only, close-on-exec descriptor of the regular file at `path`
// (links followed), with ordinary blocking reads; `size`, when given, gets
// the file's length. -1 when it cannot be opened (errno as open left it) or
// is no regular file (errno EISDIR for a folder, EINVAL for anything else);
// the open itself never waits.
int openRegularFile(const std::string& path, uint64_t* size = nullptr);

// The first out.size() bytes of the regular file at `path` (a signature, a
// header); false when it cannot be opened that way or is shorter.
bool readFileStart(const std::string& path, std::span<uint8_t> out);

}  // namespace platform
