// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows' captions and the document list say about a document, in one place.
#pragma once

#include <QString>
#include <string>

namespace captions {

// A document's name as its windows and its line of the document list show it: "*" before it while
// the document has changes its file does not hold.
std::string document(const std::string& name, bool modified);

// A tool dialog's caption: the tool's own title, then the name of the document it will act on.
QString toolDialog(const QString& toolTitle, const std::string& documentName);

}  // namespace captions
