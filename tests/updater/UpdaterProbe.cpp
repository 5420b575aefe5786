// Runs one waited-for update check in a process of its own, answering the
// updater's windows, for the outcomes that end the process.
//   updater-probe BASE-URL yes|cancel
// Prints what it saw; exits with 3 when the check returned (its result is
// printed), else with the code the updater ended the process with.
#include "Updater.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <cstdio>

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

class Owner final : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override
    {
        Print(QStringLiteral("owner closed"));
        QWidget::closeEvent(event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: updater-probe BASE-URL yes|cancel\n", stderr);
        return 64;
    }
    const QByteArray base = argv[1];
    const bool cancel = QByteArray(argv[2]) == "cancel";
    Owner owner;
    owner.show();
    updatertest::WindowDriver driver(cancel ? updatertest::Answer::Cancel
                                            : updatertest::Answer::Yes);
    driver.onEvent = Print;
    const QByteArray version = base + "/downloadverfiles/zendrelmainapp.txt";
    const QByteArray setup = base + "/download/DIREDURORAZIvazu.exe";
    const QByteArray page = base + "/updates.php";
    initUpdater(&owner, "Zendrel", "3.3", version.constData(), setup.constData(), page.constData(),
                0);
    Print(QStringLiteral("result %1").arg(checkUpdate(true)));
    return 3;
}
