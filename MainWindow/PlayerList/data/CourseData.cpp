#include "CourseData.h"

#include "ItemData.h"

// Folders carry no download URL, so an empty URL would find the first folder and have a URL
// signed for an empty address; it names no lesson.
tree::ItemData* CourseData::find_item_by_url(const QString& url) const
{
    if (url.isEmpty())
        return nullptr;
    for (tree::ItemData* file : files) {
        if (file->download_url == url || file->path == url)
            return file;
    }
    return nullptr;
}

tree::ItemData* CourseData::find_parent(const tree::ItemData* item) const
{
    for (tree::ItemData* file : files) {
        if (file->uuid == item->parent_uuid)
            return file;
    }
    return nullptr;
}
