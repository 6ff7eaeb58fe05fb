#include "MacTools.h"
#include "TestEnvironment.h"
#include "WinTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// A screen saver on the test's own session bus that counts what it is asked.
class FakeScreenSaver final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";

    bool registerOn(QDBusConnection bus)
    {
        m_bus = bus;
        return bus.registerObject("/org/freedesktop/ScreenSaver", this, QDBusConnection::ExportAllSlots)
               && bus.registerService(kService);
    }
    ~FakeScreenSaver() override
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject("/org/freedesktop/ScreenSaver");
    }

    int inhibits = 0;
    int uninhibits = 0;
    QString application;

public slots:
    uint Inhibit(const QString& applicationName, const QString& /*reason*/)
    {
        application = applicationName;
        return uint(++inhibits);
    }
    void UnInhibit(uint /*cookie*/) { ++uninhibits; }

private:
    QDBusConnection m_bus{QString()};
};

// A screen saver that takes the call and never answers, as a desktop service that hangs does.
class SilentScreenSaver final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // On a connection of its own, as another program on the bus.
    bool registerOnSessionBus()
    {
        return m_bus.registerObject("/org/freedesktop/ScreenSaver", this, QDBusConnection::ExportAllSlots)
               && m_bus.registerService(FakeScreenSaver::kService);
    }

    int calls = 0;

public slots:
    uint Inhibit(const QString& /*applicationName*/, const QString& /*reason*/)
    {
        setDelayedReply(true);
        ++calls;
        return 0;
    }

private:
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "silent-screen-saver");
};

// The keep-awake tick runs on the GUI thread, which a service slow to answer must not hold.
TEST(KeepAwakeDeathTest, AServiceThatNeverAnswersDoesNotHoldTheTick)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SilentScreenSaver screenSaver;
            if (!screenSaver.registerOnSessionBus())
                std::exit(2);
            QElapsedTimer tick;
            tick.start();
            WinTools::instance()->keep_awake();
            const qint64 tookMs = tick.elapsed();
            const bool asked = QTest::qWaitFor([&] { return screenSaver.calls == 1; }, 10000);
            std::fprintf(stderr, "the tick took %lld ms, the screen saver was %sasked", tookMs, asked ? "" : "not ");
            std::exit(tookMs < 1000 && asked ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The death test re-runs this program, so its WinTools is a fresh one.
TEST(KeepAwakeDeathTest, WithoutAnyServiceCallsAreQuietAndEndNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WinTools::instance()->keep_awake();
            WinTools::instance()->keep_awake();
            // Quiet also when the refusals come, which they have once the tool holds no call.
            std::exit(QTest::qWaitFor([] { return WinTools::instance()->findChildren<QObject*>().isEmpty(); }, 10000)
                          ? 0
                          : 3);
        },
        testing::ExitedWithCode(0), testing::IsEmpty());
}

TEST(KeepAwake, TakesTheScreenSaverInhibitOnceAndHoldsIt)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus: " << bus.lastError().message().toStdString();
    FakeScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.registerOn(bus)) << bus.lastError().message().toStdString();

    WinTools* tools = WinTools::instance();
    for (int tick = 0; tick < 3; ++tick)
        tools->keep_awake();

    EXPECT_EQ(WinTools::instance(), tools);
    EXPECT_EQ(screenSaver.inhibits, 1);
    EXPECT_EQ(screenSaver.uninhibits, 0);
    EXPECT_EQ(screenSaver.application, QCoreApplication::applicationName());
}

// A caffeinate of our own on PATH that logs its process id and arguments, then waits.
class FakeCaffeinate
{
public:
    FakeCaffeinate()
        : m_oldPath(qgetenv("PATH"))
    {
        QDir().mkpath(folder());
        QFile script(folder() + "/caffeinate");
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write("#!/bin/sh\necho \"$$ $*\" >> \"$(dirname \"$0\")/log\"\nexec sleep 30\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", folder().toLocal8Bit() + ":" + m_oldPath);
    }
    ~FakeCaffeinate() { qputenv("PATH", m_oldPath); }

    // The log lines once there are `count` of them; fewer when the wait ran out.
    QStringList runs(int count) const
    {
        QStringList lines;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                QFile log(folder() + "/log");
                if (!log.open(QIODevice::ReadOnly))
                    return false;
                lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
                return lines.size() >= count;
            },
            5000));
        return lines;
    }

    static pid_t pid(const QString& run) { return pid_t(run.section(' ', 0, 0).toInt()); }
    static bool alive(pid_t process) { return ::kill(process, 0) == 0; }

private:
    static QString folder() { return TestEnvironment::root() + "/caffeinate"; }

    QByteArray m_oldPath;
};

TEST(MacTools, EachCallEndsThePreviousAssertionBeforeStartingTheNext)
{
    FakeCaffeinate caffeinate;
    MacTools tools;

    tools.keep_awake();
    ASSERT_EQ(caffeinate.runs(1).size(), 1);
    tools.keep_awake();
    const QStringList runs = caffeinate.runs(2);
    ASSERT_EQ(runs.size(), 2);

    EXPECT_EQ(runs[0].section(' ', 1), "-u -t 60");
    EXPECT_EQ(runs[1].section(' ', 1), "-u -t 60");
    EXPECT_FALSE(FakeCaffeinate::alive(FakeCaffeinate::pid(runs[0])));
    EXPECT_TRUE(FakeCaffeinate::alive(FakeCaffeinate::pid(runs[1])));
    ::kill(FakeCaffeinate::pid(runs[1]), SIGTERM);
}

} // namespace

#include "test_KeepAwake.moc"
