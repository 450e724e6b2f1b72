// The forms' captions fit their controls with the fonts this system maps the designed font to: every
// label, check box, radio button, group box and button of each window and page is measured with the
// metrics of its own font against its own geometry and against its neighbours.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>

#include "app/formfont.h"
#include "app/zubedit.h"
#include "app/zubmain.h"
#include "app/zubnew.h"
#include "app/zubpal.h"
#include "image/zimage.h"
#include "platform/qtdialogs.h"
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
        const QStringList clipped = clippedCaptions(m_main.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void newImageDialog() {
        ZImage image;
        TWNew dlg(m_main.get(), m_main.get(), &image);
        dlg.show();
        const QStringList clipped = clippedCaptions(&dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    void documentAndEditWindow() {
        TWPal* doc = addDocument();
        QVERIFY(doc);
        QCOMPARE(doc->Views().size(), std::size_t{1});
        QStringList clipped = clippedCaptions(doc) + clippedCaptions(doc->Views()[0]);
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
