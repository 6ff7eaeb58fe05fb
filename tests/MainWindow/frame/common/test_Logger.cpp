/*
 * Checks the files that zr::Logger and Func_Tracer write, by logging into a fresh folder and
 * reading the lines back while the logger is still alive. A Logger writes a separator before its
 * first message, then one stamped line per message, and drops levels above its threshold.
 * Func_Tracer writes a header and then draws calls as an indented tree. Both name their file
 * through path(), even before it exists.
 */
#include "Func_Tracer.h"
#include "Logger.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Empty parts are skipped, so the newline at the end of the file doesn't count as a line.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The folder is emptied first because files left by an earlier run would be appended to and upset
// the line counts.
QString freshFolder(const QString& name)
{
    const QString folder = TestEnvironment::root() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

const QRegularExpression kSeparator("^-{25} \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  $");
const QString kStamp = "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ";

} // namespace

TEST(Logger, WritesDailyFileWithSeparatorAndStampedLines)
{
    const QString folder = freshFolder("daily") + "/log";
    // The logger is given a "log" folder that doesn't exist yet and has to make it. The day is
    // part of the file name, directly after the program name.
    const QString expected =
        folder + "/ZrPlayer" + QDate::currentDate().toString("yyyy-MM-dd") + "_zr.log";

    zr::Logger first("ZrPlayer", folder.toLocal8Bit().constData());
    EXPECT_EQ(QString::fromStdString(first.path()), expected);
    first.log(2, "start application ..", 107);
    first.log(4, "%s has %d lessons", 0, "course", 3);

    // A second logger on the same day appends to the same file and starts with a separator of its
    // own: 1 + 2 lines from the first and 1 + 1 from the second make 5.
    zr::Logger second("ZrPlayer", folder.toLocal8Bit().constData());
    second.log(1, "second run", 9);

    const QStringList lines = linesOf(expected);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(kSeparator.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(kStamp + "\\[107\\] start application \\.\\.$").match(lines[1]).hasMatch());
    EXPECT_TRUE(QRegularExpression(kStamp + "\\[0\\] course has 3 lessons$").match(lines[2]).hasMatch());
    EXPECT_TRUE(kSeparator.match(lines[3]).hasMatch());
    EXPECT_TRUE(lines[4].endsWith("[9] second run"));
}

TEST(Logger, ThresholdDropsHigherLevels)
{
    // The threshold itself is still written: 4 drops just level 5 of the levels tried, and 0 keeps
    // -1 and 0.
    const struct {
        int threshold;
        QList<int> written;
    } cases[] = {{4, {-1, 0, 1, 2, 3, 4}}, {0, {-1, 0}}};
    for (const auto& c : cases) {
        const QString folder = freshFolder(QString("levels%1").arg(c.threshold));
        zr::Logger logger("L", folder.toLocal8Bit().constData());
        logger.setLevel(c.threshold);
        for (int level = -1; level <= 5; ++level)
            logger.log(level, "level %d", 0, level);

        QStringList expected;
        for (int level : c.written)
            expected << QString("level %1").arg(level);
        QStringList messages;
        const QStringList lines = linesOf(QString::fromStdString(logger.path()));
        // The first line is the separator. In the others the message is what follows the first "]
        // ", after stamp and number.
        for (const QString& line : lines.mid(1))
            messages << line.section("] ", 1);
        EXPECT_EQ(messages, expected) << "threshold " << c.threshold;
    }
}

TEST(Logger, RunThatLogsNothingCreatesNoFile)
{
    const QString folder = freshFolder("silent");
    zr::Logger logger("S", folder.toLocal8Bit().constData());
    // Level 5 is above the threshold that a new logger starts with. The file is made with the
    // first written message, so it doesn't appear here.
    logger.log(5, "dropped", 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(logger.path())));
}

TEST(Logger, LongMessageIsCutToTheLine)
{
    const QString folder = freshFolder("long");
    zr::Logger logger("Long", folder.toLocal8Bit().constData());
    logger.log(0, "%s", 0, std::string(3000, 'x').c_str());
    const QStringList lines = linesOf(QString::fromStdString(logger.path()));
    ASSERT_EQ(lines.size(), 2);
    // The limit covers the whole line without its newline. The stamp takes 21 characters and "[0]
    // " takes 4, so 998 of the 3000 x's remain.
    EXPECT_EQ(lines[1].size(), 1023);
    EXPECT_TRUE(lines[1].endsWith("xxxx"));
}

TEST(Logger, FolderThatCannotBeMadeFallsBackToStandardError)
{
    // Several levels of the path are missing here, whereas the daily test lacks just the last one,
    // which the logger makes.
    const QString folder = TestEnvironment::root() + "/no/such/parent/log";
    zr::Logger logger("ZrPlayer", folder.toLocal8Bit().constData());
    EXPECT_TRUE(logger.path().empty());
    // Capturing starts before the first message because the separator is written together with it.
    testing::internal::CaptureStderr();
    logger.log(0, "to the error stream", 0);
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(written.startsWith("------------------------- "));
    EXPECT_TRUE(written.endsWith("[0] to the error stream\n"));
}

TEST(Logger, HandedStreamSetsTheThreshold)
{
    zr::Logger logger("H", nullptr);
    FILE* stream = std::tmpfile();
    // Handing over a stream also lowers the threshold to 1: level 2 is dropped here, although a
    // new logger writes levels up to 4.
    logger.setFile(stream);
    logger.log(2, "above one", 0);
    logger.log(1, "at one", 0);
    std::rewind(stream);
    // The zeroed buffer is read one byte short of its size, so the text always ends with a null.
    char text[256] = {};
    std::fread(text, 1, sizeof text - 1, stream);
    EXPECT_FALSE(QString(text).contains("above one"));
    EXPECT_TRUE(QString(text).contains("at one"));
    // The stream is taken away from the logger before it is closed, so the logger doesn't hold a
    // closed FILE.
    logger.setFile(nullptr);
    std::fclose(stream);
}

TEST(FuncTracer, EntriesAndExitsShareTheirIndent)
{
    const QString folder = freshFolder("trace");
    Func_Tracer tracer("T", folder.toLocal8Bit().constData());
    tracer.enter("a");
    tracer.enter("b");
    tracer.leave();
    tracer.leave();

    const QStringList lines = linesOf(QString::fromStdString(tracer.path()));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("===+===+===+===+===+===+=== "));
    // Each open call adds "|   " in front. leave() writes "@" at the indent of the enter() it
    // closes, so the inner exit is "|   |__@" and the outer one "|__@".
    EXPECT_EQ(lines.mid(1), QStringList({"|__a", "|   |__b", "|   |__@", "|__@"}));
}

TEST(FuncTracer, DisabledTracerWritesNothing)
{
    const QString folder = freshFolder("trace-off");
    Func_Tracer tracer("T", folder.toLocal8Bit().constData());
    tracer.setEnabled(false);
    tracer.enter("a");
    tracer.leave();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tracer.path())));
}
