#include "CourseDetailForm.h"

#include "CourseData.h"
#include "ItemData.h"
#include "ui_CourseDetailForm.h"

#include <QTimer>

namespace {

constexpr int kStatusShownMs = 1000;

} // namespace

CourseDetailForm::CourseDetailForm(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseDetailForm>())
{
    ui->setupUi(this);
    connect(ui->xtreeWidget, &HVTree::sg_play, this, &CourseDetailForm::sg_play);
    connect(ui->listWidget_search, &SearchListWidget::sg_playItem, this, &CourseDetailForm::slot_playItem);
    ui->pushButton_bindfolder->hide();
    ui->label_match->clear();
}

CourseDetailForm::~CourseDetailForm() = default;

void CourseDetailForm::set_course(CourseData* course)
{
    m_course = course;
    if (course->course_item) {
        ui->label_course_title->setText(course->course_item->name);
        ui->label_course_describle->setText(course->course_item->discrible);
    }
    ui->widget_image->set_item(course->cover);
    ui->xtreeWidget->set_course(course);
}

HVTree* CourseDetailForm::lesson_tree() const
{
    return ui->xtreeWidget;
}

void CourseDetailForm::slot_playItem(tree::ItemData* item)
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->xtreeWidget->slot_playItem(item);
}

void CourseDetailForm::slot_refresh()
{
    ui->label_emptyresutl->setText(m_searching ? tr("搜索中...") : tr("无搜索结果"));
}

void CourseDetailForm::on_pushButton_courseBack_clicked()
{
    emit sg_back();
}

void CourseDetailForm::on_pushButton_search_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_2);
}

void CourseDetailForm::on_pushButton_searchback_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
}

void CourseDetailForm::on_pushButton_dosearch_clicked()
{
    m_searching = true;
    slot_refresh();
    const QList<tree::ItemData*> found = find_lessons(ui->lineEdit_searchtext->text().trimmed());
    if (found.isEmpty()) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_empty);
    } else {
        ui->listWidget_search->set_items(found);
        ui->stackedWidget_2->setCurrentWidget(ui->page_result);
    }
    m_searching = false;
    QTimer::singleShot(kStatusShownMs, this, &CourseDetailForm::slot_refresh);
}

// Lessons and attachments, never folders, in the course's order.
QList<tree::ItemData*> CourseDetailForm::find_lessons(const QString& key) const
{
    QList<tree::ItemData*> found;
    if (!m_course || key.isEmpty())
        return found;
    for (tree::ItemData* item : m_course->files) {
        if (item->category == tree::ItemData::kFile && item->name.contains(key, Qt::CaseInsensitive))
            found.append(item);
    }
    return found;
}
