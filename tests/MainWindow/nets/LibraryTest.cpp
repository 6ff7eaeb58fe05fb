#include "LibraryTest.h"

#include "Config.h"
#include "GData.h"
#include "LoopbackPlatform.h"
#include "MainWindow.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "TestEnvironment.h"
#include "UserData.h"

#include <QDir>
#include <QTest>

#include <cstdlib>

void LibraryTest::SetUpTestSuite()
{
    if (g_mgr)
        return;
    // The settings page makes its default download folder in the home folder.
    QDir().mkpath(TestEnvironment::root() + "/home");
    setenv("HOME", (TestEnvironment::root() + "/home").toLocal8Bit().constData(), 1);
    g_mgr = new share::Mgr("ZrPlayer");
    QDir().mkpath(downloadDir());
    g_mgr->config->setValue("cfg_local_dir", downloadDir());
    g_gdata = new GData;
    g_gdata->set_main_window(new MainWindow(nullptr));
    // The settings page reads its folder a moment after it is built.
    ASSERT_TRUE(QTest::qWaitFor([] { return g_gdata->download_dir() == downloadDir(); }, 5000));
}

void LibraryTest::SetUpTestSuiteOn(const LoopbackPlatform& platform)
{
    SetUpTestSuiteOn(platform.address());
}

void LibraryTest::SetUpTestSuiteOn(const QString& address)
{
    LoopbackPlatform::writeEdition(address);
    SetUpTestSuite();
    LoopbackPlatform::removeEdition();
}

void LibraryTest::SetUp()
{
    zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
        m_boxes.append(call);
        return 0;
    });
}

void LibraryTest::TearDown()
{
    zr::MessageBox::setHook({});
}

QString LibraryTest::downloadDir()
{
    return TestEnvironment::root() + "/downloads";
}

QStringList LibraryTest::boxTexts() const
{
    QStringList texts;
    for (const zr::MessageBox::Call& box : m_boxes)
        texts << box.text;
    return texts;
}

StudentData* LibraryTest::logInWithLibrary(const QString& user, const QString& password)
{
    auto* login = NetMgr::instance()->create<StudentLogin>();
    login->start(user, password);
    EXPECT_TRUE(login->wait_answer(20000));
    StudentData* student = g_gdata->userData->find_student(user);
    EXPECT_NE(student, nullptr) << boxTexts().join('|').toStdString();
    if (!student)
        return nullptr;
    const bool library = QTest::qWaitFor([&] { return !student->items.isEmpty(); }, 20000);
    EXPECT_TRUE(library) << "the library of " << user.toStdString() << " never came";
    return library ? student : nullptr;
}
