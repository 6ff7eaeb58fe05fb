#include "ReadMetaNet.h"

#include "ItemData.h"
#include "MessageBox.h"
#include "ZrParser.h"

#include <exception>
#include <pthread.h>

void ReadMetaNet::start(CourseData* readCourse, tree::ItemData* readItem, const QString& readUrl, int start)
{
    course = readCourse;
    item = readItem;
    url = readUrl;
    startNumber = start;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &ReadMetaNet::get_asy, this) == 0)
        pthread_detach(thread);
}

void* ReadMetaNet::get_asy(void* reader)
{
    auto* self = static_cast<ReadMetaNet*>(reader);
    try {
        self->do_get();
    } catch (const std::exception&) {
        QMetaObject::invokeMethod(self, "slot_read_failed", Qt::QueuedConnection);
    }
    return nullptr;
}

void ReadMetaNet::do_get()
{
    const std::string meta = zr::ZrParser::read_meta_ex(url.toUtf8().constData());
    QMetaObject::invokeMethod(this, "call_back", Qt::AutoConnection, Q_ARG(QString, QString::fromStdString(meta)),
                              Q_ARG(QString, QString()));
}

// A late answer goes on like any other: the control bar drops it by its start number.
void ReadMetaNet::call_back(const QString& meta, const QString& error)
{
    show_error(error);
    emit sg_meta(meta, reinterpret_cast<quintptr>(course), reinterpret_cast<quintptr>(item), url, startNumber);
    emit sg_finished(id);
}

// The box of a replaced or stopped start would offer to retry a lesson the user has left.
void ReadMetaNet::slot_read_failed()
{
    if (m_abandoned)
        return;
    const int answer = zr::MessageBox::information(nullptr, tr("错误"), tr("视频文件读取错误(鉴权失败，请重试)"),
                                                   {tr("确定"), tr("取消")}, 1);
    if (answer == 0)
        retry();
    else
        emit sg_given_up(startNumber);
}

void ReadMetaNet::retry()
{
    item->play_url = "";
    emit sg_replay();
}
