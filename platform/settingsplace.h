// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its settings and key files, and where an installed program finds its
// plug-ins. A build folder or a portable copy keeps its files beside the program; an installed
// program, or one whose folder the user may not write, keeps them in the user's configuration
// folder, since files beside it could not be written and every setting would be lost at exit.
#pragma once

#include <string>

namespace platform {

struct SettingsPlace {
    std::string folder;    // where the files are read and written
    std::string fallback;  // read from here while `folder` does not hold the file yet; empty: none
};

SettingsPlace settingsPlace(const std::string& programFolder);

// The file `name` of `place` to read: the one in its folder, else the fallback's, else the one in
// its folder (which does not exist yet).
std::string settingsFileToRead(const SettingsPlace& place, const std::string& name);

// $XDG_CONFIG_HOME/zubo (an absolute XDG_CONFIG_HOME only), else $HOME/.config/zubo; empty when
// neither is known.
std::string userConfigFolder();

// <prefix>/lib/zubo/plugins for a program in <prefix>/bin when that folder exists; else empty.
std::string installedPluginFolder(const std::string& programFolder);

// Whether the user may create files in `folder`.
bool folderWritable(const std::string& folder);

// Creates `folder` and any missing parents (new ones private to the user); true when it exists.
bool makeFolders(const std::string& folder);

}  // namespace platform
