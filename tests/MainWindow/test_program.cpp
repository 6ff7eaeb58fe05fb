// The built program started for real in an X server (the test runs under xvfb-run).
#include "ProgramRecorder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kProgram = ZR_PROGRAM_PATH;

QStringList xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList programWindows()
{
    return xdotool({"search", "--onlyvisible", "--class", "ZrPlayer"});
}

bool waitForWindows(int count, int timeoutMs = 10000)
{
    return QTest::qWaitFor([count] { return programWindows().size() == count; }, timeoutMs);
}

QRect geometryOf(const QString& window)
{
    QProcess tool;
    tool.start("xdotool", {"getwindowgeometry", "--shell", window});
    tool.waitForFinished(5000);
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
        const QStringList pair = line.split('=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

QImage screenshot(const QString& path)
{
    QProcess::execute("import", {"-window", "root", path});
    return QImage(path);
}

// Blue dominates the title strip's colour.
bool looksLikeTheTitleStrip(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 120 && qGreen(pixel) > 110 && qGreen(pixel) < 200;
}

// Each test runs the program on a data folder of its own.
class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dataHome = TestEnvironment::root() + "/"
                     + testing::UnitTest::GetInstance()->current_test_info()->name() + "/data";
        QDir().mkpath(m_dataHome + "/ZrPlayer");
    }

    void TearDown() override
    {
        for (QProcess* process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    QProcess* start(const QStringList& arguments, const QString& program = kProgram)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_DATA_HOME", m_dataHome);
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        m_processes.append(process);
        return process;
    }

    static bool endsWithCode(QProcess* process, int code, int timeoutMs)
    {
        return process->waitForFinished(timeoutMs) && process->exitStatus() == QProcess::NormalExit
               && process->exitCode() == code;
    }

    QString updateCfg() const { return m_dataHome + "/ZrPlayer/update.cfg"; }

    QString m_dataHome;
    QList<QProcess*> m_processes;
};

} // namespace

TEST_F(Program, ShowsOneFramedWindowAndASecondStartHandsOverItsMessage)
{
    QProcess* first = start({});
    ASSERT_TRUE(waitForWindows(1)) << "windows: " << programWindows().join(' ').toStdString();

    QProcess* second = start({"", "second start"});
    EXPECT_TRUE(endsWithCode(second, 0, 1000));
    QTest::qWait(300);
    EXPECT_EQ(programWindows().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(Program, ShowsTheThemedMainWindowInItsFrame)
{
    start({});
    ASSERT_TRUE(waitForWindows(1));
    const QRect frame = geometryOf(programWindows().first());
    EXPECT_EQ(frame.size(), QSize(1020, 600));
    QTest::qWait(500);
    const QImage shot = screenshot(TestEnvironment::root() + "/main-window.png");
    ASSERT_FALSE(shot.isNull());
    const QRgb strip = shot.pixel(frame.left() + 200, frame.top() + 5 + 18);
    EXPECT_TRUE(looksLikeTheTitleStrip(strip)) << std::hex << strip;
    const QRgb video = shot.pixel(frame.left() + 300, frame.top() + 200);
    EXPECT_LT(qGray(video), 60) << std::hex << video;
}

TEST_F(Program, CloseButtonEndsTheProgramWithZero)
{
    QProcess* program = start({});
    ASSERT_TRUE(waitForWindows(1));
    const QRect frame = geometryOf(programWindows().first());
    QTest::qWait(300);
    // The close button is the right-most one of the strip, inside the 5-pixel shadow.
    const QPoint close(frame.right() - 5 - 11 - 12, frame.top() + 5 + 18);
    xdotool({"mousemove", QString::number(close.x()), QString::number(close.y())});
    xdotool({"click", "1"});
    EXPECT_TRUE(endsWithCode(program, 0, 5000));
}

TEST_F(Program, ClosingTheLastWindowReturnsFromMainWithZero)
{
    QProcess* program = start({});
    ASSERT_TRUE(waitForWindows(1));
    QTest::qWait(300);
    QProcess::execute("python3", {ZR_CLOSE_WINDOW_SCRIPT, programWindows().first()});
    EXPECT_TRUE(endsWithCode(program, 0, 5000)) << program->readAllStandardError().toStdString();
}

TEST_F(Program, PendingUpdateStartsTheHandOffProgramBeforeAnyWindow)
{
    const ProgramRecorder recorder(TestEnvironment::root() + "/program-handoff");
    QFile(updateCfg()).open(QIODevice::WriteOnly);

    QProcess* program = start({recorder.path()});
    EXPECT_TRUE(endsWithCode(program, 0, 10000));
    EXPECT_EQ(recorder.arguments(), QStringList({updateCfg(), "0"}));
    EXPECT_TRUE(programWindows().isEmpty());
    EXPECT_FALSE(QDir(m_dataHome + "/ZrPlayer/log").exists());
}

TEST_F(Program, BadEditionBesideTheProgramShowsTheErrorBoxAndExitsZero)
{
    const QString folder = TestEnvironment::root() + "/program-copy";
    QDir().mkpath(folder);
    QFile::copy(kProgram, folder + "/ZrPlayer");
    QFile edition(folder + "/orvel.xml");
    edition.open(QIODevice::WriteOnly);
    edition.write("<orvel><appname></appname></orvel>");
    edition.close();

    QProcess* program = start({}, folder + "/ZrPlayer");
    QStringList box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(box = xdotool({"search", "--onlyvisible", "--name", "错误"})).isEmpty(); }, 10000))
        << program->readAllStandardError().toStdString();
    EXPECT_EQ(programWindows(), box);

    xdotool({"windowfocus", "--sync", box.first()});
    xdotool({"key", "Return"});
    EXPECT_TRUE(endsWithCode(program, 0, 5000));
}
