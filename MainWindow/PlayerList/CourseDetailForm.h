#pragma once

#include "HVTree.h"

#include <QWidget>

#include <memory>

struct CourseData;

namespace Ui {
class CourseDetailForm;
}

namespace tree {
struct ItemData;
}

// The page of one course: its title, description and cover above its lesson tree, and a
// second page that finds the course's lessons by name.
class CourseDetailForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseDetailForm)

public:
    explicit CourseDetailForm(QWidget* parent = nullptr);
    ~CourseDetailForm() override;

    void set_course(CourseData* course);
    HVTree* lesson_tree() const;

signals:
    void sg_back();
    void sg_play(const QString& url, quintptr course, HVTree* tree);

public slots:
    void slot_playItem(tree::ItemData* item);
    // The empty result's text: a search runs, or it found nothing.
    void slot_refresh();
    void on_pushButton_courseBack_clicked();
    void on_pushButton_search_clicked();
    void on_pushButton_searchback_clicked();
    void on_pushButton_dosearch_clicked();

private:
    QList<tree::ItemData*> find_lessons(const QString& key) const;

    std::unique_ptr<Ui::CourseDetailForm> ui;
    CourseData* m_course = nullptr;
    bool m_searching = false;
};
