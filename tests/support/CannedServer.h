#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <map>
#include <thread>

namespace testsupport {

// A loopback HTTP server of canned answers, one connection at a time, for
// answers the test server cannot give. The answers are fixed before its
// thread starts and the requests it read are handed over after it stopped,
// so the two threads share nothing else.
class CannedServer {
public:
    // The whole response for each path.
    using Answers = std::map<QByteArray, QByteArray>;
    // The responses for each path in turn; the last one repeats.
    using AnswerSequences = std::map<QByteArray, QList<QByteArray>>;

    explicit CannedServer(const Answers& answers);
    explicit CannedServer(AnswerSequences answers);
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    QString Url(const char* path) const;
    int Port() const { return port_; }
    QList<QByteArray> StopAndTakeRequests();

private:
    void Stop();
    void Serve();
    QByteArray AnswerFor(const QByteArray& path);

    AnswerSequences answers_;
    std::map<QByteArray, int> served_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    QList<QByteArray> requests_;
};

} // namespace testsupport
