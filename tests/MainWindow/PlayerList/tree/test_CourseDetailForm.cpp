// The course page: its search and its cover picture, the cover against the loopback platform.
#include "CachedPicture.h"
#include "CourseDetailForm.h"
#include "CourseFixture.h"
#include "FaultServer.h"
#include "ImageWidget.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "PlatformServer.h"
#include "SearchListWidget.h"
#include "TestCatalogue.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <chrono>
#include <functional>
#include <utility>

namespace {

using zr::platform::PlatformServer;
using zr::platform::RouteFault;
using zr::platform::testing::TestCatalogue;

class CoursePage : public LibraryTest
{
protected:
    // Callers use the result at once, so the name must exist in the page's form. A wrong name is
    // reported through EXPECT, as gtest allows ASSERT only in functions that return void.
    template <typename T>
    T* child(const char* name) const
    {
        T* found = m_page.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void search(const QString& key)
    {
        child<QLineEdit>("lineEdit_searchtext")->setText(key);
        child<QPushButton>("pushButton_dosearch")->click();
    }

    QStringList results() const
    {
        QStringList texts;
        auto* list = m_page.findChild<SearchListWidget*>("listWidget_search");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    QWidget* shownResultPage() const { return m_page.findChild<QStackedWidget*>("stackedWidget_2")->currentWidget(); }

    CourseDetailForm m_page;
};

} // namespace

TEST_F(CoursePage, SearchFindsLessonsByNameInAnyCaseButNeverAFolder)
{
    // The folder's own name contains the search word, so it would be found if folders were not
    // left out; Intro is the lesson that must not match.
    CourseFixture course;
    tree::ItemData* folder = course.folder("lesson folder", nullptr, 1);
    course.lesson("my lesson one", folder, 1);
    course.lesson("Intro", nullptr, 2);
    tree::ItemData* hidden = course.lesson("another lesson", folder, 2);
    m_page.set_course(course.course());
    ASSERT_TRUE(child<QPushButton>("pushButton_search")->isVisibleTo(&m_page));
    child<QPushButton>("pushButton_search")->click();
    EXPECT_EQ(m_page.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(), "page_2");

    search("  LESSON ");
    EXPECT_EQ(shownResultPage()->objectName(), "page_result");
    // The key is matched as if trimmed and lower-cased. The two leading blanks belong to the row
    // text. Both lessons are at level 3 and come in the order they were added, not with the
    // greater order number first as in the tree.
    EXPECT_EQ(results(), (QStringList{"  my lesson one", "  another lesson"}));

    for (const QString key : {"   ", "zzz"}) {
        search(key);
        EXPECT_EQ(shownResultPage()->objectName(), "page_empty") << key.toStdString();
        // The empty page first says that the search is running and changes to the no-result text
        // later from the event loop, so the first text is read right after the click and the
        // second is waited for.
        EXPECT_EQ(child<QLabel>("label_emptyresutl")->text(), "搜索中...");
        QTRY_COMPARE(child<QLabel>("label_emptyresutl")->text(), QString("无搜索结果"));
    }
    EXPECT_EQ(results().size(), 2) << "a search without results keeps the last list";

    // A result played: the lesson page comes back with the lesson's folder open.
    QSignalSpy plays(&m_page, &CourseDetailForm::sg_play);
    auto* list = m_page.findChild<SearchListWidget*>("listWidget_search");
    // Row 1 is the lesson kept in hidden. The page and the folder change within the slot, while
    // the play comes later through the event loop.
    list->slot_itemDoubleClicked(list->item(1));
    EXPECT_EQ(m_page.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(), "page");
    EXPECT_TRUE(folder->item->isExpanded());
    ASSERT_TRUE(plays.wait());
    EXPECT_EQ(plays[0][0].toString(), hidden->download_url);
}

namespace {

// The cover of one course, served by the loopback platform from its pictures.
class CoverPicture : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // 32 by 18 has the same proportions as the 96 by 54 widget in centre(), so the picture can
        // fill it and the middle pixel tells red from the default.
        QImage red(32, 18, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        // Replaces the catalogue's cover by the red picture, so that the bytes served, the MD5 and
        // the expected cache content all come from m_png.
        QFile served(QString::fromStdString(m_catalogue.folder()) + "/pictures/" + TestCatalogue::kCover);
        ASSERT_TRUE(served.open(QIODevice::WriteOnly | QIODevice::Truncate));
        served.write(m_png);
        served.close();
        ASSERT_NE(m_server.start(), 0);
        m_cover.category = tree::ItemData::kFile;
        m_cover.file_type = tree::ItemData::kCoverPicture;
        m_cover.upload_key = TestCatalogue::kCover;
        m_cover.download_url = QString::fromStdString(m_server.baseUrl()) + "pictures/" + TestCatalogue::kCover;
        // The MD5 has to be set before the path, which is made from it and the upload key.
        m_cover.src_md5 = QCryptographicHash::hash(m_png, QCryptographicHash::Md5).toHex();
        m_cover.path = LibraryPath::picture(LibraryPath::picture_folder(), m_cover.src_md5, m_cover.upload_key);
        ASSERT_FALSE(m_cover.path.isEmpty());
        QDir().mkpath(LibraryPath::picture_folder());
        QFile::remove(m_cover.path);
    }

    void TearDown() override
    {
        m_server.stop();
        LibraryTest::TearDown();
    }

    // grab() paints the widget into a pixmap without a window, and (48, 27) is the middle of 96 by
    // 54.
    static QColor centre(ImageWidget& widget)
    {
        widget.resize(96, 54);
        return widget.grab().toImage().pixelColor(48, 27);
    }

    static QColor defaultCentre()
    {
        ImageWidget none;
        none.set_item(nullptr);
        return centre(none);
    }

    void writeCover(const QByteArray& bytes, const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray coverBytes() const
    {
        QFile file(m_cover.path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are made in the order declared: the catalogue must come before the server, whose
    // initializer loads it.
    TestCatalogue m_catalogue;
    PlatformServer m_server{m_catalogue.load()};
    QByteArray m_png;
    tree::ItemData m_cover;
};

} // namespace

TEST_F(CoverPicture, ACachedPictureWithItsMd5IsShownWithoutARequest)
{
    writeCover(m_png, m_cover.path);
    ImageWidget widget;
    widget.set_item(&m_cover);
    QTRY_COMPARE(centre(widget), QColor(Qt::red));
    EXPECT_EQ(m_server.requests("pictures"), 0);
    // Makes sure the checks for red mean something: were the default picture red in the middle
    // too, they would pass with no cover loaded.
    EXPECT_NE(defaultCentre(), QColor(Qt::red));
}

TEST_F(CoverPicture, AWrongCachedPictureIsFetchedAgainAndShown)
{
    writeCover("stale bytes", m_cover.path);
    ImageWidget widget;
    widget.set_item(&m_cover);
    QTRY_COMPARE(centre(widget), QColor(Qt::red));
    // One request in all: the stale copy costs a single fetch, and the bytes fetched take its
    // place at the same path.
    EXPECT_EQ(m_server.requests("pictures"), 1);
    EXPECT_EQ(coverBytes(), m_png);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}

// The platform ignores the query, so a server of the test's own shows what was asked.
TEST_F(CoverPicture, TheCoverIsAskedForWithItsMd5AsTheVersion)
{
    FaultServer server(m_png.toStdString());
    m_cover.download_url = QString::fromStdString(server.url());
    writeCover("stale bytes", m_cover.path);
    ImageWidget widget;
    widget.set_item(&m_cover);
    QTRY_COMPARE(centre(widget), QColor(Qt::red));
    EXPECT_EQ(server.queries(), std::vector<std::string>{"v=" + m_cover.src_md5.toStdString()});
}

TEST_F(CoverPicture, AServerErrorLeavesTheDefaultPicture)
{
    RouteFault fault;
    fault.kind = RouteFault::Kind::Status;
    fault.status = 500;
    m_server.setFault("pictures", fault);
    ImageWidget widget;
    widget.set_item(&m_cover);
    // The message box marks the end of the failed fetch. Without waiting for it the default
    // picture would be seen merely because no answer had come yet.
    QTRY_VERIFY(!m_boxes.isEmpty());
    EXPECT_EQ(m_server.requests("pictures"), 1);
    EXPECT_EQ(centre(widget), defaultCentre());
    EXPECT_FALSE(QFileInfo::exists(m_cover.path));
}

namespace {

// Runs `before` once, just before the first queued call reaches `watched`.
class BeforeFirstQueuedCall : public QObject
{
public:
    BeforeFirstQueuedCall(QObject& watched, std::function<void()> before)
        : m_before(std::move(before))
    {
        watched.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // A queued signal or invocation reaches its receiver as a MetaCall event. m_before is
        // emptied before it runs, so queued calls delivered meanwhile do not start it again.
        if (event->type() == QEvent::MetaCall && m_before)
            std::exchange(m_before, {})();
        // False lets the event go on, so the watched object still gets the call after m_before has
        // run.
        return false;
    }

private:
    std::function<void()> m_before;
};

} // namespace

// The check of a picture asked for earlier answers after the cover was asked for: it neither
// deletes the cover's good copy nor fetches it. Fetches fail here, so a deleted copy stays gone.
TEST_F(CoverPicture, ALateCheckOfAnEarlierPictureLeavesTheCurrentOneAlone)
{
    tree::ItemData earlier = m_cover;
    // Thirty-two letters have the form of an MD5 in hex, but the bytes written below do not hash
    // to it, so the earlier picture's check finds a wrong file.
    earlier.src_md5 = QString(32, 'a');
    earlier.path = LibraryPath::picture(LibraryPath::picture_folder(), earlier.src_md5, earlier.upload_key);
    writeCover("not the earlier picture", earlier.path);
    writeCover(m_png, m_cover.path);
    RouteFault fault;
    fault.kind = RouteFault::Kind::Status;
    fault.status = 500;
    m_server.setFault("pictures", fault);

    CachedPicture picture;
    QSignalSpy ready(&picture, &CachedPicture::sg_ready);
    // The earlier check's answer is the first call that reaches the picture.
    const BeforeFirstQueuedCall late(picture, [&] { picture.request(&m_cover); });
    ASSERT_TRUE(picture.request(&earlier));
    ASSERT_TRUE(ready.wait());
    EXPECT_EQ(ready.at(0).at(0).value<quintptr>(), reinterpret_cast<quintptr>(&m_cover));
    EXPECT_EQ(coverBytes(), m_png);
    EXPECT_EQ(m_server.requests("pictures"), 0);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}

// A path the cache would not have given, or none: nothing is read, deleted or fetched.
TEST_F(CoverPicture, ACoverOutsideTheCacheOrWithoutAPathShowsTheDefaultAndFetchesNothing)
{
    // The file has the cover's MD5 as its name and wrong bytes. It must still be there at the end,
    // since a file outside the cache is not the cache's to delete.
    const QString outside = TestEnvironment::root() + "/elsewhere/" + m_cover.src_md5 + ".png";
    writeCover("not the picture", outside);
    for (const QString& path : {outside, QString()}) {
        m_cover.path = path;
        ImageWidget widget;
        widget.set_item(&m_cover);
        EXPECT_FALSE(widget.load_picture());
        EXPECT_EQ(centre(widget), defaultCentre());
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(m_server.requests("pictures"), 0);
}
