// Links, colliding names and servers that send too much or too little, against the lesson rows
// and their downloads, the lesson tree and the picture cache: nothing outside the download
// folder and the cache folder is created, written or deleted, and no lesson costs another its
// file.
#include "CourseData.h"
#include "DownLoadImg.h"
#include "DownloadCatalogue.h"
#include "FaultServer.h"
#include "HVTree.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "PartTransfer.h"
#include "PlayItemWidget.h"
#include "ScriptedNet.h"
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <deque>
#include <functional>

namespace {

constexpr int kAccount = 11;
constexpr qint64 kListed = 1024 * 1024;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Every entry below `folder` with what it holds: a file's bytes, a link's target.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        found.insert(entry.filePath(), entry.isSymLink() ? "-> " + entry.symLinkTarget().toUtf8()
                                       : entry.isDir()   ? QByteArray("folder")
                                                         : readFile(entry.filePath()));
    }
    return found;
}

class HostileFiles : public LibraryTest
{
protected:
    static void SetUpTestSuite() { LibraryTest::SetUpTestSuite(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
        HVTree::set_opener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        m_course.play_type = 1;
        m_course.token = "token";
        m_course.account_id = kAccount;
        m_outside = TestEnvironment::root() + "/outside/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(m_outside).removeRecursively();
        writeFile(m_outside + "/victim.bin", "someone else's file");
        QDir().mkpath(LibraryPath::picture_folder());
    }

    void TearDown() override
    {
        HVTree::set_opener({});
        ScriptedNet::uninstall();
        LibraryTest::TearDown();
    }

    tree::ItemData* lesson(const QString& key, qint64 size = kListed, int fileType = 1)
    {
        tree::ItemData& item = m_items.emplace_back();
        item.category = tree::ItemData::kFile;
        item.account_id = kAccount;
        item.id = int(m_items.size());
        item.upload_key = key;
        item.name = key.section('/', -1);
        item.size = size;
        item.play_type = 1;
        item.file_type = fileType;
        item.download_url = "http://127.0.0.1:9/media/" + key;
        item.path = LibraryPath::lesson(downloadDir(), kAccount, key);
        return &item;
    }

    // Makes the folder of the lesson a link to the outside folder, as a user who moved a
    // course to another disk leaves it.
    void link_folder_outside(const tree::ItemData* item)
    {
        const QString folder = QFileInfo(item->path).path();
        QDir(folder).removeRecursively();
        QDir().mkpath(QFileInfo(folder).path());
        ASSERT_TRUE(QFile::link(m_outside, folder));
    }

    // Starts the row's download from `url` as a click does, and waits until it has ended.
    void download(PlayItemWidget& row, const std::string& url)
    {
        m_net->script("GetSignedDownloadUrl", true, R"({"signed_url":")" + url + R"("})");
        row.slot_timer();
        row.on_toolButton_download_clicked();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !PartTransfer::running(row.path()); }, 30000));
    }

    // Shows the row's file in its folder, then a lesson inside the download folder, and waits
    // for that one to be shown: the first one's answer would have come before it.
    void show_then_a_lesson_inside(PlayItemWidget& row)
    {
        tree::ItemData* inside = lesson("shown/lesson.bin", 10);
        writeFile(inside->path, knownBytes(10, 27));
        PlayItemWidget sentinel(&m_course, inside);
        UrlRecorder shown({"file"});
        action(row, "打开所在位置")->trigger();
        action(sentinel, "打开所在位置")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.urls.isEmpty(); }, 10000));
        EXPECT_EQ(shown.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(inside->path).absolutePath())});
    }

    // Plays the lesson as its pending double click does.
    QStringList play(tree::ItemData* item)
    {
        HVTree lessons;
        lessons.set_course(&m_course);
        QSignalSpy plays(&lessons, &HVTree::sg_play);
        lessons.slot_play(item->path, reinterpret_cast<quintptr>(item));
        QStringList played;
        for (const QList<QVariant>& arguments : plays)
            played << arguments[0].toString();
        return played;
    }

    static QAction* action(const PlayItemWidget& row, const QString& text)
    {
        for (QAction* found : row.findChildren<QAction*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }

    CourseData m_course;
    std::deque<tree::ItemData> m_items;
    ScriptedNet* m_net = nullptr;
    QList<QUrl> m_opened;
    QString m_outside;
};

} // namespace

// The lesson's folder is a link to a folder outside, which holds a file where the lesson would
// be: the row, the tree and the download treat it as no lesson of the library.
TEST_F(HostileFiles, ALinkedFolderCarriesNoFileOperationOutOfTheDownloadFolder)
{
    FaultServer server(knownBytes(kListed, 21).toStdString());
    const QString notDownloaded = "请先下载视频后再观看！";
    const QString badFolder = "存储路径无效, 请重新选择 '文件夹' 路径!";
    const struct {
        const char* what;
        qint64 fileBytes; // of the file in the outside folder
        int fileType;
        std::function<void(PlayItemWidget&, tree::ItemData*)> act;
        QStringList boxes;
    } cases[] = {
        {"delete", kListed, 1, [](PlayItemWidget& row, tree::ItemData*) { action(row, "删除视频")->trigger(); },
         {"是否确认删除当前已下载视频？"}},
        {"show in its folder", kListed, 1, [this](PlayItemWidget& row, tree::ItemData*) { show_then_a_lesson_inside(row); }, {}},
        {"play", kListed, 1, [this](PlayItemWidget&, tree::ItemData* item) { EXPECT_TRUE(play(item).isEmpty()); },
         {notDownloaded}},
        {"delete after the size check", kListed + 129, 1,
         [this](PlayItemWidget&, tree::ItemData* item) { EXPECT_TRUE(play(item).isEmpty()); }, {notDownloaded}},
        {"open an attachment", kListed, 5, [this](PlayItemWidget&, tree::ItemData* item) { EXPECT_TRUE(play(item).isEmpty()); },
         {notDownloaded}},
        {"download", 100, 1, [&](PlayItemWidget& row, tree::ItemData*) { download(row, server.url()); }, {badFolder}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        m_opened.clear();
        tree::ItemData* item = lesson(QString("linked%1/course/v.pdf").arg(index++), kListed, c.fileType);
        writeFile(m_outside + "/v.pdf", knownBytes(c.fileBytes, 22));
        link_folder_outside(item);
        const QMap<QString, QByteArray> before = contents(m_outside);
        PlayItemWidget row(&m_course, item);
        EXPECT_EQ(row.state(), PlayItemWidget::NotDownloaded);

        c.act(row, item);
        QCoreApplication::processEvents();

        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_TRUE(m_opened.isEmpty());
        EXPECT_EQ(contents(m_outside), before);
        EXPECT_TRUE(server.ranges().empty());
    }
}

// Whatever is planted at a file's own name is replaced by the download, never followed.
TEST_F(HostileFiles, LinksAtAFilesNameAreReplacedNeverFollowed)
{
    FaultServer server(knownBytes(3000, 23).toStdString());
    const QByteArray body = QByteArray::fromStdString(server.body());
    const QMap<QString, QByteArray> before = contents(m_outside);

    tree::ItemData picture;
    picture.download_url = QString::fromStdString(server.url());
    picture.src_md5 = md5(body);
    picture.upload_key = "covers/cover.png";
    picture.path = LibraryPath::picture(LibraryPath::picture_folder(), picture.src_md5, picture.upload_key);
    QFile::remove(picture.path);
    ASSERT_TRUE(QFile::link(m_outside + "/victim.bin", picture.path));
    DownLoadImg cover(0);
    QSignalSpy finished(&cover, &DownLoadImg::sg_item_finished);
    cover.start(&picture);
    ASSERT_TRUE(finished.wait(20000)) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo(picture.path).isSymLink());
    EXPECT_EQ(readFile(picture.path), body);

    // A part file that is a link makes the download fail before a byte is written.
    tree::ItemData* item = lesson("parts/v.bin", qint64(body.size()));
    QDir().mkpath(QFileInfo(item->path).path());
    ASSERT_TRUE(QFile::link(m_outside + "/victim.bin", item->path + ".part"));
    PlayItemWidget row(&m_course, item);
    download(row, server.url());
    EXPECT_EQ(row.state(), PlayItemWidget::Failed);
    EXPECT_FALSE(QFileInfo::exists(item->path));
    EXPECT_EQ(contents(m_outside), before);

    // A download folder that is itself a link is the user's choice and works.
    const QString linkedRoot = TestEnvironment::root() + "/linked-root";
    QDir(m_outside + "/chosen").removeRecursively();
    QDir().mkpath(m_outside + "/chosen");
    QFile::remove(linkedRoot);
    ASSERT_TRUE(QFile::link(m_outside + "/chosen", linkedRoot));
    HttpDownload chosen(QString::fromStdString(server.url()), linkedRoot + "/9/a/v.bin", linkedRoot);
    QSignalSpy done(&chosen, &HttpDownload::sg_finished);
    ASSERT_TRUE(chosen.start());
    ASSERT_TRUE(done.wait(20000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(readFile(m_outside + "/chosen/9/a/v.bin"), body);
}

// A key that is another lesson's part file is refused, and the other lesson stays whole.
TEST_F(HostileFiles, APartFileKeyBesideItsLessonLeavesBothIntact)
{
    tree::ItemData* whole = lesson("pair/x.mp4", 4096);
    const QByteArray lessonBytes = knownBytes(4096, 24);
    writeFile(whole->path, lessonBytes);
    for (const char* key : {"pair/x.mp4.part", "pair/x.mp4.PART"}) {
        m_boxes.clear();
        tree::ItemData* part = lesson(key, 4096);
        EXPECT_TRUE(part->path.isEmpty()) << key;
        PlayItemWidget row(&m_course, part);
        row.on_toolButton_download_clicked();
        EXPECT_TRUE(play(part).isEmpty());
        EXPECT_EQ(boxTexts(), QStringList(2, "课程文件名无效，无法下载或播放！")) << key;
    }
    PlayItemWidget row(&m_course, whole);
    EXPECT_EQ(row.state(), PlayItemWidget::Downloaded);
    EXPECT_EQ(readFile(whole->path), lessonBytes);
    EXPECT_FALSE(QFileInfo::exists(whole->path + ".part"));
}

// The library's size bounds a lesson's body; a picture's has a limit and its MD5.
TEST_F(HostileFiles, BodiesStopAtWhatTheLibraryGives)
{
    const QByteArray three = knownBytes(3 * kListed, 25);
    const struct {
        const char* what;
        FaultServer::Mode mode;
        QByteArray body;
        int state;
        qint64 partAfter; // -1: no part file
        const char* box;  // a part of the box's text
    } lessons[] = {
        {"longer than listed", FaultServer::Mode::Ranges, three, PlayItemWidget::Failed, kListed, "（1048576 字节），已收到"},
        {"endless", FaultServer::Mode::Endless, three, PlayItemWidget::Failed, kListed, "（1048576 字节），已收到"},
        {"shorter than listed", FaultServer::Mode::Ranges, three.left(kListed / 2), PlayItemWidget::Failed, kListed / 2,
         "不符"},
        {"as listed", FaultServer::Mode::Ranges, three.left(kListed), PlayItemWidget::Downloaded, -1, nullptr},
    };
    int index = 0;
    for (const auto& c : lessons) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        FaultServer server(c.body.toStdString());
        server.setMode(c.mode);
        tree::ItemData* item = lesson(QString("bounds/%1.bin").arg(index++));
        PlayItemWidget row(&m_course, item);
        download(row, server.url());
        EXPECT_EQ(row.state(), c.state);
        EXPECT_EQ(QFileInfo::exists(item->path + ".part"), c.partAfter >= 0);
        if (c.partAfter >= 0) {
            EXPECT_EQ(readFile(item->path + ".part"), three.left(c.partAfter));
        }
        EXPECT_EQ(readFile(item->path), c.state == PlayItemWidget::Downloaded ? c.body : QByteArray());
        ASSERT_EQ(boxTexts().size(), c.box ? 1 : 0) << boxTexts().join('|').toStdString();
        if (c.box) {
            EXPECT_TRUE(boxTexts().first().contains(QString::fromUtf8(c.box))) << boxTexts().first().toStdString();
        }
    }

    const QByteArray picture = knownBytes(5000, 26);
    const struct {
        const char* what;
        FaultServer::Mode mode;
        QByteArray md5;
        bool kept;
    } pictures[] = {
        {"endless", FaultServer::Mode::Endless, md5(picture), false},
        {"another MD5", FaultServer::Mode::Ranges, md5("another picture"), false},
        {"its MD5", FaultServer::Mode::Ranges, md5(picture), true},
    };
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.what);
        FaultServer server(picture.toStdString());
        server.setMode(c.mode);
        tree::ItemData item;
        item.download_url = QString::fromStdString(server.url());
        item.src_md5 = c.md5;
        item.upload_key = "covers/big.png";
        item.path = LibraryPath::picture(LibraryPath::picture_folder(), item.src_md5, item.upload_key);
        QFile::remove(item.path);
        DownLoadImg cover(0);
        QSignalSpy finished(&cover, &DownLoadImg::sg_item_finished);
        QSignalSpy failed(&cover, &DownLoadImg::sg_failed);
        cover.start(&item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 30000));
        EXPECT_EQ(finished.size(), c.kept ? 1 : 0);
        EXPECT_EQ(readFile(item.path), c.kept ? picture : QByteArray());
        EXPECT_FALSE(QFileInfo::exists(item.path + ".part"));
    }
}
