/*
 * Classifies items by content type and reads their leading bytes on Linux, either from a path or
 * from an already opened Item. Path-based calls use lstat or an O_PATH probe, so a final link is
 * never followed and a special file is never opened for reading. Item-based calls use the mode
 * recorded on the item when it has one, else fstatat on its descriptor. Leading bytes are read
 * with pread from offset zero, so the descriptor's own offset is neither used nor moved.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "content_types.h"

namespace gw::platform {

// lstat describes a link itself rather than its target; the mode passed on keeps only the
// permission, setuid, setgid and sticky bits.
Result<ContentType> LinuxContentTypes::contentType(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return SysError::fromErrno(errno);
    }
    return classifyContentType(path, fileKindFromMode(st.st_mode), st.st_mode & 07777);
}

// When realpath fails, e.g. for a dangling link, the path comes back unchanged, so callers always
// get a string; the unique_ptr hands realpath's buffer to std::free.
std::string LinuxContentTypes::resolvingSymlinks(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

namespace {

// Up to count bytes from the start of an open file, whatever its offset.
Result<std::vector<unsigned char>> readFromStart(int fd, size_t count) {
    std::vector<unsigned char> bytes(count);
    size_t filled = 0;
    // Short reads continue at the next offset and EINTR retries; zero means end of file, so a
    // 10-byte file asked for 64 bytes yields 10 after the resize.
    while (filled < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return SysError::fromErrno(errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

// Every call to these base versions fails with ENOTSUP.
Result<ContentType> ContentTypes::contentTypeOf(const Item&) {
    return SysError::fromErrno(ENOTSUP);
}

Result<std::vector<unsigned char>> ContentTypes::firstBytesOf(const Item&, size_t) {
    return SysError::fromErrno(ENOTSUP);
}

Result<ContentType> LinuxContentTypes::contentTypeOf(const Item& item) {
    // A mode already known on the item spares a stat; otherwise AT_EMPTY_PATH stats the descriptor
    // itself, never a path.
    if (item.mode()) {
        return classifyContentType(item.path(), item.kind(), *item.mode());
    }
    struct stat st {};
    if (::fstatat(item.fd(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return SysError::fromErrno(errno);
    }
    return classifyContentType(item.path(), fileKindFromMode(st.st_mode), st.st_mode & 07777);
}

Result<std::vector<unsigned char>> LinuxContentTypes::firstBytesOf(const Item& item, size_t count) {
    // Anything but a regular file yields no bytes rather than an error; an item with no descriptor
    // open for reading fails with EACCES.
    if (item.kind() != FileKind::Regular) {
        return std::vector<unsigned char>{};
    }
    if (item.ioFd() < 0) {
        return SysError::fromErrno(EACCES);
    }
    return readFromStart(item.ioFd(), count);
}

Result<std::vector<unsigned char>> LinuxContentTypes::firstBytes(const std::string& path,
                                                                 size_t count) {
    // Look before opening for reading: opening a FIFO, socket or device could
    // block or have side effects.
    UniqueFd probe(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!probe.valid()) {
        return SysError::fromErrno(errno);
    }
    struct stat st {};
    if (::fstat(probe.get(), &st) != 0) {
        return SysError::fromErrno(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return std::vector<unsigned char>{};
    }
    // Reopened from the probe descriptor, so the file read is the one just checked to be regular.
    const UniqueFd fd = reopenForReading(probe.get());
    if (!fd.valid()) {
        return SysError::fromErrno(errno);
    }
    return readFromStart(fd.get(), count);
}

}  // namespace gw::platform
