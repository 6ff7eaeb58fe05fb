#include "Compositing.h"
#include "QtPrinters.h"
#include "ShadowProxy.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const int kRamp[5] = {51, 39, 27, 16, 5}; // alpha by distance from the window

// Where a picture touches the window, and the direction it fades out in.
struct PictureCase
{
    const char* name;
    QPoint inner;
    QPoint outwards;
};

const PictureCase kPictures[] = {
    {"left", {4, 2}, {-1, 0}},          {"right", {0, 2}, {1, 0}},
    {"top", {2, 4}, {0, -1}},           {"bottom", {2, 0}, {0, 1}},
    {"left_top", {4, 4}, {-1, -1}},     {"right_top", {0, 4}, {1, -1}},
    {"left_bottom", {4, 0}, {-1, 1}},   {"right_bottom", {0, 0}, {1, 1}},
};

bool isCorner(const PictureCase& picture)
{
    return picture.outwards.x() != 0 && picture.outwards.y() != 0;
}

TEST(ShadowPictures, AreBlackAndFadeAwayFromTheWindow)
{
    for (const PictureCase& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        // Named without the suffix, as the proxy loads them.
        const QImage image = QPixmap(QString(":/shadow/shadow_%1").arg(picture.name)).toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), QSize(5, 5));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(QColor(image.pixel(x, y)).rgb() & 0xffffff, 0u) << x << "," << y;
        }

        const auto alphaAt = [&](int step) {
            return qAlpha(image.pixel(picture.inner + picture.outwards * step));
        };
        if (isCorner(picture)) {
            EXPECT_NEAR(alphaAt(0), 51, 2);
            EXPECT_GT(alphaAt(0), alphaAt(1));
            EXPECT_GT(alphaAt(1), alphaAt(2));
            EXPECT_EQ(alphaAt(4), 0);
        } else {
            for (int step = 0; step < 5; ++step)
                EXPECT_NEAR(alphaAt(step), kRamp[step], 2) << "step " << step;
        }
    }
}

// A 200 x 100 frameless window on a desktop that composites unless a test says otherwise.
class ShadowProxyTest : public ::testing::Test
{
protected:
    void SetUp() override { build(true); }
    void TearDown() override { Compositing::setProbe({}); }

    void build(bool composited)
    {
        Compositing::setProbe([composited] { return composited; });
        window = std::make_unique<QWidget>();
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->resize(200, 100);
        proxy = new ShadowProxy(window.get());
    }

    QImage rendered() { return window->grab().toImage(); }

    std::unique_ptr<QWidget> window;
    ShadowProxy* proxy = nullptr;
};

TEST_F(ShadowProxyTest, MarginsAreTheShadowWidth)
{
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window->contentsMargins(), QMargins(5, 5, 5, 5));
    proxy->setShadow(false);
    EXPECT_EQ(window->contentsMargins(), QMargins(0, 0, 0, 0));
    proxy->setShadow(true);
    EXPECT_EQ(window->contentsMargins(), QMargins(5, 5, 5, 5));
}

TEST_F(ShadowProxyTest, PaintsAFadingShadowAroundAWhiteBody)
{
    const QImage image = rendered();
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::white));
    // The left and top edges fade outwards; the corners are clear at their outer tip.
    EXPECT_NEAR(qAlpha(image.pixel(0, 50)), 5, 2);
    EXPECT_NEAR(qAlpha(image.pixel(2, 50)), 27, 2);
    EXPECT_NEAR(qAlpha(image.pixel(100, 1)), 16, 2);
    EXPECT_NEAR(qAlpha(image.pixel(199, 50)), 5, 2);
    EXPECT_NEAR(qAlpha(image.pixel(100, 99)), 5, 2);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(199, 99)), 0);
}

void expectOpaqueToItsEdges(const QImage& image)
{
    for (const QPoint& point : {QPoint(0, 0), QPoint(0, 50), QPoint(2, 50), QPoint(100, 1),
                                QPoint(199, 99), QPoint(100, 50)})
        EXPECT_EQ(qAlpha(image.pixel(point)), 255) << point.x() << "," << point.y();
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::white));
}

TEST_F(ShadowProxyTest, WithoutShadowTheBodyFillsTheWindow)
{
    proxy->setShadow(false);
    expectOpaqueToItsEdges(rendered());
}

// Where nothing composites, transparent pixels show black: no margin and no translucency, and
// switching the shadow on (a frame leaving maximised) does not bring the margin back.
TEST_F(ShadowProxyTest, WithoutCompositingThereIsNeverAShadowMargin)
{
    build(false);
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground));
    for (const bool on : {true, false, true}) {
        proxy->setShadow(on);
        EXPECT_EQ(window->contentsMargins(), QMargins(0, 0, 0, 0)) << on;
    }
    expectOpaqueToItsEdges(rendered());
}

} // namespace
