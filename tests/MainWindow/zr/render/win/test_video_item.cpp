/*
 * Drives the video item from a separate thread, as the engine does, and checks the signals, bounds
 * and rendered pixels on the test's own thread. Signals that cross threads wait in the event
 * queue, so tests deliver them before looking at their effects. The fixture replaces the message
 * box and the file chooser with hooks that record the calls and return prepared answers, so
 * screenshot tests run without user input. Frames are coloured by coordinate where the position of
 * a pixel matters, and in one colour where it only matters which frame is shown.
 */
#include "MessageBox.h"
#include "TestEnvironment.h"
#include "VideoFrame.h"
#include "win_renderimpl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

const int kStartCode = 4711;
const QString kStartText = "course-token";
const QRgb kBackground = qRgb(255, 255, 255);
const QRgb kRed = qRgb(200, 10, 10);
const QRgb kBlue = qRgb(10, 10, 200);

// A frame as the engine hands it over: a heap buffer of exactly stride x height bytes, so
// AddressSanitizer reports any read past it.
struct EngineFrame
{
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uchar> bytes;
    bool nullPixels = false;

    // The returned frame only points into bytes, so this object must stay alive and its buffer
    // unresized while the frame is in use.
    zr::VideoFrame frame()
    {
        return zr::VideoFrame(width, height, nullPixels ? nullptr : bytes.data(), stride, 0);
    }
};

EngineFrame makeFrame(int width, int height, int stride, const std::function<QRgb(int x, int y)>& colour)
{
    EngineFrame made{width, height, stride, {}};
    // Raising both factors to at least 1 keeps a negative value from turning into a huge size_t,
    // and an empty frame still gets a buffer. Stride -256 with height 32 allocates 32 bytes.
    made.bytes.resize(size_t(qMax(stride, 1)) * size_t(qMax(height, 1)));
    // Pixels that do not fit into the stride are left out, so malformed frames can be built
    // without writing past the buffer: width 64 with stride 252 gets 63 pixels per row, a negative
    // stride none.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && 4 * (x + 1) <= stride; ++x) {
            const QRgb pixel = colour(x, y);
            std::memcpy(made.bytes.data() + size_t(y) * size_t(stride) + 4 * size_t(x), &pixel, 4);
        }
    return made;
}

// Red carries the column and green the row, so a shifted or skewed picture shows a wrong colour.
// Pixel (17, 9) is (17, 9, 128); the pattern repeats after 256 in either direction.
QRgb coded(int x, int y)
{
    return qRgb(x % 256, y % 256, 0x80);
}

// Padding is in bytes per row and stays zero, because the buffer is zero-filled and only pixels
// are written.
EngineFrame codedFrame(int width, int height, int padding = 0)
{
    return makeFrame(width, height, 4 * width + padding, coded);
}

EngineFrame solidFrame(int width, int height, QRgb colour)
{
    return makeFrame(width, height, 4 * width, [colour](int, int) { return colour; });
}

// The engine calls the output on its own threads.
int drawOnEngineThread(zr::WinRenderImpl& item, EngineFrame& source, int plane = 0)
{
    zr::VideoFrame frame = source.frame();
    int result = 0;
    // Joining before the return keeps the borrowed frame alive for the whole call and makes result
    // readable without a lock. present follows even when draw_frame refused the frame. Queued
    // signals outlive the thread, as they wait with their receivers.
    std::thread([&] {
        result = item.draw_frame(&frame, plane);
        item.present();
    }).join();
    return result;
}

// Delivers only events posted to objects of the calling thread, so it must run on the thread in
// which the receivers live.
void deliverQueued()
{
    QCoreApplication::sendPostedEvents();
}

struct SaveDialog
{
    QString title;
    QString proposed;
    QString filter;
};

class VideoItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scene.addItem(item);
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            // The call is recorded before the callback runs and the answer is taken after it, so a
            // test can act while the box counts as open. Without a prepared answer the box returns
            // 0, the first button.
            boxes.append(call);
            if (whileBoxIsOpen)
                whileBoxIsOpen();
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        zr::WinRenderImpl::setFileChooser([this](QWidget*, const QString& title,
                                                 const QString& proposed, const QString& filter) {
            dialogs.append({title, proposed, filter});
            return chosenPath;
        });
    }

    // The hooks are set on the classes, not on the item, and capture this fixture. Left in place,
    // they would point to a destroyed object in the next test.
    void TearDown() override
    {
        zr::MessageBox::setHook({});
        zr::WinRenderImpl::setFileChooser({});
    }

    // The scene area drawn pixel for pixel into an image on a plain background.
    QImage render(const QRectF& area)
    {
        // The image is as large as the area, so one scene unit is one pixel and pixel (0, 0) is
        // the area's top left corner. Spots nobody paints keep kBackground.
        QImage out(area.size().toSize(), QImage::Format_ARGB32);
        out.fill(kBackground);
        QPainter painter(&out);
        scene.render(&painter, QRectF(out.rect()), area);
        return out;
    }

    QImage renderItem() { return render(item->sceneBoundingRect()); }

    // The random folder name ensures that a file found there was written by this test.
    static QString freshPath(const QString& name)
    {
        const QString folder = TestEnvironment::root() + "/" + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(folder);
        return folder + "/" + name;
    }

    QGraphicsScene scene;
    // Owned by the scene once SetUp has added it, and deleted together with the scene.
    zr::WinRenderImpl* item = new zr::WinRenderImpl(kStartCode, kStartText);
    QList<zr::MessageBox::Call> boxes;
    QList<int> answers;
    std::function<void()> whileBoxIsOpen;
    QList<SaveDialog> dialogs;
    QString chosenPath;
};

TEST_F(VideoItemTest, EngineThreadFramesReachTheGuiThreadQueued)
{
    struct SizeReport
    {
        QGraphicsItem* item;
        int width;
        int height;
        QThread* thread;
    };
    QList<SizeReport> sizes;
    QList<QThread*> presents;
    // Lives on the test's thread. As the context of the connections it makes Qt queue signals
    // emitted on another thread and run the lambdas here.
    QObject gui;
    QObject::connect(item, &zr::WinRenderImpl::sig_frameSizeChanged, &gui,
                     [&](QGraphicsItem* reported, int width, int height) {
                         sizes.append({reported, width, height, QThread::currentThread()});
                     });
    QObject::connect(item, &zr::WinRenderImpl::sig_renderPresent, &gui,
                     [&] { presents.append(QThread::currentThread()); });

    EngineFrame frame = codedFrame(640, 360);
    EXPECT_EQ(drawOnEngineThread(*item, frame), 0);
    // Nothing may arrive before the event queue is processed, otherwise a slot would have run on
    // the engine's thread.
    EXPECT_TRUE(sizes.isEmpty());
    EXPECT_TRUE(presents.isEmpty());

    deliverQueued();
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0].item, item);
    EXPECT_EQ(sizes[0].width, 640);
    EXPECT_EQ(sizes[0].height, 360);
    EXPECT_EQ(sizes[0].thread, QThread::currentThread());
    ASSERT_EQ(presents.size(), 1);
    EXPECT_EQ(presents[0], QThread::currentThread());
    EXPECT_EQ(item->boundingRect(), QRectF(-320, -180, 640, 360));
}

// With the geometry settled, only the present asks the scene to redraw the item's area.
TEST_F(VideoItemTest, PresentRedrawsTheItemArea)
{
    QSignalSpy sceneChanges(&scene, &QGraphicsScene::changed);
    EngineFrame frame = codedFrame(640, 360);
    drawOnEngineThread(*item, frame);
    // The first frame changes the item's size, which causes scene changes of its own. They are
    // awaited and cleared, so that the second frame of the same size leaves only the redraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sceneChanges.isEmpty(); }, 1000));
    deliverQueued();
    sceneChanges.clear();

    drawOnEngineThread(*item, frame);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !sceneChanges.isEmpty(); }, 1000));
    // Each changed signal carries a list of rectangles; they are merged, as the item's area may
    // arrive in any of them.
    QList<QRectF> updated;
    for (const QList<QVariant>& change : sceneChanges)
        updated += change.at(0).value<QList<QRectF>>();
    EXPECT_TRUE(updated.contains(item->sceneBoundingRect())) << updated.size();
}

TEST_F(VideoItemTest, StartCodeOnceAndEachNewSizeReportedOnce)
{
    QSignalSpy bits(item, &zr::WinRenderImpl::sig_bit);
    QStringList events;
    // Direct connections run on the emitting thread, so events records the true order of emission:
    // prepare has to come before the size. The join in drawOnEngineThread makes the list readable
    // here.
    QObject::connect(
        item, &zr::WinRenderImpl::sig_prepareGeometryChange, item,
        [&] { events << "prepare"; }, Qt::DirectConnection);
    QObject::connect(
        item, &zr::WinRenderImpl::sig_frameSizeChanged, item,
        [&](QGraphicsItem*, int width, int height) {
            events << QString("size %1x%2").arg(width).arg(height);
        },
        Qt::DirectConnection);

    EngineFrame small = solidFrame(640, 360, kRed);
    EngineFrame large = solidFrame(1280, 720, kBlue);
    // Each size is drawn twice, and the repeat must add no event.
    for (EngineFrame* frame : {&small, &small, &large, &large})
        ASSERT_EQ(drawOnEngineThread(*item, *frame), 0);
    deliverQueued();

    ASSERT_EQ(bits.size(), 1);
    EXPECT_EQ(bits[0].at(0).toInt(), kStartCode);
    EXPECT_EQ(bits[0].at(1).toString(), kStartText);
    EXPECT_EQ(events, QStringList({"prepare", "size 640x360", "prepare", "size 1280x720"}));
    EXPECT_EQ(item->boundingRect(), QRectF(-640, -360, 1280, 720));
    const QImage shown = renderItem();
    EXPECT_EQ(shown.pixel(0, 0), kBlue);
    EXPECT_EQ(shown.pixel(1279, 719), kBlue);
}

TEST_F(VideoItemTest, PaintShowsTheFramePixelsCentredOnTheOrigin)
{
    EngineFrame frame = codedFrame(64, 32);
    drawOnEngineThread(*item, frame);
    deliverQueued();

    // A fixed area rather than the item's own bounds, so a picture that is off centre fails here.
    const QImage shown = render(QRectF(-32, -16, 64, 32));
    for (const QPoint& at : {QPoint(0, 0), QPoint(63, 0), QPoint(17, 9), QPoint(0, 31), QPoint(63, 31)})
        EXPECT_EQ(shown.pixel(at), coded(at.x(), at.y())) << at.x() << "," << at.y();
}

TEST_F(VideoItemTest, PaddedRowsAreCopiedRowByRow)
{
    // Each row has 20 bytes of pixels and 12 of padding, a stride of 32. A copy that took rows as
    // packed would start the second row at byte 20, inside the padding.
    EngineFrame frame = codedFrame(5, 3, 12);
    EXPECT_EQ(drawOnEngineThread(*item, frame), 0);
    deliverQueued();

    const QImage shown = renderItem();
    ASSERT_EQ(shown.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(shown.pixel(x, y), coded(x, y)) << x << "," << y;
}

TEST_F(VideoItemTest, BeforeTheFirstFrameABlackSquareOf100)
{
    EXPECT_EQ(item->boundingRect(), QRectF(-50, -50, 100, 100));
    // The area extends 10 units past the square on each side, so pixels 10 and 109 are the first
    // and last black ones, and 9 and 110 are background.
    const QImage shown = render(QRectF(-60, -60, 120, 120));
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(109, 109), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(9, 9), kBackground);
    EXPECT_EQ(shown.pixel(110, 110), kBackground);
}

TEST_F(VideoItemTest, OddSizesUseTheIntegerHalf)
{
    EngineFrame frame = solidFrame(641, 361, kRed);
    drawOnEngineThread(*item, frame);
    // 641 / 2 is 320, so the item spans -320 to 321, one unit more on the right. The queue is not
    // delivered first: the bounds must be correct as soon as the draw has returned.
    EXPECT_EQ(item->boundingRect(), QRectF(-320, -180, 641, 361));
}

TEST_F(VideoItemTest, AfterClearNothingIsPaintedButFramesAreStillTaken)
{
    EngineFrame red = solidFrame(20, 10, kRed);
    drawOnEngineThread(*item, red);
    item->clear();
    EngineFrame blue = solidFrame(30, 10, kBlue);
    EXPECT_EQ(drawOnEngineThread(*item, blue), 0);
    deliverQueued();

    // The bounds follow the new frame although its pixels are not shown.
    EXPECT_EQ(item->boundingRect().width(), 30);
    const QImage shown = renderItem();
    EXPECT_EQ(shown.pixel(0, 0), kBackground);
    EXPECT_EQ(shown.pixel(29, 9), kBackground);
}

struct MalformedCase
{
    const char* name;
    int width;
    int height;
    int stride;
    bool nullPixels;
    int plane;
};

// Each is refused without a read of its buffer: the picture before it stays as it was.
TEST_F(VideoItemTest, MalformedFramesAreRefused)
{
    // Each row departs in one respect from a valid frame of 64 x 32 with stride 256, so a refusal
    // can be traced to that value.
    const MalformedCase cases[] = {
        {"stride below 4 x width", 64, 32, 4 * 64 - 4, false, 0},
        {"stride of one pixel", 64, 32, 4, false, 0},
        {"zero stride", 64, 32, 0, false, 0},
        {"negative stride", 64, 32, -256, false, 0},
        {"zero width", 0, 32, 256, false, 0},
        {"zero height", 64, 0, 256, false, 0},
        {"negative width", -64, 32, 256, false, 0},
        {"negative height", 64, -32, 256, false, 0},
        {"null pixels", 64, 32, 256, true, 0},
        {"another plane", 64, 32, 256, false, 1},
    };
    EngineFrame good = solidFrame(8, 4, kRed);
    ASSERT_EQ(drawOnEngineThread(*item, good), 0);
    deliverQueued();
    // Created after the good frame was delivered, so any entry comes from a malformed one.
    QSignalSpy sizes(item, &zr::WinRenderImpl::sig_frameSizeChanged);

    for (const MalformedCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        EngineFrame frame = makeFrame(bad.width, bad.height, bad.stride, [](int, int) { return kBlue; });
        frame.nullPixels = bad.nullPixels;
        EXPECT_NE(drawOnEngineThread(*item, frame, bad.plane), 0);
        deliverQueued();

        EXPECT_TRUE(sizes.isEmpty());
        EXPECT_EQ(item->boundingRect(), QRectF(-4, -2, 8, 4));
        // The last pixel of the good red frame; the malformed ones are blue.
        EXPECT_EQ(renderItem().pixel(7, 3), kRed);
    }
}

TEST_F(VideoItemTest, AnEmptyFirstFrameKeepsAPictureThatCanBeFitted)
{
    EngineFrame empty = makeFrame(0, 0, 0, coded);
    drawOnEngineThread(*item, empty);
    deliverQueued();

    // The placeholder bounds must survive, since a view cannot scale an empty rectangle to fit.
    const QRectF bounds = item->boundingRect();
    EXPECT_EQ(bounds, QRectF(-50, -50, 100, 100));
    EXPECT_EQ(renderItem().pixel(50, 50), qRgb(0, 0, 0));
}

TEST_F(VideoItemTest, ScreenshotWithoutAPictureShowsNothing)
{
    item->slot_shot();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
}

// "取消", or a box closed without a choice, ends the screenshot.
TEST_F(VideoItemTest, ScreenshotBoxWithoutSaveAsAsksForNoFile)
{
    EngineFrame frame = solidFrame(8, 4, kRed);
    drawOnEngineThread(*item, frame);
    // 0 is the index of the first button, -1 a box closed without a choice.
    for (int answer : {0, -1}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        answers = {answer};
        item->slot_shot();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "提示");
        EXPECT_EQ(boxes[0].text, "截图成功!");
        EXPECT_EQ(boxes[0].buttons, QStringList({"取消", "另存为"}));
        EXPECT_TRUE(dialogs.isEmpty());
    }
}

TEST_F(VideoItemTest, SaveAsWritesThePictureShownWhenTheButtonWasPressed)
{
    EngineFrame shown = codedFrame(16, 8);
    drawOnEngineThread(*item, shown);
    EngineFrame later = solidFrame(16, 8, kBlue);
    // A newer frame arrives before the box returns its answer. The saved file must still hold the
    // coded picture, not the blue one.
    whileBoxIsOpen = [&] { drawOnEngineThread(*item, later); };
    answers = {1};
    chosenPath = freshPath("shot.png");

    item->slot_shot();

    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, "另存为");
    EXPECT_EQ(dialogs[0].filter, "images (*.png)");
    const QString proposed = QFileInfo(dialogs[0].proposed).fileName();
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}\\.png$").match(proposed).hasMatch()) << proposed.toStdString();
    // Dropping the four characters of ".png" leaves the time stamp; two seconds of tolerance cover
    // the time between naming and checking.
    const QDateTime stamped = QDateTime::fromString(proposed.chopped(4), "yyyyMMdd_hhmmss");
    EXPECT_LE(qAbs(stamped.secsTo(QDateTime::currentDateTime())), 2);

    EXPECT_EQ(boxes.size(), 1);
    const QImage saved(chosenPath);
    ASSERT_EQ(saved.size(), QSize(16, 8));
    // PNG is lossless, so the colours can be compared exactly.
    for (const QPoint& at : {QPoint(0, 0), QPoint(15, 7), QPoint(9, 3)})
        EXPECT_EQ(saved.pixel(at), coded(at.x(), at.y()));
}

// The desktop names the pictures folder in the user's folder list; the program's working folder
// is never proposed.
TEST_F(VideoItemTest, SaveAsProposesThePicturesFolderOrElseHome)
{
    const QString pictures = TestEnvironment::root() + "/Bilder";
    QFile list(TestEnvironment::configHome() + "/user-dirs.dirs");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
    list.close();
    // If both folders were the same, the fallback to home could not be told from the working
    // folder.
    ASSERT_NE(QDir::currentPath(), QDir::homePath());

    EngineFrame frame = solidFrame(8, 4, kRed);
    drawOnEngineThread(*item, frame);
    const struct {
        bool picturesExist;
        QString folder;
    } cases[] = {{true, pictures}, {false, QDir::homePath()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The list names the folder in both rounds; only its existence changes. A listed folder
        // that is missing must lead to home.
        if (c.picturesExist)
            QDir().mkpath(pictures);
        else
            QDir(pictures).removeRecursively();
        answers = {1};
        dialogs.clear();
        item->slot_shot();
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(QFileInfo(dialogs[0].proposed).absolutePath().toStdString(), c.folder.toStdString());
    }
    // Removed so that later tests do not find this entry.
    list.remove();
}

TEST_F(VideoItemTest, EmptyPathFromTheDialogSavesNothing)
{
    EngineFrame frame = solidFrame(8, 4, kRed);
    drawOnEngineThread(*item, frame);
    answers = {1};
    chosenPath.clear();

    item->slot_shot();

    EXPECT_EQ(dialogs.size(), 1);
    // Only the screenshot box itself: a cancelled dialog is not reported as a failed save.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(VideoItemTest, FailedSaveSaysSo)
{
    EngineFrame frame = solidFrame(8, 4, kRed);
    drawOnEngineThread(*item, frame);
    answers = {1};
    // The parent folder does not exist, so the image cannot be written.
    chosenPath = TestEnvironment::root() + "/no such folder/shot.png";

    item->slot_shot();

    // The first box takes the prepared answer 1, save as. The second reports the failure and gets
    // the default 0.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].title, "提示");
    EXPECT_TRUE(boxes[1].text.contains(chosenPath)) << boxes[1].text.toStdString();
    EXPECT_EQ(boxes[1].buttons, QStringList({"确定"}));
    EXPECT_FALSE(QFileInfo::exists(chosenPath));
}

} // namespace
