#include "volume/core/files/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/regular_file.h"

ByteSource::ByteSource(std::span<const uint8_t> bytes) : memory_(bytes), size_(bytes.size()) {}

ByteSource::ByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

std::unique_ptr<ByteSource> ByteSource::openFile(const std::string& path) {
    uint64_t size = 0;
    const int fd = platform::openRegularFile(path, &size);
    if (fd < 0) return nullptr;
    return std::unique_ptr<ByteSource>(new ByteSource(fd, size));
}

ByteSource::~ByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

size_t ByteSource::readAt(uint64_t offset, void* out, size_t n) {
    // An empty read may come with no buffer at all (an empty vector's data()).
    if (n == 0 || offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    if (fd_ < 0) {
        std::memcpy(out, memory_.data() + offset, n);
        return n;
    }
    // A read error ends the source here, as its end would: callers check the count.
    const int64_t got = platform::readAt(fd_, offset, out, n);
    return got < 0 ? 0 : static_cast<size_t>(got);
}

void ByteReader::seek(uint64_t position) {
    position_ = position;
    next_ = end_ = 0;
}

bool ByteReader::refill() {
    constexpr size_t kBufferBytes = size_t{1} << 16;
    if (buffer_.size() != kBufferBytes) buffer_.resize(kBufferBytes);
    // Keep what is left at the front.
    const size_t left = end_ - next_;
    std::memmove(buffer_.data(), buffer_.data() + next_, left);
    next_ = 0;
    end_ = left;
    const size_t got = source_.readAt(position_, buffer_.data() + end_, buffer_.size() - end_);
    position_ += got;
    end_ += got;
    return got > 0;
}

size_t ByteReader::readUpTo(void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
        if (next_ == end_ && !refill()) break;
        const size_t take = std::min(n - done, end_ - next_);
        std::memcpy(bytes + done, buffer_.data() + next_, take);
        next_ += take;
        done += take;
    }
    return done;
}

bool ByteReader::read(void* out, size_t n) {
    return readUpTo(out, n) == n;
}

void ByteReader::skip(uint64_t n) {
    if (n <= end_ - next_) {
        next_ += static_cast<size_t>(n);
        return;
    }
    seek(position() + n);
}

bool ByteReader::readU16(uint16_t& value) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    value = readLittleEndian16(b);
    return true;
}
