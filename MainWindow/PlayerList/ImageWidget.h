#pragma once

#include "CachedPicture.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace tree {
struct ItemData;
}

// A course's cover picture: the copy in the picture cache when its MD5 matches, else
// downloaded; the default picture until then and for a course without one.
class ImageWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageWidget)

public:
    explicit ImageWidget(QWidget* parent = nullptr);
    ~ImageWidget() override;

    void set_item(tree::ItemData* item);
    // False when there is nothing to show or fetch (no item, or a path outside the cache).
    bool load_picture();

public slots:
    // `item` carries the tree::ItemData whose picture is now on disk.
    void slot_update(quintptr item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tree::ItemData* m_item = nullptr;
    CachedPicture m_cover;
    QString m_shownPath;
    QImage m_defaultImage;
    std::unique_ptr<QImage> m_picture;
};
