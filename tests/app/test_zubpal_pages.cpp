// SPDX-License-Identifier: GPL-3.0-or-later
// The document window's palette page, palette menu, option page and layer page, driven through their
// handlers on documents made by a real main window.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/bitmapview.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::child;
using testing_support::ScriptedDialogs;

namespace {

// Entry i: blue i, green (3i + 1) mod 256, red 255 - i; every entry differs from its neighbours in
// every channel. Pixel (x, y) of the image is (x + 3y) mod 251 + 1.
std::unique_ptr<ZImage> makeImage(QWidget* wnd, int w, int h) {
    auto img = std::make_unique<ZImage>();
    if (!img->Create(static_cast<WindowHandle>(wnd), w, h, 8)) return nullptr;
    std::uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = static_cast<std::uint8_t>(i);
        pal[i * 4 + 1] = static_cast<std::uint8_t>(3 * i + 1);
        pal[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
        pal[i * 4 + 3] = 0;
    }
    img->SetPalette(0, 256, pal);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->Bits[y * w + x] = static_cast<std::uint8_t>((x + 3 * y) % 251 + 1);
    return img;
}

std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r | g << 8 | b << 16); }

std::array<std::uint32_t, 256> palette(TWPal* doc) {
    std::array<std::uint32_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = doc->GetEntryColour(i);
    return p;
}

// Cell points in ImagePal's pixels.
int px(int column) { return column * 16 + 7; }
int py(int row) { return row * 13 + 6; }

struct Drag {
    QPoint press;
    std::vector<QPoint> moves;
    QPoint release;
};

void drive(TWPal* doc, const Drag& d) {
    doc->ImagePalMouseDown(Qt::LeftButton, d.press.x(), d.press.y());
    for (const QPoint& m : d.moves) doc->ImagePalMouseMove(m.x(), m.y());
    doc->ImagePalMouseUp(Qt::LeftButton, d.release.x(), d.release.y());
}

void select(TWPal* doc, int c0, int r0, int c1, int r1) {
    drive(doc, {{px(c0), py(r0)}, {{px(c1), py(r1)}}, {px(c1), py(r1)}});
}

// Whether the bitmap shows a frame on the cell: a border pixel of the dotted pattern differs from the
// entry's colour while the cell's inside shows it.
bool frameShown(TWPal* doc, int c, int r) {
    const QImage& img = doc->PaletteBitmap();
    const QRgb fill = displayToRgb(doc->GetEntryColour(r * 16 + c));
    const int left = c * 16 + 1;
    const int top = r * 13 + 1;
    const int x = (left + top) % 2 == 0 ? left : left + 1;
    if (img.pixel(left + 7, top + 6) != fill) return false;
    return img.pixel(x, top) != fill;
}

std::set<int> framedCells(TWPal* doc) {
    std::set<int> cells;
    for (int i = 0; i < 256; ++i) {
        const bool shown = frameShown(doc, i % 16, i / 16);
        if (shown != doc->CellFramed(i % 16, i / 16)) qWarning("cell %d: bitmap and frame record differ", i);
        if (shown) cells.insert(i);
    }
    return cells;
}

std::set<int> rectCells(int c0, int r0, int c1, int r1) {
    std::set<int> cells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) cells.insert(r * 16 + c);
    return cells;
}

// The block the mouse marked on the palette, its corners as the document window holds them.
QRect blockRect(const TWPal* doc) {
    const PaletteBlock b = doc->SelectedBlock();
    return QRect(QPoint(b.x0, b.y0), QPoint(b.x1, b.y1));
}

}  // namespace

Q_DECLARE_METATYPE(Drag)

class TestZubpalPages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;

    TWPal* makeDoc(int undo = 4) {
        EditOptions options = m_main->Options();
        options.UNDO = undo;
        options.BG_N = 0;
        return new TWPal(m_main.get(), m_main->Keys(), m_main->ToolHost(), m_main->FileHost(),
                         makeImage(m_main.get(), 64, 32), &options,
                         m_dir.filePath("pages.bmp").toStdString());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath("zubo").toStdString());
    }

    void cleanupTestCase() {
        m_main.reset();
        m_quiet.reset();
    }

    void gridAndCells() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        const QImage& img = doc->PaletteBitmap();
        QCOMPARE(img.size(), QSize(257, 209));
        const QRgb grey = qRgb(0x44, 0x44, 0x44);
        for (int i = 0; i <= 16; ++i) {
            QCOMPARE(img.pixel(16 * i, 207), grey);  // vertical lines end above y = 208
            QCOMPARE(img.pixel(255, 13 * i), grey);  // horizontal lines end left of x = 256
        }
        QVERIFY(img.pixel(256, 208) != grey);
        // Cell (15, 15) is entry 255, 15 x 12 pixels inside the lines.
        const QRgb last = displayToRgb(doc->GetEntryColour(255));
        QCOMPARE(img.pixel(241 + 7, 196 + 6), last);
        QCOMPARE(img.pixel(255, 207), last);
        QCOMPARE(img.pixel(240, 207), grey);
        // At creation colour 0 is current and its cell alone is framed.
        QCOMPARE(doc->CurrentColourIndex(), 0);
        QCOMPARE(doc->Doc().CurrentColour(), doc->GetEntryColour(0));
        QCOMPARE(framedCells(doc.get()), std::set<int>{0});
        // A frame drawn twice leaves the bitmap as it was; cells off the grid are ignored.
        const QImage before = img.copy();
        doc->ToggleCellFrame(7, 9);
        QVERIFY(img != before);
        doc->ToggleCellFrame(7, 9);
        doc->ToggleCellFrame(16, 0);
        doc->ToggleCellFrame(0, -1);
        QCOMPARE(img, before);
        // The layer page is an empty scrolling area.
        auto* scroll = doc->findChild<QScrollArea*>("ScrollLayer");
        QVERIFY(scroll && scroll->widget());
        QCOMPARE(scroll->widget()->size(), QSize(253, 287));
        QCOMPARE(dialogs.unexpected, 0);
    }

    void mouseSelection_data() {
        QTest::addColumn<Drag>("drag");
        QTest::addColumn<QRect>("selection");  // columns x .. right, rows y .. bottom
        QTest::addColumn<int>("current");
        QTest::newRow("click on column 3, row 2")
            << Drag{{px(3), py(2)}, {}, {px(3), py(2)}} << QRect(3, 2, 1, 1) << 35;
        QTest::newRow("drag up and left")
            << Drag{{px(5), py(5)}, {{px(4), py(3)}, {px(2), py(1)}}, {px(2), py(1)}}
            << QRect(QPoint(2, 1), QPoint(5, 5)) << 18;
        QTest::newRow("drag down and right") << Drag{{px(1), py(1)}, {{px(6), py(2)}}, {px(6), py(2)}}
                                             << QRect(QPoint(1, 1), QPoint(6, 2)) << 38;
        QTest::newRow("release right of the grid")
            << Drag{{px(8), py(2)}, {}, {400, py(2)}} << QRect(8, 2, 1, 1) << 47;
        QTest::newRow("release below the grid")
            << Drag{{px(4), py(3)}, {}, {px(4), 300}} << QRect(4, 3, 1, 1) << 15 * 16 + 4;
        QTest::newRow("release left of the grid")
            << Drag{{px(4), py(3)}, {}, {-9, py(3)}} << QRect(4, 3, 1, 1) << 48;
        QTest::newRow("press on the last pixel column")
            << Drag{{256, 208}, {}, {256, 208}} << QRect(15, 15, 1, 1) << 255;
        QTest::newRow("drag beyond the bottom right corner")
            << Drag{{px(13), py(14)}, {{500, 500}}, {500, 500}} << QRect(QPoint(13, 14), QPoint(15, 15))
            << 255;
    }

    void mouseSelection() {
        QFETCH(Drag, drag);
        QFETCH(QRect, selection);
        QFETCH(int, current);
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 9, 9, 11, 12);  // an earlier selection whose marks must go
        const auto before = palette(doc.get());
        drive(doc.get(), drag);
        QVERIFY(!doc->DraggingBlock());
        QCOMPARE(blockRect(doc.get()), selection);
        QCOMPARE(doc->CurrentColourIndex(), current);
        QCOMPARE(doc->CurrentCell().x(), current % 16);
        QCOMPARE(doc->CurrentCell().y(), current / 16);
        const std::uint32_t colour = doc->GetEntryColour(current);
        QCOMPARE(doc->Doc().CurrentColour(), colour);
        QCOMPARE(child<QScrollBar>(doc, "ScrR")->value(), int(colour & 0xFF));
        QCOMPARE(child<QScrollBar>(doc, "ScrG")->value(), int((colour >> 8) & 0xFF));
        QCOMPARE(child<QScrollBar>(doc, "ScrB")->value(), int((colour >> 16) & 0xFF));
        QCOMPARE(child<QLineEdit>(doc, "EditR")->text(), QString::number(colour & 0xFF));
        QCOMPARE(child<QLineEdit>(doc, "EditB")->text(), QString::number((colour >> 16) & 0xFF));
        QCOMPARE(palette(doc.get()), before);
        // Every selected cell and the current cell are framed, nothing else.
        auto expected = rectCells(selection.left(), selection.top(), selection.right(), selection.bottom());
        expected.insert(current);
        QCOMPARE(framedCells(doc.get()), expected);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void rubberBandDuringDrag() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        doc->ImagePalMouseDown(Qt::LeftButton, px(6), py(6));
        doc->ImagePalMouseMove(px(8), py(7));
        QCOMPARE(framedCells(doc.get()), rectCells(6, 6, 8, 7));
        doc->ImagePalMouseMove(px(4), py(6));  // the band shrinks across the anchor
        QCOMPARE(framedCells(doc.get()), rectCells(4, 6, 6, 6));
        // Moves without a press, and releases of other buttons, change nothing.
        doc->ImagePalMouseUp(Qt::RightButton, px(0), py(0));
        QVERIFY(doc->DraggingBlock());
        doc->ImagePalMouseUp(Qt::LeftButton, px(4), py(6));
        doc->ImagePalMouseMove(px(12), py(12));
        QCOMPARE(doc->SelectedBlock().x1, 6);
        QCOMPARE(framedCells(doc.get()), rectCells(4, 6, 6, 6));
    }

    // The opacity row and the transparent entry's button: each change is one step, the views and
    // the palette cell show the entry over the checkerboard, and the page names the indices.
    void opacityAndIndices() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        ZDocument& d = doc->Doc();
        select(doc.get(), 5, 2, 5, 2);  // entry 37
        QCOMPARE(child<QLabel>(doc.get(), "LabelIndex")->text(), QStringLiteral("#37"));
        doc->ImagePalMouseMove(px(3), py(10));
        QCOMPARE(child<QLabel>(doc.get(), "LabelHover")->text(), QStringLiteral("(#163)"));
        doc->ImagePalMouseMove(300, 5);
        QCOMPARE(child<QLabel>(doc.get(), "LabelHover")->text(), QString());

        const std::int32_t steps = d.UndoSteps();
        auto* field = child<QLineEdit>(doc.get(), "EditA");
        auto* bar = child<QScrollBar>(doc.get(), "ScrA");
        QCOMPARE(bar->value(), 255);
        field->setText(QStringLiteral("0"));
        doc->EditAExit();
        QCOMPARE(d.EntryAlpha(37), 0);
        QCOMPARE(d.UndoSteps(), steps + 1);
        // A fully transparent cell shows both greys of the checkerboard.
        const QImage& cells = doc->PaletteBitmap();
        QCOMPARE(cells.pixel(px(5) - 5, py(2) - 4), QRgb(0xFFCCCCCC));  // inside the frame
        QCOMPARE(cells.pixel(px(5) - 1, py(2) - 4), QRgb(0xFF999999));
        field->setText(QStringLiteral("300"));  // refused: the field shows the entry again
        doc->EditAExit();
        QCOMPARE(field->text(), QStringLiteral("0"));
        QCOMPARE(d.UndoSteps(), steps + 1);
        // A dragged thumb changes the entry once, when it is let go.
        bar->setSliderDown(true);
        bar->setValue(100);
        bar->setValue(128);
        QCOMPARE(d.EntryAlpha(37), 0);
        bar->setSliderDown(false);
        doc->ScrAReleased();
        QCOMPARE(d.EntryAlpha(37), 128);
        QCOMPARE(d.UndoSteps(), steps + 2);
        // Another entry made the transparent one in one click.
        select(doc.get(), 0, 0, 0, 0);
        QCOMPARE(bar->value(), 255);
        QVERIFY(d.SetEntryAlpha(37, 0));
        child<QToolButton>(doc.get(), "ButtonClear")->click();
        QCOMPARE(d.EntryAlpha(0), 0);
        QCOMPARE(d.EntryAlpha(37), 255);
        QCOMPARE(bar->value(), 0);
        std::string status;
        d.Undo(status);
        QCOMPARE(d.EntryAlpha(0), 255);
        QCOMPARE(d.EntryAlpha(37), 0);
        QCOMPARE(dialogs.unexpected, 0);
    }

    void selectColourFromOutside() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 1, 1, 2, 1);  // current cell (2, 1)
        doc->SelectColour(200);
        QCOMPARE(doc->CurrentCell().x(), 8);
        QCOMPARE(doc->CurrentCell().y(), 12);
        QCOMPARE(doc->CurrentColourIndex(), 200);
        QCOMPARE(doc->Doc().CurrentColour(), doc->GetEntryColour(200));
        QVERIFY(frameShown(doc.get(), 8, 12));
        QVERIFY(!frameShown(doc.get(), 2, 1));  // the old current cell is repainted
        QCOMPARE(blockRect(doc.get()), QRect(1, 1, 2, 1));
        // The channels show the new current entry, so moving one of them changes only that channel.
        const std::uint32_t c = doc->GetEntryColour(200);
        QCOMPARE(child<QLineEdit>(doc, "EditG")->text(), QString::number((c >> 8) & 0xFF));
        child<QScrollBar>(doc, "ScrR")->setValue(5);
        QCOMPARE(doc->GetEntryColour(200), (c & 0xFFFF00) | 5);
        doc->SelectColour(-1);
        doc->SelectColour(256);
        QCOMPARE(doc->CurrentColourIndex(), 200);
    }

    void channelFields() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        QCOMPARE(doc->Views().size(), std::size_t{1});
        TWEdit* view = doc->Views()[0];
        QVERIFY(view->isVisible());
        select(doc.get(), 4, 0, 4, 0);  // index 4: image pixel (3, 0)
        const std::uint32_t old = doc->GetEntryColour(4);

        child<QLineEdit>(doc, "EditG")->setText("128");
        doc->EditGExit();
        QCOMPARE(child<QScrollBar>(doc, "ScrG")->value(), 128);
        const std::uint32_t now = (old & 0xFF00FF) | 128 << 8;
        QCOMPARE(doc->GetEntryColour(4), now);
        QCOMPARE(doc->Doc().CurrentColour(), now);
        QCOMPARE(view->Surface().pixel(3, 0), displayToRgb(now));
        QVERIFY(frameShown(doc.get(), 4, 0));
        QCOMPARE(doc->PaletteBitmap().pixel(4 * 16 + 8, 7), displayToRgb(now));

        // Bad values put the bar's value back without a message.
        for (const QString& bad : {QStringLiteral("300"), QStringLiteral("-1"), QStringLiteral("red"),
                                   QStringLiteral("１２"), QString()}) {
            child<QLineEdit>(doc, "EditR")->setText(bad);
            doc->EditRExit();
            QCOMPARE(child<QLineEdit>(doc, "EditR")->text(),
                     QString::number(child<QScrollBar>(doc, "ScrR")->value()));
        }
        QCOMPARE(doc->GetEntryColour(4), now);
        QVERIFY(dialogs.prompts.empty());

        // A bar moved by the user writes the entry at once.
        child<QScrollBar>(doc, "ScrB")->setValue(3);
        QCOMPARE(child<QLineEdit>(doc, "EditB")->text(), QStringLiteral("3"));
        QCOMPARE(doc->GetEntryColour(4), (now & 0x00FFFF) | 3 << 16);
        QCOMPARE(view->Surface().pixel(3, 0), displayToRgb(doc->GetEntryColour(4)));
        // A colour edit takes no history step: undo goes back past it.
        std::string status;
        doc->Doc().Undo(status);
        QCOMPARE(status, std::string("これ以上の履歴はありません。"));
    }

    void colourDialog() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 2, 3, 2, 3);
        const auto before = palette(doc.get());
        dialogs.answerColour(false, 0);
        doc->ShapeMainMouseDown();
        QCOMPARE(palette(doc.get()), before);
        dialogs.answerColour(true, rgb(30, 20, 10));
        doc->ShapeMainMouseDown();
        QCOMPARE(doc->GetEntryColour(50), rgb(30, 20, 10));
        QCOMPARE(child<QLineEdit>(doc, "EditR")->text(), QStringLiteral("30"));
        QCOMPARE(child<QScrollBar>(doc, "ScrB")->value(), 10);
        QCOMPARE(child<BitmapView>(doc, "ShapeMain")->bitmap().pixel(28, 28), displayToRgb(rgb(30, 20, 10)));
        QCOMPARE(dialogs.prompts.size(), std::size_t{2});
        QCOMPARE(dialogs.unexpected, 0);
    }

    // The colour dialog of the current colour opens with the current entry's colour, whatever it
    // held before; the grid colours' fields open it with the colour it last held.
    void colourDialogStartsAtEntry() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        select(doc.get(), 2, 3, 2, 3);
        dialogs.answerColour(false, 0);
        doc->ShapeMainMouseDown();
        QCOMPARE(dialogs.prompts.back().kind, std::string("colour"));
        QCOMPARE(dialogs.prompts.back().colour, rgb(255 - 50, 151, 50));
        dialogs.answerColour(true, rgb(30, 20, 10));
        doc->ShapeMainMouseDown();
        select(doc.get(), 7, 0, 7, 0);
        dialogs.answerColour(false, 0);
        doc->ShapeMainMouseDown();
        QCOMPARE(dialogs.prompts.back().colour, rgb(255 - 7, 22, 7));
        // The entry chosen last is what the shared dialog held last.
        dialogs.answerColour(false, 0);
        doc->ColMGMouseDown();
        QCOMPARE(dialogs.prompts.back().colour, rgb(255 - 7, 22, 7));
        dialogs.answerColour(true, rgb(1, 2, 3));
        doc->ColSGMouseDown();
        dialogs.answerColour(false, 0);
        doc->ColMGMouseDown();
        QCOMPARE(dialogs.prompts.back().colour, rgb(1, 2, 3));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // The gradient of the selected block leaves the current colour and its displays as they were.
    void gradient_data() {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<std::uint32_t>("start");
        QTest::addColumn<std::uint32_t>("end");
        QTest::newRow("10 to 0 over 4") << QRect(0, 2, 4, 1) << rgb(10, 0, 0) << rgb(0, 0, 0);
        QTest::newRow("0 to 10 over 4") << QRect(3, 4, 4, 1) << rgb(0, 0, 0) << rgb(10, 0, 0);
        QTest::newRow("100 to 101 over 3") << QRect(5, 0, 3, 1) << rgb(100, 0, 0) << rgb(101, 0, 0);
        QTest::newRow("2 x 2 in reading order") << QRect(6, 6, 2, 2) << rgb(0, 0, 0) << rgb(30, 0, 0);
        QTest::newRow("whole palette") << QRect(0, 0, 16, 16) << rgb(0, 9, 200) << rgb(255, 9, 200);
    }

    void gradient() {
        QFETCH(QRect, selection);
        QFETCH(std::uint32_t, start);
        QFETCH(std::uint32_t, end);
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        doc->SetEntryColour(selection.top() * 16 + selection.left(), start);
        doc->SetEntryColour(selection.bottom() * 16 + selection.right(), end);
        select(doc.get(), selection.left(), selection.top(), selection.right(), selection.bottom());
        const std::uint32_t colour = doc->Doc().CurrentColour();
        doc->GradePalClick();
        QCOMPARE(doc->Doc().CurrentColour(), colour);  // the gradient leaves Colour as it was
    }

    void gradientGreyRamp() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        doc->SetEntryColour(32, rgb(0, 0, 0));
        doc->SetEntryColour(47, rgb(255, 255, 255));
        select(doc.get(), 0, 2, 15, 2);
        doc->GradePalClick();
        for (int k = 0; k < 16; ++k) QCOMPARE(doc->GetEntryColour(32 + k), rgb(17 * k, 17 * k, 17 * k));
        // The marks follow the selection; the current cell (15, 2) is one of them.
        QCOMPARE(framedCells(doc.get()), rectCells(0, 2, 15, 2));
    }

    // The palette page's menu writes and reads palette files of the three formats; a file that cannot
    // be read changes nothing and says so.
    void paletteFiles() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        const auto original = palette(doc.get());
        for (const char* name : {"p.gpl", "p.pal", "p.act"}) {
            const std::string path = m_dir.filePath(QString::fromLatin1(name)).toStdString();
            dialogs.answerFile(path);
            doc->SavePalClick();
            QVERIFY2(QFile::exists(QString::fromStdString(path)), name);
            for (int i = 0; i < 256; ++i) doc->SetEntryColour(i, rgb(1, 2, 3));
            doc->DrawAllCells();
            dialogs.answerFile(path);
            doc->LoadPalClick();
            QCOMPARE(palette(doc.get()), original);
            QCOMPARE(doc->Doc().CurrentColour(), original[0]);  // the current entry is 0
        }
        const auto boxes = [&dialogs] {
            std::vector<const testing_support::RecordedPrompt*> out;
            for (const auto& p : dialogs.prompts)
                if (p.kind == "message") out.push_back(&p);
            return out;
        };
        QCOMPARE(boxes().size(), std::size_t{0});
        QCOMPARE(dialogs.prompts[0].kind, std::string("save"));
        QCOMPARE(dialogs.prompts[0].defaultExt, std::string("gpl"));

        // Not a palette file: one box naming the file, nothing changed.
        const auto before = palette(doc.get());
        const QString junk = m_dir.filePath(QStringLiteral("junk.gpl"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is no palette\n");
        }
        dialogs.answer(platform::Answer::Ok);
        dialogs.answerFile(junk.toStdString());
        doc->LoadPalClick();
        QCOMPARE(palette(doc.get()), before);
        QCOMPARE(boxes().size(), std::size_t{1});
        QVERIFY(boxes()[0]->text.find(junk.toStdString()) != std::string::npos);
        QCOMPARE(boxes()[0]->caption, std::string("ZUBO -Palette-"));
        QCOMPARE(dialogs.unexpected, 0);
    }

    void copyAndPaste() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        doc->PopPalPopup();
        QVERIFY(!child<QAction>(doc, "PastePal")->isEnabled());
        QVERIFY(child<QAction>(doc, "CopyPal")->isEnabled() && child<QAction>(doc, "GradePal")->isEnabled());
        const auto original = palette(doc.get());

        select(doc.get(), 0, 0, 3, 0);
        doc->CopyPalClick();
        QVERIFY(doc->Doc().PaletteClipValid());
        QCOMPARE(palette(doc.get()), original);
        doc->PopPalPopup();
        QVERIFY(child<QAction>(doc, "PastePal")->isEnabled());

        // The copied entries change before the paste: the clipboard keeps the colours of the copy.
        doc->SetEntryColour(0, rgb(1, 2, 3));
        doc->SetEntryColour(1, rgb(4, 5, 6));
        const auto beforePaste = palette(doc.get());

        // Cut off at column 15: entries 94, 95 get the colours of 0 and 1; row 6 stays.
        doc->SelectColour(94);
        doc->PastePalClick();
        auto expected = beforePaste;
        expected[94] = original[0];
        expected[95] = original[1];
        QCOMPARE(palette(doc.get()), expected);
        QCOMPARE(doc->Doc().CurrentColour(), original[0]);  // a paste refreshes Colour
        QCOMPARE(child<BitmapView>(doc, "ShapeMain")->bitmap().pixel(28, 28), displayToRgb(original[0]));

        // Undo and redo of the paste.
        std::string status;
        doc->Doc().Undo(status);
        QCOMPARE(doc->PaletteBitmap().pixel(14 * 16 + 8, 5 * 13 + 7), displayToRgb(beforePaste[94]));
        // The swatch and the channel fields both show the current entry as restored.
        const auto showsEntry = [&](std::uint32_t colour) {
            QCOMPARE(doc->Doc().CurrentColour(), colour);
            QCOMPARE(child<BitmapView>(doc, "ShapeMain")->bitmap().pixel(28, 28), displayToRgb(colour));
            QCOMPARE(child<QLineEdit>(doc, "EditR")->text(), QString::number(colour & 0xFF));
            QCOMPARE(child<QLineEdit>(doc, "EditB")->text(), QString::number(colour >> 16 & 0xFF));
        };
        showsEntry(beforePaste[94]);
        doc->Doc().Redo(status);
        showsEntry(original[0]);

        QCOMPARE(dialogs.unexpected, 0);
    }

    void optionFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");  // the message shown, if any
        const QString refusedText = QStringLiteral("異常値なので基本値に修正します。");
        const QString capped = QStringLiteral("1 から 16384 までの値にしてください。16384 に修正します。");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");  // the Options member behind the field; split fields: -
        QTest::newRow("BG 256") << "EditBG"
                                << "256" << refusedText << "0" << 0;
        QTest::newRow("BG 255") << "EditBG"
                                << "255" << QString() << "255" << 255;
        QTest::newRow("BG -1") << "EditBG"
                               << "-1" << refusedText << "0" << 0;
        QTest::newRow("MX 0") << "EditMX"
                              << "0" << refusedText << "1" << 1;
        QTest::newRow("MX -3") << "EditMX"
                               << "-3" << refusedText << "1" << 1;
        QTest::newRow("MX word") << "EditMX"
                                 << "word" << refusedText << "1" << 1;
        QTest::newRow("MX blanks kept") << "EditMX"
                                        << " 4 " << QString() << " 4 " << 4;
        // No spacing is refused for its size: beyond the largest image it is brought down to it.
        QTest::newRow("MX beyond any image") << "EditMX"
                                             << "2000000" << capped << "16384" << 16384;
        QTest::newRow("SY beyond 32 bits") << "EditSY"
                                           << "99999999999" << capped << "16384" << 16384;
        QTest::newRow("SX at the cap") << "EditSX"
                                       << "16384" << QString() << "16384" << 16384;
        QTest::newRow("MY 3") << "EditMY"
                              << "3" << QString() << "3" << 3;
        QTest::newRow("SX full width") << "EditSX" << QStringLiteral("１６") << refusedText << "16" << 16;
        QTest::newRow("SX 0") << "EditSX"
                              << "0" << refusedText << "16" << 16;
        QTest::newRow("SY 1000") << "EditSY"
                                 << "1000" << QString() << "1000" << 1000;
        QTest::newRow("SPX 7") << "EditSPX"
                               << "7" << refusedText << "32" << -1;
        QTest::newRow("SPX 8") << "EditSPX"
                               << "8" << QString() << "8" << -1;
        QTest::newRow("SPY huge") << "EditSPY"
                                  << "99999999999" << refusedText << "32" << -1;
        QTest::newRow("SPY 4096") << "EditSPY"
                                  << "4096" << QString() << "4096" << -1;
    }

    void optionFields() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, box);
        const bool refused = !box.isEmpty();
        QFETCH(QString, shown);
        QFETCH(int, stored);
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        const EditOptions mainBefore = m_main->Options();
        struct Row {
            const char* name;
            QLineEdit* edit;
            void (TWPal::*exit)();
            const std::int32_t* member;
        };
        const EditOptions* o = doc->Options();
        const Row rows[] = {
            {"EditBG", child<QLineEdit>(doc, "EditBG"), &TWPal::EditBGExit, &o->BG_N},
            {"EditMX", child<QLineEdit>(doc, "EditMX"), &TWPal::EditMXExit, &o->MG_X},
            {"EditMY", child<QLineEdit>(doc, "EditMY"), &TWPal::EditMYExit, &o->MG_Y},
            {"EditSX", child<QLineEdit>(doc, "EditSX"), &TWPal::EditSXExit, &o->SG_X},
            {"EditSY", child<QLineEdit>(doc, "EditSY"), &TWPal::EditSYExit, &o->SG_Y},
            {"EditSPX", child<QLineEdit>(doc, "EditSPX"), &TWPal::EditSPXExit, nullptr},
            {"EditSPY", child<QLineEdit>(doc, "EditSPY"), &TWPal::EditSPYExit, nullptr},
        };
        const Row* row = nullptr;
        for (const Row& r : rows)
            if (field == QLatin1String(r.name)) row = &r;
        QVERIFY(row);
        if (refused) dialogs.answer(platform::Answer::Ok);
        row->edit->setText(text);
        (doc.get()->*row->exit)();
        QCOMPARE(row->edit->text(), shown);
        if (row->member) QCOMPARE(*row->member, stored);
        QCOMPARE(dialogs.prompts.size(), std::size_t{refused ? 1u : 0u});
        if (refused) {
            const auto& p = dialogs.prompts[0];
            QCOMPARE(QString::fromStdString(p.text), box);
            QCOMPARE(p.caption, std::string("ZUBO -Palette-"));
            QCOMPARE(p.icon, platform::Icon::Warning);
        }
        QCOMPARE(dialogs.unexpected, 0);
        if (field == "EditBG")  // ImageBack shows the background entry
            QCOMPARE(child<BitmapView>(doc, "ImageBack")->bitmap().pixel(28, 28),
                     displayToRgb(doc->GetEntryColour(stored)));
        if (field == "EditSPX") QCOMPARE(doc->SplitWidthText(), shown.toStdString());
        if (field == "EditSPY") QCOMPARE(doc->SplitHeightText(), shown.toStdString());
        // The main window's settings are not the document's.
        QCOMPARE(m_main->Options().MG_X, mainBefore.MG_X);
        QCOMPARE(m_main->Options().BG_N, mainBefore.BG_N);
    }

    void optionPageShowsTheDocument() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        QCOMPARE(child<QLineEdit>(doc, "EditFile")->text(), m_dir.filePath("pages.bmp"));
        QCOMPARE(child<QLineEdit>(doc, "EditSize")->text(), QStringLiteral("64 x 32"));
        QVERIFY(!child<QLineEdit>(doc, "EditFile")->isEnabled() &&
                child<QLineEdit>(doc, "EditFile")->isReadOnly());
        QCOMPARE(child<QLineEdit>(doc, "EditSPX")->text(), QStringLiteral("32"));
        QVERIFY(doc->CheckMoveChecked());
        child<QCheckBox>(doc, "CheckMove")->setChecked(false);
        QVERIFY(!doc->CheckMoveChecked());
        doc->ShowFileName("/elsewhere/b.bmp");
        QCOMPARE(child<QLineEdit>(doc, "EditFile")->text(), QStringLiteral("/elsewhere/b.bmp"));
        QCOMPARE(child<QLineEdit>(doc, "EditMX")->text(), QString::number(doc->Options()->MG_X));

        // A new grid colour belongs to this document only; cancelling changes nothing.
        const std::int32_t mainColour = m_main->Options().MG_C;
        dialogs.answerColour(true, rgb(1, 2, 3));
        doc->ColMGMouseDown();
        QCOMPARE(doc->Options()->MG_C, std::int32_t(rgb(1, 2, 3)));
        QCOMPARE(child<BitmapView>(doc, "ColMG")->bitmap().pixel(11, 11), displayToRgb(rgb(1, 2, 3)));
        QCOMPARE(m_main->Options().MG_C, mainColour);
        const std::int32_t sub = doc->Options()->SG_C;
        dialogs.answerColour(false, rgb(9, 9, 9));
        doc->ColSGMouseDown();
        QCOMPARE(doc->Options()->SG_C, sub);
        dialogs.answerColour(true, rgb(7, 8, 9));
        doc->ColSGMouseDown();
        QCOMPARE(doc->Options()->SG_C, std::int32_t(rgb(7, 8, 9)));
        QCOMPARE(dialogs.unexpected, 0);
    }

    // Leaving a field by moving the focus runs its check, also with the text unchanged.
    void focusLeavesField() {
        ScriptedDialogs dialogs;
        std::unique_ptr<TWPal> doc(makeDoc());
        doc->show();
        doc->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(doc.get()));
        auto* tabs = doc->findChild<QTabWidget*>("PagePal");
        tabs->setCurrentIndex(2);
        child<QLineEdit>(doc, "EditMX")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(child<QLineEdit>(doc, "EditMX")->hasFocus());
        child<QLineEdit>(doc, "EditMY")->setFocus(Qt::TabFocusReason);  // unchanged valid text: no box
        QVERIFY(dialogs.prompts.empty());
        child<QLineEdit>(doc, "EditMY")->setText("0");
        dialogs.answer(platform::Answer::Ok);
        child<QLineEdit>(doc, "EditSX")->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        QCOMPARE(child<QLineEdit>(doc, "EditMY")->text(), QStringLiteral("1"));
        QCOMPARE(doc->Options()->MG_Y, 1);
        QCOMPARE(dialogs.unexpected, 0);
    }
};

QTEST_MAIN(TestZubpalPages)
#include "test_zubpal_pages.moc"
