// SPDX-License-Identifier: GPL-3.0-or-later
// TWMain: the window, its lifetime and the document list with its file commands.
#include "app/zubmain.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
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
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

#include "app/captions.h"
#include "app/zubmain_shared.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/tooldialogs.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

using namespace zubmain;

namespace {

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

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, start-up and shutdown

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

    LoadKeyTable(platform::settingsFileToRead(m_settingsPlace, platform::fileNamePart(KeyFilePath())));
    FillKeyList();
    ReadSettings();

    m_fileHost->Reload(ss(EditPlgF->text()));
    m_toolHost->Search(ss(EditPlgT->text()));
    m_openFilter = m_fileHost->MakeFilter();
    ShowPluginCounts();
}

void TWMain::FormDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    if (!WriteSettings())
        platform::messageBox(nullptr, SettingsPath() + "\nに設定を書き込めませんでした。",
                             platform::applicationTitle(), platform::Icon::Error);
    // Whatever was to be asked about unsaved changes was asked when the window closed. Each window
    // leaves the list as it goes.
    for (TWPal* window : Documents()) CloseDocumentWindow(window);
    if (m_keys) m_keys->SaveKeys(KeyFilePath());  // reports a failure itself, naming the file
    m_keys.reset();
    m_toolHost.reset();
    m_fileHost.reset();
    m_documents.clear();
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
        ListFile->addItem(qs(ListLine(e.Path(), e.window && e.window->Doc().Modified())));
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
    // A question the user cancelled is no failure.
    if (!image) return m_fileHost->LastLoadDeclined();
    const bool truncated = m_fileHost->LastLoadTruncated();
    if (m_fileHost->LastLoadReduced()) {
        // Fewer colours than the file: a new image that asks for a name when saved, so the original
        // is replaced only if the user names it.
        if (TWPal* doc = AddDocument(path, std::move(image))) {
            doc->Doc().SetHasFile(false);
            doc->Doc().MarkUnsaved();
        }
        return true;
    }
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
    TWPal* window = nullptr;
    try {
        // The window joins the list itself (DocumentOpened) once it is whole.
        window = new TWPal(this, m_keys.get(), m_toolHost.get(), m_fileHost.get(), std::move(image),
                           options ? options : &m_options, path);
    } catch (const std::exception&) {
        // The entry is listed without a window: the list's commands pass over it.
        DocumentEntry entry;
        entry.unopened = path;
        m_documents.push_back(std::move(entry));
        ListFile->addItem(qs(ListLine(path)));
        platform::messageBox(this, "ドキュメントウィンドウを作成できませんでした。",
                             platform::applicationTitle(), platform::Icon::Error);
        return nullptr;
    }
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

void TWMain::ListFileClick() {
    if (TWPal* doc = SelectedDocument()) {
        doc->show();
        doc->raise();
        doc->activateWindow();
    }
}

std::string TWMain::DocumentEntry::Path() const { return window ? window->FileName() : unopened; }

namespace {

// The main window's ear on one document: its line follows the name and the changed state.
class ListWatch : public ZDocument::Listener {
public:
    ListWatch(std::function<void()> show) : m_show(std::move(show)) {}
    void NameChanged() override { m_show(); }
    void ModifiedChanged(bool) override { m_show(); }

private:
    std::function<void()> m_show;
};

}  // namespace

void TWMain::DocumentOpened(TWPal* doc) {
    DocumentEntry entry;
    entry.window = doc;
    entry.watch = std::make_shared<ListWatch>([this, doc] { ShowDocumentLine(doc); });
    doc->Doc().AddListener(entry.watch.get());
    m_documents.push_back(std::move(entry));
    ListFile->addItem(qs(ListLine(doc->FileName(), doc->Doc().Modified())));
}

void TWMain::DocumentClosed(TWPal* doc) {
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [doc](const DocumentEntry& e) { return e.window == doc; });
    if (it == m_documents.end()) return;
    doc->Doc().RemoveListener(it->watch.get());
    const int row = static_cast<int>(it - m_documents.begin());
    m_documents.erase(it);
    if (row < ListFile->count()) delete ListFile->takeItem(row);
}

std::vector<TWPal*> TWMain::Documents() const {
    std::vector<TWPal*> windows;
    for (const DocumentEntry& e : m_documents)
        if (e.window) windows.push_back(e.window);
    return windows;
}

void TWMain::ShowDocumentLine(const TWPal* doc) {
    for (std::size_t i = 0; i < m_documents.size() && i < static_cast<std::size_t>(ListFile->count()); ++i)
        if (m_documents[i].window == doc)
            ListFile->item(static_cast<int>(i))
                ->setText(qs(ListLine(doc->FileName(), doc->Doc().Modified())));
}

void TWMain::SetActiveDocument(TWPal* doc) { ZDocument::SetActive(doc ? &doc->Doc() : nullptr); }

TWPal* TWMain::ActiveDocument() const {
    for (const DocumentEntry& e : m_documents)
        if (e.window && e.window->Doc().IsActive()) return e.window;
    return nullptr;
}
