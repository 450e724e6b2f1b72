// TWPal core: creation and destruction, the tool bar, the undo ring, tool calls and saving.
// The palette, option and layer pages live in zubpal_palette.cpp and zubpal_options.cpp.
#include "app/zubpal.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "app/placement.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "document/splitsave.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "platform/paths.h"
#include "platform/tooldialogs.h"
#include "platform/zassert.h"
#include "plugin-host/contract/zbt.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

namespace {

constexpr const char* kUnit = "zubpal";
constexpr const char* kPalCaption = "ZUBO -Palette-";
constexpr const char* kNoTool = "NO TOOL PLUGIN!";
constexpr const char* kUndoText = "アンドゥ";
constexpr const char* kRedoText = "リドゥ";
constexpr const char* kNoHistory = "これ以上の履歴はありません。";
constexpr const char* kSaved = "セーブしました。";
constexpr const char* kSaveFailed = "セーブに失敗しました。";
constexpr std::int32_t kDefaultSplit = 32;
constexpr std::int32_t kMinSplit = 8;

std::vector<TWPal*>& registry() {
    static std::vector<TWPal*> live;
    return live;
}

TWPal* liveDocument(void* document) {
    auto& live = registry();
    auto it = std::find(live.begin(), live.end(), static_cast<TWPal*>(document));
    return it == live.end() ? nullptr : *it;
}

// A tile side from a split-size field's text, which may not have been checked yet.
std::int32_t parseSplitSize(const std::string& text) {
    const std::int32_t value = numfield::parseDecimal(text).value_or(kDefaultSplit);
    return value < kMinSplit ? kDefaultSplit : value;
}

// The 32 x 32 pictures of the tool bar.
QIcon cascadeIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int i = 0; i < 3; ++i) {
        const QRect frame(2 + i * 7, 2 + i * 7, 16, 14);
        p.fillRect(frame, Qt::white);
        p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 4), Qt::darkBlue);
        p.setPen(Qt::black);
        p.drawRect(frame);
    }
    return QIcon(pm);
}

QIcon arrowIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::blue, 3));
    p.setBrush(Qt::yellow);
    p.drawPolygon(QPolygon({QPoint(8, 4), QPoint(27, 16), QPoint(8, 28)}));
    return QIcon(pm);
}

}  // namespace

// The records every tool call of this document receives; their addresses never change, because a
// tool dialog keeps them after its call has returned.
struct TWPal::ToolRecords {
    ToolContext Context{};
    ToolImage Target{};
    ToolCallbacks Host{};
    std::uint8_t PalBuffer[ZBT_PALETTE_SIZE] = {};
    ToolAnime AnimeBuffer{};
    std::vector<AnimeFrame> AnimeTable;  // AnimeBuffer.table points here while it is ours
};

// --- host functions lent to the tools ---------------------------------------------------------
// A tool may call these from a dialog long after its call; a document that has closed is never
// reached (its dialogs are closed and every Document naming it is pointed back), and the check
// against the live list keeps a stale pointer harmless all the same. No exception leaves them.
extern "C" {
static void ZBT_CALL hostRefresh(void* document, const ToolRect* rect) {
    try {
        if (TWPal* doc = liveDocument(document)) {
            if (rect) {
                const CellRect r{rect->Left, rect->Top, rect->Right, rect->Bottom};
                doc->RedrawViews(&r);
            } else {
                doc->RedrawViews(nullptr);
            }
        }
    } catch (...) {
    }
}

static void ZBT_CALL hostRefill(void* document, ToolImage* image) {
    try {
        if (TWPal* doc = liveDocument(document); doc && image) doc->PrepareToolImage(image);
    } catch (...) {
    }
}

static void* ZBT_CALL hostGetActive(void* document) {
    try {
        if (TWPal* doc = liveDocument(document)) return doc->GetActive();
    } catch (...) {
    }
    return nullptr;
}

static void ZBT_CALL hostApplyPalette(void* document) {
    try {
        if (TWPal* doc = liveDocument(document)) doc->ApplyToolPalette();
    } catch (...) {
    }
}

static void ZBT_CALL hostApplyAnime(void* document) {
    try {
        if (TWPal* doc = liveDocument(document)) doc->ApplyToolAnime();
    } catch (...) {
    }
}
}

// --- creation and destruction -----------------------------------------------------------------

TWPal::TWPal(TWMain* owner, ZKeychg* keys, ZPlgtl* toolHost, ZPlgin* fileHost, std::unique_ptr<ZImage> image,
             const EditOptions* options, const std::string& fileName)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_main(owner),
      m_keys(keys),
      m_toolHost(toolHost),
      m_fileHost(fileHost),
      m_fileName(fileName) {
    ZASSERT(kUnit, image != nullptr);
    setObjectName("TWPal");
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(265, 345);

    if (options) m_options = *options;
    m_tool = std::make_unique<ToolRecords>();

    // The ring: UNDO + 1 slots, never more; a negative UNDO counts as 0, and no more steps are
    // kept than the main window's settings allow. Options.UNDO then holds the slot count.
    const std::int32_t undo = std::clamp<std::int32_t>(m_options.UNDO, 0, TWMain::kMaxHistory);
    m_options.UNDO = undo + 1;
    History.resize(static_cast<std::size_t>(m_options.UNDO));
    for (auto& slot : History) slot = std::make_unique<ZImage>();
    Current = 0;
    Newest = 0;
    if (!History[0]->Copy(*image)) {
        // No memory for the copy: the handed image itself becomes slot 0, so the document always
        // shows an image with pixels.
        History[0] = std::move(image);
    }
    image.reset();
    Image = History[0].get();

    setWindowTitle(QString::fromStdString(platform::fileNamePart(m_fileName)));
    m_saveFilter = m_fileHost ? m_fileHost->MakeFilter() : std::string("すべてのファイル (*.*)|*.*");

    PagePal = new QTabWidget(this);
    PagePal->setObjectName("PagePal");
    PagePal->setGeometry(0, 0, 265, 318);
    auto* tabSheet1 = new QWidget;
    tabSheet1->setObjectName("TabSheet1");
    auto* tabSheet3 = new QWidget;
    tabSheet3->setObjectName("TabSheet3");
    auto* tabSheet2 = new QWidget;
    tabSheet2->setObjectName("TabSheet2");
    PagePal->addTab(tabSheet1, QStringLiteral("パレット"));
    PagePal->addTab(tabSheet3, QStringLiteral("レイヤー"));
    PagePal->addTab(tabSheet2, QStringLiteral("オプション"));
    BuildToolBar();
    // The pages show Options, FileName and the image, all in place by now.
    BuildPalettePage(tabSheet1);
    BuildLayerPage(tabSheet3);
    BuildOptionPage(tabSheet2);
    PagePal->setCurrentIndex(0);

    SetupToolRecords();
    OpenView();
    // Last, so that a document whose construction failed is never listed.
    registry().push_back(this);
}

TWPal::~TWPal() {
    // A tool dialog opened through this document holds its records and must go first.
    platform::closeToolDialogsOf(this);
    auto& live = registry();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // A dialog of another document may have switched that document's records to this one.
    for (TWPal* other : live) {
        if (other->m_tool && other->m_tool->Host.Document == this) {
            other->m_tool->Host.Document = other;
            other->PrepareToolImage(&other->m_tool->Target);
        }
    }
    // The edit windows borrow the image and the options: they go before the ring.
    for (TWEdit* view : m_views) delete view;
    m_views.clear();
    Image = nullptr;
    History.clear();
    m_tool.reset();
    IconList.clear();
}

void TWPal::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setGeometry(0, 318, 265, 27);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContentsMargins(0, 0, 0, 0);

    ComboTool = new QComboBox;
    ComboTool->setObjectName("ComboTool");
    ComboTool->setEditable(false);
    ComboTool->setFixedWidth(188);
    std::vector<std::string> names;
    const int count = m_toolHost ? m_toolHost->ListNames(names) : 0;
    for (const auto& name : names) ComboTool->addItem(QString::fromStdString(name));
    ButtonTool = new QToolButton;
    ButtonTool->setObjectName("ButtonTool");
    ButtonTool->setFixedSize(24, 24);
    if (count <= 0) {
        ComboTool->clear();
        ComboTool->addItem(QString::fromLatin1(kNoTool));
        ComboTool->setEnabled(false);
        ButtonTool->setEnabled(false);
    }
    ComboTool->setCurrentIndex(0);

    ButtonEdit = new QToolButton;
    ButtonEdit->setObjectName("ButtonEdit");
    ButtonEdit->setFixedSize(24, 24);
    IconList.push_back(cascadeIcon());  // Icon1
    ButtonEdit->setIcon(IconList[0]);
    IconList.push_back(arrowIcon());  // Icon2
    ButtonTool->setIcon(IconList[1]);

    ToolBar1->addWidget(ComboTool);
    ToolBar1->addWidget(ButtonTool);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ButtonEdit);
    connect(ButtonTool, &QToolButton::clicked, this, [this] { ButtonToolClick(); });
    connect(ButtonEdit, &QToolButton::clicked, this, [this] { ButtonEditClick(); });
}

void TWPal::SetupToolRecords() {
    ToolRecords& t = *m_tool;
    t.Context.Target = &t.Target;
    t.Context.Host = &t.Host;
    t.Context.Private = nullptr;
    t.Host.Module = nullptr;
    t.Host.Window = static_cast<QWidget*>(this);
    t.Host.Document = this;
    t.Host.Refresh = hostRefresh;
    t.Host.Refill = hostRefill;
    t.Host.GetActive = hostGetActive;
    t.Host.ApplyPalette = hostApplyPalette;
    t.Host.ApplyAnime = hostApplyAnime;
    t.AnimeBuffer = ToolAnime{0, 0, nullptr};
}

const std::vector<TWPal*>& TWPal::LiveDocuments() { return registry(); }

// --- window ---------------------------------------------------------------------------------

void TWPal::OpenView() {
    auto* view = new TWEdit(this, m_keys, &m_options, Image, m_fileName);
    m_views.push_back(view);
    // The first one opens with the document, before its window is placed; that placing places it.
    if (m_shownOnce) PlaceView(view);
    view->show();
}

void TWPal::ButtonEditClick() {
    for (TWEdit* view : m_views) {
        if (!view->isVisible()) {
            view->show();
            return;
        }
    }
    OpenView();
}

void TWPal::ButtonToolClick() { CallTool(kDialog); }

void TWPal::FormActivate() {
    if (m_main) m_main->SetActiveDocument(this);
    raise();
}

void TWPal::PalMessage(const std::string& text, platform::Icon icon) {
    platform::messageBox(this, text, kPalCaption, icon, platform::Buttons::Ok);
}

void TWPal::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Not while the document is being destroyed: it has left the live list by then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && liveDocument(this)) FormActivate();
}

void TWPal::closeEvent(QCloseEvent* event) {
    // The close box only hides the document window; the main window ends the document.
    event->ignore();
    hide();
}

void TWPal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        PlaceWindows();
    }
}

QPoint TWPal::FrameOffset(const QWidget* window) const {
    // Until the window manager has framed a window its frame is not known: take the main window's.
    if (window->frameGeometry() != window->geometry())
        return window->geometry().topLeft() - window->frameGeometry().topLeft();
    if (m_main && m_main->isVisible())
        return m_main->geometry().topLeft() - m_main->frameGeometry().topLeft();
    return {};
}

QRect TWPal::FrameRect(const QWidget* window) const {
    const QSize inside = window->size().expandedTo(window->minimumSizeHint());
    QSize frame = inside;
    if (window->frameGeometry() != window->geometry())
        frame = window->frameGeometry().size();
    else if (m_main && m_main->isVisible())
        frame += m_main->frameGeometry().size() - m_main->size();
    return QRect(window->geometry().topLeft() - FrameOffset(window), frame);
}

void TWPal::MoveFrame(QWidget* window, const QPoint& frameTopLeft) {
    // The inside's position: a window not shown yet has no frame for a frame position to refer to.
    window->setGeometry(QRect(frameTopLeft + FrameOffset(window), window->size()));
}

void TWPal::PlaceWindows() {
    QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize frame = FrameRect(this).size();
    // The first document window opens at the centre of the screen; each later one a title bar's
    // height right of and below the one opened before it, so that none hides another.
    QRect centred(QPoint(), frame);
    centred.moveCenter(area.center());
    std::optional<QPoint> last;
    const auto& live = registry();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if (*it != this && (*it)->m_shownOnce) {
            last = FrameRect(*it).topLeft();
            break;
        }
    }
    MoveFrame(this, placement::cascade(area, frame, centred.topLeft(), last, TitleBarHeight()));
    for (TWEdit* view : m_views) PlaceView(view);
}

void TWPal::PlaceView(TWEdit* view) {
    QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize frame = FrameRect(view).size();
    // Beside the document window, never over it; a further view a title bar below the one before.
    std::optional<QPoint> last;
    for (TWEdit* other : m_views) {
        if (other == view) break;
        if (other->isVisible()) last = FrameRect(other).topLeft();
    }
    const QPoint first = placement::beside(area, FrameRect(this), frame);
    MoveFrame(view, placement::cascade(area, frame, first, last, TitleBarHeight()));
}

int TWPal::TitleBarHeight() const {
    const int top = FrameOffset(this).y();
    return top > 0 ? top : style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

// --- history ----------------------------------------------------------------------------------

namespace {
bool written(const std::unique_ptr<ZImage>& slot) { return slot && slot->Dib; }
}  // namespace

ZImage* TWPal::Backup() {
    const auto n = static_cast<std::int32_t>(History.size());
    const std::int32_t old = Current;
    const std::int32_t next = old + 1 == n ? 0 : old + 1;
    if (next != old) {
        if (!History[next]->Copy(*History[old])) {
            // No memory for the step: stay on the current state and take no backup. The failed
            // slot is now unwritten, so neither undo nor redo can reach it.
            Newest = old;
            Image = History[Current].get();
            return Image;
        }
    }
    Current = next;
    Newest = Current;
    Image = History[Current].get();
    return Image;
}

ZImage* TWPal::Undo(std::string& status) {
    const auto n = static_cast<std::int32_t>(History.size());
    status = kUndoText;
    const std::int32_t p = Current == 0 ? n - 1 : Current - 1;
    if (p == Newest || !written(History[p]))
        status = kNoHistory;
    else
        Current = p;
    Image = History[Current].get();
    return Image;
}

ZImage* TWPal::Redo(std::string& status) {
    const auto n = static_cast<std::int32_t>(History.size());
    status = kRedoText;
    if (Current == Newest)
        status = kNoHistory;
    else
        Current = Current + 1 == n ? 0 : Current + 1;
    Image = History[Current].get();
    return Image;
}

ZImage* TWPal::CurrentImage() const { return Image; }

std::uint32_t TWPal::CurrentColour() const { return Colour; }

void TWPal::RedrawViews(const CellRect* rect) {
    for (TWEdit* view : m_views)
        if (view->isVisible()) view->Redraw(rect, true);
}

void TWPal::RefreshViews(const CellRect* rect) {
    RedrawViews(rect);
    DrawAllCells();
}

void TWPal::MarkActiveView(TWEdit* view) {
    for (TWEdit* v : m_views) v->Active = (v == view);
}

// --- tool calls ---------------------------------------------------------------------------------

void TWPal::PrepareToolImage(ToolImage* image) {
    for (TWEdit* view : m_views) {
        if (view->Active) {
            image->CursorX = view->CursorX;
            image->CursorY = view->CursorY;
            image->Selection[0] = view->Selection.x0;
            image->Selection[1] = view->Selection.y0;
            image->Selection[2] = view->Selection.x1;
            image->Selection[3] = view->Selection.y1;
            break;
        }
    }
    image->ColourIndex = ColourIndex;
    ZImage* img = CurrentImage();
    image->Width = img->Width;
    image->Height = img->Height;
    image->Bits = img->Bits;
    image->Dib = img->Dib;

    ToolRecords& t = *m_tool;
    img->GetPalette(0, 256, t.PalBuffer);
    image->Palette = t.PalBuffer;

    t.AnimeBuffer.value = img->Anime.value;
    const std::int32_t frames = img->Anime.table && img->Anime.frames > 0 ? img->Anime.frames : 0;
    t.AnimeBuffer.frames = frames;
    if (frames != 0) {
        try {
            t.AnimeTable.assign(static_cast<std::size_t>(frames), AnimeFrame{});
            img->GetAnime(0, frames, t.AnimeTable.data());
            t.AnimeBuffer.table = t.AnimeTable.data();
        } catch (const std::bad_alloc&) {
            // Promise no entries that are not there.
            t.AnimeTable.clear();
            t.AnimeBuffer.table = nullptr;
            t.AnimeBuffer.frames = 0;
        }
    }
    image->Anime = &t.AnimeBuffer;
}

void TWPal::ApplyToolPalette() {
    CurrentImage()->SetPalette(0, 256, m_tool->PalBuffer);
    DrawAllCells();
}

void TWPal::ApplyToolAnime() {
    ToolRecords& t = *m_tool;
    ZImage* img = CurrentImage();
    std::int32_t frames = std::max<std::int32_t>(t.AnimeBuffer.frames, 0);
    // A table of ours holds no more entries than were allocated, whatever count the tool wrote.
    const void* table = t.AnimeBuffer.table;
    if (table == t.AnimeTable.data())
        frames = std::min(frames, static_cast<std::int32_t>(t.AnimeTable.size()));
    img->Anime.value = t.AnimeBuffer.value;
    img->ResizeAnime(frames);
    if (frames > 0 && table && img->Anime.frames == frames)
        img->SetAnime(0, frames, static_cast<const AnimeFrame*>(table));
}

TWPal* TWPal::GetActive() const { return m_main ? m_main->ActiveDocument() : nullptr; }

ToolContext* TWPal::ToolCallContext() { return &m_tool->Context; }

void TWPal::CallTool(int kind) {
    ZASSERT(kUnit, kind >= kDown && kind <= kDialog);
    ToolRecords& t = *m_tool;
    PrepareToolImage(&t.Target);
    const int idx = ComboTool->currentIndex();
    if (idx < 0 || !m_toolHost) return;
    t.Host.Module = m_toolHost->ModuleOf(idx);
    // A tool dialog may have pointed Document at another document.
    t.Host.Document = this;
    switch (kind) {
        case kDown:
            m_toolHost->CallDown(idx, &t.Context);
            break;
        case kDrag:
            m_toolHost->CallDrag(idx, &t.Context);
            break;
        case kUp:
            m_toolHost->CallUp(idx, &t.Context);
            break;
        default:
            m_toolHost->CallDialog(idx, &t.Context);
            break;
    }
}

void TWPal::SelectTool(std::int32_t idx) {
    ZASSERT(kUnit, idx >= 0);
    // The list holds tools only while it is enabled ("NO TOOL PLUGIN!" otherwise).
    const int tools = ComboTool->isEnabled() ? ComboTool->count() : 0;
    if (idx < tools) {
        const QSignalBlocker quiet(ComboTool);
        ComboTool->setCurrentIndex(idx);
    }
}

// --- saving -------------------------------------------------------------------------------------

std::string TWPal::SaveDlgTypeChange(int filterIndex) {
    const std::string exts = m_fileHost ? m_fileHost->ExtsOfFilter(filterIndex) : std::string();
    std::string ext;
    for (char c : exts) {
        if (c == ';') break;
        if (c != '.') ext += c;
    }
    m_saveDefaultExt = ext;
    return ext;
}

// Shows SaveDlg with FileName; false when the user cancelled, else `chosen` holds the name.
static bool askSaveName(QWidget* owner, const std::string& fileName, const std::string& filter,
                        int& filterIndex, std::string& defaultExt,
                        const std::function<std::string(int)>& typeChanged, std::string& chosen) {
    platform::FileRequest request;
    request.owner = owner;
    request.filter = filter;
    request.filterIndex = filterIndex;
    request.defaultExt = defaultExt;
    request.path = fileName;
    request.typeChanged = typeChanged;
    if (!platform::dialogs().saveFile(request)) return false;
    filterIndex = request.filterIndex;
    defaultExt = request.defaultExt;
    chosen = request.path;
    return true;
}

TWPal::SaveResult TWPal::SaveTo(const std::string& path, const ZImage& image, bool confirm) {
    if (!m_fileHost) return SaveResult::Failed;
    if (m_fileHost->SaveImage(path, image, confirm) == 0) return SaveResult::Written;
    return m_fileHost->LastSaveDeclined() ? SaveResult::Declined : SaveResult::Failed;
}

void TWPal::ShowNewName() {
    setWindowTitle(QString::fromStdString(platform::fileNamePart(m_fileName)));
    ShowFileName(m_fileName);
    for (TWEdit* view : m_views) view->ShowFileName(m_fileName);
}

void TWPal::SaveFile(bool inPlace, bool confirm) {
    if (inPlace) {
        // Silent on success and when the user kept the old file; a real failure is reported.
        if (SaveTo(m_fileName, *Image, confirm) == SaveResult::Failed)
            PalMessage(kSaveFailed, platform::Icon::Warning);
        return;
    }
    std::string chosen;
    if (!askSaveName(
            this, m_fileName, m_saveFilter, m_saveFilterIndex, m_saveDefaultExt,
            [this](int index) { return SaveDlgTypeChange(index); }, chosen))
        return;
    const std::string previous = m_fileName;
    m_fileName = chosen;
    // A declined overwrite counts as a failure here: the file under the new name was not written.
    if (SaveTo(m_fileName, *Image, confirm) == SaveResult::Written) {
        PalMessage(kSaved, platform::Icon::Information);
        if (m_main) m_main->SetDocumentPath(this, m_fileName);
        ShowNewName();
    } else {
        // The document keeps the name of a file it still is.
        m_fileName = previous;
        PalMessage(kSaveFailed, platform::Icon::Warning);
    }
}

void TWPal::SaveSplit(bool inPlace, bool confirm, bool firstOnly) {
    if (!inPlace) {
        std::string chosen;
        if (!askSaveName(
                this, m_fileName, m_saveFilter, m_saveFilterIndex, m_saveDefaultExt,
                [this](int index) { return SaveDlgTypeChange(index); }, chosen))
            return;
        const bool renamed = chosen != m_fileName;
        m_fileName = chosen;
        if (m_main) m_main->SetDocumentPath(this, m_fileName);
        if (renamed) ShowNewName();
    } else if (m_main) {
        m_main->SetDocumentPath(this, m_fileName);
    }

    // The fields' own check may not have run yet (the field may still have the focus).
    const std::int32_t tw = parseSplitSize(SplitWidthText());
    const std::int32_t th = parseSplitSize(SplitHeightText());

    document::SplitOptions options;
    options.tileWidth = tw;
    options.tileHeight = th;
    options.confirm = confirm;
    options.firstOnly = firstOnly;
    // Silent on success and for tiles the user chose to keep; a tile that failed is reported once,
    // after the others were tried.
    if (!m_fileHost || !document::saveSplit(*m_fileHost, *Image, m_fileName, options,
                                            static_cast<WindowHandle>(static_cast<QWidget*>(this)))
                            .allWritten())
        PalMessage(kSaveFailed, platform::Icon::Warning);
}
