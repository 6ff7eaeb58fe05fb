/*
 * Drives a DragProxy with synthetic mouse events and checks the geometry and cursor of the window
 * it is attached to. The fixture gives each test a freshly shown window at a fixed place, so
 * expected rectangles can be written as plain numbers. A drag is a press, one or more moves and a
 * release; where a test sends these itself, it can look at the geometry between the steps.
 */
#include "DragProxy.h"
#include "QtPrinters.h"
#include "SyntheticMouse.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A frameless 400 x 300 window at (100, 100) with its proxy, as a skin frame has it.
class DragProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(120, 80);
        // Created while the window is still 120 x 80. The tests use the later 400 x 300, so zones
        // have to follow a resize.
        proxy = new DragProxy(&window);
        window.show();
        window.setGeometry(kStart);
    }

    static constexpr QRect kStart{100, 100, 400, 300};
    QWidget window;
    DragProxy* proxy = nullptr;
};

// Zones 0 to 7 run clockwise from the top edge to the top-left corner, 8 is the centre and 9 lies
// outside the window.
struct ZoneCase
{
    QPoint point;
    int zone;
    Qt::CursorShape cursor;
};

TEST_F(DragProxyTest, ZonesFollowTheWindowSizeAndSetTheHoverCursor)
{
    // The border is six pixels deep: x from 0 to 5 on the left and from 394 to 399 on the right.
    // Hence 5,5 is still a corner and 6,6 is the centre, while x = 400 is already outside.
    const ZoneCase cases[] = {
        {{200, 2}, 0, Qt::SizeVerCursor},    {{397, 2}, 1, Qt::SizeBDiagCursor},
        {{397, 150}, 2, Qt::SizeHorCursor},  {{397, 297}, 3, Qt::SizeFDiagCursor},
        {{200, 297}, 4, Qt::SizeVerCursor},  {{2, 297}, 5, Qt::SizeBDiagCursor},
        {{2, 150}, 6, Qt::SizeHorCursor},    {{2, 2}, 7, Qt::SizeFDiagCursor},
        {{200, 150}, 8, Qt::ArrowCursor},    {{5, 5}, 7, Qt::SizeFDiagCursor},
        {{6, 6}, 8, Qt::ArrowCursor},        {{393, 150}, 8, Qt::ArrowCursor},
        {{394, 150}, 2, Qt::SizeHorCursor},  {{400, 150}, 9, Qt::ArrowCursor},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.point.x() << "," << c.point.y());
        EXPECT_EQ(proxy->zoneAt(c.point), c.zone);
        // A shape that no zone uses, so the check passes only if the hover set the cursor.
        window.setCursor(Qt::CrossCursor);
        SyntheticMouse::hover(&window, c.point);
        EXPECT_EQ(window.cursor().shape(), c.cursor);
    }

    SyntheticMouse::hover(&window, {2, 2});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DragProxyTest, WithoutBordersEveryPointMovesTheWindow)
{
    proxy->setBorder(0, 0, 0, 0);
    for (const QPoint& point : {QPoint(0, 0), QPoint(2, 2), QPoint(399, 0), QPoint(399, 299),
                                QPoint(0, 150), QPoint(200, 150)})
        EXPECT_EQ(proxy->zoneAt(point), 8) << point.x() << "," << point.y();
}

// Only the part of the delta across the dragged side counts. For "top", 7,10 moves the top edge
// from 100 to 110 and cuts the height from 300 to 290; the 7 has no effect.
struct ResizeCase
{
    const char* name;
    QPoint press;
    QPoint delta;
    QRect expected;
};

TEST_F(DragProxyTest, DraggingABorderZoneResizesFromThatSide)
{
    const ResizeCase cases[] = {
        {"bottom-right", {397, 297}, {50, 30}, {100, 100, 450, 330}},
        {"top", {200, 2}, {7, 10}, {100, 110, 400, 290}},
        {"top-right", {397, 2}, {20, -10}, {100, 90, 420, 310}},
        {"right", {397, 150}, {-40, 9}, {100, 100, 360, 300}},
        {"bottom", {200, 297}, {3, 25}, {100, 100, 400, 325}},
        {"bottom-left", {2, 297}, {-15, 5}, {85, 100, 415, 305}},
        {"left", {2, 150}, {30, 4}, {130, 100, 370, 300}},
        {"top-left", {2, 2}, {-20, -10}, {80, 90, 420, 310}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.setGeometry(kStart);
        SyntheticMouse::drag(&window, c.press, c.delta);
        EXPECT_EQ(window.geometry(), c.expected);
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

        // After the release, moving the mouse no longer resizes.
        SyntheticMouse::moveTo(&window, {200, 150}, kStart.topLeft() + QPoint(300, 250));
        EXPECT_EQ(window.geometry(), c.expected);
    }
}

TEST_F(DragProxyTest, ASizeOutsideTheWindowLimitsIsDroppedForThatStep)
{
    window.setMinimumSize(300, 200);
    window.setMaximumHeight(350);
    const QPoint pressed = kStart.topLeft() + QPoint(2, 150);
    SyntheticMouse::press(&window, {2, 150}, pressed);

    // The width would be 400 - 150 = 250, below the minimum of 300, so the window stays as it was.
    SyntheticMouse::moveTo(&window, {152, 150}, pressed + QPoint(150, 0));
    EXPECT_EQ(window.geometry(), kStart);

    // Measured from the press and not from the dropped step: the left edge goes to 150 and the
    // width to 350.
    SyntheticMouse::moveTo(&window, {52, 150}, pressed + QPoint(50, 0));
    EXPECT_EQ(window.geometry(), QRect(150, 100, 350, 300));
    SyntheticMouse::release(&window, {52, 150}, pressed + QPoint(50, 0));

    const QPoint bottom = window.geometry().topLeft() + QPoint(200, 297);
    SyntheticMouse::press(&window, {200, 297}, bottom);
    // A height of 300 + 60 = 360 exceeds the maximum of 350.
    SyntheticMouse::moveTo(&window, {200, 360}, bottom + QPoint(0, 60));
    EXPECT_EQ(window.geometry(), QRect(150, 100, 350, 300));
}

TEST_F(DragProxyTest, DraggingTheCentreMovesTheWindowButNotBelowTheWorkArea)
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint pressed = kStart.topLeft() + QPoint(200, 150);
    SyntheticMouse::press(&window, {200, 150}, pressed);
    SyntheticMouse::moveTo(&window, {230, 170}, pressed + QPoint(30, 20));
    EXPECT_EQ(window.geometry(), QRect(130, 120, 400, 300));

    const QPoint belowBottom(pressed.x() + 40, workArea.bottom() + 10);
    // The whole step is dropped, its sideways part included, and the pointer is put back on the
    // last row of the work area with its x kept.
    SyntheticMouse::moveTo(&window, belowBottom - window.pos(), belowBottom);
    EXPECT_EQ(window.geometry(), QRect(130, 120, 400, 300));
    EXPECT_EQ(QCursor::pos(), QPoint(belowBottom.x(), workArea.bottom()));
}

TEST_F(DragProxyTest, ADisabledProxyLeavesTheWindowAndItsCursorAlone)
{
    proxy->setEnabled(false);
    window.setCursor(Qt::CrossCursor);
    SyntheticMouse::hover(&window, {2, 2});
    EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);

    // One drag from a corner and one from the centre, as neither resizing nor moving may work
    // while disabled.
    SyntheticMouse::drag(&window, {397, 297}, {50, 30});
    SyntheticMouse::drag(&window, {200, 150}, {30, 20});
    EXPECT_EQ(window.geometry(), kStart);
    EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);

    proxy->setEnabled(true);
    SyntheticMouse::drag(&window, {397, 297}, {50, 30});
    EXPECT_EQ(window.geometry(), QRect(100, 100, 450, 330));
}

} // namespace
