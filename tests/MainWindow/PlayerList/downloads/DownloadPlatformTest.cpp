/*
 * Sets up one catalogue and one loopback platform for the whole suite, and logs the learner in
 * when the first test starts. Later tests find the student in the global user data and skip the
 * login, so they share its state and whatever lies in the download folder. The helpers map upload
 * keys to local paths and rows, and let a test start from an empty folder.
 */
#include "DownloadPlatformTest.h"

#include "CourseData.h"
#include "GData.h"
#include "HVTree.h"
#include "ItemData.h"
#include "PartTransfer.h"
#include "PlayItemWidget.h"
#include "StudentData.h"
#include "UserData.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdlib>

void DownloadPlatformTest::SetUpTestSuite()
{
    setenv("ZR_AUDIO_DEVICE", "null", 1);
    // The platform is given the path of the catalogue document, so the catalogue has to exist
    // first.
    s_catalogue = std::make_unique<DownloadCatalogue>();
    s_platform = std::make_unique<LoopbackPlatform>(ZR_PLATFORM_SERVER, s_catalogue->path());
    ASSERT_FALSE(s_platform->address().isEmpty());
    SetUpTestSuiteOn(*s_platform);
}

void DownloadPlatformTest::TearDownTestSuite()
{
    // Reverse order of the setup: the catalogue's destructor deletes the folder that the platform
    // serves.
    s_platform.reset();
    s_catalogue.reset();
}

void DownloadPlatformTest::SetUp()
{
    LibraryTest::SetUp();
    if (g_gdata->userData->find_student(DownloadCatalogue::kUser))
        return;
    ASSERT_NE(logInWithLibrary(DownloadCatalogue::kUser, DownloadCatalogue::kPassword), nullptr);
    ASSERT_NE(course(), nullptr);
}

CourseData* DownloadPlatformTest::course() const
{
    StudentData* student = g_gdata->userData->find_student(DownloadCatalogue::kUser);
    return student ? student->course_data(DownloadCatalogue::kCourse) : nullptr;
}

PlayItemWidget* DownloadPlatformTest::row(const HVTree& lessons, const QString& key)
{
    for (int index = 0; index < lessons.topLevelItemCount(); ++index) {
        auto* widget = qobject_cast<PlayItemWidget*>(lessons.itemWidget(lessons.topLevelItem(index), 0));
        // Compares local paths, and looks at top-level rows only; a lesson inside a folder would
        // give null.
        if (widget && widget->path() == lessonPath(key))
            return widget;
    }
    return nullptr;
}

QString DownloadPlatformTest::lessonPath(const QString& key)
{
    return downloadDir() + "/" + QString::number(DownloadCatalogue::kAccountId) + "/" + key;
}

void DownloadPlatformTest::clearDownloads()
{
    QDir(downloadDir() + "/" + QString::number(DownloadCatalogue::kAccountId)).removeRecursively();
    // "dl/x" is just a name whose parent is wanted: the dl folder is made again, no file x.
    QDir().mkpath(QFileInfo(lessonPath("dl/x")).path());
}

bool DownloadPlatformTest::allEnded(int limitMs)
{
    const QStringList keys = {"dl/big.bin", "dl/clip.mp4", "dl/a.bin", "dl/b.bin", "dl/c.bin", "dl/gone.bin"};
    // qWaitFor keeps the event loop turning, so transfers can report their end; false means the
    // limit passed first.
    return QTest::qWaitFor([&] {
        return std::none_of(keys.begin(), keys.end(), [](const QString& key) { return PartTransfer::running(lessonPath(key)); });
    }, limitMs);
}
