#include "HVTree.h"

#include "CourseData.h"
#include "ItemData.h"
#include "ItemDelegate.h"
#include "MessageBox.h"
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
    clear();
    QList<QTreeWidgetItem*> rows;
    for (tree::ItemData* file : course->files) {
        if (file->category != tree::ItemData::kFile || file->is_picture())
            continue;
        auto* row = new TreeWidgetItem;
        row->setText(0, file->name);
        row->set_item(file);
        rows.append(row);
    }
    addTopLevelItems(rows);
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
    const QString url = m_course->play_type == 1 ? lesson->path : lesson->download_url;
    if (lesson->path.isEmpty() || url.isEmpty()) {
        const QString text =
            lesson->path.isEmpty() ? tr("课程文件名无效，无法下载或播放！") : tr("课程文件地址无效，无法播放！");
        zr::MessageBox::information(this, tr("提示"), text, {tr("确定")});
        return;
    }
    emit sg_play(url, reinterpret_cast<quintptr>(m_course), this);
}
