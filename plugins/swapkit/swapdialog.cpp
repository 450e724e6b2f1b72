// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/swapkit/swapdialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/plugin/toolwidgets.h"

namespace swapkit {

namespace {

// 16 columns by 16 rows give 256 cells, one per palette entry.
constexpr int kColumns = 16;
// Each cell is filled 9 pixels wide, starting 1 pixel in, so the gray background shows as 1-pixel
// grid lines between cells.
constexpr int kCell = 10;  // pixels from one cell's left edge to the next one's

// The bytes of an entry are read as blue, green and red, and the fourth byte is unused here. Bytes
// {0x10, 0x20, 0x30, x} give QColor(0x30, 0x20, 0x10).
QColor entryColour(const std::uint8_t* palette, int i) {
    return QColor(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
}

// The 16 x 16 palette grid; a left click on a cell chooses that entry.
class PaletteGrid : public QWidget {
public:
    explicit PaletteGrid(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PaletteGrid"));
        // 16 × 10 pixels plus one, so that the last grid line on the right and bottom edges is
        // shown.
        setFixedSize(kColumns * kCell + 1, kColumns * kCell + 1);
        // Cells stay black until a non-null palette arrives.
        m_colours.fill(Qt::black);
    }
    // The owner sets this callback; a press does nothing while it is empty.
    std::function<void(int)> chosen;

    void setPalette(const std::uint8_t* palette) {
        if (!palette) return;
        for (int i = 0; i < 256; ++i) m_colours[static_cast<std::size_t>(i)] = entryColour(palette, i);
        update();
    }
    void setMarked(int index) {
        m_marked = index;
        update();
    }

protected:
    // Cell i sits at column i % 16 and row i / 16. Entry 37 is at column 5, row 2, filled at (51,
    // 21) with size 9 × 9.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::gray);
        for (int i = 0; i < 256; ++i)
            p.fillRect(QRect((i % kColumns) * kCell + 1, (i / kColumns) * kCell + 1, kCell - 1, kCell - 1),
                       m_colours[static_cast<std::size_t>(i)]);
        // The mark is a white square on the cell's full 10 × 10 and a black one just inside it, so
        // it shows against any entry's colour. A value of -1, the initial one, draws no mark.
        if (m_marked >= 0 && m_marked < 256) {
            const QRect cell((m_marked % kColumns) * kCell, (m_marked / kColumns) * kCell, kCell, kCell);
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(cell);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint at = e->position().toPoint();
        // Any press outside the 160 × 160 area of cells yields -1 and chooses nothing.
        const int index = gridCellAt(at.x(), at.y(), kCell);
        if (index >= 0 && chosen) chosen(index);
    }

private:
    std::array<QColor, 256> m_colours;
    int m_marked = -1;
};

class SwapDialog : public QDialog {
public:
    SwapDialog(QWidget* owner, ToolContext* context, SwapState* state)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
          m_context(context),
          m_state(state) {
        // Closing the dialog deletes it, so the QPointers in g_open then become null.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("色置換ツール"));
        setFixedSize(276, 173);
        platform::plugin::fitTitle(this);

        m_grid = new PaletteGrid(this);
        m_grid->move(6, 6);
        m_grid->chosen = [this](int index) { choose(index); };

        auto* label = new QLabel(QStringLiteral("A"), this);
        label->setGeometry(178, 6, 14, 22);
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("EditA"));
        m_edit->setReadOnly(true);
        m_edit->setGeometry(194, 6, 44, 22);
        m_swatch = new QLabel(this);
        m_swatch->setObjectName(QStringLiteral("SwatchA"));
        m_swatch->setFrameShape(QFrame::Box);
        m_swatch->setAutoFillBackground(true);
        m_swatch->setGeometry(244, 6, 22, 22);

        m_inSelection = new QRadioButton(QString::fromUtf8("選択範囲"), this);
        m_inSelection->setObjectName(QStringLiteral("RadioSelection"));
        m_inSelection->setGeometry(178, 40, 92, 22);
        m_whole = new QRadioButton(QString::fromUtf8("画像全体"), this);
        m_whole->setObjectName(QStringLiteral("RadioWhole"));
        m_whole->setGeometry(178, 64, 92, 22);
        (m_state->WholeImage ? m_whole : m_inSelection)->setChecked(true);
        QObject::connect(m_whole, &QRadioButton::toggled, this,
                         [this](bool on) { m_state->WholeImage = on ? 1 : 0; });

        auto* replace = new QPushButton(QString::fromUtf8("置換"), this);
        replace->setObjectName(QStringLiteral("ButtonReplace"));
        replace->setGeometry(178, 108, 92, 26);
        // With auto-default off, Enter in the dialog does not trigger replace or swap.
        replace->setAutoDefault(false);
        QObject::connect(replace, &QPushButton::clicked, this, [this] { replaceA(); });
        auto* swap = new QPushButton(QString::fromUtf8("入れ替え"), this);
        swap->setObjectName(QStringLiteral("ButtonSwap"));
        swap->setGeometry(178, 140, 92, 26);
        swap->setAutoDefault(false);
        QObject::connect(swap, &QPushButton::clicked, this, [this] { swapA(); });

        // The starting palette is read from the tool's target image, which must be non-null here.
        showPalette(m_context->Target->Palette);
        showA();
    }

    // A cell of the grid was clicked.
    void choose(int index) {
        if (index < 0 || index > 255) return;
        m_state->A = index;
        showA();
    }
    void replaceA() {
        // `WholeImage` nonzero means the replace ignores the selection, hence the negation. The
        // command may switch to another active document and refill the target, so the grid is
        // reloaded from it afterwards.
        runReplace(m_context, m_state->A, !m_state->WholeImage);
        showPalette(m_context->Target->Palette);
    }
    void swapA() {
        runSwap(m_context, m_state->A);
        // After a swap, the target palette has the two entries exchanged, so the grid is reloaded
        // to show them in their new places.
        showPalette(m_context->Target->Palette);
    }
    // A was picked in `image` with the tool.
    void picked(const ToolImage& image) {
        // pickAtCursor has already set `m_state->A`; here only the display follows the picked
        // image.
        showPalette(image.Palette);
        showA();
    }

private:
    void showPalette(const std::uint8_t* palette) {
        if (!palette) return;
        // The dialog keeps its own copy, so the grid and swatch never read the image's buffer
        // later. A null palette keeps the previous copy.
        std::copy(palette, palette + ZBT_PALETTE_SIZE, m_palette.begin());
        m_grid->setPalette(m_palette.data());
    }
    void showA() {
        // Clamping keeps the mark and the swatch lookup within the 256 entries, whatever the
        // shared block holds.
        const int a = std::clamp(m_state->A, 0, 255);
        m_edit->setText(QString::number(a));
        m_grid->setMarked(a);
        QPalette look = m_swatch->palette();
        look.setColor(QPalette::Window, entryColour(m_palette.data(), a));
        m_swatch->setPalette(look);
    }

    ToolContext* m_context;
    SwapState* m_state;
    std::array<std::uint8_t, ZBT_PALETTE_SIZE> m_palette{};
    PaletteGrid* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_swatch = nullptr;
    QRadioButton* m_inSelection = nullptr;
    QRadioButton* m_whole = nullptr;
};

// The dialogs open now, told of each pick. Weak pointers: a dialog may go, or outlive this list when
// the library is unloaded, in either order.
std::vector<QPointer<SwapDialog>> g_open;

}  // namespace

// Each cell's range includes its left and top grid line. With cell 10, the point (55, 23) gives
// row 2 and column 5, so index 37; x = 50 also maps to column 5.
int gridCellAt(int x, int y, int cell) {
    if (cell <= 0 || x < 0 || y < 0 || x >= kColumns * cell || y >= kColumns * cell) return -1;
    return (y / cell) * kColumns + x / cell;
}

// The dialog's parent is the host's window.
void openSwapDialog(ToolContext* context, SwapState* state) {
    if (!platform::plugin::widgetsAvailable()) return;  // a host with no widget application: no dialog
    auto* dialog = new SwapDialog(static_cast<QWidget*>(context->Host->Window), context, state);
    // Entries of dialogs already closed are dropped before the new one is added, so the list does
    // not grow with every opening.
    g_open.erase(std::remove_if(g_open.begin(), g_open.end(), [](const auto& d) { return d.isNull(); }),
                 g_open.end());
    g_open.emplace_back(dialog);
    platform::plugin::registerToolDialog(dialog);
    dialog->show();
}

// Every dialog still open shares the same SwapState, so each one shows the newly picked A.
void showPicked(const ToolImage& image) {
    for (const auto& dialog : g_open)
        if (!dialog.isNull()) dialog->picked(image);
}

}  // namespace swapkit
