// The pictures that the start page, the seek slider, the text strip and the course page load by
// name are built in, and the loading animation plays.
#include <QColor>
#include <QImage>
#include <QMovie>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(NamedPictures, LoadWithTheirSizesAndTransparency)
{
    const struct {
        const char* path;
        QSize size;
    } pictures[] = {
        {":/themes/images/start.png", {8, 12}},
        {":/themes/images/end.png", {8, 12}},
        {":/themes/images/center/ad_backimg.png", {200, 40}},
        {":/themes/images/course/default_image.png", {96, 54}},
        {":/different/MqPlayer/center.png", {383, 209}},
    };
    for (const auto& picture : pictures) {
        const QImage image(picture.path);
        EXPECT_EQ(image.size(), picture.size) << picture.path;
        EXPECT_TRUE(image.hasAlphaChannel()) << picture.path;
    }
}

TEST(NamedPictures, LoadingAnimationRunsTwelveDifferentFrames)
{
    QMovie movie(":/themes/images/center/loading3.gif");
    ASSERT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameCount(), 12);
    EXPECT_EQ(movie.loopCount(), -1) << "loops for ever";
    std::vector<QImage> frames;
    for (int i = 0; i < movie.frameCount(); ++i) {
        ASSERT_TRUE(movie.jumpToFrame(i));
        frames.push_back(movie.currentImage());
        EXPECT_EQ(frames.back().size(), QSize(40, 40));
        EXPECT_GT(movie.nextFrameDelay(), 0);
    }
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_NE(frames[i], frames[i - 1]) << "frame " << i;
    // The first frame's leading dot sits at the top in the theme's light blue; the middle is clear.
    const QColor dot = frames[0].pixelColor(20, 7);
    EXPECT_LT(std::abs(dot.red() - 0x5c) + std::abs(dot.green() - 0xad) + std::abs(dot.blue() - 0xff), 30)
        << dot.name().toStdString();
    EXPECT_EQ(frames[0].pixelColor(20, 20).alpha(), 0);
}
