// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "app/captions.h"
#include "app/placement.h"
#include "app/zubedit.h"
#include "app/zubplayer.h"
#include "document/decimal.h"
#include "document/splitsave.h"
#include "image/draw.h"
#include "image/zimage.h"
#include "platform/paths.h"
#include "platform/titlefit.h"
#include "platform/tooldialogs.h"
#include "platform/zassert.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

namespace {

constexpr const char* kUnit = "zubpal";
constexpr const char* kPalCaption = "ZUBO -Palette-";
// The palette page's channel rows, then a row for opacity and one for the indices.
constexpr int kPalWindowHeight = 393;
constexpr const char* kNoTool = "NO TOOL PLUGIN!";
constexpr const char* kSaved = "セーブしました。";
constexpr const char* kSaveFailed = "セーブに失敗しました。";
constexpr std::int32_t kDefaultSplit = 32;
constexpr std::int32_t kMinSplit = 8;

// The document window a tool dialog was opened for (its parent chain reaches it), or null. A
// document window's dialogs close before it goes.
TWPal* documentWindowOf(const QWidget* dialog) {
    for (QObject* o = dialog ? dialog->parent() : nullptr; o; o = o->parent())
        if (auto* doc = qobject_cast<TWPal*>(o)) return doc;
    return nullptr;
}

// What a tool dialog was made with, kept when its caption and width change.
constexpr const char* kToolTitle = "zuboToolTitle";
constexpr const char* kToolWidth = "zuboToolWidth";

// A tile side from a split-size field's text, which may not have been checked yet.
std::int32_t parseSplitSize(const std::string& text) {
    const std::int32_t value = document::parseDecimal(text).value_or(kDefaultSplit);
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

// A strip of film with a frame on it.
QIcon filmIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(QRect(4, 2, 24, 28), Qt::black);
    for (int y = 4; y < 30; y += 6) {
        p.fillRect(QRect(6, y, 3, 3), Qt::white);
        p.fillRect(QRect(23, y, 3, 3), Qt::white);
    }
    p.fillRect(QRect(11, 8, 10, 16), QColor(80, 160, 255));
    return QIcon(pm);
}

}  // namespace

// --- creation and destruction -----------------------------------------------------------------

TWPal::TWPal(DocumentOwner* owner, ZKeychg* keys, ZPlgtl* toolHost, ZPlgin* fileHost,
             std::unique_ptr<ZImage> image, const EditOptions* options, const std::string& fileName)
    : QWidget(owner ? owner->OwnerWindow() : nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(owner),
      m_keys(keys),
      m_toolHost(toolHost),
      m_fileHost(fileHost) {
    ZASSERT(kUnit, image != nullptr);
    setObjectName("TWPal");
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(265, kPalWindowHeight);

    m_doc = std::make_unique<ZDocument>(m_toolHost, m_fileHost, std::move(image), options, fileName,
                                        static_cast<WindowHandle>(static_cast<QWidget*>(this)));
    m_doc->AddListener(this);

    ShowCaption();
    platform::setToolDialogArranger(&TWPal::ArrangeToolDialog);
    m_saveFilter = m_fileHost ? m_fileHost->MakeFilter() : std::string("すべてのファイル (*.*)|*.*");

    PagePal = new QTabWidget(this);
    PagePal->setObjectName("PagePal");
    PagePal->setGeometry(0, 0, 265, kPalWindowHeight - 27);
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

    OpenView();
    // Last, so that a document whose construction failed is never listed.
    if (m_owner) m_owner->DocumentOpened(this);
    m_listed = true;
}

TWPal::~TWPal() {
    // A tool dialog opened through this document holds its records and must go first.
    platform::closeToolDialogsOf(this);
    if (m_listed && m_owner) m_owner->DocumentClosed(this);
    m_listed = false;
    // The edit windows and the player listen to the document: they go before it.
    for (TWEdit* view : m_views) delete view;
    m_views.clear();
    delete m_player;
    m_player = nullptr;
    m_doc->RemoveListener(this);
    m_doc.reset();
    IconList.clear();
    // The other documents' dialogs may have named this one.
    NameToolDialogs();
}

void TWPal::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setGeometry(0, kPalWindowHeight - 27, 265, 27);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContentsMargins(0, 0, 0, 0);

    ComboTool = new QComboBox;
    ComboTool->setObjectName("ComboTool");
    ComboTool->setEditable(false);
    ComboTool->setFixedWidth(160);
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
    // The list shows the document's tool and sets it.
    connect(ComboTool, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (ComboTool->isEnabled()) m_doc->SetTool(index);
    });

    ButtonEdit = new QToolButton;
    ButtonEdit->setObjectName("ButtonEdit");
    ButtonEdit->setFixedSize(24, 24);
    IconList.push_back(cascadeIcon());  // Icon1
    ButtonEdit->setIcon(IconList[0]);
    IconList.push_back(arrowIcon());  // Icon2
    ButtonTool->setIcon(IconList[1]);
    ButtonPlayer = new QToolButton;
    ButtonPlayer->setObjectName("ButtonPlayer");
    ButtonPlayer->setFixedSize(24, 24);
    ButtonPlayer->setToolTip(QStringLiteral("プレーヤー"));
    IconList.push_back(filmIcon());  // the player
    ButtonPlayer->setIcon(IconList[2]);

    ToolBar1->addWidget(ComboTool);
    ToolBar1->addWidget(ButtonTool);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ButtonEdit);
    ToolBar1->addWidget(ButtonPlayer);
    connect(ButtonPlayer, &QToolButton::clicked, this, [this] { OpenPlayer(); });
    connect(ButtonTool, &QToolButton::clicked, this, [this] { ButtonToolClick(); });
    connect(ButtonEdit, &QToolButton::clicked, this, [this] { ButtonEditClick(); });
}

// --- window ---------------------------------------------------------------------------------

void TWPal::OpenView() {
    auto* view = new TWEdit(this, this, m_keys);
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

void TWPal::OpenPlayer() {
    if (!m_player) {
        m_player = new TWPlayer(*m_doc, this);
        m_player->ButtonPlayClick();  // it opens playing
    }
    m_player->show();
    m_player->raise();
    m_player->activateWindow();
}

void TWPal::ButtonToolClick() { CallTool(ZDocument::kDialog); }

void TWPal::FormActivate() {
    if (m_owner) m_owner->DocumentActivated(this);
    NameToolDialogs();
    raise();
}

void TWPal::PalMessage(const std::string& text, platform::Icon icon) {
    platform::messageBox(this, text, kPalCaption, icon, platform::Buttons::Ok);
}

void TWPal::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Not while the document is being destroyed: it has left the live list by then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_listed) FormActivate();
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
    // Until the window manager has framed a window its frame is not known: take that of a window
    // it has framed, the main window or else this one.
    if (window->frameGeometry() != window->geometry())
        return window->geometry().topLeft() - window->frameGeometry().topLeft();
    if (const QWidget* framed = FramedWindow())
        return framed->geometry().topLeft() - framed->frameGeometry().topLeft();
    return {};
}

QRect TWPal::FrameRect(const QWidget* window) const {
    const QSize inside = window->size().expandedTo(window->minimumSizeHint());
    QSize frame = inside;
    if (window->frameGeometry() != window->geometry())
        frame = window->frameGeometry().size();
    else if (const QWidget* framed = FramedWindow())
        frame += framed->frameGeometry().size() - framed->size();
    return QRect(window->geometry().topLeft() - FrameOffset(window), frame);
}

const QWidget* TWPal::FramedWindow() const {
    const QWidget* main = m_owner ? m_owner->OwnerWindow() : nullptr;
    if (main && main->isVisible()) return main;
    if (isVisible() && frameGeometry() != geometry()) return this;
    return nullptr;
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
    const std::vector<TWPal*> live = m_owner ? m_owner->Documents() : std::vector<TWPal*>{};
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

void TWPal::PlaceToolDialog(QWidget* dialog) {
    QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize frame = FrameRect(dialog).size();
    const QRect own = FrameRect(this);
    // Below the document window (its edit windows open to the right), off the palette it works on;
    // a further dialog of this document a title bar below the one before.
    std::optional<QPoint> last;
    for (QWidget* other : platform::toolDialogs())
        if (other != dialog && other->isVisible() && documentWindowOf(other) == this)
            last = FrameRect(other).topLeft();
    using placement::Side;
    const QPoint first =
        placement::beside(area, own, frame, {Side::Below, Side::Left, Side::Above, Side::Right});
    QPoint at = placement::cascade(area, frame, first, last, TitleBarHeight());
    if (QRect(at, frame).intersects(own)) at = first;
    MoveFrame(dialog, at);
}

void TWPal::ArrangeToolDialog(QWidget* dialog) {
    TWPal* doc = documentWindowOf(dialog);
    if (!doc) return;  // not one of ours: left as its tool made it
    NameToolDialog(dialog);
    doc->PlaceToolDialog(dialog);
}

void TWPal::NameToolDialogs() {
    for (QWidget* dialog : platform::toolDialogs()) NameToolDialog(dialog);
}

TWPal* TWPal::ToolDialogTarget() {
    // A tool dialog turns to the document activated last before it acts; with none, it stays with
    // the one it acted on before.
    const void* target = ZDocument::Active();
    if (!target) target = ToolCallContext()->Host->Document;
    if (m_owner)
        for (TWPal* doc : m_owner->Documents())
            if (&doc->Doc() == target) return doc;
    return this;
}

void TWPal::NameToolDialog(QWidget* dialog) {
    TWPal* owner = documentWindowOf(dialog);
    if (!owner) return;
    if (!dialog->property(kToolTitle).isValid()) {
        dialog->setProperty(kToolTitle, dialog->windowTitle());
        dialog->setProperty(kToolWidth, dialog->width());
    }
    const QString caption =
        captions::toolDialog(dialog->property(kToolTitle).toString(),
                             platform::fileNamePart(owner->ToolDialogTarget()->FileName()));
    if (caption == dialog->windowTitle()) return;
    dialog->setWindowTitle(caption);
    // Wide enough for the whole caption, never narrower than its tool made it, nor wider than the screen.
    const int made = dialog->property(kToolWidth).toInt();
    int width = std::max(made, platform::titleFitWidth(caption));
    QScreen* s = dialog->screen();
    if (s) width = std::min(width, std::max(made, s->availableGeometry().width() - 16));
    if (width == dialog->width()) return;
    if (dialog->minimumWidth() == dialog->maximumWidth())
        dialog->setFixedWidth(width);
    else
        dialog->resize(width, dialog->height());
    if (s && dialog->isVisible()) {
        const QRect area = s->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        // Grown past the screen's right edge: back to the left, as far as the left edge allows.
        const int over = std::min(frame.right() - area.right(), std::max(0, frame.left() - area.left()));
        if (over > 0) dialog->move(dialog->pos() - QPoint(over, 0));
    }
}

int TWPal::TitleBarHeight() const {
    const int top = FrameOffset(this).y();
    return top > 0 ? top : style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

// --- history and tool calls -------------------------------------------------------------------

void TWPal::MarkActiveView(TWEdit* view) {
    for (TWEdit* v : m_views) v->SetActive(v == view);
}

void TWPal::ViewActivated(TWEdit* view) {
    MarkActiveView(view);
    if (m_owner) m_owner->DocumentActivated(this);
    NameToolDialogs();
}

void TWPal::HistoryChanged(ZDocument::HistoryEvent event, std::int32_t) {
    // Another state may hold another colour table, and another size.
    if (event == ZDocument::HistoryEvent::Undo || event == ZDocument::HistoryEvent::Redo) {
        DrawAllCells();
        ShowImageSize();
    }
}

void TWPal::CallTool(ZDocument::ToolCallKind kind) {
    ZDocument::ToolCursor at;
    bool known = false;
    for (TWEdit* view : m_views)
        if (view->IsActive()) {
            at = view->Cursor();
            known = true;
            break;
        }
    m_doc->UseTool(kind, known ? &at : nullptr);
}

void TWPal::PrepareToolImage(ToolImage* image) { m_doc->RefillToolImage(image); }

void TWPal::ToolChanged(std::int32_t tool) {
    // The list holds tools only while it is enabled ("NO TOOL PLUGIN!" otherwise).
    if (!ComboTool->isEnabled() || tool < 0 || tool >= ComboTool->count()) return;
    const QSignalBlocker quiet(ComboTool);
    ComboTool->setCurrentIndex(tool);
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

void TWPal::NameChanged() {
    ShowFileName(FileName());
    ShowCaption();
    NameToolDialogs();
}

void TWPal::SaveFailedMessage(const std::string& reason) {
    PalMessage(reason.empty() ? std::string(kSaveFailed) : kSaveFailed + ("\n" + reason),
               platform::Icon::Warning);
}

void TWPal::ShowCaption() {
    setWindowTitle(
        QString::fromStdString(captions::document(platform::fileNamePart(FileName()), m_doc->Modified())));
}

void TWPal::ModifiedChanged(bool) { ShowCaption(); }

bool TWPal::SaveFile(bool inPlace, bool confirm) {
    // A document never saved has no file to write over: its name is asked for first.
    if (inPlace && m_doc->HasFile()) {
        // Silent on success and when the user kept the old file; a real failure is reported.
        const ZDocument::SaveResult result = m_doc->Save(confirm);
        if (result == ZDocument::SaveResult::Failed) SaveFailedMessage(m_doc->LastSaveReason());
        return result == ZDocument::SaveResult::Written;
    }
    std::string chosen;
    if (!askSaveName(
            this, FileName(), m_saveFilter, m_saveFilterIndex, m_saveDefaultExt,
            [this](int index) { return SaveDlgTypeChange(index); }, chosen))
        return false;
    // A declined overwrite counts as a failure here: the file under the new name was not written,
    // and the document keeps the name of a file it still is.
    if (m_doc->SaveAs(chosen, confirm) != ZDocument::SaveResult::Written) {
        SaveFailedMessage(m_doc->LastSaveReason());
        return false;
    }
    PalMessage(kSaved, platform::Icon::Information);
    return true;
}

bool TWPal::SplitSize(std::int32_t& width, std::int32_t& height) const {
    const auto w = document::parseDecimal(SplitWidthText()), h = document::parseDecimal(SplitHeightText());
    if (!w || !h || *w < kMinSplit || *h < kMinSplit) return false;
    width = *w;
    height = *h;
    return true;
}

void TWPal::SaveSplit(bool inPlace, bool confirm, bool firstOnly) {
    if (!inPlace) {
        std::string chosen;
        if (!askSaveName(
                this, FileName(), m_saveFilter, m_saveFilterIndex, m_saveDefaultExt,
                [this](int index) { return SaveDlgTypeChange(index); }, chosen))
            return;
        // The tiles are not the document's file: the name changes, the unsaved state stays.
        m_doc->SetFileName(chosen);
    }

    // The fields' own check may not have run yet (the field may still have the focus).
    const std::int32_t tw = parseSplitSize(SplitWidthText());
    const std::int32_t th = parseSplitSize(SplitHeightText());
    // Silent on success and for tiles the user chose to keep; a tile that failed is reported once,
    // after the others were tried.
    const document::SplitResult result = m_doc->SaveSplit(tw, th, confirm, firstOnly);
    if (!result.allWritten())
        SaveFailedMessage(result.failures.empty() ? std::string() : result.failures.front().reason);
}
