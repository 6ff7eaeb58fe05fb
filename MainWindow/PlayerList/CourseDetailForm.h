#pragma once

#include "HVTree.h"

#include <QWidget>

class QLabel;
struct CourseData;

// The page of one course: its title and description above its lessons, and a back button.
class CourseDetailForm final : public QWidget
{
    Q_OBJECT

public:
    explicit CourseDetailForm(QWidget* parent = nullptr);

    void set_course(CourseData* course);
    HVTree* lesson_tree() const { return m_tree; }

signals:
    void sg_back();
    void sg_play(const QString& url, quintptr course, HVTree* tree);

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    HVTree* m_tree = nullptr;
};
