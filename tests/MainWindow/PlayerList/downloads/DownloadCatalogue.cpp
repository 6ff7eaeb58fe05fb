/*
 * Builds a throwaway media catalogue on disk: the constructor makes a temporary folder, fills
 * lesson files with seeded pseudo-random bytes and then writes catalogue.json, which lists those
 * lessons, one account and its two courses. The free functions give tests the same byte sequence
 * and media URLs signed with the key that the document carries. Lesson files come before the JSON,
 * since the clip's listed size is read from its finished file. The destructor deletes the folder,
 * so the object must outlive whatever serves from it.
 */
#include "DownloadCatalogue.h"

#include "Crypto.h"
#include "JsonUtil.h"
#include "MediaFixtures.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <json/value.h>

#include <algorithm>
#include <iterator>

namespace {

// Goes both into the account record and into the hash made for it; the two must agree or the
// password cannot be checked.
constexpr unsigned kIterations = 1000;

struct Lesson
{
    int id;
    const char* name;
    // Serves as the upload key in the document and as the path below the media folder, so one
    // string ties the listed lesson to its file.
    const char* key;
    qint64 size; // 0: the clip
    // False leaves the lesson in the document but writes no file for it.
    bool served;
};

// Course 601, watched from downloaded files.
const Lesson kLessons[] = {
    {6011, "大课", "dl/big.bin", DownloadCatalogue::kBigSize, true},
    {6012, "短片.mp4", "dl/clip.mp4", 0, true},
    {6013, "甲", "dl/a.bin", 3 * 1024 * 1024, true},
    {6014, "乙", "dl/b.bin", 3 * 1024 * 1024, true},
    {6015, "丙", "dl/c.bin", 3 * 1024 * 1024, true},
    {6016, "缺失", "dl/gone.bin", 1024 * 1024, false},
    {6017, "短缺", "dl/short.bin", 2 * 1024 * 1024, true},
};

// Shared by the catalogue's settings and signedMediaUrl(); a URL signed with another key would not
// match what the document announces.
constexpr const char* kSigningKey = "download-test-key-0123456789abcdef";

// Known bytes of the lesson, written a chunk at a time.
void writeKnown(const QString& path, qint64 size, unsigned seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The seed and the steps below must stay equal to those of knownBytes(), or the two sequences
    // part. Unsigned arithmetic wraps, so a large seed is fine.
    unsigned state = seed * 2654435761u + 1;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += chunk.size()) {
        // Shrinks the last chunk to what is left. The state runs on across chunks, so the chunk
        // size has no effect on the bytes: 3 MiB takes three full rounds, 4096 bytes a single
        // short one.
        chunk.resize(int(std::min<qint64>(chunk.size(), size - done)));
        for (char& byte : chunk) {
            state = state * 1103515245u + 12345u;
            byte = char(state >> 24);
        }
        file.write(chunk);
    }
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Makes a tree node with its "myself" part alone; the caller appends "files" or "children". An
// empty parent marks the top of the tree.
Json::Value node(const char* uuid, int category, int id, const char* name, const char* parent)
{
    Json::Value myself;
    myself["uuid"] = uuid;
    myself["category"] = category;
    myself["id"] = id;
    myself["name"] = name;
    myself["parent_uuid"] = parent;
    myself["account_id"] = DownloadCatalogue::kAccountId;
    Json::Value result;
    result["myself"] = myself;
    return result;
}

Json::Value file(int id, const char* name, const char* key, qint64 size, const char* course, int order)
{
    Json::Value result;
    result["id"] = id;
    result["uuid"] = "file-" + std::to_string(id);
    result["course_uuid"] = course;
    result["name"] = name;
    result["file_type"] = 1;
    result["media"] = key;
    result["upload_key"] = key;
    result["size"] = Json::Int64(size);
    result["order_num"] = order;
    result["account_id"] = DownloadCatalogue::kAccountId;
    return result;
}

// Links the account to a course. The record's own id is kept apart from the course id: course 601
// gets record 1601. The student id 7 repeats the one in the account's "acc_info".
Json::Value studentCourse(int course, int playType)
{
    Json::Value result;
    result["course_id"] = course;
    result["account_id"] = DownloadCatalogue::kAccountId;
    result["id"] = course + 1000;
    result["student_id"] = 7;
    result["platform"] = 1;
    result["play_type"] = playType;
    return result;
}

} // namespace

QString signedMediaUrl(const QString& base, const QString& key, qint64 expires)
{
    const std::string time = std::to_string(expires);
    // The MAC covers the key and the expiry time, so changing either in the URL makes the
    // signature wrong. The time must be the same text in both places.
    const std::string mac = zr::platform::crypto::hex(
        zr::platform::crypto::hmacSha256(kSigningKey, "media\n" + key.toStdString() + "\n" + time));
    return base + "media/" + key + "?expires=" + QString::fromStdString(time) + "&sig=" + QString::fromStdString(mac);
}

// Builds the whole sequence in memory; writeKnown() gives the same bytes for the same size and
// seed without holding them all.
QByteArray knownBytes(qint64 size, unsigned seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    unsigned state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

DownloadCatalogue::DownloadCatalogue(qint64 bigSize)
{
    QTemporaryDir folder(QDir::tempPath() + "/zr-downloads-XXXXXX");
    // The QTemporaryDir is local, so with auto-remove on the folder would vanish at the end of
    // this constructor. The destructor removes it instead.
    folder.setAutoRemove(false);
    m_folder = folder.path();

    Json::Value course = node("course-dl", 8, kCourse, "下载课程", "cat-dl");
    // Numbered down: the lesson tree shows the greatest order_num first, so the rows come in
    // the order listed here.
    int order = int(std::size(kLessons));
    for (const Lesson& lesson : kLessons) {
        const QString media = m_folder + "/media/" + lesson.key;
        if (lesson.size == 0) {
            QDir().mkpath(QFileInfo(media).path());
            zr::fixtures::writeClip(media.toStdString(), zr::fixtures::ClipSpec{});
        } else if (lesson.served) {
            // The short lesson's file holds half of the size that the library lists.
            const qint64 listed = lesson.id == 6011 ? bigSize : lesson.size;
            // Lesson 6017 lists 2 MiB and gets 1 MiB on disk. The lesson id is the seed, so
            // lessons of equal size still differ in content.
            writeKnown(media, lesson.id == 6017 ? listed / 2 : listed, unsigned(lesson.id));
        }
        // The clip's size is known only once it has been written, hence the look at the file here.
        const qint64 size = lesson.size == 0 ? QFileInfo(media).size() : lesson.id == 6011 ? bigSize : lesson.size;
        course["files"].append(file(lesson.id, lesson.name, lesson.key, size, "course-dl", order--));
    }
    Json::Value online = node("course-online", 8, kOnlineCourse, "在线课程", "cat-dl");
    online["files"].append(file(6021, "在线一课", "dl/online.bin", 4096, "course-online", 1));
    writeKnown(m_folder + "/media/dl/online.bin", 4096, 6021);

    Json::Value category = node("cat-dl", 6, 0, "分类", "");
    // append() stores a copy, so both courses must have their files before this point; later
    // changes to them would not reach the category.
    category["children"].append(course);
    category["children"].append(online);

    const std::string salt = "salt-of-learner";
    Json::Value account;
    account["user_name"] = kUser;
    // Stored as hex, while the derivation below takes the raw salt.
    account["password"]["salt"] = zr::platform::crypto::hex(salt);
    account["password"]["iterations"] = kIterations;
    account["password"]["hash"] = zr::platform::crypto::hex(zr::platform::crypto::pbkdf2Sha256(kPassword, salt, kIterations));
    account["acc_info"]["id"] = 7;
    account["acc_info"]["account_id"] = kAccountId;
    account["acc_info"]["platform"] = 1;
    account["acc_info"]["user_name"] = kUser;
    account["acc_info"]["user_num"] = "NO-7";
    account["student_courses"].append(studentCourse(kCourse, 1));
    account["student_courses"].append(studentCourse(kOnlineCourse, 0));
    account["files_tree"]["children"].append(category);

    Json::Value document = zr::platform::testing::catalogueSettings(kSigningKey, "TestPlayer", "1.0.0", "");
    document["accounts"].append(account);
    document["course_tree"] = Json::Value(Json::arrayValue);
    write(path(), QByteArray::fromStdString(zr::platform::json::write(document)));
}

DownloadCatalogue::~DownloadCatalogue()
{
    QDir(m_folder).removeRecursively();
}

// Reads from disk at each call. An unserved lesson such as dl/gone.bin gives an empty array, the
// same as an empty file would.
QByteArray DownloadCatalogue::bytes(const QString& uploadKey) const
{
    QFile file(m_folder + "/media/" + uploadKey);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
