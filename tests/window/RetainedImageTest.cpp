/*
 * Tests window::RetainedImage on a fresh 8 x 5 picture per case, flushed first so only the case's
 * own write counts. The block is written either as a row-after-row vector through SetBlock or by a
 * callback that fills the image's rows through DrawInPlace. Every pixel of the picture is then
 * checked, and so is HasUnshownChanges. Pixel i of the block, counted row by row from its top-left
 * corner, carries i in red, so a misplaced pixel shows where it came from. Pixels outside the
 * block must stay 0.
 */
#include <QWidget>
#include <QtTest>
#include <vector>

#include "ViewerTestMain.h"
#include "platform/Color.h"
#include "window/RetainedImage.h"

// Blocks of pixels handed over row after row land where they belong, clipped by the picture,
// and only what was written is handed to the screen.
class RetainedImageTest : public QObject {
    Q_OBJECT

  private slots:
    void blocksLandRowAfterRowAndAreClipped();
    void picturesDrawnInPlaceLandAndAreClipped();
};

void RetainedImageTest::blocksLandRowAfterRowAndAreClipped() {
    const struct {
        const char* name;
        QRect block;
    } cases[] = {
        {"inside", QRect(2, 1, 3, 4)},
        {"one column", QRect(6, 0, 1, 5)},
        {"across the right and bottom edges", QRect(6, 3, 3, 4)},
        {"across the left and top edges", QRect(-2, -1, 4, 3)},
    };
    QWidget owner;
    for (const auto& c : cases) {
        window::RetainedImage picture(owner, QSize(8, 5));
        picture.Flush();  // the blank picture is not what is tested
        std::vector<platform::Color> rows;
        // The largest block here is 3 x 4 = 12 cells and the whole-picture case below is 40, so
        // the cast to uint8_t never wraps and qRgb(i, 7, 200) matches.
        for (int i = 0; i < c.block.width() * c.block.height(); ++i) {
            rows.push_back(platform::MakeColor(static_cast<std::uint8_t>(i), 7, 200));
        }
        picture.SetBlock(c.block.left(), c.block.top(), c.block.width(), rows);

        const QImage& image = picture.Image();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at(x, y);
                // Only used where the block contains the pixel; for the block (-2, -1, 4, 3),
                // pixel (0, 0) gives i = (0 + 1) * 4 + (0 + 2) = 6, past the clipped row and
                // columns.
                const int i = (y - c.block.top()) * c.block.width() + (x - c.block.left());
                const QRgb expected =
                    c.block.contains(at) ? qRgb(i, 7, 200) : QRgb{0};  // transparent: unwritten
                QVERIFY2(image.pixel(at) == expected,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name).arg(x).arg(y)));
            }
        }
        // The Flush above cleared any pending change, so this holds only if the clipped write
        // itself marked one.
        QVERIFY2(picture.HasUnshownChanges(), c.name);
    }
}

// A picture drawn straight into the image's rows: pixel i of the rectangle is colour i, as its
// store keeps it; a rectangle across an edge goes through a block and is clipped.
void RetainedImageTest::picturesDrawnInPlaceLandAndAreClipped() {
    const struct {
        const char* name;
        QRect block;
    } cases[] = {
        {"inside", QRect(2, 1, 3, 4)},
        {"the whole picture", QRect(0, 0, 8, 5)},
        {"one row", QRect(1, 4, 6, 1)},
        {"across the right and bottom edges", QRect(6, 3, 3, 4)},
        {"across the left and top edges", QRect(-2, -1, 4, 3)},
    };
    QWidget owner;
    // Every fifth index is the background colour, so drawing it in place is checked too;
    // expectations go through ToArgb rather than qRgb for that reason.
    const auto colour = [](int i) {
        return i % 5 == 4 ? platform::Background
                          : platform::MakeColor(static_cast<std::uint8_t>(i), 7, 200);
    };
    for (const auto& c : cases) {
        window::RetainedImage picture(owner, QSize(8, 5));
        picture.Flush();
        picture.DrawInPlace(c.block.left(), c.block.top(), c.block.width(), c.block.height(),
                            [&](const platform::PixelRows& rows) {
                                for (int y = 0; y < c.block.height(); ++y) {
                                    for (int x = 0; x < c.block.width(); ++x) {
                                        // Row(y) counts from the rectangle's top row, and x from
                                        // its left edge, so the callback fills the whole rectangle
                                        // even where it lies off the picture.
                                        rows.Row(y)[x] =
                                            rows.store(colour(y * c.block.width() + x));
                                    }
                                }
                            });
        const QImage& image = picture.Image();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at(x, y);
                const int i = (y - c.block.top()) * c.block.width() + (x - c.block.left());
                const QRgb expected =
                    c.block.contains(at) ? window::RetainedImage::ToArgb(colour(i)) : QRgb{0};
                QVERIFY2(image.pixel(at) == expected,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name).arg(x).arg(y)));
            }
        }
        QVERIFY2(picture.HasUnshownChanges(), c.name);
    }
}

VIEWER_TEST_MAIN(RetainedImageTest)
#include "RetainedImageTest.moc"
