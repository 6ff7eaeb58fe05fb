/*
 * Fills a row's widget from its ItemData and keeps it in step with the tree. update_state sets the
 * buttons, icon and name, while paintEvent follows the selection. Clicks go out as signals with
 * the item's uuid, or expand and collapse the row directly.
 */
#include "ItemWidget.h"

#include "ui_ItemWidget.h"

#include "ItemData.h"
#include "MessageBox.h"

#include <QTreeWidget>

ItemWidget::ItemWidget(tree::ItemData* item, QWidget* parent)
    : QWidget(parent)
    , item(item)
    , ui(new Ui::ItemWidget)
{
    // setupUi also connects the on_..._clicked slots by object name, so renaming a button in the
    // form cuts its slot off.
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->label_categoryname->setText(item->name);
    ui->pushButton_course->hide();
    ui->pushButton_cedit->hide();
    ui->pushButton_delete->hide();
    ui->label_categoryname->setEnabled(false);
    update_state();
}

ItemWidget::~ItemWidget()
{
    delete ui;
}

bool ItemWidget::row_selected() const
{
    return item->item && item->item->treeWidget() && item->item->isSelected();
}

void ItemWidget::update_state()
{
    if (QTreeWidgetItem* row = item->item) {
        const bool inTree = row->treeWidget() != nullptr;
        // pushButton_hide stands for a collapsed row and expands it when clicked; pushButton_show
        // does the reverse. A row outside a tree counts as collapsed.
        ui->pushButton_hide->setVisible(!inTree || !row->isExpanded());
        ui->pushButton_show->setVisible(inTree && row->isExpanded());
        ui->label_categoryname->setEnabled(row_selected());
    }
    // Must follow the two calls above: for a course, show_icon hides both expansion buttons again.
    show_icon(item->category);
    ui->label_categoryname->setText(item->name);
    ui->pushButton_cedit->hide();
    ui->pushButton_delete->hide();
    ui->pushButton_category->hide();
}

void ItemWidget::show_icon(int category)
{
    if (category < 6 || category > tree::ItemData::kCourse)
        return;
    ui->pushButton_topicon->setVisible(category == 6);
    ui->pushButton_groupicon->setVisible(category == 7);
    ui->pushButton_courseicon->setVisible(category == tree::ItemData::kCourse);
    if (category == tree::ItemData::kCourse) {
        ui->pushButton_hide->hide();
        ui->pushButton_show->hide();
    }
}

void ItemWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Read at each paint, so the name follows the selection without a signal. Setting the same
    // value again changes nothing, so painting does not trigger itself endlessly.
    ui->label_categoryname->setEnabled(row_selected());
}

void ItemWidget::on_pushButton_category_clicked()
{
    emit sg_category(item->uuid, item->category);
}

void ItemWidget::on_pushButton_course_clicked()
{
    emit sg_course(item->uuid);
}

void ItemWidget::on_pushButton_cedit_clicked()
{
    emit sg_edit(item->uuid);
}

void ItemWidget::on_pushButton_delete_clicked()
{
    // 1 is the index of the second button, 确定 (confirm); with another result nothing is deleted.
    if (zr::MessageBox::information(this, tr("提示"), tr("将清除该目录下的所有数据！"), {tr("取消"), tr("确定")}, 0) == 1)
        emit sg_delete(item->uuid);
}

void ItemWidget::on_pushButton_hide_clicked()
{
    if (item->item && item->item->treeWidget())
        item->item->setExpanded(true);
}

void ItemWidget::on_pushButton_show_clicked()
{
    if (item->item && item->item->treeWidget())
        item->item->setExpanded(false);
}
