/*
 * Keeps an account's flat item list with an index over it, and uses the index to collect a
 * course's content on first request. course_data finds the course and its node; gather then walks
 * the subtree, picks out the pictures, gives the other items their local paths and stores the
 * sorted list in the course. The index counts as current while its size equals the list's, and
 * index() rebuilds it otherwise.
 */
#include "StudentData.h"

#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryPath.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

void StudentData::add_item(tree::ItemData* item)
{
    // Compared before the append: only an index that covered the whole list can be extended by one
    // item. A stale one is left for index() to rebuild.
    const bool indexed = m_index.size() == items.size();
    items.append(item);
    if (indexed)
        m_index.add(item);
}

void StudentData::add_items(const QList<tree::ItemData*>& built, LibraryIndex index)
{
    // The index handed over covers `built` alone, so it fits only a list that was empty. Otherwise
    // the old index stays, and the grown list makes index() rebuild it.
    const bool fresh = items.isEmpty();
    items.append(built);
    if (fresh)
        m_index = std::move(index);
}

const LibraryIndex& StudentData::index() const
{
    if (m_index.size() != items.size())
        m_index = LibraryIndex(items);
    return m_index;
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
    for (tree::ItemData* item : index().children(uuid)) {
        if (item->category == tree::ItemData::kFile)
            found.append(item);
    }
    return found;
}

// The walk of the recursive definition with a stack of its own: a hostile library may nest
// folders deeper than the thread's stack allows.
QList<tree::ItemData*> StudentData::subtree(const QString& uuid) const
{
    struct Level
    {
        // Points into the index, which must not be rebuilt during the walk. course_files calls
        // index() as well, but the item count does not change here.
        const QList<tree::ItemData*>* children;
        qsizetype next;
    };
    const LibraryIndex& library = index();
    QList<tree::ItemData*> found;
    // The start node counts as walked, so a folder whose links lead back to it is not entered
    // again.
    QSet<QString> walked{uuid};
    QList<Level> stack{{&library.children(uuid), 0}};
    while (!stack.isEmpty()) {
        Level& level = stack.last();
        if (level.next == level.children->size()) {
            stack.removeLast();
            continue;
        }
        // The position advances before a new level is pushed, since the append below may move the
        // stack and leave `level` dangling.
        tree::ItemData* item = level.children->at(level.next++);
        if (item->category <= tree::ItemData::kCourse)
            continue;
        found.append(item);
        // A folder's files are added at once and again when its own level is walked: folder F with
        // file x gives F, x, x. gather lists such an item once.
        found.append(course_files(item->uuid));
        if (item->category != tree::ItemData::kFile && !walked.contains(item->uuid)) {
            walked.insert(item->uuid);
            stack.append({&library.children(item->uuid), 0});
        }
    }
    return found;
}

CourseData* StudentData::course_data(int course_id)
{
    CourseData* course = find_course(course_id);
    // A set course_item marks a course already gathered; it is returned as it stands, without
    // another walk.
    if (!course || course->course_item)
        return course;
    tree::ItemData* node = index().course_node(course_id);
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

// Pictures become the course's cover and advertisement instead of being listed; every other
// item is listed once, with its local path.
void StudentData::gather(CourseData* course, tree::ItemData* node)
{
    const QString root = download_dir();
    QList<tree::ItemData*> files;
    QSet<const tree::ItemData*> listed;
    for (tree::ItemData* item : subtree(node->uuid)) {
        const bool file = item->category == tree::ItemData::kFile;
        if (file && item->file_type == tree::ItemData::kCoverPicture) {
            course->cover = item;
        } else if (file && item->file_type == tree::ItemData::kAdPicture) {
            // An advertisement without a positive duration is neither used nor listed.
            if (item->duration > 0)
                course->ad = item;
        } else if (!listed.contains(item)) {
            listed.insert(item);
            item->path = file ? claim_lesson_file(root, item)
                              : tr("%1/%2/%3").arg(root, QString::number(item->account_id), item->upload_key);
            item->play_type = course->play_type;
            files.append(item);
        }
    }
    // Stable, so items of equal level keep the order of the walk.
    std::stable_sort(files.begin(), files.end(),
                     [](const tree::ItemData* a, const tree::ItemData* b) { return a->level < b->level; });
    course->course_page = nullptr;
    course->course_item = node;
    course->files = files;
}

// One file on disk, and so one part file, belongs to one lesson: another lesson of the account
// with the same name (in any letter case, as some disks compare them) gets none.
QString StudentData::claim_lesson_file(const QString& root, const tree::ItemData* item)
{
    const QString path = LibraryPath::lesson(root, item->account_id, item->upload_key);
    if (path.isEmpty()) {
        qWarning() << "lesson refused, its name leaves the download folder:" << item->upload_key;
        return {};
    }
    // The lookup creates an empty slot for a new path, which the first lesson to ask then fills.
    // "A/x.mp4" and "a/X.mp4" fold to the same slot.
    const tree::ItemData*& owner = m_lesson_files[path.toCaseFolded()];
    if (!owner)
        owner = item;
    // Two records with the same non-zero id are one lesson and may share the file; an id of 0
    // proves nothing.
    if (owner == item || (item->id != 0 && owner->id == item->id))
        return path;
    qWarning() << "lesson refused, another lesson of the account has its file name:" << item->upload_key;
    return {};
}
