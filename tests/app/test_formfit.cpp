// SPDX-License-Identifier: GPL-3.0-or-later
// The forms' captions fit their controls with the fonts this system maps the designed font to: every
// label, check box, radio button, group box and button of each window and page is measured with the
// metrics of its own font against its own geometry and against its neighbours. Every control lies
// wholly inside the page and the groups it sits in, lists show whole rows, and a dialog is wide
// enough for its caption. Run at scale 1 and again at scale 2 (test_formfit_scale2).
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "app/formfont.h"
#include "app/zubcanvas.h"
#include "app/zubcycles.h"
#include "app/zubedit.h"
#include "app/zubframes.h"
#include "app/zubmain.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "app/zubplayer.h"
#include "image/zimage.h"
#include "platform/qtdialogs.h"
#include "platform/titlefit.h"
#include "tests/support/children.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::ScriptedDialogs;

namespace {

QString where(const QWidget* w) {
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
        if (p->isWindow()) break;
    }
    return path;
}

QString problem(const QWidget* w, const QString& text, int need, int room) {
    return QStringLiteral("%1 \"%2\": text %3 px, room %4 px").arg(where(w), text).arg(need).arg(room);
}

// Where a label's one-line text is drawn, in its parent's coordinates: its advance across, its ink
// down (the line's blank descent may lie over a field below, as it did in the design).
QRect labelTextRect(const QLabel* l) {
    const QRect cr = l->contentsRect();
    const QFontMetrics fm = l->fontMetrics();
    const int advance = fm.horizontalAdvance(l->text());
    int left = cr.left();
    if (l->alignment() & Qt::AlignRight)
        left = cr.right() + 1 - advance;
    else if (l->alignment() & Qt::AlignHCenter)
        left = cr.left() + (cr.width() - advance) / 2;
    int baseline = cr.top() + fm.ascent();
    if (l->alignment() & Qt::AlignVCenter) baseline += (cr.height() - fm.height()) / 2;
    const QRect ink = fm.tightBoundingRect(l->text());
    return QRect(l->x() + left, l->y() + baseline + ink.top(), advance, ink.height());
}

// Every caption under `root`, on every page, that its control cuts off or a neighbouring control
// covers.
QStringList clippedCaptions(QWidget* root) {
    // A label placed without a size takes its text's size when it is first shown: show each page.
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) tabs->setCurrentIndex(i);
        tabs->setCurrentIndex(shown);
    }
    QStringList found;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text().isEmpty() || l->wordWrap() || l->text().contains(QLatin1Char('\n'))) continue;
        const QRect text = labelTextRect(l);
        const QRect room = l->contentsRect().translated(l->pos());
        if (text.left() < room.left() || text.right() > room.right())
            found << problem(l, l->text(), text.width(), room.width());
        for (QObject* o : l->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other == l || other->isHidden() || qobject_cast<QLabel*>(other)) continue;
            if (other->geometry().intersects(text))
                found << QStringLiteral("%1 \"%2\" is covered by %3").arg(where(l), l->text(), where(other));
        }
    }
    const auto checkButton = [&found](QAbstractButton* b, QStyle::SubElement contents) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect room = b->style()->subElementRect(contents, &opt, b) & b->rect();
        const int need = b->fontMetrics().horizontalAdvance(b->text());
        if (need > room.width()) found << problem(b, b->text(), need, room.width());
    };
    for (QCheckBox* c : root->findChildren<QCheckBox*>()) checkButton(c, QStyle::SE_CheckBoxContents);
    for (QRadioButton* r : root->findChildren<QRadioButton*>())
        checkButton(r, QStyle::SE_RadioButtonContents);
    for (QPushButton* p : root->findChildren<QPushButton*>()) {
        if (p->text().isEmpty() || qobject_cast<QMessageBox*>(p->window())) continue;
        checkButton(p, QStyle::SE_PushButtonContents);
    }
    for (QGroupBox* g : root->findChildren<QGroupBox*>()) {
        if (g->title().isEmpty()) continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.lineWidth = 1;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int need = g->fontMetrics().horizontalAdvance(g->title());
        if (need > label.width() || !g->rect().contains(label))
            found << problem(g, g->title(), need, (label & g->rect()).width());
    }
    for (const QString& f : found) qInfo("clipped: %s", qPrintable(f));
    return found;
}

// The containers a form is built of: its window, the pages of its page controls, plain panels and
// groups. Other widgets are controls, whose inner parts (a list's viewport, a field's buttons) are
// their own business.
bool isContainer(const QWidget* w) {
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
           QByteArray(w->metaObject()->className()) == "QWidget" ||
           QByteArray(w->metaObject()->className()) == "QStackedWidget";
}

// Every control under `root`, on every page, that is not wholly inside each container it sits in:
// the part outside cannot be seen in a window of fixed size, nor reached.
QStringList controlsOutOfSight(QWidget* root) {
    QStringList found;
    std::function<void(QWidget*)> walk = [&](QWidget* container) {
        for (QObject* o : container->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || w->isHidden()) continue;
            // The control against every container up to the window: a page shows only its own rectangle.
            for (QWidget* c = container; c; c = c->parentWidget()) {
                const QRect r(w->mapTo(c, QPoint(0, 0)), w->size());
                if (!c->rect().contains(r)) {
                    found << QStringLiteral("%1 at %2,%3 %4x%5 lies outside %6 (%7x%8)")
                                 .arg(where(w))
                                 .arg(r.x())
                                 .arg(r.y())
                                 .arg(r.width())
                                 .arg(r.height())
                                 .arg(where(c))
                                 .arg(c->width())
                                 .arg(c->height());
                    break;
                }
                if (c == root || c->isWindow()) break;
            }
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                // Each page as it is laid out when shown; the others are hidden meanwhile.
                const int shown = tabs->currentIndex();
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    QCoreApplication::sendPostedEvents();
                    walk(tabs->widget(i));
                }
                tabs->setCurrentIndex(shown);
            } else if (isContainer(w)) {
                walk(w);
            }
        }
    };
    walk(root);
    for (const QString& f : found) qInfo("out of sight: %s", qPrintable(f));
    return found;
}

// Every list under `root`, on every page, whose bottom line is cut: a list shows whole rows.
QStringList halfRows(QWidget* root) {
    QStringList found;
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::sendPostedEvents();
            for (QListWidget* l : tabs->widget(i)->findChildren<QListWidget*>()) {
                const int row = l->sizeHintForRow(0);
                if (row <= 0) continue;  // no rows to measure
                const int height = l->viewport()->height();
                if (height % row != 0)
                    found
                        << QStringLiteral("%1: %2 px high, rows of %3 px").arg(where(l)).arg(height).arg(row);
            }
        }
        tabs->setCurrentIndex(shown);
    }
    for (const QString& f : found) qInfo("half row: %s", qPrintable(f));
    return found;
}

}  // namespace

class TestFormFit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_quiet;
    std::unique_ptr<TWMain> m_main;

    TWPal* addDocument() {
        auto image = std::make_unique<ZImage>();
        if (!image->Create(static_cast<WindowHandle>(m_main.get()), 64, 32, 8)) return nullptr;
        m_main->AddDocument(m_dir.filePath(QStringLiteral("a.bmp")).toStdString(), std::move(image));
        return m_main->DocumentList().back().window;
    }

private slots:
    void initTestCase() {
        installFormFonts();
        QVERIFY(m_dir.isValid());
        for (const char* file : {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"}) {
            const QString from = QDir(QStringLiteral(ZUBO_OUT)).filePath(QString::fromLatin1(file));
            QVERIFY2(QFile::copy(from, m_dir.filePath(QString::fromLatin1(file))), file);
        }
        m_quiet = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<TWMain>(m_dir.filePath(QStringLiteral("zubo")).toStdString());
        m_main->show();
    }

    void cleanupTestCase() {
        m_main.reset();
        m_quiet.reset();
    }

    // The forms' font resolves to the face with the designed advance widths.
    void designedFontIsMetricCompatible() {
        QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
        f.setPixelSize(12);
        QVERIFY2(
            QFontInfo(f).family() == QStringLiteral("IPAPGothic"),
            qPrintable(
                QStringLiteral("resolved to %1; install fonts-ipafont-gothic").arg(QFontInfo(f).family())));
        QFont fixed(QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(QFontInfo(fixed).family(), QStringLiteral("IPAGothic"));
        QCOMPARE(QFontInfo(m_main->font()).family(), QStringLiteral("IPAPGothic"));
    }

    void mainWindow() {
        const QStringList clipped =
            clippedCaptions(m_main.get()) + controlsOutOfSight(m_main.get()) + halfRows(m_main.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void newImageDialog() {
        ZImage image;
        TWNew dlg(m_main.get(), m_main.get(), &image);
        dlg.show();
        const QStringList clipped = clippedCaptions(&dlg) + controlsOutOfSight(&dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        // The title bar shows the caption whole beside the window's icon and buttons.
        const int need = platform::titleFitWidth(dlg.windowTitle());
        QVERIFY2(dlg.width() >= need, qPrintable(QStringLiteral("%1 < %2").arg(dlg.width()).arg(need)));
    }

    void canvasDialog() {
        TWCanvas dlg(m_main.get(), 16384, 16384);
        dlg.show();
        const QStringList clipped = clippedCaptions(&dlg) + controlsOutOfSight(&dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        const int need = platform::titleFitWidth(dlg.windowTitle());
        QVERIFY2(dlg.width() >= need, qPrintable(QStringLiteral("%1 < %2").arg(dlg.width()).arg(need)));
    }

    void framesDialog() {
        document::FrameTable table;
        table.frames = document::gridFrames(16384, 16384, 1000, 1000, document::kMaxDelay);
        TWFrames dlg(m_main.get(), table, 16384, 16384, 1000, 1000, nullptr);
        dlg.show();
        const QStringList clipped = clippedCaptions(&dlg) + controlsOutOfSight(&dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        // Every column of the frame list, the delays included, in sight without scrolling sideways.
        const auto* list = testing_support::child<QTreeWidget>(&dlg, "ListFrames");
        QVERIFY(QTest::qWaitFor([&] { return list->header()->length() <= list->viewport()->width(); }));
        const int need = platform::titleFitWidth(dlg.windowTitle());
        QVERIFY2(dlg.width() >= need, qPrintable(QStringLiteral("%1 < %2").arg(dlg.width()).arg(need)));
    }

    void cycleDialogAndPlayer() {
        TWCycles dlg(m_main.get(), {document::CycleRange{true, 100, 131, 2, 1025}}, 4, 7);
        dlg.show();
        QStringList clipped = clippedCaptions(&dlg) + controlsOutOfSight(&dlg);
        const int need = platform::titleFitWidth(dlg.windowTitle());
        QVERIFY2(dlg.width() >= need, qPrintable(QStringLiteral("%1 < %2").arg(dlg.width()).arg(need)));
        TWPal* doc = addDocument();
        QVERIFY(doc);
        doc->OpenPlayer();
        clipped += clippedCaptions(doc->Player()) + controlsOutOfSight(doc->Player());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void documentAndEditWindow() {
        TWPal* doc = addDocument();
        QVERIFY(doc);
        QCOMPARE(doc->Views().size(), std::size_t{1});
        QStringList clipped = clippedCaptions(doc) + clippedCaptions(doc->Views()[0]) +
                              controlsOutOfSight(doc) + controlsOutOfSight(doc->Views()[0]);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // A box with a short text is still wide enough for its caption in the title bar.
    void messageBoxShowsItsCaption() {
        TWPal* doc = addDocument();
        QVERIFY(doc);
        int width = 0;
        QString caption;
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            width = box->width();
            caption = box->windowTitle();
            box->close();
        });
        platform::qtDialogs().message(
            {doc, "ZUBO -Palette-", "セーブしました。", platform::Icon::Information, platform::Buttons::Ok});
        QCOMPARE(caption, QStringLiteral("ZUBO -Palette-"));
        QFont title = QApplication::font();
        title.setBold(true);
        // The title bar's buttons and margins take about 100 pixels beside the caption.
        QVERIFY2(width >= QFontMetrics(title).horizontalAdvance(caption) + 100,
                 qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(TestFormFit)
#include "test_formfit.moc"
