#include "LibraryPath.h"

#include <gtest/gtest.h>

TEST(LibraryPath, UploadKeysAreRelativePathsThatStayInTheirFolder)
{
    for (const char* good : {"a.zr", "sub/dir/a.zr", "中文/课程 1.mp4", "a..b", ".hidden"})
        EXPECT_TRUE(LibraryPath::valid_upload_key(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "/etc/passwd", "a/../../b", "..", ".", "./a", "a/.", "a//b", "a/", "a\\b",
                            "a\nb", "a\tb", "\x7f", "x.mp4.part", "a/B.PART", ".part"})
        EXPECT_FALSE(LibraryPath::valid_upload_key(QString::fromUtf8(bad))) << bad;
}

TEST(LibraryPath, Md5sAndExtensionsHaveTheirShape)
{
    EXPECT_TRUE(LibraryPath::valid_md5("0123456789abcdefABCDEF0123456789"));
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789abcdef0123456789abcdeg", "../0123456789abcdef0123456789ab"})
        EXPECT_FALSE(LibraryPath::valid_md5(bad)) << bad;
    for (const char* good : {"png", "a1B2", "1234567890"})
        EXPECT_TRUE(LibraryPath::valid_extension(good)) << good;
    for (const char* bad : {"", "12345678901", "p-g", "p/g", "p.g", "图"})
        EXPECT_FALSE(LibraryPath::valid_extension(QString::fromUtf8(bad))) << bad;
}

TEST(LibraryPath, InsideMeansBelowTheCleanedRoot)
{
    EXPECT_TRUE(LibraryPath::inside("/r", "/r/a"));
    EXPECT_TRUE(LibraryPath::inside("/r/", "/r/a/b"));
    EXPECT_TRUE(LibraryPath::inside("/r/./s/..", "/r/x/../a"));
    EXPECT_FALSE(LibraryPath::inside("/r", "/r"));
    EXPECT_FALSE(LibraryPath::inside("/r", "/r/"));
    EXPECT_FALSE(LibraryPath::inside("/r", "/r/../x"));
    EXPECT_FALSE(LibraryPath::inside("/r", "/rx/a"));
    EXPECT_FALSE(LibraryPath::inside("", "/a"));
}

TEST(LibraryPath, LessonAndPicturePathsAreBuiltOnlyFromGoodNames)
{
    EXPECT_EQ(LibraryPath::lesson("/dl", 7, "a/b.zr"), "/dl/7/a/b.zr");
    EXPECT_EQ(LibraryPath::lesson("/dl/%2%3", -1, "k"), "/dl/%2%3/-1/k");
    EXPECT_EQ(LibraryPath::lesson("/dl", 7, "../../home/x"), "");
    EXPECT_EQ(LibraryPath::lesson("", 7, "a.zr"), "");

    const QString md5 = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(LibraryPath::picture("/c", md5, "x.y.png"), "/c/" + md5 + ".png");
    EXPECT_EQ(LibraryPath::picture("/c", md5, "cover"), "/c/" + md5 + "cover");
    EXPECT_EQ(LibraryPath::picture("/c", md5, "a.png/../../x"), "");
    EXPECT_EQ(LibraryPath::picture("/c", md5, "a."), "");
    EXPECT_EQ(LibraryPath::picture("/c", "../x", "a.png"), "");
}
