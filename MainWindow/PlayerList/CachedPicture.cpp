#include "CachedPicture.h"

#include "Common.h"
#include "DownLoadImg.h"
#include "ItemData.h"
#include "LibraryFolder.h"
#include "LibraryPath.h"

#include <QFile>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace {

QString md5_of(const QString& path)
{
    char* digest = zr::Common::md5File(QFile::encodeName(path).constData());
    const QString text = digest ? QString::fromLatin1(digest) : QString();
    std::free(digest);
    return text;
}

} // namespace

CachedPicture::CachedPicture(QObject* parent)
    : QObject(parent)
{
}

CachedPicture::~CachedPicture() = default;

bool CachedPicture::request(tree::ItemData* item)
{
    ++m_request;
    m_item = item;
    if (!item || item->path.isEmpty() || !LibraryPath::inside(LibraryPath::picture_folder(), item->path))
        return false;
    // A link in the cache is no cached picture: it is replaced, never read.
    if (LibraryFolder::file_size(LibraryPath::picture_folder(), item->path) >= 0)
        check_cached();
    else
        fetch();
    return true;
}

void CachedPicture::check_cached()
{
    auto matches = std::make_shared<bool>(false);
    QThread* worker = QThread::create([path = m_item->path, md5 = m_item->src_md5, matches] {
        *matches = md5_of(path) == md5;
    });
    connect(worker, &QThread::finished, this, [this, request = m_request, matches] { cached_checked(request, *matches); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CachedPicture::cached_checked(int request, bool matches)
{
    if (request != m_request)
        return;
    if (matches) {
        emit sg_ready(reinterpret_cast<quintptr>(m_item));
        return;
    }
    LibraryFolder::remove(LibraryPath::picture_folder(), m_item->path);
    fetch();
}

void CachedPicture::fetch()
{
    if (!m_downloader) {
        m_downloader = std::make_unique<DownLoadImg>(0);
        connect(m_downloader.get(), &DownLoadImg::sg_item_finished, this, &CachedPicture::downloaded);
    }
    m_downloader->start(m_item);
}

// A picture of an earlier request that arrives late is not shown.
void CachedPicture::downloaded(quintptr item)
{
    if (item == reinterpret_cast<quintptr>(m_item))
        emit sg_ready(item);
}
