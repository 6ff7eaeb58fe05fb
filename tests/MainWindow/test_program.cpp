// The built program started for real, in an X server of the test's own.
#include "ProgramRecorder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QString kProgram = ZR_PROGRAM_PATH;

// Runs the tool to its end, for at most five seconds, and returns its standard output line by
// line. No error is reported: a tool that fails or finds nothing gives an empty list, and callers
// judge by that.
QStringList xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(5000);
    // The output ends in a line break, so without SkipEmptyParts a single window id would count as
    // two entries.
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList programWindows()
{
    return xdotool({"search", "--onlyvisible", "--class", "ZrPlayer"});
}

// Polls until the count is exact, so a lasting second window makes a wait for one fail, and a
// count of 0 waits for windows to go.
bool waitForWindows(int count, int timeoutMs = 10000)
{
    return QTest::qWaitFor([count] { return programWindows().size() == count; }, timeoutMs);
}

// Reads the KEY=value lines that --shell prints: WIDTH=1020 becomes values["WIDTH"] = 1020. A key
// that is absent reads as 0, so a window that is gone gives an empty rectangle.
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

// Takes the whole root window, so a pixel's place in the image is its place on the screen and
// window geometry can index it directly.
QImage screenshot(const QString& path)
{
    QProcess::execute("import", {"-window", "root", path});
    return QImage(path);
}

// Blue dominates the title strip's colour, and the start page's open button's.
bool looksLikeTheTitleStrip(QRgb pixel)
{
    // For example #399bff, with red 57, green 155 and blue 255, passes. White fails on red and
    // black on blue.
    return qBlue(pixel) > 200 && qRed(pixel) < 120 && qGreen(pixel) > 110 && qGreen(pixel) < 200;
}

// The first screenshot that shows what the test waits for; a null image when none does.
QImage screenshotShowing(const std::function<bool(const QImage&)>& shows)
{
    QImage shot;
    const QString path = TestEnvironment::root() + "/screen.png";
    const bool shown = QTest::qWaitFor(
        [&] {
            shot = screenshot(path);
            // The null test comes first because shows() reads pixels, which a failed screenshot
            // does not have.
            return !shot.isNull() && shows(shot);
        },
        10000);
    return shown ? shot : QImage();
}

// Once the program has painted the frame's title strip, whose top edge lies `margin` pixels
// inside the window.
QImage paintedFrame(const QRect& frame, int margin)
{
    // The strip is 36 pixels high, so 18 down is its middle. With a margin of 5 the point lies 205
    // to the right and 23 down from the window's corner.
    return screenshotShowing([&](const QImage& shot) {
        return looksLikeTheTitleStrip(shot.pixel(frame.left() + margin + 200, frame.top() + margin + 18));
    });
}

// The blue open button on the start page, in the left part of the video area; empty when the
// page does not show it.
QRect openButton(const QImage& shot, const QRect& frame)
{
    // Grows from an empty rectangle to the box around the matching pixels. The scan starts 60
    // pixels down because the title strip has the same blue and would be taken in. In a frame 1020
    // wide it ends 612 pixels from the left edge.
    QRect found;
    for (int y = frame.top() + 60; y < frame.bottom() - 100; ++y) {
        for (int x = frame.left() + 10; x < frame.left() + frame.width() * 3 / 5; ++x) {
            if (looksLikeTheTitleStrip(shot.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// A file that is not there yet reads as empty text, so a caller can poll for its content.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Moves the pointer first, since the click goes to where the pointer stands. The delay of 80 ms
// keeps a count of 2 close enough together to be a double click.
void click(const QPoint& at, int count = 1)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    xdotool({"click", "--repeat", QString::number(count), "--delay", "80", "1"});
}

// Owns the selection by which an X11 compositing manager announces itself, as one would.
class CompositorStandIn
{
public:
    CompositorStandIn()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // Steps to the screen that xcb_connect() chose. Screen 0 is the iterator's first, so it
        // needs no step.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t owner = xcb_generate_id(m_connection);
        // The window exists to be the owner and is not mapped. An input-only window must have
        // depth 0 and border width 0.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, name.size(), name.constData()), nullptr);
        xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        // The claim itself has no reply, so the owner is read back. The server handles one
        // connection's requests in order, which puts this answer after the claim.
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_owns = reply && reply->owner == owner;
        std::free(reply);
        std::free(atom);
    }
    // Disconnecting destroys the owner window and with it the claim, so the object must outlive
    // the program that is to see a compositing manager.
    ~CompositorStandIn() { xcb_disconnect(m_connection); }
    CompositorStandIn(const CompositorStandIn&) = delete;
    CompositorStandIn& operator=(const CompositorStandIn&) = delete;

    bool owns() const { return m_owns; }

private:
    xcb_connection_t* m_connection;
    bool m_owns = false;
};

// Each test runs the program on a data folder of its own.
class Program : public testing::Test
{
protected:
    // The folder is named after the running test and exists before the program does, so a test can
    // place files such as update.cfg in it.
    void SetUp() override
    {
        m_dataHome = TestEnvironment::root() + "/"
                     + testing::UnitTest::GetInstance()->current_test_info()->name() + "/data";
        QDir().mkpath(m_dataHome + "/ZrPlayer");
    }

    // Runs after a failed ASSERT too, so no program is left whose window the next test would
    // count.
    void TearDown() override
    {
        for (QProcess* process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    // Returns without waiting for the program to come up. The fixture owns the process until
    // TearDown(). The environment must be set before start(), and the xcb platform gives windows
    // that xdotool can find.
    QProcess* start(const QStringList& arguments, const QString& program = kProgram)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_DATA_HOME", m_dataHome);
        environment.insert("ZR_AUDIO_DEVICE", "null");
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        m_processes.append(process);
        return process;
    }

    // A crash fails whatever the code. waitForFinished() is also false for a process whose end was
    // already noticed, so ask once, before the event loop runs again.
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
    EXPECT_EQ(programWindows().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(Program, ShowsTheThemedMainWindowInItsFrame)
{
    start({});
    ASSERT_TRUE(waitForWindows(1));
    const QRect frame = geometryOf(programWindows().first());
    EXPECT_EQ(frame.size(), QSize(1020, 600));
    // The video view takes its place beside the list panel just after start.
    QRgb strip = 0;
    QRgb video = 0;
    // strip and video live outside the lambda so that a failure can print the last colours seen.
    const QImage shot = screenshotShowing([&](const QImage& screen) {
        strip = screen.pixel(frame.left() + 200, frame.top() + 18);
        video = screen.pixel(frame.left() + 300, frame.top() + 200);
        return looksLikeTheTitleStrip(strip) && qGray(video) < 60;
    });
    EXPECT_FALSE(shot.isNull()) << std::hex << "strip " << strip << ", video " << video;
}

// Where nothing composites, a shadow's transparent pixels show black, so a frame has no shadow
// margin there; where a compositing manager runs, the strip starts inside the margin.
TEST_F(Program, FramesHaveAShadowMarginOnlyWhereTheDesktopComposites)
{
    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "compositing manager" : "no compositing manager");
        std::unique_ptr<CompositorStandIn> standIn;
        if (compositor) {
            // Must own the selection before the program starts, and is released at the end of the
            // round, after the program's windows are gone.
            standIn = std::make_unique<CompositorStandIn>();
            ASSERT_TRUE(standIn->owns());
        }
        QProcess* program = start({});
        ASSERT_TRUE(waitForWindows(1));
        const QRect frame = geometryOf(programWindows().first());
        const int margin = compositor ? 5 : 0;
        const QImage shot = paintedFrame(frame, margin);
        ASSERT_FALSE(shot.isNull());
        // Three points one pixel inside the left, right and top edges. Without a margin they lie
        // on the strip; with a margin of 5 they lie in the shadow.
        for (const QPoint& edge : {QPoint(frame.left() + 1, frame.top() + 18), QPoint(frame.right() - 1, frame.top() + 18),
                                   QPoint(frame.left() + 200, frame.top() + 1)}) {
            const QRgb pixel = shot.pixel(edge);
            EXPECT_EQ(looksLikeTheTitleStrip(pixel), !compositor)
                << edge.x() - frame.left() << "," << edge.y() - frame.top() << " " << std::hex << pixel;
        }
        // Without this the next round would find the old window at once, and its start would meet
        // a running program.
        program->kill();
        program->waitForFinished(5000);
        ASSERT_TRUE(waitForWindows(0));
    }
}

// The add-account form opened from the start page takes what the user types at once.
TEST_F(Program, TheAddAccountFormTakesTheKeysAtOnce)
{
    start({});
    ASSERT_TRUE(waitForWindows(1));
    const QRect frame = geometryOf(programWindows().first());
    const QImage shot = screenshotShowing([&](const QImage& screen) { return openButton(screen, frame).width() > 50; });
    ASSERT_FALSE(shot.isNull());
    click(openButton(shot, frame).center());

    QStringList form;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(form = xdotool({"search", "--onlyvisible", "--name", "添加授权账号"})).isEmpty(); }, 10000));
    // Equal lists mean that exactly one form shows and that it holds the focus without a click.
    EXPECT_EQ(xdotool({"getwindowfocus"}), form);
    xdotool({"type", "--delay", "20", "demo01"});
    xdotool({"key", "Tab"});
    xdotool({"type", "--delay", "20", "MqDemo#01"});
    xdotool({"key", "Tab", "space"});

    // Empty fields would keep the form and show a box; typed ones log the account in.
    EXPECT_TRUE(QTest::qWaitFor([] { return xdotool({"search", "--onlyvisible", "--name", "添加授权账号"}).isEmpty(); }, 10000));
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "提示"}).isEmpty());
    // The account's settings lie in a MqPlayer folder, not in the ZrPlayer one that SetUp() makes.
    const QString settings = m_dataHome + "/MqPlayer/MqPlayer.ini";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileText(settings).contains("student_current_item=demo01"); }, 10000));
}

// Maximised by a double click on the strip, full screen by a double click on the video, back by
// Esc: the frame is maximised again and the list panel stays folded away.
TEST_F(Program, EscFromFullScreenComesBackMaximisedWithTheListFolded)
{
    start({});
    ASSERT_TRUE(waitForWindows(1));
    const QString window = programWindows().first();
    const QRect normal = geometryOf(window);
    ASSERT_FALSE(paintedFrame(normal, 0).isNull());
    click({normal.left() + 200, normal.top() + 18}, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return geometryOf(window) == QRect(0, 0, 1920, 1080); }, 5000));
    const QRect maximised(0, 0, 1920, 1080);
    QImage shot = paintedFrame(maximised, 0);
    ASSERT_FALSE(shot.isNull());
    // At (1819, 400). The same point is read light here and dark at the end, so the last check
    // cannot pass merely because the point misses the panel.
    const QPoint list(maximised.right() - 100, maximised.top() + 400);
    ASSERT_GT(qGray(shot.pixel(list)), 200) << "the list panel shows";

    const QString path = TestEnvironment::root() + "/full-screen.png";
    click({maximised.left() + 100, maximised.bottom() - 200}, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !looksLikeTheTitleStrip(screenshot(path).pixel(200, 18)); }, 5000))
        << "full screen shows no strip";

    xdotool({"key", "Escape"});
    shot = screenshotShowing([&](const QImage& screen) { return looksLikeTheTitleStrip(screen.pixel(200, 18)); });
    ASSERT_FALSE(shot.isNull()) << "the strip shows again";
    EXPECT_LT(qGray(shot.pixel(list)), 60) << "the video, not the list panel";
    EXPECT_EQ(geometryOf(window), maximised);
}

TEST_F(Program, CloseButtonEndsTheProgramWithZero)
{
    QProcess* program = start({});
    ASSERT_TRUE(waitForWindows(1));
    const QRect frame = geometryOf(programWindows().first());
    // Waits for the painted strip, so that the buttons are there to be hit. The click below lands
    // 22 pixels in from the right edge, the middle of a button 24 wide behind an 11 pixel margin.
    ASSERT_FALSE(paintedFrame(frame, 0).isNull());
    // The close button is the right-most one of the strip.
    click({frame.right() - 22, frame.top() + 18});
    EXPECT_TRUE(endsWithCode(program, 0, 5000));
}

TEST_F(Program, ClosingTheLastWindowReturnsFromMainWithZero)
{
    QProcess* program = start({});
    ASSERT_TRUE(waitForWindows(1));
    ASSERT_FALSE(paintedFrame(geometryOf(programWindows().first()), 0).isNull());
    QProcess::execute("python3", {ZR_CLOSE_WINDOW_SCRIPT, programWindows().first()});
    EXPECT_TRUE(endsWithCode(program, 0, 5000)) << program->readAllStandardError().toStdString();
}

TEST_F(Program, PendingUpdateStartsTheHandOffProgramBeforeAnyWindow)
{
    const ProgramRecorder recorder(TestEnvironment::root() + "/program-handoff");
    // The temporary closes at the end of the statement and leaves an empty file, whose presence is
    // enough to mark an update as pending.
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
    // A copy in a folder of its own keeps the edition file away from the built program.
    // QFile::copy() carries the permissions over, so the copy can run.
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
    // The box is the only window: no main window was opened.
    EXPECT_EQ(programWindows(), box);

    // Keys go to the focused window, so Return waits until the box has the focus.
    xdotool({"windowfocus", "--sync", box.first()});
    xdotool({"key", "Return"});
    EXPECT_TRUE(endsWithCode(program, 0, 5000));
}
