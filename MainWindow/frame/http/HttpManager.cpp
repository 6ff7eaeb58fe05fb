#include "HttpManager.h"

#include "Http.h"

namespace zr {

HttpManager::HttpManager(QObject* parent)
    : QObject(parent)
{
}

HttpManager::~HttpManager()
{
    qDeleteAll(m_https);
}

QNetworkReply* HttpManager::postWait(const char* url, const char* body)
{
    return acquire()->postWait(url, body);
}

QNetworkReply* HttpManager::getWait(const char* url, const char* query)
{
    return acquire()->getWait(url, query);
}

QByteArray* HttpManager::getBytes(const char* url)
{
    return acquire()->getBytes(url);
}

void HttpManager::post(const char* url, const char* body, QObject* receiver, const char* finishedMethod)
{
    acquire()->post(url, body, receiver, finishedMethod);
}

void HttpManager::get(const char* url, const char* query, QObject* receiver, const char* finishedMethod)
{
    acquire()->get(url, query, receiver, finishedMethod);
}

void HttpManager::get(const char* url, QObject* receiver, const char* finishedMethod, const char* progressMethod)
{
    acquire()->get(url, receiver, finishedMethod, progressMethod);
}

Http* HttpManager::acquire()
{
    for (auto it = m_https.begin(); it != m_https.end();) {
        if ((*it)->isDone()) {
            delete *it;
            it = m_https.erase(it);
        } else {
            ++it;
        }
    }
    m_https.append(new Http(m_timeoutMs, this));
    return m_https.last();
}

} // namespace zr
