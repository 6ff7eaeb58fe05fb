#pragma once

#include <QObject>
#include <QString>

#include <json/value.h>

#include <functional>
#include <string>
#include <string_view>

namespace share {
class INet;
}

// A platform request. Its caller starts it on the GUI thread; the module call runs on a worker
// thread of its own; the answer comes back queued to the request's slot call_back(QString
// reply, QString error), which each request declares, on the GUI thread.
class NetObject : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetObject)

public:
    // Above the network module's own transfer limits, so that its error normally comes first.
    static constexpr int kAnswerLimitMs = 60000;

    explicit NetObject(int id);

    // Shows a non-empty error in a box and returns when the user has closed it.
    void show_error(const QString& error);
    // Runs a local event loop until the answer has been handled (boxes included) or the limit
    // has passed; true when the answer came. A call after the answer returns at once.
    bool wait_answer(int timeoutMs = kAnswerLimitMs);
    bool answered() const { return m_answered; }
    // Deletes the request (deferred) once its answer has been handled: until then its worker
    // may still hand the answer over. A request that nobody reads after its answer releases
    // itself when it starts.
    void release();

    const int id;

signals:
    void sg_finished(int id);
    void sg_finished();
    // The answer has been handled; on every path, unlike the finish signals.
    void sg_answered();

protected:
    // Whether the reply's top-level errmsg is read: a non-empty text is then the error.
    enum class Errmsg { Ignored, NonEmptyIsError };
    // Reads the payload of a reply; returns the error for the user, empty when it was taken.
    using PayloadReader = std::function<QString(const Json::Value& root)>;

    // The first step of every reply handler; returns the error for the user. An error on entry
    // is the error; a reply that is not a JSON object is shown as it came; a non-empty errmsg
    // (when read) is the error; otherwise `payload` reads the object. The step itself touches
    // no request, so a worker thread may run it too.
    static QString read_reply(const QString& reply, const QString& error, Errmsg errmsg,
                              const PayloadReader& payload);
    // The same for a reply still in the module's UTF-8 text, so that a large one is not copied.
    static QString read_reply(std::string_view reply, Errmsg errmsg, const PayloadReader& payload);

    // What a worker hands back: the reply, or the error of a failure.
    struct Answer
    {
        QString reply;
        QString error;
    };
    using Work = std::function<Answer()>;
    // One module operation; true with the reply in `out`, or false with a text for the user.
    using ModuleCall = std::function<bool(share::INet& net, std::string& out)>;

    // Runs `work` on a detached worker thread, or on this thread when `now`; the answer goes to
    // call_back. The worker touches nothing of the request but the final hand-over of the answer.
    void start_work(Work work, bool now = false);
    // Runs `call` on the network module in the same way.
    void start_call(ModuleCall call, bool now = false);

private:
    struct Job;
    static void* run_job(void* job);
    static Answer ask_module(const ModuleCall& call, const QString& missingModule);
    void answer(const Answer& result);

    bool m_answered = false;
    bool m_releasePending = false;
};
