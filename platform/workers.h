// SPDX-License-Identifier: GPL-3.0-or-later
// Work shared among worker processes. Plug-ins keep state between calls, so parallel work runs in
// processes of its own, never in threads of one process. Where the system cannot fork, or one
// worker is asked for, the work runs here, item after item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What one item gave: its status (0 = success) and text for the caller to print in item order.
struct JobResult {
    int status = 1;
    std::string output;
};

// Runs job(i) for every i in [0, count). With `workers` > 1 the items are dealt out among that many
// child processes (item i to worker i % workers), each sending back every result as it finishes; an
// item whose worker died before reporting it has status 1. `progress(done)` is called here after
// each result. Standard streams are flushed before any worker starts.
std::vector<JobResult> runJobs(std::int64_t count, int workers,
                               const std::function<JobResult(std::int64_t)>& job,
                               const std::function<void(std::int64_t done)>& progress = {});

// Whether the parallel form is available at all.
bool workersAvailable();
// Processors this process may use (at least 1).
int processorCount();
// Whether standard error is a terminal (progress lines are for people, not for logs).
bool stderrIsTerminal();

// A private file in the system's temporary folder, named with `suffix` at its end (an extension
// chooses the plug-in); created empty, readable by this user only, removed by the destructor.
class TempFile {
public:
    explicit TempFile(const std::string& suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    explicit operator bool() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace platform
