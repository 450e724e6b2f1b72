// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

// Hands the whole command line to cli::run and returns its exit status.
int main(int argc, char** argv) { return cli::run(argc, argv); }
