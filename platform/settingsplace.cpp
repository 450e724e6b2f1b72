// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settingsplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

// A relative XDG_CONFIG_HOME is ignored in favour of HOME; with neither usable the result is
// empty.
std::string userConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return joinPath(xdg, "zubo");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return joinPath(joinPath(home, ".config"), "zubo");
    return {};
}

std::string installedPluginFolder(const std::string& programFolder) {
    // Only a folder named exactly "bin" counts: a program in /usr/bin looks for
    // /usr/lib/zubo/plugins.
    if (fileNamePart(programFolder) != "bin") return {};
    const std::string plugins =
        joinPath(joinPath(joinPath(folderPart(programFolder), "lib"), "zubo"), "plugins");
    return folderExists(plugins) ? plugins : std::string();
}

// Making files in a folder needs both write and search permission, so both are checked for the
// real user.
bool folderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    if (folderExists(folder)) return true;
    const std::string parent = folderPart(folder);
    // The recursion stops where folderPart gives an empty string or the folder itself, as at the
    // root.
    if (!parent.empty() && parent != folder && !makeFolders(parent)) return false;
    // New folders are made with mode 0700. EEXIST still counts as success when the folder now
    // exists, as when another process made it after the check above.
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && folderExists(folder));
}

SettingsPlace settingsPlace(const std::string& programFolder) {
    // An installed program keeps its files apart even when run by someone who may write its folder.
    if (installedPluginFolder(programFolder).empty() && folderWritable(programFolder))
        return {programFolder, {}};
    const std::string user = userConfigFolder();
    // With no user folder known, the program's own folder is used even when it cannot be written.
    if (user.empty()) return {programFolder, {}};
    return {user, programFolder};
}

std::string settingsFileToRead(const SettingsPlace& place, const std::string& name) {
    const std::string own = joinPath(place.folder, name);
    // The own file is read once it exists, and always when there is no fallback.
    if (fileExists(own) || place.fallback.empty()) return own;
    const std::string shipped = joinPath(place.fallback, name);
    return fileExists(shipped) ? shipped : own;
}

}  // namespace platform
