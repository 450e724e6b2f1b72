// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery files: changed documents written when the session ends without time to ask (SIGTERM,
// SIGHUP), offered again at the next start. Each document is an image through the BMP plug-in and
// a small record of its file name and options, in a folder of the program's own beside its
// settings file, so the user's own files are never touched.
#pragma once

#include <string>
#include <vector>

#include "document/zubtypes.h"

class ZDocument;
class ZPlgin;

namespace document {

// "zubo.recovery" in the folder of `settingsPath`.
std::string recoveryFolder(const std::string& settingsPath);

// Writes `doc` under a number not yet used in `folder` (made when missing). False, with the reason
// in `why`, when either file could not be written; a partly written pair is removed.
bool writeRecovery(const std::string& folder, const ZDocument& doc, ZPlgin& files, std::string* why);

struct RecoveredDocument {
    std::string record;    // the record's path
    std::string image;     // the image's path
    std::string fileName;  // the document's own name
    bool hasFile = true;   // whether the document had a file of its own
    EditOptions options;
};

// The complete pairs in `folder`, oldest number first; a record without its image is skipped.
std::vector<RecoveredDocument> listRecovery(const std::string& folder);

// Removes both files of `recovered` (and the folder once it is empty).
void removeRecovery(const RecoveredDocument& recovered);

}  // namespace document
