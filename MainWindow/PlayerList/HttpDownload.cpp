#include "HttpDownload.h"

#include "CourseData.h"
#include "GData.h"
#include "GetSignedDownloadUrl.h"
#include "ItemData.h"
#include "LibraryFolder.h"
#include "LibraryPath.h"
#include "MessageBox.h"
#include "NetMgr.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

QString downloadRoot()
{
    return g_gdata ? g_gdata->download_dir() : QString();
}

void tell(const QString& text)
{
    zr::MessageBox::information(nullptr, HttpDownload::tr("提示"), text, {HttpDownload::tr("确定")});
}

std::optional<dev_t> device_of(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_dev;
}

// The top folder of the file system that holds `folder`: the highest one on the same device.
QString partition_root(const QString& folder)
{
    QString root = QFileInfo(folder).absoluteFilePath();
    const std::optional<dev_t> device = device_of(root);
    while (device && root != "/" && device_of(QFileInfo(root).path()) == device)
        root = QFileInfo(root).path();
    return root;
}

// A file of our own is made and removed there, as a write would need.
bool can_write_in(const LibraryFolder& folder)
{
    static int probes = 0;
    const QByteArray probe = QByteArray(".write-test-") + QByteArray::number(::getpid()) + '-' + QByteArray::number(++probes);
    const int file = folder.open(probe, O_WRONLY | O_CREAT | O_EXCL);
    if (file < 0)
        return false;
    ::close(file);
    folder.remove(probe);
    return true;
}

} // namespace

// The target is kept cleaned, so that no ".." in it ever reaches the file system.
HttpDownload::HttpDownload(CourseData* course, tree::ItemData* item, const QString& target)
    : m_target(QDir::cleanPath(target))
    , m_root(downloadRoot())
    , m_course(course)
    , m_item(item)
{
}

HttpDownload::HttpDownload(const QString& url, const QString& target, const QString& root,
                           const PartTransfer::Expected& expected)
    : m_url(url)
    , m_target(QDir::cleanPath(target))
    , m_root(root)
    , m_expected(expected)
{
}

HttpDownload::~HttpDownload()
{
    detach();
}

bool HttpDownload::start()
{
    if (m_signing) {
        m_stopWhileSigning = false;
        return true;
    }
    if (m_transfer) {
        m_restart = m_transfer->stopping();
        return true;
    }
    if (!allowed()) {
        if (m_item)
            tell(tr("课程文件名无效，无法下载或播放！"));
        return false;
    }
    if (!m_item) {
        // The cache folder is the program's own and is made when missing.
        QDir().mkpath(m_root);
        m_effectiveUrl = m_url.trimmed();
        return launch();
    }
    const PartTransfer* shared = PartTransfer::running(m_target);
    if (shared && (!shared->stopping() || !m_effectiveUrl.isEmpty()))
        return launch();
    if (!check_target(m_item->size))
        return false;
    m_signing = true;
    m_stopWhileSigning = false;
    const QPointer<HttpDownload> self(this);
    const QString url = signed_url();
    if (!self)
        return false;
    m_signing = false;
    if (url.isEmpty() || m_stopWhileSigning)
        return false;
    m_effectiveUrl = url;
    return launch();
}

void HttpDownload::stop()
{
    if (m_signing)
        m_stopWhileSigning = true;
    m_restart = false;
    detach();
}

// Joins the transfer that already runs for the target, or starts one.
bool HttpDownload::launch()
{
    PartTransfer* transfer = PartTransfer::running(m_target);
    if (!transfer)
        transfer = PartTransfer::start(m_effectiveUrl, m_target, m_root,
                                       m_item ? PartTransfer::Expected{m_item->size, 0, {}} : m_expected);
    if (!transfer) {
        tell(tr("无法开始下载，请稍后重试。"));
        return false;
    }
    attach(transfer);
    // A transfer that is still ending after a pause is started again once it has ended.
    m_restart = transfer->stopping();
    return true;
}

void HttpDownload::attach(PartTransfer* transfer)
{
    m_transfer = transfer;
    transfer->add_user();
    connect(transfer, &PartTransfer::sg_progress, this, &HttpDownload::sg_progress);
    connect(transfer, &PartTransfer::sg_ended, this, &HttpDownload::slot_ended);
}

void HttpDownload::detach()
{
    if (!m_transfer)
        return;
    disconnect(m_transfer, nullptr, this, nullptr);
    m_transfer->drop_user();
    m_transfer = nullptr;
}

void HttpDownload::slot_ended(PartTransfer::Outcome outcome, const QString& error)
{
    disconnect(m_transfer, nullptr, this, nullptr);
    m_transfer = nullptr;
    if (m_restart && outcome == PartTransfer::Outcome::Paused) {
        m_restart = false;
        if (!launch())
            emit sg_failed();
        return;
    }
    m_restart = false;
    if (outcome == PartTransfer::Outcome::Finished) {
        emit sg_finished();
    } else if (outcome == PartTransfer::Outcome::Failed) {
        qDebug() << " down error " << error;
        zr::MessageBox::information(nullptr, tr("错误"), tr("网络错误，请检查网络或者重试\n %1").arg(error), {tr("确定")});
        emit sg_failed();
    }
}

bool HttpDownload::allowed() const
{
    return !m_target.isEmpty() && LibraryPath::inside(m_root, m_target);
}

QString HttpDownload::part_path() const
{
    return PartTransfer::part_path(m_target);
}

qint64 HttpDownload::part_size() const
{
    return allowed() ? std::max<qint64>(0, LibraryFolder::file_size(m_root, part_path())) : 0;
}

bool HttpDownload::has_target() const
{
    return allowed() && LibraryFolder::file_size(m_root, m_target) >= 0;
}

bool HttpDownload::remove_target() const
{
    return allowed() && LibraryFolder::remove(m_root, m_target);
}

// The download folder itself must exist; the folders below it are made through their own
// parents, so that none of them is a link that leads out of it.
bool HttpDownload::check_target(qint64 size)
{
    const LibraryFolder lessonFolder(m_root, m_target, LibraryFolder::Missing::Create);
    if (!lessonFolder.is_open()) {
        qDebug() << "the folder of the lesson cannot be used:" << std::strerror(lessonFolder.error());
        tell(tr("存储路径无效, 请重新选择 '文件夹' 路径!"));
        return false;
    }
    const QString folder = QFileInfo(m_target).path();
    if (!can_write_in(lessonFolder)) {
        zr::MessageBox::information(nullptr, tr("提示"), tr("当前路径没有读写权限,请以管理员权限运行软件 \n %1").arg(folder));
        return false;
    }
    // A free space that cannot be read does not refuse the download: a full disk fails the
    // write itself, cleanly.
    const qint64 free = free_disk_space(folder);
    if (free >= 0 && free < size) {
        tell(tr("保存位置%1分区空间不足%2M, 无法下载！ ").arg(partition_root(folder)).arg(size / 1048576));
        return false;
    }
    return true;
}

// Read on the folder itself, which works wherever it can be written (containers and chroots
// included, where the list of mounts may not show it). -1 when it cannot be read.
qint64 HttpDownload::free_disk_space(const QString& folder)
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) {
        qDebug() << "the free space of" << folder << "cannot be read:" << std::strerror(errno);
        return -1;
    }
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

// The request shows its own failure. The signed URL is a credential and is never logged.
QString HttpDownload::signed_url()
{
    if (m_item->download_url.isEmpty()) {
        tell(tr("商家未上传此视频，无法下载！"));
        return {};
    }
    auto* request = NetMgr::instance()->create<GetSignedDownloadUrl>();
    request->start(m_item->download_url, m_course->student_id, m_course->account_id, m_course->course_id,
                   m_course->id, m_item->id, m_course->token, false);
    return request->take_signed_url();
}

void HttpDownload::stop_all(int limitMs)
{
    PartTransfer::stop_all(limitMs);
}
