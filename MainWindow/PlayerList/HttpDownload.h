#pragma once

#include "PartTransfer.h"

#include <QObject>
#include <QPointer>
#include <QString>

struct CourseData;

namespace tree {
struct ItemData;
}

// One resumable download of a URL into a target file: the bytes go into "target.part", which
// takes the target's name once it is whole. In lesson mode the download checks the target
// folder and its free space and signs the lesson's URL first, and takes no more than the
// lesson's listed size; in plain mode (pictures) the URL is fetched as it is, within what is
// expected of it. Every file it creates, writes, moves or deletes lies inside its root, links
// resolved: the download folder for lessons, the user's cache folder for pictures. Folders are
// made when the download starts. GUI thread only.
class HttpDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpDownload)

public:
    HttpDownload(CourseData* course, tree::ItemData* item, const QString& target);
    HttpDownload(const QString& url, const QString& target, const QString& root,
                 const PartTransfer::Expected& expected = {});
    ~HttpDownload() override;

    // Starts or joins the transfer of the target; false when it was refused (target check,
    // no signed URL, no download URL, a path outside the root), which the user has been told.
    bool start();
    // Pauses: the transfer ends at its next report and the part file stays.
    void stop();

    QString part_path() const;
    qint64 part_size() const;
    // Whether the whole target is on disk, a regular file inside the root.
    bool has_target() const;
    // Deletes the whole target; false when it is not there or lies outside the root.
    bool remove_target() const;
    // Makes the target's folder inside the root and checks that a lesson of `size` bytes can
    // be written there; false when not, which the user has been told.
    bool check_target(qint64 size);
    // Bytes the user may still write there; -1 when that cannot be read.
    static qint64 free_disk_space(const QString& folder);
    QString signed_url();
    QString effective_url() const { return m_effectiveUrl; }
    // Whether the target's path lies below the download's root; nothing else is ever touched.
    bool allowed() const;

    // Tells every download of the program to stop and waits for their threads, at most
    // `limitMs`, so that part files are written out and closed.
    static void stop_all(int limitMs = 3000);

signals:
    void sg_failed();
    void sg_finished();
    // KiB done and KiB expected over the whole file.
    void sg_progress(int done, int total);

private:
    bool launch();
    void attach(PartTransfer* transfer);
    void detach();
    void slot_ended(PartTransfer::Outcome outcome, const QString& error);

    const QString m_url;
    const QString m_target;
    const QString m_root;
    const PartTransfer::Expected m_expected; // plain mode; a lesson's comes from the library
    CourseData* const m_course = nullptr;
    tree::ItemData* const m_item = nullptr;
    QString m_effectiveUrl;
    QPointer<PartTransfer> m_transfer;
    bool m_signing = false;
    bool m_stopWhileSigning = false;
    bool m_restart = false;
};
