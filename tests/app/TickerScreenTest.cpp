// The news strip on an X server of its own: a scroll step moves the pixels
// already on the screen and paints only what comes in, and what the screen
// then shows is exactly what painting the whole strip afresh shows, through
// steps, the wrap, a text that changes, a resize, an uncovering and a hidden
// window.
#include "PrivateXvfb.h"
#include "TickerItems.h"
#include "WindowTestSupport.h"
#include "app/NewsTicker.h"
#include "app/TickerStrip.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ticker::TickerItem;

constexpr int kWaitMs = 10000;
const QRect kArea(18, 410, 330, 21);

// Xvfb started with -displayfd; the test's application then runs on it.
class XDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.Start(QStringLiteral("1280x1024x24"))) << "no Xvfb";
        windowtest::EnsureApplication();
    }
    void TearDown() override { xvfb_.Stop(); }

private:
    testsupport::PrivateXvfb xvfb_;
};

const auto* const kDisplay = testing::AddGlobalTestEnvironment(new XDisplay);

// Letters whose ink reaches over their neighbours ("f", "j", "W", slashes,
// italics) and a few that are two UTF-16 units or carry a mark; short enough
// that the wrap comes within a
const QByteArray kNews = "Fjords & jiffy quilts: W/AV \xc3\xa9t\xc3\xa9 cafe\xcc\x81 fjf jjj yf) "
                         "\xf0\x9f\x98\x80 Tip: favourites {f}!";

// Records the parts of the strip each paint was asked for.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

class TickerScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<QWidget>();
        host_->setGeometry(40, 40, 500, 560);
        auto* area = new QLabel(QStringLiteral("ticker area"), host_.get());
        area->setObjectName(QString::number(ControlId::kTickerArea));
        area->setGeometry(kArea);
        area->hide();
        host_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get(), kWaitMs));
    }
    void TearDown() override
    {
        ticker_.reset();
        host_.reset();
    }
    // A strip whose own timers stay out of the way: the test takes each step.
    TickerStrip& MakeStrip(QList<TickerItem> items)
    {
        if (ticker_)
            delete ticker_->Strip();
        const QByteArray saved = qgetenv("ZENDREL_PERIODS");
        qputenv("ZENDREL_PERIODS", "tickerscroll=1000000,tickersecond=1000000");
        ticker_ = std::make_unique<NewsTicker>(host_.get(), [] { return false; });
        ticker_->Ticker().Init(QStringLiteral("http://127.0.0.1:9/t"), {"ZENDRELMAIN"});
        ticker_->Ticker().clock = &clock_;
        ticker_->ShowStrip(std::move(items));
        qputenv("ZENDREL_PERIODS", saved);
        TickerStrip* strip = ticker_->Strip();
        EXPECT_NE(strip, nullptr);
        strip->installEventFilter(&recorder_);
        Settle();
        return *strip;
    }
    // Lets every pending paint reach the server.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The strip's pixels as the X server shows them.
    QImage OnScreen(const TickerStrip& strip) const
    {
        return host_->screen()
            ->grabWindow(host_->winId(), strip.x(), strip.y(), strip.width(), strip.height())
            .toImage();
    }
    // One scroll step as the timer takes it; the part of the strip it painted.
    QRegion Step(TickerStrip& strip)
    {
        recorder_.painted = QRegion();
        strip.OnScrollTimer();
        Settle();
        return recorder_.painted;
    }
    // What the screen shows now is what a paint of the whole strip shows.
    void ExpectAsPaintedAfresh(TickerStrip& strip, const char* when)
    {
        SCOPED_TRACE(when);
        const QImage shown = OnScreen(strip);
        strip.repaint();
        Settle();
        const QImage afresh = OnScreen(strip);
        ASSERT_FALSE(afresh.isNull());
        ASSERT_EQ(shown.size(), afresh.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < afresh.height(); ++y)
            for (int x = 0; x < afresh.width(); ++x)
                if (shown.pixel(x, y) != afresh.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y() << " of \""
                                << strip.Shown().toStdString() << "\"";
    }
    // How wide the painted parts are together: each spans the strip's height.
    static int Width(const QRegion& region)
    {
        int width = 0;
        for (const QRect& rect : region)
            width += rect.width();
        return width;
    }
    static int WhitePixels(const QImage& image)
    {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += qGreen(image.pixel(x, y)) > 200 ? 1 : 0;
        return white;
    }

    platform::ManualClock clock_{QDateTime(QDate(2022, 6, 15), QTime(12, 0))};
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<NewsTicker> ticker_;
    PaintRecorder recorder_;
};

// Through a whole round of the text and past the wrap, each step paints a
// narrow band and leaves the screen as a fresh paint would, in an upright
// and in an italic font.
TEST_F(TickerScreenTest, EachStepMovesThePixelsAndPaintsOnlyWhatComesIn)
{
    for (const bool italic : {false, true}) {
        SCOPED_TRACE(italic ? "italic" : "upright");
        QFont font = host_->font();
        font.setItalic(italic);
        host_->setFont(font);
        TickerStrip& strip = MakeStrip({DueTickerItem(kNews, 60)});
        const qsizetype length = strip.Run().Current().size();
        ASSERT_GT(strip.Run().Current().size(), strip.Shown().size()) << "it must scroll";
        const QImage start = OnScreen(strip);
        EXPECT_EQ(start.pixelColor(start.width() - 1, 0), QColor(255, 0, 0));
        EXPECT_GT(WhitePixels(start), 20) << "the text is on the screen";
        int wide = 0;
        int still = 0;
        QImage last = start;
        for (qsizetype step = 0; step < length + 8; ++step) {
            const QRegion painted = Step(strip);
            wide += Width(painted) > strip.width() / 4 ? 1 : 0;
            const QImage now = OnScreen(strip);
            still += now == last ? 1 : 0;
            last = now;
            ExpectAsPaintedAfresh(strip, qPrintable(QStringLiteral("step %1").arg(step)));
            if (HasFailure())
                return;
        }
        // Steps move one UTF-16 unit: once per round one cuts the "e" from
        // its accent and one the face in two at the left edge, and the strip
        // is painted afresh. Every other step paints a narrow band.
        EXPECT_EQ(wide, 2) << "steps that painted more than a quarter of the strip";
        // Only the lone accent, drawn over nothing, leaves without a trace.
        EXPECT_LE(still, 1) << "steps that changed nothing on the screen";
    }
}

TEST_F(TickerScreenTest, TheScreenMatchesAFreshPaintAfterWhatElseMayHappen)
{
    struct Case {
        const char* name;
        QList<TickerItem> items;
        std::function<void(TickerStrip& strip)> happen;
    } cases[] = {
        {"the text changes between steps",
         {DueTickerItem("Short-lived first entry, ", 1), DueTickerItem(kNews, 60)},
         [](TickerStrip& strip) {
             const QString before = strip.Run().Current();
             strip.OnSecondTimer(); // tick 0
             strip.OnSecondTimer(); // tick 1: the first entry is gone
             EXPECT_NE(strip.Run().Current(), before);
         }},
        {"the strip gets narrower",
         {DueTickerItem(kNews, 60)},
         [](TickerStrip& strip) { strip.resize(200, strip.height()); }},
        {"the strip gets wider",
         {DueTickerItem(kNews, 60)},
         [](TickerStrip& strip) { strip.resize(400, strip.height()); }},
        {"steps taken under another window, then uncovered",
         {DueTickerItem(kNews, 60)},
         [this](TickerStrip& strip) {
             QWidget cover;
             cover.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
             cover.setAutoFillBackground(true);
             cover.setPalette(QPalette(Qt::blue));
             cover.setGeometry(QRect(strip.mapToGlobal(QPoint(-10, -10)), QSize(200, 40)));
             cover.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, kWaitMs));
             for (int step = 0; step < 4; ++step)
                 Step(strip);
             cover.hide();
             // Until the X server has had the strip drawn again.
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] { return OnScreen(strip).pixelColor(0, 0) == QColor(255, 0, 0); }, kWaitMs));
         }},
        // Restored from the task bar, a window gets back the pixels it had:
        // what the strip left out while minimised must be painted.
        {"steps taken while the window is minimised",
         {DueTickerItem(kNews, 60)},
         [this](TickerStrip& strip) {
             host_->showMinimized();
             EXPECT_FALSE(strip.ScrollTimerRuns());
             for (int step = 0; step < 4; ++step)
                 Step(strip);
             host_->showNormal();
             EXPECT_TRUE(strip.ScrollTimerRuns());
         }},
        {"steps taken while the window is hidden",
         {DueTickerItem(kNews, 60)},
         [this](TickerStrip& strip) {
             host_->hide();
             for (int step = 0; step < 4; ++step)
                 Step(strip);
             host_->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get(), kWaitMs));
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickerStrip& strip = MakeStrip(c.items);
        for (int step = 0; step < 3; ++step)
            Step(strip);
        c.happen(strip);
        Settle();
        ExpectAsPaintedAfresh(strip, "right after");
        for (int step = 0; step < 3; ++step) {
            Step(strip);
            ExpectAsPaintedAfresh(strip, qPrintable(QStringLiteral("step %1 after").arg(step)));
        }
    }
}

} // namespace
