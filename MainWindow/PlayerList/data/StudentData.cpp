#include "StudentData.h"

#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryPath.h"

#include <QDebug>

#include <algorithm>

void StudentData::add_item(tree::ItemData* item)
{
    items.append(item);
}

QList<tree::ItemData*> StudentData::category_items() const
{
    QList<tree::ItemData*> found;
    for (tree::ItemData* item : items) {
        if (item->is_category())
            found.append(item);
    }
    return found;
}

QList<tree::ItemData*> StudentData::course_files(const QString& uuid) const
{
    QList<tree::ItemData*> found;
    for (tree::ItemData* item : items) {
        if (item->category == tree::ItemData::kFile && item->parent_uuid == uuid)
            found.append(item);
    }
    return found;
}

QList<tree::ItemData*> StudentData::subtree(const QString& uuid) const
{
    QList<tree::ItemData*> found;
    for (tree::ItemData* item : items) {
        if (item->category <= tree::ItemData::kCourse || item->parent_uuid != uuid)
            continue;
        found.append(item);
        found.append(course_files(item->uuid));
        if (item->category != tree::ItemData::kFile)
            found.append(subtree(item->uuid));
    }
    return found;
}

CourseData* StudentData::course_data(int course_id)
{
    CourseData* course = find_course(course_id);
    if (!course || course->course_item)
        return course;
    tree::ItemData* node = find_course_node(course_id);
    if (!node)
        return nullptr;
    gather(course, node);
    return course;
}

void StudentData::okay(bool update)
{
    emit sg_okay(user_name, update);
}

QString StudentData::download_dir() const
{
    return g_gdata->download_dir();
}

CourseData* StudentData::find_course(int course_id) const
{
    const auto found = std::find_if(courses.begin(), courses.end(),
                                    [course_id](const CourseData* course) { return course->course_id == course_id; });
    return found == courses.end() ? nullptr : *found;
}

tree::ItemData* StudentData::find_course_node(int course_id) const
{
    for (tree::ItemData* item : items) {
        qDebug() << "course node? id" << item->id << "category" << item->category << "uuid" << item->uuid;
        if (item->category == tree::ItemData::kCourse && item->id == course_id)
            return item;
    }
    return nullptr;
}

// Pictures become the course's cover and advertisement instead of being listed; every other
// item is listed once, with its local path.
void StudentData::gather(CourseData* course, tree::ItemData* node)
{
    const QString root = download_dir();
    QList<tree::ItemData*> files;
    for (tree::ItemData* item : subtree(node->uuid)) {
        const bool file = item->category == tree::ItemData::kFile;
        if (file && item->file_type == tree::ItemData::kCoverPicture) {
            course->cover = item;
        } else if (file && item->file_type == tree::ItemData::kAdPicture) {
            if (item->duration > 0)
                course->ad = item;
        } else if (!files.contains(item)) {
            item->path = file ? LibraryPath::lesson(root, item->account_id, item->upload_key)
                              : tr("%1/%2/%3").arg(root, QString::number(item->account_id), item->upload_key);
            if (item->path.isEmpty())
                qWarning() << "lesson refused, its name leaves the download folder:" << item->upload_key;
            item->play_type = course->play_type;
            files.append(item);
        }
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const tree::ItemData* a, const tree::ItemData* b) { return a->level < b->level; });
    course->course_page = nullptr;
    course->course_item = node;
    course->files = files;
}
