#include "DownData.h"

#include "GData.h"
#include "JsonFields.h"
#include "LibraryPath.h"
#include "Logger.h"
#include "MessageBox.h"
#include "Mgr.h"

#include <QDebug>
#include <QDir>

#include <json/value.h>

namespace {

void log4(const QString& text)
{
    if (g_mgr && g_mgr->logger)
        g_mgr->logger->log(4, "%s", __LINE__, text.toUtf8().constData());
}

} // namespace

bool DownData::parse(const QString& reply, const QString& root)
{
    m_root = root;
    const QString error = read(reply);
    if (error.isEmpty())
        return true;
    const Language& texts = g_gdata->language;
    zr::MessageBox::information(nullptr, texts.text(1), error, {texts.text(2)});
    return false;
}

QString DownData::read(const QString& reply)
{
    const QString wrong = tr("Wrong Report!");
    const std::optional<Json::Value> root = JsonFields::parse_object(reply);
    if (!root)
        return wrong;
    const Json::Value& errcode = JsonFields::member(*root, "errcode");
    if (!errcode.isNumeric())
        return tr("%1 errcode field").arg(wrong);
    if (JsonFields::int64(*root, "errcode") == -1) {
        const QString message = JsonFields::text(*root, "msg");
        return message.isEmpty() ? wrong : message;
    }
    const Json::Value& data = JsonFields::member(*root, "data");
    if (data.isNull())
        return tr("%1 data field").arg(wrong);
    if (!data.isArray())
        return tr("filed 'data' is not array");
    for (const Json::Value& files : data) {
        if (!files.isArray()) {
            log4("course array is not array!!!");
            continue;
        }
        read_course(files);
    }
    return {};
}

void DownData::read_course(const Json::Value& files)
{
    Course course;
    QString code;
    for (const Json::Value& object : files) {
        if (!object.isObject()) {
            log4("file entry is not an object, ignored");
            continue;
        }
        File file;
        file.m_id = JsonFields::text(object, "m_id", "unkonw_busiid");
        file.code = JsonFields::text(object, "code");
        file.course_name = JsonFields::text(object, "course_name", "unkown_course");
        file.url = JsonFields::text(object, "url");
        file.name = JsonFields::text(object, "name", "unkown_file");
        file.size_kib = JsonFields::int64(object, "size") / 1024;
        file.timestamp = JsonFields::int64(object, "timestamp");
        file.path = local_path(file);
        if (file.path.isEmpty()) {
            log4(QStringLiteral("ignore the file %1 of the course %2, its name leaves the folder")
                     .arg(file.name, file.course_name));
            continue;
        }
        if (code.isEmpty())
            code = file.code;
        if (file.code != code) {
            log4(QStringLiteral("the same data course array has diff code value %1 != %2").arg(code, file.code));
            log4(QStringLiteral("ignore the item %1").arg(file.code));
            continue;
        }
        course.files.append(file);
    }
    if (!code.isEmpty())
        m_courses.insert(code, course);
}

QString DownData::local_path(const File& file) const
{
    const QString folder = QStringLiteral("%1/%2").arg(m_root, file.course_name);
    const QString path = QStringLiteral("%1/%2").arg(folder, file.name);
    if (!LibraryPath::inside(m_root, folder) || !LibraryPath::inside(folder, path))
        return {};
    if (!QDir(folder).exists()) {
        QDir().mkdir(folder);
        qDebug() << folder;
    }
    return path;
}
