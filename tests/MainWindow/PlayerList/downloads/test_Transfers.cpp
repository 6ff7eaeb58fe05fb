// Downloads against a loopback server that answers as good and bad servers do: resumes, ranges
// that are ignored or unsatisfiable, cut connections, a full disk and a killed process.
#include "DownLoadImg.h"
#include "DownloadCatalogue.h"
#include "FaultServer.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "AppExit.h"
#include "MessageBox.h"
#include "PartTransfer.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <random>

namespace {

// The tests run downloads against a loopback server with a known body, then compare the signals,
// message boxes, requested ranges and bytes on disk with what is expected. Arriving bytes gather
// in a file named like the target plus ".part", and the next request continues from its length.
// Tests that need a process to be killed, to hit a file size limit or to leave through its exit
// start this program again, filtered to TransferChild. The child takes its orders from the
// environment variables below and answers on standard output, so the names and the printed words
// must match on both sides.
constexpr const char* kChildUrl = "ZR_DOWNLOAD_CHILD_URL";
constexpr const char* kChildTarget = "ZR_DOWNLOAD_CHILD_TARGET";
constexpr const char* kChildFileLimit = "ZR_DOWNLOAD_CHILD_FILE_LIMIT";
constexpr const char* kChildExits = "ZR_DOWNLOAD_CHILD_EXITS";


// A file that cannot be opened reads as empty, so the resume test also checks whether the part
// file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Threads of this process with the download threads' name.
int downloadThreads()
{
    int found = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel ends the name in comm with a newline, hence the trimming. A thread that ends
        // after the listing reads as empty and is not counted.
        if (readFile("/proc/self/task/" + task + "/comm").trimmed() == "zr-download")
            ++found;
    }
    return found;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing folders, so the parent comes first. An existing file is cut to
    // zero length by the open below.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QString root()
{
    return TestEnvironment::root() + "/transfers";
}

// How often each signal came during one run. The tests expect one of the two to be 1 and the other
// 0.
struct Ended
{
    int finished = 0;
    int failed = 0;
};

// Starts the download and waits until its transfer has ended.
Ended run(HttpDownload& download, const QString& target)
{
    // Both spies are attached before the start, so that an early end is counted too.
    QSignalSpy finished(&download, &HttpDownload::sg_finished);
    QSignalSpy failed(&download, &HttpDownload::sg_failed);
    // A download that is already running must also return true here: the sharing test calls
    // start() before it calls run().
    EXPECT_TRUE(download.start());
    // The wait asks for the transfer of the target, not for a signal, so a transfer that ends
    // without any signal shows up as 0 and 0 instead of a timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PartTransfer::running(target); }, 30000));
    return {int(finished.size()), int(failed.size())};
}

class Transfers : public LibraryTest
{
protected:
    static void SetUpTestSuite() { LibraryTest::SetUpTestSuite(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        // The tests share one target path, so a part file left by one of them would be resumed by
        // the next.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
    }

    // This test program again, running one download of `url` into `target` (TransferChild).
    static QProcess* child(const std::string& url, const QString& target, qint64 fileLimit = 0, bool exits = false)
    {
        // It has no parent object: the caller deletes it.
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildUrl, QString::fromStdString(url));
        environment.insert(kChildTarget, target);
        // Without a limit the variable is left out, and the child reads a missing variable as 0.
        if (fileLimit > 0)
            environment.insert(kChildFileLimit, QString::number(fileLimit));
        if (exits)
            environment.insert(kChildExits, "1");
        process->setProcessEnvironment(environment);
        // The filter keeps the child to its single test. Without it the child would run the whole
        // program, including the tests that start children.
        process->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TransferChild.*"});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Set when the fixture is constructed, before SetUp creates the folder, so it can only be a
    // path at that point.
    const QString m_target = root() + "/lesson.bin";
};

} // namespace

// Run by the tests below in a process of its own.
class TransferChild : public LibraryTest
{
protected:
    static void SetUpTestSuite() { LibraryTest::SetUpTestSuite(); }
};

TEST_F(TransferChild, RunsOneDownload)
{
    const QString url = qEnvironmentVariable(kChildUrl);
    const QString target = qEnvironmentVariable(kChildTarget);
    // The test fails when it is started without the variables that child() sets.
    ASSERT_FALSE(url.isEmpty());
    if (const qint64 limit = qEnvironmentVariable(kChildFileLimit).toLongLong()) {
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write fails with "File too large" instead, the text the parent looks for.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    // Nobody can click in the child, so the hook answers at once and passes the text on to the
    // parent.
    zr::MessageBox::setHook([](const zr::MessageBox::Call& call) {
        printf("box: %s\n", call.text.toUtf8().constData());
        return 0;
    });
    HttpDownload download(url, target, QFileInfo(target).path());
    if (qEnvironmentVariableIsSet(kChildExits)) {
        // Leaves through the program's exit, once bytes arrive, as its close button does.
        zr::AppExit::addHandler([] { printf("download threads at exit: %d\n", downloadThreads()); });
        QSignalSpy progress(&download, &HttpDownload::sg_progress);
        ASSERT_TRUE(download.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last()[0].toInt() > 0; }, 20000));
        // Counting 1 here shows that the threads are found by their name; otherwise the 0 printed
        // at the exit would prove nothing.
        ASSERT_EQ(downloadThreads(), 1);
        fflush(stdout);
        zr::AppExit::exit(0);
    }
    const Ended ended = run(download, target);
    // The full disk test searches the output for this exact wording.
    printf("finished %d failed %d\n", ended.finished, ended.failed);
}

TEST_F(Transfers, ResumeTakesOnlyTheRestFromTheOffsetAndOnlyAWholeFileFinishes)
{
    FaultServer server(knownBytes(3 * 1024 * 1024 + 17, 1).toStdString());
    const QByteArray body = QByteArray::fromStdString(server.body());
    const QByteArray older = "an older lesson of that name";
    // Where the range is ignored, the whole file must replace the 100000 bytes already there, or
    // they would appear twice. A 416 means "complete" only if the part file is as long as the
    // lesson: with 100000 of 3145745 bytes the download fails and the part file goes, so that the
    // next start begins afresh. A wrong range leaves the part file as it was.
    const struct {
        const char* what;
        FaultServer::Mode mode;
        qint64 part;
        bool finishes;
        std::vector<std::string> ranges; // what the server was asked
        qint64 partAfter;                // bytes of the lesson in the part file after it, -1: none
    } cases[] = {
        {"a good server resumes at the offset", FaultServer::Mode::Ranges, 100000, true, {"bytes=100000-"}, -1},
        {"a server that ignores the range sends the whole file", FaultServer::Mode::IgnoreRange, 100000, true,
         {"bytes=100000-"}, -1},
        {"a server that answers another range is refused", FaultServer::Mode::WrongStart, 100000, false,
         {"bytes=100000-"}, 100000},
        {"416 on a part file as long as the lesson", FaultServer::Mode::Unsatisfiable, body.size(), true,
         {"bytes=" + std::to_string(body.size()) + "-"}, -1},
        {"416 on a shorter part file", FaultServer::Mode::Unsatisfiable, 100000, false, {"bytes=100000-"}, -1},
        {"a connection cut after 300000 bytes", FaultServer::Mode::Cut, 0, false, {""}, 300000},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        writeFile(m_target, older);
        // The case before may have left one: the wrong range keeps its 100000 bytes.
        QFile::remove(m_target + ".part");
        if (c.part > 0)
            writeFile(m_target + ".part", body.left(c.part));
        server.setMode(c.mode, 300000);
        // The server's list of ranges grows over all cases, so only the entries after this count
        // belong to the current one.
        const size_t asked = server.ranges().size();
        HttpDownload download(QString::fromStdString(server.url()), m_target, root());
        const Ended ended = run(download, m_target);
        EXPECT_EQ(ended.finished, c.finishes ? 1 : 0) << c.what;
        EXPECT_EQ(ended.failed, c.finishes ? 0 : 1) << c.what;
        const std::vector<std::string> ranges = server.ranges();
        EXPECT_EQ(std::vector<std::string>(ranges.begin() + qsizetype(asked), ranges.end()), c.ranges) << c.what;
        // The older lesson stays readable until a whole new one takes its place.
        EXPECT_EQ(readFile(m_target), c.finishes ? body : older) << c.what;
        EXPECT_EQ(m_boxes.size(), c.finishes ? 0 : 1) << c.what;
        EXPECT_EQ(QFileInfo::exists(m_target + ".part"), c.partAfter >= 0) << c.what;
        if (c.partAfter >= 0) {
            EXPECT_EQ(readFile(m_target + ".part"), body.left(c.partAfter)) << c.what;
        }
    }
    // After the cut connection the next start continues after what arrived.
    server.setMode(FaultServer::Mode::Ranges);
    // This relies on the cut connection being the last case: its 300000 bytes are still in the
    // part file. A case added after it would change the offset expected below.
    HttpDownload again(QString::fromStdString(server.url()), m_target, root());
    EXPECT_EQ(run(again, m_target).finished, 1);
    EXPECT_EQ(server.ranges().back(), "bytes=300000-");
    EXPECT_EQ(readFile(m_target), body);
}

TEST_F(Transfers, DownloadsOfOneTargetShareOneTransferAndARestartWaitsForTheLast)
{
    FaultServer server(knownBytes(1024 * 1024, 2).toStdString());
    // Slowed down so that the transfer is still running when the other starts join it.
    server.setPace(2048);
    const QByteArray body = QByteArray::fromStdString(server.body());
    const QString url = QString::fromStdString(server.url());

    HttpDownload first(url, m_target, root());
    HttpDownload second(url, m_target, root());
    // run() below watches only the first download, so this spy shows that the second one hears of
    // the shared end too.
    QSignalSpy secondFinished(&second, &HttpDownload::sg_finished);
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(first.start());
    EXPECT_TRUE(second.start());
    EXPECT_EQ(run(first, m_target).finished, 1);
    EXPECT_EQ(secondFinished.size(), 1);
    // Four starts on two objects led to one request, without a range because there was no part
    // file.
    EXPECT_EQ(server.ranges(), std::vector<std::string>{""});
    EXPECT_EQ(readFile(m_target), body);

    // Paused and started again at once: the new transfer begins once the stopping one ended.
    QFile::remove(m_target);
    HttpDownload download(url, m_target, root());
    QSignalSpy progress(&download, &HttpDownload::sg_progress);
    ASSERT_TRUE(download.start());
    // Some bytes must have arrived before the stop, or the restart would have nothing to continue
    // from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last()[0].toInt() > 64; }, 20000));
    download.stop();
    const Ended ended = run(download, m_target);
    EXPECT_EQ(ended.finished, 1);
    // One request from the shared transfer above, one from the start before the pause and one from
    // the restart.
    ASSERT_EQ(server.ranges().size(), 3u);
    EXPECT_EQ(server.ranges()[1], "");
    EXPECT_EQ(server.ranges()[2].rfind("bytes=", 0), 0u);
    EXPECT_NE(server.ranges()[2], "bytes=0-");
    EXPECT_EQ(readFile(m_target), body);
    // A pause is not a failure, so the user sees no box.
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(Transfers, AFullDiskAbortsTheTransferAndTheRestFollowsLater)
{
    FaultServer server(knownBytes(1024 * 1024, 3).toStdString());
    const QByteArray body = QByteArray::fromStdString(server.body());
    // The limit lies below the body's 1048576 bytes, so writing must fail on the way.
    QProcess* process = child(server.url(), m_target, 300000);
    ASSERT_TRUE(process->waitForFinished(30000));
    const QString output = QString::fromUtf8(process->readAllStandardOutput());
    delete process;
    EXPECT_TRUE(output.contains("finished 0 failed 1")) << output.toStdString();
    EXPECT_TRUE(output.contains("File too large")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_target));
    const QByteArray part = readFile(m_target + ".part");
    EXPECT_GT(part.size(), 0);
    // Only bounds are checked, since the size of the last successful write is not fixed here. The
    // next check makes sure that what was kept is a true beginning of the body.
    EXPECT_LE(part.size(), 300000);
    EXPECT_EQ(part, body.left(part.size()));

    // This process has no file size limit, so the same part file can now be completed.
    HttpDownload download(QString::fromStdString(server.url()), m_target, root());
    EXPECT_EQ(run(download, m_target).finished, 1);
    EXPECT_EQ(server.ranges().back(), "bytes=" + std::to_string(part.size()) + "-");
    EXPECT_EQ(readFile(m_target), body);
}

TEST_F(Transfers, ADownloadKilledAtRandomPointsResumesToTheSameBytes)
{
    FaultServer server(knownBytes(4 * 1024 * 1024, 4).toStdString());
    server.setPace(4096);
    const QByteArray body = QByteArray::fromStdString(server.body());
    // The seed differs in each run, so the checks print it; a failing run's draws can be repeated
    // by giving that number to the generator.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    qint64 reached = 0;
    for (int kill = 0; kill < 4; ++kill) {
        // Each round goes at least 65536 bytes further, plus up to a quarter of what is left. With
        // the largest draws, and kills exactly at the threshold, the four stops are 1114112,
        // 1949696, 2576384 and 3046400 of 4194304 bytes, so there is still a rest to fetch at the
        // end.
        const qint64 threshold = reached + 64 * 1024
                                 + std::uniform_int_distribution<qint64>(0, (body.size() - reached) / 4)(random);
        QProcess* process = child(server.url(), m_target);
        // A new QFileInfo for each look, because one object may keep the size it read first. A
        // missing file counts as 0 bytes.
        const bool got = QTest::qWaitFor([&] { return QFileInfo(m_target + ".part").size() >= threshold; }, 30000);
        process->kill();
        process->waitForFinished(10000);
        delete process;
        // Checked only after the child is killed and deleted, so that a timeout leaves no process
        // behind.
        ASSERT_TRUE(got) << "seed " << seed;
        const QByteArray part = readFile(m_target + ".part");
        ASSERT_EQ(part, body.left(part.size())) << "seed " << seed << " kill " << kill;
        // The real size, not the threshold: the child went on writing until the kill took effect.
        reached = part.size();
    }
    server.setPace(0);
    HttpDownload download(QString::fromStdString(server.url()), m_target, root());
    EXPECT_EQ(run(download, m_target).finished, 1);
    EXPECT_EQ(readFile(m_target), body) << "seed " << seed;
    EXPECT_EQ(server.ranges().back(), "bytes=" + std::to_string(reached) + "-");
}

TEST_F(Transfers, AMoveToTheFinalNameThatFailsIsAFailure)
{
    FaultServer server(knownBytes(200000, 5).toStdString());
    // A folder with something in it holds the target's name, and a file cannot be renamed over it.
    QDir().mkpath(m_target + "/in-the-way");
    HttpDownload download(QString::fromStdString(server.url()), m_target, root());
    const Ended ended = run(download, m_target);
    EXPECT_EQ(ended.finished, 0);
    EXPECT_EQ(ended.failed, 1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.contains("无法保存下载的文件")) << m_boxes[0].text.toStdString();
    // The complete download stays in the part file although the move failed.
    EXPECT_EQ(readFile(m_target + ".part"), QByteArray::fromStdString(server.body()));
}

// Leaving the program tells running downloads to stop and waits for their threads.
TEST_F(Transfers, LeavingTheProgramEndsTheDownloadThreadsFirst)
{
    FaultServer server(knownBytes(4 * 1024 * 1024, 6).toStdString());
    // Slow enough that the 4 MiB are still on their way when the child leaves.
    server.setPace(256);
    QProcess* process = child(server.url(), m_target, 0, true);
    ASSERT_TRUE(process->waitForFinished(30000));
    const QString output = QString::fromUtf8(process->readAllStandardOutput());
    EXPECT_EQ(process->exitCode(), 0);
    delete process;
    // The child had counted one thread before leaving, so 0 means that it ended before the child's
    // own exit handler ran.
    EXPECT_TRUE(output.contains("download threads at exit: 0")) << output.toStdString();
    const QByteArray part = readFile(m_target + ".part");
    EXPECT_GT(part.size(), 0);
    EXPECT_EQ(part, QByteArray::fromStdString(server.body()).left(part.size()));
}

TEST_F(Transfers, APictureDownloadsIntoTheCacheFolder)
{
    FaultServer server(knownBytes(3000, 7).toStdString());
    tree::ItemData picture;
    picture.download_url = QString::fromStdString(server.url());
    picture.src_md5 = QCryptographicHash::hash(QByteArray::fromStdString(server.body()), QCryptographicHash::Md5).toHex();
    picture.upload_key = "c1/cover.png";
    // The path is built from the digest and the upload key, so both must be set before this line.
    picture.path = LibraryPath::picture(LibraryPath::picture_folder(), picture.src_md5, picture.upload_key);
    ASSERT_FALSE(picture.path.isEmpty());
    DownLoadImg download(0);
    QSignalSpy finished(&download, &DownLoadImg::sg_item_finished);
    download.start(&picture);
    ASSERT_TRUE(finished.wait(20000)) << boxTexts().join('|').toStdString();
    // The signal carries the item's address as a number, so the item has to outlive the download.
    EXPECT_EQ(finished[0][0].value<quintptr>(), reinterpret_cast<quintptr>(&picture));
    EXPECT_EQ(readFile(picture.path), QByteArray::fromStdString(server.body()));
    // The digest is also sent as the query of the picture's address.
    EXPECT_EQ(server.queries().back(), "v=" + picture.src_md5.toStdString());
}
