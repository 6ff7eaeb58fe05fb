#include "HVTree.h"

#include "Common.h"
#include "CourseData.h"
#include "GData.h"
#include "GetSignedDownloadUrl.h"
#include "ItemData.h"
#include "LibraryFolder.h"
#include "LibraryPath.h"
#include "MessageBox.h"
#include "NetMgr.h"
#include "PlayItemWidget.h"
#include "PlayTreeWidgetItem.h"
#include "XItemDelegate.h"

#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

#include <utility>

namespace {

constexpr int kAttachment = 5;
constexpr int kPendingPlayMs = 500;
constexpr qint64 kSizeTolerance = 128;
// About a screenful: the rows a user sees first when a hidden tree is shown.
constexpr int kRowsMadeAtOnce = 32;
// A large course is put into the tree in slices of about this long, with the events between.
constexpr qint64 kSliceMs = 15;
// Rows added in any slice before the clock is looked at: a small course goes in at once.
constexpr qsizetype kRowsAtLeast = 64;

HVTree::Opener& opener()
{
    static HVTree::Opener open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return open;
}

// Documents, pictures, sound, video and archives: what the desktop opens in a viewer. Any other
// file may be something it would run or install, so it is only shown in its folder.
bool desktop_opens_for_reading(const QString& path)
{
    static const QStringList readable = {
        "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf", "txt", "md", "csv",
        "png", "jpg", "jpeg", "gif", "webp", "bmp", "mp3", "m4a", "aac", "wav", "flac", "ogg", "mp4", "mkv",
        "webm", "avi", "mov", "zip", "7z", "rar", "tar", "gz", "bz2", "xz"};
    const QFileInfo file(path);
    return !file.isExecutable() && readable.contains(file.suffix(), Qt::CaseInsensitive);
}

QString without_query(const QString& url)
{
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

} // namespace

HVTree::HVTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new XItemDelegate(this));
    header()->setSortIndicator(0, Qt::DescendingOrder);
    setSortingEnabled(true);
    setFocusPolicy(Qt::NoFocus);
    // Every row has the same size hint; the view need not ask each row for it.
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &HVTree::slot_itemDoubleClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &HVTree::show_lessons);
    connect(this, &QTreeWidget::itemCollapsed, this, &HVTree::attach_shown_widgets);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HVTree::attach_shown_widgets);
}

void HVTree::set_opener(Opener open)
{
    opener() = open ? std::move(open) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Parents come before their children, since the course's files are sorted by level. A
// local index stands in for CourseData::find_parent (the first item of the uuid), so that a
// large course is not searched once per row. Folders get their row widget at once (it raises
// their order number, which the order needs). A row widget costs far more than its row, so a
// lesson gets its widget once its row is among the first shown, scrolls into view or is
// played; a large course opens quickly and only the rows a user sees carry a widget.
void HVTree::set_course(CourseData* course)
{
    m_course = course;
    m_build = {};
    m_build.courseLevel = course->course_item ? course->course_item->level : 0;
    for (tree::ItemData* item : course->files) {
        if (!m_build.byUuid.contains(item->uuid))
            m_build.byUuid.insert(item->uuid, item);
    }
    setSortingEnabled(false);
    add_rows();
}

// Each slice sorts the rows it added among their siblings; the tree sorts as a whole once the
// course is in, so that rows added later take their place.
void HVTree::add_rows()
{
    QElapsedTimer slice;
    slice.start();
    QSet<QTreeWidgetItem*> parents;
    const QList<tree::ItemData*>& files = m_course->files;
    const qsizetype first = m_build.next;
    m_build.adding = true;
    while (m_build.next < files.size() && (m_build.next - first < kRowsAtLeast || slice.elapsed() < kSliceMs)) {
        if (QTreeWidgetItem* row = add_item(files[m_build.next++]))
            parents.insert(row->parent() ? row->parent() : invisibleRootItem());
    }
    m_build.adding = false;
    for (QTreeWidgetItem* parent : std::as_const(parents))
        parent->sortChildren(0, Qt::DescendingOrder);
    if (m_build.next < files.size())
        QTimer::singleShot(0, this, &HVTree::add_rows);
    else
        finish_rows();
    QList<QTreeWidgetItem*> top;
    for (int index = 0; index < topLevelItemCount(); ++index)
        top.append(topLevelItem(index));
    attach_first_widgets(top);
}

void HVTree::finish_rows()
{
    m_build = {};
    setSortingEnabled(true);
}

QTreeWidgetItem* HVTree::add_item(tree::ItemData* item)
{
    if (item->category < 9)
        return nullptr;
    item->tree = this;
    const int depth = item->level - m_build.courseLevel;
    QTreeWidgetItem* parentRow = nullptr;
    if (depth == 2 || depth == 3) {
        const tree::ItemData* parent = m_build.byUuid.value(item->parent_uuid);
        if (!parent)
            return nullptr;
        parentRow = m_build.rows.value(parent);
    } else if (depth != 1) {
        return nullptr;
    }
    auto* row = new PlayTreeWidgetItem(item);
    if (parentRow)
        parentRow->addChild(row);
    else
        addTopLevelItem(row);
    if (item->category != tree::ItemData::kFile)
        attach_widget(row, item);
    item->item = row;
    m_build.rows.insert(item, row);
    return row;
}

void HVTree::attach_widget(QTreeWidgetItem* row, tree::ItemData* item)
{
    // Made in the viewport, where it lives, so that the style sheet polishes it once.
    auto* widget = new PlayItemWidget(m_course, item, viewport());
    connect(widget, &PlayItemWidget::sg_play, this, &HVTree::slot_play);
    setItemWidget(row, 0, widget);
    m_shownWidgets.append(widget);
}

void HVTree::show_lessons(QTreeWidgetItem* folder)
{
    m_openedFolders.insert(folder);
    QList<QTreeWidgetItem*> lessons;
    for (int index = 0; index < folder->childCount(); ++index)
        lessons.append(folder->child(index));
    attach_first_widgets(lessons);
}

// A hidden tree cannot tell which rows will be in view, so it takes the first ones.
void HVTree::attach_first_widgets(const QList<QTreeWidgetItem*>& rows)
{
    if (isVisible()) {
        attach_shown_widgets();
        return;
    }
    for (qsizetype index = 0; index < qMin<qsizetype>(rows.size(), kRowsMadeAtOnce); ++index)
        row_widget(rows[index]);
}

// The rows are listed before any widget is made: each new widget asks for a new layout, which
// the next step through the rows would carry out.
void HVTree::attach_shown_widgets()
{
    for (QTreeWidgetItem* row : rows_between(0, viewport()->height()))
        row_widget(row);
    updateEditorGeometries();
}

QList<QTreeWidgetItem*> HVTree::rows_between(int top, int bottom) const
{
    QTreeWidgetItem* row = itemAt(0, 0);
    while (row && itemAbove(row) && visualItemRect(row).top() > top)
        row = itemAbove(row);
    QList<QTreeWidgetItem*> rows;
    for (; row && visualItemRect(row).top() < bottom; row = itemBelow(row)) {
        if (visualItemRect(row).bottom() >= top)
            rows.append(row);
    }
    return rows;
}

// The view would show every row widget at each layout, in view or not, and each shown widget
// in the viewport weighs on every paint and scroll; only those near the view are shown.
void HVTree::updateEditorGeometries()
{
    // The view asks for this at every row inserted; a slice of rows places the widgets once.
    if (m_build.adding)
        return;
    const int page = viewport()->height();
    const QList<QPointer<QWidget>> wereShown = std::exchange(m_shownWidgets, {});
    for (QTreeWidgetItem* row : rows_between(-page, 2 * page)) {
        if (QWidget* widget = itemWidget(row, 0))
            show_row_widget(row, widget);
    }
    for (QWidget* widget : wereShown) {
        if (widget && !m_shownWidgets.contains(widget))
            widget->hide();
    }
}

// Reading the rows may lay the view out, which places the widgets already.
void HVTree::show_row_widget(QTreeWidgetItem* row, QWidget* widget)
{
    widget->setGeometry(visualItemRect(row));
    widget->show();
    if (!m_shownWidgets.contains(widget))
        m_shownWidgets.append(widget);
}

void HVTree::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    attach_shown_widgets();
}

bool HVTree::owes_widget(QTreeWidgetItem* row) const
{
    return !row->parent() || m_openedFolders.contains(row->parent());
}

PlayItemWidget* HVTree::row_widget(QTreeWidgetItem* row)
{
    if (!row)
        return nullptr;
    if (!itemWidget(row, 0) && owes_widget(row)) {
        if (tree::ItemData* item = static_cast<PlayTreeWidgetItem*>(row)->item())
            attach_widget(row, item);
    }
    return qobject_cast<PlayItemWidget*>(itemWidget(row, 0));
}

void HVTree::slot_itemDoubleClicked(QTreeWidgetItem* row, int)
{
    PlayItemWidget* widget = row_widget(row);
    tree::ItemData* item = widget ? static_cast<PlayTreeWidgetItem*>(row)->item() : nullptr;
    if (!item || item->category != tree::ItemData::kFile)
        return;
    // A row far from the view has its widget hidden; one in a closed folder stays hidden.
    if (visualItemRect(row).isValid())
        show_row_widget(row, widget);
    widget->set_current(true);
    setCurrentItem(row);
    m_current = row;
    m_pendingItem = item;
    m_pendingPath = item->path;
    if (m_timerId == 0)
        m_timerId = startTimer(kPendingPlayMs);
}

// The pending lesson is taken and the timer ended before the play, which may wait for a
// signed URL in a local event loop: a double click during that wait starts a play of its own
// instead of firing this timer again.
void HVTree::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QTreeWidget::timerEvent(event);
        return;
    }
    killTimer(m_timerId);
    m_timerId = 0;
    tree::ItemData* item = m_pendingItem;
    const QString path = m_pendingPath;
    m_pendingItem = nullptr;
    m_pendingPath.clear();
    if (item)
        slot_play(path, reinterpret_cast<quintptr>(item));
}

void HVTree::slot_play(const QString&, quintptr address)
{
    auto* item = reinterpret_cast<tree::ItemData*>(address);
    if (!item || !m_course)
        return;
    if (item->download_url.isEmpty()) {
        tell(tr("商家未上传此视频，无法在线观看！"));
        return;
    }
    if (m_course->play_type == 0) {
        qDebug() << "play online" << without_query(item->download_url);
        if (item->file_type == kAttachment)
            open_online_attachment(item);
        else
            emit sg_play(item->download_url, reinterpret_cast<quintptr>(m_course), this);
    } else if (m_course->play_type == 1) {
        play_downloaded(item);
    }
}

// A lesson whose name was refused has no path. Only a regular file whose folder lies inside
// the download folder, links resolved, is played, opened or deleted.
void HVTree::play_downloaded(tree::ItemData* item)
{
    const QString& path = item->path;
    const QString root = g_gdata->download_dir();
    if (path.isEmpty() || !LibraryPath::inside(root, path)) {
        tell(tr("课程文件名无效，无法下载或播放！"));
        return;
    }
    const qint64 size = LibraryFolder::file_size(root, path);
    if (size < 0) {
        tell(tr("请先下载视频后再观看！"));
        return;
    }
    if (item->size != 0 && qAbs(size - item->size) > kSizeTolerance) {
        refuse_damaged_file(item, size);
        return;
    }
    if (item->file_type == kAttachment)
        open_local_attachment(path);
    else
        emit sg_play(path, reinterpret_cast<quintptr>(m_course), this);
}

void HVTree::refuse_damaged_file(tree::ItemData* item, qint64 fileSize)
{
    tell(tr("视频文件异常，请重新下载！"));
    qDebug() << "damaged lesson" << fileSize << item->size << item->path;
    if (!LibraryFolder::remove(g_gdata->download_dir(), item->path))
        return;
    if (PlayItemWidget* widget = row_widget(item->item)) {
        widget->reset_state();
        widget->refresh_button();
    }
}

// Opened only as a web address; a failed signing has shown its own box and opens nothing.
void HVTree::open_online_attachment(tree::ItemData* item)
{
    auto* request = NetMgr::instance()->create<GetSignedDownloadUrl>();
    request->start(item->download_url, m_course->student_id, m_course->account_id, m_course->course_id, m_course->id,
                   item->id, m_course->token, false);
    const QString url = request->take_signed_url();
    if (zr::Common::isOnlineUrl(url))
        open_attachment(QUrl(url));
}

void HVTree::open_local_attachment(const QString& path)
{
    const QFileInfo file(path);
    open_attachment(QUrl::fromLocalFile(desktop_opens_for_reading(path) ? file.absoluteFilePath() : file.absolutePath()));
}

void HVTree::open_attachment(const QUrl& url)
{
    if (!opener()(url))
        tell(tr("无法打开附件。"));
}

void HVTree::slot_play_next(bool next)
{
    if (!m_current)
        return;
    QTreeWidgetItem* row = next ? itemBelow(m_current) : itemAbove(m_current);
    if (row_widget(row))
        slot_itemDoubleClicked(row, 0);
}

void HVTree::slot_replay()
{
    if (m_current)
        slot_itemDoubleClicked(m_current, 0);
}

void HVTree::slot_playItem(tree::ItemData* item)
{
    if (!item || !item->item || item->tree != this)
        return;
    QList<QTreeWidgetItem*> folders;
    for (QTreeWidgetItem* parent = item->item->parent(); parent; parent = parent->parent())
        folders.prepend(parent);
    for (QTreeWidgetItem* folder : folders)
        folder->setExpanded(true);
    scrollToItem(item->item, QAbstractItemView::EnsureVisible);
    slot_itemDoubleClicked(item->item, 0);
}

void HVTree::tell(const QString& text)
{
    zr::MessageBox::information(nullptr, tr("提示"), text, {tr("确定")});
}
