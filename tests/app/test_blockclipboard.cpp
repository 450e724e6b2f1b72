// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel-block clipboard on the process's own system clipboard: this session's block back with its
// palette question, and images other programs put there (PNG, BMP, a plain image), hostile ones
// refused with a reason.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/blockclipboard.h"
#include "document/blockpng.h"
#include "tests/support/scripted_dialogs.h"

using document::BlockPalette;
using document::PixelBlock;
using testing_support::ScriptedDialogs;

namespace {

// Entry i: red i, green 255 - i, blue 7i: every entry differs from every other.
BlockPalette targetPalette() {
    BlockPalette p{};
    for (int i = 0; i < 256; ++i)
        document::setEntryRgb(
            p, i, std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | std::uint32_t((7 * i) & 255));
    return p;
}

std::uint32_t targetRgb(int i) { return document::entryRgb(targetPalette(), i); }

// A 4 x 3 block over `palette` using entries 0 (its transparent index), 1, 2 and 3.
PixelBlock smallBlock(const BlockPalette& palette) {
    PixelBlock b;
    b.width = 4;
    b.height = 3;
    b.indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    b.palette = palette;
    b.transparent = 0;
    return b;
}

void setForeign(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return {};
    return bytes;
}

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray be32(std::uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// A well-formed PNG head claiming width x height truecolour pixels, with no pixels at all.
QByteArray pngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray ihdr = "IHDR" + be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr)) + be32(0) + "IEND" +
           be32(crc32("IEND"));
}

// A BMP head claiming width x height 24-bit pixels, with none.
QByteArray bmpClaiming(std::int32_t width, std::int32_t height) {
    QByteArray b(54, '\0');
    auto le32 = [&](int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = char(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, 54);
    le32(10, 54);
    le32(14, 40);
    le32(18, std::uint32_t(width));
    le32(22, std::uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A 6 x 2 image of few colours: two that the target has exactly (entries 10 and 200), pure red and
// pure blue that it lacks, and a clear pixel when `clear`.
QImage fewColours(bool clear) {
    QImage image(6, 2, QImage::Format_ARGB32);
    const QRgb c[4] = {0xFF000000u | targetRgb(10), 0xFF000000u | targetRgb(200), 0xFFFF0000u, 0xFF0000FFu};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(x, y, c[(x + y) % 4]);
    if (clear) image.setPixel(5, 1, 0x00000000u);
    return image;
}

// The image as an 8-bit indexed one, its colours exactly (Qt's own conversion dithers).
QImage indexed(const QImage& image) {
    QList<QRgb> table;
    QImage out(image.size(), QImage::Format_Indexed8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (!table.contains(c)) table.push_back(c);
            out.setColorCount(int(table.size()));
            out.setColor(int(table.indexOf(c)), c);
            out.setPixel(x, y, uint(table.indexOf(c)));
        }
    return out;
}

// What each pixel of fewColours() must become over the target palette (7: the target's transparent).
std::vector<std::uint8_t> fewColoursExpected(bool clear) {
    const document::PaletteMatcher m(targetPalette());
    const std::uint8_t idx[4] = {10, 200, m.nearest(0xFF0000u), m.nearest(0x0000FFu)};
    std::vector<std::uint8_t> out;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) out.push_back(idx[(x + y) % 4]);
    if (clear) out.back() = 7;
    return out;
}

constexpr std::int32_t kTargetTransparent = 7;

}  // namespace

class TestBlockClipboard : public QObject {
    Q_OBJECT

private slots:
    void init() {
        blockclip::resetSession();
        QGuiApplication::clipboard()->clear();
    }

    // A copy pasted into a document of the same colours comes back as it went, with no question, and
    // the system clipboard holds an indexed PNG of it and a plain image.
    void samePaletteComesBackExactly() {
        ScriptedDialogs dialogs;
        const PixelBlock block = smallBlock(targetPalette());
        blockclip::put(block);

        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasFormat("image/png"));
        const QByteArray png = data->data("image/png");
        const document::ForeignBlock decoded =
            document::decodeBlockPng(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                     std::size_t(png.size()), BlockPalette{}, -1);
        QCOMPARE(int(decoded.fault), int(document::BlockFault::None));
        QVERIFY(decoded.block.indices == block.indices);
        QVERIFY(decoded.block.palette == block.palette);
        QCOMPARE(decoded.block.transparent, 0);
        QVERIFY(data->hasImage());
        const QImage plain = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(plain.size(), QSize(4, 3));
        QCOMPARE(plain.pixel(1, 0), 0xFF000000u | targetRgb(1));
        QCOMPARE(qAlpha(plain.pixel(0, 0)), 0);

        std::string status = "stale";
        const auto got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
        QVERIFY(got);
        QVERIFY(got->indices == block.indices);
        QVERIFY(got->palette == targetPalette());
        QCOMPARE(got->transparent, 0);
        QCOMPARE(status, std::string());
        QCOMPARE(dialogs.prompts.size(), std::size_t(0));
    }

    // Another palette asks once; the answer holds for the session. Cancel pastes nothing and is asked
    // again next time.
    void differingPaletteAsksOnce_data() {
        QTest::addColumn<int>("answer");
        QTest::addRow("keep colours") << int(platform::Answer::Yes);
        QTest::addRow("keep indices") << int(platform::Answer::No);
        QTest::addRow("cancel, then keep indices") << int(platform::Answer::Cancel);
    }
    void differingPaletteAsksOnce() {
        QFETCH(int, answer);
        ScriptedDialogs dialogs;
        // Entry 1 is the target's 50, entry 2 a colour the target lacks, entry 3 the target's own;
        // entry 0 (transparent) differs too.
        BlockPalette source = targetPalette();
        document::setEntryRgb(source, 0, 0x123456);
        document::setEntryRgb(source, 1, targetRgb(50));
        document::setEntryRgb(source, 2, 0xFF00FF);
        const PixelBlock block = smallBlock(source);
        blockclip::put(block);

        const std::uint8_t magenta = document::PaletteMatcher(targetPalette()).nearest(0xFF00FF);
        std::string status;
        const bool cancelFirst = answer == int(platform::Answer::Cancel);
        if (cancelFirst) {
            dialogs.answer(platform::Answer::Cancel);
            QVERIFY(!blockclip::take(targetPalette(), kTargetTransparent, nullptr, status));
            QCOMPARE(status, std::string());
            QCOMPARE(dialogs.prompts.size(), std::size_t(1));
            answer = int(platform::Answer::No);
        }
        dialogs.answer(platform::Answer(answer));
        for (int paste = 0; paste < 2; ++paste) {
            const auto got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
            QVERIFY(got);
            QVERIFY(got->palette == targetPalette());
            if (answer == int(platform::Answer::Yes)) {
                const std::vector<std::uint8_t> want = {7,  50, magenta, 3,  3,       magenta,
                                                        50, 7,  50,      50, magenta, magenta};
                QVERIFY(got->indices == want);
                QCOMPARE(got->transparent, kTargetTransparent);
                QCOMPARE(status, std::string("貼り付けたブロックの 1 色を近い色に置き換えました。"));
            } else {
                QVERIFY(got->indices == block.indices);
                QCOMPARE(got->transparent, 0);
                QCOMPARE(status, std::string());
            }
        }
        QCOMPARE(dialogs.prompts.size(), std::size_t(cancelFirst ? 2 : 1));
        QCOMPARE(dialogs.unexpected, 0);
        const testing_support::RecordedPrompt& p = dialogs.prompts.back();
        QCOMPARE(int(p.buttons), int(platform::Buttons::YesNoCancel));
        QVERIFY(p.text.find("「はい」: 色を保つ") != std::string::npos);
        QVERIFY(p.text.find("「いいえ」: インデックスを保つ") != std::string::npos);
    }

    // Once another program replaces the clipboard, a paste takes its image, not the block put before;
    // a clipboard keeper that passes on only our PNG still gives our block back.
    void replacedClipboardIsForeign() {
        ScriptedDialogs dialogs;
        BlockPalette source = targetPalette();
        document::setEntryRgb(source, 2, 0xFF00FF);
        blockclip::put(smallBlock(source));
        const QByteArray ours = QGuiApplication::clipboard()->mimeData()->data("image/png");

        auto* data = new QMimeData;
        data->setData("image/png", encoded(fewColours(false), "PNG"));
        setForeign(data);
        std::string status;
        auto got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
        QVERIFY(got);
        QVERIFY(got->indices == fewColoursExpected(false));
        QCOMPARE(dialogs.prompts.size(), std::size_t(0));

        data = new QMimeData;
        data->setData("image/png", ours);
        setForeign(data);
        dialogs.answer(platform::Answer::No);
        got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
        QVERIFY(got);
        QVERIFY(got->indices == smallBlock(source).indices);
        QCOMPARE(dialogs.prompts.size(), std::size_t(1));
    }

    // Up to 256 colours from another program, in each form it may offer: the document has one palette,
    // so exact colours land on their entries, the rest on the nearest, clear pixels on the target's
    // transparent index; the status counts the colours that were not exact.
    void foreignFewColours_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("clear");
        QTest::addRow("truecolour png") << "png" << true;
        QTest::addRow("indexed png") << "indexed png" << true;
        QTest::addRow("bmp") << "bmp" << false;
        QTest::addRow("plain image") << "image" << true;
    }
    void foreignFewColours() {
        QFETCH(QString, form);
        QFETCH(bool, clear);
        ScriptedDialogs dialogs;
        const QImage image = fewColours(clear);
        auto* data = new QMimeData;
        if (form == "png")
            data->setData("image/png", encoded(image, "PNG"));
        else if (form == "indexed png")
            data->setData("image/png", encoded(indexed(image), "PNG"));
        else if (form == "bmp")
            data->setData("image/bmp", encoded(image.convertToFormat(QImage::Format_RGB32), "BMP"));
        else
            data->setImageData(image);
        setForeign(data);

        std::string status;
        const auto got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
        QVERIFY(got);
        QCOMPARE(got->width, 6);
        QCOMPARE(got->height, 2);
        QVERIFY(got->palette == targetPalette());
        QVERIFY(got->indices == fewColoursExpected(clear));
        QCOMPARE(got->transparent, clear ? kTargetTransparent : -1);
        QCOMPARE(status, std::string("貼り付けた画像の 2 色を近い色に置き換えました。"));
        QCOMPARE(dialogs.prompts.size(), std::size_t(0));
    }

    // More than 256 colours go to the nearest entries; a colour the target has stays exact.
    void foreignManyColours_data() {
        QTest::addColumn<QString>("form");
        QTest::addRow("png") << "png";
        QTest::addRow("bmp") << "bmp";
    }
    void foreignManyColours() {
        QFETCH(QString, form);
        QImage image(20, 20, QImage::Format_RGB32);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const std::uint32_t rgb = std::uint32_t(x * 13) << 16 | std::uint32_t(y * 13) << 8 | 0x40;
                image.setPixel(x, y, 0xFF000000u | rgb);
                colours.insert(rgb);
            }
        image.setPixel(0, 0, 0xFF000000u | targetRgb(33));  // one the target holds exactly
        colours.erase(0x000040);
        const document::PaletteMatcher matcher(targetPalette());
        std::int64_t inexact = 0;
        for (std::uint32_t c : colours) inexact += matcher.exact(c) < 0 ? 1 : 0;
        QVERIFY(colours.size() + 1 > 256 && inexact > 0);

        auto* data = new QMimeData;
        data->setData(form == "png" ? "image/png" : "image/bmp",
                      encoded(image, form == "png" ? "PNG" : "BMP"));
        setForeign(data);
        std::string status;
        const auto got = blockclip::take(targetPalette(), kTargetTransparent, nullptr, status);
        QVERIFY(got);
        QVERIFY(got->palette == targetPalette());
        QCOMPARE(int(got->at(0, 0)), 33);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(got->at(x, y), matcher.nearest(image.pixel(x, y) & 0xFFFFFFu));
        QCOMPARE(status, "貼り付けた画像の " + std::to_string(inexact) + " 色を近い色に置き換えました。");
    }

    // Hostile or broken data is refused with a reason, never read at the size it claims.
    void hostileDataIsRefused_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QString>("reason");
        const QString broken = QString::fromUtf8("壊れている");
        const QString large = QString::fromUtf8("大きすぎる");
        QTest::addRow("garbage png") << "image/png" << QByteArray("not a picture at all") << QSize()
                                     << broken;
        QTest::addRow("cut png") << "image/png" << encoded(fewColours(false), "PNG").left(40) << QSize()
                                 << broken;
        QTest::addRow("png of 100000 x 100000")
            << "image/png" << pngClaiming(100000, 100000) << QSize() << large;
        QTest::addRow("png of 8192 x 8193") << "image/png" << pngClaiming(8192, 8193) << QSize() << large;
        QTest::addRow("bmp of 100000 x 100000")
            << "image/bmp" << bmpClaiming(100000, 100000) << QSize() << large;
        QTest::addRow("bmp of 20000 x 1") << "image/bmp" << bmpClaiming(20000, 1) << QSize() << large;
        QTest::addRow("garbage bmp") << "image/bmp" << QByteArray("BMgarbage") << QSize() << broken;
        QTest::addRow("image of 9000 x 9000") << "image" << QByteArray() << QSize(9000, 9000) << large;
        QTest::addRow("image of 16385 x 1") << "image" << QByteArray() << QSize(16385, 1) << large;
    }
    void hostileDataIsRefused() {
        QFETCH(QString, form);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, imageSize);
        QFETCH(QString, reason);
        auto* data = new QMimeData;
        if (form == "image") {
            QImage image(imageSize, QImage::Format_Mono);  // small to hold, huge as 32-bit pixels
            QVERIFY(!image.isNull());
            image.fill(0);
            data->setImageData(image);
        } else {
            data->setData(form, bytes);
        }
        setForeign(data);
        std::string status;
        QVERIFY(!blockclip::take(targetPalette(), kTargetTransparent, nullptr, status));
        QVERIFY2(QString::fromStdString(status).contains(reason), status.c_str());
    }

    // No image on the clipboard: nothing to paste and nothing to say.
    void textIsNothing() {
        auto* data = new QMimeData;
        data->setText("words");
        setForeign(data);
        std::string status = "stale";
        QVERIFY(!blockclip::take(targetPalette(), kTargetTransparent, nullptr, status));
        QCOMPARE(status, std::string());
    }
};

QTEST_MAIN(TestBlockClipboard)
#include "test_blockclipboard.moc"
