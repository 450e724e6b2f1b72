// SPDX-License-Identifier: GPL-3.0-or-later
// The edit window: view geometry, drawing, and mouse, key and menu input on a real document, with a
// recording tool loaded from a scratch program folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/keymap.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "platform/colour.h"
#include "plugin-host/contract/zbt.h"
#include "plugin-host/zplgtl.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/viewimage.h"

using testing_support::child;
using testing_support::entryPixel;
using testing_support::makeImage;
using testing_support::original;
using testing_support::ScriptedDialogs;

namespace {

// The view area the mouse acts on.
QWidget* imageEdit(TWEdit* v) { return child<QWidget>(v, "ImageEdit"); }

// What the recording tool keeps in its private block (tests/app/edit_recorder.c).
struct RecorderCall {
    std::int32_t kind, x, y;
};
struct RecorderLog {
    std::int32_t count;
    RecorderCall calls[256];
};

std::uint32_t at(const QImage& surface, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y))[x];
}

// The view pixel's colour matches the image cell under it.
bool showsCell(TWEdit* v, int vx, int vy) {
    const ZImage* img = v->Image();
    const int cx = editview::cellAt(vx, v->ScrollPosX(), v->Scale());
    const int cy = editview::cellAt(vy, v->ScrollPosY(), v->Scale());
    return at(v->Surface(), vx, vy) == entryPixel(img->Bits[cy * img->Width + cx]);
}

QString calls(const RecorderLog* log) {
    QStringList out;
    for (int i = 0; log && i < log->count; ++i) {
        const RecorderCall& c = log->calls[i];
        out << QStringLiteral("%1(%2,%3)").arg(QString("DnDgUpDl").mid(c.kind * 2, 2)).arg(c.x).arg(c.y);
    }
    return out.join(' ');
}

constexpr std::uint16_t kSpace = 32, kRight = 39;

// The texts of a menu's items, "-" for a separator.
QStringList itemTexts(const QMenu* menu) {
    QStringList items;
    for (const QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

// Puts the key table back as it was when the test began, whatever the test bound.
class KeepKeys {
public:
    explicit KeepKeys(ZKeychg* keys) : m_keys(keys), m_saved(keys->Bindings()) {}
    ~KeepKeys() {
        m_keys->ClearKeys();
        for (const KeyBinding& b : m_saved) m_keys->Bind(b.action, b.modifiers, b.key);
    }
    KeepKeys(const KeepKeys&) = delete;
    KeepKeys& operator=(const KeepKeys&) = delete;

private:
    ZKeychg* m_keys;
    std::vector<KeyBinding> m_saved;
};

// A mouse movement with no button held (the test library would only move the system cursor).
void hover(TWEdit* v, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(imageEdit(v)->mapToGlobal(p)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(imageEdit(v), &e);
}

}  // namespace

class TestZubedit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;  // any box a test did not ask for is counted
    std::unique_ptr<TWMain> m_main;
    std::vector<TWPal*> m_docs;

    std::string path(const QString& name) const { return m_dir.filePath(name).toStdString(); }

    // A listed document of w x h cells (ten undo steps) and its first edit window, sized and active.
    TWEdit* open(int w, int h, QSize size = QSize(300, 300)) {
        m_main->AddDocument(path(QStringLiteral("sub/e%1.bmp").arg(m_docs.size())),
                            makeImage(m_main.get(), w, h));
        TWPal* doc = m_main->DocumentList().back().window;
        m_docs.push_back(doc);
        TWEdit* v = doc->Views()[0];
        v->resize(size);
        QCoreApplication::processEvents();
        v->layout()->activate();
        v->FormActivate();
        return v;
    }

    TWPal* doc(TWEdit* v) { return static_cast<TWPal*>(v->Host()); }

    RecorderLog* log(TWEdit* v) {
        ToolContext* c = doc(v)->ToolCallContext();
        return c && c->Private ? static_cast<RecorderLog*>(*c->Private) : nullptr;
    }
    void clearLog(TWEdit* v) {
        doc(v)->CallTool(ZDocument::kDialog);  // makes sure the slot is set
        log(v)->count = 0;
    }

    static void setScale(TWEdit* v, int index) {
        child<QComboBox>(v, "ComboScale")->setCurrentIndex(index);
        v->ComboScaleChange();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString tool = QDir(QStringLiteral(ZUBO_EDIT_TOOLS)).filePath(QStringLiteral("recorder.zbt"));
        QVERIFY(QFile::copy(tool, m_dir.filePath(QStringLiteral("recorder.zbt"))));
        // Ten undo steps for every document.
        QFile ini(m_dir.filePath(QStringLiteral("zubo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[EDIT]\r\nBG_N=7\r\nUNDO=10\r\n");
        ini.close();
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(path(QStringLiteral("zubo")));
        QCOMPARE(m_main->ToolHost()->Count(), 1);
        QCOMPARE(m_main->Options().UNDO, 10);

        ZKeychg* k = m_main->Keys();
        k->Bind(ActCursorUp, 0, 38);
        k->Bind(ActCursorDown, 0, 40);
        k->Bind(ActCursorLeft, 0, 37);
        k->Bind(ActCursorRight, 0, kRight);
        k->Bind(ActPickColour, 0, 'P');
        k->Bind(ActZoomIn, 0, 'I');
        k->Bind(ActZoomOut, 0, 'O');
        k->Bind(ActMainGrid, 0, 'M');
        k->Bind(ActSubGrid, 0, 'N');
        k->Bind(ActUndo, kModCtrl, 'Z');
        k->Bind(ActRedo, kModCtrl, 'Y');
        k->Bind(ActViewUp, 0, 'W');
        k->Bind(ActViewDown, 0, 'S');
        k->Bind(ActViewLeft, 0, 'A');
        k->Bind(ActViewRight, 0, 'D');
        k->Bind(ActToolUse, 0, kSpace);
        k->Bind(ActToolUse, kModCtrl, 'T');
        k->Bind(ActToolDialog, 0, 112);
        k->Bind(ActToolB, 0, '2');
    }

    void cleanupTestCase() {
        m_main.reset();
        QCOMPARE(m_quiet->unexpected, 0);
        m_quiet.reset();
    }

    // --- geometry, without a window ---

    void cellMapping_data() {
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("cell");
        QTest::newRow("first pixel of cell 3 at x8") << 24 << 0 << 8 << 3;
        QTest::newRow("last pixel of cell 3 at x8") << 31 << 0 << 8 << 3;
        QTest::newRow("scrolled") << 5 << 100 << 2 << 52;
        QTest::newRow("just left of the image") << -1 << 0 << 8 << 0;
        QTest::newRow("-s + 1 still column 0") << -7 << 0 << 8 << 0;
        QTest::newRow("-s is column -1") << -8 << 0 << 8 << -1;
        QTest::newRow("-2s is column -2") << -16 << 0 << 8 << -2;
    }
    void cellMapping() {
        QFETCH(int, v);
        QFETCH(int, scroll);
        QFETCH(int, s);
        QFETCH(int, cell);
        QCOMPARE(editview::cellAt(v, scroll, s), cell);
    }

    void layout() {
        editview::AreaGeometry area{200, 150, 202, 152, 16, 16};
        // 16 x 16 at x32: the range ends where the image's right edge meets the visible part's.
        editview::Layout big = editview::layoutView(16, 16, 32, area);
        QCOMPARE(big.scrollMaxX, 512 - (200 - 16));
        QCOMPARE(big.scrollMaxY, 512 - (150 - 16));
        QCOMPARE(big.surfaceWidth, 202 - 16);
        QCOMPARE(big.surfaceHeight, 152 - 16);
        QCOMPARE(big.pageX, 161);
        QCOMPARE(big.pageY, 121);
        // Smaller than the view: no range, a surface as large as the magnified image.
        editview::Layout small = editview::layoutView(16, 8, 4, area);
        QCOMPARE(small.scrollMaxX, 0);
        QCOMPARE(small.scrollMaxY, 0);
        QCOMPARE(small.surfaceWidth, 64);
        QCOMPARE(small.surfaceHeight, 32);
        // A view area squeezed below its scroll bars.
        editview::Layout none = editview::layoutView(16, 8, 4, editview::AreaGeometry{4, 4, 6, 6, 16, 16});
        QCOMPARE(none.surfaceWidth, 0);
        QCOMPARE(none.scrollMaxX, 64);
    }

    void clampRect_data() {
        QTest::addColumn<QRect>("in");  // x0, y0 in x, y; x1, y1 in width, height
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QRect>("out");
        QTest::newRow("one cell") << QRect(3, 4, 4, 5) << true << QRect(3, 4, 4, 5);
        QTest::newRow("corners reversed") << QRect(6, 5, 2, 1) << true << QRect(2, 1, 6, 5);
        QTest::newRow("partly left and above") << QRect(-3, -2, 2, 3) << true << QRect(0, 0, 2, 3);
        QTest::newRow("past the far edges") << QRect(8, 5, 40, 40) << true << QRect(8, 5, 10, 7);
        QTest::newRow("entirely right") << QRect(10, 0, 14, 3) << false << QRect();
        QTest::newRow("entirely below") << QRect(0, 7, 3, 9) << false << QRect();
        QTest::newRow("empty") << QRect(4, 4, 4, 6) << false << QRect();
    }
    void clampRect() {
        QFETCH(QRect, in);
        QFETCH(bool, drawn);
        QFETCH(QRect, out);
        CellRect r{in.x(), in.y(), in.width(), in.height()}, c;
        QCOMPARE(editview::clampToImage(r, 10, 7, c), drawn);
        if (drawn) QCOMPARE(QRect(c.x0, c.y0, c.x1, c.y1), out);
    }

    void wholeViewBlit() {
        const editview::Blit b = editview::wholeViewBlit(100, 37, 8, 190, 61);
        QCOMPARE(b.sx, 12);
        QCOMPARE(b.sy, 4);
        QCOMPARE(b.dx, -4);
        QCOMPARE(b.dy, -5);
        QCOMPARE(b.w, 190 / 8 + 2);
        QCOMPARE(b.h, 61 / 8 + 2);
    }

    void gridRuns() {
        auto lines = [](const editview::GridRun& r) {
            QList<qint64> out;
            for (qint64 x = r.first; r.step > 0 && x < r.end; x += r.step) out << x;
            return out;
        };
        // Pitch 16 at x2: the view columns 31, 63, 95, ... less the scroll position.
        QCOMPARE(lines(editview::gridWhole(0, 2, 16, 100)), (QList<qint64>{-1, 31, 63, 95}));
        QCOMPARE(lines(editview::gridWhole(10, 2, 16, 100)), (QList<qint64>{-11, 21, 53, 85}));
        // Cells 3 .. 6 at x2 (magnified 6 .. 13), pitch 4: from the line before 0 (magnified -1) to the
        // one at magnified 7, less the scroll 5.
        QCOMPARE(lines(editview::gridCells(3, 7, 5, 2, 4)), (QList<qint64>{-6, 2}));
        // A refused pitch draws nothing rather than dividing by zero.
        QCOMPARE(editview::gridWhole(0, 2, 0, 100).step, qint64(0));
        QCOMPARE(editview::gridCells(0, 4, 0, 2, -3).step, qint64(0));
    }

    void cursorEdgeFlags_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("flags");
        // x8 on a 64 x 48 surface.
        QTest::newRow("top-left cell") << 0 << 0 << (1 | 2);
        QTest::newRow("second cell is inside") << 8 << 8 << 0;
        QTest::newRow("partly visible on the left") << -3 << 20 << 1;
        QTest::newRow("last full column") << 56 << 20 << 4;
        QTest::newRow("one before the last") << 48 << 32 << 0;
        QTest::newRow("bottom-right") << 57 << 41 << (4 | 8);
    }
    void cursorEdgeFlags() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, flags);
        QCOMPARE(editview::cursorFlags(left, top, 8, 64, 48), flags);
    }

    void focusOutline() {
        QImage surface(12, 9, QImage::Format_RGB32);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) surface.setPixel(x, y, qRgb(x * 20, y * 25, 77));
        const QImage before = surface.copy();
        QCOMPARE(editview::invertFocusRect(surface, 2, 1, 9, 7), QRect(2, 1, 7, 6));
        int changed = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                if (surface.pixel(x, y) == before.pixel(x, y)) continue;
                ++changed;
                QVERIFY2(x == 2 || x == 8 || y == 1 || y == 6, "outside the outline");
                QCOMPARE(surface.pixel(x, y), before.pixel(x, y) ^ 0x00FFFFFFu);
            }
        QVERIFY(changed > 6);
        QVERIFY(surface.pixel(2, 1) != before.pixel(2, 1));  // the dots start at the corner
        editview::invertFocusRect(surface, 2, 1, 9, 7);
        QCOMPARE(surface, before);
        // Empty (a cursor at x1) draws nothing; 1 x 1 (a cursor at x2) one pixel; clipped ones restore.
        QVERIFY(editview::invertFocusRect(surface, 4, 4, 4, 5).isEmpty());
        QCOMPARE(surface, before);
        editview::invertFocusRect(surface, 4, 4, 5, 5);
        QCOMPARE(surface.pixel(4, 4), before.pixel(4, 4) ^ 0x00FFFFFFu);
        editview::invertFocusRect(surface, 4, 4, 5, 5);
        editview::invertFocusRect(surface, -5, -3, 20, 4);
        editview::invertFocusRect(surface, -5, -3, 20, 4);
        QCOMPARE(surface, before);
    }

    void keyTranslation_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("vk");
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 37;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 38;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 39;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 40;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << 32;
        QTest::newRow("BackSpace") << int(Qt::Key_Backspace) << 0 << 8;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
        QTest::newRow("Shift+TAB") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 9;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 27;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << 45;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 46;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 36;
        QTest::newRow("End") << int(Qt::Key_End) << 0 << 35;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << 34;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << 33;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << 90;
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 65;
        QTest::newRow("0") << int(Qt::Key_0) << 0 << 48;
        QTest::newRow("9") << int(Qt::Key_9) << 0 << 57;
        QTest::newRow("Shift+1 arrives as !") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 49;
        QTest::newRow("Shift+0 arrives as )") << int(Qt::Key_ParenRight) << int(Qt::ShiftModifier) << 48;
        QTest::newRow("keypad 1 is not digit 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << 97;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 112;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << 123;
        QTest::newRow("F24") << int(Qt::Key_F24) << 0 << 135;
        QTest::newRow("no code") << int(Qt::Key_Eacute) << 0 << 0;
    }
    void keyTranslation() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(int, vk);
        QCOMPARE(int(keymap::virtualKey(qtKey, Qt::KeyboardModifiers(modifiers))), vk);
    }

    // With the physical key known, a key is what it types alone in the layout in force, whatever
    // symbol Shift makes of it.
    void keyTranslationByLayout_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("plain");
        QTest::addColumn<uint>("shifted");
        QTest::addColumn<int>("vk");
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("jp Shift+8 types (")
            << int(Qt::Key_ParenLeft) << shift << uint('8') << uint('(') << int('8');
        QTest::newRow("jp Shift+2 types \"")
            << int(Qt::Key_QuoteDbl) << shift << uint('2') << uint('"') << int('2');
        QTest::newRow("jp Shift+7 types '")
            << int(Qt::Key_Apostrophe) << shift << uint('7') << uint('\'') << int('7');
        QTest::newRow("jp @ key is no digit") << int(Qt::Key_At) << 0 << uint('@') << uint('`') << 0;
        QTest::newRow("us Shift+8 types *")
            << int(Qt::Key_Asterisk) << shift << uint('8') << uint('*') << int('8');
        QTest::newRow("us Shift+9 types (")
            << int(Qt::Key_ParenLeft) << shift << uint('9') << uint('(') << int('9');
        QTest::newRow("de Shift+0 types =")
            << int(Qt::Key_Equal) << shift << uint('0') << uint('=') << int('0');
        QTest::newRow("de z key") << int(Qt::Key_Z) << 0 << uint('z') << uint('Z') << int('Z');
        QTest::newRow("de sharp s is no key") << int(Qt::Key_ssharp) << 0 << uint(0xDF) << uint('?') << 0;
        QTest::newRow("fr digit row plain")
            << int(Qt::Key_Ampersand) << 0 << uint('&') << uint('1') << int('1');
        QTest::newRow("fr Shift+2") << int(Qt::Key_2) << shift << uint(0xE9) << uint('2') << int('2');
        QTest::newRow("fr a key") << int(Qt::Key_Q) << 0 << uint('q') << uint('Q') << int('Q');
        QTest::newRow("Ctrl+Shift+a")
            << int(Qt::Key_A) << int(Qt::ControlModifier) + shift << uint('a') << uint('A') << int('A');
        QTest::newRow("space by the toolkit") << int(Qt::Key_Space) << 0 << uint(' ') << uint(' ') << 32;
        QTest::newRow("Return by the toolkit") << int(Qt::Key_Return) << 0 << uint('\r') << uint('\r') << 13;
        QTest::newRow("keypad digit")
            << int(Qt::Key_3) << int(Qt::KeypadModifier) << uint(0) << uint('3') << 99;
        QTest::newRow("keypad 3 with Num Lock")
            << int(Qt::Key_3) << int(Qt::KeypadModifier) << uint('3') << uint('3') << 99;
    }
    void keyTranslationByLayout() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(uint, plain);
        QFETCH(uint, shifted);
        QFETCH(int, vk);
        const platform::KeyLevels levels{char32_t(plain), char32_t(shifted)};
        QCOMPARE(int(keymap::virtualKey(qtKey, Qt::KeyboardModifiers(modifiers), levels)), vk);
    }

    void everyBindableKeyTranslates() {
        // Each of the 75 keys of the key list has a toolkit key that reaches its code.
        std::set<int> reached;
        for (int k = Qt::Key_Space; k <= Qt::Key_Z; ++k) reached.insert(keymap::virtualKey(k, {}));
        for (int k = Qt::Key_Escape; k <= Qt::Key_F35; ++k) reached.insert(keymap::virtualKey(k, {}));
        for (int row = 0; row < KEYMAX; ++row)
            QVERIFY2(reached.count(KeyNameTable[row].code), KeyNameTable[row].name);
    }

    void modifierCodes() {
        QCOMPARE(int(keymap::modifierCode(Qt::NoModifier)), 0);
        QCOMPARE(int(keymap::modifierCode(Qt::ShiftModifier)), 1);
        QCOMPARE(int(keymap::modifierCode(Qt::ControlModifier | Qt::AltModifier)), 6);
        QCOMPARE(int(keymap::modifierCode(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                          Qt::KeypadModifier | Qt::MetaModifier)),
                 7);
    }

    // --- the window ---

    void creation() {
        TWEdit* v = open(20, 10);
        QCOMPARE(v->windowTitle().toStdString(), doc(v)->FileName());
        QVERIFY(v->isWindow());
        QCOMPARE(v->StatusText(0), QStringLiteral("e%1.bmp").arg(m_docs.size() - 1));
        QCOMPARE(v->StatusText(1), QStringLiteral("座標"));
        QCOMPARE(child<QComboBox>(v, "ComboScale")->count(), 6);
        QCOMPARE(child<QComboBox>(v, "ComboScale")->itemText(0), QStringLiteral("x1"));
        QCOMPARE(child<QComboBox>(v, "ComboScale")->itemText(5), QStringLiteral("x32"));
        QCOMPARE(child<QComboBox>(v, "ComboScale")->currentText(), QStringLiteral("x1"));
        QVERIFY(!child<QToolButton>(v, "ButtonMG")->isChecked());
        QVERIFY(!child<QToolButton>(v, "ButtonSG")->isChecked());
        QCOMPARE(v->Scale(), 1);
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(v->CursorX(), 0);
        QCOMPARE(v->Selection().x1, 0);
        QStringList items;
        for (QAction* a : child<QMenu>(v, "PopEdit")->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items,
                 (QStringList{"アンドゥ", "リドゥ", "-", "上書きセーブ", "分割上書きセーブ", "-", "閉じる"}));
        // The colour display: current colour left, background entry BG_N (7) right.
        const QImage& col = v->ColourImage();
        QCOMPARE(col.size(), QSize(43, 17));
        QCOMPARE(col.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(col.pixel(10, 8), QRgb(entryPixel(0)));
        QCOMPARE(col.pixel(32, 8), QRgb(entryPixel(7)));
        // A background number from a hand-edited settings file shows the nearest entry, never a crash.
        doc(v)->Doc().SetOption(&EditOptions::BG_N, 300);
        QCOMPARE(v->ColourImage().pixel(32, 8), QRgb(entryPixel(255)));
        doc(v)->Doc().SetOption(&EditOptions::BG_N, 7);
        // Smaller than the view: no scrolling, the surface is the image, every pixel shown.
        QCOMPARE(v->ScrollMax().x(), 0);
        QCOMPARE(v->ScrollMax().y(), 0);
        QCOMPARE(v->Surface().size(), QSize(20, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) QVERIFY(showsCell(v, x, y));
        // The close box and "閉じる" only hide the window; the document keeps it.
        v->close();
        QVERIFY(!v->isVisible());
        // The document's redraws skip it while hidden; shown again it shows the current image.
        doc(v)->CurrentImage()->Bits[2 * 20 + 2] = 200;
        doc(v)->Doc().NotifyImageChanged(nullptr);
        doc(v)->ButtonEditClick();
        QVERIFY(v->isVisible());
        QCOMPARE(at(v->Surface(), 2, 2), entryPixel(200));
        child<QAction>(v, "PHide")->trigger();
        QVERIFY(!v->isVisible());
        QCOMPARE(doc(v)->Views().size(), std::size_t{1});
    }

    void activation() {
        TWEdit* v = open(8, 8);
        TWPal* d = doc(v);
        d->ButtonEditClick();
        TWEdit* second = d->Views()[1];
        second->FormActivate();
        QVERIFY(second->IsActive());
        QVERIFY(!v->IsActive());
        QCOMPARE(m_main->ActiveDocument(), d);
        v->FormActivate();
        QVERIFY(v->IsActive() && !second->IsActive());
    }

    void scrollRangeAtX32() {
        TWEdit* v = open(16, 16, QSize(300, 260));
        setScale(v, 5);
        QCOMPARE(v->Scale(), 32);
        const int visibleW =
            child<QFrame>(v, "AreaEdit")->contentsRect().width() - child<QScrollBar>(v, "ScrY")->width();
        const int visibleH = child<QScrollBar>(v, "ScrY")->height();
        QCOMPARE(v->ScrollMax().x(), 512 - visibleW);
        QCOMPARE(v->ScrollMax().y(), 512 - visibleH);
        QCOMPARE(child<QScrollBar>(v, "ScrX")->maximum(), v->ScrollMax().x());
        QCOMPARE(child<QScrollBar>(v, "ScrY")->maximum(), v->ScrollMax().y());
        child<QScrollBar>(v, "ScrX")->setValue(v->ScrollMax().x());
        child<QScrollBar>(v, "ScrY")->setValue(v->ScrollMax().y());
        // The image's last pixel column and row sit on the last visible ones.
        QCOMPARE(editview::cellAt(visibleW - 1, v->ScrollPosX(), 32), 15);
        QCOMPARE(editview::cellAt(visibleW, v->ScrollPosX(), 32), 16);
        QCOMPARE(editview::cellAt(visibleH - 1, v->ScrollPosY(), 32), 15);
        QVERIFY(showsCell(v, visibleW - 1, visibleH - 20));
        QVERIFY(showsCell(v, 3, 3));
        // Back at x8 the whole image fits: the positions come back to 0.
        setScale(v, 3);
        QCOMPARE(v->ScrollMax().x(), 0);
        QCOMPARE(v->ScrollPosX(), 0);
        QCOMPARE(v->Surface().size(), QSize(128, 128));
    }

    void zoomKeepsScrollPosition() {
        TWEdit* v = open(400, 300);
        child<QScrollBar>(v, "ScrX")->setValue(100);
        setScale(v, 1);
        QCOMPARE(v->ScrollPosX(), 100);
        QVERIFY(showsCell(v, 10, 10));
        QCOMPARE(editview::cellAt(0, v->ScrollPosX(), 2), 50);
    }

    void plainClickStrokes() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        clearLog(v);
        // Cell (3, 4) at x8 covers view pixels 24..31 by 32..39.
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(29, 38));
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(3,4) Up(3,4)"));
        QCOMPARE(v->Mode(), TWEdit::Idle);
        // The tool painted the cell with colour 0 and refreshed it: the view shows it at once.
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);
        QCOMPARE(at(v->Surface(), 27, 35), entryPixel(0));
        // One history step.
        v->PUndoClick();
        QCOMPARE(v->StatusText(0), QStringLiteral("アンドゥ"));
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), original(3, 4));
        QVERIFY(showsCell(v, 27, 35));
        v->PUndoClick();
        QCOMPARE(v->StatusText(0), QStringLiteral("これ以上の履歴はありません。"));
        v->PRedoClick();
        QCOMPARE(v->StatusText(0), QStringLiteral("リドゥ"));
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);
    }

    void dragOutsideTheImage() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        clearLog(v);
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
        QCOMPARE(v->Mode(), TWEdit::Stroke);
        for (int x : {-1, -7, -8, -15, -16}) QTest::mouseMove(imageEdit(v), QPoint(x, 10));
        QCOMPARE(v->StatusText(1), QStringLiteral("-2,1"));
        // Released below the image: the cursor keeps a row past the last one.
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(5, 200));
        QCOMPARE(calls(log(v)),
                 QStringLiteral("Dn(0,1) Dg(0,1) Dg(0,1) Dg(-1,1) Dg(-1,1) Dg(-2,1) Up(0,25)"));
        QCOMPARE(v->CursorY(), 25);
        QCOMPARE(v->Mode(), TWEdit::Idle);
        // Moving without a button moves the cursor the tools and the keys use.
        hover(v, QPoint(50, 60));
        QCOMPARE(v->CursorX(), 6);
        QCOMPARE(v->CursorY(), 7);
        QCOMPARE(v->StatusText(1), cellText(v, 6, 7));
        QCOMPARE(log(v)->count, 7);
    }

    void shiftSelection() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        clearLog(v);
        const QImage before = v->Surface().copy();
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(44, 52));
        QCOMPARE(v->Mode(), TWEdit::Select);
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(44, 52));
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(QRect(v->Selection().x0, v->Selection().y0, v->Selection().x1, v->Selection().y1),
                 QRect(5, 6, 5, 6));
        QVERIFY(v->SelectionOutline().isEmpty());
        QCOMPARE(log(v)->count, 0);
        // Dragged up and to the left: kept as dragged, the outline encloses cells 2..4 by 3..5.
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(44, 52));
        QTest::mouseMove(imageEdit(v), QPoint(30, 40));
        QTest::mouseMove(imageEdit(v), QPoint(20, 30));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 30));
        QCOMPARE(QRect(v->Selection().x0, v->Selection().y0, v->Selection().x1, v->Selection().y1),
                 QRect(5, 6, 2, 3));
        QCOMPARE(v->SelectionOutline(), QRect(16, 24, 24, 24));
        QCOMPARE(log(v)->count, 0);
        // A new Shift press takes the old outline away; the image under it was never redrawn.
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(90, 90));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(90, 90));
        QVERIFY(v->SelectionOutline().isEmpty());
        const QRect cursor = v->CursorOutline();
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (!cursor.contains(x, y) && !QRect(0, 0, 8, 8).contains(x, y))
                    QCOMPARE(at(v->Surface(), x, y), at(before, x, y));
    }

    // At x8 with both grids on, the selection outline stands out from the grids and from the image:
    // every pixel of it differs from what lies under it and from both grid colours, in two tones.
    void selectionOutlineOverGrids() {
        TWEdit* v = open(16, 16);
        ZDocument& d = doc(v)->Doc();
        d.SetOption(&EditOptions::MG_X, 1);
        d.SetOption(&EditOptions::MG_Y, 1);
        d.SetOption(&EditOptions::MG_C, 0x0000FF);  // red
        d.SetOption(&EditOptions::SG_X, 4);
        d.SetOption(&EditOptions::SG_Y, 4);
        d.SetOption(&EditOptions::SG_C, 0xFFFFFF);  // white: one of the outline's usual tones
        setScale(v, 3);
        child<QToolButton>(v, "ButtonMG")->setChecked(true);
        child<QToolButton>(v, "ButtonSG")->setChecked(true);
        v->ButtonMGClick();
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 28));
        QTest::mouseMove(imageEdit(v), QPoint(50, 40));
        QTest::mouseMove(imageEdit(v), QPoint(75, 60));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(75, 60));
        QCOMPARE(QRect(v->Selection().x0, v->Selection().y0, v->Selection().x1, v->Selection().y1),
                 QRect(2, 3, 9, 7));
        hover(v, QPoint(120, 120));  // the cursor away from the outline
        v->Redraw(nullptr, false);
        const QImage under = v->Surface().copy();
        v->Redraw(nullptr, true);
        const QImage shown = v->Surface().copy();
        // The outline runs along the cells' top-left corners: view columns 16 and 71, rows 24 and 55;
        // its right and bottom edges lie on main-grid lines.
        const QRect border(16, 24, 56, 32);
        QCOMPARE(v->SelectionOutline(), border);
        QCOMPARE(at(under, border.right(), 30), 0xFFFF0000u);
        std::set<std::uint32_t> tones;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const bool onBorder = border.contains(x, y) && (x == border.left() || x == border.right() ||
                                                                y == border.top() || y == border.bottom());
                if (!onBorder) {
                    QCOMPARE(at(shown, x, y), at(under, x, y));
                    continue;
                }
                const std::uint32_t p = at(shown, x, y);
                QVERIFY2(p != at(under, x, y),
                         qPrintable(QStringLiteral("(%1,%2) as under it").arg(x).arg(y)));
                QVERIFY2(p != 0xFFFF0000u && p != 0xFFFFFFFFu,
                         qPrintable(QStringLiteral("(%1,%2) a grid colour").arg(x).arg(y)));
                tones.insert(p);
            }
        QCOMPARE(tones.size(), std::size_t{2});
        // The cursor passing over the outline leaves both as a fresh redraw shows them.
        for (QPoint p : {QPoint(72, 40), QPoint(60, 56), QPoint(16, 24), QPoint(20, 40), QPoint(120, 120)})
            hover(v, p);
        QCOMPARE(v->Surface(), shown);
        // Taken away, the outline leaves what lay under it.
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 120));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 120));
        QCOMPARE(v->Surface(), under);
    }

    void ctrlPan() {
        TWEdit* v = open(16, 16);
        setScale(v, 5);
        QVERIFY(v->ScrollMax().x() > 30 && v->ScrollMax().y() > 0);
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::ControlModifier, QPoint(100, 50));
        QCOMPARE(v->Mode(), TWEdit::Pan);
        QTest::mouseMove(imageEdit(v), QPoint(70, 50));
        QCOMPARE(v->ScrollPosX(), 30);
        QCOMPARE(v->ScrollPosY(), 0);
        QVERIFY(showsCell(v, 5, 100));
        QTest::mouseMove(imageEdit(v), QPoint(-5000, -5000));
        QCOMPARE(v->ScrollPosX(), v->ScrollMax().x());
        QCOMPARE(v->ScrollPosY(), v->ScrollMax().y());
        QTest::mouseMove(imageEdit(v), QPoint(300, 80));
        QCOMPARE(v->ScrollPosX(), 0);
        QCOMPARE(v->ScrollPosY(), 0);
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::ControlModifier, QPoint(300, 80));
        QCOMPARE(v->Mode(), TWEdit::Idle);
    }

    void altZoom() {
        TWEdit* v = open(16, 16);
        setScale(v, 5);
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
        QCOMPARE(v->Scale(), 32);
        QTest::mouseClick(imageEdit(v), Qt::RightButton, Qt::AltModifier, QPoint(5, 5));
        QCOMPARE(v->Scale(), 16);
        QCOMPARE(child<QComboBox>(v, "ComboScale")->currentText(), QStringLiteral("x16"));
        setScale(v, 0);
        QTest::mouseClick(imageEdit(v), Qt::RightButton, Qt::AltModifier, QPoint(5, 5));
        QCOMPARE(v->Scale(), 1);
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
        QCOMPARE(v->Scale(), 2);
        QCOMPARE(v->Surface().size(), QSize(32, 32));
        // The zoom keys do the same.
        QTest::keyClick(v, Qt::Key_I);
        QCOMPARE(v->Scale(), 4);
        QTest::keyClick(v, Qt::Key_O);
        QTest::keyClick(v, Qt::Key_O);
        QTest::keyClick(v, Qt::Key_O);
        QCOMPARE(v->Scale(), 1);
    }

    // The wheel scrolls (Shift: across), Ctrl+wheel zooms one step a notch about the pointer.
    void wheel() {
        TWEdit* v = open(16, 16);
        setScale(v, 5);
        QVERIFY(v->ScrollMax().x() > 0 && v->ScrollMax().y() > 0);
        const auto turn = [&v](int angle, Qt::KeyboardModifiers modifiers, QPoint at = QPoint(40, 40)) {
            QWheelEvent e(at, imageEdit(v)->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(imageEdit(v), &e);
        };
        turn(-120, Qt::NoModifier);  // towards the user: down the image
        const int down = v->ScrollPosY();
        QVERIFY(down > 0);
        QCOMPARE(v->ScrollPosX(), 0);
        turn(-60, Qt::NoModifier);  // half a notch waits for the other half
        QCOMPARE(v->ScrollPosY(), down);
        turn(-60, Qt::NoModifier);
        QVERIFY(v->ScrollPosY() > down);
        turn(120 * 50, Qt::NoModifier);
        QCOMPARE(v->ScrollPosY(), 0);
        turn(-120, Qt::ShiftModifier);
        QVERIFY(v->ScrollPosX() > 0);
        QCOMPARE(v->ScrollPosY(), 0);
        QVERIFY(showsCell(v, 40, 40));

        // Zoom about the pointer: the cell under it stays under it.
        v = open(64, 64);
        setScale(v, 3);
        turn(-120, Qt::NoModifier);
        turn(-120, Qt::ShiftModifier);
        const QPoint at(50, 60);
        const int cx = editview::cellAt(at.x(), v->ScrollPosX(), v->Scale());
        const int cy = editview::cellAt(at.y(), v->ScrollPosY(), v->Scale());
        turn(120, Qt::ControlModifier, at);
        QCOMPARE(v->Scale(), 16);
        QCOMPARE(child<QComboBox>(v, "ComboScale")->currentText(), QStringLiteral("x16"));
        QCOMPARE(editview::cellAt(at.x(), v->ScrollPosX(), v->Scale()), cx);
        QCOMPARE(editview::cellAt(at.y(), v->ScrollPosY(), v->Scale()), cy);
        turn(-240, Qt::ControlModifier, at);
        QCOMPARE(v->Scale(), 4);
        turn(-120 * 5, Qt::ControlModifier, at);
        QCOMPARE(v->Scale(), 1);
        turn(120 * 9, Qt::ControlModifier, at);
        QCOMPARE(v->Scale(), 32);
        QVERIFY(showsCell(v, 40, 40));
    }

    void rightButtonPicksAndPopsUp() {
        TWEdit* v = open(16, 16);
        setScale(v, 2);
        clearLog(v);
        QTest::mousePress(imageEdit(v), Qt::RightButton, Qt::NoModifier, QPoint(9, 13));
        QCOMPARE(v->Mode(), TWEdit::Pick);
        QCOMPARE(doc(v)->CurrentColourIndex(), original(2, 3));
        QCOMPARE(v->ColourImage().pixel(2, 2), QRgb(entryPixel(original(2, 3))));
        QTest::mouseMove(imageEdit(v), QPoint(21, 13));
        QCOMPARE(doc(v)->CurrentColourIndex(), original(5, 3));
        // Outside the image nothing is picked.
        QTest::mouseMove(imageEdit(v), QPoint(-9, 13));
        QTest::mouseMove(imageEdit(v), QPoint(21, 300));
        QCOMPARE(doc(v)->CurrentColourIndex(), original(5, 3));
        QTest::mouseRelease(imageEdit(v), Qt::RightButton, Qt::NoModifier, QPoint(21, 300));
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(log(v)->count, 0);
        // The pick key takes the colour under the cursor.
        v->PlaceCursor(1, 0);
        QTest::keyClick(v, Qt::Key_P);
        QCOMPARE(doc(v)->CurrentColourIndex(), original(1, 0));
        // Ctrl + right pops the menu up.
        QTest::mouseClick(imageEdit(v), Qt::RightButton, Qt::ControlModifier, QPoint(9, 13));
        QVERIFY(child<QMenu>(v, "PopEdit")->isVisible());
        child<QMenu>(v, "PopEdit")->close();
        QCOMPARE(v->Mode(), TWEdit::Idle);
    }

    void viewMoveKeys_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::newRow("x1 does not move") << 0 << 0;
        QTest::newRow("x2 moves one pixel") << 1 << 1;
        QTest::newRow("x32 moves sixteen") << 5 << 16;
    }
    void viewMoveKeys() {
        QFETCH(int, index);
        QFETCH(int, step);
        TWEdit* v = open(400, 400);
        setScale(v, index);
        child<QScrollBar>(v, "ScrX")->setValue(40);
        child<QScrollBar>(v, "ScrY")->setValue(40);
        QTest::keyClick(v, Qt::Key_D);
        QCOMPARE(v->ScrollPosX(), 40 + step);
        QTest::keyClick(v, Qt::Key_S);
        QCOMPARE(v->ScrollPosY(), 40 + step);
        QTest::keyClick(v, Qt::Key_A);
        QTest::keyClick(v, Qt::Key_A);
        QCOMPARE(v->ScrollPosX(), 40 - step);
        QTest::keyClick(v, Qt::Key_W);
        QCOMPARE(v->ScrollPosY(), 40);
        QVERIFY(showsCell(v, 100, 100));
    }

    void cursorKeys() {
        TWEdit* v = open(16, 16, QSize(200, 200));
        setScale(v, 5);
        QVERIFY(v->ScrollMax().y() > 64);
        // Down follows the cursor with the view once it comes within a cell of the bottom edge.
        int scrolledAt = -1;
        for (int i = 0; i < 15; ++i) {
            const int before = v->ScrollPosY();
            QTest::keyClick(v, Qt::Key_Down);
            QCOMPARE(v->CursorY(), i + 1);
            if (scrolledAt < 0 && v->ScrollPosY() != before) {
                scrolledAt = i;
                QCOMPARE(v->ScrollPosY(), before + 32);
            }
        }
        QVERIFY(scrolledAt > 0);
        // The last row stops it.
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(v->CursorY(), 15);
        // The outline stands on the cursor cell, inside the view.
        const QRect outline = v->CursorOutline();
        QCOMPARE(outline.top(), 15 * 32 - v->ScrollPosY());
        // Without CheckMove the cursor may leave the visible part.
        child<QCheckBox>(doc(v), "CheckMove")->setChecked(false);
        child<QScrollBar>(v, "ScrX")->setValue(0);
        for (int i = 0; i < 15; ++i) QTest::keyClick(v, Qt::Key_Right);
        QCOMPARE(v->CursorX(), 15);
        QCOMPARE(v->ScrollPosX(), 0);
        QTest::keyClick(v, Qt::Key_Up);
        QCOMPARE(v->CursorY(), 14);
        // Unbound keys and keys bound to nothing the window knows do nothing.
        QTest::keyClick(v, Qt::Key_Q);
        QTest::keyClick(v, Qt::Key_Tab);
        QCOMPARE(v->CursorX(), 15);
        QCOMPARE(v->Mode(), TWEdit::Idle);
    }

    void toolUseKey() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        // A mouse stroke first: one history step.
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        clearLog(v);
        QTest::keyPress(v, Qt::Key_Space);
        QCOMPARE(v->Mode(), TWEdit::KeyStroke);
        for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Right);
        QTest::keyRelease(v, Qt::Key_Space);
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(1,1) Dg(2,1) Dg(3,1) Dg(4,1) Up(4,1)"));
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(int(v->Image()->Bits[16 + 4]), 0);
        // A step of its own, taken at its Down: one undo takes the keyboard stroke alone away, the
        // mouse stroke's cell stays.
        v->PUndoClick();
        QCOMPARE(v->StatusText(0), QStringLiteral("アンドゥ"));
        QCOMPARE(int(v->Image()->Bits[16 + 1]), 0);
        for (int x = 2; x <= 4; ++x) QCOMPARE(int(v->Image()->Bits[16 + x]), original(x, 1));
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(int(v->Image()->Bits[16 + 1]), original(1, 1));
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(v->StatusText(0), QStringLiteral("これ以上の履歴はありません。"));
        QTest::keyClick(v, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(v->StatusText(0), QStringLiteral("リドゥ"));
        // The dialog key and the tool keys.
        clearLog(v);
        QTest::keyClick(v, Qt::Key_F1);
        QCOMPARE(calls(log(v)), QStringLiteral("Dl(4,1)"));
        QTest::keyClick(v, Qt::Key_2);  // the second tool: not loaded, nothing changes
        clearLog(v);
        QTest::keyClick(v, Qt::Key_F1);
        QCOMPARE(log(v)->count, 1);
    }

    // The keyboard's repeats of a held tool-use key belong to the stroke the first press began.
    void toolUseKeyRepeats() {
        TWEdit* v = open(16, 16);
        v->PlaceCursor(3, 3);
        const std::int32_t before = doc(v)->Doc().UndoSteps();
        clearLog(v);
        v->FormKeyDown(kSpace, 0);
        for (int i = 0; i < 3; ++i) v->FormKeyDown(kSpace, 0, true);
        v->FormKeyDown(kRight, 0);
        v->FormKeyUp(kSpace, 0);
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(3,3) Dn(3,3) Dn(3,3) Dn(3,3) Dg(4,3) Up(4,3)"));
        QCOMPARE(doc(v)->Doc().UndoSteps(), before + 1);
        v->PUndoClick();
        QCOMPARE(int(v->Image()->Bits[3 * 16 + 3]), original(3, 3));
        QCOMPARE(int(v->Image()->Bits[3 * 16 + 4]), original(4, 3));
    }

    // The tiled view shows the image 3 x 3 times; the middle one is the image, the others follow it
    // and a press on them reaches no cell of the image.
    void tiledView() {
        TWEdit* v = open(8, 6);
        setScale(v, 0);
        v->PlaceCursor(100, 100);  // no cursor outline over the cells compared
        v->RunAction(ActTiledView);
        QVERIFY(v->Tiled());
        QVERIFY(child<QAction>(v, "MTiled")->isCheckable());
        v->RefreshMenus();
        QVERIFY(child<QAction>(v, "MTiled")->isChecked());
        // At x1 in this window all nine fit: the image's top-left cell lies at (8, 6).
        QCOMPARE(v->ScrollPosX(), -8);
        QCOMPARE(v->ScrollPosY(), -6);
        const auto sameCopies = [&] {
            const QImage& surface = v->Surface();
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                    for (int ty = 0; ty < 3; ++ty)
                        for (int tx = 0; tx < 3; ++tx)
                            if (surface.pixel(x + 8 * tx, y + 6 * ty) != surface.pixel(x + 8, y + 6))
                                return false;
            return true;
        };
        QVERIFY(sameCopies());
        // A change at the right edge shows at once left of the image, in the copy there.
        doc(v)->Doc().BeginChange();
        v->Image()->Bits[2 * 8 + 7] = static_cast<std::uint8_t>(v->Image()->Bits[2 * 8 + 7] + 1);
        const CellRect cell{7, 2, 8, 3};
        doc(v)->Doc().NotifyImageChanged(&cell);
        QVERIFY(sameCopies());
        clearLog(v);
        QTest::mousePress(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(2, 1));
        QTest::mouseRelease(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(2, 1));
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(-6,-5) Up(-6,-5)"));
        // Off again: the image where it was, no copies.
        v->RunAction(ActTiledView);
        QVERIFY(!v->Tiled());
        QCOMPARE(v->ScrollPosX(), 0);
        QCOMPARE(v->Surface().width(), 8);
    }

    // Status panel 1 shows the cursor cell, its index and colour, whether the mouse or the keys
    // moved it last.
    void statusFollowsTheCursor() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        v->Image()->Bits[3 * 16 + 2] = 17;
        doc(v)->Doc().SetEntryColour(17, colour::display(255, 128, 0));
        hover(v, QPoint(20, 28));
        QCOMPARE(v->StatusText(1), QStringLiteral("2,3 #17 (255,128,0)"));
        QTest::keyClick(v, Qt::Key_Right);
        QCOMPARE(v->StatusText(1), cellText(v, 3, 3));
        QTest::keyClick(v, Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(v->StatusText(1), cellText(v, 3, 5));
        QTest::keyClick(v, Qt::Key_Left);
        QTest::keyClick(v, Qt::Key_Up);
        QCOMPARE(v->StatusText(1), cellText(v, 2, 4));
        // At the edge the cursor stays, and so does the text.
        QTest::keyClick(v, Qt::Key_Left);
        QTest::keyClick(v, Qt::Key_Left);
        QTest::keyClick(v, Qt::Key_Left);
        QCOMPARE(v->StatusText(1), cellText(v, 0, 4));
        hover(v, QPoint(60, 12));
        QCOMPARE(v->StatusText(1), cellText(v, 7, 1));
        // The colour display names the current entry: its index is drawn over the colour.
        const QImage before = v->ColourImage().copy();
        doc(v)->Doc().SetEntryColour(43, doc(v)->Doc().EntryColour(42));
        doc(v)->Doc().SetColourIndex(42);
        const QImage at42 = v->ColourImage().copy();
        doc(v)->Doc().SetColourIndex(43);
        QVERIFY(v->ColourImage() != at42);  // same colour, another index
        QCOMPARE(child<QWidget>(v, "ImageCol")->toolTip(), QStringLiteral("#43"));
        QVERIFY(before != at42);
    }

    // "x,y #index (r,g,b)" of the cell as the image holds it now.
    static QString cellText(TWEdit* v, int x, int y) {
        const ZImage* image = v->Image();
        const int index = image->Bits[y * image->Width + x];
        std::uint8_t e[4] = {};
        image->GetPalette(index, 1, e);
        return QStringLiteral("%1,%2 #%3 (%4,%5,%6)").arg(x).arg(y).arg(index).arg(e[2]).arg(e[1]).arg(e[0]);
    }

    void toolUseReleaseWithItsModifiers() {
        TWEdit* v = open(16, 16);
        setScale(v, 3);
        v->PlaceCursor(2, 2);
        clearLog(v);
        QTest::keyPress(v, Qt::Key_T, Qt::ControlModifier);
        // Ctrl let go first: the release of T is looked up without Ctrl and ends nothing.
        QTest::keyRelease(v, Qt::Key_Control, Qt::NoModifier);
        QTest::keyRelease(v, Qt::Key_T, Qt::NoModifier);
        QCOMPARE(v->Mode(), TWEdit::KeyStroke);
        QTest::keyClick(v, Qt::Key_Right);
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(2,2) Dg(3,2)"));
        // Pressing and releasing the binding ends it.
        QTest::keyPress(v, Qt::Key_T, Qt::ControlModifier);
        QTest::keyRelease(v, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(2,2) Dg(3,2) Dn(3,2) Up(3,2)"));
        QCOMPARE(v->Mode(), TWEdit::Idle);
        // So does the release of a mouse button, without an Up.
        QTest::keyPress(v, Qt::Key_Space);
        QTest::keyRelease(v, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(v->Mode(), TWEdit::KeyStroke);
        v->ImageEditMouseUp(Qt::LeftButton, 0, 0);
        QCOMPARE(v->Mode(), TWEdit::Idle);
        QCOMPARE(calls(log(v)), QStringLiteral("Dn(2,2) Dg(3,2) Dn(3,2) Up(3,2) Dn(3,2)"));
    }

    // --- the menu bar ---

    // Each item shows the key that runs its command now: the table's first binding of it, else its
    // default key unless the table gives that key to another command.
    void menuBarItemsAndTheirKeys() {
        TWEdit* v = open(8, 8);
        auto* bar = child<QMenuBar>(v, "MenuEdit");
        QCOMPARE(v->layout()->menuBar(), bar);
        QStringList titles;
        for (const QAction* a : bar->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"ファイル", "編集", "表示", "アニメーション", "ツール"}));

        KeepKeys keep(m_main->Keys());
        ZKeychg* k = m_main->Keys();
        k->ClearKeys();
        k->Bind(ActUndo, kModCtrl, 'U');
        k->Bind(ActUndo, 0, 113);
        k->Bind(ActTurnHalf, kModAlt, 'H');
        k->Bind(ActZoomIn, kModCtrl, 'X');  // Ctrl+X no longer cuts
        k->Bind(ActToolA, 0, '1');
        v->RefreshMenus();
        QCOMPARE(itemTexts(child<QMenu>(v, "MFile")),
                 (QStringList{"上書きセーブ\tCtrl+S", "名前を付けてセーブ...", "分割上書きセーブ",
                              "分割セーブ...", "-", "閉じる"}));
        QCOMPARE(itemTexts(child<QMenu>(v, "MEdit")), (QStringList{"アンドゥ\tCtrl+U",
                                                                   "リドゥ\tCtrl+Y",
                                                                   "-",
                                                                   "コピー\tCtrl+C",
                                                                   "切り取り",
                                                                   "貼り付け\tCtrl+V",
                                                                   "不透明で貼り付け\tShift+Ctrl+V",
                                                                   "削除\tDelete",
                                                                   "-",
                                                                   "すべて選択\tCtrl+A",
                                                                   "選択解除",
                                                                   "-",
                                                                   "確定\tReturn",
                                                                   "取り消し\tEscape",
                                                                   "-",
                                                                   "左右反転",
                                                                   "上下反転",
                                                                   "右に90度回転",
                                                                   "左に90度回転",
                                                                   "180度回転\tAlt+H",
                                                                   "-",
                                                                   "キャンバスサイズ...",
                                                                   "選択範囲で切り抜き"}));
        QCOMPARE(
            itemTexts(child<QMenu>(v, "MView")),
            (QStringList{"拡大\tCtrl+X", "縮小", "-", "メイングリッド", "サブグリッド", "タイル表示\tCtrl+T",
                         "-", "ビュー上移動", "ビュー下移動", "ビュー左移動", "ビュー右移動"}));
        QCOMPARE(itemTexts(child<QMenu>(v, "MAnime")).mid(itemTexts(child<QMenu>(v, "MAnime")).size() - 3),
                 (QStringList{"-", "プレーヤー\tCtrl+P", "カラーサイクル\tShift+Ctrl+C"}));
        std::vector<std::string> tools;
        m_main->ToolHost()->ListNames(tools);
        QCOMPARE(itemTexts(child<QMenu>(v, "MTool")),
                 (QStringList{"ツールダイアログ", "-", QString::fromStdString(tools.at(0)) + "\t1"}));

        // The key page changes the table; a menu shows the change when it next opens.
        k->Bind(ActCut, 0, 114);
        k->Unbind(kModCtrl, 'U');
        emit child<QMenu>(v, "MEdit")->aboutToShow();
        QCOMPARE(child<QAction>(v, "MCut")->text(), QStringLiteral("切り取り\tF3"));
        QCOMPARE(child<QAction>(v, "MUndo")->text(), QStringLiteral("アンドゥ\tF2"));
        // Each item runs its command as the key bound to it does.
        const std::pair<const char*, int> runs[] = {
            {"MSave", ActSave},
            {"MSaveAs", ActSaveAs},
            {"MSSave", ActSplitSave},
            {"MSSaveAs", ActSplitSaveAs},
            {"MUndo", ActUndo},
            {"MRedo", ActRedo},
            {"MCopy", ActCopy},
            {"MCut", ActCut},
            {"MPaste", ActPaste},
            {"MDelete", ActDelete},
            {"MSelectAll", ActSelectAll},
            {"MSelectNone", ActSelectNone},
            {"MCommit", ActCommit},
            {"MDrop", ActDrop},
            {"MMirrorLeftRight", ActMirrorLeftRight},
            {"MMirrorTopBottom", ActMirrorTopBottom},
            {"MTurnClockwise", ActTurnClockwise},
            {"MTurnAnticlockwise", ActTurnAnticlockwise},
            {"MTurnHalf", ActTurnHalf},
            {"MCanvasSize", ActCanvasSize},
            {"MCrop", ActCropToSelection},
            {"MZoomIn", ActZoomIn},
            {"MZoomOut", ActZoomOut},
            {"MMainGrid", ActMainGrid},
            {"MSubGrid", ActSubGrid},
            {"MViewUp", ActViewUp},
            {"MViewDown", ActViewDown},
            {"MViewLeft", ActViewLeft},
            {"MViewRight", ActViewRight},
            {"MToolDialog", ActToolDialog},
            {"MPlayer", ActPlayer},
            {"MColourCycling", ActColourCycling},
        };
        for (const auto& [name, action] : runs) QCOMPARE(child<QAction>(v, name)->data().toInt(), action);
        // No item takes a key for itself: every key goes through the key table.
        for (const QAction* a : bar->findChildren<QAction*>()) QVERIFY(a->shortcut().isEmpty());
    }

    void menuItemsRunTheirCommands() {
        TWEdit* v = open(100, 100);
        clearLog(v);
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
        QCOMPARE(int(v->Image()->Bits[4 * 100 + 3]), 0);
        child<QAction>(v, "MUndo")->trigger();
        QCOMPARE(int(v->Image()->Bits[4 * 100 + 3]), original(3, 4));
        QCOMPARE(v->StatusText(0), QStringLiteral("アンドゥ"));
        child<QAction>(v, "MRedo")->trigger();
        QCOMPARE(int(v->Image()->Bits[4 * 100 + 3]), 0);

        for (int i = 0; i < 3; ++i) child<QAction>(v, "MZoomIn")->trigger();
        QCOMPARE(v->Scale(), 8);
        child<QAction>(v, "MZoomOut")->trigger();
        QCOMPARE(v->Scale(), 4);
        child<QAction>(v, "MViewDown")->trigger();
        child<QAction>(v, "MViewRight")->trigger();
        QCOMPARE(QPoint(v->ScrollPosX(), v->ScrollPosY()), QPoint(2, 2));

        for (const char* name : {"MMainGrid", "MSubGrid"}) {
            QToolButton* button = child<QToolButton>(v, name[1] == 'M' ? "ButtonMG" : "ButtonSG");
            QVERIFY(!button->isChecked());
            child<QAction>(v, name)->trigger();
            QVERIFY(button->isChecked());
            v->RefreshMenus();
            QVERIFY(child<QAction>(v, name)->isChecked());
            child<QAction>(v, name)->trigger();
            QVERIFY(!button->isChecked());
        }

        clearLog(v);
        child<QAction>(v, "MToolDialog")->trigger();
        QVERIFY(calls(log(v)).startsWith(QStringLiteral("Dl")));

        child<QAction>(v, "MHide")->trigger();
        QVERIFY(!v->isVisible());
    }

    // The ツール menu lists the tool host's tools, marks the current one whoever chose it, and
    // follows the host when it is loaded again.
    void toolMenu() {
        const QString two = m_dir.filePath(QStringLiteral("twotools"));
        QVERIFY(QDir().mkpath(two));
        for (const char* name : {"a.zbt", "b.zbt"})
            QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("recorder.zbt")), QDir(two).filePath(name)));
        m_main->ToolHost()->Search(two.toStdString());
        QCOMPARE(m_main->ToolHost()->Count(), 2);
        TWEdit* v = open(8, 8);
        ZDocument& d = doc(v)->Doc();
        v->RefreshMenus();
        QAction* first = child<QAction>(v, "MTool0");
        QAction* second = child<QAction>(v, "MTool1");
        QVERIFY(first->isChecked() && !second->isChecked());
        QVERIFY(second->text().endsWith(QStringLiteral("\t2")));
        second->trigger();
        QCOMPARE(d.Tool(), 1);
        QVERIFY(!first->isChecked() && second->isChecked());
        QTest::keyClick(v, Qt::Key_1);  // the key table's ツールA
        QCOMPARE(d.Tool(), 0);
        QVERIFY(first->isChecked() && !second->isChecked());

        m_main->ToolHost()->Search(m_dir.path().toStdString());
        QCOMPARE(m_main->ToolHost()->Count(), 1);
        emit child<QMenu>(v, "MTool")->aboutToShow();
        QVERIFY(v->findChild<QAction*>(QStringLiteral("MTool0")));
        QVERIFY(!v->findChild<QAction*>(QStringLiteral("MTool1")));
    }

    // Out of the box the usual keys run their commands; a key the table binds runs what it says.
    void defaultKeysAndTheirOverride() {
        TWEdit* v = open(16, 16);
        KeepKeys keep(m_main->Keys());
        m_main->Keys()->ClearKeys();
        clearLog(v);
        QTest::mouseClick(imageEdit(v), Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), original(3, 4));
        QTest::keyClick(v, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);

        m_main->Keys()->Bind(ActZoomIn, kModCtrl, 'Z');
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(v->Scale(), 2);
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);
        // Keys that are neither bound nor default do nothing.
        QTest::keyClick(v, Qt::Key_Z);
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(int(v->Image()->Bits[4 * 16 + 3]), 0);
        QCOMPARE(v->Scale(), 2);
    }

    void gridColumns() {
        TWEdit* v = open(64, 8, QSize(400, 200));
        ZDocument& d = doc(v)->Doc();
        d.SetOption(&EditOptions::MG_X, 16);
        d.SetOption(&EditOptions::MG_Y, 64);
        d.SetOption(&EditOptions::MG_C, 0x0000FF);  // red
        setScale(v, 1);
        child<QToolButton>(v, "ButtonMG")->setChecked(true);
        v->ButtonMGClick();
        QList<int> red;
        for (int x = 0; x < v->Surface().width(); ++x)
            if (at(v->Surface(), x, 5) == 0xFFFF0000u) red << x;
        QCOMPARE(red, (QList<int>{31, 63, 95, 127}));

        // Pitches 1 and 16 at x4: a main line every 4th column, a sub line every 64th, over it.
        d.SetOption(&EditOptions::MG_X, 1);
        d.SetOption(&EditOptions::MG_Y, 1);
        d.SetOption(&EditOptions::SG_X, 16);
        d.SetOption(&EditOptions::SG_Y, 16);
        d.SetOption(&EditOptions::SG_C, 0xFF0000);  // blue
        setScale(v, 2);
        QTest::keyClick(v, Qt::Key_N);
        QVERIFY(child<QToolButton>(v, "ButtonSG")->isChecked());
        const QImage& s = v->Surface();
        for (int x = 8; x < s.width(); ++x) {
            const std::uint32_t expected = x % 64 == 63 ? 0xFF0000FFu : x % 4 == 3 ? 0xFFFF0000u : 0;
            if (expected)
                QCOMPARE(at(s, x, 9), expected);
            else
                QVERIFY(showsCell(v, x, 9));
            // Row 11 is a main line, crossed by the sub columns.
            QCOMPARE(at(s, x, 11), x % 64 == 63 ? 0xFF0000FFu : 0xFFFF0000u);
        }
        // A pitch below 1 (a hand-edited settings file) draws no lines in that direction.
        d.SetOption(&EditOptions::SG_X, 0);
        d.SetOption(&EditOptions::SG_Y, -4);
        v->Redraw(nullptr, true);
        QCOMPARE(at(s, 63, 9), 0xFFFF0000u);
        // Grid off again by key.
        QTest::keyClick(v, Qt::Key_M);
        QTest::keyClick(v, Qt::Key_N);
        QVERIFY(showsCell(v, 63, 11));
    }

    // A rectangle redraw leaves exactly what a whole redraw shows: image, both grids (sub over
    // main), the cursor and the selection outline, wherever the rectangle lies.
    void rectangleRedrawMatchesWholeRedraw_data() {
        QTest::addColumn<QRect>("cells");  // x0, y0 in x, y; x1, y1 in width, height
        QTest::newRow("one cell") << QRect(3, 4, 4, 5);
        QTest::newRow("the cursor cell") << QRect(6, 7, 7, 8);
        QTest::newRow("across the outline, reversed") << QRect(11, 9, 1, 2);
        QTest::newRow("partly left and above") << QRect(-5, -5, 3, 2);
        QTest::newRow("past the far corner") << QRect(75, 55, 120, 120);
        QTest::newRow("outside") << QRect(100, 100, 120, 120);
        QTest::newRow("whole image") << QRect(0, 0, 80, 60);
    }
    void rectangleRedrawMatchesWholeRedraw() {
        QFETCH(QRect, cells);
        TWEdit* v = open(80, 60, QSize(230, 190));
        ZDocument& d = doc(v)->Doc();
        d.SetOption(&EditOptions::MG_X, 3);
        d.SetOption(&EditOptions::MG_Y, 2);
        d.SetOption(&EditOptions::MG_C, 0x00FF00);
        d.SetOption(&EditOptions::SG_X, 8);
        d.SetOption(&EditOptions::SG_Y, 5);
        d.SetOption(&EditOptions::SG_C, 0xFF00FF);
        setScale(v, 2);
        child<QToolButton>(v, "ButtonMG")->setChecked(true);
        child<QToolButton>(v, "ButtonSG")->setChecked(true);
        child<QScrollBar>(v, "ScrX")->setValue(13);
        child<QScrollBar>(v, "ScrY")->setValue(7);
        v->PlaceCursor(6, 7);
        v->PlaceSelection(CellRect{9, 8, 2, 3});
        v->Redraw(nullptr, true);
        QVERIFY(!v->SelectionOutline().isEmpty());
        const QImage whole = v->Surface().copy();
        const CellRect r{cells.x(), cells.y(), cells.width(), cells.height()};
        v->Redraw(&r, true);
        QCOMPARE(v->Surface(), whole);
        v->Redraw(&r, false);
        v->Redraw(&r, true);
        QCOMPARE(v->Surface(), whole);
    }
};

QTEST_MAIN(TestZubedit)
#include "test_zubedit.moc"
