#pragma once

#include <QList>
#include <QString>

class CourseDetailForm;

namespace tree {
struct ItemData;
}

// One course that an account has been given, with the course's own settings. Made by the
// login reply and never destroyed; its items are gathered by StudentData::course_data.
struct CourseData
{
    // The first item whose download URL or local path is `url`; null for an empty URL.
    tree::ItemData* find_item_by_url(const QString& url) const;
    // The item that holds `item`, among the course's items.
    tree::ItemData* find_parent(const tree::ItemData* item) const;

    CourseDetailForm* course_page = nullptr;
    tree::ItemData* course_item = nullptr;
    QList<tree::ItemData*> files;
    int course_id = 0;
    int account_id = 0;
    tree::ItemData* cover = nullptr;
    tree::ItemData* ad = nullptr;
    int id = 0;
    QString mark_content;
    int platform = 0;
    // 0: watched online through signed URLs; 1: downloaded first and played from the file.
    int play_type = 0;
    int score = 0;
    int show_mark = 0;
    int student_id = 0;
    QString token;
};
