// Picture buttons: which picture shows for hover, press and disabled.
#include "ids/ControlIds.h"
#include "skin/CBitmapBtn.h"
#include "skin/CSkinDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Creates one QApplication per process and never deletes it. argc and argv are static because
// QApplication requires them to stay valid for its whole lifetime.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "skin_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

class BitmapButtonTest : public ::testing::Test {
protected:
    // Each test gets a fresh dialog whose settings button shows 134 normally, 156 on hover and 134
    // when pressed or disabled.
    void SetUp() override
    {
        EnsureApplication();
        dialog_ = std::make_unique<CSkinDialog>();
        dialog_->resize(400, 200);
        button_ = dialog_->Button(ControlId::kSettingsButton);
        button_->LoadBitmaps(134, 156, 134, 134);
        // At (10,10) with size 39 by 36, the dialog point (20,20) lands on the button and
        // (300,150) lies off it.
        button_->setGeometry(10, 10, 39, 36);
        dialog_->show();
        // Hover tracking needs an exposed and active window, otherwise the synthetic moves may
        // never produce enter events.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        dialog_->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 2000));
    }
    // Points are in dialog coordinates, not button coordinates.
    void MoveTo(QPoint point) { QTest::mouseMove(dialog_.get(), point); }

    std::unique_ptr<CSkinDialog> dialog_;
    CBitmapBtn* button_ = nullptr;
};

TEST_F(BitmapButtonTest, HoverPressAndLeave)
{
    EXPECT_EQ(button_->ShownBitmap(), 134);
    MoveTo(QPoint(20, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button_->Hover(); }, 2000));
    EXPECT_EQ(button_->ShownBitmap(), 156);
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
    // During a press the pressed picture shows even though the pointer still hovers.
    EXPECT_EQ(button_->ShownBitmap(), 134) << "pressed wins over hover";
    QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(5, 5));
    MoveTo(QPoint(300, 150));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button_->Hover(); }, 2000));
    EXPECT_EQ(button_->ShownBitmap(), 134);
}

TEST_F(BitmapButtonTest, ReleasingOutsideLeavesNoHover)
{
    MoveTo(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button_->Hover(); }, 2000));
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
    // The release at button-local (200,100) is outside the button, so hover must be cleared even
    // without a leave event.
    QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_FALSE(button_->Hover());
    EXPECT_EQ(button_->ShownBitmap(), 134);
}

TEST_F(BitmapButtonTest, DisabledShowsItsPictureAndNeverHovers)
{
    button_->LoadBitmaps(140, 150, 141, 143);
    button_->setEnabled(false);
    // The fourth picture is the one shown while disabled.
    EXPECT_EQ(button_->ShownBitmap(), 143);
    MoveTo(QPoint(20, 20));
    // Gives the move time to be delivered before checking that a disabled button did not take
    // hover.
    QTest::qWait(50);
    EXPECT_FALSE(button_->Hover());
    button_->setEnabled(true);
    EXPECT_EQ(button_->ShownBitmap(), 140);
}

TEST_F(BitmapButtonTest, LoadingPicturesDropsHover)
{
    MoveTo(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button_->Hover(); }, 2000));
    button_->LoadBitmaps(148, 157, 148, 148);
    // Loading new pictures clears hover and shows the new normal picture.
    EXPECT_FALSE(button_->Hover());
    EXPECT_EQ(button_->ShownBitmap(), 148);
}

TEST_F(BitmapButtonTest, NewPicturesUnderAStillPointerLightUpAtItsNextMove)
{
    MoveTo(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button_->Hover(); }, 2000));
    // As after "fav +" turns into "fav -" under the pointer.
    button_->LoadBitmaps(147, 155, 147, 147);
    ASSERT_FALSE(button_->Hover());
    // A 1 px move is enough to re-establish hover on the new pictures.
    MoveTo(QPoint(21, 21));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button_->Hover(); }, 2000));
    EXPECT_EQ(button_->ShownBitmap(), 155);
    // A move with the left button held, begun elsewhere, does not.
    button_->LoadBitmaps(135, 154, 135, 135);
    // The move reports the left button as held, at local (13,13) inside the button. It is sent
    // straight to the button, so hover must stay off.
    QMouseEvent held(QEvent::MouseMove, QPointF(13, 13), QPointF(23, 23), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button_, &held);
    EXPECT_FALSE(button_->Hover());
}

TEST_F(BitmapButtonTest, CaptionPicksPicturesAndNamesWhatTheyShow)
{
    struct Case {
        int id;
        const char* caption;
        PictureSet pictures;
        const char* shown;
    } cases[] = {
        {ControlId::kInstallButton, "Downloading 42 %", {145, 145, 145, 145}, "Downloading 42 %"},
        {ControlId::kInstallButton, "Update", {144, 151, 144, 144}, "Update"},
        {ControlId::kLaunchButton, "Running", {143, 143, 143, 143}, "Running"},
        {ControlId::kFavButton, "fav -", {147, 155, 147, 147}, "Remove from Favorites"},
        {ControlId::kFavButton, "fav +", {135, 154, 135, 135}, "Add to Favorites"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CBitmapBtn* button = dialog_->Button(c.id);
        button->SetCaption(QString::fromLatin1(c.caption));
        // Each button is refreshed by its own Refresh method, which reads the caption and applies
        // that button's picture rule.
        if (c.id == ControlId::kInstallButton)
            dialog_->RefreshInstallButton();
        else if (c.id == ControlId::kLaunchButton)
            dialog_->RefreshLaunchButton();
        else
            dialog_->RefreshFavButton();
        EXPECT_EQ(button->Bitmaps(), c.pictures);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        // The fav captions are announced as readable phrases; the other captions are announced
        // unchanged.
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(c.shown));
    }
}

} // namespace
