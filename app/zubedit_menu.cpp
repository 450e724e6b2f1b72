// SPDX-License-Identifier: GPL-3.0-or-later
// TWEdit's menu bar: the pop-up menu's commands and the others, each showing the key that runs it.
// The keys are shown in the items' texts, not set as the items' shortcuts, so that every key keeps
// going through the key table.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/zubedit.h"
#include "keys/zkeychg.h"
#include "plugin-host/zplgtl.h"

namespace {

// An item of the menu bar; kNoAction for one that runs no key table action.
constexpr std::int32_t kNoAction = -1;
struct Item {
    const char* name;  // object name
    const char* caption;
    std::int32_t action;
};
constexpr Item kSeparator = {nullptr, nullptr, kNoAction};

const Item kFileItems[] = {
    {"MSave", "上書きセーブ", ActSave},
    {"MSaveAs", "名前を付けてセーブ...", ActSaveAs},
    {"MSSave", "分割上書きセーブ", ActSplitSave},
    {"MSSaveAs", "分割セーブ...", ActSplitSaveAs},
    kSeparator,
    {"MHide", "閉じる", kNoAction},
};
const Item kEditItems[] = {
    {"MUndo", "アンドゥ", ActUndo},
    {"MRedo", "リドゥ", ActRedo},
    kSeparator,
    {"MCopy", "コピー", ActCopy},
    {"MCut", "切り取り", ActCut},
    {"MPaste", "貼り付け", ActPaste},
    {"MPasteOpaque", "不透明で貼り付け", ActPasteOpaque},
    {"MDelete", "削除", ActDelete},
    kSeparator,
    {"MSelectAll", "すべて選択", ActSelectAll},
    {"MSelectNone", "選択解除", ActSelectNone},
    kSeparator,
    {"MCommit", "確定", ActCommit},
    {"MDrop", "取り消し", ActDrop},
    kSeparator,
    {"MMirrorLeftRight", "左右反転", ActMirrorLeftRight},
    {"MMirrorTopBottom", "上下反転", ActMirrorTopBottom},
    {"MTurnClockwise", "右に90度回転", ActTurnClockwise},
    {"MTurnAnticlockwise", "左に90度回転", ActTurnAnticlockwise},
    {"MTurnHalf", "180度回転", ActTurnHalf},
    kSeparator,
    {"MCanvasSize", "キャンバスサイズ...", ActCanvasSize},
    {"MCrop", "選択範囲で切り抜き", ActCropToSelection},
};
const Item kViewItems[] = {
    {"MZoomIn", "拡大", ActZoomIn},
    {"MZoomOut", "縮小", ActZoomOut},
    kSeparator,
    {"MMainGrid", "メイングリッド", ActMainGrid},
    {"MSubGrid", "サブグリッド", ActSubGrid},
    {"MTiled", "タイル表示", ActTiledView},
    kSeparator,
    {"MViewUp", "ビュー上移動", ActViewUp},
    {"MViewDown", "ビュー下移動", ActViewDown},
    {"MViewLeft", "ビュー左移動", ActViewLeft},
    {"MViewRight", "ビュー右移動", ActViewRight},
};
// The frame commands come first; the player and the cycling close the menu.
const Item kAnimeItems[] = {
    {"MFrames", "フレーム設定...", ActFrames},
    kSeparator,
    {"MFrameMode", "フレームモード", ActFrameMode},
    {"MPreviousFrame", "前のフレーム", ActPreviousFrame},
    {"MNextFrame", "次のフレーム", ActNextFrame},
    {"MOnionSkin", "オニオンスキン", ActOnionSkin},
    kSeparator,
    {"MPlayer", "プレーヤー", ActPlayer},
    {"MColourCycling", "カラーサイクル", ActColourCycling},
};
const Item kToolItems[] = {
    {"MToolDialog", "ツールダイアログ", ActToolDialog},
    kSeparator,
};

constexpr const char* kCaption = "caption";  // property: the item's text without its key

QString itemText(const QString& caption, const std::string& key) {
    return key.empty() ? caption : caption + QLatin1Char('\t') + QString::fromStdString(key);
}

}  // namespace

void TWEdit::buildMenuBar(QVBoxLayout* layout) {
    MenuEdit = new QMenuBar(this);
    MenuEdit->setObjectName("MenuEdit");
    MenuEdit->setNativeMenuBar(false);  // in the window, as each edit window has its own
    layout->setMenuBar(MenuEdit);
    const auto addMenu = [this](const char* name, const char* title, const auto& items) {
        QMenu* menu = MenuEdit->addMenu(QString::fromUtf8(title));
        menu->setObjectName(name);
        for (const Item& item : items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(item.name);
            a->setProperty(kCaption, QString::fromUtf8(item.caption));
            const std::int32_t action = item.action;
            if (action == kNoAction) {
                connect(a, &QAction::triggered, this, [this] { PHideClick(); });
            } else {
                a->setData(action);
                connect(a, &QAction::triggered, this, [this, action] { RunAction(action); });
            }
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refreshMenu(menu); });
        return menu;
    };
    MFile = addMenu("MFile", "ファイル", kFileItems);
    MEdit = addMenu("MEdit", "編集", kEditItems);
    MView = addMenu("MView", "表示", kViewItems);
    MAnime = addMenu("MAnime", "アニメーション", kAnimeItems);
    MTool = addMenu("MTool", "ツール", kToolItems);
    for (const char* item : {"MMainGrid", "MSubGrid", "MTiled"})
        MView->findChild<QAction*>(item)->setCheckable(true);
    for (const char* item : {"MFrameMode", "MOnionSkin"})
        MAnime->findChild<QAction*>(item)->setCheckable(true);
    MAnime->findChild<QAction*>("MColourCycling")->setCheckable(true);
    RefreshMenus();
}

void TWEdit::RefreshMenus() {
    for (QMenu* menu : {MFile, MEdit, MView, MAnime, MTool}) refreshMenu(menu);
}

void TWEdit::refreshMenu(QMenu* menu) {
    if (menu == MTool) fillToolMenu();
    // The key page may have changed the table since the menu last showed.
    for (QAction* a : menu->actions()) {
        if (!a->data().isValid()) continue;
        const std::int32_t action = a->data().toInt();
        a->setText(itemText(a->property(kCaption).toString(), keys().ShortcutText(action)));
        if (action == ActMainGrid) a->setChecked(ButtonMG->isChecked());
        if (action == ActSubGrid) a->setChecked(ButtonSG->isChecked());
        if (action == ActTiledView) a->setChecked(m_tiled);
        if (action == ActFrameMode) a->setChecked(m_frameMode);
        if (action == ActOnionSkin) a->setChecked(m_onion);
        if (action == ActColourCycling) a->setChecked(ColourCycling());
    }
}

void TWEdit::fillToolMenu() {
    std::vector<std::string> names;
    if (ZPlgtl* host = m_doc.ToolHost()) host->ListNames(names);
    // The list follows the tool host, which the plug-in page can reload.
    for (QAction* a : m_toolItems) delete a;
    m_toolItems.clear();
    auto* group = MTool->findChild<QActionGroup*>();
    if (!group) {
        group = new QActionGroup(MTool);
        group->setExclusive(true);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto tool = static_cast<std::int32_t>(i);
        QAction* a = MTool->addAction(QString::fromStdString(names[i]));
        a->setObjectName(QStringLiteral("MTool%1").arg(tool));
        a->setCheckable(true);
        a->setChecked(tool == m_doc.Tool());
        group->addAction(a);
        if (tool <= ActToolZ - ActToolA) {
            // Its key is that of ActToolA + n; the caption is the tool's name.
            a->setData(ActToolA + tool);
            a->setProperty(kCaption, a->text());
            a->setText(itemText(a->text(), keys().ShortcutText(ActToolA + tool)));
        }
        connect(a, &QAction::triggered, this, [this, tool] { ChooseTool(tool); });
        m_toolItems.push_back(a);
    }
}

void TWEdit::ToolChanged(std::int32_t tool) {
    for (std::size_t i = 0; i < m_toolItems.size(); ++i)
        m_toolItems[i]->setChecked(static_cast<std::int32_t>(i) == tool);
}
