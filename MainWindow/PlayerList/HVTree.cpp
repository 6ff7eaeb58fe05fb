#include "HVTree.h"

#include "CourseData.h"
#include "ItemData.h"
#include "ItemDelegate.h"
#include "MessageBox.h"
#include "PlayItemWidget.h"
#include "TreeWidgetItem.h"

HVTree::HVTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new ItemDelegate(this));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &HVTree::slot_itemDoubleClicked);
}

void HVTree::set_course(CourseData* course)
{
    m_course = course;
    m_current = nullptr;
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (tree::ItemData* file = static_cast<TreeWidgetItem*>(topLevelItem(index))->item(); file && file->tree == this) {
            file->item = nullptr;
            file->tree = nullptr;
        }
    }
    clear();
    QList<QTreeWidgetItem*> rows;
    for (tree::ItemData* file : course->files) {
        if (file->category != tree::ItemData::kFile || file->is_picture())
            continue;
        auto* row = new TreeWidgetItem;
        row->set_item(file);
        row->setSizeHint(0, QSize(32, 32));
        rows.append(row);
    }
    addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows) {
        tree::ItemData* file = static_cast<TreeWidgetItem*>(row)->item();
        auto* widget = new PlayItemWidget(course, file);
        connect(widget, &PlayItemWidget::sg_play, this, &HVTree::slot_play);
        setItemWidget(row, 0, widget);
        file->item = row;
        file->tree = this;
    }
}

void HVTree::slot_play(const QString& path, quintptr)
{
    emit sg_play(path, reinterpret_cast<quintptr>(m_course), this);
}

void HVTree::slot_play_next(bool next)
{
    if (!m_current)
        return;
    const int index = indexOfTopLevelItem(m_current) + (next ? 1 : -1);
    if (index >= 0 && index < topLevelItemCount())
        play(topLevelItem(index));
}

void HVTree::slot_replay()
{
    if (m_current)
        play(m_current);
}

void HVTree::slot_itemDoubleClicked(QTreeWidgetItem* row, int)
{
    play(row);
}

// A course watched from downloaded files plays the lesson's local path. A lesson whose name
// was refused has no local path; it is neither downloaded nor played, and an empty address is
// never handed on to be signed.
void HVTree::play(QTreeWidgetItem* row)
{
    const tree::ItemData* lesson = static_cast<TreeWidgetItem*>(row)->item();
    if (!lesson)
        return;
    m_current = row;
    setCurrentItem(row);
    if (auto* widget = qobject_cast<PlayItemWidget*>(itemWidget(row, 0)))
        widget->set_current(true);
    const QString url = m_course->play_type == 1 ? lesson->path : lesson->download_url;
    if (lesson->path.isEmpty() || url.isEmpty()) {
        const QString text =
            lesson->path.isEmpty() ? tr("课程文件名无效，无法下载或播放！") : tr("课程文件地址无效，无法播放！");
        zr::MessageBox::information(this, tr("提示"), text, {tr("确定")});
        return;
    }
    emit sg_play(url, reinterpret_cast<quintptr>(m_course), this);
}
