// The video view with its overlay (start page, splitter button, text strip) and the title strip.
#include "AdLabel.h"
#include "AppData.h"
#include "GData.h"
#include "GraphicsView.h"
#include "Mgr.h"
#include "RenderImpl.h"
#include "StartForm.h"
#include "TitleBar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A video output of a given size, as the view sees the engine's picture.
class Picture : public QGraphicsRectItem, public zr::RenderImpl
{
public:
    // Centres the rectangle on the item's origin. The halves are integer divisions, so a height of
    // 95 puts the top at -47.
    Picture(int width, int height)
        : QGraphicsRectItem(-(width / 2), -(height / 2), width, height)
    {
        // A pen would enlarge the item's bounding rectangle by its width, and a scale worked out
        // from that would miss the exact factors expected below.
        setPen(Qt::NoPen);
    }
    void prepare() override {}
    int draw_frame(zr::VideoFrame*, int) override { return 0; }
    void release() override {}
    void set_viewport(int, int, int, int) override {}
    void present() override {}
    void clear() override {}
};

// The caller owns the result; the tests hold it in a unique_ptr for as long as their events point
// to it.
QMimeData* filesData(const QStringList& urls)
{
    auto* mime = new QMimeData;
    QList<QUrl> list;
    for (const QString& url : urls)
        list << QUrl(url);
    mime->setUrls(list);
    return mime;
}

class VideoView : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both globals stay in place after the suite. The title strip test at the end reads g_mgr
        // without making one.
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
    }

    void SetUp() override
    {
        view.set_scene(&scene);
        // Without a frame the viewport is as large as the view, and the scale factors in the tests
        // are worked out from 660 x 380.
        view.setFrameShape(QFrame::NoFrame);
        view.resize(660, 380);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.viewport()->size(), QSize(660, 380));
    }

    // Matches the visible text and gives null if there is no such action, so these texts have to
    // agree with those in the view.
    QAction* action(const QString& text)
    {
        for (QAction* found : view.findChildren<QAction*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }

    StartForm* startPage() { return view.findChild<StartForm*>(); }
    QToolButton* splitter() { return view.findChild<QToolButton*>("toolButton_Split"); }

    // Opens the context menu and chooses the entry with the given text.
    void choose(const QString& text)
    {
        // The menu runs its own event loop, and sendEvent() below does not return before it
        // closes. The choice is therefore queued first and made from within that loop.
        QTimer::singleShot(0, [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* entry : menu->actions()) {
                if (entry->text() == text)
                    menu->setActiveAction(entry);
            }
            // Return triggers the active entry and closes the menu, which lets sendEvent() return.
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view.mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    // Declared before the view, so that it is destroyed after it and the view does not outlive its
    // scene.
    QGraphicsScene scene;
    GraphicsView view;
};

} // namespace

TEST_F(VideoView, AcceptsMediaFilesByExtensionInTheirOrder)
{
    // Upper and lower case do not matter in an extension. Of the rest, .zr and .Zr9 pass while
    // .zr1 does not, g.mp4 is no local file, and the path /mp4 has no extension at all.
    std::unique_ptr<QMimeData> mime(filesData({
        "file:///v/a.MP4", "file:///v/b.txt", "file:///v/c.zr", "file:///v/d.zr1", "file:///v/e.Zr9",
        "file:///v/f.qkv", "http://host/g.mp4", "file:///mp4", "file:///v/h.rmvb", "file:///v/i.wma",
    }));
    EXPECT_EQ(GraphicsView::accepted_files(mime.get()),
              QStringList({"/v/a.MP4", "/v/c.zr", "/v/e.Zr9", "/v/f.qkv", "/v/h.rmvb", "/v/i.wma"}));
}

TEST_F(VideoView, DragOfAMediaFileIsAcceptedAndItsDropPlaysNothing)
{
    QSignalSpy dropped(&view, &GraphicsView::sg_dropUrl);
    const struct {
        QString url;
        bool accepted;
    } cases[] = {{"file:///v/lesson.mkv", true}, {"file:///v/notes.pdf", false}};
    for (const auto& c : cases) {
        std::unique_ptr<QMimeData> mime(filesData({c.url}));
        // Enter, move and drop follow each other as in a real drag; whether the file is welcome is
        // read from the move.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(QPoint(25, 25), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted) << c.url.toStdString();
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &drop);
    }
    // Runs what the drops may have queued, so that a delayed signal would be counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(dropped.count(), 0);
}

TEST_F(VideoView, FitModeScalesThePictureToTheViewAndOriginSizeShowsItUnscaled)
{
    // The width allows 660 / 330 = 2 and the height 380 / 95 = 4. The smaller factor is used for
    // both directions, which keeps the proportions and the whole picture in view.
    auto* picture = new Picture(330, 95);
    scene.addItem(picture);
    view.slot_start();
    view.refit();
    EXPECT_DOUBLE_EQ(view.transform().m11(), 2.0);
    EXPECT_DOUBLE_EQ(view.transform().m22(), 2.0);

    action("Origin Size")->trigger();
    EXPECT_TRUE(view.transform().isIdentity());
    view.resize(500, 300);
    // The new size reaches the viewport through events, so the check has to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.viewport()->size() == QSize(500, 300); }));
    EXPECT_TRUE(view.transform().isIdentity()) << "a resize keeps the native size";

    action("Free Scale")->trigger();
    // The width decides again: 500 / 330 is about 1.52, while 300 / 95 would allow about 3.16.
    EXPECT_DOUBLE_EQ(view.transform().m11(), 500.0 / 330);

    // A picture of exactly the viewport's size shows pixel for pixel.
    delete picture;
    // addItem() hands the picture over to the scene, which deletes it in the end.
    scene.addItem(new Picture(500, 300));
    view.refit();
    EXPECT_TRUE(view.transform().isIdentity());
}

TEST_F(VideoView, TopmostVisiblePictureIsFittedAndAnEmptyOneIsLeftAlone)
{
    // The sizes tell which picture was fitted: lower would give a scale of 1, upper 4 and hidden
    // 10. The caption lies above them all but is a plain rectangle and no video output, so it has
    // to be passed over.
    auto* lower = new Picture(660, 380);
    auto* upper = new Picture(165, 95);
    auto* hidden = new Picture(66, 38);
    auto* caption = new QGraphicsRectItem(0, 0, 10, 10);
    upper->setZValue(1);
    hidden->setZValue(2);
    hidden->hide();
    caption->setZValue(3);
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(lower), static_cast<QGraphicsItem*>(upper),
                                static_cast<QGraphicsItem*>(hidden), static_cast<QGraphicsItem*>(caption)})
        scene.addItem(item);
    view.refit();
    EXPECT_DOUBLE_EQ(view.transform().m11(), 4.0);

    view.resetTransform();
    // With no width or height there is no factor to compute, so the transform has to stay as it
    // was. The item lives on the stack and is never added to the scene.
    Picture empty(0, 0);
    view.zoomToFitItem(&empty);
    QSignalSpy sized(&view, &GraphicsView::sg_frameSizeChanged);
    view.slot_frameSizeChanged(&empty, 0, 0);
    EXPECT_TRUE(view.transform().isIdentity());
    // The change of size is still announced, although nothing was fitted.
    EXPECT_EQ(sized.count(), 1);
}

TEST_F(VideoView, StartPageShowsWhenStoppedAndHidesWhenPlaying)
{
    EXPECT_FALSE(view.start_page_hidden());
    view.slot_start();
    EXPECT_TRUE(view.start_page_hidden());
    view.slot_stop();
    EXPECT_FALSE(view.start_page_hidden());
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, startPage()->width(), startPage()->height()));
    const QRect page = startPage()->geometry();
    // Across, the tolerance is wide because the page is centred in the space beside the splitter;
    // down, 2 pixels are enough for rounding.
    EXPECT_NEAR(page.center().x(), view.width() / 2, 25) << "centred, left of the splitter column";
    EXPECT_NEAR(page.center().y(), view.height() / 2, 2);
}

TEST_F(VideoView, ContextMenuOpensAccountsAndPlaysPreviousOrNext)
{
    QSignalSpy open(&view, &GraphicsView::sg_open);
    QSignalSpy preNext(&view, &GraphicsView::sg_pre_next);
    QSignalSpy moved(&view, &GraphicsView::sg_mouseMove);
    choose("添加帐号");
    choose("Play Previous");
    choose("Play Next");
    EXPECT_EQ(open.count(), 1);
    ASSERT_EQ(preNext.count(), 2);
    // The argument is the direction: false for the previous file, true for the next.
    EXPECT_FALSE(preNext[0][0].toBool());
    EXPECT_TRUE(preNext[1][0].toBool());
    // Three choices open the menu three times, and each opening also counts as a mouse movement.
    EXPECT_EQ(moved.count(), 3);
}

// A double click asks for full screen and folds the list panel away; once folded, a further
// double click only asks again. The splitter button opens the list again.
TEST_F(VideoView, DoubleClickAsksForFullScreenAndFoldsTheListAway)
{
    QSignalSpy screen(&view, &GraphicsView::sg_screenChange);
    QSignalSpy list(&view, &GraphicsView::sg_list);
    // The value is the round and also the number of requests for full screen expected so far.
    for (const int clicks : {1, 2}) {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        EXPECT_EQ(screen.count(), clicks);
        ASSERT_EQ(list.count(), 1) << "only the first double click folds the list";
        // True means folded, and the splitter button is checked to match. Opening the list again
        // sends false and unchecks it.
        EXPECT_TRUE(list[0][0].toBool());
        EXPECT_TRUE(splitter()->isChecked());
    }

    list.clear();
    QTest::mouseClick(splitter(), Qt::LeftButton);
    ASSERT_EQ(list.count(), 1);
    EXPECT_FALSE(list[0][0].toBool());
    EXPECT_FALSE(splitter()->isChecked());
}

TEST_F(VideoView, OpenButtonComesBackAfterLoadingUnlessHiddenMeanwhile)
{
    auto* open = startPage()->findChild<QToolButton*>("tb_open");
    auto* picture = startPage()->findChild<QWidget*>("back_widget");
    // The second argument says that loading is going on: back_widget is hidden until a call with
    // false brings it back.
    view.show_start_page(true, true);
    EXPECT_FALSE(picture->isVisible());
    view.show_start_page(true, false);
    EXPECT_TRUE(open->isVisible());

    view.show_start_page(true, true);
    // A choice made during loading has to last: the end of loading shows the panel again but must
    // not bring the button with it.
    view.set_open_visible(false);
    view.show_start_page(true, false);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(open->isVisible());

    QSignalSpy opened(&view, &GraphicsView::sg_open);
    view.set_open_visible(true);
    // The edition's picture on the panel leaves the button its own themed picture.
    const QColor face = open->grab().toImage().pixelColor(open->width() * 3 / 4, open->height() / 2);
    // One pixel is sampled, and wide limits ask for a clear blue instead of an exact shade.
    EXPECT_GT(face.blue(), 200) << face.name().toStdString();
    EXPECT_LT(face.red(), 120) << face.name().toStdString();
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(VideoView, TextStripFollowsItsJson)
{
    auto* strip = view.findChild<AdLabel*>();
    view.set_ad_text(R"({"text":"abc"})");
    EXPECT_TRUE(strip->isVisible());
    // The strip puts two spaces in front of the text it is given.
    EXPECT_EQ(strip->text(), "  abc");
    EXPECT_TRUE(strip->styleSheet().isEmpty());

    view.set_ad_text("not json");
    // Text that cannot be parsed leaves the strip as it was, with the previous text still showing.
    EXPECT_EQ(strip->text(), "  abc");

    view.set_ad_text(R"({"text":"sale","color":"#ffcc00","font":14})");
    EXPECT_EQ(strip->styleSheet(),
              "color:#ffcc00; font-size:14pt; border-image: url(:/themes/images/center/ad_backimg.png);");

    view.set_ad_text(R"({"text":"","color":"red"})");
    EXPECT_FALSE(strip->isVisible());
    // A colour without a font size gives 10pt, and the style is set even while the strip is
    // hidden.
    EXPECT_TRUE(strip->styleSheet().startsWith("color:red; font-size:10pt;"));

    view.set_ad_text(R"({"text":"x"})");
    view.set_ad_text("");
    EXPECT_FALSE(strip->isVisible());

    // The text comes from the platform: a link or a picture in it stays text.
    view.set_ad_text(R"({"text":"<a href='file:///etc'>sale</a><img src='/tmp/x.png'>"})");
    EXPECT_EQ(strip->text(), "  <a href='file:///etc'>sale</a><img src='/tmp/x.png'>");
    // Has to be set explicitly, as a QLabel by default guesses the format and would render text
    // that looks like markup.
    EXPECT_EQ(strip->textFormat(), Qt::PlainText);
}

TEST(TitleStrip, ShowsTheEditionNameThenTheTitleOnItsTranslucentBackground)
{
    TitleBar strip;
    // Until a title is set, the strip shows the name that the application data gives.
    EXPECT_EQ(strip.title(), g_mgr->appData->app_chinese_name());
    strip.set_title("");
    EXPECT_EQ(strip.title(), "");
    // A lesson's name comes from the platform: markup in it stays text.
    strip.set_title("<b>Lesson</b><img src='/tmp/x.png'>");
    EXPECT_EQ(strip.title(), "<b>Lesson</b><img src='/tmp/x.png'>");
    EXPECT_EQ(strip.findChild<QLabel*>("label_title")->textFormat(), Qt::PlainText);
    // A plain QWidget subclass needs this attribute to paint the background from its style sheet;
    // without it the colour below would not show.
    EXPECT_TRUE(strip.testAttribute(Qt::WA_StyledBackground));
    // An alpha of 150 out of 255 is about 59 percent, so what lies behind the strip still shows
    // through.
    EXPECT_TRUE(strip.styleSheet().contains("rgba(0, 0, 0, 150)"));
}
