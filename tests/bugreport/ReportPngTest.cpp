/*
 * Checks SaveReportPng, which writes the top-left width-by-height part of an image to a PNG file
 * and reports success. Each file is checked twice: by loading it with QImage and by walking its
 * raw chunks. Together these confirm an 8-bit RGB, non-interlaced image with only IHDR, IDAT and
 * IEND chunks. The optional progress callback must report 0, then one value per row on a 0 to 8192
 * scale, then 0 again. Bad paths, sizes outside the image, a null image and a full device must all
 * return false.
 */
#include "bugreport/ReportPng.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace bugreport;
using testsupport::TempFolder;

namespace {

// Every channel changes with position, so a shifted or altered pixel shows when the pixels are
// compared.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37) & 0xff, (y * 11) & 0xff, (x ^ y) & 0xff));
    }
    return image;
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The file's chunks in order; empty when it is not a PNG.
std::vector<Chunk> Chunks(const QByteArray& file)
{
    std::vector<Chunk> chunks;
    // A PNG file must start with the eight-byte PNG signature.
    if (!file.startsWith("\x89PNG\r\n\x1a\n"))
        return chunks;
    qsizetype at = 8;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so it
    // takes 12 bytes plus its data. For example, IHDR with 13 data bytes moves at from 8 to 33. A
    // chunk that would run past the end stops the walk, and the CRC is not checked.
    while (at + 12 <= file.size()) {
        const auto length = qFromBigEndian<quint32>(file.constData() + at);
        if (at + 12 + qsizetype(length) > file.size())
            break;
        chunks.push_back({file.mid(at + 4, 4), file.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

class ReportPngTest : public testing::Test {
protected:
    TempFolder folder_;
    // Members are built in declaration order, so folder_ exists before path_ is computed from it.
    QString path_ = folder_.File(QStringLiteral("screenshot.png"));
};

TEST_F(ReportPngTest, WritesAnRgbPngWithTheSamePixels)
{
    const QImage image = Pattern(61, 37);
    ASSERT_TRUE(SaveReportPng(path_, image, 61, 37));

    // Reading the file back through QImage and comparing every pixel shows the encoding loses
    // nothing.
    const QImage back(path_);
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), QSize(61, 37));
    EXPECT_FALSE(back.hasAlphaChannel());
    for (int y = 0; y < 37; ++y) {
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    }

    const std::vector<Chunk> chunks = Chunks(folder_.Read(QStringLiteral("screenshot.png")));
    ASSERT_GE(chunks.size(), 3u);
    const Chunk& header = chunks.front();
    ASSERT_EQ(header.type, "IHDR");
    ASSERT_EQ(header.data.size(), 13);
    // IHDR holds the width in bytes 0 to 3, the height in 4 to 7, the bit depth at 8, the colour
    // type at 9 and the interlace method at 12.
    EXPECT_EQ(qFromBigEndian<quint32>(header.data.constData()), 61u);
    EXPECT_EQ(qFromBigEndian<quint32>(header.data.constData() + 4), 37u);
    EXPECT_EQ(header.data.at(8), 8) << "bit depth";
    EXPECT_EQ(header.data.at(9), 2) << "colour type RGB";
    EXPECT_EQ(header.data.at(12), 0) << "not interlaced";
    EXPECT_EQ(chunks.back().type, "IEND");
    for (const Chunk& chunk : chunks) {
        EXPECT_TRUE(chunk.type == "IHDR" || chunk.type == "IDAT" || chunk.type == "IEND")
            << "ancillary chunk " << chunk.type.constData();
    }
}

TEST_F(ReportPngTest, ReplacesAnOlderFile)
{
    // A size under 1000 bytes afterwards shows that none of the 100000 old bytes remain after the
    // new image.
    testsupport::WriteFile(path_, QByteArray(100000, 'o'));
    ASSERT_TRUE(SaveReportPng(path_, Pattern(4, 4), 4, 4));
    EXPECT_EQ(QImage(path_).size(), QSize(4, 4));
    EXPECT_LT(QFileInfo(path_).size(), 1000) << "the old bytes are gone";
}

TEST_F(ReportPngTest, SmallerSizeWritesTheTopLeftPart)
{
    const QImage image = Pattern(50, 80);
    ASSERT_TRUE(SaveReportPng(path_, image, 30, 20));
    const QImage back(path_);
    ASSERT_EQ(back.size(), QSize(30, 20));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(ReportPngTest, ProgressRisesPerRowAndEndsAtZero)
{
    // Tall enough that the steps are fractions of a row's share.
    const int height = 3000;
    std::vector<int> seen;
    ASSERT_TRUE(SaveReportPng(path_, Pattern(8, height), 8, height,
                              [&](int progress) { seen.push_back(progress); }));
    ASSERT_EQ(seen.size(), std::size_t(height) + 2) << "0, one per row, 0";
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 0);
    for (int row = 0; row < height; ++row)
        ASSERT_EQ(seen[std::size_t(row) + 1], row * 8192 / height) << "row " << row;
    EXPECT_GT(seen[std::size_t(height)], 8180);
}

TEST_F(ReportPngTest, RefusesWhatItCannotWrite)
{
    const QImage image = Pattern(10, 10);
    EXPECT_FALSE(SaveReportPng(folder_.File(QStringLiteral("no/such/folder.png")), image, 10, 10));
    EXPECT_FALSE(SaveReportPng(folder_.Path(), image, 10, 10)) << "a folder";

    const struct {
        int width;
        int height;
    } sizes[] = {{0, 10}, {10, 0}, {-1, 10}, {11, 10}, {10, 11}, {100000, 100000}};
    // A zero or negative size, a size larger than the 10x10 image, or 100000 by 100000 must each
    // be refused.
    for (const auto& size : sizes) {
        EXPECT_FALSE(SaveReportPng(path_, image, size.width, size.height))
            << size.width << "x" << size.height;
    }
    // A null image is refused even for a 1x1 size.
    EXPECT_FALSE(SaveReportPng(path_, QImage(), 1, 1));
}

TEST_F(ReportPngTest, FullDiskFails)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail with no space left, so the failed write must make the call return
    // false.
    EXPECT_FALSE(SaveReportPng(QStringLiteral("/dev/full"), Pattern(200, 200), 200, 200));
}

} // namespace
