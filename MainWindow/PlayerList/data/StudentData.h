#pragma once

#include "LibraryIndex.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class StudentItemForm;
class TreeWidget;
struct CourseData;

namespace tree {
struct ItemData;
}

// One account: its courses and the flat list of its library items. It owns both; they stay
// valid as long as the program runs, since pages, trees and playback point into them.
class StudentData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StudentData)

public:
    StudentData() = default;

    void add_item(tree::ItemData* item);
    // Appends items that a builder made elsewhere, taking over their index when the account
    // had none.
    void add_items(const QList<tree::ItemData*>& built, LibraryIndex index);
    // Categories 6 to 8, in library order.
    QList<tree::ItemData*> category_items() const;
    // The files held by the node `uuid`.
    QList<tree::ItemData*> course_files(const QString& uuid) const;
    // Everything below the node `uuid`, depth first; an item may appear more than once. Each
    // folder's content is walked once, so parent links that loop back end the walk.
    QList<tree::ItemData*> subtree(const QString& uuid) const;
    // The course with its items gathered on first use; null when the account has no such
    // course or its library has no node for it.
    CourseData* course_data(int course_id);
    void okay(bool update);
    QString download_dir() const;

    int id = -1;
    int account_id = -1;
    QString user_name;
    QString user_pwd;
    QString user_num;
    int platform = 0;
    QString token;
    TreeWidget* tree_widget = nullptr;
    QList<CourseData*> courses;
    StudentItemForm* item_form = nullptr;
    QList<tree::ItemData*> items;

signals:
    void sg_okay(const QString& user_name, bool update);

private:
    // Rebuilt when items were added behind add_item's back.
    const LibraryIndex& index() const;
    CourseData* find_course(int course_id) const;
    void gather(CourseData* course, tree::ItemData* node);
    QString claim_lesson_file(const QString& root, const tree::ItemData* item);

    mutable LibraryIndex m_index;
    // Which lesson each file of the download folder belongs to, by its case-folded path.
    QHash<QString, const tree::ItemData*> m_lesson_files;
};
