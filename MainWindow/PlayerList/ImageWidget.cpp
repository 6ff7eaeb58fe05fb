/*
 * Shows one course's cover: set_item asks m_cover for the picture, sg_ready brings the item's
 * address to slot_update, and paintEvent draws what was loaded there.
 */
#include "ImageWidget.h"

#include "ItemData.h"

#include <QPainter>

ImageWidget::ImageWidget(QWidget* parent)
    : QWidget(parent)
    , m_defaultImage(":/themes/images/course/default_image.png")
{
    connect(&m_cover, &CachedPicture::sg_ready, this, &ImageWidget::slot_update);
}

ImageWidget::~ImageWidget() = default;

void ImageWidget::set_item(tree::ItemData* item)
{
    // Forgetting the path lets slot_update read the file again even when it is the one already
    // shown.
    m_shownPath.clear();
    m_item = item;
    load_picture();
}

bool ImageWidget::load_picture()
{
    return m_cover.request(m_item);
}

void ImageWidget::slot_update(quintptr address)
{
    const auto* item = reinterpret_cast<const tree::ItemData*>(address);
    if (!item || item->path == m_shownPath)
        return;
    m_picture.reset();
    m_shownPath = item->path;
    // An empty path leaves m_picture null, which paintEvent takes as the default picture.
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
