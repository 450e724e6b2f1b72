#include "app/zubmain.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>

#include "app/bitmapview.h"
#include "app/captions.h"
#include "app/fieldexit.h"
#include "app/numfield.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "document/optionkeys.h"
#include "document/recovery.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/tooldialogs.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

const char* const TWMain::kMailAddress = "zubo@example.org";
const char* const TWMain::kWebAddress = "https://zubo.example.org/";

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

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

void setFill(QFrame* square, std::uint32_t colour) {
    QPalette p = square->palette();
    p.setColor(QPalette::Window, toQColor(colour));
    square->setPalette(p);
    square->setProperty("zuboColour", QVariant::fromValue<quint32>(colour));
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

// The selected line, or -1. A list that gets the focus without a click (Tab, a window's activation, a
// pop-up menu closing) makes its first line current without selecting it, so the current row says
// nothing about what the user chose.
int selectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

// Narrow tabs, so the five captions fit the fixed width as they did in the design: 5 pixels beside
// and 3 above and below each caption. A style sheet would do the same at several milliseconds of the
// start and draw the tabs without their frames.
class NarrowTabs : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 10;
        if (metric == PM_TabBarTabVSpace) return 6;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A field that shows the user's paths or names, which may hold any script: glyphs the form's font
// lacks come from other fonts, as everywhere else.
void userTextFont(QWidget* w) {
    if (!(w->font().styleStrategy() & QFont::NoFontMerging)) return;
    QFont f = w->font();
    f.setStyleStrategy(QFont::PreferDefault);
    w->setFont(f);
}

std::int32_t clampEdge(std::int32_t v) {
    return std::clamp(v, -TWMain::kMaxWindowEdge, TWMain::kMaxWindowEdge);
}

}  // namespace

// One numeric field of the "基本設定" page and the rule it is checked by on exit.
struct TWMain::NumericField {
    QLineEdit* edit;
    std::int32_t EditOptions::*value;
    numfield::Rule rule;
};

// ---------------------------------------------------------------------------------------------
// Construction and the pages

TWMain::TWMain(const std::string& programPath)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_programPath(programPath),
      m_settingsPlace(platform::settingsPlace(platform::folderPart(programPath))) {
    setWindowTitle(QStringLiteral("ZUBO -Main-"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    // The captions are fixed texts the Gothic's stand-ins have every glyph of: without font merging
    // no fallback list is worked out for each script and face, most of the cost of the first text at
    // start. Any other face found instead may lack them, and merges. Fields that show the user's
    // paths merge as usual (userTextFont).
    f.setStyleStrategy(QFont::NoFontMerging);
    if (!QFont::substitutes(f.family()).contains(QFontInfo(f).family(), Qt::CaseInsensitive))
        f.setStyleStrategy(QFont::PreferDefault);
    setFont(f);
    setFixedSize(306, 201);
    move(218, 253);

    PageMain = new QTabWidget(this);
    PageMain->setGeometry(0, 0, 306, 201);
    auto* tabs = new NarrowTabs;
    tabs->setParent(PageMain->tabBar());  // a widget's style is not owned by it
    PageMain->tabBar()->setStyle(tabs);
    PageMain->tabBar()->setExpanding(false);
    TabFile = new QWidget;
    TabOpt = new QWidget;
    TabKey = new QWidget;
    TabPlug = new QWidget;
    TabInfo = new QWidget;
    PageMain->addTab(TabFile, QStringLiteral("ファイル"));
    PageMain->addTab(TabOpt, QStringLiteral("基本設定"));
    PageMain->addTab(TabKey, QStringLiteral("キー設定"));
    PageMain->addTab(TabPlug, QStringLiteral("プラグイン"));
    PageMain->addTab(TabInfo, QStringLiteral("その他"));
    BuildFilePage();
    BuildOptionPage();
    BuildKeyPage();
    BuildPluginPage();
    BuildInfoPage();
    PageMain->setCurrentIndex(0);
    // The path fields of the other pages merge fonts from when their page is first shown: laying
    // out their texts with fallback fonts is time the start need not spend.
    connect(PageMain, &QTabWidget::currentChanged, this, [this] {
        if (PageMain->currentWidget() == TabPlug) {
            userTextFont(EditPlgF);
            userTextFont(EditPlgT);
        } else if (PageMain->currentWidget() == TabInfo) {
            userTextFont(LabelSettings);
        }
    });
    // Controls keep the names of the form, so tests and tools can find them.
    for (auto [object, name] :
         std::initializer_list<std::pair<QObject*, const char*>>{{PageMain, "PageMain"},
                                                                 {TabFile, "TabFile"},
                                                                 {TabOpt, "TabOpt"},
                                                                 {TabKey, "TabKey"},
                                                                 {TabPlug, "TabPlug"},
                                                                 {TabInfo, "TabInfo"},
                                                                 {ListFile, "ListFile"},
                                                                 {GroupPath, "GroupPath"},
                                                                 {RadioPathFull, "RadioPathFull"},
                                                                 {RadioPathName, "RadioPathName"},
                                                                 {PopFile, "PopFile"},
                                                                 {GroupSave, "GroupSave"},
                                                                 {RadioSave1, "RadioSave1"},
                                                                 {RadioSave2, "RadioSave2"},
                                                                 {CheckSave, "CheckSave"},
                                                                 {GroupUndo, "GroupUndo"},
                                                                 {EditUndo, "EditUndo"},
                                                                 {GroupHistMem, "GroupHistMem"},
                                                                 {EditHistMem, "EditHistMem"},
                                                                 {GroupLayer, "GroupLayer"},
                                                                 {EditLayer, "EditLayer"},
                                                                 {GroupGrid, "GroupGrid"},
                                                                 {EditBG, "EditBG"},
                                                                 {ColMG, "ColMG"},
                                                                 {EditMX, "EditMX"},
                                                                 {EditMY, "EditMY"},
                                                                 {ColSG, "ColSG"},
                                                                 {EditSX, "EditSX"},
                                                                 {EditSY, "EditSY"},
                                                                 {ListKey, "ListKey"},
                                                                 {ListDo, "ListDo"},
                                                                 {EditKey, "EditKey"},
                                                                 {CheckShift, "CheckShift"},
                                                                 {CheckCtrl, "CheckCtrl"},
                                                                 {CheckAlt, "CheckAlt"},
                                                                 {ButtonKeyset, "ButtonKeyset"},
                                                                 {ButtonKeyunset, "ButtonKeyunset"},
                                                                 {ButtonKeySuggest, "ButtonKeySuggest"},
                                                                 {GroupPlgF, "GroupPlgF"},
                                                                 {EditPlgF, "EditPlgF"},
                                                                 {ButtonLoadF, "ButtonLoadF"},
                                                                 {LabelPlgF, "LabelPlgF"},
                                                                 {ButtonDirF, "ButtonDirF"},
                                                                 {GroupPlgT, "GroupPlgT"},
                                                                 {EditPlgT, "EditPlgT"},
                                                                 {ButtonLoadT, "ButtonLoadT"},
                                                                 {LabelPlgT, "LabelPlgT"},
                                                                 {ButtonDirT, "ButtonDirT"},
                                                                 {GroupVer, "GroupVer"},
                                                                 {LabelVersion, "LabelVersion"},
                                                                 {LabelMail, "LabelMail"},
                                                                 {LabelUrl, "LabelUrl"},
                                                                 {PNew, "PNew"},
                                                                 {PLoad, "PLoad"},
                                                                 {POSave, "POSave"},
                                                                 {PSave, "PSave"},
                                                                 {POSSave, "POSSave"},
                                                                 {PSSave, "PSSave"},
                                                                 {PSaveAll, "PSaveAll"},
                                                                 {PSSaveAll, "PSSaveAll"},
                                                                 {PEnd, "PEnd"},
                                                                 {PExit, "PExit"}})
        object->setObjectName(QString::fromLatin1(name));

    m_newCounter = 0;
    setAcceptDrops(true);
    FormCreate();
}

TWMain::~TWMain() { FormDestroy(); }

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
    for (int i = 0; i < kActionCount; ++i) ListDo->addItem(QString::fromUtf8(kActionCaptions[i]));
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

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

std::string TWMain::SettingsPath() const {
    return platform::joinPath(m_settingsPlace.folder,
                              platform::fileNamePart(platform::replaceExtension(m_programPath, ".ini")));
}
std::string TWMain::KeyFilePath() const {
    return platform::joinPath(m_settingsPlace.folder,
                              platform::fileNamePart(platform::replaceExtension(m_programPath, ".zkd")));
}
std::string TWMain::ProgramFolder() const { return platform::folderPart(m_programPath); }

void TWMain::BoundOptions(EditOptions& o) { document::boundOptions(o); }

void TWMain::FormCreate() {
    m_documents.clear();
    // What the plug-ins say about themselves is kept beside the settings, so a start loads no
    // plug-in that has not changed.
    auto besideSettings = [this](const char* extension) {
        return platform::joinPath(m_settingsPlace.folder, platform::fileNamePart(platform::replaceExtension(
                                                              m_programPath, extension)));
    };
    m_fileHost = std::make_unique<ZPlgin>();
    m_fileHost->SetInfoCache(besideSettings(".zpc"));
    m_toolHost = std::make_unique<ZPlgtl>();
    m_toolHost->SetInfoCache(besideSettings(".ztc"));
    m_keys = std::make_unique<ZKeychg>();
    platform::makeFolders(m_settingsPlace.folder);  // the key page writes its file at every change

    m_keys->LoadKeys(platform::settingsFileToRead(m_settingsPlace, platform::fileNamePart(KeyFilePath())));
    FillKeyList();
    ReadSettings();

    m_fileHost->Reload(ss(EditPlgF->text()));
    m_toolHost->Search(ss(EditPlgT->text()));
    m_openFilter = m_fileHost->MakeFilter();
    ShowPluginCounts();
}

void TWMain::ReadSettings() {
    const std::string path =
        platform::settingsFileToRead(m_settingsPlace, platform::fileNamePart(SettingsPath()));
    std::int32_t save = 0;
    std::int32_t pathIndex = 0;
    const std::string installed = platform::installedPluginFolder(ProgramFolder());
    std::string plgf = installed.empty() ? ProgramFolder() : installed;
    std::string plgt = plgf;
    m_options = EditOptions{};
    if (platform::fileExists(path)) {
        const platform::IniFile ini(path);
        const std::int32_t x = ini.readInt("SYSTEM", "X", 50);
        const std::int32_t y = ini.readInt("SYSTEM", "Y", 50);
        for (const document::OptionKey& k : document::kOptionKeys)
            m_options.*(k.field) = ini.readInt("EDIT", k.key, k.def);
        // 0 or missing: half the physical memory.
        const std::int32_t mib = ini.readInt("EDIT", "HISTMEM", 0);
        ZDocument::SetHistoryBudget(mib >= kMinHistoryMiB ? std::int64_t{mib} << 20 : 0);
        save = ini.readInt("SYSTEM", "SAVE", 0);
        pathIndex = ini.readInt("SYSTEM", "PATH", 0);
        plgf = ini.readString("SYSTEM", "PLGF", plgf);
        plgt = ini.readString("SYSTEM", "PLGT", plgt);
        BoundOptions(m_options);
        move(clampEdge(x), clampEdge(y));
    }
    SetGroupPathIndex(pathIndex);
    ShowOptions(save);
    EditPlgF->setText(qs(plgf));
    EditPlgT->setText(qs(plgt));
}

void TWMain::ShowOptions(std::int32_t save) {
    const EditOptions& o = m_options;
    EditBG->setText(QString::number(o.BG_N));
    EditMX->setText(QString::number(o.MG_X));
    EditMY->setText(QString::number(o.MG_Y));
    EditSX->setText(QString::number(o.SG_X));
    EditSY->setText(QString::number(o.SG_Y));
    EditUndo->setText(QString::number(o.UNDO));
    EditLayer->setText(QString::number(o.LAYER));
    EditHistMem->setText(QString::number(ZDocument::HistoryBudget() >> 20));
    setFill(ColMG, static_cast<std::uint32_t>(o.MG_C));
    setFill(ColSG, static_cast<std::uint32_t>(o.SG_C));
    CheckSave->setChecked((save & 1) != 0);
    if (save & 2) {
        RadioSave2->setChecked(true);
        CheckSave->setEnabled(true);
    } else {
        RadioSave1->setChecked(true);
        CheckSave->setEnabled(false);
    }
}

bool TWMain::WriteSettings() {
    platform::IniFile ini(SettingsPath());
    const std::int32_t save = (CheckSave->isChecked() ? 1 : 0) + (RadioSave2->isChecked() ? 2 : 0);
    // Every write rewrites the file; after the first failure the rest would fail the same way.
    bool ok = ini.writeInt("SYSTEM", "X", x()) && ini.writeInt("SYSTEM", "Y", y());
    for (const document::OptionKey& k : document::kOptionKeys)
        ok = ok && ini.writeInt("EDIT", k.key, m_options.*(k.field));
    return ok && ini.writeInt("SYSTEM", "PATH", GroupPathIndex()) &&
           ini.writeString("SYSTEM", "PLGF", ss(EditPlgF->text())) &&
           ini.writeString("SYSTEM", "PLGT", ss(EditPlgT->text())) && ini.writeInt("SYSTEM", "SAVE", save) &&
           ini.writeInt("EDIT", "HISTMEM", HistoryBudgetMiB());
}

void TWMain::FormDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    if (!WriteSettings())
        platform::messageBox(nullptr, SettingsPath() + "\nに設定を書き込めませんでした。",
                             platform::applicationTitle(), platform::Icon::Error);
    // Whatever was to be asked about unsaved changes was asked when the window closed.
    for (DocumentEntry& e : m_documents) {
        TWPal* window = e.window;
        e.window = nullptr;  // a closing window may still call back into the list
        CloseDocumentWindow(window);
    }
    if (m_keys) m_keys->SaveKeys(KeyFilePath());  // reports a failure itself, naming the file
    m_keys.reset();
    m_toolHost.reset();
    m_fileHost.reset();
    m_documents.clear();
}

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

// ---------------------------------------------------------------------------------------------
// Document list and file commands

std::string TWMain::ListLine(const std::string& path, bool modified) const {
    return captions::document(GroupPathIndex() == 0 ? path : platform::fileNamePart(path), modified);
}

int TWMain::GroupPathIndex() const {
    if (RadioPathFull->isChecked()) return 0;
    if (RadioPathName->isChecked()) return 1;
    return -1;
}

void TWMain::SetGroupPathIndex(int index) {
    if (index < 0) {
        // An exclusive group cannot show "none" otherwise.
        m_pathGroup->setExclusive(false);
        RadioPathFull->setChecked(false);
        RadioPathName->setChecked(false);
        m_pathGroup->setExclusive(true);
    } else {
        (index == 0 ? RadioPathFull : RadioPathName)->setChecked(true);
    }
}

void TWMain::GroupPathClick() { RefreshFileList(); }

void TWMain::RefreshFileList() {
    ListFile->clear();
    for (const DocumentEntry& e : m_documents)
        ListFile->addItem(qs(ListLine(e.path, e.window && e.window->Doc().Modified())));
    ListFile->setCurrentRow(-1);
}

TWPal* TWMain::SelectedDocument() const {
    const int row = selectedRow(ListFile);
    if (row < 0 || row >= ListFile->count() || row >= static_cast<int>(m_documents.size())) return nullptr;
    return m_documents[static_cast<std::size_t>(row)].window;
}

void TWMain::PopFilePopup() {
    const int row = selectedRow(ListFile);
    const bool selected = row >= 0 && row < ListFile->count();
    for (QAction* a : {POSave, PSave, POSSave, PSSave, PEnd}) a->setEnabled(selected);
}

bool TWMain::OpenDocument(const std::string& path) {
    std::unique_ptr<ZImage> image = m_fileHost->LoadImage(static_cast<WindowHandle>(this), path);
    if (!image) return false;
    const bool truncated = m_fileHost->LastLoadTruncated();
    // The image holds only what the file did; saving it over the file would make the loss final.
    if (AddDocument(path, std::move(image)) && truncated)
        platform::messageBox(this,
                             platform::fileNamePart(path) +
                                 "\nファイルが途中で切れています。ファイルにあった部分だけを読み込みました。",
                             platform::applicationTitle(), platform::Icon::Warning);
    return true;
}

TWPal* TWMain::AddDocument(const std::string& path, std::unique_ptr<ZImage> image,
                           const EditOptions* options) {
    m_documents.push_back({path, nullptr});
    ListFile->addItem(qs(ListLine(path)));
    const std::size_t index = m_documents.size() - 1;
    TWPal* window = nullptr;
    try {
        window = new TWPal(this, m_keys.get(), m_toolHost.get(), m_fileHost.get(), std::move(image),
                           options ? options : &m_options, path);
    } catch (const std::exception&) {
        // The entry stays without a window: the list's commands pass over it.
        platform::messageBox(this, "ドキュメントウィンドウを作成できませんでした。",
                             platform::applicationTitle(), platform::Icon::Error);
        return nullptr;
    }
    m_documents[index].window = window;
    window->show();
    return window;
}

void TWMain::PNewClick() {
    auto image = std::make_unique<ZImage>();
    bool ok = false;
    {
        TWNew dialog(this, this, image.get());
        dialog.move(x() + 50, y() + 50);
        const int result = RunNewDialog ? RunNewDialog(dialog) : dialog.exec();
        // An image without a bitmap must never become a document.
        ok = result == QDialog::Accepted && image->Bits != nullptr;
    }
    if (!ok) return;  // the image is discarded; the counter stays
    const std::string name = platform::joinPath(ProgramFolder(), "新規作成" + std::to_string(m_newCounter));
    if (m_newCounter < std::numeric_limits<std::int32_t>::max()) ++m_newCounter;
    if (TWPal* doc = AddDocument(name, std::move(image))) doc->Doc().SetHasFile(false);
}

void TWMain::PLoadClick() {
    platform::FileRequest request;
    request.owner = this;
    request.filter = m_openFilter;
    request.mustExist = true;
    if (!platform::dialogs().openFile(request)) return;
    if (!OpenDocument(request.path))
        platform::messageBox(this, "ロードに失敗しました。", platform::applicationTitle());
}

void TWMain::DropFiles(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) OpenDocument(p);  // a file that fails is skipped silently
}

void TWMain::OpenNamedFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> missing, unread;
    for (const std::string& p : paths)
        if (!OpenDocument(p)) (platform::fileExists(p) ? unread : missing).push_back(p);
    if (missing.empty() && unread.empty()) return;
    // Named from outside, a file that fails would be missed without a word: one box for all of them,
    // after the rest are open, missing files apart from those no plug-in could read. A long list (a
    // pattern that matched much) is cut short.
    constexpr std::size_t kListed = 20;
    std::size_t listed = 0;
    std::string text = "次のファイルを開けませんでした。";
    for (const auto& [heading, files] :
         {std::pair{"ファイルがありません:", &missing}, std::pair{"画像として読み込めません:", &unread}}) {
        if (files->empty()) continue;
        text += std::string("\n\n") + heading;
        for (const std::string& f : *files)
            if (listed++ < kListed) text += "\n" + f;
    }
    if (listed > kListed) text += "\n\nほか " + std::to_string(listed - kListed) + " 件";
    platform::messageBox(this, text, platform::applicationTitle(), platform::Icon::Warning);
}

// Dropped files are opened, never taken: the drop is accepted as a copy whatever the source
// proposes, since a source told "move" removes its file. A source that offers no copy is refused.
static bool acceptAsCopy(QDropEvent* event) {
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TWMain::dragEnterEvent(QDragEnterEvent* event) { acceptAsCopy(event); }

void TWMain::dragMoveEvent(QDragMoveEvent* event) { acceptAsCopy(event); }

void TWMain::dropEvent(QDropEvent* event) {
    if (!acceptAsCopy(event)) return;
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(ss(url.toLocalFile()));
    DropFiles(paths);
}

void TWMain::POSaveClick() {
    if (TWPal* doc = SelectedDocument()) doc->SaveFile(true, ConfirmOverwrite());
}

void TWMain::PSaveClick() {
    if (TWPal* doc = SelectedDocument()) doc->SaveFile(false, ConfirmOverwrite());
}

void TWMain::POSSaveClick() {
    if (TWPal* doc = SelectedDocument()) doc->SaveSplit(true, ConfirmOverwrite(), FirstFileOnly());
}

void TWMain::PSSaveClick() {
    if (TWPal* doc = SelectedDocument()) doc->SaveSplit(false, ConfirmOverwrite(), FirstFileOnly());
}

void TWMain::PSaveAllClick() {
    // By index: a save under the document's path may relist the entries.
    for (std::size_t i = 0; i < m_documents.size(); ++i)
        if (TWPal* doc = m_documents[i].window) doc->SaveFile(true, ConfirmOverwrite());
}

void TWMain::PSSaveAllClick() {
    for (std::size_t i = 0; i < m_documents.size(); ++i)
        if (TWPal* doc = m_documents[i].window) doc->SaveSplit(true, ConfirmOverwrite(), FirstFileOnly());
}

void TWMain::CloseDocumentWindow(TWPal* window) {
    if (!window) return;
    // A tool dialog works on the document's records: it goes first.
    platform::closeToolDialogsOf(window);
    delete window;
}

void TWMain::PEndClick() {
    const int row = selectedRow(ListFile);
    if (row < 0 || row >= ListFile->count() || row >= static_cast<int>(m_documents.size())) return;
    TWPal* window = m_documents[static_cast<std::size_t>(row)].window;
    if (!MayClose(window)) return;
    // The list may have changed while the question was open.
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [window](const DocumentEntry& e) { return e.window == window; });
    if (it == m_documents.end()) return;
    m_documents.erase(it);
    CloseDocumentWindow(window);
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
                std::fprintf(stderr, "zubo: %s: %s\n", e.path.c_str(), why.c_str());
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

void TWMain::ListFileClick() {
    if (TWPal* doc = SelectedDocument()) {
        doc->show();
        doc->raise();
        doc->activateWindow();
    }
}

void TWMain::SetDocumentPath(TWPal* doc, const std::string& path) {
    for (DocumentEntry& e : m_documents)
        if (e.window == doc) e.path = path;
    RefreshFileList();
}

void TWMain::DocumentModifiedChanged(TWPal* doc) {
    // The one line only: a full refresh would lose the list's selection.
    for (std::size_t i = 0; i < m_documents.size() && i < static_cast<std::size_t>(ListFile->count()); ++i)
        if (m_documents[i].window == doc)
            ListFile->item(static_cast<int>(i))
                ->setText(qs(ListLine(m_documents[i].path, doc->Doc().Modified())));
}

void TWMain::SetActiveDocument(TWPal* doc) { ZDocument::SetActive(doc ? &doc->Doc() : nullptr); }

TWPal* TWMain::ActiveDocument() const {
    for (const DocumentEntry& e : m_documents)
        if (e.window && e.window->Doc().IsActive()) return e.window;
    return nullptr;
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
    SelectActionLine(action >= 0 && action < kBindableActions ? action : ActNone);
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
    const int action = selectedRow(ListDo);
    if (action < 0 || action >= kBindableActions) return;
    ShowBindingText(action);
}

std::vector<KeyBinding> TWMain::SuggestedBindings() {
    constexpr KeyModifiers kNone = 0, kShiftKey = kModShift, kCtrlKey = kModCtrl;
    constexpr std::uint16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSpace = 32, kPageUp = 33,
                            kPageDown = 34;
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
    };
    // The digit keys choose the first nine tools.
    for (std::uint16_t i = 0; i < 9; ++i)
        set.push_back({kNone, static_cast<std::uint16_t>('1' + i), static_cast<std::int32_t>(ActToolA + i)});
    return set;
}

void TWMain::ButtonKeySuggestClick() {
    if (!m_keys->Bindings().empty() &&
        platform::messageBox(this, "いまのキー設定を推奨設定で置き換えますか?", platform::applicationTitle(),
                             platform::Icon::Question, platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    m_keys->ClearKeys();
    for (const KeyBinding& b : SuggestedBindings()) m_keys->Bind(b.action, b.modifiers, b.key);
    m_keys->SaveKeys(KeyFilePath());  // a failure is reported by the key table; the bindings stay
    const int action = selectedRow(ListDo);
    if (action >= 0 && action < kBindableActions) ShowBindingText(action);
}

void TWMain::ButtonKeysetClick() {
    const int action = selectedRow(ListDo);
    const int row = selectedRow(ListKey);
    if (action < 0 || action >= kBindableActions || row < 0 || row >= KEYMAX) return;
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
    SelectActionLine(ActNone);
    if (!m_keys->SaveKeys(KeyFilePath())) return;  // reported by the key table; the removal stays
    // The keys shown for the action that lost this one are no longer all its keys.
    if (action == m_shownAction) ShowBindingText(action);
}
