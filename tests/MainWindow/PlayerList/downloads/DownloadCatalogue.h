#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// A catalogue document for the loopback platform in a temporary folder of its own: one account
// with a course watched from downloaded files and an online course. Its lessons hold known
// bytes; one is listed but missing from the server, and one is a playable clip.
class DownloadCatalogue final
{
public:
    static constexpr const char* kUser = "learner";
    static constexpr const char* kPassword = "learner-secret-7";
    static constexpr int kAccountId = 107;
    static constexpr int kCourse = 601;
    static constexpr int kOnlineCourse = 602;
    static constexpr qint64 kBigSize = 48 * 1024 * 1024;

    // `clip` is a playable media file copied in as the clip lesson.
    explicit DownloadCatalogue(const QString& clip);
    ~DownloadCatalogue();
    DownloadCatalogue(const DownloadCatalogue&) = delete;
    DownloadCatalogue& operator=(const DownloadCatalogue&) = delete;

    QString path() const { return m_folder + "/catalogue.json"; }
    // The bytes the server holds for a lesson's upload key.
    QByteArray bytes(const QString& uploadKey) const;

private:
    QString m_folder;
};

// Known bytes of a given length, the same for the same seed.
QByteArray knownBytes(qint64 size, unsigned seed);
