#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/digest.h"
#include "platform/files.h"
#include "platform/textformat.h"

namespace platform {

namespace {

constexpr std::string_view kMagic = "# Vantu registry store 1";
constexpr std::string_view kEndLine = "# end";

std::string hiveName(Hive hive) {
    return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// Normalises "a\\b\" to "a\b": the registry ignores doubled and trailing separators.
std::string fullKeyName(Hive hive, std::string_view path) {
    std::string name = hiveName(hive);
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (!part.empty()) name += '\\' + part;
            part.clear();
        } else {
            part += path[i];
        }
    }
    return name;
}

void appendQuoted(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted text starting at pos (which must hold '"'); on success pos
// stands after the closing quote.
std::optional<std::string> readQuoted(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) return std::nullopt;
        switch (line[pos]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                if (pos + 2 >= line.size()) return std::nullopt;
                int hi = hexDigit(line[pos + 1]), lo = hexDigit(line[pos + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                pos += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

bool parseValueLine(std::string_view line, RegistryValues& values) {
    size_t pos = 0;
    std::string name;
    if (line.starts_with('@')) {
        pos = 1;
    } else {
        auto quoted = readQuoted(line, pos);
        if (!quoted) return false;
        name = std::move(*quoted);
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    RegistryValue value;
    if (line.substr(pos).starts_with("dword:")) {
        std::string_view digits = line.substr(pos + 6);
        if (digits.size() != 8) return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value.data = v;
    } else {
        auto text = readQuoted(line, pos);
        if (!text || pos != line.size()) return false;
        value.data = std::move(*text);
    }
    values[name] = std::move(value);
    return true;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return lessNoCase(a, b);
}

std::string formatRegistryStore(const RegistryKeys& keys) {
    std::string out(kMagic);
    out += '\n';
    for (const auto& [key, values] : keys) {
        out += '\n';
        out += '[';
        out += key;
        out += "]\n";
        for (const auto& [name, value] : values) {
            if (name.empty()) {
                out += '@';
            } else {
                appendQuoted(out, name);
            }
            out += '=';
            if (value.type() == RegistryType::Dword) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x",
                              static_cast<unsigned>(std::get<uint32_t>(value.data)));
                out += digits;
            } else {
                appendQuoted(out, std::get<std::string>(value.data));
            }
            out += '\n';
        }
    }
    out += kEndLine;
    out += '\n';
    return out;
}

namespace {

// The store's lines: an editor's byte-order mark is no part of them. An
// empty file (also one of only the mark) is an empty store. LF, CR LF and a
// lone CR each end a line, since editors of old Macs write the last; the
// writer escapes every CR and LF inside a value, so no value is split.
class StoreLines {
  public:
    explicit StoreLines(std::string_view text) : text_(text.substr(byteOrderMarkLength(text))) {}

    bool empty() const { return text_.empty(); }

    // The next line without its line end; ended tells whether it had one.
    bool next(std::string_view& line, bool& ended) {
        if (text_.empty()) return false;
        const size_t end = text_.find_first_of("\r\n");
        ended = end != std::string_view::npos;
        line = text_.substr(0, ended ? end : text_.size());
        size_t skip = ended ? end + 1 : text_.size();
        if (ended && text_[end] == '\r' && skip < text_.size() && text_[skip] == '\n') ++skip;
        text_.remove_prefix(skip);
        return true;
    }

  private:
    std::string_view text_;
};

// The writer escapes every control character: a NUL byte in a line is
// damage, and parsed on it would end a name or value early.
bool holdsNul(std::string_view line) {
    return line.find('\0') != std::string_view::npos;
}

}  // namespace

std::optional<RegistryKeys> parseRegistryStore(std::string_view text) {
    StoreLines lines(text);
    RegistryKeys keys;
    if (lines.empty()) return keys;
    RegistryValues* current = nullptr;
    bool first = true, ended = false, lineEnded = true;
    std::string_view line;
    while (lines.next(line, lineEnded)) {
        if (!lineEnded) return std::nullopt;  // cut in the middle of a line
        if (ended) return std::nullopt;       // nothing may follow the end line
        if (holdsNul(line)) return std::nullopt;
        if (first) {
            if (line != kMagic) return std::nullopt;
            first = false;
            continue;
        }
        if (line == kEndLine) {
            ended = true;
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        if (line.starts_with('[')) {
            if (!line.ends_with(']') || line.size() < 3) return std::nullopt;
            current = &keys[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        if (!current || !parseValueLine(line, *current)) return std::nullopt;
    }
    if (!ended) return std::nullopt;
    return keys;
}

RegistryStoreSalvage salvageRegistryStore(std::string_view text) {
    StoreLines lines(text);
    RegistryStoreSalvage out;
    if (lines.empty()) return out;
    RegistryValues* current = nullptr;
    bool first = true, ended = false, lineEnded = true;
    std::string_view line;
    while (lines.next(line, lineEnded)) {
        if (first) {
            first = false;
            if (line != kMagic) {
                // Not a store at all: nothing in it can be trusted.
                out.keys.clear();
                out.damaged = out.unreadable = true;
                return out;
            }
            continue;
        }
        if (!lineEnded || ended) {
            out.damaged = true;  // cut in the middle of a line, or text after the end line
            break;
        }
        if (holdsNul(line)) {
            out.damaged = true;
            // A key line's values would land in the wrong key.
            if (line.starts_with('[')) current = nullptr;
            continue;
        }
        if (line == kEndLine) {
            ended = true;
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        if (line.starts_with('[')) {
            if (!line.ends_with(']') || line.size() < 3) {
                out.damaged = true;
                current = nullptr;  // its values would land in the wrong key
                continue;
            }
            current = &out.keys[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        if (!current || !parseValueLine(line, *current)) out.damaged = true;
    }
    if (!ended) out.damaged = true;
    return out;
}

std::string registryStorePath() {
    if (const char* own = std::getenv("VANTU_REGISTRY_FILE"); own && *own) return own;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/vantu/registry.txt";
}

namespace {

constexpr size_t kMaxStoreBytes = 64 << 20;

// Stores that this process may not read, by path: each is named once on
// standard error, read as empty and never written, since a store written
// without what it holds would lose every setting in it for good.
std::set<std::string>& deniedStores() {
    static std::set<std::string> denied;
    return denied;
}

bool storeDenied(const std::string& path) {
    return deniedStores().contains(path);
}

void denyStore(const std::string& path) {
    if (!deniedStores().insert(path).second) return;
    std::fprintf(stderr,
                 "Vantu: the settings file %s may not be read (permission denied); this session "
                 "runs on the default settings and leaves the file as it is.\n",
                 path.c_str());
    std::fflush(stderr);
}

// The store as the file holds it; damaged when the file exists but could not
// be read completely (every value that could be read is kept). text is what
// was read, when anything was.
struct LoadedStore {
    RegistryStoreSalvage salvage;
    std::optional<std::string> text;
    bool denied = false;
};

LoadedStore loadStoreChecked() {
    const std::string path = registryStorePath();
    LoadedStore out;
    out.denied = storeDenied(path);
    if (out.denied) return out;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A folder on the way that may not be searched hides the file as well.
        if (errno == EACCES) {
            denyStore(path);
            out.denied = true;
        }
        return out;
    }
    out.text = readWholeFile(path, kMaxStoreBytes);
    if (!out.text) {
        if (::access(path.c_str(), R_OK) != 0 && errno == EACCES) {
            denyStore(path);
            out.denied = true;
            return out;
        }
        out.salvage.damaged = out.salvage.unreadable = true;
        return out;
    }
    out.salvage = salvageRegistryStore(*out.text);
    return out;
}

RegistryKeys loadStore() {
    return loadStoreChecked().salvage.keys;
}

// Before a damaged store is replaced, what it held is kept beside it under a
// name no earlier copy has (".bad", ".bad.1", ...): a second damaged store
// must not take the place of the first, whose values may be the ones missed.
void keepDamagedStore(const LoadedStore& loaded) {
    const std::string path = registryStorePath();
    // A write that failed leaves the same damaged store for the next one:
    // one copy of it is enough.
    static std::string keptPath;
    static uint64_t keptDigest = 0;
    const uint64_t digest = loaded.text ? textDigest(*loaded.text) : 0;
    if (loaded.text && keptPath == path && keptDigest == digest) return;

    constexpr int kMaxCopies = 1000;
    std::string bad;
    std::error_code ec;
    for (int n = 0; n < kMaxCopies; ++n) {
        bad = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
        ec.clear();
        if (loaded.text)
            writeNewFile(bad, *loaded.text, ec);
        else
            std::filesystem::copy_file(path, bad, std::filesystem::copy_options::none, ec);
        if (ec != std::errc::file_exists) break;
    }
    if (ec) {
        std::fprintf(stderr,
                     "Vantu: the settings file %s cannot be read and cannot be kept (%s).\n",
                     path.c_str(), ec.message().c_str());
    } else {
        keptPath = path;
        keptDigest = digest;
        std::fprintf(stderr,
                     "Vantu: the settings file %s cannot be read completely; it is kept as %s "
                     "and a new one is written with every value that could be read.\n",
                     path.c_str(), bad.c_str());
    }
    std::fflush(stderr);
}

bool storeWritable() {
    namespace fs = std::filesystem;
    fs::path path = registryStorePath();
    std::error_code ec;
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return false;
    if (fs::exists(path, ec)) return ::access(path.c_str(), W_OK) == 0;
    return ::access(dir.c_str(), W_OK) == 0;
}

}  // namespace

RegistryKey::RegistryKey(RegistryKey&& other) noexcept {
    *this = std::move(other);
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        close();
        fullName_ = std::move(other.fullName_);
        values_ = std::move(other.values_);
        written_ = std::move(other.written_);
        open_ = other.open_;
        writable_ = other.writable_;
        dirty_ = other.dirty_;
        other.open_ = other.writable_ = other.dirty_ = false;
    }
    return *this;
}

RegistryKey::~RegistryKey() {
    close();
}

RegistryKey RegistryKey::open(Hive hive, std::string_view path) {
    RegistryKey key;
    RegistryKeys store = loadStore();
    auto it = store.find(fullKeyName(hive, path));
    if (it == store.end()) return key;
    key.fullName_ = it->first;
    key.values_ = std::move(it->second);
    key.open_ = true;
    return key;
}

RegistryKey RegistryKey::create(Hive hive, std::string_view path) {
    RegistryKey key;
    if (!storeWritable()) return key;
    std::string name = fullKeyName(hive, path);
    LoadedStore loaded = loadStoreChecked();
    if (loaded.denied) return key;
    RegistryKeys& store = loaded.salvage.keys;
    auto it = store.find(name);
    if (it == store.end()) {
        key.dirty_ = true;  // a new key exists even without values
    } else {
        key.values_ = std::move(it->second);
    }
    key.fullName_ = std::move(name);
    key.open_ = key.writable_ = true;
    return key;
}

std::optional<uint32_t> RegistryKey::readDword(std::string_view name) const {
    if (!open_) return std::nullopt;
    auto it = values_.find(name);
    if (it == values_.end() || it->second.type() != RegistryType::Dword) return std::nullopt;
    return std::get<uint32_t>(it->second.data);
}

std::optional<std::string> RegistryKey::readString(std::string_view name, size_t maxBytes) const {
    if (!open_ || maxBytes == 0) return std::nullopt;
    auto it = values_.find(name);
    if (it == values_.end() || it->second.type() != RegistryType::String) return std::nullopt;
    const std::string& text = std::get<std::string>(it->second.data);
    std::string out = text.substr(0, std::min(text.size(), maxBytes - 1));
    // A stored string ends at its first NUL, as a C string would.
    if (size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    return out;
}

bool RegistryKey::writeDword(std::string_view name, uint32_t value) {
    if (!writable_) return false;
    values_[std::string(name)].data = value;
    written_.emplace(name);
    dirty_ = true;
    return true;
}

bool RegistryKey::writeString(std::string_view name, std::string_view value) {
    if (!writable_) return false;
    values_[std::string(name)].data = std::string(value);
    written_.emplace(name);
    dirty_ = true;
    return true;
}

bool RegistryKey::writeValue(std::string_view name, const RegistryValue& value) {
    if (value.type() == RegistryType::Dword)
        return writeDword(name, std::get<uint32_t>(value.data));
    return writeString(name, std::get<std::string>(value.data));
}

bool RegistryKey::close() {
    bool ok = true;
    if (open_ && writable_ && dirty_) {
        // Merge into the store as it is now, so that other keys written since
        // this one was opened are kept.
        LoadedStore loaded = loadStoreChecked();
        if (loaded.denied) {
            ok = false;
        } else {
            if (loaded.salvage.damaged) keepDamagedStore(loaded);
            RegistryKeys store = std::move(loaded.salvage.keys);
            RegistryValues& target = store[fullName_];
            for (const auto& name : written_) target[name] = values_[name];
            ok = writeWholeFileAtomically(registryStorePath(), formatRegistryStore(store));
        }
    }
    open_ = writable_ = dirty_ = false;
    values_.clear();
    written_.clear();
    return ok;
}

void writeRegistryValues(Hive hive, std::string_view path, const RegistryValueList& values) {
    auto key = RegistryKey::create(hive, path);
    if (!key.isOpen()) return;
    for (const auto& [name, value] : values) key.writeValue(name, value);
}

RegistryKey openOptionsKey() {
    return RegistryKey::open(Hive::LocalMachine, kOptionsKeyPath);
}

void writeOptionValues(const RegistryValueList& values) {
    writeRegistryValues(Hive::LocalMachine, kOptionsKeyPath, values);
}

uint32_t ReadRegistryDword(const RegistryKey& key, std::string_view name, uint32_t fallback) {
    return key.readDword(name).value_or(fallback);
}

std::string ReadRegistryString(const RegistryKey& key, std::string_view name,
                               std::string_view fallback, size_t maxBytes) {
    auto value = key.readString(name, maxBytes);
    return value ? *value : std::string(fallback);
}

}  // namespace platform
