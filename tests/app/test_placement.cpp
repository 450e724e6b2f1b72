// SPDX-License-Identifier: GPL-3.0-or-later
// Where new windows open: document windows cascade and wrap on the screen; an edit window goes beside
// its document window on the first side with room.
#include <QtTest>

#include "app/placement.h"

// Each case runs the placement functions against one 1280 by 1024 screen, so every expected point
// can be checked by hand against its edges.
class TestPlacement : public QObject {
    Q_OBJECT

    const QRect m_screen{0, 0, 1280, 1024};

private slots:
    void cascade_data() {
        QTest::addColumn<bool>("hasLast");
        QTest::addColumn<QPoint>("last");
        QTest::addColumn<QPoint>("expected");
        // With a 267 by 366 window, origin (500, 300) and step 20, a step that would cross an edge
        // wraps to the top-left. From (500, 650) the next top would be 670, and 670 + 366 = 1036
        // passes 1024. From (1000, 300) the next right edge would be 1020 + 267 = 1287.
        QTest::newRow("first") << false << QPoint() << QPoint(500, 300);
        QTest::newRow("next") << true << QPoint(500, 300) << QPoint(520, 320);
        QTest::newRow("off the bottom: top-left") << true << QPoint(500, 650) << QPoint(0, 0);
        QTest::newRow("off the right: top-left") << true << QPoint(1000, 300) << QPoint(0, 0);
        QTest::newRow("after wrapping") << true << QPoint(0, 0) << QPoint(20, 20);
    }
    void cascade() {
        QFETCH(bool, hasLast);
        QFETCH(QPoint, last);
        QFETCH(QPoint, expected);
        // An empty optional stands for no earlier window, and the first window then opens at the
        // origin.
        const std::optional<QPoint> previous = hasLast ? std::optional<QPoint>(last) : std::nullopt;
        QCOMPARE(placement::cascade(m_screen, QSize(267, 366), QPoint(500, 300), previous, 20), expected);
    }

    void beside_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        // With the 310 by 350 frame, the first side with room wins, in the order right, below,
        // left, above. The "left" row has no room on the right (1267 + 310 > 1280) nor below (1000
        // + 350 > 1024), so it lands at 1000 - 310 = 690, its top held at 1024 - 350 = 674.
        QTest::newRow("right") << QRect(500, 300, 267, 366) << QPoint(767, 300);
        QTest::newRow("right, kept on the screen") << QRect(500, 800, 267, 200) << QPoint(767, 674);
        QTest::newRow("below") << QRect(1000, 100, 267, 366) << QPoint(970, 466);
        QTest::newRow("left") << QRect(1000, 700, 267, 300) << QPoint(690, 674);
        QTest::newRow("above") << QRect(100, 400, 1100, 300) << QPoint(100, 50);
        QTest::newRow("no room: right, on the screen") << QRect(100, 200, 1100, 600) << QPoint(970, 200);
    }
    void beside() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        const QSize frame(310, 350);
        const QPoint at = placement::beside(m_screen, owner, frame);
        QCOMPARE(at, expected);
        // Whichever side is taken, the frame ends wholly on the screen.
        QVERIFY(m_screen.contains(QRect(at, frame)));
        // When no side has room, the frame is pushed back onto the screen over its owner, so those
        // rows skip the overlap check.
        if (!QByteArray(QTest::currentDataTag()).startsWith("no room"))
            QVERIFY(!QRect(at, frame).intersects(owner));
    }

    // A tool dialog tries below first, then left, above and right of its document window.
    void besideInOrder_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("below") << QRect(500, 300, 267, 366) << QPoint(500, 666);
        QTest::newRow("left") << QRect(500, 700, 267, 300) << QPoint(190, 674);
        QTest::newRow("above") << QRect(0, 700, 267, 300) << QPoint(0, 350);
        QTest::newRow("right") << QRect(0, 300, 900, 600) << QPoint(900, 300);
        // An owner covering the whole screen leaves no side free, so the first side in the order,
        // below, is used and clamped up to 1024 - 350 = 674.
        QTest::newRow("no room: below, on the screen") << QRect(0, 0, 1280, 1024) << QPoint(0, 674);
    }
    void besideInOrder() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        const QSize frame(310, 350);
        using placement::Side;
        // The explicit list of sides replaces the default order.
        const QPoint at =
            placement::beside(m_screen, owner, frame, {Side::Below, Side::Left, Side::Above, Side::Right});
        QCOMPARE(at, expected);
        QVERIFY(m_screen.contains(QRect(at, frame)));
        if (!QByteArray(QTest::currentDataTag()).startsWith("no room"))
            QVERIFY(!QRect(at, frame).intersects(owner));
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
