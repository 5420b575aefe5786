// Every text of every dialog and window fits its control: each one opened
// for real on an X server of its own, as a user opens it, and every shown
// label, check box and button measured in its own font.
#include "PrivateXvfb.h"
#include "WindowTestSupport.h"
#include "app/ProgramOptions.h"
#include "updater/UpdaterTexts.h"
#include "updater/UpdaterWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <optional>

using namespace windowtest;

namespace {

constexpr int kWaitMs = 10000;
constexpr int kTallEnough = 100000;

// Xvfb started with -displayfd; the test's application then runs on it.
class XDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.Start(QStringLiteral("1280x1024x24"))) << "no Xvfb";
        EnsureApplication();
    }
    void TearDown() override { xvfb_.Stop(); }

private:
    testsupport::PrivateXvfb xvfb_;
};

const auto* const kDisplay = testing::AddGlobalTestEnvironment(new XDisplay);

// Picture buttons show artwork only: their caption is a state, never drawn.
bool DrawsNoText(const QWidget* widget)
{
    return dynamic_cast<const CBitmapBtn*>(widget) ||
           dynamic_cast<const updater::PictureButton*>(widget);
}

// The place the widget draws its text in, and the text as it draws it.
struct TextPlace {
    QRect room;
    QString text;
    int flags = 0;
};

std::optional<TextPlace> PlaceOfText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
        return TextPlace{label->contentsRect(), label->text(),
                         static_cast<int>(label->alignment()) | wrap};
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || button->text().isEmpty() || DrawsNoText(button))
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(button))
        return TextPlace{button->contentsRect(), button->text(), Qt::TextShowMnemonic};
    return TextPlace{button->style()->subElementRect(contents, &option, button), button->text(),
                     Qt::TextShowMnemonic};
}

// "class "text": needs W x H, has W x H" for every shown text that does not fit.
QStringList Misfits(QWidget* window)
{
    QStringList misfits;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const std::optional<TextPlace> place = PlaceOfText(widget);
        if (!place)
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        // Measured from the top: where the text sits vertically does not change its size.
        const int flags = (place->flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        const QRect needed = metrics.boundingRect(
            QRect(place->room.topLeft(), QSize(place->room.width(), kTallEnough)), flags,
            place->text);
        if (needed.width() > place->room.width() || needed.height() > place->room.height())
            misfits << QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), place->text)
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(place->room.width())
                           .arg(place->room.height());
    }
    return misfits;
}

// Runs `open`, which may stay in a modal loop of the window it opens, checks
// the window `find` returns once it is on the screen, then closes it.
QStringList CheckWhileOpen(const std::function<void()>& open, const std::function<QWidget*()>& find)
{
    QStringList misfits;
    bool checked = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* window = find();
        if (checked || !window || !window->isVisible())
            return;
        const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
        // A window that never shows its face is closed all the same, so
        // `open` does not wait in its loop for ever.
        if (!exposed && waited.elapsed() < kWaitMs)
            return;
        checked = exposed;
        if (exposed)
            misfits = Misfits(window);
        window->close();
    });
    poll.start(20);
    open();
    if (!QTest::qWaitFor([&] { return checked; }, kWaitMs))
        return {QStringLiteral("the window never opened")};
    return misfits;
}

QWidget* ShownTopLevel(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            return window;
    return nullptr;
}

// Chooses `item` in the next popup menu, with the mouse.
void ChooseInNextMenu(const QString& item)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->windowHandle() || !menu->windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        for (QAction* action : menu->actions())
            if (action->text() == item)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    poll->start(20);
}

const QByteArray kCatalogue = ListLine(QStringLiteral("Chess"), QStringLiteral("Arena"));
// A point of the window face outside every control.
constexpr QPoint kBareFace(200, 30);

class TextFitTest : public WindowTest {};

TEST_F(TextFitTest, EveryTextFitsItsControl)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CZendrelDlg& window = Open(kCatalogue);
    const QString question =
        QString::fromLatin1(updater::text::Found(QByteArrayLiteral("Zendrel")));
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> find;
    };
    const Case cases[] = {
        {"Settings", [this] { Click(ControlId::kSettingsButton); },
         [] { return qobject_cast<ProgramOptions*>(QApplication::activeModalWidget()); }},
        {"About box",
         [&window] {
             ChooseInNextMenu(QStringLiteral("&About Zendrel..."));
             // Through the window system, which turns a right press into a
             // context menu request.
             QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, kBareFace);
         },
         [] { return ShownTopLevel(QString::number(ControlId::kAboutBox)); }},
        {"bug report", [this] { Click(ControlId::kBugButton); },
         [] { return ShownTopLevel(QStringLiteral("libBRDlg")); }},
        {"updater question",
         [&window, question] {
             updater::QuestionWindow dialog(question, &window);
             dialog.exec();
         },
         [] { return ShownTopLevel(QLatin1String(updater::kQuestionWindowName)); }},
        {"updater download",
         [] {
             updater::DownloadWindow dialog([] {});
             dialog.exec();
         },
         [] { return ShownTopLevel(QLatin1String(updater::kDownloadWindowName)); }},
        // Last: checking a window closes it.
        {"main window", [] {}, [&window] { return &window; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList misfits = CheckWhileOpen(c.open, c.find);
        EXPECT_TRUE(misfits.isEmpty()) << misfits.join(u'\n').toStdString();
    }
}

} // namespace
