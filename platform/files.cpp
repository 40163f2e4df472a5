#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/digest.h"
#include "platform/regular_file.h"

namespace platform {

std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes) {
    uint64_t size = 0;
    int fd = openRegularFile(path, &size);
    if (fd < 0) return std::nullopt;
    if (size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    data.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || data.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

int64_t readAt(int fd, uint64_t offset, void* out, size_t count) {
    auto* bytes = static_cast<char*>(out);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

size_t byteOrderMarkLength(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.starts_with(kMark) ? kMark.size() : 0;
}

std::string fileNamePart(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

// A save's temporary file is hidden beside its target and named after the
// target, this program, the saving process and a random part:
// ".<name>.vantu-save-<pid>.<random>". No user file plausibly has such a
// name, so cleaning up after killed saves cannot take anything of the
// user's; the random part keeps anyone from taking the names of the next
// saves beforehand, and the number tells whether the saver still runs.
constexpr std::string_view kTempMarker = ".vantu-save-";
constexpr size_t kRandomLength = 12;
constexpr std::string_view kRandomLetters = "0123456789abcdefghijklmnopqrstuvwxyz";

// The folder part of a path with its '/' ("" for a bare name) and the name.
struct PathParts {
    std::string folder;
    std::string name;
};

PathParts splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A name so long that the temporary's would pass the file system's limit
// (255) is shortened in it, so that every name that can be saved can be
// saved through a temporary; the digest of the whole name ends the short
// one, so that two long names sharing their start never share temporaries.
std::string tempPrefixFor(const std::string& name) {
    constexpr size_t kPidDigits = 10;
    constexpr size_t kNameRoom = 255 - 1 - kTempMarker.size() - kPidDigits - 1 - kRandomLength;
    if (name.size() <= kNameRoom) return "." + name + std::string(kTempMarker);
    char digest[18];
    std::snprintf(digest, sizeof digest, "~%016llx",
                  static_cast<unsigned long long>(textDigest(name)));
    return "." + name.substr(0, kNameRoom - 17) + digest + std::string(kTempMarker);
}

// Nothing when the kernel gives no randomness (only kernels before 3.17).
std::optional<std::string> randomPart() {
    unsigned char bytes[kRandomLength];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    std::string text(kRandomLength, '0');
    for (size_t k = 0; k < kRandomLength; ++k)
        text[k] = kRandomLetters[bytes[k] % kRandomLetters.size()];
    return text;
}

// The process whose save of `name` left `entry`, or 0 when `entry` is not a
// temporary of that name. Names without the random part, which earlier
// versions wrote, count too.
pid_t saverOf(std::string_view entry, const std::string& prefix) {
    if (!entry.starts_with(prefix)) return 0;
    std::string_view digits = entry.substr(prefix.size());
    const size_t dot = digits.find('.');
    if (dot != std::string_view::npos) {
        const std::string_view random = digits.substr(dot + 1);
        if (random.size() != kRandomLength ||
            random.find_first_not_of(kRandomLetters) != std::string_view::npos)
            return 0;
        digits = digits.substr(0, dot);
    }
    if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
    long long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Whether `name` (in the folder `folder`, not followed if a link) is a plain
// file of this user: the only kind a killed save of ours leaves.
bool ownRegularFile(int folder, const char* name) {
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

bool processAlive(pid_t pid) {
    // EPERM: it exists, it is only someone else's.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A save killed before its rename leaves its temporary file for ever: the
// next save of the same file removes those of processes that no longer run.
// Only regular files of this user are touched; this process's own (another
// save may be under way) and those of running processes stay.
void removeDeadSaveLeftovers(const PathParts& target) {
    DIR* dir = ::opendir(target.folder.empty() ? "." : target.folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = tempPrefixFor(target.name);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = saverOf(entry->d_name, prefix);
        if (pid <= 0 || pid == self || processAlive(pid)) continue;
        if (ownRegularFile(::dirfd(dir), entry->d_name)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Whether the link `link` may be followed. In a sticky folder anyone may
// write (/tmp), anyone may also leave a link under the name a user is about
// to save: the kernel follows such a link only when it is the user's or the
// folder owner's, and a save that follows links itself must do the same, or
// it writes wherever the link's owner chose.
bool mayFollowLink(const std::string& link, const struct stat& info) {
    if (info.st_uid == ::geteuid()) return true;
    const std::string folder = splitPath(link).folder;
    struct stat holder {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) return false;
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    return !shared || info.st_uid == holder.st_uid;
}

// The file a save to `path` replaces: symbolic links are followed to the end
// of their chain, so that the link stays a link and what it points to gets
// the new content. Nothing for a chain longer than the kernel follows (a
// loop), or through a link another user left in a shared folder.
std::optional<std::string> savedFilePath(const std::string& path) {
    constexpr int kMaxLinks = 40;  // what the kernel follows before ELOOP
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        if (links == kMaxLinks || !mayFollowLink(current, info)) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
        const std::string_view link(target, static_cast<size_t>(length));
        current =
            link.front() == '/' ? std::string(link) : splitPath(current).folder + std::string(link);
    }
}

bool writeAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary is always created afresh, never opened through a link or
// over a file someone else put under its name: in a shared folder that
// would write where they chose. A name already taken is left to whoever
// holds it and another is drawn. The temporary's path, or nothing.
std::optional<std::string> createTemporary(const PathParts& target, mode_t mode, int& fd) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const std::string start =
        target.folder + tempPrefixFor(target.name) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::optional<std::string> random = randomPart();
        if (!random) return std::nullopt;
        std::string temp = start + *random;
        fd = ::open(temp.c_str(), kFlags, mode);
        if (fd >= 0) return temp;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The new file keeps the owner, group and permission bits of the one it
// replaces, as far as the user may give them (only root gives a file away,
// a group needs the user in it; a file system without Unix modes refuses):
// what cannot be kept leaves it the saver's, open to its owner only, and
// the save goes on.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither is the user's to give: the file stays theirs.
    }
    ::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

namespace {

bool mayReplaceResolved(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    // A folder, device or pipe is no file to replace: renaming over
    // /dev/null would leave a plain file in its place.
    return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

bool mayReplaceFile(const std::string& path) {
    const std::optional<std::string> target = savedFilePath(path);
    return target && mayReplaceResolved(*target);
}

bool writeWholeFileAtomically(const std::string& path, std::string_view content) {
    const std::optional<std::string> target = savedFilePath(path);
    if (!target || !mayReplaceResolved(*target)) return false;
    struct stat existing {};
    const bool replaces = ::stat(target->c_str(), &existing) == 0;
    const PathParts parts = splitPath(*target);
    removeDeadSaveLeftovers(parts);
    // Until the new file has the old one's permissions only its owner may
    // open it, so what a private file holds is never open to others.
    int fd = -1;
    const std::optional<std::string> temp = createTemporary(parts, replaces ? 0600 : 0644, fd);
    if (!temp) return false;
    if (replaces) keepOwnerAndMode(fd, existing);
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp->c_str(), target->c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp->c_str());
    return ok;
}

bool writeNewFile(const std::string& path, std::string_view content, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    errno = 0;
    bool ok = writeAll(fd, content);
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());  // made above, by this call
        ec.assign(error, std::generic_category());
    }
    return ok;
}

std::optional<std::string> createPrivateFolder(const std::string& parent, std::string_view prefix) {
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += std::string(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return pattern + "/";
}

}  // namespace platform
