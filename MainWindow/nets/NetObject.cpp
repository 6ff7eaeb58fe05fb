#include "NetObject.h"

#include "INet.h"
#include "JsonFields.h"
#include "MessageBox.h"
#include "Mgr.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <pthread.h>

#include <cstring>
#include <memory>

struct NetObject::Job
{
    NetObject* request;
    Work work;

    // The request is deleted only once this answer has been handled, so it is still there.
    void run() const
    {
        const Answer result = work();
        NetObject* target = request;
        QMetaObject::invokeMethod(target, [target, result] { target->answer(result); }, Qt::AutoConnection);
    }
};

NetObject::NetObject(int id)
    : id(id)
{
}

void NetObject::show_error(const QString& error)
{
    if (!error.isEmpty())
        zr::MessageBox::information(nullptr, tr("提示"), error, {tr("确定")});
}

QString NetObject::read_reply(const QString& reply, const QString& error, Errmsg errmsg,
                              const PayloadReader& payload)
{
    if (!error.isEmpty())
        return error;
    const QByteArray bytes = reply.toUtf8();
    return read_reply(std::string_view(bytes.constData(), size_t(bytes.size())), errmsg, payload);
}

QString NetObject::read_reply(std::string_view reply, Errmsg errmsg, const PayloadReader& payload)
{
    const std::optional<Json::Value> root = JsonFields::parse_object(reply);
    if (!root)
        return QString::fromUtf8(reply.data(), qsizetype(reply.size()));
    if (errmsg == Errmsg::NonEmptyIsError) {
        const QString refusal = JsonFields::text(*root, "errmsg");
        if (!refusal.isEmpty())
            return refusal;
    }
    return payload(*root);
}

// A request released before its answer may be gone once the loop has run: it is not touched then.
bool NetObject::wait_answer(int timeoutMs)
{
    if (m_answered)
        return true;
    QEventLoop loop;
    bool answered = false;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &NetObject::sg_answered, &loop, [&loop, &answered] {
        answered = true;
        loop.quit();
    });
    loop.exec();
    return answered;
}

void NetObject::release()
{
    if (m_answered)
        deleteLater();
    else
        m_releasePending = true;
}

void NetObject::start_work(Work work, bool now)
{
    auto job = std::make_unique<Job>(Job{this, std::move(work)});
    if (now) {
        job->run();
        return;
    }
    pthread_t thread;
    const int failure = pthread_create(&thread, nullptr, &NetObject::run_job, job.get());
    if (failure != 0) {
        answer({QString(), QString::fromLocal8Bit(std::strerror(failure))});
        return;
    }
    job.release();
    pthread_detach(thread);
}

void NetObject::start_call(ModuleCall call, bool now)
{
    const QString missing = QCoreApplication::translate(metaObject()->className(), "网络模块未加载成功！");
    start_work([call = std::move(call), missing] { return ask_module(call, missing); }, now);
}

NetObject::Answer NetObject::ask_module(const ModuleCall& call, const QString& missingModule)
{
    auto* net = dynamic_cast<share::INet*>(g_mgr ? g_mgr->module("Tunekit") : nullptr);
    if (!net)
        return {QString(), missingModule};
    std::string out;
    const bool ok = call(*net, out);
    const QString text = QString::fromUtf8(out.data(), qsizetype(out.size()));
    return ok ? Answer{text, QString()} : Answer{QString(), text};
}

void* NetObject::run_job(void* job)
{
    const std::unique_ptr<Job> owned(static_cast<Job*>(job));
    owned->run();
    return nullptr;
}

// Marked answered only once call_back has returned: a release asked for inside it (while its
// box is open, say) waits until the handler is off the stack.
void NetObject::answer(const Answer& result)
{
    QMetaObject::invokeMethod(this, "call_back", Qt::DirectConnection, Q_ARG(QString, result.reply),
                              Q_ARG(QString, result.error));
    m_answered = true;
    emit sg_answered();
    if (m_releasePending)
        deleteLater();
}
