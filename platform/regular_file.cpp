#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace platform {

int openRegularFile(const std::string& path, uint64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        // Reads of a regular file never wait anyway; the flag only served
        // the open, and some file systems treat it on reads all the same.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (size) *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

bool readFileStart(const std::string& path, std::span<uint8_t> out) {
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    const int64_t got = readAt(fd, 0, out.data(), out.size());
    ::close(fd);
    return got == static_cast<int64_t>(out.size());
}

}  // namespace platform
