// The skin's pictures as read from the program's resources, and what reading
// them opens.
#include "skin/SkinPictures.h"
#include "skinrules/ButtonPictures.h"

#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "skin_pictures_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

struct Read {
    const char* name;
    int id;
    qreal ratio;
    QSize size;         // device independent; empty: no such picture
    qreal pictureRatio; // of the picture returned
};

class SkinPictureTest : public ::testing::TestWithParam<Read> {};

TEST_P(SkinPictureTest, ReadsTheArtworkForTheRatio)
{
    EnsureApplication();
    const Read& r = GetParam();
    const QPixmap picture = ResourcePicture(u"skin", r.id, r.ratio);
    if (r.size.isEmpty()) {
        EXPECT_TRUE(picture.isNull());
        return;
    }
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), r.size);
    EXPECT_EQ(picture.devicePixelRatio(), r.pictureRatio);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SkinPictureTest,
    ::testing::Values(Read{"Background", kBackgroundPicture, 1.0, QSize(366, 438), 1.0},
                      Read{"BackgroundScaled", kBackgroundPicture, 2.0, QSize(366, 438), 2.0},
                      Read{"Missing", 99999, 1.0, QSize(), 1.0},
                      Read{"MissingScaled", 99999, 2.0, QSize(), 1.0}),
    [](const ::testing::TestParamInfo<Read>& info) { return std::string(info.param.name); });

// The first screen reads its pictures before the window shows: none of that
// may open Qt's image format plugins (and with them libraries such as the
// JPEG one) just to ask whether they know the format.
TEST(SkinPictureReading, OpensNoImageFormatPlugin)
{
    EnsureApplication();
    for (int id : {kBackgroundPicture, kListLoadingPicture})
        for (qreal ratio : {1.0, 2.0})
            ASSERT_FALSE(SkinPicture(id, ratio).isNull());
    ASSERT_TRUE(ResourcePicture(u"skin", 99999).isNull());
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/imageformats/")) << mapped.toStdString();
}

} // namespace
