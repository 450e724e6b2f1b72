// SPDX-License-Identifier: GPL-3.0-or-later
// Files written so that a failure never destroys what was there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Writes `size` bytes to `path` through a temporary file in the same folder, flushed and renamed
// over the target only when complete. A symlinked target is followed; an existing target's
// permissions are kept (and its owner, where the process may give it); a dangling link gets the file
// it names. A target that exists but is not a regular file (a folder, a FIFO, a device), or that the
// user may not write, is refused. When the folder refuses the temporary file but the target is
// writable, the target is written in place: its final size is reserved before any byte of it
// changes, so a full disk leaves it untouched; only a failure past that point (an I/O error) can
// leave it damaged, and that is reported too.
// On a failure detected in advance the old file is untouched; `why` says what failed and the result
// is false.
bool writeFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* why = nullptr);

// How a file is written depends only on the file system: a target that does not exist is created
// under its own name (exclusively, so that creating it is the test that it is new) and written as
// any plain write would be, without a flush of its own; an uncommitted one is removed again. No old
// file is at stake there, and many new files (the tiles of a split save) cost no flush each. A
// target that exists is written aside, flushed and renamed over it, so no old file is ever lost.

// The same in steps, for writers that produce their bytes piece by piece. A file written in place
// holds all its bytes in memory until commit, when its size is first known and can be reserved.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();  // an uncommitted file is removed
    bool open(std::string* why = nullptr);
    bool write(const void* data, std::size_t size);
    bool commit(std::string* why = nullptr);  // flush, close, rename over the target
    // The system's text for the error that stopped the writes; empty while none has.
    std::string writeError() const;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

private:
    std::string m_target;
    std::string m_temp;
    bool flushBuffer();
    bool openInPlace(std::string* why);
    bool commitInPlace(std::string* why);
    // A small image goes out in one write; a system call costs more than copying a row twice.
    static constexpr std::size_t kBufferBytes = 1024 * 1024;

    int m_fd = -1;
    bool m_newTarget = false;  // the target did not exist when the file was opened
    bool m_direct = false;     // written under the target's own name (a new file inside a batch)
    bool m_inPlace = false;    // the target itself, open; every byte is held until commit
    std::vector<unsigned char> m_buffer;
    bool m_failed = false;
    int m_errno = 0;
};

// A destination of readPieces.
struct ReadPiece {
    void* data;
    std::size_t size;
};

// Reads the bytes of `file` from `offset` on into `pieces` in turn, as one read where the system
// scatters (so that rows go straight to their places, with no copy through a buffer). The stream's
// own position and buffer are not used. Returns the bytes read: fewer only at the end of the file or
// on an error.
std::size_t readPieces(std::FILE* file, std::uint64_t offset, const ReadPiece* pieces, std::size_t count);

// Reads a whole regular file of at most `limit` bytes; false when it is missing, not a regular
// file, larger than `limit`, unreadable or more than memory holds. Never blocks on a FIFO; never throws.
bool readFileLimited(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                     std::string* why = nullptr);

// Opens a regular file for reading ("rb") and gives its length; null for anything else (missing, a
// folder, a FIFO, a device), decided on the opened file itself, so a file swapped for a FIFO after
// a check can never make the open wait for a writer.
std::FILE* openRegularFile(const std::string& path, std::uint64_t* size, std::string* why = nullptr);

bool fileExists(const std::string& path);  // any entry at the path that is not a folder
bool folderExists(const std::string& path);

}  // namespace platform
