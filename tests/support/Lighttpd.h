#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// The system's lighttpd (an independent web server, not ours) serving a
// folder on a free port of 127.0.0.1, with a configuration the test writes.
// It sends ETags unless told not to, so Last-Modified can be tried alone.
class Lighttpd {
public:
    // Where lighttpd is, or empty when it is not installed.
    static QString Program();

    Lighttpd(const QString& root, bool etags = true);
    ~Lighttpd();
    Lighttpd(const Lighttpd&) = delete;
    Lighttpd& operator=(const Lighttpd&) = delete;

    // True once it answers on its port; Error() says why not.
    bool IsRunning() const { return error_.isEmpty(); }
    QString Error() const { return error_; }
    QString Url(const QString& path) const;

private:
    bool Start(const QString& root, bool etags);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QString error_;
};

} // namespace testsupport
