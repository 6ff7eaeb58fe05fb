#pragma once

#include <QList>
#include <QObject>

class QByteArray;
class QNetworkReply;

namespace zr {

class Http;

// The framework's Qt network HTTP client: hands out one Http object per request and deletes
// the done ones at the next request. Arguments are C strings; method names are bare names of
// the receiver's slots or invokable methods.
class HttpManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpManager)

public:
    // How long a request may receive nothing before it is aborted as timed out.
    static constexpr int kDefaultTimeoutMs = 15000;

    explicit HttpManager(QObject* parent = nullptr);
    ~HttpManager() override;

    // For the requests that follow.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    QNetworkReply* postWait(const char* url, const char* body);
    QNetworkReply* getWait(const char* url, const char* query);
    QByteArray* getBytes(const char* url);
    void post(const char* url, const char* body, QObject* receiver, const char* finishedMethod);
    void get(const char* url, const char* query, QObject* receiver, const char* finishedMethod);
    void get(const char* url, QObject* receiver, const char* finishedMethod, const char* progressMethod);

    // Deletes the done objects, then makes a new one for the next request.
    Http* acquire();

private:
    QList<Http*> m_https;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace zr
