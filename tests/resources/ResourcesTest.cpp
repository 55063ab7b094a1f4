#include "order/ChallengeCodes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <cstdlib>
#include <vector>

namespace {

QString CodePicturePath(int picture) {
    return QStringLiteral(":/pictures/code%1.jpg").arg(picture);
}

// Mean difference per channel, 0 ... 255, between two pictures brought to the size they are shown at.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.scaled(97, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(97, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    long total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            total +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return static_cast<double>(total) / (3.0 * x.width() * x.height());
}

TEST(Resources, CodePicturesHaveTheirSizeAndDifferFromEachOther) {
    std::vector<QImage> pictures;
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        SCOPED_TRACE(CodePicturePath(picture).toStdString());
        const QImage image(CodePicturePath(picture));
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 116);
        EXPECT_LE(image.width(), 123);
        EXPECT_GE(image.height(), 34);
        EXPECT_LE(image.height(), 40);
        pictures.push_back(image);
    }
    // Clearly apart even when shrunk into the picture box, not merely a few bytes apart.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(MeanDifference(pictures[i], pictures[j]), 10.0)
                << "pictures " << i + FirstPicture << " and " << j + FirstPicture;
}

TEST(Resources, Logo) {
    const QImage logo(QStringLiteral(":/pictures/logo.jpg"));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(216, 221));
}

// Whether a pixel is close to a colour, channel by channel.
bool Near(QRgb pixel, QRgb colour, int tolerance = 40) {
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// The share of a region's pixels near a colour.
double Share(const QImage& image, const QRect& region, QRgb colour) {
    int near = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            near += Near(image.pixel(x, y), colour) ? 1 : 0;
    return static_cast<double>(near) / (region.width() * region.height());
}

TEST(Resources, IconCarriesTheUsualSizesInFullColour) {
    const QString path = QStringLiteral(":/icons/MAINICON.ico");
    QImageReader reader(path);
    QList<int> sizes;
    QImage largest;
    do {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.hasAlphaChannel()) << image.width() << " pixels";
        sizes.append(image.width());
        if (image.width() > largest.width())
            largest = image.convertToFormat(QImage::Format_ARGB32);
    } while (reader.jumpToNextImage());
    EXPECT_EQ(sizes, (QList<int>{16, 24, 32, 48, 64, 256}));

    // The directory announces 32 bits a pixel for each image, never a palette.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 6 + 16 * sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const char* entry = bytes.constData() + 6 + 16 * i;
        EXPECT_EQ(static_cast<unsigned char>(entry[2]), 0u) << "image " << i << " has a palette";
        EXPECT_EQ(static_cast<unsigned char>(entry[6]) | static_cast<unsigned char>(entry[7]) << 8, 32)
            << "image " << i;
    }

    // The design, in the largest image: the brand name in dark blue across the top, the grey head on the
    // left, the red-and-white ground and the yellow arcs on the right.
    ASSERT_EQ(largest.width(), 256);
    QSet<QRgb> colours;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            colours.insert(largest.pixel(x, y));
    EXPECT_GT(colours.size(), 1000) << "a full-colour drawing, not a 16-colour one";
    EXPECT_GT(Share(largest, QRect(16, 8, 224, 52), qRgb(30, 55, 150)), 0.15) << "brand name";
    EXPECT_GT(Share(largest, QRect(10, 120, 80, 100), qRgb(140, 140, 146)), 0.5) << "head";
    const QRect ground(124, 76, 120, 40);
    EXPECT_GT(Share(largest, ground, qRgb(210, 30, 35)), 0.3) << "red squares";
    EXPECT_GT(Share(largest, ground, qRgb(255, 255, 255)), 0.3) << "white squares";
    EXPECT_GT(Share(largest, QRect(130, 150, 110, 100), qRgb(255, 214, 0)), 0.08) << "sound-wave arcs";
    EXPECT_EQ(qAlpha(largest.pixel(0, 0)), 0) << "rounded corners";
}

} // namespace
