#include "ImageWidget.h"

#include "Common.h"
#include "DownLoadImg.h"
#include "ItemData.h"
#include "LibraryPath.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cstdlib>

namespace {

QString md5_of(const QString& path)
{
    char* digest = zr::Common::md5File(QFile::encodeName(path).constData());
    const QString text = digest ? QString::fromLatin1(digest) : QString();
    std::free(digest);
    return text;
}

} // namespace

ImageWidget::ImageWidget(QWidget* parent)
    : QWidget(parent)
    , m_defaultImage(":/themes/images/course/default_image.png")
{
}

ImageWidget::~ImageWidget() = default;

void ImageWidget::set_item(tree::ItemData* item)
{
    m_shownPath.clear();
    m_item = item;
    load_picture();
}

// Only a file inside the picture cache is read, deleted or fetched.
bool ImageWidget::load_picture()
{
    if (!m_item || m_item->path.isEmpty() || !LibraryPath::inside(LibraryPath::picture_folder(), m_item->path))
        return false;
    if (QFileInfo(m_item->path).isFile()) {
        if (md5_of(m_item->path) == m_item->src_md5) {
            slot_update(reinterpret_cast<quintptr>(m_item));
            return true;
        }
        QFile::remove(m_item->path);
    }
    if (!m_downloader) {
        m_downloader = std::make_unique<DownLoadImg>(0);
        connect(m_downloader.get(), &DownLoadImg::sg_item_finished, this, &ImageWidget::slot_update);
    }
    m_downloader->start(m_item);
    return true;
}

void ImageWidget::slot_update(quintptr address)
{
    const auto* item = reinterpret_cast<const tree::ItemData*>(address);
    if (!item || item->path == m_shownPath)
        return;
    m_picture.reset();
    m_shownPath = item->path;
    if (!m_shownPath.isEmpty())
        m_picture = std::make_unique<QImage>(m_shownPath);
    update();
}

// A picture that could not be read draws nothing rather than the default.
void ImageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& image = m_picture ? *m_picture : m_defaultImage;
    painter.drawImage(rect(), image, image.rect());
}
