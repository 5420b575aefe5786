// The committed pictures in resources/ must be what zendrel-artwork draws,
// in the sizes and looks the window and dialogs rely on.

#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::BuiltProgram;
using testsupport::ReadFile;
using testsupport::TempFolder;

// If ZENDREL_SOURCE_DIR is unset, this becomes "/resources".
QString CommittedFolder()
{
    return qEnvironmentVariable("ZENDREL_SOURCE_DIR") + QStringLiteral("/resources");
}

// Returns paths relative to the root, sorted, so two folders can be compared as joined strings.
QStringList FilesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Empty when the two files hold the same picture. Anti-aliased edges may
// differ by a few levels between processors (Qt's raster engine picks its
// SIMD path at run time), so pictures are compared pixel by pixel within a
// small tolerance; any other file must match byte for byte.
std::string Difference(const QString& generated, const QString& committed)
{
    const QByteArray a = ReadFile(generated);
    const QByteArray b = ReadFile(committed);
    if (a == b)
        return {};
    // Any file other than a .png that is not byte-identical fails here.
    if (!generated.endsWith(QStringLiteral(".png")))
        return "the bytes differ";
    // Both pictures are converted to ARGB32, so pixel() values compare in one format whatever the
    // PNGs store.
    const QImage x = QImage::fromData(a).convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage::fromData(b).convertToFormat(QImage::Format_ARGB32);
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return "the sizes differ or a picture does not decode";
    // One channel off by more than 12 fails at once. For example, 200 against 209 is tolerated but
    // counted, while 200 against 215 fails, naming that pixel.
    constexpr int kLevels = 12;
    qsizetype off = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int worst =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (worst > kLevels)
                return "pixel (" + std::to_string(col) + ", " + std::to_string(row) +
                       ") differs by " + std::to_string(worst) + " levels";
            off += worst > 0;
        }
    }
    // Edges only: a changed drawing touches far more pixels.
    if (off * 50 > qsizetype(x.width()) * x.height())
        return std::to_string(off) + " pixels differ slightly";
    return {};
}

class ArtworkTest : public ::testing::Test {
protected:
    // The generator runs once for the whole suite, into a temporary folder, with a 60-second
    // limit. Its stderr is kept for the failure message.
    static void SetUpTestSuite()
    {
        out_ = std::make_unique<TempFolder>();
        const auto r = testsupport::Run(BuiltProgram(QStringLiteral("zendrel-artwork")),
                                        {out_->Path()}, 60000);
        runOk_ = r.exitCode == 0;
        if (!runOk_)
            runError_ = r.err.toStdString();
    }
    static void TearDownTestSuite() { out_.reset(); }

    // Each test fails with the generator's own error instead of with missing pictures.
    void SetUp() override { ASSERT_TRUE(runOk_) << runError_; }

    static QImage Generated(const QString& path)
    {
        // A missing or broken picture is recorded as a failure, but a null image is still returned
        // so the test can go on to its other checks.
        QImage image(out_->File(path));
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        return image;
    }

    // Static, so every test of the suite reads the same generated files. It is reset in
    // TearDownTestSuite.
    static inline std::unique_ptr<TempFolder> out_;
    static inline bool runOk_ = false;
    static inline std::string runError_;
};

TEST_F(ArtworkTest, CommittedResourcesMatchTheGenerator)
{
    const QStringList generated = FilesUnder(out_->Path());
    const QStringList committed = FilesUnder(CommittedFolder());
    // An empty output would make both the list comparison and the file loop pass without checking
    // anything.
    ASSERT_FALSE(generated.isEmpty());
    EXPECT_EQ(generated.join(QLatin1Char('\n')).toStdString(),
              committed.join(QLatin1Char('\n')).toStdString())
        << "resources/ holds other files than the generator writes; run `ninja artwork`";
    for (const QString& file : generated) {
        // Files missing from resources/ are already reported by the list comparison above.
        if (!committed.contains(file))
            continue;
        EXPECT_EQ(Difference(out_->File(file), CommittedFolder() + u'/' + file), "")
            << file.toStdString() << " differs from its generator; run `ninja artwork`";
    }
}

TEST_F(ArtworkTest, ResourceFileListsEveryFileOnce)
{
    QFile qrc(out_->File(QStringLiteral("resources.qrc")));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&qrc);
    QSet<QString> aliases;
    QStringList listed;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("file")) {
            const QString alias = xml.attributes().value(QStringLiteral("alias")).toString();
            EXPECT_FALSE(alias.isEmpty());
            EXPECT_FALSE(aliases.contains(alias)) << alias.toStdString();
            aliases.insert(alias);
            listed << xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Sorted like FilesUnder, so the two lists compare element by element.
    listed.sort();
    QStringList files = FilesUnder(out_->Path());
    // The .qrc does not list itself.
    files.removeAll(QStringLiteral("resources.qrc"));
    EXPECT_EQ(listed, files);
    // Spot checks that the aliases include names of each kind: face, doubled picture, bug report,
    // updater, icon and sound.
    for (const char* alias : {"skin/133.png", "skin/133@2x.png", "bugreport/0.png",
                              "updater/102.png", "icon/128-256.png", "sound/174.wav"})
        EXPECT_TRUE(aliases.contains(QLatin1String(alias))) << alias;
}

// A picture's path in the generator's output and its expected size at scale 1.
struct Size {
    const char* path;
    int width;
    int height;
};

// Pixel sizes the window layout, the bug reporter and the updater expect.
const Size kSizes[] = {
    {"skin/133.png", 366, 438},  {"skin/131.png", 336, 184},  {"skin/139.png", 336, 184},
    {"skin/134.png", 39, 36},    {"skin/156.png", 39, 36},    {"skin/135.png", 34, 28},
    {"skin/154.png", 34, 28},    {"skin/147.png", 34, 28},    {"skin/155.png", 34, 28},
    {"skin/148.png", 39, 37},    {"skin/157.png", 39, 37},    {"skin/149.png", 40, 37},
    {"skin/158.png", 40, 37},    {"skin/168.png", 37, 35},    {"skin/169.png", 37, 35},
    {"skin/136.png", 99, 26},    {"skin/159.png", 99, 26},    {"skin/170.png", 99, 26},
    {"skin/137.png", 98, 26},    {"skin/160.png", 98, 26},    {"skin/138.png", 98, 26},
    {"skin/161.png", 98, 26},    {"skin/140.png", 338, 42},   {"skin/150.png", 338, 42},
    {"skin/143.png", 338, 42},   {"skin/167.png", 338, 42},   {"skin/141.png", 338, 42},
    {"skin/152.png", 338, 42},   {"skin/144.png", 338, 42},   {"skin/151.png", 338, 42},
    {"skin/145.png", 338, 42},   {"skin/146.png", 338, 42},   {"skin/142.png", 338, 42},
    {"skin/153.png", 338, 42},   {"skin/163.png", 338, 42},   {"skin/164.png", 338, 42},
    {"skin/165.png", 338, 42},   {"skin/166.png", 338, 42},   {"bugreport/0.png", 96, 24},
    {"bugreport/1.png", 96, 24}, {"bugreport/2.png", 96, 24}, {"bugreport/3.png", 96, 24},
    {"bugreport/4.png", 96, 24}, {"bugreport/5.png", 96, 24}, {"bugreport/6.png", 96, 24},
    {"bugreport/7.png", 96, 24}, {"bugreport/8.png", 96, 24}, {"updater/102.png", 73, 63},
    {"updater/103.png", 73, 63},
};

TEST_F(ArtworkTest, PicturesHaveTheirSizesAndDoubles)
{
    for (const Size& s : kSizes) {
        const QString path = QLatin1String(s.path);
        SCOPED_TRACE(s.path);
        const QImage one = Generated(path);
        EXPECT_EQ(one.size(), QSize(s.width, s.height));
        // Opaque pictures: the window copies them over its face unblended.
        EXPECT_FALSE(one.hasAlphaChannel());
        const QImage two = Generated(path.left(path.size() - 4) + QStringLiteral("@2x.png"));
        EXPECT_EQ(two.size(), QSize(2 * s.width, 2 * s.height));
    }
}

TEST_F(ArtworkTest, IconsComeInEveryDesktopSizeWithTransparentCorners)
{
    // The icon sizes requested as desktop sizes.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = Generated(QStringLiteral("icon/zendrel-%1.png").arg(size));
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_TRUE(icon.hasAlphaChannel());
        // Both corners must be fully transparent and two inner points fully opaque. At 16 pixels,
        // those points are (8, 8) and (8, 3).
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 5)), 255);
    }
}

// Share of pixels that differ clearly in some channel.
double ChangedShare(const QImage& a, const QImage& b)
{
    // Pictures of different sizes count as fully changed.
    if (a.size() != b.size())
        return 1.0;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts as changed only if some colour channel differs by more than 24. Alpha
            // is not compared.
            if (qAbs(qRed(p) - qRed(q)) > 24 || qAbs(qGreen(p) - qGreen(q)) > 24 ||
                qAbs(qBlue(p) - qBlue(q)) > 24)
                ++changed;
        }
    return double(changed) / (a.width() * a.height());
}

TEST_F(ArtworkTest, HoverAndStatePicturesDifferVisibly)
{
    // Each pair holds pictures that must not look alike, such as a normal picture and its hover or
    // state picture.
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {
        {"skin/134", "skin/156"},       {"skin/135", "skin/154"},
        {"skin/147", "skin/155"},       {"skin/148", "skin/157"},
        {"skin/149", "skin/158"},       {"skin/168", "skin/169"},
        {"skin/136", "skin/159"},       {"skin/137", "skin/160"},
        {"skin/138", "skin/161"},       {"skin/140", "skin/150"},
        {"skin/141", "skin/152"},       {"skin/144", "skin/151"},
        {"skin/142", "skin/153"},       {"skin/163", "skin/164"},
        {"skin/165", "skin/166"},       {"skin/135", "skin/147"},
        {"skin/136", "skin/170"},       {"skin/141", "skin/144"},
        {"skin/143", "skin/167"},       {"skin/145", "skin/146"},
        {"bugreport/0", "bugreport/1"}, {"bugreport/0", "bugreport/2"},
        {"bugreport/1", "bugreport/2"}, {"bugreport/0", "bugreport/3"},
        {"bugreport/3", "bugreport/6"},
    };
    for (const auto& pair : pairs) {
        // Each pair is checked at both scales. More than 1% of pixels must change clearly.
        for (const char* suffix : {".png", "@2x.png"}) {
            const QString a = QLatin1String(pair.a) + QLatin1String(suffix);
            const QString b = QLatin1String(pair.b) + QLatin1String(suffix);
            SCOPED_TRACE((a + QStringLiteral(" vs ") + b).toStdString());
            EXPECT_GT(ChangedShare(Generated(a), Generated(b)), 0.01);
        }
    }
}

TEST_F(ArtworkTest, UpdaterStripsDifferFromEachOther)
{
    for (const char* path : {"updater/102.png", "updater/103.png"}) {
        SCOPED_TRACE(path);
        const QImage image = Generated(QLatin1String(path));
        // Each updater picture stacks three 73x21 button strips, at y 0, 21 and 42.
        const QImage plain = image.copy(0, 0, 73, 21);
        const QImage hot = image.copy(0, 21, 73, 21);
        const QImage pressed = image.copy(0, 42, 73, 21);
        // Each strip must differ clearly from the other two in more than 30% of its pixels.
        EXPECT_GT(ChangedShare(plain, hot), 0.3);
        EXPECT_GT(ChangedShare(plain, pressed), 0.3);
        EXPECT_GT(ChangedShare(hot, pressed), 0.3);
    }
    // The two updater pictures must also differ from each other, in more than 2% of pixels.
    EXPECT_GT(ChangedShare(Generated(QStringLiteral("updater/102.png")),
                           Generated(QStringLiteral("updater/103.png"))),
              0.02);
}

// Mean HSV saturation (0..1) of `image` inside `margin` pixels from its edges.
double MeanSaturation(const QImage& image, int margin)
{
    double sum = 0;
    int count = 0;
    for (int y = margin; y < image.height() - margin; ++y)
        for (int x = margin; x < image.width() - margin; ++x) {
            sum += QColor(image.pixel(x, y)).hsvSaturationF();
            ++count;
        }
    // When twice the margin reaches the width or height, no pixel is read and the mean is 0.
    return count ? sum / count : 0.0;
}

TEST_F(ArtworkTest, BusyButtonsAreGreyAndActiveOnesColoured)
{
    const struct {
        const char* path;
        bool grey;
    } cases[] = {
        {"skin/143.png", true},  {"skin/167.png", true},  {"skin/145.png", true},
        {"skin/146.png", true},  {"skin/140.png", false}, {"skin/150.png", false},
        {"skin/141.png", false}, {"skin/152.png", false}, {"skin/144.png", false},
        {"skin/151.png", false}, {"skin/142.png", false}, {"skin/153.png", false},
        {"skin/163.png", false}, {"skin/164.png", false}, {"skin/165.png", false},
        {"skin/166.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The 8-pixel margin leaves out the button's edge. A 338x42 picture is measured over its
        // inner 322x26.
        const double saturation = MeanSaturation(Generated(QLatin1String(c.path)), 8);
        if (c.grey)
            EXPECT_LT(saturation, 0.12);
        else
            EXPECT_GT(saturation, 0.35);
    }
}

bool IsRed(QRgb p)
{
    // Red here means strong red with weak green and blue. This is looser than pure red, so
    // anti-aliased asterisk pixels count.
    return qRed(p) > 200 && qGreen(p) < 110 && qBlue(p) < 110;
}

// Counts red pixels in columns left up to but not including right, over all rows.
int RedPixels(const QImage& image, int left, int right)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < right; ++x)
            count += IsRed(image.pixel(x, y));
    return count;
}

TEST_F(ArtworkTest, NewEntriesTabHasARedAsteriskOnEachSide)
{
    const QImage fresh = Generated(QStringLiteral("skin/170.png"));
    const QImage plain = Generated(QStringLiteral("skin/136.png"));
    // For the 99-pixel-wide tab, the outer thirds are columns 0 to 32 and 66 to 98. The middle,
    // columns 33 to 65, must hold no red.
    const int third = fresh.width() / 3;
    EXPECT_GT(RedPixels(fresh, 0, third), 10);
    EXPECT_GT(RedPixels(fresh, fresh.width() - third, fresh.width()), 10);
    EXPECT_EQ(RedPixels(fresh, third, fresh.width() - third), 0);
    // The plain tab picture must hold no red anywhere.
    EXPECT_EQ(RedPixels(plain, 0, plain.width()), 0);
}

TEST_F(ArtworkTest, DialogButtonsCarryWhiteWordsOnBlue)
{
    // Each button face: the nine bug-report pictures and the updater's strips.
    std::vector<std::pair<QString, QRect>> faces;
    // Nine bug-report faces, 0 to 8, are each checked whole. Each updater picture gives three
    // faces, one per strip.
    for (int n = 0; n < 9; ++n)
        faces.emplace_back(QStringLiteral("bugreport/%1.png").arg(n), QRect(0, 0, 96, 24));
    for (const char* path : {"updater/102.png", "updater/103.png"})
        for (int row = 0; row < 3; ++row)
            faces.emplace_back(QLatin1String(path), QRect(0, 21 * row, 73, 21));
    for (const auto& [path, rect] : faces) {
        SCOPED_TRACE((path + QStringLiteral(" row %1").arg(rect.top())).toStdString());
        const QImage image = Generated(path).copy(rect);
        int blue = 0;
        int white = 0;
        int inner = 0;
        // A 3-pixel border is skipped. A 96x24 face has 90x18 = 1620 inner pixels, of which more
        // than 810 must be blue.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x) {
                const QColor c(image.pixel(x, y));
                ++inner;
                // Saturation is on Qt's 0 to 255 scale and hue is in degrees. Grey and white have
                // hue -1, so they never count as blue.
                if (c.hsvSaturation() > 100 && c.hsvHue() >= 200 && c.hsvHue() <= 235)
                    ++blue;
                if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                    ++white;
            }
        EXPECT_GT(blue, inner / 2);
        // More than 15 near-white pixels are taken as the button's words.
        EXPECT_GT(white, 15);
    }
}

TEST_F(ArtworkTest, NormalButtonPicturesMatchTheFaceAtTheirPlaces)
{
    // Where each control sits in the window; its normal picture is what the
    // face shows there, so the face and the buttons meet without a seam.
    const struct {
        const char* path;
        int x;
        int y;
    } places[] = {
        {"skin/134", 6, 14},   {"skin/148", 45, 13}, {"skin/168", 86, 15},  {"skin/149", 130, 12},
        {"skin/135", 319, 74}, {"skin/136", 15, 76}, {"skin/137", 116, 76}, {"skin/138", 216, 76},
    };
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        const QImage face = Generated(QStringLiteral("skin/133") + suffix);
        for (const auto& place : places) {
            const QString path = QLatin1String(place.path) + suffix;
            SCOPED_TRACE(path.toStdString());
            const QImage button = Generated(path);
            // Positions are doubled for the @2x pictures. skin/135 at (319, 74), for example, is
            // compared with the face's 68x56 area at (638, 148).
            const QImage under = face.copy(QRect(QPoint(place.x, place.y) * scale, button.size()));
            int worst = 0;
            for (int y = 0; y < button.height(); ++y)
                for (int x = 0; x < button.width(); ++x) {
                    const QRgb p = button.pixel(x, y);
                    const QRgb q = under.pixel(x, y);
                    worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                      qAbs(qBlue(p) - qBlue(q))});
                }
            // No colour channel may differ by more than 2 levels, so the button meets the face
            // without a visible seam. Alpha is not compared.
            EXPECT_LE(worst, 2);
        }
    }
}

struct Wav {
    // The fields stay 0, and data stays empty, when ParseWav does not find them.
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QByteArray data;
};

template <typename T> T Le(const QByteArray& bytes, int at)
{
    // Reading past either end leaves the value at zero, never outside the buffer.
    T v{};
    if (at >= 0 && at + static_cast<qsizetype>(sizeof v) <= bytes.size())
        std::memcpy(&v, bytes.constData() + at, sizeof v); // little-endian host
    return v;
}

bool ParseWav(const QByteArray& bytes, Wav& wav)
{
    // A RIFF/WAVE header whose size field does not equal the file length minus 8 is rejected
    // before any chunk is read.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE" ||
        Le<quint32>(bytes, 4) != quint32(bytes.size() - 8))
        return false;
    bool haveFormat = false;
    // Chunks are walked from byte 12. Each one starts with a 4-byte id and a 4-byte size.
    for (int at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = Le<quint32>(bytes, at + 4);
        // A chunk claiming more bytes than the file has makes the whole file invalid.
        if (at + 8 + qint64(size) > bytes.size())
            return false;
        // The format is accepted only if its block align and byte rate agree with the channels and
        // bits. Mono, 16-bit, 44100 Hz needs block align 2 and byte rate 88,200.
        if (id == "fmt " && size >= 16) {
            wav.format = Le<quint16>(bytes, at + 8);
            wav.channels = Le<quint16>(bytes, at + 10);
            wav.rate = Le<quint32>(bytes, at + 12);
            wav.bits = Le<quint16>(bytes, at + 22);
            haveFormat = Le<quint16>(bytes, at + 20) == wav.channels * wav.bits / 8 &&
                         Le<quint32>(bytes, at + 16) == wav.rate * wav.channels * wav.bits / 8;
        } else if (id == "data") {
            // A later data chunk replaces an earlier one.
            wav.data = bytes.mid(at + 8, size);
        }
        // Odd-sized chunks are followed by one pad byte, which is skipped.
        at += 8 + size + (size & 1);
    }
    return haveFormat && !wav.data.isEmpty();
}

TEST_F(ArtworkTest, ChimeIsAShortPcmWaveThatEndsInSilence)
{
    Wav wav;
    ASSERT_TRUE(ParseWav(out_->Read(QStringLiteral("sound/zendrel.wav")), wav));
    // Format 1 is plain PCM.
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate, 44100u);
    // Each 16-bit mono sample takes two bytes.
    const int samples = wav.data.size() / 2;
    // Integer division makes 600 ms mean 26,460 to 26,503 samples at 44100 Hz.
    EXPECT_EQ(samples * 1000 / int(wav.rate), 600);

    int peak = 0;
    for (int i = 0; i < samples; ++i)
        peak = qMax(peak, qAbs(int(Le<qint16>(wav.data, 2 * i))));
    EXPECT_GT(peak, 16000) << "too quiet";
    // A peak of 32767 or more, including the -32768 extreme, counts as clipped.
    EXPECT_LT(peak, 32767) << "clipped";
    // No click at the end: the last samples are close to zero.
    for (int i = samples - 10; i < samples; ++i)
        EXPECT_LT(qAbs(int(Le<qint16>(wav.data, 2 * i))), 200) << i;
}

} // namespace
