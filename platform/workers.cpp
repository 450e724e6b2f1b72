// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/workers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace platform {

namespace {

// Runs every item in this process in index order: results[i] is job(i), and progress receives the
// running count, 1 through count.
std::vector<JobResult> runHere(std::int64_t count, const std::function<JobResult(std::int64_t)>& job,
                               const std::function<void(std::int64_t)>& progress) {
    std::vector<JobResult> results(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        results[static_cast<std::size_t>(i)] = job(i);
        if (progress) progress(i + 1);
    }
    return results;
}

#ifndef _WIN32
// One result on the wire: index, status, output length, then the output bytes.
struct Record {
    // The header travels as raw bytes copied with memcpy; both ends are the same program image
    // after fork, so its layout agrees on each side.
    std::int64_t index;
    std::int32_t status;
    std::uint32_t length;
};

// Repeats because write may accept only part of the data; an interrupted call retries, while an
// error or a zero-byte write returns false.
bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The child takes items first, first + step and so on; with 3 workers, worker 1 runs items 1, 4,
// 7.
[[noreturn]] void workerMain(int fd, std::int64_t first, std::int64_t count, int step,
                             const std::function<JobResult(std::int64_t)>& job) {
    for (std::int64_t i = first; i < count; i += step) {
        JobResult r = job(i);
        // Flushing here sends whatever the job printed before its record goes out; a failed write
        // ends the loop.
        std::fflush(stdout);
        std::fflush(stderr);
        const Record rec{i, r.status, static_cast<std::uint32_t>(r.output.size())};
        if (!writeAll(fd, &rec, sizeof rec) || !writeAll(fd, r.output.data(), r.output.size())) break;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);  // the parent's atexit work and buffers are not the child's to run
}

// Reads what one worker sent; `buffer` keeps a partial record until the rest arrives.
void takeRecords(std::string& buffer, std::vector<JobResult>& results, std::int64_t& done,
                 const std::function<void(std::int64_t)>& progress) {
    for (;;) {
        // Each pass takes one complete record. A short header or short output waits in the buffer
        // for the next read.
        if (buffer.size() < sizeof(Record)) return;
        Record rec;
        std::memcpy(&rec, buffer.data(), sizeof rec);
        if (buffer.size() < sizeof rec + rec.length) return;
        // A record whose index is out of range is dropped, but its bytes are still erased, so the
        // next record starts in the right place.
        if (rec.index >= 0 && static_cast<std::size_t>(rec.index) < results.size()) {
            results[static_cast<std::size_t>(rec.index)] = {rec.status,
                                                            buffer.substr(sizeof rec, rec.length)};
            ++done;
            if (progress) progress(done);
        }
        buffer.erase(0, sizeof rec + rec.length);
    }
}
#endif

}  // namespace

bool workersAvailable() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

int processorCount() {
#ifndef _WIN32
    cpu_set_t set;
    // The affinity mask comes first, so a process limited to 2 of 8 processors answers 2; then the
    // online count; then 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
#else
    return 1;
#endif
}

bool stderrIsTerminal() {
#ifndef _WIN32
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

std::vector<JobResult> runJobs(std::int64_t count, int workers,
                               const std::function<JobResult(std::int64_t)>& job,
                               const std::function<void(std::int64_t)>& progress) {
    // With 10 items and 16 workers, only 10 are started, so no worker is left without an item.
    if (count <= 0) return {};
    if (workers > count) workers = static_cast<int>(count);
    // Flushed before fork so that text still buffered here is not written again by each child.
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    return runHere(count, job, progress);
#else
    if (workers <= 1) return runHere(count, job, progress);
    std::vector<JobResult> results(static_cast<std::size_t>(count));  // status 1 until reported
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string buffer;
    };
    std::vector<Worker> pool;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        // A pipe or fork failure stops starting workers; those already started keep their items.
        if (::pipe(fds) != 0) break;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            // A child needs only its own write end, so it closes the read ends inherited from
            // earlier workers.
            for (const Worker& other : pool) ::close(other.fd);
            workerMain(fds[1], w, count, workers, job);
        }
        ::close(fds[1]);
        pool.push_back({pid, fds[0], {}});
    }
    std::int64_t done = 0;
    // Items of workers that could not be started run here.
    for (std::int64_t i = static_cast<std::int64_t>(pool.size()); !pool.empty() && i < workers && i < count;
         ++i)
        for (std::int64_t k = i; k < count; k += workers) {
            results[static_cast<std::size_t>(k)] = job(k);
            if (progress) progress(++done);
        }
    // When no worker started, the loop above did nothing and every item runs here.
    if (pool.empty()) return runHere(count, job, progress);

    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        for (const Worker& w : pool)
            if (w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
        if (fds.empty()) break;
        // Waits without a time limit until some open pipe has data or has closed; the loop ends
        // once every pipe is closed.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (Worker& w : pool) {
                if (w.fd != p.fd) continue;
                char chunk[65536];
                const ssize_t n = ::read(w.fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                // End of file or a read error closes that worker's pipe; its unreported items keep
                // status 1.
                if (n <= 0) {
                    ::close(w.fd);
                    w.fd = -1;
                } else {
                    w.buffer.append(chunk, static_cast<std::size_t>(n));
                    takeRecords(w.buffer, results, done, progress);
                }
            }
        }
    }
    for (Worker& w : pool) {
        if (w.fd >= 0) ::close(w.fd);
        int status = 0;
        // Each child is waited for so none is left unreaped; interrupted waits are retried.
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return results;
#endif
}

TempFile::TempFile(const std::string& suffix) {
#ifndef _WIN32
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "zubo-XXXXXX").string();
    if (ec) tmpl = "/tmp/zubo-XXXXXX";
    tmpl += suffix;
    // mkstemps replaces the six X's and keeps the suffix, so ".bmp" gives a name such as
    // "zubo-ab12cd.bmp"; on failure m_path stays empty and the object tests false.
    const int fd = ::mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return;
    ::close(fd);
    m_path = tmpl;
#else
    (void)suffix;
#endif
}

TempFile::~TempFile() {
    // Only a file that was created is removed.
    if (!m_path.empty()) std::remove(m_path.c_str());
}

}  // namespace platform
