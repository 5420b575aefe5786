#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// An Xvfb of the test program's own (its display number found through
// -displayfd), so no other test's windows interfere. Start sets DISPLAY and
// the xcb platform for the Qt application made after it.
class PrivateXvfb {
public:
    ~PrivateXvfb();
    // `screen` as Xvfb takes it, e.g. "1280x1024x24".
    bool Start(const QString& screen);
    // Ends the server; a test environment calls it from its TearDown, as
    // the test framework may never destroy the environment.
    void Stop();

private:
    QProcess xvfb_;
};

} // namespace testsupport
