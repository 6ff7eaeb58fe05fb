#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// A catalogue document for the loopback platform in a temporary folder of its own: one account
// with a course watched from downloaded files and an online course. Its lessons hold known
// bytes; one is listed but missing from the server, one is shorter than the library says
// (dl/short.bin), and one is a playable clip.
class DownloadCatalogue final
{
public:
    static constexpr const char* kUser = "learner";
    static constexpr const char* kPassword = "learner-secret-7";
    static constexpr int kAccountId = 107;
    static constexpr int kCourse = 601;
    static constexpr int kOnlineCourse = 602;
    static constexpr qint64 kBigSize = 128 * 1024 * 1024;

    // `bigSize`: the size of the big lesson, dl/big.bin.
    explicit DownloadCatalogue(qint64 bigSize = kBigSize);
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

// The catalogue's HMAC key for media, and a media URL of `base` signed with it until `expires`
// (seconds since the epoch).
QString signedMediaUrl(const QString& base, const QString& key, qint64 expires);
