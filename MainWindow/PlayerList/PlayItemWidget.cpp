/*
 * Runs one lesson row through its download states and draws its progress. A click on the button
 * leads to take_slot(), which asks DownCtrl for a download slot or puts the row in its queue; with
 * a slot, begin_download() starts HttpDownload, whose signals come back to slot_progress(),
 * slot_finished() and slot_failed(). The slot must be given back when the row pauses, finishes,
 * fails or is destroyed. The button text is derived from m_state and the queue, so
 * refresh_button() has to follow a change of either. The rows share s_current, which names the one
 * last marked as current.
 */
#include "PlayItemWidget.h"

#include "DownCtrl.h"
#include "GData.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "MessageBox.h"
#include "Tools.h"
#include "ui_PlayItemWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

PlayItemWidget* s_current = nullptr;

QString language(int id)
{
    return g_gdata->language.text(id);
}

} // namespace

bool check_first_init()
{
    return g_gdata->check_first_init();
}

// The row keeps `item` as a bare pointer and does not own it, so the item must outlive the row's
// use of it.
PlayItemWidget::PlayItemWidget(CourseData* course, tree::ItemData* item, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PlayItemWidget>())
    , m_item(item)
{
    ui->setupUi(this);
    if (is_downloadable()) {
        m_download = std::make_unique<HttpDownload>(course, item, item->path);
        connect(m_download.get(), &HttpDownload::sg_finished, this, &PlayItemWidget::slot_finished);
        connect(m_download.get(), &HttpDownload::sg_failed, this, &PlayItemWidget::slot_failed);
        connect(m_download.get(), &HttpDownload::sg_progress, this, &PlayItemWidget::slot_progress);
    }
    if (has_lesson_file()) {
        m_state = Downloaded;
        ui->label_progress->hide();
    } else if (item->play_type == 1) {
        ui->toolButton_download->show();
        ui->label_progress->show();
    }
    ui->label_name->setEnabled(true);
    // Puts folders ahead in the tree's descending order: a folder with order_num 3 becomes 10003
    // and comes before a lesson with 250.
    if (!is_file())
        item->order_num += 10000;
    QString name = item->name;
    // Only the last extension goes: "1.2 Intro.MP4" is shown as "1.2 Intro".
    if (is_file() && name.endsWith(".mp4", Qt::CaseInsensitive))
        name.truncate(name.lastIndexOf('.'));
    ui->label_name->setText(name);
    if (m_download) {
        // A part file of 1024 bytes or more makes the row Paused; one of 1023 bytes leaves it
        // NotDownloaded.
        show_part_progress();
        // An old part file beside a whole lesson changes nothing: the lesson is downloaded.
        if (m_state != Downloaded && m_download->part_size() >= 1024)
            m_state = Paused;
    }
    refresh_button();
    m_deleteAction = new QAction(tr("删除视频"), this);
    m_openAction = new QAction(tr("打开所在位置"), this);
    connect(m_deleteAction, &QAction::triggered, this, &PlayItemWidget::slot_del);
    connect(m_openAction, &QAction::triggered, this, &PlayItemWidget::slot_open_dir);
}

PlayItemWidget::~PlayItemWidget()
{
    // DownCtrl may still hold this row's pointer in its queue and count its slot as taken, so both
    // are given up before the row is gone.
    leave_queue();
    if (s_current == this)
        s_current = nullptr;
}

PlayItemWidget* PlayItemWidget::current_row()
{
    return s_current;
}

bool PlayItemWidget::is_file() const
{
    return m_item->category == tree::ItemData::kFile;
}

// Folders, lessons of online courses and lessons whose name was refused get no download.
bool PlayItemWidget::is_downloadable() const
{
    return is_file() && m_item->play_type == 1 && !m_item->path.isEmpty();
}

// Only a file inside the download folder counts, and only it is ever played or deleted.
bool PlayItemWidget::has_lesson_file() const
{
    return m_download && m_download->has_target();
}

// Both sizes go from bytes to whole KB, the unit slot_progress() works in: a part of 1536 bytes
// counts as 1.
void PlayItemWidget::show_part_progress()
{
    slot_progress(int(m_download->part_size() / 1024), int(m_item->size / 1024));
}

void PlayItemWidget::refresh_button()
{
    ui->toolButton_download->show();
    // Waiting in the queue takes precedence over m_state: a Paused row that is queued shows the
    // queue text.
    if (queued()) {
        ui->toolButton_download->setText(language(141));
    } else {
        switch (m_state) {
        case NotDownloaded: ui->toolButton_download->setText(language(104)); break;
        case Downloading: ui->toolButton_download->setText(language(102)); break;
        case Paused: ui->toolButton_download->setText(language(103)); break;
        case Downloaded:
            ui->toolButton_download->setText(language(105));
            ui->toolButton_download->hide();
            break;
        case Failed: ui->toolButton_download->setText(tr("重新下载")); break;
        default: break;
        }
    }
    // Comes last because it has to undo the show() at the top for folders and for lessons with
    // play_type 0.
    if (!is_file() || m_item->play_type == 0) {
        ui->toolButton_download->hide();
        ui->label_progress->hide();
    }
}

void PlayItemWidget::set_current(bool on)
{
    if (on) {
        if (isHidden())
            return;
        // The old row is unmarked first. Its set_current(false) leaves s_current alone, which is
        // why current_row() still names a row after that row was unmarked.
        if (s_current && s_current != this)
            s_current->set_current(false);
        s_current = this;
        m_current = true;
        ui->label_name->setEnabled(false);
        return;
    }
    ui->label_name->setEnabled(true);
    m_current = false;
    if (m_item->item && m_item->item->treeWidget())
        m_item->item->setSelected(false);
}

void PlayItemWidget::reset_state()
{
    m_state = NotDownloaded;
    leave_queue();
    ui->label_progress->show();
}

QString PlayItemWidget::path() const
{
    return m_item->path;
}

bool PlayItemWidget::queued() const
{
    return DownCtrl::instance()->queued(this);
}

// Gives the slot the row already holds, or a newly acquired one. A negative result means that none
// was free and the row now waits in the queue.
int PlayItemWidget::take_slot()
{
    if (m_slot >= 0)
        return m_slot;
    m_slot = DownCtrl::instance()->acquire();
    if (m_slot >= 0)
        DownCtrl::instance()->dequeue(this);
    else
        DownCtrl::instance()->enqueue(this);
    return m_slot;
}

void PlayItemWidget::release_slot()
{
    DownCtrl::instance()->release(m_slot);
    m_slot = -1;
}

void PlayItemWidget::leave_queue()
{
    release_slot();
    DownCtrl::instance()->dequeue(this);
}

void PlayItemWidget::on_toolButton_download_clicked()
{
    // Handled before the click lock, so playing is not held back by it. When the file has
    // disappeared meanwhile, the row falls back to NotDownloaded and the next click starts a
    // download.
    if (m_state == Downloaded) {
        release_slot();
        if (has_lesson_file()) {
            emit sg_play(m_item->path, reinterpret_cast<quintptr>(m_item));
        } else {
            m_state = NotDownloaded;
            DownCtrl::instance()->dequeue(this);
            refresh_button();
        }
        return;
    }
    if (m_clickLock)
        return;
    // Further clicks are ignored for one second, until slot_timer() opens the lock, so a double
    // click does not start and at once pause a download.
    m_clickLock = true;
    QTimer::singleShot(1000, this, &PlayItemWidget::slot_timer);
    if (!m_download) {
        // A lesson with play_type 1 lacks a download only when its path is empty, so the message
        // can name the file name as the cause.
        if (is_file() && m_item->play_type == 1)
            zr::MessageBox::information(nullptr, tr("提示"), tr("课程文件名无效，无法下载或播放！"), {tr("确定")});
        return;
    }
    // A running row already holds its slot, so this changes nothing and the click pauses it. A row
    // that is still queued afterwards only gets its new button text.
    take_slot();
    if (!queued()) {
        if (m_state == Downloading) {
            m_state = Paused;
            release_slot();
            m_download->stop();
        } else {
            begin_download();
        }
    }
    refresh_button();
}

// The start may wait for the signed URL in a local event loop, where the row can be paused;
// a refused start gives the slot back and leaves the row as it was.
void PlayItemWidget::begin_download()
{
    const int before = m_state;
    m_state = Downloading;
    refresh_button();
    // Only a row that is still Downloading is rolled back. If a click paused it during the wait,
    // that click has already released the slot, and Paused must stay.
    if (!m_download->start() && m_state == Downloading) {
        m_state = before;
        release_slot();
    }
}

void PlayItemWidget::slot_timer()
{
    m_clickLock = false;
}

// Takes KB: 51200 of 204800 gives 25 percent and the text "50.00/200.00M". The product is made in
// 64 bits, because an int would overflow once `done` passes 21474836. An unknown total of 0 counts
// as 0 percent.
void PlayItemWidget::slot_progress(int done, int total)
{
    m_percent = total > 0 ? int(qint64(done) * 100 / total) : 0;
    const QString text = QString::asprintf("%02.2f/%02.2fM", double(float(done) / 1024), double(float(total) / 1024));
    ui->label_progress->setText(tr("%1").arg(text));
    update();
}

void PlayItemWidget::slot_finished()
{
    m_state = Downloaded;
    leave_queue();
    refresh_button();
    m_percent = 0;
    // refresh_button() has just hidden the button of the Downloaded row; showing it after that
    // call lets the lesson be played from it right away.
    ui->toolButton_download->show();
    ui->label_progress->hide();
    update();
}

void PlayItemWidget::slot_failed()
{
    m_state = Failed;
    leave_queue();
    refresh_button();
}

void PlayItemWidget::slot_del()
{
    const int answer = zr::MessageBox::information(this, tr("提示"), tr("是否确认删除当前已下载视频？"),
                                                   {tr("删除"), tr("取消")}, 1);
    // Answer 0 is the delete button. The file is looked up again after the box closes, since it
    // may have gone meanwhile; this test also ensures that m_download is not null before it is
    // used.
    if (answer != 0 || !has_lesson_file() || !m_download->remove_target())
        return;
    m_state = NotDownloaded;
    leave_queue();
    ui->label_progress->show();
    show_part_progress();
    refresh_button();
}

// The desktop's file manager shows the file; where none answers, the folder is opened.
void PlayItemWidget::slot_open_dir()
{
    if (!has_lesson_file())
        return;
    const QString file = QFileInfo(m_item->path).absoluteFilePath();
    const QString folder = QFileInfo(file).path();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open_folder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // The reply arrives later through the event loop, so the window does not freeze. `folder` is
    // captured by value because this function has returned by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* answered) {
        if (answered->isError())
            open_folder(folder);
        answered->deleteLater();
    });
}

void PlayItemWidget::open_folder(const QString& folder)
{
    if (!zr::Tools::shellOpen(folder))
        zr::MessageBox::information(this, tr("提示"), tr("无法打开所在位置。"), {tr("确定")});
}

void PlayItemWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(100, 154, 232));
    // The bar is painted before the row's child widgets, so the name and button stay on top of it.
    // At 25 percent a row 400 pixels wide gets a bar of 100.
    painter.drawRect(0, 0, width() * m_percent / 100, height());
    QWidget::paintEvent(event);
}

void PlayItemWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!is_file() || m_item->play_type != 1 || !has_lesson_file())
        return;
    QMenu menu(this);
    menu.addAction(m_openAction);
    menu.addAction(m_deleteAction);
    menu.exec(event->globalPos());
}
