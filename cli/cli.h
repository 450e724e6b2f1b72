// SPDX-License-Identifier: GPL-3.0-or-later
// zubo-cli: the editor's image-file plug-ins and split save, from a shell.
#pragma once

namespace cli {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Runs one command line; returns the exit status.
int run(int argc, char** argv);

}  // namespace cli
