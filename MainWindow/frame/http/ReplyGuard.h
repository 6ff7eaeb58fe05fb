#pragma once

#include <QObject>
#include <QTimer>

class QNetworkReply;

namespace zr {

// Bounds one reply: it is aborted when nothing arrives for the time limit or when its body
// grows past the size limit, and the reply remembers which of the two stopped it.
class ReplyGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplyGuard)

public:
    enum class Stop { None, TimedOut, TooLarge };
    Q_ENUM(Stop)

    // The same bound as the network module's replies.
    static constexpr qint64 kReplyLimit = qint64(16) << 20;

    // Becomes a child of the reply, so it ends with it.
    ReplyGuard(QNetworkReply* reply, int timeoutMs);

    static Stop stopOf(const QNetworkReply* reply);

private:
    void stop(Stop reason);
    void announced();
    void received();

    QNetworkReply* m_reply;
    QTimer m_silence;
};

} // namespace zr
