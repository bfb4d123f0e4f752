#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <functional>

namespace testsupport {

// Compares `actual` pixel for pixel with what `expected` says each pixel must be. On a
// mismatch it saves the actual picture, the expected one and a diff (red where they differ)
// under $VIEWER_TEST_ARTIFACTS (default: the temp folder) and returns a message naming them;
// an empty message means the pictures agree.
inline QString ComparePicture(const QImage& actual, const std::function<QRgb(int, int)>& expected,
                              const QString& name) {
    QImage want(actual.size(), QImage::Format_ARGB32);
    QImage diff(actual.size(), QImage::Format_ARGB32);
    diff.fill(Qt::white);
    long mismatches = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected(x, y);
            want.setPixel(x, y, e);
            if (a != e) {
                if (mismatches++ == 0) {
                    first = QStringLiteral("(%1, %2): %3 instead of %4")
                                .arg(x)
                                .arg(y)
                                .arg(a, 8, 16, QLatin1Char('0'))
                                .arg(e, 8, 16, QLatin1Char('0'));
                }
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    if (mismatches == 0) {
        return {};
    }
    const QString folder = qEnvironmentVariable("VIEWER_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    const QString stem = folder + QLatin1Char('/') + name;
    actual.save(stem + QStringLiteral("-actual.png"));
    want.save(stem + QStringLiteral("-expected.png"));
    diff.save(stem + QStringLiteral("-diff.png"));
    return QStringLiteral("%1 pixels differ, first at %2; saved %3-{actual,expected,diff}.png")
        .arg(mismatches)
        .arg(first, stem);
}

}  // namespace testsupport

// Fails the Qt test with the comparison's message when the pictures differ.
#define CHECK_PICTURE(actual, expected, name)                                               \
    do {                                                                                    \
        const QString pictureMessage = testsupport::ComparePicture(actual, expected, name); \
        QVERIFY2(pictureMessage.isEmpty(), qPrintable(pictureMessage));                     \
    } while (false)
