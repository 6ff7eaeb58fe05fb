// The lesson tree: its rows and their order, how a chosen lesson plays, the pending play and
// the walk to the next, the previous and the same lesson.
#include "CourseFixture.h"
#include "GData.h"
#include "HVTree.h"
#include "LibraryTest.h"
#include "PlayItemWidget.h"
#include "PlayTreeWidgetItem.h"
#include "ScriptedNet.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

QString shape(QTreeWidgetItem* row)
{
    QString text = static_cast<PlayTreeWidgetItem*>(row)->item()->name;
    QStringList children;
    for (int index = 0; index < row->childCount(); ++index)
        children << shape(row->child(index));
    return children.isEmpty() ? text : text + '(' + children.join(',') + ')';
}

// The rows as "name(children...)" in their displayed order.
QString shape(const QTreeWidget& tree)
{
    QStringList rows;
    for (int index = 0; index < tree.topLevelItemCount(); ++index)
        rows << shape(tree.topLevelItem(index));
    return rows.join(',');
}

void writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(bytes, 'x'));
}

// Null when the row has no widget yet. The item itself must have a row, since item->item is handed
// to the tree.
PlayItemWidget* rowWidget(const HVTree& tree, const tree::ItemData* item)
{
    return qobject_cast<PlayItemWidget*>(tree.itemWidget(item->item, 0));
}

class LessonTree : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
        // Stands in for the desktop, so nothing is really opened: each URL is recorded in m_opened
        // and the answer is whatever m_desktopOpens says at that moment.
        HVTree::set_opener([this](const QUrl& url) {
            m_opened << url.toString();
            return m_desktopOpens;
        });
    }

    void TearDown() override
    {
        // The opener is shared by all trees and its lambda holds this fixture, so it must be taken
        // out before the fixture is gone.
        HVTree::set_opener({});
        m_net->reset();
        LibraryTest::TearDown();
    }

    size_t signings() const
    {
        size_t count = 0;
        for (const ScriptedNet::Call& call : m_net->calls())
            count += call.operation == "GetSignedDownloadUrl";
        return count;
    }

    ScriptedNet* m_net = nullptr;
    QStringList m_opened;
    bool m_desktopOpens = true;
};

} // namespace

TEST_F(LessonTree, RowsGoThreeLevelsDeepWithFoldersFirstAndGreaterOrderNumbersBeforeSmaller)
{
    // The course is level 1, so chapter is 2, part 3, annex and deep 4 and fourth 5. Rows are made
    // for levels 2 to 4, which is why fourth gets none.
    CourseFixture course;
    tree::ItemData* chapter = course.folder("chapter", nullptr, 1);
    course.lesson("intro", nullptr, 9);
    for (int order : {1, 2, 3})
        course.lesson(QString("l%1").arg(order), chapter, order);
    tree::ItemData* part = course.folder("part", chapter, 5);
    course.lesson("deep", part, 1);
    tree::ItemData* annex = course.folder("annex", part, 2);
    tree::ItemData* fourth = course.lesson("fourth", annex, 1);
    tree::ItemData* orphan = course.orphan("orphan", 3);

    HVTree tree;
    tree.set_course(course.course());

    // intro has order 9 and chapter 1, yet the folder stands first: order numbers decide among
    // folders and among lessons, not between the two. Within chapter the lessons run 3, 2, 1.
    EXPECT_EQ(shape(tree), "chapter(part(annex,deep),l3,l2,l1),intro");
    EXPECT_EQ(fourth->item, nullptr);
    EXPECT_EQ(orphan->item, nullptr);
    EXPECT_EQ(fourth->tree, &tree);
    // Every row shows its row widget once its folders are open.
    for (tree::ItemData* folder : {chapter, part, annex})
        folder->item->setExpanded(true);
    for (tree::ItemData* item : course.course()->files) {
        if (!item->item)
            continue;
        EXPECT_EQ(static_cast<PlayTreeWidgetItem*>(item->item)->item(), item) << item->name.toStdString();
        EXPECT_NE(rowWidget(tree, item), nullptr) << item->name.toStdString();
    }
}

// Only documents, pictures, sound, video and archives are opened; anything else the desktop
// might run or install is shown in its folder.
TEST_F(LessonTree, LocalAttachmentsOpenOnlyFromTheAllowList)
{
    // The suffix is compared in any case and only its last part counts: slides.PPTX opens, while
    // archive.pdf.sh is taken as sh. A name without a suffix is not opened either.
    const struct {
        const char* name;
        bool opened;
    } cases[] = {
        {"notes.pdf", true}, {"slides.PPTX", true}, {"sheet.xlsx", true}, {"letter.odt", true}, {"readme.md", true},
        {"words.txt", true}, {"photo.JPG", true}, {"anim.webp", true}, {"talk.mp3", true}, {"talk.m4a", true},
        {"clip.mkv", true}, {"code.zip", true}, {"code.7z", true}, {"code.rar", true},
        {"tool.deb", false}, {"tool.rpm", false}, {"app.flatpakref", false}, {"start.jnlp", false},
        {"page.html", false}, {"logo.svg", false}, {"setup.sh", false}, {"app.desktop", false},
        {"run.exe", false}, {"archive.pdf.sh", false}, {"no-suffix", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Play type 1 with file type 5 makes a downloaded attachment. Its size is set to the 10
        // bytes written, so the size check cannot be what stops it.
        CourseFixture course(1);
        tree::ItemData* item = course.lesson(QString("attachments/%1").arg(c.name), nullptr, 0, 5);
        item->size = 10;
        writeFile(item->path, 10);
        m_opened.clear();
        HVTree tree;
        tree.set_course(course.course());
        tree.slot_play(item->path, reinterpret_cast<quintptr>(item));
        const QFileInfo file(item->path);
        const QString expected = c.opened ? file.absoluteFilePath() : file.absolutePath();
        EXPECT_EQ(m_opened, QStringList{QUrl::fromLocalFile(expected).toString()});
    }
}

// Where the desktop has nothing to open an attachment with, the user is told so.
TEST_F(LessonTree, AnAttachmentTheDesktopCannotOpenIsToldInABox)
{
    m_desktopOpens = false;
    const struct {
        const char* what;
        int playType;
        const char* name;
    } cases[] = {
        {"online attachment", 0, "online.pdf"},
        {"downloaded attachment", 1, "notes.pdf"},
        {"downloaded attachment shown in its folder", 1, "setup.sh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CourseFixture course(c.playType);
        tree::ItemData* item = course.lesson(QString("unopened/%1").arg(c.name), nullptr, 0, 5);
        item->size = 10;
        writeFile(item->path, 10);
        m_net->reset();
        m_net->script("GetSignedDownloadUrl", true, R"({"signed_url":"https://cdn/doc.pdf?sig=1"})");
        m_boxes.clear();
        m_opened.clear();
        HVTree tree;
        tree.set_course(course.course());
        tree.slot_play(item->path, reinterpret_cast<quintptr>(item));
        // One attempt in each case: a failed opening is reported, not followed by a try with the
        // folder.
        EXPECT_EQ(m_opened.size(), 1);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].title, "提示");
        EXPECT_EQ(m_boxes[0].text, "无法打开附件。");
        EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
    }
}

// A course lists its lessons without touching the disk: folders are made by downloads.
TEST_F(LessonTree, ListingACourseMakesNoFolder)
{
    CourseFixture course(1);
    tree::ItemData* chapter = course.folder("chapter", nullptr, 1);
    tree::ItemData* lesson = course.lesson("listing/chapter/one.mp4", chapter, 1);
    course.lesson("listing/two.mp4", nullptr, 2);
    HVTree tree;
    tree.set_course(course.course());
    chapter->item->setExpanded(true);
    ASSERT_NE(rowWidget(tree, lesson), nullptr);
    // Two steps up from listing/chapter/one.mp4. If this folder is absent, neither the chapter
    // folder below it nor anything for two.mp4 was made.
    const QString listing = QFileInfo(QFileInfo(lesson->path).path()).path();
    EXPECT_FALSE(QFileInfo::exists(listing)) << listing.toStdString();
}

// Each case is one lesson alone in its course, played as the pending play or a row's button
// plays it.
TEST_F(LessonTree, PlayDecisionByCourseKindFileAndSize)
{
    enum PathKind { Inside, Empty, Outside, Folder };
    enum Played { Nothing, Url, Path };
    const QString notDownloaded = "请先下载视频后再观看！";
    const QString refusedName = "课程文件名无效，无法下载或播放！";
    const QString damaged = "视频文件异常，请重新下载！";
    // A file may be up to 128 bytes over the stated size: with size 1000, 1128 plays, while 1129
    // and 871 are each 129 off and the file is deleted. A size of 0 turns the check off, so 5000
    // bytes play. The path is checked before the size: the outside file is 4000 bytes off and yet
    // is kept.
    const struct {
        const char* what;
        int playType;
        int fileType;
        const char* name;
        bool hasUrl;
        PathKind path;
        qint64 fileBytes; // -1: no file
        qint64 size;
        const char* signedReply; // null: the signing fails
        Played played;
        QString box;
        QString opened; // "signed", "file", "folder" or empty
        bool fileKept;
    } cases[] = {
        {"no download URL", 0, 1, "v.mp4", false, Inside, -1, 0, nullptr, Nothing, "商家未上传此视频，无法在线观看！", "", false},
        {"online video, no file needed", 0, 1, "v.mp4", true, Empty, -1, 0, nullptr, Url, "", "", false},
        {"online attachment", 0, 5, "doc.pdf", true, Inside, -1, 0, R"({"signed_url":"https://cdn/doc.pdf?sig=1"})", Nothing, "", "signed", false},
        {"online attachment signed to a local file", 0, 5, "doc.pdf", true, Inside, -1, 0, R"({"signed_url":"file:///etc/passwd"})", Nothing, "", "", false},
        {"online attachment, signing failed", 0, 5, "doc.pdf", true, Inside, -1, 0, nullptr, Nothing, "签名失败", "", false},
        {"downloaded course, no file", 1, 1, "v.mp4", true, Inside, -1, 1000, nullptr, Nothing, notDownloaded, "", false},
        {"128 bytes over plays", 1, 1, "v.mp4", true, Inside, 1128, 1000, nullptr, Path, "", "", true},
        {"129 bytes over is deleted", 1, 1, "v.mp4", true, Inside, 1129, 1000, nullptr, Nothing, damaged, "", false},
        {"129 bytes short is deleted", 1, 1, "v.mp4", true, Inside, 871, 1000, nullptr, Nothing, damaged, "", false},
        {"size 0 never fails", 1, 1, "v.mp4", true, Inside, 5000, 0, nullptr, Path, "", "", true},
        {"local attachment", 1, 5, "notes.pdf", true, Inside, 10, 10, nullptr, Nothing, "", "file", true},
        {"local script is shown in its folder", 1, 5, "setup.sh", true, Inside, 10, 10, nullptr, Nothing, "", "folder", true},
        {"local launcher is shown in its folder", 1, 5, "app.desktop", true, Inside, 10, 10, nullptr, Nothing, "", "folder", true},
        {"path outside the download folder", 1, 1, "v.mp4", true, Outside, 5000, 1000, nullptr, Nothing, refusedName, "", true},
        {"refused (empty) path", 1, 1, "v.mp4", true, Empty, -1, 1000, nullptr, Nothing, refusedName, "", false},
        {"a folder at the path", 1, 1, "v.mp4", true, Folder, -1, 0, nullptr, Nothing, notDownloaded, "", true},
        {"another play_type", 2, 1, "v.mp4", true, Inside, 1000, 1000, nullptr, Nothing, "", "", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CourseFixture course(c.playType);
        // The running number gives each case a file of its own, such as case7-v.mp4, so a file
        // left by one case is not found by the next.
        tree::ItemData* item = course.lesson(QString("case%1-%2").arg(++index).arg(c.name), nullptr, 0, c.fileType);
        item->size = c.size;
        if (!c.hasUrl)
            item->download_url.clear();
        if (c.path == Empty)
            item->path.clear();
        else if (c.path == Outside)
            item->path = TestEnvironment::root() + "/elsewhere/" + item->name;
        if (c.path == Folder)
            QDir().mkpath(item->path);
        else if (c.fileBytes >= 0)
            writeFile(item->path, c.fileBytes);
        m_net->reset();
        // Without a signed reply the call fails, and the text passed here is what the message box
        // then shows.
        m_net->script("GetSignedDownloadUrl", c.signedReply != nullptr, c.signedReply ? c.signedReply : "签名失败");
        m_boxes.clear();
        m_opened.clear();
        HVTree tree;
        tree.set_course(course.course());
        QSignalSpy plays(&tree, &HVTree::sg_play);

        // Called directly, the slot decides before it returns, the wait for a signed URL included,
        // so the results are read at once without an event loop in the test.
        tree.slot_play(item->path, reinterpret_cast<quintptr>(item));

        QStringList played;
        for (const QList<QVariant>& play : plays)
            played << play[0].toString();
        const QStringList expected = c.played == Url    ? QStringList{item->download_url}
                                     : c.played == Path ? QStringList{item->path}
                                                        : QStringList{};
        EXPECT_EQ(played, expected);
        if (!plays.isEmpty()) {
            EXPECT_EQ(plays[0][1].value<quintptr>(), reinterpret_cast<quintptr>(course.course()));
            EXPECT_EQ(plays[0][2].value<HVTree*>(), &tree);
        }
        EXPECT_EQ(boxTexts(), c.box.isEmpty() ? QStringList{} : QStringList{c.box});
        const QString file = QUrl::fromLocalFile(QFileInfo(item->path).absoluteFilePath()).toString();
        const QString folder = QUrl::fromLocalFile(QFileInfo(item->path).absolutePath()).toString();
        const QString opened = c.opened == "signed" ? "https://cdn/doc.pdf?sig=1"
                               : c.opened == "file" ? file
                               : c.opened == "folder" ? folder
                                                      : QString();
        EXPECT_EQ(m_opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
        // Only an attachment of an online course with a URL is signed, and just once, whether or
        // not the signing succeeds. The case with a local file as its reply is signed too, but
        // that URL is not opened.
        EXPECT_EQ(signings(), c.fileType == 5 && c.playType == 0 && c.hasUrl ? 1u : 0u);
        if (!item->path.isEmpty()) {
            EXPECT_EQ(QFileInfo::exists(item->path), c.fileKept);
        }
        // A deleted file must also show in the row: it returns to the state before a download and
        // offers the button again. isVisibleTo is asked because the tree is not shown.
        if (c.box == damaged) {
            EXPECT_EQ(rowWidget(tree, item)->state(), PlayItemWidget::NotDownloaded);
            EXPECT_TRUE(rowWidget(tree, item)->findChild<QToolButton*>("toolButton_download")->isVisibleTo(rowWidget(tree, item)));
        }
    }
}

TEST_F(LessonTree, OnlyTheLastOfQuickDoubleClicksPlaysAndAFolderPlaysNothing)
{
    CourseFixture course;
    tree::ItemData* folder = course.folder("folder", nullptr, 1);
    tree::ItemData* first = course.lesson("first", nullptr, 2);
    tree::ItemData* second = course.lesson("second", nullptr, 1);
    HVTree tree;
    tree.set_course(course.course());
    QSignalSpy plays(&tree, &HVTree::sg_play);

    // Two double-clicks before any event runs. The second replaces the pending play of the first,
    // and nothing plays until the event loop turns.
    tree.slot_itemDoubleClicked(first->item, 0);
    tree.slot_itemDoubleClicked(second->item, 0);
    EXPECT_TRUE(plays.isEmpty());
    ASSERT_TRUE(plays.wait());
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0][0].toString(), second->download_url);
    // Nothing pending means that the play of the first lesson was dropped, not merely late.
    EXPECT_FALSE(tree.play_pending());

    tree.slot_itemDoubleClicked(folder->item, 0);
    EXPECT_FALSE(tree.play_pending());
    tree.slot_replay();
    ASSERT_TRUE(plays.wait());
    EXPECT_EQ(plays.last()[0].toString(), second->download_url) << "the folder did not become the current row";
}

// The pending play is ended before it waits for the attachment's signed URL in a local event
// loop, so a lesson double-clicked during that wait gets a pending play of its own and plays;
// it is neither lost when the wait ends nor does the attachment sign twice.
TEST_F(LessonTree, ALessonChosenWhileAnAttachmentIsSignedPlaysDuringTheWait)
{
    CourseFixture course;
    tree::ItemData* attachment = course.lesson("doc.pdf", nullptr, 2, 5);
    tree::ItemData* video = course.lesson("video.mp4", nullptr, 1);
    HVTree tree;
    tree.set_course(course.course());
    QSignalSpy plays(&tree, &HVTree::sg_play);
    m_net->script("GetSignedDownloadUrl", true, R"({"signed_url":"https://cdn/doc.pdf?sig=1"})");
    // Keeps the scripted reply back, so the attachment's wait lasts until let_go is called below.
    m_net->hold("GetSignedDownloadUrl");
    // The wait runs inside the test's own event processing, so the test acts from events.
    QTimer duringTheWait;
    // Looks every 10 ms whether the signing has been asked for, which shows that the wait has
    // begun, and then double-clicks the video. The timer is stopped first, so the click happens
    // once even though the wait goes on turning events.
    QObject::connect(&duringTheWait, &QTimer::timeout, [&] {
        if (signings() == 1) {
            duringTheWait.stop();
            tree.slot_itemDoubleClicked(video->item, 0);
        }
    });
    bool playedDuringTheWait = false;
    QObject::connect(&tree, &HVTree::sg_play, [&] {
        // The attachment is opened only after its reply, so an empty m_opened at this moment
        // proves that the video played during the wait. The reply is let go from here and nowhere
        // else, so it cannot come before the play.
        playedDuringTheWait = m_opened.isEmpty();
        m_net->let_go("GetSignedDownloadUrl");
    });

    tree.slot_itemDoubleClicked(attachment->item, 0);
    duringTheWait.start(10);
    QTRY_COMPARE_WITH_TIMEOUT(m_opened, QStringList{"https://cdn/doc.pdf?sig=1"}, 15000);
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0][0].toString(), video->download_url);
    EXPECT_TRUE(playedDuringTheWait);
    EXPECT_EQ(signings(), 1u);
    EXPECT_FALSE(tree.play_pending());
}

TEST_F(LessonTree, NextPreviousAndReplayWalkTheShownRowsAndStopAtFoldersAndEnds)
{
    // Shown: first(f1), second(s1), x2, x1.
    CourseFixture course;
    // Greater order numbers come first, so first stands above second and x2 above x1. first stays
    // open throughout, while each case opens or closes second.
    tree::ItemData* first = course.folder("first", nullptr, 2);
    tree::ItemData* second = course.folder("second", nullptr, 1);
    tree::ItemData* f1 = course.lesson("f1", first, 1);
    tree::ItemData* s1 = course.lesson("s1", second, 1);
    tree::ItemData* x2 = course.lesson("x2", nullptr, 2);
    tree::ItemData* x1 = course.lesson("x1", nullptr, 1);
    HVTree tree;
    tree.set_course(course.course());
    first->item->setExpanded(true);
    QSignalSpy plays(&tree, &HVTree::sg_play);

    // With second closed the shown rows are first, f1, second, x2, x1. Previous from x2 therefore
    // meets the folder second and plays nothing; with second open, s1 lies between them and is
    // played. A step looks at one neighbouring row and does not search past a folder.
    const struct {
        const char* what;
        tree::ItemData* start;
        bool secondOpen;
        std::function<void()> act;
        tree::ItemData* played; // null: nothing
    } cases[] = {
        {"next", x2, false, [&] { tree.slot_play_next(true); }, x1},
        {"next onto a folder", f1, false, [&] { tree.slot_play_next(true); }, nullptr},
        {"next on the last row", x1, false, [&] { tree.slot_play_next(true); }, nullptr},
        {"previous", x1, false, [&] { tree.slot_play_next(false); }, x2},
        {"previous onto a folder", f1, false, [&] { tree.slot_play_next(false); }, nullptr},
        {"previous passes over a closed folder's rows", x2, false, [&] { tree.slot_play_next(false); }, nullptr},
        {"previous into an open folder", x2, true, [&] { tree.slot_play_next(false); }, s1},
        {"next out of an open folder", s1, true, [&] { tree.slot_play_next(true); }, x2},
        {"replay", x2, false, [&] { tree.slot_replay(); }, x2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        second->item->setExpanded(c.secondOpen);
        // Playing the start lesson first makes it the current row. That play is cleared, so what
        // follows comes from the step alone.
        tree.slot_itemDoubleClicked(c.start->item, 0);
        ASSERT_TRUE(plays.wait());
        plays.clear();
        c.act();
        if (!c.played) {
            // No pending play is enough to prove that nothing will follow, so the case need not
            // wait for a time to run out.
            EXPECT_FALSE(tree.play_pending());
            continue;
        }
        ASSERT_TRUE(plays.wait());
        ASSERT_EQ(plays.size(), 1);
        EXPECT_EQ(plays[0][0].toString(), c.played->download_url);
        plays.clear();
    }
}

// A folder of many lessons gives widgets to the rows in view when it opens; the others get
// theirs when they scroll into view or are played, and a row played far from the view is still
// marked as the current one.
TEST_F(LessonTree, LessonsOfALargeFolderGetTheirWidgetsWhenShownOrPlayed)
{
    CourseFixture course;
    tree::ItemData* folder = course.folder("chapter", nullptr, 1);
    std::vector<tree::ItemData*> shown; // in the order shown: the greatest order first
    // shown[i] has order 200 - i: shown[0] is l200, shown[150] is l50 and shown[199] is l1.
    for (int order = 200; order >= 1; --order)
        shown.push_back(course.lesson(QString("l%1").arg(order), folder, order));
    HVTree tree;
    tree.set_course(course.course());
    tree.resize(300, 320);
    tree.show();
    // Which rows are in view depends on the window's real size, so it must be exposed before the
    // folder opens.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    folder->item->setExpanded(true);
    const auto made = [&](size_t index) { return rowWidget(tree, shown[index]) != nullptr; };
    ASSERT_TRUE(made(0));
    EXPECT_FALSE(made(150));
    // Finds the last row with a widget, whatever the row height. The loop ends before row 150,
    // which was just seen to have none.
    size_t last = 0;
    while (made(last + 1))
        ++last;

    QSignalSpy plays(&tree, &HVTree::sg_play);
    tree.slot_itemDoubleClicked(shown[last]->item, 0);
    ASSERT_TRUE(plays.wait());
    tree.slot_play_next(true);
    ASSERT_TRUE(plays.wait());
    EXPECT_EQ(plays[1][0].toString(), shown[last + 1]->download_url);

    tree.scrollToBottom();
    // Jumping to the end makes widgets for the rows now in view, not for those jumped over: row
    // 199 has one and row 150 still has none.
    EXPECT_TRUE(made(shown.size() - 1));
    EXPECT_FALSE(made(150));
    tree.slot_itemDoubleClicked(shown[0]->item, 0);
    // Row 0 is far out of view by now. It is marked as current within the double-click, before the
    // delayed play arrives.
    EXPECT_EQ(PlayItemWidget::current_row(), rowWidget(tree, shown[0]));
    ASSERT_TRUE(plays.wait());
}

// A large course goes into the tree in slices, with the events between them, and its rows end
// in the tree's order.
TEST_F(LessonTree, ALargeCourseGoesIntoTheTreeInSlicesAndEndsInOrder)
{
    constexpr int kLessons = 20000;
    CourseFixture course;
    tree::ItemData* folder = course.folder("chapter", nullptr, 1);
    // Added in rising order, the reverse of the order shown, so the tree has to sort the rows and
    // cannot keep the sequence they came in.
    for (int order = 1; order <= kLessons; ++order)
        course.lesson(QString("l%1").arg(order), folder, order);
    HVTree tree;
    int rowsWhenEventsRan = -1;
    // Fires the first time events are processed, be it inside set_course or in the loop below, and
    // notes how many rows are there; the folder's row must exist by then. Were the course put in
    // at one go, the count would be 20000; if the timer never ran, it would stay at -1.
    QTimer::singleShot(0, [&] { rowsWhenEventsRan = folder->item->childCount(); });
    tree.set_course(course.course());
    QDeadlineTimer limit(60000);
    // Slices still to come need events to run, so the test turns them until the folder is full.
    // Once 60 seconds have passed the loop gives up, and the check below reports the missing rows.
    while (folder->item->childCount() < kLessons && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    ASSERT_EQ(folder->item->childCount(), kLessons);
    EXPECT_GT(rowsWhenEventsRan, 0);
    EXPECT_LT(rowsWhenEventsRan, kLessons);
    const auto name = [&](int index) { return static_cast<PlayTreeWidgetItem*>(folder->item->child(index))->item()->name; };
    // The greatest order number, 20000, is the first row and 1 the last, so the order holds across
    // the slices and not just within each.
    EXPECT_EQ(name(0), QString("l%1").arg(kLessons));
    EXPECT_EQ(name(kLessons - 1), "l1");
}

TEST_F(LessonTree, PreviousOnTheFirstRowPlaysNothing)
{
    CourseFixture course;
    tree::ItemData* top = course.lesson("top", nullptr, 2);
    course.lesson("below", nullptr, 1);
    HVTree tree;
    tree.set_course(course.course());
    QSignalSpy plays(&tree, &HVTree::sg_play);
    tree.slot_itemDoubleClicked(top->item, 0);
    ASSERT_TRUE(plays.wait());
    tree.slot_play_next(false);
    // Asked without waiting: the step either starts a pending play at once or not at all.
    EXPECT_FALSE(tree.play_pending());
    EXPECT_EQ(plays.size(), 1);
}

TEST_F(LessonTree, ARowsPlayButtonPlaysAtOnceAndKeepsTheCurrentRow)
{
    CourseFixture course(1);
    tree::ItemData* current = course.lesson("current.mp4", nullptr, 2);
    tree::ItemData* other = course.lesson("other.mp4", nullptr, 1);
    for (tree::ItemData* lesson : {current, other})
        writeFile(lesson->path, 100);
    HVTree tree;
    tree.set_course(course.course());
    QSignalSpy plays(&tree, &HVTree::sg_play);
    tree.slot_itemDoubleClicked(current->item, 0);
    ASSERT_TRUE(plays.wait());

    // The button plays within the click, with no pending play, which is why the second play is
    // counted without waiting.
    rowWidget(tree, other)->findChild<QToolButton*>("toolButton_download")->click();
    ASSERT_EQ(plays.size(), 2);
    EXPECT_EQ(plays[1][0].toString(), other->path);
    EXPECT_FALSE(tree.play_pending());
    // Replay goes to the current row, set by the double-click. Had the button moved it, other
    // would play here.
    tree.slot_replay();
    ASSERT_TRUE(plays.wait());
    EXPECT_EQ(plays[2][0].toString(), current->path);
}
