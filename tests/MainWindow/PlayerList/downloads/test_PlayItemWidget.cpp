// Lesson rows over files on disk: their states and texts, the name rule, the click lock, the
// delete and show actions, starts that are refused, and names that would leave the folder.
#include "CourseData.h"
#include "DownCtrl.h"
#include "FaultServer.h"
#include "GData.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "PlayItemWidget.h"
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <deque>

namespace {

// Becomes the folder between the download folder and the key, so the key "show/lesson.bin" lies at
// 9/show/lesson.bin in the download folder.
constexpr int kAccount = 9;
// 10485760 bytes, which the rows show as "10.00M" and slot_progress takes as 10240 KiB.
constexpr qint64 kTenMiB = 10 * 1024 * 1024;

// Makes the missing folders first, because QFile::open creates a file but not its folder. A failed
// ASSERT_TRUE leaves this helper only; the calling test runs on.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Every path below the test's root folder.
QSet<QString> everything()
{
    // Holds paths without contents: subtracting one snapshot from a later one gives what was
    // created in between, while a deleted or rewritten file needs its own check.
    QSet<QString> found;
    // Hidden and System bring in dot files and broken links, which the walk would otherwise pass
    // over. Linked folders are listed but not entered.
    QDirIterator walk(TestEnvironment::root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.insert(walk.next());
    return found;
}

// Gives each test a course and lessons whose paths come from the library's own rule. The rows are
// locals of the test bodies, so they are gone before the course and items they point to.
class LessonRows : public LibraryTest
{
protected:
    static void SetUpTestSuite() { LibraryTest::SetUpTestSuite(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        m_course.play_type = 1;
        m_course.token = "token";
    }

    // A lesson with its path as the library builds it; `key` should be fresh for each test.
    tree::ItemData* lesson(const QString& key, qint64 size = kTenMiB, int playType = 1)
    {
        // A deque keeps its elements in place when it grows at the end, so the pointer returned
        // here stays good while later lessons are added. A vector could move them under a living
        // row.
        tree::ItemData& item = m_items.emplace_back();
        item.category = tree::ItemData::kFile;
        item.account_id = kAccount;
        item.upload_key = key;
        item.name = key.section('/', -1);
        item.size = size;
        item.play_type = playType;
        item.download_url = "http://127.0.0.1:9/media/" + key;
        // Comes back empty when the library refuses the key, and the tests on bad names rely on
        // that.
        item.path = LibraryPath::lesson(downloadDir(), kAccount, key);
        return &item;
    }

    static QString text(const PlayItemWidget& row, const char* name) { return row.findChild<QLabel*>(name)->text(); }
    static QToolButton* button(const PlayItemWidget& row) { return row.findChild<QToolButton*>("toolButton_download"); }
    static QString language(int id) { return g_gdata->language.text(id); }
    static QAction* action(const PlayItemWidget& row, const QString& text)
    {
        // Actions are found by the text the user sees, so a changed menu text makes this return
        // nullptr.
        for (QAction* found : row.findChildren<QAction*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }
    // Takes both download slots and gives them back. Only the numbers 0 and then 1 show that
    // nobody held one: a slot still in use would change what acquire returns.
    static bool slotsAreFree()
    {
        const int first = DownCtrl::instance()->acquire();
        const int second = DownCtrl::instance()->acquire();
        DownCtrl::instance()->release(first);
        DownCtrl::instance()->release(second);
        return first == 0 && second == 1;
    }

    CourseData m_course;
    std::deque<tree::ItemData> m_items;
};

} // namespace

TEST_F(LessonRows, StateTextsAndProgressComeFromTheFilesOnDisk)
{
    // The part file counts in whole KiB: 2048 bytes are 2 KiB and give state 2, while 1000 bytes
    // are 0 KiB and leave the row at state 0. Even 2 KiB of 10 MiB is about 0.002 M, so the text
    // still reads 0.00. A finished file outweighs an old part file beside it.
    const struct {
        const char* what;
        qint64 part;
        bool final;
        int playType;
        int state;
        QString button; // empty: hidden
        QString progress; // empty: hidden
    } cases[] = {
        {"nothing downloaded", 0, false, 1, 0, language(104), "0.00/10.00M"},
        {"a part file of 2048 bytes", 2048, false, 1, 2, language(103), "0.00/10.00M"},
        {"a part file below 1 KiB", 1000, false, 1, 0, language(104), "0.00/10.00M"},
        {"the whole lesson", 0, true, 1, 4, {}, {}},
        {"the whole lesson beside an old part file", 4096, true, 1, 4, {}, {}},
        {"an online course", 0, false, 0, 0, {}, {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case has a folder of its own, so files written for one case cannot change the state
        // of the next.
        tree::ItemData* item = lesson(QString("states/%1/lesson.bin").arg(index++), kTenMiB, c.playType);
        if (c.part > 0)
            writeFile(item->path + ".part", c.part);
        if (c.final)
            writeFile(item->path, kTenMiB);
        // Built after the files are written, since the state is checked straight away, with no
        // call that would make the row look at the disk again.
        PlayItemWidget row(&m_course, item);
        EXPECT_EQ(row.state(), c.state) << c.what;
        // The row itself is never shown, so isVisible would be false in every case; isHidden tells
        // whether the button was hidden on purpose.
        EXPECT_EQ(button(row)->isHidden(), c.button.isEmpty()) << c.what;
        if (!c.button.isEmpty()) {
            EXPECT_EQ(button(row)->text(), c.button) << c.what;
        }
        EXPECT_EQ(row.findChild<QLabel*>("label_progress")->isHidden(), c.progress.isEmpty()) << c.what;
        if (!c.progress.isEmpty()) {
            EXPECT_EQ(text(row, "label_progress"), c.progress) << c.what;
        }
        // A row makes no folder: its download makes one when it starts.
        EXPECT_EQ(row.download() != nullptr, c.playType == 1) << c.what;
        EXPECT_EQ(QFileInfo(item->path).dir().exists(), c.part > 0 || c.final) << c.what;
    }
}

TEST_F(LessonRows, ProgressBarCoversTheDoneShareOfTheRow)
{
    PlayItemWidget row(&m_course, lesson("bar/lesson.bin"));
    // The width fixes the sample points: a share of 0.25 is read at x = 100 and 0.75 at x = 300,
    // both halfway down the row.
    row.resize(400, 40);
    const QColor bar(100, 154, 232);
    // grab paints the row into a pixmap without showing it, so each call sees the progress set
    // just before.
    const auto colourAt = [&](double share) { return row.grab().toImage().pixelColor(int(400 * share), 20); };
    // The arguments are KiB. 2 of 10240 on 400 pixels is 0.08 of a pixel, which must not round up
    // to a visible bar.
    row.slot_progress(2, 10240); // 2 KiB of 10 MiB: no bar yet
    EXPECT_NE(colourAt(0.0), bar);
    // Half is done, so the bar ends at x = 200, between the two sample points.
    row.slot_progress(5120, 10240);
    EXPECT_EQ(text(row, "label_progress"), "5.00/10.00M");
    EXPECT_EQ(colourAt(0.25), bar);
    EXPECT_NE(colourAt(0.75), bar);
}

TEST_F(LessonRows, OnlyLessonNamesEndingInMp4LoseTheirEnding)
{
    // The ending is matched in any case and needs its dot, so the bare name "mp4" stays whole. The
    // last case has a category other than kFile and keeps its ending.
    const struct {
        const char* name;
        int category;
        const char* shown;
    } cases[] = {
        {"第一课.mp4", tree::ItemData::kFile, "第一课"},
        {"Intro.MP4", tree::ItemData::kFile, "Intro"},
        {"part.two.Mp4", tree::ItemData::kFile, "part.two"},
        {"notes.mkv", tree::ItemData::kFile, "notes.mkv"},
        {"mp4", tree::ItemData::kFile, "mp4"},
        {"章节.mp4", 9, "章节.mp4"},
    };
    for (const auto& c : cases) {
        tree::ItemData* item = lesson("names/x.bin");
        item->name = c.name;
        item->category = c.category;
        PlayItemWidget row(&m_course, item);
        EXPECT_EQ(text(row, "label_name"), c.shown) << c.name;
    }
}

TEST_F(LessonRows, ASecondClickWithinASecondIsIgnoredButPlayingIsNever)
{
    // The key climbs out of its folder, so it gets no path. Each click that counts then ends in
    // one box, which makes the boxes a counter of accepted clicks.
    tree::ItemData* refused = lesson("lock/../../x.bin");
    ASSERT_TRUE(refused->path.isEmpty());
    PlayItemWidget row(&m_course, refused);
    row.on_toolButton_download_clicked();
    row.on_toolButton_download_clicked();
    EXPECT_EQ(boxTexts(), QStringList{"课程文件名无效，无法下载或播放！"});
    // The condition clicks on purpose: qWaitFor runs the event loop between tries, so the lock can
    // run out, and the first click accepted after that adds the second box.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        row.on_toolButton_download_clicked();
        return m_boxes.size() == 2;
    }, 5000));

    tree::ItemData* done = lesson("lock/done.bin");
    // Ten bytes against a listed 10 MiB: the row takes the lesson as downloaded because the file
    // is there, and does not compare sizes.
    writeFile(done->path, 10);
    PlayItemWidget downloaded(&m_course, done);
    QSignalSpy plays(&downloaded, &PlayItemWidget::sg_play);
    downloaded.on_toolButton_download_clicked();
    downloaded.on_toolButton_download_clicked();
    ASSERT_EQ(plays.size(), 2);
    EXPECT_EQ(plays[0][0].toString(), done->path);
    // The item's address travels with the path, so a receiver can tell which lesson was meant.
    EXPECT_EQ(plays[0][1].value<quintptr>(), reinterpret_cast<quintptr>(done));

    // A downloaded lesson whose file has gone offers the download again, without a box.
    QFile::remove(done->path);
    // The click looks at the disk again instead of relying on the state the row had, so no play
    // signal goes out for a missing file.
    downloaded.on_toolButton_download_clicked();
    EXPECT_EQ(plays.size(), 2);
    EXPECT_EQ(downloaded.state(), PlayItemWidget::NotDownloaded);
    EXPECT_EQ(button(downloaded)->text(), language(104));
    EXPECT_EQ(m_boxes.size(), 2);
}

TEST_F(LessonRows, DeleteAsksAndRemovesOnlyTheDownloadedFile)
{
    tree::ItemData* item = lesson("delete/lesson.bin");
    writeFile(item->path, 100);
    PlayItemWidget row(&m_course, item);
    QAction* remove = action(row, "删除视频");
    ASSERT_NE(remove, nullptr);

    // The hook's result is the index of the pressed button: 1 is "取消", 0 is "删除". It is captured
    // by reference, so the later assignment changes the answer to the second box.
    int answer = 1;
    zr::MessageBox::setHook([&](const zr::MessageBox::Call& call) {
        m_boxes.append(call);
        return answer;
    });
    remove->trigger();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, "是否确认删除当前已下载视频？");
    EXPECT_EQ(m_boxes[0].buttons, (QStringList{"删除", "取消"}));
    EXPECT_TRUE(QFileInfo::exists(item->path));
    EXPECT_EQ(row.state(), PlayItemWidget::Downloaded);

    answer = 0;
    remove->trigger();
    EXPECT_FALSE(QFileInfo::exists(item->path));
    EXPECT_EQ(row.state(), PlayItemWidget::NotDownloaded);
    // A downloaded row hides its button and progress, so both must come back once the file is
    // deleted.
    EXPECT_FALSE(button(row)->isHidden());
    EXPECT_EQ(button(row)->text(), language(104));
    EXPECT_FALSE(row.findChild<QLabel*>("label_progress")->isHidden());
}

// No file manager answers here, so the folder is opened; where nothing opens it either, the user
// is told so.
TEST_F(LessonRows, ShowInFolderOpensTheFolderOrSaysItCannot)
{
    tree::ItemData* item = lesson("show/lesson.bin");
    writeFile(item->path, 100);
    PlayItemWidget row(&m_course, item);
    {
        // The recorder lasts only for this block. The second trigger has to come after its end, or
        // the URL would be recorded again and no box would appear.
        UrlRecorder opened({"file"});
        action(row, "打开所在位置")->trigger();
        // The folder is opened some time after the trigger returns, so the test waits for the URL
        // instead of checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 5000));
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(item->path).absolutePath())});
        EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    }

    // The offscreen platform has no desktop that would open the folder.
    action(row, "打开所在位置")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.isEmpty(); }, 5000));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].parent, &row);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, "无法打开所在位置。");
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
}

// A refused start gives the slot back and leaves the row as it was: the queue can go on.
TEST_F(LessonRows, RefusedStartsLeaveTheRowAsItWasAndFreeTheSlot)
{
    // 2^50 bytes; divided by 1048576 this is 1073741824, the number of M the box has to name.
    const qint64 beyondAnyDisk = qint64(1) << 50;
    // Escaping makes the quotes, dots and other signs stand for themselves, and anchoring demands
    // the whole text. Fixed texts can then share a column with the one real pattern.
    const auto literally = [](const QString& text) {
        return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(text)));
    };
    const struct {
        const char* what;
        // Runs after the row is built and before the click, so the row starts in its usual state
        // and meets the obstacle only when it tries to start.
        std::function<void(tree::ItemData*)> arrange;
        qint64 part;
        QRegularExpression box;
    } cases[] = {
        {"no download folder", [](tree::ItemData*) { QDir(downloadDir()).removeRecursively(); }, 0,
         literally("存储路径无效, 请重新选择 '文件夹' 路径!")},
        // The partition is named by its top folder, wherever the system mounts it.
        {"not enough space", [&](tree::ItemData* item) { item->size = beyondAnyDisk; }, 0,
         QRegularExpression(QString("^保存位置/.*分区空间不足%1M, 无法下载！ $").arg(beyondAnyDisk / 1048576))},
        {"no download URL", [](tree::ItemData* item) { item->download_url.clear(); }, 4096,
         literally("商家未上传此视频，无法下载！")},
        {"no signed URL", [](tree::ItemData*) {}, 4096, literally("网络模块未加载成功！")},
    };
    int index = 0;
    for (const auto& c : cases) {
        m_boxes.clear();
        tree::ItemData* item = lesson(QString("refused/%1/lesson.bin").arg(index++));
        if (c.part > 0)
            writeFile(item->path + ".part", c.part);
        PlayItemWidget row(&m_course, item);
        // With a part file of 4096 bytes the row does not begin as an empty one, so these cases
        // also show that a refusal keeps the earlier progress state.
        const int before = row.state();
        c.arrange(item);
        row.on_toolButton_download_clicked();
        ASSERT_EQ(boxTexts().size(), 1) << c.what;
        EXPECT_TRUE(c.box.match(boxTexts().first()).hasMatch()) << c.what << ": " << boxTexts().first().toStdString();
        EXPECT_EQ(row.state(), before) << c.what;
        EXPECT_FALSE(row.queued()) << c.what;
        EXPECT_TRUE(slotsAreFree()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(item->path)) << c.what;
        // The first case removes the download folder; without this the later cases would be
        // refused for the same reason instead of their own.
        QDir().mkpath(downloadDir());
    }
}

// Read on the folder itself, so that it is known in containers and chroots too, where the
// system's list of mounts may not show the folder.
TEST_F(LessonRows, TheFreeSpaceIsReadOnTheFolderItself)
{
    EXPECT_GT(HttpDownload::free_disk_space(downloadDir()), 0);
    // A folder that cannot be read gives -1, which keeps "unknown" apart from 0, a full disk.
    EXPECT_EQ(HttpDownload::free_disk_space(downloadDir() + "/no such folder"), -1);
}

// Names from the platform that would leave their folder: whatever the path says, nothing is
// created, written, moved, deleted or shown outside the download folder or the picture cache.
TEST_F(LessonRows, HostileNamesTouchNothingOutsideTheirRoot)
{
    FaultServer server(std::string(4096, 'p'));
    const QString outside = TestEnvironment::root() + "/outside";
    writeFile(outside + "/victim.bin", 10);
    // Every key is refused, but only the first three climb out when simply joined: from the
    // account's folder, "../../outside" leads to a folder beside the download folder.
    // "/etc/passwd" joined after a folder stays below it.
    const struct {
        QString key;
        bool escapes; // joined without the check, the path leaves the folder
    } keys[] = {
        {"../../outside/victim.bin", true}, {"../../outside/new/x.bin", true}, {"a/../../../outside/y.bin", true},
        {"/etc/passwd", false}, {"a\\..\\..\\b.bin", false}, {"./x.bin", false}, {"a//b.bin", false},
        {"line\nbreak.bin", false}, {"", false},
    };
    UrlRecorder opened({"file"});
    // The account's folder exists, so that a path through it and ".." reaches the files above.
    QDir().mkpath(QString("%1/%2").arg(downloadDir()).arg(kAccount));
    QDir().mkpath(LibraryPath::picture_folder());
    // Taken after the folders above are made, so that they do not count as new paths at the end.
    const QSet<QString> before = everything();
    for (const auto& [key, escapes] : keys) {
        m_boxes.clear();
        tree::ItemData* checked = lesson(key);
        EXPECT_TRUE(checked->path.isEmpty()) << key.toStdString();
        PlayItemWidget refused(&m_course, checked);
        EXPECT_EQ(refused.download(), nullptr) << key.toStdString();
        refused.on_toolButton_download_clicked();
        EXPECT_EQ(boxTexts(), QStringList{"课程文件名无效，无法下载或播放！"}) << key.toStdString();
        if (!escapes)
            continue;

        // The same name joined without the check still meets the guard at every sink.
        tree::ItemData* raw = lesson("raw");
        // Set by hand, past LibraryPath::lesson, so the row gets a path that is not empty and
        // leads outside. State, download, delete and show must then each refuse it themselves.
        raw->path = QString("%1/%2/%3").arg(downloadDir()).arg(kAccount).arg(key);
        PlayItemWidget row(&m_course, raw);
        EXPECT_EQ(row.state(), PlayItemWidget::NotDownloaded) << key.toStdString();
        row.on_toolButton_download_clicked();
        action(row, "删除视频")->trigger();
        action(row, "打开所在位置")->trigger();
        // The third argument is the folder the file must stay in; the start has to fail before the
        // server gets a request.
        HttpDownload picture(server.url().c_str(), LibraryPath::picture_folder() + "/" + key, LibraryPath::picture_folder());
        EXPECT_FALSE(picture.start()) << key.toStdString();
    }
    // Lets events that are already queued run first, so a late request or folder opening would
    // still be seen by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.ranges().empty());
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside + "/victim.bin"));
    // Only new paths are left after the subtraction, and each must lie in one of the two permitted
    // folders.
    for (const QString& path : everything() - before) {
        EXPECT_TRUE(LibraryPath::inside(downloadDir(), path) || LibraryPath::inside(LibraryPath::picture_folder(), path))
            << path.toStdString();
    }
}

// A queued row that fails, is reset or goes away leaves the queue, so it never stalls it.
TEST_F(LessonRows, RowsThatEndLeaveTheQueue)
{
    const struct {
        const char* what;
        // Takes the owning pointer by reference, so that the last case can destroy the row itself.
        std::function<void(std::unique_ptr<PlayItemWidget>&)> end;
    } cases[] = {
        {"failed", [](std::unique_ptr<PlayItemWidget>& row) { row->slot_failed(); }},
        {"reset", [](std::unique_ptr<PlayItemWidget>& row) { row->reset_state(); }},
        {"deleted", [](std::unique_ptr<PlayItemWidget>& row) { row.reset(); }},
    };
    // With both slots taken no row can start, so a click has to put it in the queue.
    const int first = DownCtrl::instance()->acquire();
    const int second = DownCtrl::instance()->acquire();
    int index = 0;
    for (const auto& c : cases) {
        auto row = std::make_unique<PlayItemWidget>(&m_course, lesson(QString("queue/%1.bin").arg(index++)));
        row->on_toolButton_download_clicked();
        // Lifts the click lock without waiting a second. The next click therefore counts, and the
        // queue must still hold the row once, not twice.
        row->slot_timer();
        row->on_toolButton_download_clicked();
        ASSERT_EQ(DownCtrl::instance()->queue(), QList<PlayItemWidget*>{row.get()}) << c.what;
        EXPECT_EQ(button(*row)->text(), language(141)) << c.what;
        c.end(row);
        EXPECT_TRUE(DownCtrl::instance()->queue().isEmpty()) << c.what;
    }
    // Released only after every row has ended, since a free slot would let a waiting row start.
    // The controller is shared by all tests, so slots kept here would be lacking in later ones.
    DownCtrl::instance()->release(first);
    DownCtrl::instance()->release(second);
}
