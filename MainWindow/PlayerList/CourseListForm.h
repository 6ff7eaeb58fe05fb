#pragma once

#include "HVTree.h"

#include <QWidget>


namespace Ui {
class CourseListForm;
}

// The stack of course pages, one per course, each made on first use and kept.
class CourseListForm final : public QWidget
{
    Q_OBJECT

public:
    explicit CourseListForm(QWidget* parent = nullptr);
    ~CourseListForm() override;

signals:
    void sg_back();
    void sg_play(const QString& url, quintptr course, HVTree* tree);

public slots:
    void slot_course(const QString& user_name, int id, const QString& path);

private:
    Ui::CourseListForm* ui;
};
