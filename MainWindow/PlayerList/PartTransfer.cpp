#include "PartTransfer.h"

#include "LibraryFolder.h"
#include "ZrNet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// GUI thread only.
QHash<QString, PartTransfer*>& registry()
{
    static QHash<QString, PartTransfer*> transfers;
    return transfers;
}

QString key(const QString& target)
{
    return QDir::cleanPath(QFileInfo(target).absoluteFilePath());
}

struct Threads
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    // Threads whose work is done and that the GUI thread has not joined yet.
    std::vector<pid_t> leaving;
};

Threads& threads()
{
    static Threads* counted = new Threads; // still reachable while threads end after exit()
    return *counted;
}

// The kernel still lists a thread for a moment after it has woken its joiner.
bool released(pid_t thread)
{
    return ::tgkill(::getpid(), thread, 0) != 0 && errno == ESRCH;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PartTransfer* PartTransfer::running(const QString& target)
{
    return registry().value(key(target));
}

PartTransfer* PartTransfer::start(const QString& url, const QString& target, const QString& root,
                                  const Expected& expected)
{
    static const int registered = qRegisterMetaType<PartTransfer::Outcome>();
    Q_UNUSED(registered);
    ZR_Client::ZrNet::globalInit();
    auto* transfer = new PartTransfer(url, target, root, expected);
    {
        const std::lock_guard lock(threads().mutex);
        ++threads().running;
    }
    try {
        transfer->m_thread = std::thread([transfer] { transfer->run(); });
    } catch (const std::system_error&) {
        const std::lock_guard lock(threads().mutex);
        --threads().running;
        delete transfer;
        return nullptr;
    }
    registry().insert(key(target), transfer);
    return transfer;
}

// Waits until the system no longer lists the threads, so that nothing of a download outlives
// the program's exit.
void PartTransfer::stop_all(int limitMs)
{
    for (PartTransfer* transfer : std::as_const(registry()))
        transfer->m_stop = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<pid_t> leaving;
    {
        std::unique_lock lock(threads().mutex);
        if (!threads().ended.wait_until(lock, deadline, [] { return threads().running == 0; }))
            return;
        leaving = threads().leaving;
    }
    for (const pid_t thread : leaving) {
        while (!released(thread) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString PartTransfer::part_path(const QString& target)
{
    return tr("%1.part").arg(target);
}

void PartTransfer::drop_user()
{
    if (--m_users <= 0)
        m_stop = true;
}

PartTransfer::PartTransfer(const QString& url, const QString& target, const QString& root, const Expected& expected)
    : m_url(url)
    , m_target(target)
    , m_root(root)
    , m_expected(expected)
    , m_record{{&PartTransfer::on_write, &PartTransfer::on_progress, &m_record, &PartTransfer::on_head}, this}
{
}

PartTransfer::~PartTransfer() = default;

void PartTransfer::run()
{
    pthread_setname_np(pthread_self(), "zr-download");
    m_thread_id = ::gettid();
    QString error;
    Outcome outcome = Outcome::Failed;
    try {
        outcome = transfer(error);
    } catch (...) {
        error = tr("下载未知异常！");
    }
    if (m_part >= 0)
        ::close(m_part);
    m_part = -1;
    m_folder.reset();
    QMetaObject::invokeMethod(this, [this, outcome, error] { ended(outcome, error); }, Qt::QueuedConnection);
    const std::lock_guard lock(threads().mutex);
    --threads().running;
    threads().leaving.push_back(m_thread_id);
    threads().ended.notify_all();
}

PartTransfer::Outcome PartTransfer::transfer(QString& error)
{
    if (!open_part()) {
        error = tr("无法写入下载文件：%1").arg(systemError(errno));
        return Outcome::Failed;
    }
    if (ZR_Client::ZrNet::download(m_url.toStdString(), &m_record.callbacks, 0, m_offset))
        return complete(error);
    if (m_stop)
        return Outcome::Paused;
    if (!m_failure.isEmpty()) {
        error = m_failure;
        return Outcome::Failed;
    }
    // A range past the end: the part file may already be the whole lesson.
    if (m_status == 416 && m_offset > 0 && m_completeLength == m_offset
        && (m_expected.size == 0 || m_expected.size == m_offset))
        return complete(error);
    if (m_status == 416)
        remove_part();
    error = QString::fromStdString(ZR_Client::ZrNet::lastError());
    return Outcome::Failed;
}

// Only a part file as long as the lesson becomes the lesson, by a rename that replaces any
// older file of that name in one step.
PartTransfer::Outcome PartTransfer::complete(QString& error)
{
    struct stat status = {};
    const int failed = ::fstat(m_part, &status) != 0 ? errno : 0;
    ::close(m_part);
    m_part = -1;
    if (failed != 0) {
        error = tr("无法读取下载文件：%1").arg(systemError(failed));
        return Outcome::Failed;
    }
    if (!whole(status.st_size, error))
        return Outcome::Failed;
    if (!m_folder->rename(m_folder->name() + ".part", m_folder->name())) {
        error = tr("无法保存下载的文件：%1").arg(systemError(errno));
        return Outcome::Failed;
    }
    return Outcome::Finished;
}

// The part file is the whole file when it is as long as expected and, where an MD5 is given,
// has it; a part file whose bytes are wrong is removed.
bool PartTransfer::whole(qint64 size, QString& error)
{
    const qint64 expected = m_expected.size > 0 ? m_expected.size : m_announced;
    if (expected > 0 && size != expected) {
        error = tr("下载的文件大小（%1 字节）与课程列表（%2 字节）不符").arg(size).arg(expected);
        return false;
    }
    if (m_expected.md5.isEmpty())
        return true;
    QFile part;
    QCryptographicHash md5(QCryptographicHash::Md5);
    const int descriptor = m_folder->open(m_folder->name() + ".part", O_RDONLY);
    if (descriptor < 0 || !part.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
        || !md5.addData(&part)) {
        error = tr("无法读取下载文件：%1").arg(systemError(errno));
        return false;
    }
    if (md5.result().toHex() == m_expected.md5.toLower())
        return true;
    remove_part();
    error = tr("下载的文件与课程列表的校验值（MD5）不符");
    return false;
}

// The part file is opened through its folder, which lies inside the root however its path is
// linked; missing folders are made only now, when something is downloaded into them.
bool PartTransfer::open_part()
{
    m_folder = std::make_unique<LibraryFolder>(m_root, m_target, LibraryFolder::Missing::Create);
    m_part = m_folder->open(m_folder->name() + ".part", O_WRONLY | O_CREAT | O_APPEND);
    if (m_part < 0)
        return false;
    struct stat status = {};
    if (::fstat(m_part, &status) != 0)
        return false;
    m_offset = status.st_size;
    // A part file longer than the file can be holds nothing of it.
    if (bound() > 0 && m_offset > bound()) {
        if (::ftruncate(m_part, 0) != 0)
            return false;
        m_offset = 0;
    }
    m_onDisk = m_offset;
    return true;
}

void PartTransfer::remove_part()
{
    m_folder->remove(m_folder->name() + ".part");
}

qint64 PartTransfer::bound() const
{
    return m_expected.size > 0 ? m_expected.size : m_expected.limit;
}

// A resume counts only when the server sends the rest from the offset; a whole file instead
// starts the part file again from 0 (only now, so that a refused answer keeps the part).
bool PartTransfer::accept_head(const ZR_Client::ResponseHead& head)
{
    m_status = head.status;
    m_completeLength = head.completeLength;
    if (head.status >= 400)
        return true;
    if (head.status == 200 && m_offset > 0) {
        if (::ftruncate(m_part, 0) != 0) {
            m_failure = tr("无法写入下载文件：%1").arg(systemError(errno));
            return false;
        }
        m_offset = 0;
        m_onDisk = 0;
    } else if (head.status == 206 && head.rangeFirst == m_offset) {
        m_announced = head.completeLength > 0 ? head.completeLength : 0;
    } else if (head.status != 200) {
        m_failure = tr("服务器的应答无法接续已下载的部分（HTTP %1）").arg(head.status);
        return false;
    }
    m_headAccepted = true;
    return true;
}

// A write that fails or comes short aborts the transfer: the part file then holds a whole
// prefix of the lesson, and the next start continues after it. A body longer than the file
// may be stops the transfer at the bound: a lesson's part file keeps the listed size, and a
// file of unknown size that passes its limit is dropped.
size_t PartTransfer::write(const char* data, size_t bytes)
{
    if (m_stop || !m_headAccepted)
        return 0;
    const qint64 bound = this->bound();
    if (bound > 0 && m_onDisk + qint64(bytes) > bound) {
        stop_at_bound(data, bytes, bound);
        return 0;
    }
    return write_all(data, bytes) ? bytes : 0;
}

void PartTransfer::stop_at_bound(const char* data, size_t bytes, qint64 bound)
{
    const qint64 received = m_onDisk + qint64(bytes);
    if (m_expected.size == 0) {
        remove_part();
        m_failure = tr("服务器发送的文件超过 %1 字节的上限，下载已停止").arg(bound);
    } else if (write_all(data, size_t(bound - m_onDisk))) {
        m_failure = tr("服务器发送的文件超过课程列表给出的大小（%1 字节），已收到 %2 字节，下载已停止")
                        .arg(bound)
                        .arg(received);
    }
}

bool PartTransfer::write_all(const char* data, size_t bytes)
{
    size_t written = 0;
    while (written < bytes) {
        const ssize_t step = ::write(m_part, data + written, bytes - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            m_failure = tr("写入下载文件失败：%1").arg(systemError(step < 0 ? errno : ENOSPC));
            return false;
        }
        written += size_t(step);
        m_onDisk += step;
    }
    return true;
}

// Reports at most every 50 ms and the last figure, so a fast transfer does not flood the
// GUI thread with queued reports.
// Counts only once the head was accepted: before it, the offset may still be reset to 0.
int PartTransfer::progress(double expected, double received)
{
    if (expected > 0 && m_headAccepted) {
        const qint64 total = qint64(expected) + m_offset;
        const qint64 done = qint64(received) + m_offset;
        if (m_announced == 0)
            m_announced = total;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastReport >= std::chrono::milliseconds(50) || done == total) {
            m_lastReport = now;
            emit sg_progress(int(done / 1024), int(total / 1024));
        }
    }
    return m_stop ? 1 : 0;
}

void PartTransfer::ended(Outcome outcome, const QString& error)
{
    m_thread.join();
    {
        const std::lock_guard lock(threads().mutex);
        auto& leaving = threads().leaving;
        leaving.erase(std::remove(leaving.begin(), leaving.end(), m_thread_id), leaving.end());
    }
    const QString name = key(m_target);
    if (registry().value(name) == this)
        registry().remove(name);
    emit sg_ended(outcome, error);
    deleteLater();
}

PartTransfer* PartTransfer::owner(void* user)
{
    return static_cast<Record*>(user)->transfer;
}

size_t PartTransfer::on_write(char* data, size_t size, size_t count, void* user)
{
    return owner(user)->write(data, size * count);
}

int PartTransfer::on_progress(void* user, double dlTotal, double dlNow, double, double)
{
    return owner(user)->progress(dlTotal, dlNow);
}

bool PartTransfer::on_head(void* user, const ZR_Client::ResponseHead& head)
{
    return owner(user)->accept_head(head);
}
