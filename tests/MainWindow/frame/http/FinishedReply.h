/*
 * Stands in for a network reply that is already complete, so code reading a QNetworkReply can be
 * tested without a server.
 */
#pragma once

#include <QByteArray>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

// A reply that has already finished with the given error and body.
class FinishedReply final : public QNetworkReply
{
public:
    FinishedReply(NetworkError code, const QByteArray& body)
        : m_body(body)
    {
        setError(code, QString());
        open(QIODevice::ReadOnly);
        setFinished(true);
    }

    void abort() override {}
    // The base class counts bytes it has buffered but not handed out. If readData() gave 10 and
    // the caller took 4, this is 0 + 6.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 capacity) override
    {
        const qint64 count = std::min(capacity, qint64(m_body.size()) - m_read);
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};
