#pragma once

#include "TransferCallbacks.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/types.h>

class LibraryFolder;

// One transfer of a URL into the part file of a target, on a thread of its own, and the move
// of the whole file to the target's name. Downloads of the same target share the running
// transfer, so that one part file is only ever written by one thread. Made and ended on the GUI
// thread; it deletes itself once its thread has ended.
class PartTransfer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartTransfer)

public:
    enum class Outcome { Finished, Paused, Failed };

    // What the library tells of the file; the transfer never takes more than it allows.
    struct Expected
    {
        qint64 size = 0;  // the whole file's bytes; 0: unknown
        qint64 limit = 0; // at most this many bytes when the size is unknown; 0: no limit
        QByteArray md5;   // hex MD5 of the whole file; empty: unknown
    };

    // The transfer that runs (or is stopping) for `target`, or null.
    static PartTransfer* running(const QString& target);
    // Starts the transfer of `url` into "target.part", whose folder is made below `root` when
    // missing. Null when no thread could be started.
    static PartTransfer* start(const QString& url, const QString& target, const QString& root,
                               const Expected& expected);
    // Tells every transfer to stop and waits until their threads have ended, at most `limitMs`.
    static void stop_all(int limitMs);

    static QString part_path(const QString& target);

    // Every download that shares the transfer counts as one user; when the last one leaves,
    // the transfer stops at its next progress report.
    void add_user() { ++m_users; }
    void drop_user();
    bool stopping() const { return m_stop; }

signals:
    // KiB done and KiB expected over the whole file; emitted on the transfer's thread.
    void sg_progress(int done, int total);
    // On the GUI thread, once the thread has ended; `error` is empty unless it failed.
    void sg_ended(PartTransfer::Outcome outcome, const QString& error);

private:
    struct Record
    {
        ZR_Client::TransferCallbacks callbacks; // first, so that the record and its owner are one address
        PartTransfer* transfer;
    };

    PartTransfer(const QString& url, const QString& target, const QString& root, const Expected& expected);
    ~PartTransfer() override;

    void run();
    Outcome transfer(QString& error);
    Outcome complete(QString& error);
    bool whole(qint64 size, QString& error);
    bool open_part();
    void remove_part();
    qint64 bound() const;
    bool accept_head(const ZR_Client::ResponseHead& head);
    size_t write(const char* data, size_t bytes);
    bool write_all(const char* data, size_t bytes);
    void stop_at_bound(const char* data, size_t bytes, qint64 bound);
    int progress(double expected, double received);
    void ended(Outcome outcome, const QString& error);

    static PartTransfer* owner(void* user);
    static size_t on_write(char* data, size_t size, size_t count, void* user);
    static int on_progress(void* user, double dlTotal, double dlNow, double ulTotal, double ulNow);
    static bool on_head(void* user, const ZR_Client::ResponseHead& head);

    const QString m_url;
    const QString m_target;
    const QString m_root;
    const Expected m_expected;
    int m_users = 0;
    Record m_record;
    std::thread m_thread;
    pid_t m_thread_id = 0; // the system's id of m_thread; read once it has been joined
    std::atomic<bool> m_stop{false};
    // Touched by the transfer's thread only, while it runs.
    std::unique_ptr<LibraryFolder> m_folder;
    int m_part = -1;
    qint64 m_offset = 0;
    qint64 m_onDisk = 0;
    qint64 m_announced = 0;
    long m_status = 0;
    qint64 m_completeLength = -1;
    bool m_headAccepted = false;
    std::chrono::steady_clock::time_point m_lastReport;
    QString m_failure;
};

Q_DECLARE_METATYPE(PartTransfer::Outcome)
