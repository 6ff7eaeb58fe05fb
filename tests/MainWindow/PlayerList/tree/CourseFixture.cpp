/*
 * Builds a course in memory: the fixture owns the items, and the course holds plain pointers to
 * them, which stay good as long as the fixture lives. The constructor makes the course item first,
 * because lessons and folders without a parent take their level and parent uuid from it.
 */
#include "CourseFixture.h"

#include "GData.h"
#include "LibraryPath.h"

#include <algorithm>

namespace {

constexpr int kAccount = 7;

} // namespace

CourseFixture::CourseFixture(int playType)
{
    m_course.play_type = playType;
    m_course.course_id = 77;
    m_course.account_id = kAccount;
    m_course.course_item = add("course", tree::ItemData::kCourse, 1, "cat", 0);
    // add() has put the course item into the list too; it is taken out again, so the list holds
    // only what lies below the course.
    m_course.files.clear();
}

tree::ItemData* CourseFixture::add(const QString& name, int category, int level, const QString& parentUuid, int order)
{
    auto item = std::make_unique<tree::ItemData>();
    item->uuid = "uuid-" + name;
    item->name = name;
    item->category = category;
    item->level = level;
    item->parent_uuid = parentUuid;
    item->order_num = order;
    item->account_id = kAccount;
    item->play_type = m_course.play_type;
    tree::ItemData* added = item.get();
    m_items.push_back(std::move(item));
    // upper_bound places an item behind those of its own level, so the list stays sorted by level
    // and in the order of adding within one: a new level 2 goes into 2, 3 as 2, 2, 3.
    const auto after = std::upper_bound(m_course.files.begin(), m_course.files.end(), level,
                                        [](int l, const tree::ItemData* file) { return l < file->level; });
    m_course.files.insert(after, added);
    return added;
}

tree::ItemData* CourseFixture::lesson(const QString& name, tree::ItemData* parent, int order, int fileType)
{
    tree::ItemData* above = parent ? parent : m_course.course_item;
    tree::ItemData* item = add(name, tree::ItemData::kFile, above->level + 1, above->uuid, order);
    item->file_type = fileType;
    item->upload_key = name;
    item->download_url = "http://127.0.0.1:1/media/" + name;
    item->path = LibraryPath::lesson(g_gdata->download_dir(), kAccount, name);
    return item;
}

tree::ItemData* CourseFixture::folder(const QString& name, tree::ItemData* parent, int order)
{
    tree::ItemData* above = parent ? parent : m_course.course_item;
    return add(name, 9, above->level + 1, above->uuid, order);
}

tree::ItemData* CourseFixture::orphan(const QString& name, int level)
{
    return add(name, tree::ItemData::kFile, level, "uuid-missing", 0);
}
