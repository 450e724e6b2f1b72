// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's canvas commands: the canvas size dialog and the crop to the selection. The document makes
// each one history step; every view of it follows the new size when told (followImageSize).
#include <QLabel>
#include <string>

#include "app/zubcanvas.h"
#include "app/zubedit.h"
#include "image/zimage.h"
#include "platform/dialogs.h"

void TWEdit::CanvasSizeClick() {
    TWCanvas dialog(this, Image()->Width, Image()->Height);
    if (platform::dialogs().runForm(dialog) != QDialog::Accepted) return;
    ResizeCanvas(dialog.Width(), dialog.Height(), dialog.Anchor());
}

void TWEdit::ResizeCanvas(std::int32_t width, std::int32_t height, ZDocument::CanvasAnchor anchor) {
    showCanvasResult(m_doc.ResizeCanvas(width, height, anchor));
}

void TWEdit::CropClick() {
    // What was selected is the whole image now: nothing is left to show as selected.
    const CellRect selection = m_selection;
    m_selection = CellRect{};
    const ZDocument::CanvasResult result = m_doc.CropToSelection(selection);
    if (result != ZDocument::CanvasResult::Changed) m_selection = selection;
    if (isVisible()) {
        DrawSelection();
        flush();
    }
    showCanvasResult(result);
}

void TWEdit::showCanvasResult(ZDocument::CanvasResult result) {
    using Result = ZDocument::CanvasResult;
    switch (result) {
        case Result::Changed:
        case Result::Unchanged:
            break;
        case Result::NoSelection:
            ShowStatus("切り抜く範囲が選択されていません。");
            break;
        case Result::BadSize:
            platform::messageBox(this,
                                 "幅と高さには 1 から " + std::to_string(ZDocument::kMaxCanvasSide) +
                                     " までの整数を入力してください。",
                                 platform::applicationTitle(), platform::Icon::Warning);
            break;
        case Result::Failed:
            platform::messageBox(this, "この大きさの画像は作成できません。", platform::applicationTitle(),
                                 platform::Icon::Warning);
            break;
    }
}
