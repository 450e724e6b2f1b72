// SPDX-License-Identifier: GPL-3.0-or-later
// Animation in the windows: colour cycling in the edit window (a change of what is shown only), the
// player window (frames at given moments, pause, steps, loop, zoom, following the document live),
// and the cycling-range dialog of the palette page with its undo step.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/animclock.h"
#include "app/zubcycles.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubpal.h"
#include "app/zubplayer.h"
#include "document/frametable.h"
#include "image/zimage.h"
#include "keys/zkeychg.h"
#include "plugin-host/contract/zanime.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/viewimage.h"

using testing_support::child;
using testing_support::entryPixel;
using testing_support::makeImage;
using testing_support::original;
using testing_support::ScriptedDialogs;

namespace {

std::uint32_t at(const QImage& surface, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y))[x];
}

// The surface pixel at the middle of cell (cx, cy) of an edit window.
std::uint32_t cellPixel(TWEdit* v, int cx, int cy) {
    const int s = v->Scale();
    return at(v->Surface(), cx * s - v->ScrollPosX() + s / 2, cy * s - v->ScrollPosY() + s / 2);
}

// The entry whose colour index `index` shows when the range first .. last has moved `offset` steps
// forward: the colour of entry first + i shows at entry first + (i + offset) mod size.
int shownEntry(int index, int first, int last, int offset) {
    if (index < first || index > last) return index;
    const int size = last - first + 1;
    return first + ((index - first - offset) % size + size) % size;
}

document::CycleRange cycle(int first, int last, int direction, std::uint32_t rate, bool on = true) {
    document::CycleRange c;
    c.on = on;
    c.first = first;
    c.last = last;
    c.direction = direction;
    c.rate = rate;
    return c;
}

// Everything of the document that showing it must leave alone.
struct DocState {
    std::array<std::uint32_t, 256> entries;
    std::vector<std::uint8_t> pixels;
    std::int32_t undoSteps;
    bool modified;
    bool operator==(const DocState&) const = default;
};
DocState stateOf(TWPal* doc) {
    DocState s{};
    for (int i = 0; i < 256; ++i) s.entries[std::size_t(i)] = doc->GetEntryColour(i);
    const ZImage* img = doc->CurrentImage();
    s.pixels.assign(img->Bits, img->Bits + img->Width * img->Height);
    s.undoSteps = doc->Doc().UndoSteps();
    s.modified = doc->Doc().Modified();
    return s;
}

QStringList g_failures;
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) g_failures << QStringLiteral(#cond " (line %1)").arg(__LINE__); \
    } while (0)

}  // namespace

class TestZubplayer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;

    // A document of w x h cells (pixel (x, y) = original(x, y), entry i = entryPixel(i)) with
    // `table` as its frame table, saved as it stands (nothing modified).
    std::unique_ptr<TWPal> makeDoc(int w, int h, const document::FrameTable& table) {
        EditOptions options = m_main->Options();
        options.UNDO = 8;
        auto image = makeImage(m_main.get(), w, h);
        if (!table.empty()) document::writeFrameTable(*image, table);
        auto doc =
            std::make_unique<TWPal>(m_main.get(), m_main->Keys(), m_main->ToolHost(), m_main->FileHost(),
                                    std::move(image), &options, m_dir.filePath("anim.bmp").toStdString());
        doc->Doc().MarkSaved();
        return doc;
    }

    static void setScale(TWEdit* v, int index) {
        child<QComboBox>(v, "ComboScale")->setCurrentIndex(index);
        v->ComboScaleChange();
    }

    // Two frames side by side on an 8 x 4 sheet: 100 ms, then 200 ms; played once.
    static document::FrameTable twoFrames() {
        document::FrameTable t;
        t.frames = document::gridFrames(8, 4, 4, 4, 100);
        t.frames.at(1).delay = 200;
        return t;
    }

    // Every cell of the player's picture shows frame `frame` of twoFrames() through `entry`.
    template <class Entry>
    static bool showsFrame(TWPlayer* p, int frame, Entry entry) {
        const int z = p->ShownZoom();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (at(p->Surface(), x * z + z / 2, y * z + z / 2) !=
                    entryPixel(entry(original(x + 4 * frame, y))))
                    return false;
        return true;
    }
    static bool showsFrame(TWPlayer* p, int frame) {
        return showsFrame(p, frame, [](int i) { return i; });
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
    void init() { g_failures.clear(); }

    // The next moment a range steps or a frame changes, as the timers wait for them.
    void nextMoments() {
        const std::vector<document::CycleRange> cycles = {cycle(1, 4, ZANIME_CYCLE_FORWARD, 250),
                                                          cycle(8, 9, ZANIME_CYCLE_BACKWARD, 1000),
                                                          cycle(20, 30, ZANIME_CYCLE_FORWARD, 5000, false)};
        QCOMPARE(animclock::nextCycleStep(cycles, 0), std::optional<std::uint64_t>(100));
        QCOMPARE(animclock::nextCycleStep(cycles, 399), std::optional<std::uint64_t>(400));
        QCOMPARE(animclock::nextCycleStep(cycles, 400), std::optional<std::uint64_t>(500));
        // 0.03 steps a second: one step every 33 333.3 ms.
        QCOMPARE(animclock::nextCycleStep({cycle(0, 1, 0, 3)}, 0), std::optional<std::uint64_t>(33334));
        QCOMPARE(document::cycleOffset(cycle(0, 1, 0, 3), 33334), 1);
        QCOMPARE(document::cycleOffset(cycle(0, 1, 0, 3), 33333), 0);
        QVERIFY(!animclock::nextCycleStep({cycle(3, 3, 0, 100), cycle(0, 5, 0, 0)}, 0));

        document::FrameTable t = twoFrames();
        QCOMPARE(animclock::nextFrameChange(t, 0), std::optional<std::uint64_t>(100));
        QCOMPARE(animclock::nextFrameChange(t, 100), std::optional<std::uint64_t>(300));
        QVERIFY(!animclock::nextFrameChange(t, 300));  // played once: ended
        t.loop = 0;
        QCOMPARE(animclock::nextFrameChange(t, 350), std::optional<std::uint64_t>(400));
        QCOMPARE(document::frameStart(t, 1), std::uint64_t{100});
    }

    // Cycling shows the palette rotated over each active range, cell by cell, at two moments, in
    // every paint path (whole view, a changed cell, the tiled view); the document is untouched, and
    // off shows the true colours again.
    void colourCyclingInTheEditWindow() {
        document::FrameTable table;
        // 1 .. 4 forward at 1 step a second, 10 .. 12 back and forth at 2, 20 .. 24 off.
        table.cycles = {cycle(1, 4, ZANIME_CYCLE_FORWARD, 100), cycle(10, 12, ZANIME_CYCLE_PINGPONG, 200),
                        cycle(20, 24, ZANIME_CYCLE_FORWARD, 1000, false)};
        auto doc = makeDoc(16, 8, table);
        TWEdit* v = doc->Views()[0];
        v->resize(300, 300);
        QCoreApplication::processEvents();
        setScale(v, 2);
        v->PlaceCursor(100, 100);  // no cursor outline over the cells compared
        const DocState before = stateOf(doc.get());
        const auto showsAt = [&](int forward, int pingpong) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int index = original(x, y);
                    const int entry = shownEntry(shownEntry(index, 1, 4, forward), 10, 12, pingpong);
                    if (cellPixel(v, x, y) != entryPixel(entry)) return false;
                }
            return true;
        };
        QVERIFY(!v->ColourCycling());
        v->RunAction(ActColourCycling);
        QVERIFY(v->ColourCycling());
        v->RefreshMenus();
        QVERIFY(child<QAction>(v, "MColourCycling")->isChecked());
        v->ShowCyclingAt(0);
        QVERIFY(showsAt(0, 0));
        v->ShowCyclingAt(1500);  // forward 1 step; ping-pong 3 steps over a period of 4: offset 1
        QVERIFY(showsAt(1, 1));
        v->ShowCyclingAt(3000);  // forward 3; ping-pong 6 steps: 2
        QVERIFY(showsAt(3, 2));
        QVERIFY(stateOf(doc.get()) == before);

        // A moment that shows the same colours draws nothing; the next step redraws.
        QImage& surface = const_cast<QImage&>(v->Surface());
        const int mx = 3 * 4 + 1, my = 1;
        surface.setPixel(mx, my, 0xFF123456u);
        v->ShowCyclingAt(3400);
        QCOMPARE(at(v->Surface(), mx, my), 0xFF123456u);
        v->ShowCyclingAt(4000);  // forward 4; ping-pong 8: both back where they began
        QVERIFY(showsAt(0, 0));
        v->ShowCyclingAt(5000);  // forward 5; ping-pong 10: 2
        QVERIFY(showsAt(1, 2));

        // A changed cell is drawn through the cycled colours too.
        doc->Doc().BeginChange();
        v->Image()->Bits[2 * 16 + 5] = 2;
        const CellRect cell{5, 2, 6, 3};
        doc->Doc().NotifyImageChanged(&cell);
        QCOMPARE(cellPixel(v, 5, 2), entryPixel(1));
        // The tiled view: the copies show the cycled colours as the image does.
        setScale(v, 0);
        v->SetTiled(true);
        QCOMPARE(at(v->Surface(), 5 + 16, 2 + 8), entryPixel(1));
        QCOMPARE(at(v->Surface(), 5, 2), entryPixel(1));
        QCOMPARE(at(v->Surface(), 5 + 32, 2 + 16), entryPixel(1));
        v->SetTiled(false);
        // A floating block is drawn through them as well.
        setScale(v, 2);
        QVERIFY(doc->Doc().LiftBlock({0, 0, 2, 1}));
        QVERIFY(doc->Doc().MoveFloating(3, 4));
        QCOMPARE(cellPixel(v, 3, 4), entryPixel(shownEntry(original(0, 0), 1, 4, 1)));
        QCOMPARE(cellPixel(v, 4, 4), entryPixel(shownEntry(original(1, 0), 1, 4, 1)));
        QVERIFY(doc->Doc().DropFloating());
        setScale(v, 0);

        // Off: the true colours.
        v->RunAction(ActColourCycling);
        QVERIFY(!v->ColourCycling());
        QCOMPARE(at(v->Surface(), 5, 2), entryPixel(2));
        QCOMPARE(at(v->Surface(), 1, 0), entryPixel(original(1, 0)));
        std::string status;
        doc->Doc().Undo(status);
        QVERIFY(stateOf(doc.get()) == before);
    }

    // Cycling follows the frame table: ranges set later show, and an undo that takes them away
    // shows the true colours.
    void cyclingFollowsTheTable() {
        auto doc = makeDoc(16, 8, {});
        TWEdit* v = doc->Views()[0];
        v->resize(300, 300);
        QCoreApplication::processEvents();
        v->PlaceCursor(100, 100);
        v->SetColourCycling(true);
        v->ShowCyclingAt(1000);
        QCOMPARE(cellPixel(v, 1, 0), entryPixel(2));  // pixel (1, 0) holds index 2
        document::FrameTable t;
        t.cycles = {cycle(1, 4, ZANIME_CYCLE_FORWARD, 100)};
        QVERIFY(doc->Doc().SetFrames(t));
        QCOMPARE(cellPixel(v, 1, 0), entryPixel(1));
        std::string status;
        doc->Doc().Undo(status);
        QCOMPARE(cellPixel(v, 1, 0), entryPixel(2));
        doc->Doc().Redo(status);
        QCOMPARE(cellPixel(v, 1, 0), entryPixel(1));
        // A palette change shows through the cycle: entry 1's new colour shows at entry 2.
        doc->SetEntryColour(1, 0x00FF0000);
        QCOMPARE(cellPixel(v, 1, 0), 0xFF0000FFu);
    }

    // The player shows the frame of each moment at its delays, steps, pauses, loops and zooms.
    void playerFramesAtTheirMoments() {
        auto doc = makeDoc(8, 4, twoFrames());
        TWEdit* v = doc->Views()[0];
        QVERIFY(!doc->Player());
        v->RunAction(ActPlayer);
        TWPlayer* p = doc->Player();
        QVERIFY(p);
        QVERIFY(p->isVisible());
        doc->OpenPlayer();
        QCOMPARE(doc->Player(), p);  // one player per document
        p->hide();
        QTest::mouseClick(child<QToolButton>(doc.get(), "ButtonPlayer"), Qt::LeftButton);
        QCOMPARE(doc->Player(), p);
        QVERIFY(p->isVisible());
        QCOMPARE(p->FrameCount(), 2);
        QVERIFY(p->Loop());
        QCOMPARE(child<QCheckBox>(p, "CheckLoop")->text(), QStringLiteral("ループ"));
        QVERIFY(p->Playing());  // it opens playing
        QCOMPARE(child<QToolButton>(p, "ButtonPlay")->text(), QStringLiteral("一時停止"));
        p->ButtonPlayClick();
        QVERIFY(!p->Playing());
        QCOMPARE(child<QToolButton>(p, "ButtonPlay")->text(), QStringLiteral("再生"));
        QCOMPARE(child<QToolButton>(p, "ButtonPrev")->text(), QStringLiteral("◀"));
        QCOMPARE(child<QToolButton>(p, "ButtonNext")->text(), QStringLiteral("▶"));
        QCOMPARE(p->Surface().size(), QSize(4, 4));
        struct Moment {
            std::uint64_t ms;
            int frame;
        };
        const Moment moments[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 0}, {450, 1}};
        for (const Moment& m : moments) {
            p->ShowAt(m.ms);
            QCOMPARE(p->Frame(), m.frame);
            QVERIFY(showsFrame(p, m.frame));
        }
        QCOMPARE(child<QLabel>(p, "LabelFrame")->text(), QStringLiteral("2 / 2"));
        // Without "ループ", as the table says: once, then the last frame stays.
        child<QCheckBox>(p, "CheckLoop")->setChecked(false);
        p->CheckLoopClick();
        p->ShowAt(350);
        QCOMPARE(p->Frame(), 1);
        // Play, pause: time passes only while playing; an ended play stops.
        p->ShowAt(0);
        p->ButtonPlayClick();
        QVERIFY(p->Playing());
        QCOMPARE(child<QToolButton>(p, "ButtonPlay")->text(), QStringLiteral("一時停止"));
        p->Advance(120);
        QCOMPARE(p->Frame(), 1);
        p->ButtonPlayClick();
        QVERIFY(!p->Playing());
        QCOMPARE(child<QToolButton>(p, "ButtonPlay")->text(), QStringLiteral("再生"));
        p->Advance(500);
        QCOMPARE(p->Time(), std::uint64_t{120});
        p->ButtonPlayClick();
        p->Advance(500);
        QVERIFY(!p->Playing());  // played once: ended on the last frame
        QCOMPARE(p->Frame(), 1);
        p->ButtonPlayClick();  // again from the start
        QVERIFY(p->Playing());
        QCOMPARE(p->Time(), std::uint64_t{0});
        QCOMPARE(p->Frame(), 0);
        // Steps pause and go round.
        p->ButtonNextClick();
        QVERIFY(!p->Playing());
        QCOMPARE(p->Frame(), 1);
        p->ButtonNextClick();
        QCOMPARE(p->Frame(), 0);
        p->ButtonPrevClick();
        QCOMPARE(p->Frame(), 1);
        QVERIFY(showsFrame(p, 1));
        // With "ループ" a table's loop count no longer ends the play.
        child<QCheckBox>(p, "CheckLoop")->setChecked(true);
        p->CheckLoopClick();
        p->ShowAt(0);
        p->ButtonPlayClick();
        p->Advance(100 * 300 + 50);
        QVERIFY(p->Playing());
        QCOMPARE(p->Frame(), 0);
        p->ButtonPlayClick();
        // Zoom: x3 shows each cell as 3 x 3.
        p->SetZoom(3);
        QCOMPARE(p->Zoom(), 3);
        QCOMPARE(child<QComboBox>(p, "ComboZoom")->currentText(), QStringLiteral("x3"));
        QCOMPARE(p->Surface().size(), QSize(12, 12));
        QVERIFY(showsFrame(p, 0));
        QCOMPARE(at(p->Surface(), 3, 0), entryPixel(original(1, 0)));
        QCOMPARE(at(p->Surface(), 2, 0), entryPixel(original(0, 0)));
        p->SetZoom(99);
        QCOMPARE(p->Zoom(), TWPlayer::kMaxZoom);
    }

    // A sheet without frames plays whole as one frame, its cycling ranges moving.
    void playerWithoutFramesPlaysCycling() {
        document::FrameTable t;
        t.cycles = {cycle(1, 4, ZANIME_CYCLE_BACKWARD, 200)};
        auto doc = makeDoc(6, 3, t);
        doc->OpenPlayer();
        TWPlayer* p = doc->Player();
        QCOMPARE(p->FrameCount(), 1);
        QCOMPARE(p->Surface().size(), QSize(6, 3));
        p->ShowAt(1500);  // 3 steps back: offset 1 forward in a range of 4
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(at(p->Surface(), x, y), entryPixel(shownEntry(original(x, y), 1, 4, 1)));
        p->ButtonNextClick();  // one frame: nothing to step to
        QCOMPARE(p->Time(), std::uint64_t{1500});
        p->ButtonPlayClick();
        QVERIFY(p->Playing());
        p->Advance(500);  // 4 steps: the true colours
        QCOMPARE(at(p->Surface(), 0, 0), entryPixel(original(0, 0)));
        p->ButtonPlayClick();
    }

    // The player follows its document: a pixel, the palette, the frame table, undo and redo; it goes
    // when the document goes.
    void playerFollowsTheDocument() {
        auto doc = makeDoc(8, 4, twoFrames());
        doc->OpenPlayer();
        QPointer<TWPlayer> p = doc->Player();
        p->ShowAt(150);
        QVERIFY(showsFrame(p, 1));
        // A pixel of the frame shown.
        doc->Doc().BeginChange();
        doc->CurrentImage()->Bits[1 * 8 + 6] = 200;
        const CellRect cell{6, 1, 7, 2};
        doc->Doc().NotifyImageChanged(&cell);
        QCOMPARE(at(p->Surface(), 2, 1), entryPixel(200));
        std::string status;
        doc->Doc().Undo(status);
        QVERIFY(showsFrame(p, 1));
        doc->Doc().Redo(status);
        QCOMPARE(at(p->Surface(), 2, 1), entryPixel(200));
        // The palette.
        doc->SetEntryColour(200, 0x0000FF00);
        QCOMPARE(at(p->Surface(), 2, 1), 0xFF00FF00u);
        // The frame table: one frame of the whole sheet, then undone.
        document::FrameTable t;
        t.frames = {document::Frame{0, 0, 8, 4, 100}};
        QVERIFY(doc->Doc().SetFrames(t));
        QCOMPARE(p->FrameCount(), 1);
        QCOMPARE(p->Surface().size(), QSize(8, 4));
        QCOMPARE(at(p->Surface(), 6, 1), 0xFF00FF00u);
        doc->Doc().Undo(status);
        QCOMPARE(p->FrameCount(), 2);
        QCOMPARE(p->Surface().size(), QSize(4, 4));
        // Closing hides it; the document window opens the same one again.
        p->close();
        QVERIFY(!p->isVisible());
        doc->OpenPlayer();
        QCOMPARE(doc->Player(), p.data());
        QVERIFY(p->isVisible());
        doc.reset();
        QVERIFY(p.isNull());
    }

    void speedTexts() {
        struct Case {
            const char* text;
            std::optional<std::uint32_t> rate;
        };
        const Case cases[] = {{"10", 1000},  {" 0.5 ", 50},  {"2.25", 225}, {"100", 10000},
                              {"0.01", 1},   {"3.", 300},    {".5", 50},    {"0", {}},
                              {"0.001", {}}, {"100.01", {}}, {"", {}},      {"abc", {}},
                              {"1.2.3", {}}, {"-1", {}},     {"１", {}},    {"99999999999999999999", {}}};
        for (const Case& c : cases) QCOMPARE(parseCycleSpeed(c.text), c.rate);
        QCOMPARE(cycleSpeedText(1000), std::string("10"));
        QCOMPARE(cycleSpeedText(50), std::string("0.5"));
        QCOMPARE(cycleSpeedText(225), std::string("2.25"));
        QCOMPARE(cycleSpeedText(5), std::string("0.05"));
    }

    // "カラーサイクル設定...": a range added from the marked block, its direction, speed and "有効"
    // set; OK is one undo step that keeps the frames and the loop.
    void cycleDialog() {
        ScriptedDialogs dialogs;
        document::FrameTable table = twoFrames();
        table.loop = 3;
        table.cycles = {cycle(40, 47, ZANIME_CYCLE_FORWARD, 500)};
        auto doc = makeDoc(8, 4, table);
        QCOMPARE(child<QAction>(doc.get(), "CyclePal")->text(), QStringLiteral("カラーサイクル設定..."));
        // Entries 18 .. 21: row 1, columns 2 .. 5 of the palette page.
        const auto cellX = [](int column) { return column * 16 + 7; };
        const auto cellY = [](int row) { return row * 13 + 6; };
        doc->ImagePalMouseDown(Qt::LeftButton, cellX(5), cellY(1));
        doc->ImagePalMouseMove(cellX(2), cellY(1));
        doc->ImagePalMouseUp(Qt::LeftButton, cellX(2), cellY(1));
        const std::int32_t steps = doc->Doc().UndoSteps();
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWCycles&>(form);
            auto* list = child<QListWidget>(&dialog, "ListCycles");
            CHECK(list->count() == 1);
            CHECK(list->item(0)->text() == QStringLiteral("40 - 47  順方向  5"));
            CHECK(child<QLineEdit>(&dialog, "EditSpeed")->text() == QStringLiteral("5"));
            auto* direction = child<QComboBox>(&dialog, "ComboDirection");
            CHECK(direction->count() == 3 && direction->itemText(0) == QStringLiteral("順方向") &&
                  direction->itemText(1) == QStringLiteral("逆方向") &&
                  direction->itemText(2) == QStringLiteral("往復"));
            dialog.ButtonAddClick();
            CHECK(list->count() == 2);
            CHECK(dialog.CurrentRow() == 1);
            direction->setCurrentIndex(2);
            dialog.ComboDirectionChange();
            child<QLineEdit>(&dialog, "EditSpeed")->setText(QStringLiteral("2.5"));
            // The first range: off.
            dialog.SelectRow(0);
            CHECK(child<QLineEdit>(&dialog, "EditSpeed")->text() == QStringLiteral("5"));
            auto* on = child<QCheckBox>(&dialog, "CheckOn");
            CHECK(on->text() == QStringLiteral("有効") && on->isChecked());
            on->setChecked(false);
            dialog.CheckOnClick();
            CHECK(list->item(0)->text() == QStringLiteral("40 - 47  順方向  5  (無効)"));
            dialog.SelectRow(1);
            child<QLineEdit>(&dialog, "EditSpeed")->setText(QStringLiteral("2.5"));
            dialog.ButtonOKClick();
            return dialog.result();
        });
        doc->CyclePalClick();
        QVERIFY2(g_failures.isEmpty(), qPrintable(g_failures.join(", ")));
        const auto after = doc->Doc().Frames();
        QVERIFY(after);
        QCOMPARE(after->cycles.size(), std::size_t{2});
        QVERIFY(after->cycles[0] == cycle(40, 47, ZANIME_CYCLE_FORWARD, 500, false));
        QVERIFY(after->cycles[1] == cycle(18, 21, ZANIME_CYCLE_PINGPONG, 250));
        QVERIFY(after->frames == table.frames);
        QCOMPARE(after->loop, table.loop);
        QCOMPARE(doc->Doc().UndoSteps(), steps + 1);
        QVERIFY(doc->Doc().Modified());
        std::string status;
        doc->Doc().Undo(status);
        QVERIFY(*doc->Doc().Frames() == table);

        // A bad speed is refused with a message and the dialog stays open; Cancel changes nothing.
        bool stayed = false;
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWCycles&>(form);
            for (const char* bad : {"0", "abc", "150"}) {
                child<QLineEdit>(&dialog, "EditSpeed")->setText(QString::fromLatin1(bad));
                dialog.ButtonOKClick();
                CHECK(dialog.result() != QDialog::Accepted);
            }
            stayed = dialog.Cycles() == table.cycles;
            dialog.ButtonRemoveClick();
            CHECK(dialog.Cycles().empty());
            CHECK(dialog.CurrentRow() == -1);
            dialog.reject();
            return dialog.result();
        });
        const std::size_t prompts = dialogs.prompts.size();
        doc->CyclePalClick();
        QVERIFY2(g_failures.isEmpty(), qPrintable(g_failures.join(", ")));
        QVERIFY(stayed);
        // Three messages, each naming what a speed may be.
        int messages = 0;
        for (std::size_t i = prompts; i < dialogs.prompts.size(); ++i)
            if (dialogs.prompts[i].kind == "message") {
                ++messages;
                QVERIFY(dialogs.prompts[i].text.find("0.01 から 100") != std::string::npos);
            }
        QCOMPARE(messages, 3);
        QVERIFY(*doc->Doc().Frames() == table);
        QCOMPARE(doc->Doc().UndoSteps(), steps);

        // A single marked entry makes no range.
        doc->ImagePalMouseDown(Qt::LeftButton, cellX(9), cellY(9));
        doc->ImagePalMouseUp(Qt::LeftButton, cellX(9), cellY(9));
        dialogs.answerForm([&](QDialog& form) -> int {
            auto& dialog = static_cast<TWCycles&>(form);
            dialog.ButtonAddClick();
            CHECK(dialog.Cycles().size() == 1);
            dialog.reject();
            return dialog.result();
        });
        doc->CyclePalClick();
        QVERIFY2(g_failures.isEmpty(), qPrintable(g_failures.join(", ")));
    }
};

QTEST_MAIN(TestZubplayer)
#include "test_zubplayer.moc"
