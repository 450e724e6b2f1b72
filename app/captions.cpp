// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/captions.h"

namespace captions {

// An unchanged document shows its name as it is, a changed one as "*" followed by the name.
std::string document(const std::string& name, bool modified) { return modified ? "*" + name : name; }

QString toolDialog(const QString& toolTitle, const std::string& documentName) {
    // With no document name the caption is the tool's title alone, with no separator.
    if (documentName.empty()) return toolTitle;
    return toolTitle + QStringLiteral(" - ") + QString::fromStdString(documentName);
}

}  // namespace captions
