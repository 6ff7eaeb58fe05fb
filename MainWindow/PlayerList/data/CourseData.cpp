#include "CourseData.h"

#include "ItemData.h"

// Folders carry no download URL, so an empty URL would otherwise find the first folder.
tree::ItemData* CourseData::find_item_by_url(const QString& url) const
{
    for (tree::ItemData* file : files) {
        if (file->category != tree::ItemData::kFile)
            continue;
        if (file->download_url == url || (!file->path.isEmpty() && file->path == url))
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
