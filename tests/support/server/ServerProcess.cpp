/*
 * Runs the built zendrel-server as a child process and talks to it over HTTP or HTTPS. The
 * constructor passes root, port, certificate and faults as arguments, then reads the first stdout
 * line, whose scheme and port become port_ and baseUrl_. Every control call goes through Control,
 * which sends one request with cpp-httplib to a /_control/ path and works only while IsRunning
 * holds. Stop signals the process, waits, kills it if needed, records the exit code and sets port_
 * to 0, so later control calls fail. MakeTestCertificate uses the openssl command to write a
 * self-signed certificate for such a server.
 */
#include "ServerProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <httplib.h>
#include <signal.h>

namespace testsupport {

namespace {

// Two separate waits use this limit: one for the process to start and one for its announce line.
constexpr int kStartTimeoutMs = 10000;
// Stop waits this long after its signal and, when it has to kill, the same again, so up to twice
// this in all.
constexpr int kStopTimeoutMs = 5000;

// QUrl leaves only letters, digits and "-._~" unencoded, so "stall:40" becomes "stall%3A40" and a
// path's '/' becomes %2F; the value then cannot break the query string.
QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Port 0 is passed on as it is; the port actually used is whatever the server announces.
ServerProcess::ServerProcess(const QString& root, const QStringList& faults)
    : ServerProcess(ServerOptions{root, faults, QString(), QString(), 0})
{
}

ServerProcess::ServerProcess(const ServerOptions& options)
    : options_(options)
    , process_(std::make_unique<QProcess>())
{
    QStringList args{QStringLiteral("--root"), options.root, QStringLiteral("--port"),
                     QString::number(options.port), QStringLiteral("--exit-on-stdin-eof")};
    // Certificate and key go along only when certFile is set; keyFile is passed even if it is
    // empty.
    if (!options.certFile.isEmpty())
        args << QStringLiteral("--cert") << options.certFile << QStringLiteral("--key")
             << options.keyFile;
    for (const QString& fault : options.faults)
        args << QStringLiteral("--fault") << fault;

    // stderr goes straight to the test's own, so a chatty server never blocks on a full pipe.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(BuiltProgram(QStringLiteral("zendrel-server")), args);
    // port_ stays 0 here, so IsRunning reports false and Error() gives the reason.
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        error_ = QStringLiteral("cannot start zendrel-server: ") + process_->errorString();
        return;
    }

    // Waits until a whole line is ready, the process ends or the deadline passes; qMax keeps the
    // wait at 1 ms or more, because a remaining time of -1 would mean waiting forever.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!process_->canReadLine() && process_->state() == QProcess::Running &&
           !deadline.hasExpired())
        process_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    // If no whole line came, this reads whatever partial text there is, possibly nothing, and the
    // match below fails.
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    static const QRegularExpression announce(
        QStringLiteral("^listening on (https?)://127\\.0\\.0\\.1:(\\d+)$"));
    const auto match = announce.match(line);
    if (!match.hasMatch()) {
        error_ = QStringLiteral("zendrel-server did not announce its port (got \"%1\")").arg(line);
        Stop(SIGKILL);
        return;
    }
    port_ = match.captured(2).toInt();
    baseUrl_ = match.captured(1) + QStringLiteral("://127.0.0.1:") + match.captured(2);
}

ServerProcess::~ServerProcess()
{
    Stop();
}

bool ServerProcess::IsRunning() const
{
    // Needs both a port and a live process: a server that runs but never announced, or one already
    // stopped, counts as not running.
    return port_ > 0 && process_->state() == QProcess::Running;
}

qint64 ServerProcess::ProcessId() const
{
    return process_->processId();
}

int ServerProcess::Stop(int signal)
{
    // A second Stop, or a Stop after a failed start, only returns the recorded code, which is -1
    // if none was ever set.
    if (process_->state() == QProcess::NotRunning)
        return exitCode_;
    ::kill(static_cast<pid_t>(process_->processId()), signal);
    if (!process_->waitForFinished(kStopTimeoutMs)) {
        process_->kill();
        process_->waitForFinished(kStopTimeoutMs);
        exitCode_ = -1;
    } else {
        // A crash gives -1 rather than an exit code, as the header promises.
        exitCode_ = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    }
    // Clearing the port turns every later Control call into a failure.
    port_ = 0;
    return exitCode_;
}

bool ServerProcess::Control(const char* method, const QString& target, QString* answer) const
{
    if (!IsRunning())
        return false;
    // A new client is made for each call; httplib counts these timeouts in seconds.
    httplib::Client client(baseUrl_.toStdString());
    if (!options_.certFile.isEmpty())
        client.set_ca_cert_path(options_.certFile.toStdString());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    client.set_write_timeout(5);
    const std::string path = target.toStdString();
    // Only the exact string "POST" sends a POST, with an empty body; any other method sends a GET.
    auto result = std::string(method) == "POST" ? client.Post(path, std::string(), "text/plain")
                                                : client.Get(path);
    // On failure the answer is left untouched.
    if (!result || result->status != 200)
        return false;
    if (answer)
        *answer = QString::fromStdString(result->body).trimmed();
    return true;
}

bool ServerProcess::SetFault(const QString& path, const QString& spec)
{
    return Control(
        "POST", QStringLiteral("/_control/fault?path=%1&spec=%2").arg(Encoded(path), Encoded(spec)),
        nullptr);
}

bool ServerProcess::Clear()
{
    return Control("POST", QStringLiteral("/_control/clear"), nullptr);
}

int ServerProcess::Hits(const QString& path) const
{
    QString answer;
    if (!Control("GET", QStringLiteral("/_control/hits?path=%1").arg(Encoded(path)), &answer))
        return -1;
    bool ok = false;
    const int hits = answer.toInt(&ok);
    return ok ? hits : -1;
}

qint64 ServerProcess::Bytes(const QString& path) const
{
    QString answer;
    if (!Control("GET", QStringLiteral("/_control/bytes?path=%1").arg(Encoded(path)), &answer))
        return -1;
    bool ok = false;
    const qint64 bytes = answer.toLongLong(&ok);
    return ok ? bytes : -1;
}

QStringList ServerProcess::Log(const QString& path) const
{
    QString answer;
    if (!Control("GET", QStringLiteral("/_control/log?path=%1").arg(Encoded(path)), &answer))
        return {QStringLiteral("(no log)")};
    // An empty answer gives an empty list, unlike the "(no log)" entry returned when the request
    // itself fails.
    return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TestCertificate MakeTestCertificate(const QString& folder)
{
    TestCertificate cert;
    cert.certFile = folder + QStringLiteral("/server-cert.pem");
    cert.keyFile = folder + QStringLiteral("/server-key.pem");
    const RunResult r =
        Run(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), cert.keyFile,
             QStringLiteral("-out"), cert.certFile},
            20000);
    if (r.exitCode != 0)
        cert.error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(r.err);
    return cert;
}

} // namespace testsupport
