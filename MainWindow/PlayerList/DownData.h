#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace Json {
class Value;
}

// A download-list reply of the platform: per course, the files to download with their URLs,
// each given a local path below a chosen root folder.
class DownData final : public QObject
{
    Q_OBJECT

public:
    struct File
    {
        QString name;
        QString url;
        QString m_id;
        QString course_name;
        QString code;
        QString path;
        qint64 size_kib = 0;
        QString unused;
        qint64 timestamp = 0;
    };
    struct Course
    {
        int flag = 0;
        QList<File> files;
    };

    DownData() = default;

    // Reads the reply into the map of courses below `root`; a failure is shown in a box.
    bool parse(const QString& reply, const QString& root);
    // The error text of the reply, empty when it was read.
    QString read(const QString& reply);

    const QMap<QString, Course>& courses() const { return m_courses; }

private:
    void read_course(const Json::Value& files);
    // The file's local path, made with its course folder; empty when a name leaves the root.
    QString local_path(const File& file) const;

    QMap<QString, Course> m_courses;
    QString m_root;
};
