// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed from a later start of the program to the instance that runs: "zubo a.bmp" while
// ZUBO runs opens a.bmp in the running program, as a file manager's "Open with" expects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InstanceChannel {
public:
    InstanceChannel();
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Listens beside the instance lock of `name` (instanceFile(name, ".sock")), for this user only;
    // call it only while holding that lock. `onFiles` runs on the calling thread's event loop with
    // the absolute paths of each later start.
    bool listen(const std::string& name, std::function<void(const std::vector<std::string>&)> onFiles);

private:
    struct Server;
    std::unique_ptr<Server> m_server;
};

// Hands `paths` to the instance of `name`; false when no instance took them within `timeoutMs` (one
// that is still starting is waited for).
bool sendToInstance(const std::string& name, const std::vector<std::string>& paths, int timeoutMs = 5000);

// The files named on a command line, made absolute (file:// addresses as a desktop passes them
// included); arguments that start with '-' are options, not files.
std::vector<std::string> filesFromArguments(const std::vector<std::string>& arguments);

}  // namespace platform
