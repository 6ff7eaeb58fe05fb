/*
 * Checks the window frame that wraps a content widget: its placement on the screen, its title
 * strip and buttons, and its changes between normal, maximised, minimised and full screen. The
 * geometry tests call static functions with made-up work areas, so they don't depend on the
 * screen. The other tests build a frame, find its parts by object name and drive them by clicks,
 * synthetic mouse events or slots. The last test closes a main window frame in a child process,
 * because that ends the program.
 */
#include "AppExit.h"
#include "Label.h"
#include "SkinForm.h"
#include "QtPrinters.h"
#include "SyntheticMouse.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct PlacementCase
{
    QRect workArea;
    QSize content;
    // Main window rows leave the content size empty, as their size comes from the work area alone.
    bool mainWindow;
    QRect expected;
};

TEST(SkinFormGeometry, NewFramesTakeTheirSizeFromTheScreenOrTheContent)
{
    // The main window's size depends on the width of the work area, and the rows sit on both sides
    // of the steps: 1919 gives 894 x 532, 1920 and 2047 give 1020 x 600, and 2048 gives 1600 x
    // 870. The result is then centred with integer division, as in (1919 - 894) / 2 = 512.
    const PlacementCase cases[] = {
        {{0, 0, 1920, 1040}, {}, true, {450, 220, 1020, 600}},
        {{0, 0, 2047, 1100}, {}, true, {513, 250, 1020, 600}},
        {{0, 0, 1366, 728}, {}, true, {236, 98, 894, 532}},
        {{0, 0, 1919, 1040}, {}, true, {512, 254, 894, 532}},
        {{0, 0, 2048, 1112}, {}, true, {224, 121, 1600, 870}},
        {{0, 0, 2560, 1400}, {}, true, {480, 265, 1600, 870}},
        // Narrow screens: nine tenths of the work area.
        {{0, 0, 1280, 720}, {}, true, {64, 36, 1152, 648}},
        {{0, 0, 1920, 1040}, {540, 180}, false, {690, 430, 540, 180}},
        // Centred from the screen's origin: the work area's own offset is not added.
        {{0, 40, 1920, 1000}, {540, 180}, false, {690, 410, 540, 180}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.workArea.width() << "x" << c.workArea.height()
                                          << (c.mainWindow ? " main window" : " dialog"));
        EXPECT_EQ(zr::SkinForm::initialGeometry(c.workArea, c.content, c.mainWindow), c.expected);
    }
}

struct FitCase
{
    QSize content;
    QRect expected;
};

TEST(SkinFormGeometry, FittedFramesAddTheStripAndShadowAndStayOnTheWorkArea)
{
    const QRect workArea(0, 0, 1920, 1040);
    // The width grows by 5 and the height by the strip of 20 plus 10, so 800 x 450 becomes 805 x
    // 480, placed at (1920 - 805) / 2 = 557 and (1040 - 480) / 2 = 280. Each direction is capped
    // at the work area separately: 3000 x 400 becomes 1920 x 430.
    const FitCase cases[] = {
        {{800, 450}, {557, 280, 805, 480}},
        {{1915, 1010}, {0, 0, 1920, 1040}},
        {{1915, 1009}, {0, 0, 1920, 1039}},
        {{3000, 2000}, {0, 0, 1920, 1040}},
        {{3000, 400}, {0, 305, 1920, 430}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.content.width() << "x" << c.content.height());
        EXPECT_EQ(zr::SkinForm::fittedGeometry(workArea, 20, c.content.width(), c.content.height()),
                  c.expected);
    }
}

// A shown frame around a 300 x 200 content on the test screen.
class SkinFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        content = new QWidget;
        content->setWindowTitle("Lessons");
        content->resize(300, 200);
        frame = std::make_unique<zr::SkinForm>(content, true, false);
        frame->showForm();
        // A fatal failure in SetUp keeps the test body from running. The geometry is set only
        // after the window is exposed, so that showing it can't override kNormal.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->setGeometry(kNormal);
        workArea = frame->screen()->availableGeometry();
    }

    template <class T = QWidget>
    T* part(const char* name) const
    {
        T* found = frame->findChild<T*>(name);
        // Not fatal, because GoogleTest's ASSERT macros can't be used in a function that returns a
        // value. A missing part is reported by name and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QToolButton* button(const char* name) const { return part<QToolButton>(name); }

    // The normal state is more than a rectangle: the shadow margin is back, the maximise button is
    // released and the title strip is shown.
    void expectNormal(const QRect& geometry) const
    {
        EXPECT_EQ(frame->geometry(), geometry);
        EXPECT_EQ(frame->contentsMargins(), QMargins(5, 5, 5, 5));
        EXPECT_FALSE(frame->isFullScreen());
        EXPECT_FALSE(button("toolButton_max")->isChecked());
        EXPECT_TRUE(part("widget_head")->isVisible());
    }

    // Maximised is judged by the frame filling the work area without a shadow margin, with the
    // button checked, and not by Qt's window state.
    void expectMaximised() const
    {
        EXPECT_EQ(frame->geometry(), workArea);
        EXPECT_EQ(frame->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_TRUE(button("toolButton_max")->isChecked());
    }

    // Dragging the frame's free centre moves it exactly when the drag handler is on.
    bool dragMoves() const
    {
        const QRect before = frame->geometry();
        SyntheticMouse::drag(frame.get(), {frame->width() / 2, frame->height() - 8}, {-3, -2});
        const bool moved = frame->geometry() != before;
        // Put back, so that a caller can go on to check the geometry as if no drag had taken
        // place.
        frame->setGeometry(before);
        return moved;
    }

    // Lets events that are already pending reach the frame before the test looks at it.
    static void settle() { QCoreApplication::processEvents(); }

    // A content switches full screen through its own window state, as its button would. The
    // frame's layout clears that state whenever it resizes the content, so every switch is a
    // state change the frame sees.
    void changeContentState() const
    {
        if (content->isFullScreen())
            content->showNormal();
        else
            content->showFullScreen();
        settle();
    }

    static constexpr QRect kNormal{60, 50, 420, 320};
    // Becomes a descendant of the frame, which deletes it; the fixture must not.
    QWidget* content = nullptr;
    std::unique_ptr<zr::SkinForm> frame;
    QRect workArea;
};

TEST_F(SkinFormTest, TheFormHasTheNamesTheStyleSheetAddresses)
{
    EXPECT_EQ(frame->objectName(), "SkinForm");
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frame->windowTitle(), "Lessons");
    EXPECT_EQ(part<QLabel>("label_title")->text(), "Lessons");
    EXPECT_EQ(content->parentWidget(), part("widget_center"));
    EXPECT_TRUE(part("widget_head")->isAncestorOf(part<Label>("label_user")));
    for (const char* name : {"toolButton_other", "toolButton_min", "toolButton_max",
                             "toolButton_close"}) {
        EXPECT_TRUE(button(name)->isVisible()) << name;
        EXPECT_EQ(button(name)->text(), " x") << name;
    }
    EXPECT_TRUE(button("toolButton_max")->isCheckable());
    // Both the user button and the user label start hidden, until a test switches the one on or
    // gives the other a name.
    EXPECT_FALSE(button("toolButton_user")->isVisible());
    EXPECT_TRUE(button("toolButton_user")->text().isEmpty());
    EXPECT_FALSE(part<Label>("label_user")->isVisible());
    EXPECT_EQ(part<Label>("label_user")->cursor().shape(), Qt::PointingHandCursor);
}

TEST(SkinFormConstruction, NewFramesAreHiddenAndPlacedOnTheirScreen)
{
    for (const bool mainWindow : {false, true}) {
        SCOPED_TRACE(mainWindow ? "main window" : "dialog");
        auto* content = new QWidget;
        content->setMinimumSize(320, 150);
        content->resize(320, 150);
        zr::SkinForm frame(content, false, mainWindow);
        EXPECT_FALSE(frame.isVisible());
        // Computed from the frame's own screen, so the test holds for whatever screen size it runs
        // on.
        const QRect expected = zr::SkinForm::initialGeometry(
            frame.screen()->availableGeometry(), QSize(320, 150), mainWindow);
        EXPECT_EQ(frame.geometry(), expected);

        // Shown, a frame smaller than its content's minimum plus strip and shadow grows from
        // its top-left corner.
        frame.showForm();
        const int strip = frame.findChild<QWidget*>("widget_head")->height();
        EXPECT_EQ(frame.pos(), expected.topLeft());
        // The 10 is the shadow margin of 5 on both sides.
        EXPECT_GE(frame.width(), std::max(expected.width(), 320 + 10));
        EXPECT_GE(frame.height(), std::max(expected.height(), 150 + strip + 10));
        // Only the dialog has to grow. It starts at the content's 320 x 150, with no room for
        // strip and shadow, while the main window's starting height is already enough.
        EXPECT_EQ(frame.height() > expected.height(), !mainWindow);
    }
}

TEST_F(SkinFormTest, DoubleClickOnTheStripMaximisesAndASecondRestores)
{
    QWidget* strip = part("widget_head");
    SyntheticMouse::doubleClick(strip, {40, 10});
    expectMaximised();
    // Dragging is off while the frame is maximised, and the second double click must turn it on
    // again.
    EXPECT_FALSE(dragMoves());

    SyntheticMouse::doubleClick(strip, {40, 10});
    expectNormal(kNormal);
    EXPECT_TRUE(dragMoves());
}

TEST_F(SkinFormTest, RestoringFromMinimisedBringsBackTheNormalFrame)
{
    button("toolButton_max")->click();
    expectMaximised();
    button("toolButton_min")->click();
    EXPECT_TRUE(frame->isMinimized());

    // Goes to the normal frame and not back to the maximised one from which it was minimised.
    frame->slot_showNormal();
    EXPECT_FALSE(frame->isMinimized());
    expectNormal(kNormal);
}

TEST_F(SkinFormTest, FullScreenFromMaximisedComesBackMaximised)
{
    button("toolButton_max")->click();
    // The content's own state change takes the whole frame to full screen and hides the strip.
    changeContentState();
    EXPECT_TRUE(frame->isFullScreen());
    EXPECT_FALSE(part("widget_head")->isVisible());
    EXPECT_EQ(frame->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_FALSE(dragMoves());

    changeContentState();
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_TRUE(part("widget_head")->isVisible());
    // The frame remembers that it was maximised before full screen, so the drag handler has to
    // stay off here as well.
    expectMaximised();
    EXPECT_FALSE(dragMoves());

    // Restoring still returns to the geometry saved before maximising.
    button("toolButton_max")->click();
    expectNormal(kNormal);
    EXPECT_TRUE(dragMoves());
}

TEST_F(SkinFormTest, FullScreenTogglesEveryTime)
{
    // Repeated, because a state left over from one round would show only in the next.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        changeContentState();
        EXPECT_TRUE(frame->isFullScreen());
        // Full screen covers the whole screen, while maximised stops at the work area.
        EXPECT_EQ(frame->geometry(), frame->screen()->geometry());

        changeContentState();
        expectNormal(kNormal);
    }
}

TEST_F(SkinFormTest, ResizingToAContentFitsTheFrameAroundIt)
{
    const int strip = part("widget_head")->height();
    frame->slot_resize(300, 200);
    // The same sums as in fittedGeometry, with the strip's real height: 300 + 5 wide and 200 +
    // strip + 10 high.
    const QSize fitted(305, 200 + strip + 10);
    EXPECT_EQ(frame->geometry(),
              QRect(QPoint((workArea.width() - fitted.width()) / 2,
                           (workArea.height() - fitted.height()) / 2),
                    fitted));
    EXPECT_FALSE(button("toolButton_max")->isChecked());

    // With strip and shadow added this no longer fits, so the frame is capped to the work area and
    // must then count as maximised, button and margins included.
    frame->slot_resize(workArea.width(), workArea.height());
    expectMaximised();
}

TEST_F(SkinFormTest, TheUserLabelShowsOnlyAName)
{
    auto* label = part<Label>("label_user");
    frame->slot_UserText("alice");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "alice");
    // The name comes from the platform: a link or a picture in it stays text.
    const QString hostile = "<a href=\"file:///etc\">alice</a><img src=\"/tmp/x.png\">";
    frame->slot_UserText(hostile);
    EXPECT_EQ(label->text(), hostile);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(part<QLabel>("label_title")->textFormat(), Qt::PlainText);
    // An empty name hides the label again.
    frame->slot_UserText("");
    EXPECT_FALSE(label->isVisible());

    frame->slot_UserText("bob");
    // The button takes the label's place: switching it on hides the label and clears the name.
    frame->setUserVisible(true);
    EXPECT_TRUE(button("toolButton_user")->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(label->text().isEmpty());
}

TEST_F(SkinFormTest, TheUserButtonAndLabelAskForTheAccount)
{
    QSignalSpy user(frame.get(), &zr::SkinWidget::sg_user);
    // This order matters. Switching the button on clears and hides the label, so the name has to
    // be set afterwards for both to be clickable.
    frame->setUserVisible(true);
    frame->slot_UserText("alice");
    button("toolButton_user")->click();
    QTest::mouseClick(part<Label>("label_user"), Qt::LeftButton);
    ASSERT_EQ(user.count(), 2);
    // The first index picks the emission, the second its argument. Button and label both send
    // false.
    EXPECT_FALSE(user.at(0).at(0).toBool());
    EXPECT_FALSE(user.at(1).at(0).toBool());
}

TEST_F(SkinFormTest, TheMenuButtonAsksForAMenuJustBelowItself)
{
    QSignalSpy about(frame.get(), &zr::SkinWidget::sg_about);
    QToolButton* menu = button("toolButton_other");
    menu->click();
    ASSERT_EQ(about.count(), 1);
    // Worked out from the frame's position plus the button's offset inside it, because the signal
    // carries a global point.
    const QPoint buttonTopLeft =
        frame->geometry().topLeft() + menu->mapTo(frame.get(), QPoint(0, 0));
    // The menu point is level with the button's left edge and two pixels below its bottom edge.
    EXPECT_EQ(about.at(0).at(0).toPoint(), buttonTopLeft + QPoint(0, menu->height() + 2));
}

TEST_F(SkinFormTest, SwitchesForButtonsShadowAndBorder)
{
    frame->setMaxVisible(false);
    frame->setMinVisible(false);
    frame->setOtherVisible(false);
    for (const char* name : {"toolButton_max", "toolButton_min", "toolButton_other"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    frame->setOtherVisible(true);
    EXPECT_TRUE(button("toolButton_other")->isVisible());

    frame->setShadow(false);
    EXPECT_EQ(frame->contentsMargins(), QMargins(0, 0, 0, 0));
    // This switches off the whole drag handler, so the frame can't be moved either.
    frame->setResizable(false);
    EXPECT_FALSE(dragMoves());
    frame->setResizable(true);
    EXPECT_TRUE(dragMoves());
}

TEST_F(SkinFormTest, DraggingTheTitleStripMovesTheFrame)
{
    QWidget* strip = part("widget_head");
    const QPoint local(40, 10);
    // The events go to the strip, a child of the frame, so the local point is in the strip's
    // coordinates and only the global one is in the screen's.
    const QPoint global = kNormal.topLeft() + strip->mapTo(frame.get(), local);
    SyntheticMouse::press(strip, local, global);
    SyntheticMouse::moveTo(strip, local + QPoint(25, 15), global + QPoint(25, 15));
    SyntheticMouse::release(strip, local + QPoint(25, 15), global + QPoint(25, 15));
    EXPECT_EQ(frame->geometry(), kNormal.translated(25, 15));
}

TEST_F(SkinFormTest, TheFrameFollowsItsContentInAndOutOfSight)
{
    // The test touches only the content; the frame has to notice both changes by itself.
    content->hide();
    EXPECT_FALSE(frame->isVisible());
    content->show();
    EXPECT_TRUE(frame->isVisible());
}

// A dialog frame around a form with two fields, opened by showing the form, as callers do.
TEST(SkinFormKeyboard, AnOpenedFrameIsActiveAndItsFirstInputTakesTheKeys)
{
    // A second window that can take the activation, so that the frame has to win it back on each
    // opening.
    QWidget below;
    below.show();
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* hint = new QLabel("account");
    auto* disabled = new QLineEdit;
    // The label and this disabled field come first in the layout, but neither can take typed text.
    // The focus has to pass over both and land on the account field.
    disabled->setEnabled(false);
    auto* account = new QLineEdit;
    auto* password = new QLineEdit;
    for (QWidget* widget : {static_cast<QWidget*>(hint), static_cast<QWidget*>(disabled),
                            static_cast<QWidget*>(account), static_cast<QWidget*>(password)})
        layout->addWidget(widget);
    zr::SkinForm frame(form, false, false);

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        below.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&below));
        // Hidden first, so that the show is a real change of state in both rounds.
        form->hide();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        EXPECT_EQ(QApplication::focusWidget(), account);

        // The keys go to the window and not to a field, so they arrive in the account field only
        // if it truly has the focus.
        for (const char key : QByteArray("demo01"))
            QTest::keyClick(frame.windowHandle(), key);
        EXPECT_EQ(account->text(), "demo01");
        account->clear();
        // Leaves the focus on the other field, so the second opening has to bring it back to the
        // first.
        password->setFocus();
    }
}

TEST_F(SkinFormTest, ClosingADialogFrameOnlyHidesIt)
{
    button("toolButton_close")->click();
    EXPECT_FALSE(frame->isVisible());
    // The same frame can be shown again, with its content still in place.
    frame->showForm();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(content->parentWidget(), part("widget_center"));
}

TEST(SkinFormDeathTest, ClosingTheMainWindowFrameEndsTheProgramAfterItsHandlers)
{
    // In this style the child process runs the test again from its start, so both processes remove
    // the old record, and both must arrive at the same path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString record = TestEnvironment::root() + "/exit-handlers";
    QFile::remove(record);

    // The statement runs only in the child, whose memory the parent can't see. The file carries
    // the result across.
    EXPECT_EXIT(
        {
            auto* frame = new zr::SkinForm(new QWidget, true, true);
            frame->showForm();
            zr::AppExit::addHandler([frame, record] {
                // The file is closed when the handler returns, so its text is written out before
                // the process ends.
                QFile file(record);
                if (file.open(QIODevice::WriteOnly))
                    file.write(frame->isVisible() ? "shown" : "hidden");
            });
            frame->findChild<QToolButton*>("toolButton_close")->click();
        },
        ::testing::ExitedWithCode(0), "");

    QFile file(record);
    // If the handler never ran there is no file, and the test stops here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The frame was already hidden when the exit handlers ran.
    EXPECT_EQ(file.readAll(), "hidden");
}

} // namespace
