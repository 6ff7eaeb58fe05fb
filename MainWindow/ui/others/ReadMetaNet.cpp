#include "ReadMetaNet.h"

#include "ItemData.h"
#include "MessageBox.h"
#include "ZrParser.h"

#include <exception>

void ReadMetaNet::start(CourseData* readCourse, tree::ItemData* readItem, const QString& readUrl, int start)
{
    course = readCourse;
    item = readItem;
    url = readUrl;
    startNumber = start;
    start_work([source = readUrl.toStdString()] { return read_meta(source); });
    release();
}

// Only that the read threw matters: slot_read_failed shows a text of its own. The engine's text
// may carry the signed URL, so it is not kept.
NetObject::Answer ReadMetaNet::read_meta(const std::string& url)
{
    try {
        return {QString::fromStdString(zr::ZrParser::read_meta_ex(url.c_str())), QString()};
    } catch (const std::exception&) {
        return {QString(), QStringLiteral("read_meta_ex threw")};
    }
}

// A late answer goes on like any other: the control bar drops it by its start number.
void ReadMetaNet::call_back(const QString& meta, const QString& error)
{
    if (!error.isEmpty()) {
        slot_read_failed();
        return;
    }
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
