#include "CourseDetailForm.h"

#include "CourseData.h"
#include "HVTree.h"
#include "ItemData.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CourseDetailForm::CourseDetailForm(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel)
    , m_description(new QLabel)
    , m_tree(new HVTree)
{
    setObjectName("CourseDetailForm");
    setAttribute(Qt::WA_StyledBackground);
    auto* top = new QWidget;
    top->setObjectName("widget_coursefile_top");
    top->setAttribute(Qt::WA_StyledBackground);
    auto* back = new QPushButton(tr("返回"));
    back->setObjectName("pushButton_courseBack");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(back);
    topLayout->addStretch();
    m_title->setObjectName("label_course_title");
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_description->setObjectName("label_course_describle");
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);
    m_tree->setObjectName("xtreeWidget");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addWidget(m_tree, 1);
    connect(back, &QPushButton::clicked, this, &CourseDetailForm::sg_back);
    connect(m_tree, &HVTree::sg_play, this, &CourseDetailForm::sg_play);
}

void CourseDetailForm::set_course(CourseData* course)
{
    if (course->course_item) {
        m_title->setText(course->course_item->name);
        m_description->setText(course->course_item->discrible);
    }
    m_tree->set_course(course);
}
