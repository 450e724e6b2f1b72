// SPDX-License-Identifier: GPL-3.0-or-later
// The tools' dialogs, driven as a user would: the pen's size slider, the flip and shift buttons,
// the colour replace dialog, the shape dialog, the fill's message box, and the closing of open
// dialogs with their document or the tools.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "inkline/penline.h"
#include "platform/titlefit.h"
#include "platform/toolchange.h"
#include "platform/tooldialogs.h"
#include "shapekit/shapes.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/tooldoc.h"

using testing_support::ToolDoc;

namespace {

// The flip and shift commands exactly as the tool's table gives them, on a whole copy.
std::vector<std::uint8_t> referenceTurn(std::vector<std::uint8_t> c, int w, int h, const int sel[4],
                                        int button, ToolRect& refresh) {
    // The whole image is used unless the selection's top and bottom rows differ; corners with
    // equal rows, as in the case named after them, mean the whole image.
    int L = 0, T = 0, R = w, B = h;
    if (sel[1] != sel[3]) {
        L = sel[0];
        T = sel[1];
        R = sel[2];
        B = sel[3];
    }
    // Corners are clamped but not ordered. A selection dragged up and left keeps L > R, so the
    // loops below run no times and n is negative, which leaves the copy unchanged. {-2,-1,3,2} on
    // a 5x4 image becomes L 0, T 0, R 3, B 2.
    L = std::clamp(L, 0, w);
    R = std::clamp(R, 0, w);
    T = std::clamp(T, 0, h);
    B = std::clamp(B, 0, h);
    // The expected refresh reaches one pixel past the right and bottom; {1,1,4,3} gives {1,1,5,4}.
    refresh = {L, T, R + 1, B + 1};
    // Reads come from c and writes go to p, so every pixel is taken from the picture as it was
    // before the command.
    auto p = c;
    auto C = [&](int y, int x) { return c[static_cast<std::size_t>(y * w + x)]; };
    auto P = [&](int y, int x) -> std::uint8_t& { return p[static_cast<std::size_t>(y * w + x)]; };
    // Quarter turns act only on the n x n square at the area's top-left; for {0,1,4,3} n is 2, so
    // columns 2 and 3 stay as they were.
    const int n = std::min(R - L, B - T);
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x) switch (button) {
                // 1000 mirrors each row of the area left to right; 1001 mirrors each column top to
                // bottom.
                case 1000:
                    P(y, x) = C(y, L + R - 1 - x);
                    break;
                case 1001:
                    P(y, x) = C(T + B - 1 - y, x);
                    break;
                // 1002 moves the content one left and 1003 one right, with the edge pixel wrapping
                // round; 1004 moves it one down and 1005 one up, wrapping likewise.
                case 1002:
                    P(y, x) = x < R - 1 ? C(y, x + 1) : C(y, L);
                    break;
                case 1003:
                    P(y, x) = x == L ? C(y, R - 1) : C(y, x - 1);
                    break;
                case 1004:
                    P(y, x) = y == T ? C(B - 1, x) : C(y - 1, x);
                    break;
                case 1005:
                    P(y, x) = y < B - 1 ? C(y + 1, x) : C(T, x);
                    break;
                default:
                    break;
            }
    // 1006 brings the old top-right corner to the top-left, a quarter turn against the clock; 1007
    // brings the old bottom-left there, a quarter turn with it. Any other id leaves p equal to c.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (button == 1006) P(T + i, L + j) = C(T + j, L + n - 1 - i);
            if (button == 1007) P(T + i, L + j) = C(T + n - 1 - j, L + i);
        }
    return p;
}

// The host's "begin a change": which document asked, and what its pixels were at that moment.
std::vector<std::pair<void*, std::string>> g_changes;
// Used as the begin-change handler. It takes the pointer it gets to be a ToolDoc and records the
// art before the tool writes, so each string is the picture that step would restore.
void recordChange(void* document) {
    g_changes.emplace_back(document, static_cast<ToolDoc*>(document)->art());
}

// Returns the most recently opened tool dialog, or null when none is open; each test takes it
// straight after the call that opens it.
QDialog* lastDialog() {
    auto all = platform::toolDialogs();
    return all.empty() ? nullptr : qobject_cast<QDialog*>(all.back());
}

}  // namespace

// Every slot gets freshly loaded tools: init loads them from ZUBO_OUT and cleanup unloads them and
// checks that no tool dialog stayed open.
class ToolDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_host.Search(ZUBO_OUT);
        // The tools are found by their registered names; a negative index means the name was not
        // found.
        m_pen = testing_support::toolIndex(m_host, "鉛筆ツール");
        m_fill = testing_support::toolIndex(m_host, "フィルツール");
        m_turn = testing_support::toolIndex(m_host, "反転ツール");
        m_swap = testing_support::toolIndex(m_host, "色置換ツール");
        m_shape = testing_support::toolIndex(m_host, "図形ツール");
        QVERIFY2(m_pen >= 0 && m_fill >= 0 && m_turn >= 0 && m_swap >= 0 && m_shape >= 0,
                 "the tools are not in " ZUBO_OUT);
        // Cleared, so that a document's GetActive answers null unless a test sets a document.
        ToolDoc::active = nullptr;
    }
    void cleanup() {
        // Unloading the tools must close every dialog they opened, including any that a failed
        // test left behind.
        m_host.Clear();
        QVERIFY(platform::toolDialogs().empty());
    }

    // The cases pin the range 1..100 and the page step of 20: page down from 50 lands on 30, from
    // 10 it stops at 1, and up from 90 it stops at 100.
    void penSlider_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expect");
        QTest::newRow("step up") << 5 << "right" << 6;
        QTest::newRow("step down at the minimum") << 1 << "left" << 1;
        QTest::newRow("step up at the maximum") << 100 << "right" << 100;
        QTest::newRow("page up from 90") << 90 << "pageup" << 100;
        QTest::newRow("page down from 10") << 10 << "pagedown" << 1;
        QTest::newRow("page down from 50") << 50 << "pagedown" << 30;
        QTest::newRow("home is not a trackbar step") << 50 << "home" << 50;
        QTest::newRow("thumb dragged to the minimum") << 40 << "drag 1" << 1;
        QTest::newRow("thumb dragged to 37") << 40 << "drag 37" << 37;
    }
    void penSlider() {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, expect);
        QWidget window;
        ToolDoc doc(20, 20, &window);
        doc.call(m_host, m_pen, 2);
        // The pen's state is reached through the context's Private slot; its size is set there
        // before kind 3 opens the dialog, which must show it.
        auto* state = static_cast<inkline::PenState*>(*doc.context.Private);
        state->Size = start;
        // Kind 3 opens the tool's settings dialog, parented to the document's window.
        doc.call(m_host, m_pen, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("ペンツール"));
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));
        auto* slider = dialog->findChild<QSlider*>("Slider1003");
        auto* edit = dialog->findChild<QLineEdit*>("Edit1002");
        QVERIFY(slider && edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->pageStep(), 20);
        QCOMPARE(slider->value(), start);
        QCOMPARE(edit->text(), QString::number(start));
        // The refill count is taken before the action, so the later comparison shows that the
        // action itself added one.
        const int refills = doc.refills;

        if (action == "right")
            QTest::keyClick(slider, Qt::Key_Right);
        else if (action == "left")
            QTest::keyClick(slider, Qt::Key_Left);
        else if (action == "pageup")
            QTest::keyClick(slider, Qt::Key_PageUp);
        else if (action == "pagedown")
            QTest::keyClick(slider, Qt::Key_PageDown);
        else if (action == "home")
            QTest::keyClick(slider, Qt::Key_Home);
        else {
            // Holding the slider down around the position change acts as a thumb drag; the number
            // after "drag " is the target.
            slider->setSliderDown(true);
            slider->setSliderPosition(action.mid(5).toInt());
            slider->setSliderDown(false);
        }
        // The new value must reach the tool's Size and SliderPos, the slider and the read-only
        // edit, all together.
        QCOMPARE(state->Size, expect);
        QCOMPARE(state->SliderPos, expect);
        QCOMPARE(slider->value(), expect);
        QCOMPARE(edit->text(), QString::number(expect));
        QVERIFY(doc.getActives >= 1);
        QVERIFY(doc.refills > refills);

        // The next drag uses the new size.
        doc.down(m_host, m_pen, 5, 5);
        doc.drag(m_host, m_pen, 5, 5);
        // A drag at one point refreshes a square reaching the size on each side; size 6 at (5,5)
        // gives {-1,-1,11,11}.
        QCOMPARE(doc.refreshes.back(), (ToolRect{5 - expect, 5 - expect, 5 + expect, 5 + expect}));
        state->Size = 1;
    }

    // The pen's pixel-perfect box: off at first; on, a 1-pixel stroke loses the corner of its L.
    void penPixelPerfectBox() {
        QWidget window;
        ToolDoc doc(4, 3, &window);
        doc.call(m_host, m_pen, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        auto* box = dialog->findChild<QCheckBox*>("PixelPerfect");
        QVERIFY(box);
        QCOMPARE(box->text(), QString::fromUtf8("ピクセルパーフェクト"));
        QVERIFY(!box->isChecked());
        // The box must lie above the dialog's bottom edge, not be cut off by it.
        QVERIFY(box->geometry().bottom() < dialog->height());
        auto* state = static_cast<inkline::PenState*>(*doc.context.Private);
        QCOMPARE(state->PixelPerfect, 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(state->PixelPerfect, 1);
        QVERIFY(doc.getActives >= 1);
        doc.colour = 9;
        // With pixel-perfect on, the stroke (1,0), (2,0), (2,1) keeps its two ends and drops the
        // corner at (2,0) that an L would paint.
        doc.down(m_host, m_pen, 1, 0);
        doc.drag(m_host, m_pen, 2, 0);
        doc.drag(m_host, m_pen, 2, 1);
        QCOMPARE(doc.art(), std::string(".9..|..9.|...."));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(state->PixelPerfect, 0);
    }

    // The shape dialog: the five kinds and the width, which the next stroke uses, in any document;
    // it still reaches the tool's block after a large stroke has moved it.
    void shapeDialog() {
        QWidget window;
        ToolDoc doc(40, 30, &window);
        doc.call(m_host, m_shape, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("図形ツール"));
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));
        // The radio buttons Kind0..Kind4 carry these labels in order, and only Kind0 starts
        // checked.
        const char* const names[] = {"直線", "矩形", "塗りつぶし矩形", "楕円", "塗りつぶし楕円"};
        for (int k = 0; k < 5; ++k) {
            auto* radio = dialog->findChild<QRadioButton*>(QStringLiteral("Kind%1").arg(k));
            QVERIFY(radio);
            QCOMPARE(radio->text(), QString::fromUtf8(names[k]));
            QCOMPARE(radio->isChecked(), k == 0);
        }
        auto* width = dialog->findChild<QSpinBox*>("Width");
        QVERIFY(width);
        QCOMPARE(width->value(), 1);
        QCOMPARE(width->minimum(), 1);
        QCOMPARE(width->maximum(), 100);
        // The state is read again on every use, since a stroke may move the block behind Private.
        auto state = [&] { return static_cast<shapekit::ShapeState*>(*doc.context.Private); };
        auto choose = [&](const char* kind) {  // on the button's mark, as a user clicks it
            auto* radio = dialog->findChild<QRadioButton*>(kind);
            // The click lands at x 6, on the round mark, halfway down.
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        };

        choose("Kind3");
        QCOMPARE(state()->Kind, std::int32_t{shapekit::kEllipse});
        width->setValue(3);
        QCOMPARE(state()->Width, 3);
        QVERIFY(doc.getActives >= 2);
        // A large stroke grows the block, which may move; the dialog follows it.
        ToolDoc big(1500, 1400, &window);
        big.colour = 4;
        big.down(m_host, m_shape, 0, 0);
        big.drag(m_host, m_shape, 1499, 1399);
        big.call(m_host, m_shape, 2);
        choose("Kind4");
        QCOMPARE(state()->Kind, std::int32_t{shapekit::kFilledEllipse});
        width->setValue(1);
        QCOMPARE(state()->Width, 1);
        doc.colour = 7;
        doc.down(m_host, m_shape, 2, 3);
        doc.drag(m_host, m_shape, 30, 20);
        doc.call(m_host, m_shape, 2);
        // The expected picture is drawn by shapekit itself on a zeroed buffer, so the tool's
        // filled ellipse must match that routine exactly at width 1 and colour 7.
        std::vector<std::uint8_t> expect(doc.size(), 0);
        shapekit::drawShape(expect.data(), 40, 30, shapekit::kFilledEllipse, {2, 3}, {30, 20}, 1, 7);
        QVERIFY(doc.snapshot() == expect);
        // Kind0 is picked again, so the dialog ends on the kind it showed at first.
        choose("Kind0");
    }

    void turnButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("selection");
        const QList<QPair<const char*, QList<int>>> selections = {
            {"no selection", {0, 0, 0, 0}},
            {"3x2 inside", {1, 1, 4, 3}},
            {"4x2: turns only the left square", {0, 1, 4, 3}},
            {"3x3", {1, 0, 4, 3}},
            {"dragged up and left", {4, 3, 1, 1}},
            {"one row", {0, 2, 5, 3}},
            {"equal rows mean the whole image", {1, 2, 4, 2}},
            {"one column", {2, 0, 3, 4}},
            {"reaching outside", {-2, -1, 3, 2}},
        };
        // Every id from 1000 to 1007 is crossed with the nine selections, giving 72 rows.
        for (int button = 1000; button <= 1007; ++button)
            for (const auto& s : selections) QTest::addRow("%d %s", button, s.first) << button << s.second;
    }
    void turnButtons() {
        QFETCH(int, button);
        QFETCH(QList<int>, selection);
        QWidget window;
        ToolDoc doc(5, 4, &window);
        // The pixels 1..20 in order make every moved pixel show where it came from.
        for (int i = 0; i < 20; ++i) doc.pixels()[i] = static_cast<std::uint8_t>(i + 1);
        for (int i = 0; i < 4; ++i) doc.selection[i] = selection[i];
        const std::vector<std::uint8_t> before(doc.pixels(), doc.pixels() + 20);
        doc.call(m_host, m_turn, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        auto* push = dialog->findChild<QPushButton*>(QStringLiteral("Button") + QString::number(button));
        QVERIFY(push);
        QTest::mouseClick(push, Qt::LeftButton);

        ToolRect expectRect{};
        // The reference works on the pixels from before the click. Exactly one refresh of its
        // rectangle and one GetActive call are expected.
        const auto expect = referenceTurn(before, 5, 4, doc.selection, button, expectRect);
        QCOMPARE(std::vector<std::uint8_t>(doc.pixels(), doc.pixels() + 20), expect);
        QCOMPARE(doc.refreshes.size(), std::size_t{1});
        QCOMPARE(doc.refreshes[0], expectRect);
        QCOMPARE(doc.getActives, 1);
        QVERIFY(doc.guardsIntact());
    }

    void turnRoundTrips() {
        QWidget window;
        ToolDoc doc(5, 4, &window);
        for (int i = 0; i < 20; ++i) doc.pixels()[i] = static_cast<std::uint8_t>(i + 1);
        const std::vector<std::uint8_t> before(doc.pixels(), doc.pixels() + 20);
        // A 3x2 area at (1,1); the turns act on its 2x2 top-left square.
        const int sel[4] = {1, 1, 4, 3};
        std::memcpy(doc.selection, sel, sizeof sel);
        doc.call(m_host, m_turn, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        auto click = [&](int id, int times) {
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(
                    dialog->findChild<QPushButton*>(QStringLiteral("Button") + QString::number(id)),
                    Qt::LeftButton);
        };
        const auto now = [&] { return std::vector<std::uint8_t>(doc.pixels(), doc.pixels() + 20); };
        // Each mirror done twice, four turns one way and one turn each way all bring the start
        // back.
        click(1000, 2);
        QCOMPARE(now(), before);
        click(1001, 2);
        QCOMPARE(now(), before);
        click(1006, 4);
        QCOMPARE(now(), before);
        click(1007, 1);
        click(1006, 1);
        QCOMPARE(now(), before);
        click(1002, 3);  // three shifts left of a 3-wide area go all the way round
        QCOMPARE(now(), before);
        // One shift down is undone by one shift up.
        click(1004, 1);
        click(1005, 1);
        QCOMPARE(now(), before);
    }

    void turnDialogLayoutAndStrokes() {
        QWidget window;
        ToolDoc doc(3, 2, &window);
        doc.setArt("123|456");
        // Kinds 0 to 2 on the flip tool neither change pixels nor ask for a refresh; only kind 3
        // opens the dialog.
        for (int kind = 0; kind < 3; ++kind) doc.call(m_host, m_turn, kind);
        QCOMPARE(doc.art(), std::string("123|456"));
        QVERIFY(doc.refreshes.empty());
        doc.call(m_host, m_turn, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("反転, 移動"));
        // Wide enough for its whole title in any host, the program's or another.
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));
        QMap<int, QPushButton*> b;
        QSet<QByteArray> pictures;
        for (int id = 1000; id <= 1007; ++id) {
            b[id] = dialog->findChild<QPushButton*>(QStringLiteral("Button") + QString::number(id));
            QVERIFY(b[id]);
            QVERIFY(b[id]->text().isEmpty());
            QVERIFY(!b[id]->icon().isNull());
            QVERIFY(dialog->rect().contains(b[id]->geometry()));
            // Each icon is rendered at 32x32 in ARGB and its raw bytes are put in a set, so equal
            // pictures collapse into one entry.
            const QImage img = b[id]->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
            pictures.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
        }
        QCOMPARE(pictures.size(), 8);  // eight different pictures
        auto pos = [&](int id) { return b[id]->geometry().topLeft(); };
        // Two mirrors on top; turn, up, turn; left and right; down at the bottom: a cross of shifts.
        QCOMPARE(pos(1000).y(), pos(1001).y());
        QVERIFY(pos(1000).x() < pos(1001).x());
        QVERIFY(pos(1006).y() > pos(1000).y());
        QCOMPARE(pos(1005).y(), pos(1006).y());
        QCOMPARE(pos(1007).y(), pos(1006).y());
        QVERIFY(pos(1006).x() < pos(1005).x() && pos(1005).x() < pos(1007).x());
        QVERIFY(pos(1002).y() > pos(1005).y());
        QCOMPARE(pos(1003).y(), pos(1002).y());
        QVERIFY(pos(1002).x() < pos(1005).x() && pos(1005).x() < pos(1003).x());
        QVERIFY(pos(1004).y() > pos(1002).y());
        // Down sits under up, in the middle column of the cross.
        QCOMPARE(pos(1004).x(), pos(1005).x());
        // The left mirror stands above the left shift.
        QCOMPARE(pos(1000).x(), pos(1002).x());
    }

    void dialogsFollowTheActiveDocument() {
        QWidget window1, window2;
        ToolDoc doc1(3, 2, &window1), doc2(3, 2, &window2);
        doc1.setArt("123|456");
        doc2.setArt("789|abc");
        doc1.call(m_host, m_turn, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        // The click acts on the document that GetActive returns, doc2 here, not on the one that
        // opened the dialog.
        ToolDoc::active = &doc2;
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1000"), Qt::LeftButton);
        ToolDoc::active = nullptr;
        QCOMPARE(doc1.art(), std::string("123|456"));
        QCOMPARE(doc2.art(), std::string("987|cba"));
        QVERIFY(doc1.refreshes.empty());
        QCOMPARE(doc2.refreshes.size(), std::size_t{1});
        // After the click, doc1's callback block names doc2 as its document.
        QCOMPARE(doc1.callbacks.Document, static_cast<void*>(&doc2));
        // GetActive answering null keeps the document the dialog works on.
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1000"), Qt::LeftButton);
        // With active null, the second mirror acts on doc2 again and undoes the first one.
        QCOMPARE(doc2.art(), std::string("789|abc"));
    }

    void fillSettingsAreAMessageBox() {
        // The scripted dialogs answer the message box with Ok and record its prompt, so no box is
        // shown.
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(platform::Answer::Ok);
        QWidget window;
        ToolDoc doc(3, 2, &window);
        doc.setArt("123|456");
        doc.call(m_host, m_fill, 3);
        QCOMPARE(dialogs.prompts.size(), std::size_t{1});
        const auto& p = dialogs.prompts[0];
        QCOMPARE(p.kind, std::string("message"));
        QCOMPARE(p.owner, &window);
        QCOMPARE(p.caption, std::string("フィルツール"));
        QCOMPARE(p.text, std::string("設定はありません。"));
        QCOMPARE(p.icon, platform::Icon::Warning);
        QCOMPARE(p.buttons, platform::Buttons::Ok);
        QCOMPARE(dialogs.unexpected, 0);
        // The fill offers only a message box, so no tool dialog stays open and nothing is drawn or
        // refreshed.
        QVERIFY(platform::toolDialogs().empty());
        QCOMPARE(doc.art(), std::string("123|456"));
        QVERIFY(doc.refreshes.empty() && doc.wholeRefreshes == 0);
    }

    void dialogsCloseWithTheirDocument() {
        QWidget window1;
        // Made on the heap, so it can be deleted partway through the test; its deletion must take
        // its dialog with it.
        auto* window2 = new QWidget;
        ToolDoc doc1(3, 2, &window1), doc2(3, 2, window2);
        doc1.call(m_host, m_pen, 3);
        doc1.call(m_host, m_turn, 3);
        doc2.call(m_host, m_turn, 3);
        QCOMPARE(platform::toolDialogs().size(), std::size_t{3});
        // This closes window1's pen and flip dialogs and leaves only window2's.
        platform::closeToolDialogsOf(&window1);
        QCOMPARE(platform::toolDialogs().size(), std::size_t{1});
        QCOMPARE(platform::toolDialogs()[0]->parentWidget(), window2);
        delete window2;  // a window that goes takes its dialogs along
        QVERIFY(platform::toolDialogs().empty());
        // Closed with its close box, a dialog ends.
        doc1.call(m_host, m_turn, 3);
        lastDialog()->close();
        // close() only schedules the deletion; sending the DeferredDelete events carries it out
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(platform::toolDialogs().empty());
    }

    void reloadingTheToolsClosesTheirDialogs() {
        QWidget window;
        ToolDoc doc(3, 2, &window);
        doc.call(m_host, m_pen, 3);
        doc.call(m_host, m_turn, 3);
        // QPointer becomes null when the dialog is destroyed, which shows that Clear deleted it
        // rather than only dropping it from the list.
        QPointer<QDialog> pen = qobject_cast<QDialog*>(platform::toolDialogs()[0]);
        QCOMPARE(platform::toolDialogs().size(), std::size_t{2});
        m_host.Clear();
        QVERIFY(platform::toolDialogs().empty());
        QVERIFY(pen.isNull());
        QVERIFY(window.findChildren<QDialog*>().isEmpty());
        m_host.Search(ZUBO_OUT);
        doc.call(m_host, m_pen, 3);  // the reloaded pen opens a dialog again
        QCOMPARE(platform::toolDialogs().size(), std::size_t{1});
    }

    // Each tool asks for an undo step before it writes: the pen at its Down and each Drag, the fill
    // at its Down, the flip dialog at each command that changes pixels, for the document it acts on.
    void toolsAskForAStepBeforeTheyWrite() {
        // Every begin-change request is recorded with its document and that document's pixels at
        // that moment; the handler is removed at the end.
        platform::setBeginChangeHandler(recordChange);
        g_changes.clear();
        QWidget window1, window2;
        ToolDoc doc1(3, 2, &window1), doc2(3, 2, &window2);
        doc1.setArt("123|456");
        doc2.setArt("789|abc");
        doc1.colour = 9;
        doc1.down(m_host, m_pen, 0, 0);
        doc1.drag(m_host, m_pen, 1, 0);
        // The pen asks at Down, before it paints (0,0), and again at Drag, after the 9 from Down
        // but before (1,0).
        const std::vector<std::pair<void*, std::string>> pen = {{&doc1, "123|456"}, {&doc1, "923|456"}};
        QCOMPARE(g_changes, pen);
        g_changes.clear();
        doc1.down(m_host, m_fill, 2, 1);
        // The fill at (2,1) asks once with the art from before it, then turns the lone 6 there
        // into 9.
        QCOMPARE(g_changes, (std::vector<std::pair<void*, std::string>>{{&doc1, "993|456"}}));
        QCOMPARE(doc1.art(), std::string("993|459"));
        g_changes.clear();
        // The shape tool at its press, before the preview writes anything, and at each step after.
        doc1.down(m_host, m_shape, 0, 1);
        doc1.drag(m_host, m_shape, 2, 1);
        doc1.call(m_host, m_shape, 2);
        // Only the first request is checked; it must hold the art from before the press.
        QCOMPARE(g_changes.front(), (std::pair<void*, std::string>{&doc1, "993|459"}));
        QCOMPARE(doc1.art(), std::string("993|999"));
        // The art is restored, so the flip steps below start from a known picture.
        doc1.setArt("993|459");
        g_changes.clear();

        doc1.call(m_host, m_turn, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        auto click = [&](int id) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button") + QString::number(id)),
                              Qt::LeftButton);
        };
        click(1000);
        click(1000);
        ToolDoc::active = &doc2;
        click(1001);
        ToolDoc::active = nullptr;
        // Each mirror on doc1 asks with the pixels it is about to change; the vertical flip, with
        // doc2 active, asks for doc2.
        const std::vector<std::pair<void*, std::string>> turns = {
            {&doc1, "993|459"}, {&doc1, "399|954"}, {&doc2, "789|abc"}};
        QCOMPARE(g_changes, turns);
        QCOMPARE(doc2.art(), std::string("abc|789"));
        // A command that changes nothing (an area dragged up and to the left) asks for nothing.
        g_changes.clear();
        // These corners have differing rows but L > R, so the mirror changes nothing and must not
        // ask for a step.
        const int upLeft[4] = {3, 2, 0, 0};
        std::memcpy(doc2.selection, upLeft, sizeof upLeft);
        click(1000);
        QVERIFY(g_changes.empty());
        QCOMPARE(doc2.art(), std::string("abc|789"));
        platform::setBeginChangeHandler(nullptr);
    }

    // The colour replace dialog: A from a cell of its palette grid or a press in the image; "置換"
    // within the selection (corners in either order) or the whole image, "入れ替え" in pixels and
    // palette; each command that changes something asks for one step first, and one that would
    // change nothing does nothing at all.
    void swapDialogReplacesAndSwaps() {
        platform::setBeginChangeHandler(recordChange);
        g_changes.clear();
        QWidget window;
        ToolDoc doc(6, 4, &window);
        doc.setArt("331133|313131|113311|333333");
        // Each entry is set from i, 100 and 200, so all 256 entries differ.
        for (int i = 0; i < 256; ++i) doc.setEntry(i, static_cast<std::uint8_t>(i), 100, 200);
        doc.palette[4 * 2 + 3] = 40;  // the reserved byte goes along with its entry
        doc.colour = 5;
        const int upLeft[4] = {4, 3, 1, 1};  // columns 1..3 of rows 1..2, dragged up and to the left
        std::memcpy(doc.selection, upLeft, sizeof upLeft);
        doc.call(m_host, m_swap, 3);
        QDialog* dialog = lastDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("色置換ツール"));
        QVERIFY(dialog->width() >= platform::titleFitWidth(dialog->windowTitle()));
        auto* grid = dialog->findChild<QWidget*>("PaletteGrid");
        auto* edit = dialog->findChild<QLineEdit*>("EditA");
        auto* inSelection = dialog->findChild<QRadioButton*>("RadioSelection");
        auto* whole = dialog->findChild<QRadioButton*>("RadioWhole");
        auto* replace = dialog->findChild<QPushButton*>("ButtonReplace");
        auto* swap = dialog->findChild<QPushButton*>("ButtonSwap");
        QVERIFY(grid && edit && inSelection && whole && replace && swap);
        QCOMPARE(inSelection->text(), QString::fromUtf8("選択範囲"));
        QCOMPARE(whole->text(), QString::fromUtf8("画像全体"));
        QCOMPARE(replace->text(), QString::fromUtf8("置換"));
        QCOMPARE(swap->text(), QString::fromUtf8("入れ替え"));
        QVERIFY(inSelection->isChecked());
        QCOMPARE(edit->text(), QString("0"));
        for (QWidget* w : std::initializer_list<QWidget*>{grid, edit, inSelection, whole, replace, swap})
            QVERIFY(dialog->rect().contains(w->geometry()));

        // 16 x 16 cells of one size, one-pixel lines between: the cell of index i.
        const int cell = (grid->width() - 1) / 16;
        auto clickCell = [&](int index) {
            QTest::mouseClick(grid, Qt::LeftButton, {},
                              QPoint((index % 16) * cell + cell / 2, (index / 16) * cell + cell / 2));
        };
        // 0x12 picks entry 18; picking alone asks for no step.
        clickCell(0x12);
        QCOMPARE(edit->text(), QString("18"));
        clickCell(3);
        QCOMPARE(edit->text(), QString("3"));
        QVERIFY(g_changes.empty());

        QTest::mouseClick(replace, Qt::LeftButton);
        // Only the 3s inside columns 1..3 of rows 1..2 become 5: (2,1), (2,2) and (3,2). Their
        // box, exclusive at the right and bottom, is {2,1,4,3}.
        QCOMPARE(doc.art(), std::string("331133|315131|115511|333333"));
        QCOMPARE(g_changes,
                 (std::vector<std::pair<void*, std::string>>{{&doc, "331133|313131|113311|333333"}}));
        QCOMPARE(doc.refreshes, (std::vector<ToolRect>{{2, 1, 4, 3}}));  // the pixels that changed
        QCOMPARE(doc.getActives, 1);

        // Nothing of A left in the selection: no step, no redraw.
        g_changes.clear();
        // No 3 is left in the selection, so the second replace must add neither a step nor a
        // refresh.
        QTest::mouseClick(replace, Qt::LeftButton);
        QVERIFY(g_changes.empty());
        QCOMPARE(doc.refreshes.size(), std::size_t{1});

        // The whole image.
        QTest::mouseClick(whole, Qt::LeftButton);
        QVERIFY(whole->isChecked());
        // Over the whole image every remaining 3 becomes 5, and one refresh covers all 6x4 pixels.
        QTest::mouseClick(replace, Qt::LeftButton);
        QCOMPARE(doc.art(), std::string("551155|515151|115511|555555"));
        QCOMPARE(g_changes.size(), std::size_t{1});
        QCOMPARE(doc.refreshes.back(), (ToolRect{0, 0, 6, 4}));

        // A equal to the current index: nothing.
        g_changes.clear();
        // Picking 5, the current colour, makes both commands do nothing: no step, no pixel change
        // and no palette apply.
        clickCell(5);
        QTest::mouseClick(replace, Qt::LeftButton);
        QTest::mouseClick(swap, Qt::LeftButton);
        QVERIFY(g_changes.empty());
        QCOMPARE(doc.art(), std::string("551155|515151|115511|555555"));
        QCOMPARE(doc.paletteApplies, 0);

        // A press with the tool picks A while the dialog is open.
        doc.down(m_host, m_swap, 2, 0);
        // Pixel (2,0) holds 1, so A becomes 1 without a step.
        QCOMPARE(edit->text(), QString("1"));
        QVERIFY(g_changes.empty());

        // Swap 1 with the current index 2: every pixel, whatever is selected, and the two entries,
        // so each pixel shows the colour it showed.
        doc.colour = 2;
        const std::string before = doc.art();
        auto colours = [&] {
            std::vector<std::uint32_t> out;
            for (int i = 0; i < 24; ++i) {
                const std::uint8_t* e = doc.palette + 4 * doc.pixels()[i];
                out.push_back(e[0] | e[1] << 8 | e[2] << 16 | std::uint32_t{e[3]} << 24);
            }
            return out;
        };
        // Each pixel's shown colour is packed from the four bytes of its entry, to prove that the
        // swap keeps every pixel's look.
        const auto shown = colours();
        std::uint8_t entry1[4], entry2[4];
        std::memcpy(entry1, doc.palette + 4, 4);
        std::memcpy(entry2, doc.palette + 8, 4);
        const int wholeRefreshes = doc.wholeRefreshes;
        // The swap exchanges indices 1 and 2 in every pixel, whatever the area choice, and
        // exchanges entries 1 and 2 with their reserved bytes; it applies the palette once and
        // redraws the whole image.
        QTest::mouseClick(swap, Qt::LeftButton);
        QCOMPARE(doc.art(), std::string("552255|525252|225522|555555"));
        QCOMPARE(g_changes, (std::vector<std::pair<void*, std::string>>{{&doc, before}}));
        QCOMPARE(doc.paletteApplies, 1);
        QCOMPARE(std::memcmp(doc.palette + 4, entry2, 4), 0);
        QCOMPARE(std::memcmp(doc.palette + 8, entry1, 4), 0);
        QCOMPARE(colours(), shown);
        QCOMPARE(doc.wholeRefreshes, wholeRefreshes + 1);
        QVERIFY(doc.guardsIntact());

        // Neither index in the image and equal entries: nothing to exchange.
        g_changes.clear();
        // Entries 7 and 8 are made equal; the pixels hold only 2 and 5, so neither index appears.
        doc.setEntry(7, 1, 2, 3);
        doc.setEntry(8, 1, 2, 3);
        doc.colour = 8;
        clickCell(7);
        QTest::mouseClick(swap, Qt::LeftButton);
        QVERIFY(g_changes.empty());
        QCOMPARE(doc.paletteApplies, 1);
        platform::setBeginChangeHandler(nullptr);
    }

private:
    // The tool host: Search loads the tools from a folder, and Clear unloads them and closes their
    // dialogs.
    ZPlgtl m_host;
    // The tools' indices in m_host, looked up again in every init.
    int m_pen = -1, m_fill = -1, m_turn = -1, m_swap = -1, m_shape = -1;
};

// Runs the slots under a Qt application, with init before each slot and cleanup after it.
QTEST_MAIN(ToolDialogsTest)
#include "dialogs_test.moc"
