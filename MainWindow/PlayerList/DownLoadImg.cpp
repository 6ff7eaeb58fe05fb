/*
 * Fetches one item's picture through a plain-mode HttpDownload, relays its signals, and hands the
 * item's address back once the file is whole.
 */
#include "DownLoadImg.h"

#include "HttpDownload.h"
#include "ItemData.h"
#include "LibraryPath.h"

namespace {

// Far above any cover or advertisement, far below what would fill a disk.
constexpr qint64 kPictureLimit = qint64(16) << 20;

} // namespace

DownLoadImg::DownLoadImg(int id)
    : NetObject(id)
{
}

// Defined here, where HttpDownload is a complete type, as the unique_ptr's deleter needs; the
// header only forward-declares it.
DownLoadImg::~DownLoadImg() = default;

void DownLoadImg::start(tree::ItemData* item)
{
    m_item = item;
    const QString url = tr("%1?v=%2").arg(item->download_url, item->src_md5);
    const PartTransfer::Expected expected{0, kPictureLimit, item->src_md5.toLatin1()};
    // Replacing an earlier download destroys it, which detaches it from its transfer, so a late
    // end of that one cannot be reported as this item's.
    m_download = std::make_unique<HttpDownload>(url, item->path, LibraryPath::picture_folder(), expected);
    connect(m_download.get(), &HttpDownload::sg_finished, this, &DownLoadImg::slot_item_finished);
    connect(m_download.get(), &HttpDownload::sg_failed, this, &DownLoadImg::sg_failed);
    connect(m_download.get(), &HttpDownload::sg_progress, this, &DownLoadImg::sg_progress);
    m_download->start();
}

void DownLoadImg::slot_item_finished()
{
    emit sg_item_finished(reinterpret_cast<quintptr>(m_item));
}
