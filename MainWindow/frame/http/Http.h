#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QByteArray;
class QNetworkAccessManager;
class QNetworkReply;

namespace zr {

// One request of the framework's HTTP client: either waited for in a local event loop or
// reported to a receiver by queued calls of its methods, named without signature: progress
// (qint64 received, qint64 total) and completion (void* = the QNetworkReply*). An object is
// done 500 ms after its reply was handed over, or when its wait ended; its manager deletes
// done objects at its next request. Every reply is bounded in time and size (ReplyGuard).
class Http final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Http)

public:
    Http(int timeoutMs, QObject* parent = nullptr);

    bool isDone() const { return m_done; }

    // The blocking forms: the caller owns the reply.
    QNetworkReply* postWait(const char* url, const char* body);
    QNetworkReply* getWait(const char* url, const char* query);
    // The whole body of a reply that the time and size limits did not stop, else empty.
    QByteArray* getBytes(const char* url);

    void post(const char* url, const char* body, QObject* receiver, const char* finishedMethod);
    // The query is not used.
    void get(const char* url, const char* query, QObject* receiver, const char* finishedMethod);
    void get(const char* url, QObject* receiver, const char* finishedMethod, const char* progressMethod);

    void releaseLater();

private slots:
    void slot_progress(qint64 received, qint64 total);
    void slot_finished();
    void slot_delay_finished();

private:
    QNetworkReply* sendPost(const char* url, const char* body);
    QNetworkReply* sendGet(const QString& url);
    void guard(QNetworkReply* reply);
    QNetworkReply* wait(QNetworkReply* reply);
    void follow(QNetworkReply* reply, QObject* receiver, const char* finishedMethod,
                const char* progressMethod);

    const int m_timeoutMs;
    QNetworkAccessManager* m_network;
    bool m_done = false;
    QNetworkReply* m_reply = nullptr;
    // Guarded, so a receiver destroyed before its reply came is not called.
    QPointer<QObject> m_receiver;
    QString m_progressMethod;
    QString m_finishedMethod;
};

} // namespace zr
