// The news strip over a window's ticker area: where and how it paints, how
// it scrolls and goes, and the ticker thread against the local web server.
#include "ServerProcess.h"
#include "TestSupport.h"
#include "TickerItems.h"
#include "WindowTestSupport.h"
#include "app/NewsTicker.h"
#include "app/TickerStrip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ticker::TickerItem;
namespace tickererror = ticker::tickererror;

const QRect kArea(18, 410, 330, 21);

// Eight of each letter: far longer than the strip, and every step shows.
QByteArray LongText()
{
    QByteArray text;
    for (char c = 'A'; c <= 'Z'; ++c)
        text += QByteArray(8, c);
    return text;
}

// A window with the hidden ticker area at the main window's place.
class TickerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowtest::EnsureApplication();
        host_ = std::make_unique<QWidget>();
        host_->resize(500, 560);
        area_ = new QLabel(QStringLiteral("ticker area"), host_.get());
        area_->setObjectName(QString::number(ControlId::kTickerArea));
        area_->setGeometry(kArea);
        area_->hide();
        host_->show();
    }
    NewsTicker& MakeTicker(const QString& url = QStringLiteral("http://127.0.0.1:9/t"))
    {
        ticker_ = std::make_unique<NewsTicker>(host_.get(), [this] { return closing_; });
        ticker_->Ticker().Init(url, {"ZENDRELMAIN"});
        ticker_->Ticker().clock = &clock_;
        return *ticker_;
    }
    // One paint of the whole strip, as after its window was uncovered.
    void Paint(TickerStrip& strip) { strip.grab(); }
    // One scroll step and the paint it asks for.
    void Step(TickerStrip& strip)
    {
        strip.OnScrollTimer();
        QCoreApplication::processEvents();
    }

    platform::ManualClock clock_{QDateTime(QDate(2022, 6, 15), QTime(12, 0))};
    std::unique_ptr<QWidget> host_;
    QLabel* area_ = nullptr;
    bool closing_ = false;
    std::unique_ptr<NewsTicker> ticker_;

    void TearDown() override
    {
        ticker_.reset();
        host_.reset();
    }
};

TEST_F(TickerWindowTest, AShortTextStandsStillWhiteOnRedAndCentred)
{
    NewsTicker& ticker = MakeTicker();
    ticker.ShowStrip({DueTickerItem("Sale!", 1)});
    TickerStrip* strip = ticker.Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), kArea);
    EXPECT_TRUE(strip->isVisible());
    const QImage image = strip->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0), QColor(255, 0, 0));
    // The text's white pixels sit around the middle line.
    int top = image.height(), bottom = -1, left = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).green() > 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, top) << "no white text";
    EXPECT_LE(std::abs((top + bottom) - (image.height() - 1)), 4) << top << ".." << bottom;
    EXPECT_LT(left, 6) << "from the left edge";
    for (int step = 0; step < 3; ++step) {
        Step(*strip);
        EXPECT_EQ(strip->Shown(), QStringLiteral("Sale!"));
    }
}

TEST_F(TickerWindowTest, ALongTextMovesOneCharacterPerStepAndTheStripGoesWhenItExpires)
{
    NewsTicker& ticker = MakeTicker();
    const QByteArray text = LongText();
    ticker.ShowStrip({DueTickerItem(text, 1)});
    QPointer<TickerStrip> strip = ticker.Strip();
    ASSERT_NE(strip, nullptr);
    const QString first = strip->Shown();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), text.size()) << "cut at the strip's right edge";
    EXPECT_EQ(first.left(10), QString::fromLatin1(text.left(10)));
    for (int step = 1; step <= 3; ++step) {
        Step(*strip);
        EXPECT_EQ(strip->Shown().left(10), QString::fromLatin1(text.mid(step, 10)));
        // Painting again, as when uncovered, shows the same.
        Paint(*strip);
        EXPECT_EQ(strip->Shown().left(10), QString::fromLatin1(text.mid(step, 10)));
    }
    strip->OnSecondTimer(); // tick 0
    strip->OnSecondTimer(); // tick 1: the duration is over
    EXPECT_FALSE(strip->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(strip.isNull());
    EXPECT_EQ(ticker.Strip(), nullptr);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Takes one scroll step, paints the strip and lets every pending paint
// happen, then counts the paints that `steps` further steps cause.
int PaintsOfScrollSteps(TickerStrip& strip, int steps)
{
    strip.OnScrollTimer();
    strip.repaint();
    QCoreApplication::processEvents();
    PaintCounter counter;
    strip.installEventFilter(&counter);
    for (int step = 0; step < steps; ++step) {
        strip.OnScrollTimer();
        QCoreApplication::processEvents();
    }
    strip.removeEventFilter(&counter);
    return counter.paints;
}

TEST_F(TickerWindowTest, ScrollStepsRepaintOnlyATextThatMoves)
{
    NewsTicker& still = MakeTicker();
    still.ShowStrip({DueTickerItem("Sale!", 1)});
    TickerStrip* strip = still.Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(PaintsOfScrollSteps(*strip, 3), 0) << "a text that fits stands still";
    // Narrowed until the text no longer fits: it moves again.
    strip->resize(strip->fontMetrics().horizontalAdvance(QStringLiteral("Sa")), strip->height());
    EXPECT_EQ(PaintsOfScrollSteps(*strip, 3), 3);

    NewsTicker& moving = MakeTicker();
    moving.ShowStrip({DueTickerItem(LongText(), 1)});
    ASSERT_NE(moving.Strip(), nullptr);
    EXPECT_EQ(PaintsOfScrollSteps(*moving.Strip(), 3), 3);
}

// Hidden in the tray, the strip paints nothing but keeps its pace: shown
// again, it goes on where it would have been.
TEST_F(TickerWindowTest, AHiddenWindowsStripPaintsNothingYetMovesOn)
{
    NewsTicker& ticker = MakeTicker();
    const QByteArray text = LongText();
    ticker.ShowStrip({DueTickerItem(text, 1)});
    TickerStrip* strip = ticker.Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->ScrollTimerRuns());
    // Where the next step's text starts.
    const qsizetype next = strip->Run().Offset();
    host_->hide();
    EXPECT_FALSE(strip->ScrollTimerRuns()) << "it rests while nobody can see the strip";
    PaintCounter counter;
    strip->installEventFilter(&counter);
    for (int step = 0; step < 5; ++step) {
        strip->OnScrollTimer();
        QCoreApplication::processEvents();
    }
    strip->removeEventFilter(&counter);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(strip->Run().Offset(), next + 5);
    host_->show();
    EXPECT_TRUE(strip->ScrollTimerRuns());
    // Shown again, the strip paints the last step's text, then goes on.
    Paint(*strip);
    EXPECT_EQ(strip->Shown().left(10), QString::fromLatin1(text.mid(next + 4, 10)));
    Step(*strip);
    EXPECT_EQ(strip->Shown().left(10), QString::fromLatin1(text.mid(next + 5, 10)));
}

// The resting timer's steps are counted by the clock: a window hidden for a
// while comes back where a running timer would have brought the text.
TEST_F(TickerWindowTest, AWindowHiddenForAWhileComesBackWhereTheTextWouldBe)
{
    const QByteArray saved = qgetenv("ZENDREL_PERIODS");
    qputenv("ZENDREL_PERIODS", "tickerscroll=20,tickersecond=100000");
    QElapsedTimer sinceStart;
    sinceStart.start();
    NewsTicker& ticker = MakeTicker();
    ticker.ShowStrip({DueTickerItem(LongText(), 60)});
    qputenv("ZENDREL_PERIODS", saved);
    TickerStrip* strip = ticker.Strip();
    ASSERT_NE(strip, nullptr);
    host_->hide();
    const qsizetype hiddenAt = strip->Run().Offset();
    QTest::qWait(400);
    EXPECT_EQ(strip->Run().Offset(), hiddenAt) << "no step while hidden";
    host_->show();
    const qint64 mostSteps = sinceStart.elapsed() / 20;
    // At least the steps of the time it was surely hidden, at most those of
    // the time since the strip came.
    EXPECT_GE(strip->Run().Offset() - hiddenAt, 400 / 20);
    EXPECT_LE(strip->Run().Offset() - hiddenAt, mostSteps);
}

TEST_F(TickerWindowTest, NothingDueAtTheStartShowsNothingAndGoesAtTheFirstTick)
{
    NewsTicker& ticker = MakeTicker();
    ticker.ShowStrip({DueTickerItem("Never", 0)});
    QPointer<TickerStrip> strip = ticker.Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());
    strip->OnSecondTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(strip.isNull());
}

TEST_F(TickerWindowTest, AWindowThatCannotTakeTheStripLeavesTheReason)
{
    struct Case {
        const char* name;
        std::function<void(QLabel& area, bool& closing)> arrange;
        const char* error;
    } cases[] = {
        {"no ticker area", [](QLabel& area, bool&) { area.setObjectName(QStringLiteral("9")); },
         tickererror::kNoControl},
        {"an area of no size", [](QLabel& area, bool&) { area.resize(0, 21); },
         tickererror::kNoSize},
        {"the window is closing", [](QLabel&, bool& closing) { closing = true; },
         tickererror::kNoWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area_->setObjectName(QString::number(ControlId::kTickerArea));
        area_->setGeometry(kArea);
        closing_ = false;
        c.arrange(*area_, closing_);
        NewsTicker& ticker = MakeTicker();
        ticker.ShowStrip({DueTickerItem("News", 60)});
        EXPECT_EQ(ticker.Strip(), nullptr);
        EXPECT_EQ(ticker.LastError(), QByteArray(c.error));
    }
}

// The ticker thread against the maker's web server on loopback.
class TickerThreadTest : public TickerWindowTest {
protected:
    void Serve(const QByteArray& schedule, const QStringList& faults = {})
    {
        ASSERT_TRUE(QDir(root_.Path()).mkpath(QStringLiteral("tickertext")));
        root_.Write(QStringLiteral("tickertext/ticker.txt"), schedule);
        server_ = std::make_unique<testsupport::ServerProcess>(root_.Path(), faults);
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
    }
    QString Url() const { return server_->Url(QStringLiteral("/tickertext/ticker.txt")); }

    testsupport::TempFolder root_;
    std::unique_ptr<testsupport::ServerProcess> server_;
};

const QByteArray kSchedule =
    "1/1/2022 8:00 AM\n12/31/2022 11:59 PM\n120\nZENDRELMAIN\nHello from the server\n";

TEST_F(TickerThreadTest, ADueEntryFromTheServerComesUpOnTheStrip)
{
    Serve(kSchedule);
    NewsTicker& ticker = MakeTicker(Url());
    ticker.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticker.Strip() != nullptr; }, 10000));
    EXPECT_EQ(ticker.Strip()->Run().Current(), QStringLiteral("Hello from the server"));
    EXPECT_TRUE(ticker.Strip()->isVisible());
    EXPECT_TRUE(ticker.LastError().isEmpty());
}

TEST_F(TickerThreadTest, AFailedFetchShowsNoStripAndSaysWhy)
{
    struct Case {
        const char* name;
        QByteArray schedule;
        bool serverUp;
        const char* error;
    } cases[] = {
        {"server down", "", false, tickererror::kDownload},
        {"no complete entry", "1/1/2022 8:00 AM\n12/31/2022 11:59 PM\n120\nZENDRELMAIN\n", true,
         tickererror::kEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.schedule);
        const QString url = c.serverUp ? Url() : QStringLiteral("http://127.0.0.1:9/t.txt");
        NewsTicker& ticker = MakeTicker(url);
        ticker.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticker.ThreadDone(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(ticker.Strip(), nullptr);
        EXPECT_EQ(ticker.LastError(), QByteArray(c.error));
    }
}

TEST_F(TickerThreadTest, AStallingServerNeverHoldsTheWindow)
{
    Serve(kSchedule, {QStringLiteral("/tickertext/ticker.txt=stall:0")});
    const QByteArray saved = qgetenv("ZENDREL_PERIODS");
    qputenv("ZENDREL_PERIODS", "stall=400");
    NewsTicker& ticker = MakeTicker(Url());
    ticker.Start();
    // The window thread goes on serving its events meanwhile.
    int served = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++served; });
    beat.start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticker.ThreadDone(); }, 10000));
    qputenv("ZENDREL_PERIODS", saved);
    EXPECT_GT(served, 5);
    EXPECT_EQ(ticker.LastError(), QByteArray(tickererror::kDownload));
    EXPECT_EQ(ticker.Strip(), nullptr);
}

TEST_F(TickerThreadTest, ClosingDuringAStalledDownloadDoesNotWaitForIt)
{
    Serve(kSchedule, {QStringLiteral("/tickertext/ticker.txt=stall:0")});
    NewsTicker& ticker = MakeTicker(Url());
    ticker.Start();
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    ticker_.reset();
    EXPECT_LT(clock.elapsed(), 5000) << "the 30-second no-data limit was waited out";
}

} // namespace
