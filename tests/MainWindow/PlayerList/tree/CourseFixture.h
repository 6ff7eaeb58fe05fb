#pragma once

#include "CourseData.h"
#include "ItemData.h"

#include <QString>

#include <memory>
#include <vector>

// A course built item by item, as the library request and StudentData::course_data leave it:
// the course item at level 1, its files sorted by level, lesson paths in the download folder.
class CourseFixture
{
public:
    explicit CourseFixture(int playType = 0);

    // A lesson (category 11) or a folder (category 9) below `parent` (null: the course).
    tree::ItemData* lesson(const QString& name, tree::ItemData* parent, int order = 0, int fileType = 1);
    tree::ItemData* folder(const QString& name, tree::ItemData* parent, int order = 0);
    // An item whose parent is not in the course.
    tree::ItemData* orphan(const QString& name, int level);

    CourseData* course() { return &m_course; }

private:
    tree::ItemData* add(const QString& name, int category, int level, const QString& parentUuid, int order);

    CourseData m_course;
    std::vector<std::unique_ptr<tree::ItemData>> m_items;
};
