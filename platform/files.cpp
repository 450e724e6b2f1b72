// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "platform/paths.h"
#include "platform/syserror.h"

namespace platform {

namespace {

void setWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Where the bytes must go: a symlinked target is replaced at the end of its link, not the link itself.
std::string resolveTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    // A dangling link: create the file it names (one level), so the link works afterwards.
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string link(buf, static_cast<std::size_t>(n));
    if (link[0] == '/') return link;
    std::string folder = folderPart(path, PathStyle::Posix);
    return folder.empty() ? link : joinPath(folder, link, PathStyle::Posix);
}

bool writeAll(int fd, const unsigned char* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh hidden name beside the target, created with mode 0666 so the process's umask applies as
// for any new file (reading the umask would cost a read of /proc for every file).
int createTemp(const std::string& base, std::string& name) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint64_t state = 0;
    if (state == 0) {
        std::random_device seed;
        state = ((std::uint64_t{seed()} << 32 | seed()) ^ static_cast<std::uint64_t>(getpid())) | 1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        state ^= state << 13;  // xorshift: names need only be unlikely to collide
        state ^= state >> 7;
        state ^= state << 17;
        std::string candidate = base;
        std::uint64_t bits = state;
        for (int i = 0; i < 6; ++i, bits /= 62) candidate += kChars[bits % 62];
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : m_target(std::move(path)) {}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

bool AtomicFile::open(std::string* why) {
    if (m_fd >= 0 || !m_temp.empty()) {
        setWhy(why, "already open");
        return false;
    }
    if (m_target.empty()) {
        setWhy(why, errorText(ENOENT));
        return false;
    }
    {
        // A new file is written under its own name. A name that exists, a link included, is not
        // touched here and goes the careful way below.
        int fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = m_target;
            m_direct = m_newTarget = true;
            m_inPlace = false;
            m_failed = false;
            m_errno = 0;
            return true;
        }
        if (errno != EEXIST) {
            setWhy(why, errorText(errno));
            return false;
        }
    }
    struct stat old;
    bool exists = ::lstat(m_target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        m_target = resolveTarget(m_target);
        exists = ::stat(m_target.c_str(), &old) == 0;
    }
    // Renaming over a folder, a device or a FIFO would replace it, not write into it.
    if (exists && !S_ISREG(old.st_mode)) {
        setWhy(why, S_ISDIR(old.st_mode) ? errorText(EISDIR) : "not a regular file");
        return false;
    }
    // The rename needs only the folder to be writable: a file the user may not write is refused here.
    if (exists && ::access(m_target.c_str(), W_OK) != 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    std::string folder = folderPart(m_target, PathStyle::Posix);
    std::string name = fileNamePart(m_target, PathStyle::Posix);
    if (name.empty()) {
        setWhy(why, errorText(EISDIR));
        return false;
    }
    // Hidden, in the same folder (so the rename stays on one file system), short enough for any name.
    std::string temp;
    int fd = createTemp(
        joinPath(folder.empty() ? "." : folder, "." + name.substr(0, 64) + ".", PathStyle::Posix), temp);
    if (fd < 0) {
        const int err = errno;
        // A folder that refuses new files may still hold a file the user may write.
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return openInPlace(why);
        setWhy(why, errorText(err));
        return false;
    }
    m_fd = fd;
    m_temp = temp;
    m_direct = false;
    m_inPlace = false;
    m_newTarget = !exists;
    m_failed = false;
    m_errno = 0;
    if (exists) {
        // Keep the old file's permissions and, where allowed, its owner.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep ours */
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            m_failed = true;
            m_errno = errno;
        }
    }
    return true;
}

bool AtomicFile::openInPlace(std::string* why) {
    // Read access too where there is any: the emulation of posix_fallocate on a file system without
    // it reads the file.
    int fd = ::open(m_target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // not swapped since looked at
    if (!regular) {
        setWhy(why, "not a regular file");
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_temp.clear();
    m_direct = false;
    m_inPlace = true;
    m_newTarget = false;
    m_failed = false;
    m_errno = 0;
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (m_fd < 0 || m_failed) return false;
    if (size == 0) return true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (m_inPlace) {
        // Nothing reaches the file before the whole size is known and reserved.
        try {
            m_buffer.insert(m_buffer.end(), bytes, bytes + size);
            return true;
        } catch (const std::exception&) {  // more than memory holds
            m_buffer = {};
            m_failed = true;
            m_errno = ENOMEM;
            return false;
        }
    }
    // Small pieces (headers, a colour table, a small image's rows) go out as one write.
    if (m_buffer.size() + size <= kBufferBytes) {
        try {
            if (m_buffer.capacity() < kBufferBytes) m_buffer.reserve(kBufferBytes);
            m_buffer.insert(m_buffer.end(), bytes, bytes + size);
            return true;
        } catch (const std::bad_alloc&) {
            // No room for the buffer: write directly.
        }
    }
    if (!flushBuffer()) return false;
    if (!writeAll(m_fd, bytes, size)) {
        m_failed = true;
        m_errno = errno;
        return false;
    }
    return true;
}

std::string AtomicFile::writeError() const { return m_failed ? errorText(m_errno) : std::string(); }

bool AtomicFile::flushBuffer() {
    if (m_buffer.empty()) return true;
    const bool ok = writeAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (!ok) {
        m_failed = true;
        m_errno = errno;
    }
    return ok;
}

bool AtomicFile::commit(std::string* why) {
    if (m_fd < 0) {
        setWhy(why, "not open");
        return false;
    }
    if (m_inPlace) return commitInPlace(why);
    if (!m_failed) flushBuffer();
    int err = m_failed ? m_errno : 0;
    // A new file is not flushed; a file that replaces another always is.
    const bool deferred = m_direct;
    if (!err && !deferred && ::fsync(m_fd) != 0) err = errno;
    if (::close(m_fd) != 0 && !err) err = errno;
    m_fd = -1;
    if (!err && !m_direct && ::rename(m_temp.c_str(), m_target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        setWhy(why, errorText(err));
        return false;
    }
    m_temp.clear();
    // Make the rename itself durable; a failure here no longer affects the file's contents.
    if (deferred) return true;
    const std::string folder = folderPart(m_target, PathStyle::Posix);
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool AtomicFile::commitInPlace(std::string* why) {
    int err = m_failed ? m_errno : 0;
    const std::size_t size = m_buffer.size();
    if (!err && size > static_cast<std::size_t>(std::numeric_limits<off_t>::max())) err = EFBIG;
    // Reserve the new size first: no room on the disk (or past the file size limit) fails here,
    // while the old bytes are all still in place.
    if (!err && size > 0) {
        do err = ::posix_fallocate(m_fd, 0, static_cast<off_t>(size));
        while (err == EINTR);
    }
    if (!err && !writeAll(m_fd, m_buffer.data(), size)) err = errno;
    if (!err && ::ftruncate(m_fd, static_cast<off_t>(size)) != 0) err = errno;
    if (!err && ::fsync(m_fd) != 0) err = errno;
    if (::close(m_fd) != 0 && !err) err = errno;
    m_fd = -1;
    m_buffer = {};
    if (err) {
        setWhy(why, errorText(err));
        return false;
    }
    return true;
}

bool writeFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* why) {
    AtomicFile file(path);
    if (!file.open(why)) return false;
    if (!file.write(data, size)) {
        file.commit(why);  // reports the write error and removes the temporary
        return false;
    }
    return file.commit(why);
}

bool readFileLimited(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                     std::string* why) {
    out.clear();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setWhy(why, S_ISDIR(st.st_mode) ? errorText(EISDIR) : "not a regular file");
        return false;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
        setWhy(why, errorText(EFBIG));
        return false;
    }
    // Read to the end rather than trusting the size: the file may grow, and some files report 0.
    // A sparse file may claim far more than memory holds, so the buffer grows as bytes arrive.
    unsigned char buf[16384];
    try {
        out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), std::size_t{64} << 20));
    } catch (const std::bad_alloc&) {
        setWhy(why, errorText(ENOMEM));
        return false;
    }
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            setWhy(why, errorText(errno));
            out.clear();
            return false;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            setWhy(why, errorText(EFBIG));
            out.clear();
            return false;
        }
        try {
            out.insert(out.end(), buf, buf + n);
        } catch (const std::bad_alloc&) {
            out = {};
            setWhy(why, errorText(ENOMEM));
            return false;
        }
    }
    return true;
}

std::FILE* openRegularFile(const std::string& path, std::uint64_t* size, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        setWhy(why, errorText(errno));
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        setWhy(why, S_ISDIR(st.st_mode) ? errorText(EISDIR) : "not a regular file");
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        setWhy(why, errorText(errno));
        ::close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return f;
}

bool fileExists(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    // A dangling link is still an entry that a write would replace.
    return ::lstat(path.c_str(), &st) == 0;
}

bool folderExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::size_t readPieces(std::FILE* file, std::uint64_t offset, const ReadPiece* pieces, std::size_t count) {
    if (!file || (!pieces && count > 0)) return 0;
    const int fd = ::fileno(file);
    if (fd < 0) return 0;
    constexpr std::size_t kBatch = 1024;  // IOV_MAX on Linux
    iovec vec[kBatch];
    std::size_t total = 0, next = 0, skip = 0;  // `skip` bytes of pieces[next] are read already
    while (next < count) {
        std::size_t n = 0;
        for (std::size_t i = next; i < count && n < kBatch; ++i, ++n) {
            const std::size_t done = i == next ? skip : 0;
            vec[n].iov_base = static_cast<char*>(pieces[i].data) + done;
            vec[n].iov_len = pieces[i].size - done;
        }
        if (offset + total > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
        const ssize_t got = ::preadv(fd, vec, static_cast<int>(n), static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        // Step over the pieces filled; a short read goes on from inside the piece it stopped in.
        std::size_t left = static_cast<std::size_t>(got);
        while (next < count && left >= pieces[next].size - skip) {
            left -= pieces[next].size - skip;
            skip = 0;
            ++next;
        }
        skip += left;
    }
    return total;
}

}  // namespace platform
