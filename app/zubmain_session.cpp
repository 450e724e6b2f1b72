// SPDX-License-Identifier: GPL-3.0-or-later
// TWMain's unsaved work: closing a document or the program asks first; a session that ends
// without time to ask leaves recovery files, offered again at the next start.
#include <QCloseEvent>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/zubmain.h"
#include "app/zubmain_shared.h"
#include "app/zubpal.h"
#include "document/recovery.h"
#include "image/zimage.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "plugin-host/zplgin.h"

using namespace zubmain;

void TWMain::PExitClick() { close(); }

void TWMain::closeEvent(QCloseEvent* event) {
    if (!m_ending) {
        for (const DocumentEntry& e : m_documents) {
            if (!MayClose(e.window)) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
    emit Closed();
}

void TWMain::PEndClick() {
    const int row = selectedRow(ListFile);
    if (row < 0 || row >= ListFile->count() || row >= static_cast<int>(m_documents.size())) return;
    TWPal* window = m_documents[static_cast<std::size_t>(row)].window;
    if (!MayClose(window)) return;
    if (!window) {
        // An entry without a window has nothing to close but its line.
        m_documents.erase(m_documents.begin() + row);
    } else {
        // The list may have changed while the question was open; the window leaves it as it goes.
        const std::vector<TWPal*> open = Documents();
        if (std::find(open.begin(), open.end(), window) == open.end()) return;
        CloseDocumentWindow(window);
    }
    RefreshFileList();
}

bool TWMain::MayClose(TWPal* doc) {
    if (!doc || !doc->Doc().Modified()) return true;
    const std::string text = doc->FileName() + "\nは変更されています。セーブしますか？";
    switch (platform::messageBox(this, text, platform::applicationTitle(), platform::Icon::Question,
                                 platform::Buttons::YesNoCancel)) {
        case platform::Answer::Yes:
            // As "セーブ"; a document without a file of its own is saved under a name chosen now.
            // A save that does not happen keeps the document open.
            return doc->SaveFile(doc->Doc().HasFile(), ConfirmOverwrite());
        case platform::Answer::No:
            return true;
        default:
            return false;
    }
}

std::string TWMain::RecoveryFolder() const { return document::recoveryFolder(SettingsPath()); }

void TWMain::EndSession() {
    if (m_fileHost) {
        for (const DocumentEntry& e : m_documents) {
            if (!e.window || !e.window->Doc().Modified()) continue;
            std::string why;
            // No one is there to answer a box: a failure goes to the log.
            if (!document::writeRecovery(RecoveryFolder(), e.window->Doc(), *m_fileHost, &why))
                std::fprintf(stderr, "zubo: %s: %s\n", e.Path().c_str(), why.c_str());
        }
    }
    m_ending = true;
    close();
}

void TWMain::OfferRecovery() {
    std::vector<document::RecoveredDocument> found = document::listRecovery(RecoveryFolder());
    if (found.empty()) return;
    std::string text = "前回の終了時にセーブされていなかった画像があります。開きますか？\n";
    for (const auto& r : found) text += "\n" + r.fileName;
    text += "\n\n「いいえ」を選ぶと、これらの変更は破棄されます。";
    const bool reopen =
        platform::messageBox(this, text, platform::applicationTitle(), platform::Icon::Question,
                             platform::Buttons::YesNo) == platform::Answer::Yes;
    for (const auto& r : found) {
        if (reopen) {
            std::unique_ptr<ZImage> image = m_fileHost->LoadImage(static_cast<WindowHandle>(this), r.image);
            // The record is a file like the settings file: its options get the same bounds.
            EditOptions options = r.options;
            BoundOptions(options);
            TWPal* doc = image ? AddDocument(r.fileName, std::move(image), &options) : nullptr;
            if (!doc) {
                // Left in place, so the work is not lost; the message names where it lies.
                platform::messageBox(this, r.image + "\nを開けませんでした。", platform::applicationTitle(),
                                     platform::Icon::Warning);
                continue;
            }
            doc->Doc().SetHasFile(r.hasFile);
            doc->Doc().MarkUnsaved();
        }
        document::removeRecovery(r);
    }
}
