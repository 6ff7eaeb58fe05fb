#include "Language.h"

#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(Language, TextsAreThoseOfTheCatalogueInstalledBeforeTheTable)
{
    const Language english;
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(":/cn.qm"));
    QApplication::installTranslator(&chinese);
    const Language translated;
    QApplication::removeTranslator(&chinese);
    const Language englishAgain;

    const struct {
        int id;
        const char* english;
        const char* chinese;
    } cases[] = {
        {117, "Free Scale", "自由大小"},
        {17, "Others", "关于我们"},
        {128, "Sequentail Mode", "列表循环"},
        {200, "Are you sure you want to delete this course ?", "是否删除此课程下载（不删除本地文件）？"},
        {204, "Menu", "菜单"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.text(c.id), c.english);
        EXPECT_EQ(translated.text(c.id), QString::fromUtf8(c.chinese));
        EXPECT_EQ(englishAgain.text(c.id), c.english);
    }
}

TEST(Language, IdsOutsideTheTableGiveANullText)
{
    const Language texts;
    for (int id : {-1, 0, 5, 116, 205})
        EXPECT_TRUE(texts.text(id).isNull()) << id;
}
