// SPDX-License-Identifier: GPL-3.0-or-later
// TWMain's pages: their controls and the handlers of "基本設定", "プラグイン", "その他" and "キー設定".
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "app/bitmapview.h"
#include "app/fieldexit.h"
#include "app/numfield.h"
#include "app/zubmain.h"
#include "app/zubmain_shared.h"
#include "app/zubpal.h"
#include "document/optionkeys.h"
#include "keys/zkeychg.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/tooldialogs.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

using namespace zubmain;

namespace {

std::string countLabel(std::size_t n) { return "プラグイン数 [" + std::to_string(n) + "]"; }

QLineEdit* numberEdit(QWidget* parent, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 20);
    return e;
}

QLabel* label(QWidget* parent, const char* text, int x, int y, int w, int h = 16) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QGroupBox* group(QWidget* parent, const char* title, int x, int y, int w, int h) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setGeometry(x, y, w, h);
    return g;
}

QFrame* colourSquare(QWidget* parent, int x, int y) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setGeometry(x, y, 20, 20);
    f->setAutoFillBackground(true);
    f->setCursor(Qt::PointingHandCursor);
    return f;
}

// A label's text colour through its palette: a style sheet would give the label a style of its own,
// which costs time at start.
void setTextColour(QLabel* l, const QColor& colour) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

// A small stand-in for the program's icon: a few palette swatches.
QPixmap programIcon() {
    QPixmap pm(33, 33);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const QColor swatches[] = {Qt::red,     Qt::yellow, Qt::green, Qt::cyan,   Qt::blue,
                               Qt::magenta, Qt::black,  Qt::gray,  Qt::darkRed};
    for (int i = 0; i < 9; ++i) p.fillRect(1 + (i % 3) * 11, 1 + (i / 3) * 11, 10, 10, swatches[i]);
    return pm;
}

}  // namespace

const char* const TWMain::kMailAddress = "zubo@example.org";
const char* const TWMain::kWebAddress = "https://zubo.example.org/";

// One numeric field of the "基本設定" page and the rule it is checked by on exit.
struct TWMain::NumericField {
    QLineEdit* edit;
    std::int32_t EditOptions::*value;
    numfield::Rule rule;
};

// ---------------------------------------------------------------------------------------------
// The pages' controls

void TWMain::BuildFilePage() {
    ListFile = new QListWidget(TabFile);
    ListFile->setGeometry(0, 0, 298, 132);
    ListFile->setContextMenuPolicy(Qt::CustomContextMenu);
    userTextFont(ListFile);
    GroupPath = group(TabFile, "ファイル名", 0, 134, 298, 38);
    RadioPathFull = new QRadioButton(QStringLiteral("フルパス表示"), GroupPath);
    RadioPathFull->setGeometry(8, 16, 140, 17);
    RadioPathName = new QRadioButton(QStringLiteral("ファイル名のみ"), GroupPath);
    RadioPathName->setGeometry(152, 16, 140, 17);
    m_pathGroup = new QButtonGroup(this);
    m_pathGroup->addButton(RadioPathFull, 0);
    m_pathGroup->addButton(RadioPathName, 1);
    RadioPathFull->setChecked(true);

    PopFile = new QMenu(this);
    auto item = [this](const char* text, void (TWMain::*handler)()) {
        QAction* a = PopFile->addAction(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    PNew = item("新規作成", &TWMain::PNewClick);
    PLoad = item("ロード", &TWMain::PLoadClick);
    PopFile->addSeparator();
    POSave = item("セーブ", &TWMain::POSaveClick);
    PSave = item("別名セーブ", &TWMain::PSaveClick);
    POSSave = item("分割セーブ", &TWMain::POSSaveClick);
    PSSave = item("別名分割セーブ", &TWMain::PSSaveClick);
    PopFile->addSeparator();
    PSaveAll = item("すべて上書きセーブ", &TWMain::PSaveAllClick);
    PSSaveAll = item("すべて分割上書きセーブ", &TWMain::PSSaveAllClick);
    PopFile->addSeparator();
    PEnd = item("エディット終了", &TWMain::PEndClick);
    PopFile->addSeparator();
    PExit = item("終了", &TWMain::PExitClick);

    connect(PopFile, &QMenu::aboutToShow, this, [this] { PopFilePopup(); });
    connect(ListFile, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopFile->popup(ListFile->viewport()->mapToGlobal(pos)); });
    connect(ListFile, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedRow(ListFile) >= 0) ListFileClick();
    });
    connect(ListFile, &QListWidget::itemClicked, this, [this] { ListFileClick(); });
    connect(m_pathGroup, &QButtonGroup::idClicked, this, [this] { GroupPathClick(); });
}

void TWMain::BuildOptionPage() {
    GroupSave = group(TabOpt, "セーブ確認", 1, 0, 183, 86);
    RadioSave1 = new QRadioButton(QStringLiteral("上書き確認しない"), GroupSave);
    RadioSave1->setGeometry(8, 16, 170, 17);
    RadioSave2 = new QRadioButton(QStringLiteral("上書き確認する"), GroupSave);
    RadioSave2->setGeometry(8, 36, 170, 17);
    CheckSave = new QCheckBox(QStringLiteral("最初のファイルのみ確認"), GroupSave);
    CheckSave->setGeometry(24, 58, 154, 17);
    RadioSave1->setChecked(true);
    CheckSave->setChecked(true);
    connect(RadioSave1, &QRadioButton::clicked, this, [this] { RadioSave1Click(); });
    connect(RadioSave2, &QRadioButton::clicked, this, [this] { RadioSave1Click(); });

    GroupUndo = group(TabOpt, "アンドゥ", 190, 0, 107, 43);
    label(GroupUndo, "履歴段階", 4, 20, 60);
    EditUndo = numberEdit(GroupUndo, 66, 16, 36);
    GroupLayer = group(TabOpt, "レイヤー", 190, 43, 107, 43);
    label(GroupLayer, "MAXレイヤ", 4, 20, 60);
    EditLayer = numberEdit(GroupLayer, 66, 16, 36);
    // The grid group is as narrow as its rows; the histories' memory budget takes the column beside it,
    // so the page keeps the main window's fixed size.
    GroupGrid = group(TabOpt, "初期色設定", 0, 88, 216, 85);
    label(GroupGrid, "透過色PAL番号", 8, 18, 88);
    // Three digits; the column heads stand centred over their fields, clear of it.
    EditBG = numberEdit(GroupGrid, 100, 14, 32);
    label(GroupGrid, "X", 124, 18, 40)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label(GroupGrid, "Y", 168, 18, 40)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label(GroupGrid, "メイングリッド", 8, 40, 88);
    ColMG = colourSquare(GroupGrid, 100, 36);
    EditMX = numberEdit(GroupGrid, 124, 36, 40);
    EditMY = numberEdit(GroupGrid, 168, 36, 40);
    label(GroupGrid, "サブグリッド", 8, 62, 88);
    ColSG = colourSquare(GroupGrid, 100, 58);
    EditSX = numberEdit(GroupGrid, 124, 58, 40);
    EditSY = numberEdit(GroupGrid, 168, 58, 40);
    // All documents' undo histories together; the oldest steps go when a new one would pass it.
    GroupHistMem = group(TabOpt, "履歴メモリ", 220, 88, 77, 85);
    label(GroupHistMem, "上限 (MB)", 6, 22, 66);
    EditHistMem = numberEdit(GroupHistMem, 6, 40, 65);

    auto* exits = new FieldExitFilter;
    exits->setParent(this);
    exits->watch(EditUndo, [this] { EditUndoExit(); });
    exits->watch(EditHistMem, [this] { EditHistMemExit(); });
    exits->watch(EditLayer, [this] { EditLayerExit(); });
    exits->watch(EditBG, [this] { EditBGExit(); });
    exits->watch(EditMX, [this] { EditMXExit(); });
    exits->watch(EditMY, [this] { EditMYExit(); });
    exits->watch(EditSX, [this] { EditSXExit(); });
    exits->watch(EditSY, [this] { EditSYExit(); });
    ColMG->installEventFilter(this);
    ColSG->installEventFilter(this);
}

void TWMain::BuildKeyPage() {
    // Each list is as tall as the whole rows that fit its place: a half row at the bottom would be a
    // line the user can see but not read. A list whose lines can be wider than it scrolls across, with
    // its bar always there, so the rows that fit do not change with the lines it holds.
    ListKey = new QListWidget(TabKey);
    ListDo = new QListWidget(TabKey);
    for (int row = 0; row < kActionRows; ++row)
        ListDo->addItem(QString::fromUtf8(kActionCaptions[actionOfRow(row)]));
    const int row = std::max(1, ListDo->sizeHintForRow(0));  // both lists' rows, in the form's font
    const auto wholeRows = [row](QListWidget* list, int x, int y, int w, int room) {
        const int frame = 2 * list->frameWidth();
        const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        const bool across = list->sizeHintForColumn(0) > w - frame - bar;
        list->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int fixed = frame + (across ? bar : 0);
        list->setGeometry(x, y, w, fixed + std::max(1, (room - fixed) / row) * row);
    };
    {
        // The key list is measured with its widest lines, those with all three modifiers;
        // FillKeyList fills it.
        std::vector<std::string> widest;
        ZKeychg::AddKeyNames(widest, "Shift+Ctrl+Alt+");
        for (const std::string& n : widest) ListKey->addItem(qs(n));
        wholeRows(ListKey, 0, 0, 133, 158);
        ListKey->clear();
    }
    wholeRows(ListDo, 135, 0, 162, 136);
    EditKey = new QLineEdit(TabKey);
    // Its bottom in line with the key list's.
    EditKey->setGeometry(135, ListKey->geometry().bottom() + 1 - 20, 162, 20);
    EditKey->setReadOnly(true);
    CheckShift = new QCheckBox(QStringLiteral("Shift"), TabKey);
    CheckShift->setGeometry(0, 160, 48, 17);
    CheckCtrl = new QCheckBox(QStringLiteral("Ctrl"), TabKey);
    CheckCtrl->setGeometry(48, 160, 48, 17);
    CheckAlt = new QCheckBox(QStringLiteral("Alt"), TabKey);
    CheckAlt->setGeometry(96, 160, 48, 17);
    ButtonKeySuggest = new QPushButton(QStringLiteral("推奨設定"), TabKey);
    ButtonKeySuggest->setGeometry(146, 160, 56, 17);
    ButtonKeyset = new QPushButton(QStringLiteral("セット"), TabKey);
    ButtonKeyset->setGeometry(204, 160, 48, 17);
    ButtonKeyunset = new QPushButton(QStringLiteral("解除"), TabKey);
    ButtonKeyunset->setGeometry(254, 160, 44, 17);

    for (QCheckBox* c : {CheckShift, CheckCtrl, CheckAlt})
        connect(c, &QCheckBox::clicked, this, [this] { CheckShiftClick(); });
    connect(ListKey, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedRow(ListKey) >= 0) ListKeyClick();
    });
    connect(ListKey, &QListWidget::itemClicked, this, [this] { ListKeyClick(); });
    connect(ListDo, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_selectingAction) ListDoClick();
    });
    connect(ListDo, &QListWidget::itemClicked, this, [this] { ListDoClick(); });
    connect(ButtonKeyset, &QPushButton::clicked, this, [this] { ButtonKeysetClick(); });
    connect(ButtonKeyunset, &QPushButton::clicked, this, [this] { ButtonKeyunsetClick(); });
    connect(ButtonKeySuggest, &QPushButton::clicked, this, [this] { ButtonKeySuggestClick(); });
}

void TWMain::BuildPluginPage() {
    auto build = [this](const char* title, int y, QGroupBox*& g, QLineEdit*& edit, QPushButton*& load,
                        QLabel*& count, QPushButton*& dir) {
        g = group(TabPlug, title, 0, y, 298, 82);
        edit = new QLineEdit(g);
        edit->setGeometry(8, 18, 282, 20);
        load = new QPushButton(QStringLiteral("再読込み"), g);
        load->setGeometry(8, 48, 75, 25);
        count = label(g, "プラグイン数 [0]", 92, 52, 120);
        dir = new QPushButton(QStringLiteral("参照"), g);
        dir->setGeometry(215, 48, 75, 25);
    };
    build("ファイルプラグイン", 0, GroupPlgF, EditPlgF, ButtonLoadF, LabelPlgF, ButtonDirF);
    build("ツールプラグイン", 86, GroupPlgT, EditPlgT, ButtonLoadT, LabelPlgT, ButtonDirT);
    connect(ButtonLoadF, &QPushButton::clicked, this, [this] { ButtonLoadFClick(); });
    connect(ButtonLoadT, &QPushButton::clicked, this, [this] { ButtonLoadTClick(); });
    connect(ButtonDirF, &QPushButton::clicked, this, [this] { ButtonDirFClick(); });
    connect(ButtonDirT, &QPushButton::clicked, this, [this] { ButtonDirTClick(); });
}

void TWMain::BuildInfoPage() {
    GroupVer = group(TabInfo, "バージョン情報", 0, 0, 298, 97);
    auto* icon = new QLabel(GroupVer);
    icon->setGeometry(8, 18, 33, 33);
    icon->setPixmap(programIcon());

    LabelVersion = label(GroupVer, "ZUBO  -ver 0.11-", 52, 18, 200, 18);
    QFont vf = LabelVersion->font();
    vf.setBold(true);
    vf.setItalic(true);
    LabelVersion->setFont(vf);
    setTextColour(LabelVersion, QColor(0x80, 0x00, 0x00));

    QFont bold = font();
    bold.setBold(true);
    label(GroupVer, "E-mail:", 52, 46, 44);
    LabelMail = label(GroupVer, kMailAddress, 98, 46, 190);
    LabelMail->setFont(bold);
    label(GroupVer, "URL:", 52, 68, 44);
    LabelUrl = label(GroupVer, kWebAddress, 98, 68, 190);
    LabelUrl->setFont(bold);
    setTextColour(LabelUrl, QColor(0x00, 0x00, 0xFF));
    LabelUrl->setCursor(Qt::PointingHandCursor);
    LabelUrl->installEventFilter(this);

    // Which settings and key files this copy uses: beside the program or in the user's folder.
    LabelSettings =
        new QLabel(qs("設定ファイル: " + SettingsPath() + "\nキーファイル: " + KeyFilePath()), TabInfo);
    LabelSettings->setObjectName(QStringLiteral("LabelSettings"));
    LabelSettings->setGeometry(4, 102, 290, 60);
    LabelSettings->setWordWrap(true);
    LabelSettings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelSettings->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool TWMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ColMG) {
            ColMGMouseDown();
            return true;
        }
        if (watched == ColSG) {
            ColSGMouseDown();
            return true;
        }
        if (watched == LabelUrl) {
            LabelUrlClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TWMain::ConfirmOverwrite() const { return RadioSave2->isChecked(); }
bool TWMain::FirstFileOnly() const { return CheckSave->isChecked(); }

// ---------------------------------------------------------------------------------------------
// "基本設定" page

void TWMain::RadioSave1Click() { CheckSave->setEnabled(RadioSave2->isChecked()); }

std::uint32_t TWMain::FillColour(const QWidget* square) {
    return square->property("zuboColour").value<quint32>();
}

void TWMain::PickGridColour(QFrame* square, std::int32_t EditOptions::*value) {
    // One dialog for both squares: it opens with the colour last chosen in it, not the square's.
    std::uint32_t colour = m_lastColour;
    if (!platform::dialogs().chooseColour(this, colour)) return;
    colour &= 0x00FFFFFF;
    m_lastColour = colour;
    m_options.*value = static_cast<std::int32_t>(colour);
    setFill(square, colour);
}

void TWMain::ColMGMouseDown() { PickGridColour(ColMG, &EditOptions::MG_C); }
void TWMain::ColSGMouseDown() { PickGridColour(ColSG, &EditOptions::SG_C); }

void TWMain::ExitNumericField(const NumericField& f) {
    m_options.*f.value = checkNumericField(f.edit, f.rule, [this](const std::string& text) {
        platform::messageBox(this, text, platform::applicationTitle());
    });
}

namespace {
// The page keeps the spacings to 255; a file or a document's own page takes them up to the cap.
numfield::Rule spacingRule(std::int32_t EditOptions::*field) {
    const document::OptionKey& k = document::optionKey(field);
    return {k.min, 255, -1, k.def};
}
}  // namespace

void TWMain::EditBGExit() { ExitNumericField({EditBG, &EditOptions::BG_N, optionRule(&EditOptions::BG_N)}); }
void TWMain::EditMXExit() { ExitNumericField({EditMX, &EditOptions::MG_X, spacingRule(&EditOptions::MG_X)}); }
void TWMain::EditMYExit() { ExitNumericField({EditMY, &EditOptions::MG_Y, spacingRule(&EditOptions::MG_Y)}); }
void TWMain::EditSXExit() { ExitNumericField({EditSX, &EditOptions::SG_X, spacingRule(&EditOptions::SG_X)}); }
void TWMain::EditSYExit() { ExitNumericField({EditSY, &EditOptions::SG_Y, spacingRule(&EditOptions::SG_Y)}); }
// Each document allocates this many history and layer slots: larger values are brought to the cap.
// A text that is no number and a refused value both give the default number of steps.
void TWMain::EditUndoExit() {
    ExitNumericField({EditUndo, &EditOptions::UNDO, optionRule(&EditOptions::UNDO, EditOptions{}.UNDO)});
}
std::int32_t TWMain::HistoryBudgetMiB() {
    const std::int64_t budget = ZDocument::HistoryBudget();
    if (budget == ZDocument::DefaultHistoryBudget()) return 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(budget >> 20, kMinHistoryMiB, kMaxHistoryMiB));
}

void TWMain::EditHistMemExit() {
    const std::int32_t def = static_cast<std::int32_t>(
        std::min<std::int64_t>(ZDocument::DefaultHistoryBudget() >> 20, kMaxHistoryMiB));
    const std::int32_t mib = checkNumericField(
        EditHistMem, {kMinHistoryMiB, kMaxHistoryMiB, -1, def, true},
        [this](const std::string& text) { platform::messageBox(this, text, platform::applicationTitle()); });
    // The default stays the default (half of whatever memory the machine has), not its MiB figure.
    ZDocument::SetHistoryBudget(mib == def ? 0 : std::int64_t{mib} << 20);
}
void TWMain::EditLayerExit() {
    ExitNumericField({EditLayer, &EditOptions::LAYER, optionRule(&EditOptions::LAYER, 1)});
}

// ---------------------------------------------------------------------------------------------
// "プラグイン" and "その他" pages

bool TWMain::BrowseForFolder(QWidget* owner, const std::string& title, std::string& folder) {
    std::string chosen;
    if (!platform::dialogs().chooseFolder(owner, title, chosen)) return false;
    folder = chosen;
    return true;
}

void TWMain::ButtonDirFClick() {
    std::string folder;
    if (BrowseForFolder(this, "ファイルプラグインフォルダ", folder)) EditPlgF->setText(qs(folder));
}

void TWMain::ButtonDirTClick() {
    std::string folder;
    if (BrowseForFolder(this, "ツールプラグインフォルダ", folder)) EditPlgT->setText(qs(folder));
}

void TWMain::ShowPluginCounts() {
    LabelPlgF->setText(qs(countLabel(m_fileHost->List.size())));
    LabelPlgT->setText(qs(countLabel(static_cast<std::size_t>(m_toolHost->Count()))));
}

void TWMain::ButtonLoadFClick() {
    m_fileHost->Reload(ss(EditPlgF->text()));
    m_openFilter = m_fileHost->MakeFilter();
    ShowPluginCounts();
}

void TWMain::ButtonLoadTClick() {
    m_toolHost->Clear();  // closes every tool dialog before the tools go
    m_toolHost->Search(ss(EditPlgT->text()));
    ShowPluginCounts();
}

void TWMain::LabelUrlClick() { platform::dialogs().openUrl(kWebAddress); }

// ---------------------------------------------------------------------------------------------
// "キー設定" page

std::int32_t TWMain::PageModifiers() const {
    return (CheckShift->isChecked() ? kModShift : 0) | (CheckCtrl->isChecked() ? kModCtrl : 0) |
           (CheckAlt->isChecked() ? kModAlt : 0);
}

void TWMain::FillKeyList() {
    std::string prefix;
    if (CheckShift->isChecked()) prefix += "Shift+";
    if (CheckCtrl->isChecked()) prefix += "Ctrl+";
    if (CheckAlt->isChecked()) prefix += "Alt+";
    ListKey->clear();
    std::vector<std::string> names;
    ZKeychg::AddKeyNames(names, prefix);
    for (const std::string& n : names) ListKey->addItem(qs(n));
    ListKey->setCurrentRow(-1);
}

void TWMain::CheckShiftClick() { FillKeyList(); }

void TWMain::ListKeyClick() {
    const int row = selectedRow(ListKey);
    if (row < 0 || row >= KEYMAX) return;
    const std::int32_t action =
        m_keys->Lookup(static_cast<KeyModifiers>(PageModifiers()), ZKeychg::KeyCode(row));
    // A number the list does not hold (from a key file) shows as "(設定なし)" like an unbound key.
    SelectActionLine(rowOfAction(action));
}

void TWMain::SelectActionLine(int line) {
    // The action list stays where the user scrolled it: the line under the mouse is still the one
    // the user sees, even when the selected line is out of view.
    m_selectingAction = true;
    ListDo->setAutoScroll(false);
    ListDo->setCurrentRow(line);
    ListDo->setAutoScroll(true);
    m_selectingAction = false;
}

void TWMain::ShowBindingText(int action) {
    m_shownAction = action;
    EditKey->setText(qs(m_keys->BindingText(action)));
}

void TWMain::ListDoClick() {
    const std::int32_t action = actionOfRow(selectedRow(ListDo));
    if (!isBindableAction(action)) return;
    ShowBindingText(action);
}

std::vector<KeyBinding> TWMain::SuggestedBindings() {
    constexpr KeyModifiers kNone = 0, kShiftKey = kModShift, kCtrlKey = kModCtrl;
    constexpr std::uint16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSpace = 32, kPageUp = 33,
                            kPageDown = 34, kReturn = 13, kEscape = 27, kDelete = 46;
    std::vector<KeyBinding> set = {
        {kNone, kUp, ActCursorUp},
        {kNone, kDown, ActCursorDown},
        {kNone, kLeft, ActCursorLeft},
        {kNone, kRight, ActCursorRight},
        {kShiftKey, kUp, ActViewUp},
        {kShiftKey, kDown, ActViewDown},
        {kShiftKey, kLeft, ActViewLeft},
        {kShiftKey, kRight, ActViewRight},
        {kNone, kPageUp, ActZoomIn},
        {kNone, kPageDown, ActZoomOut},
        {kCtrlKey, 'Z', ActUndo},
        {kCtrlKey, 'Y', ActRedo},
        {kCtrlKey | kShiftKey, 'Z', ActRedo},
        {kNone, kSpace, ActToolUse},
        {kNone, 'T', ActToolDialog},
        {kNone, 'K', ActPickColour},
        {kNone, 'G', ActMainGrid},
        {kShiftKey, 'G', ActSubGrid},
        {kCtrlKey, 'S', ActSave},
        {kCtrlKey | kShiftKey, 'S', ActSaveAs},
        {kCtrlKey, 'C', ActCopy},
        {kCtrlKey, 'X', ActCut},
        {kCtrlKey, 'V', ActPaste},
        {kCtrlKey | kShiftKey, 'V', ActPasteOpaque},
        {kNone, kDelete, ActDelete},
        {kCtrlKey, 'A', ActSelectAll},
        {kCtrlKey, 'D', ActSelectNone},
        {kNone, kReturn, ActCommit},
        {kNone, kEscape, ActDrop},
        {kNone, 'H', ActMirrorLeftRight},
        {kNone, 'V', ActMirrorTopBottom},
        {kNone, 'R', ActTurnClockwise},
        {kShiftKey, 'R', ActTurnAnticlockwise},
        {kCtrlKey, kUp, ActSelectionUp},
        {kCtrlKey, kDown, ActSelectionDown},
        {kCtrlKey, kLeft, ActSelectionLeft},
        {kCtrlKey, kRight, ActSelectionRight},
        {kCtrlKey, 'T', ActTiledView},
        {kCtrlKey, 'F', ActFrameMode},
        {kCtrlKey, kPageUp, ActPreviousFrame},
        {kCtrlKey, kPageDown, ActNextFrame},
        {kCtrlKey, 'O', ActOnionSkin},
        {kCtrlKey | kShiftKey, 'F', ActFrames},
        {kCtrlKey, 'P', ActPlayer},
        {kCtrlKey | kShiftKey, 'C', ActColourCycling},
    };
    // The digit keys choose the first nine tools.
    for (std::uint16_t i = 0; i < 9; ++i)
        set.push_back({kNone, static_cast<std::uint16_t>('1' + i), static_cast<std::int32_t>(ActToolA + i)});
    return set;
}

void TWMain::LoadKeyTable(const std::string& path) {
    if (platform::fileExists(path)) {
        m_keys->LoadKeys(path);  // a file that cannot be read is reported, the table left empty
        return;
    }
    m_keys->ClearKeys();
    for (const KeyBinding& b : SuggestedBindings()) m_keys->Bind(b.action, b.modifiers, b.key);
    m_keys->SaveKeys(KeyFilePath());  // a failure is reported; the set is used all the same
}

void TWMain::ButtonKeySuggestClick() {
    if (!m_keys->Bindings().empty() &&
        platform::messageBox(this, "いまのキー設定を推奨設定で置き換えますか?", platform::applicationTitle(),
                             platform::Icon::Question, platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    m_keys->ClearKeys();
    for (const KeyBinding& b : SuggestedBindings()) m_keys->Bind(b.action, b.modifiers, b.key);
    m_keys->SaveKeys(KeyFilePath());  // a failure is reported by the key table; the bindings stay
    const std::int32_t action = actionOfRow(selectedRow(ListDo));
    if (isBindableAction(action)) ShowBindingText(action);
}

void TWMain::ButtonKeysetClick() {
    const std::int32_t action = actionOfRow(selectedRow(ListDo));
    const int row = selectedRow(ListKey);
    if (!isBindableAction(action) || row < 0 || row >= KEYMAX) return;
    m_keys->Bind(action, static_cast<KeyModifiers>(PageModifiers()), ZKeychg::KeyCode(row));
    if (!m_keys->SaveKeys(KeyFilePath())) return;  // reported by the key table; the binding stays
    ShowBindingText(action);
}

void TWMain::ButtonKeyunsetClick() {
    const int row = selectedRow(ListKey);
    if (row < 0 || row >= KEYMAX) return;
    const auto modifiers = static_cast<KeyModifiers>(PageModifiers());
    const std::uint16_t key = ZKeychg::KeyCode(row);
    const std::int32_t action = m_keys->Lookup(modifiers, key);
    if (!m_keys->Unbind(modifiers, key)) return;  // the key had no binding
    SelectActionLine(rowOfAction(ActNone));
    if (!m_keys->SaveKeys(KeyFilePath())) return;  // reported by the key table; the removal stays
    // The keys shown for the action that lost this one are no longer all its keys.
    if (action == m_shownAction) ShowBindingText(action);
}
