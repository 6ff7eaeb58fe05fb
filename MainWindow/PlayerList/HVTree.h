#pragma once

#include <QTreeWidget>

struct CourseData;

namespace tree {
struct ItemData;
}

// The lessons of one course, in the course's order, each a row with its download. A double
// click plays a lesson; next, previous and replay start from the lesson played last.
class HVTree final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit HVTree(QWidget* parent = nullptr);

    void set_course(CourseData* course);

signals:
    // The integer carries the lesson's course.
    void sg_play(const QString& url, quintptr course, HVTree* tree);

public slots:
    // true: the lesson below the one played last; false: the one above.
    void slot_play_next(bool next);
    void slot_replay();
    void slot_itemDoubleClicked(QTreeWidgetItem* row, int column);
    // A downloaded lesson's play button: plays at once, without changing the current row.
    void slot_play(const QString& path, quintptr item);

private:
    void play(QTreeWidgetItem* row);

    CourseData* m_course = nullptr;
    QTreeWidgetItem* m_current = nullptr;
};
