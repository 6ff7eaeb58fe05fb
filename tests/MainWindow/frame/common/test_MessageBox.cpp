/*
 * Checks the texts that zr::MessageBox shows and the button index it returns. A BoxWatcher set up
 * beforehand answers the box and records what was shown, as information() returns only with an
 * answer. A hook can take the place of the box and gets the same shortened text.
 */
#include "BoxWatcher.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

using zr::MessageBox;

TEST(MessageBox, ShowsMarkupAsPlainTextAndAnswersWithThePressedButton)
{
    const QString markup = "<a href=\"https://example.invalid/\">找回密码</a><img src=\"file:///tmp/x.png\">";
    BoxWatcher watcher("确定");
    // The answer is the position in the button list, so "确定" as the second button gives 1.
    EXPECT_EQ(MessageBox::information(nullptr, "提示", markup, {"取消", "确定"}), 1);
    ASSERT_EQ(watcher.shown.size(), 1);
    EXPECT_EQ(watcher.shown[0].title, "提示");
    EXPECT_EQ(watcher.shown[0].text, markup);
    EXPECT_EQ(watcher.shown[0].format, Qt::PlainText);
}

// Esc and the close button answer with the button that the box names for them.
TEST(MessageBox, EscapeAndCloseAnswerWithTheEscapeButton)
{
    // The escape index picks the answer whatever the button says. With -1 and a single button,
    // that button answers, which gives 0.
    const struct {
        QString answer;
        QStringList buttons;
        int escape;
        int expected;
    } cases[] = {
        {BoxWatcher::kEscape, {"确定", "取消"}, 1, 1},
        {BoxWatcher::kClose, {"确定", "取消"}, 1, 1},
        {BoxWatcher::kEscape, {"取消", "另存为"}, 0, 0},
        {BoxWatcher::kClose, {"删除", "取消"}, 1, 1},
        {BoxWatcher::kEscape, {"确定"}, -1, 0},
    };
    for (const auto& c : cases) {
        BoxWatcher watcher(c.answer);
        EXPECT_EQ(MessageBox::information(nullptr, "提示", "?", c.buttons, c.escape), c.expected)
            << c.answer.toStdString() << " " << c.buttons.join(',').toStdString();
        EXPECT_EQ(watcher.ignored, 0) << c.answer.toStdString() << " " << c.buttons.join(',').toStdString();
    }
}

TEST(MessageBox, LongTextsAreCutToAReadableLength)
{
    const int limit = MessageBox::kTextLimit;
    // The limit counts UTF-16 units, so a cut can fall inside this character. With limit - 1
    // letters before it, a cut at the limit would leave half a pair, and the whole character is
    // dropped. With limit - 2 letters it just fits and stays.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const struct {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"short", "出错了", "出错了"},
        {"at the limit", QString(limit, 'a'), QString(limit, 'a')},
        {"one past", QString(limit + 1, 'a'), QString(limit, 'a') + "…"},
        {"a character across the cut", QString(limit - 1, 'a') + emoji + "b", QString(limit - 1, 'a') + "…"},
        {"a character before the cut", QString(limit - 2, 'a') + emoji + "b", QString(limit - 2, 'a') + emoji + "…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBox::readable(c.text), c.shown) << c.what;

    const QString huge(2 * 1024 * 1024, QChar(0x9519));
    QList<MessageBox::Call> calls;
    MessageBox::setHook([&](const MessageBox::Call& call) {
        calls.append(call);
        return 0;
    });
    MessageBox::information(nullptr, "提示", huge, {"确定"});
    // The hook refers to the local list and stands in for the box, so it is removed before the
    // real box is opened below.
    MessageBox::setHook({});
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, QString(limit, QChar(0x9519)) + "…");

    BoxWatcher watcher;
    MessageBox::information(nullptr, "提示", huge);
    ASSERT_EQ(watcher.shown.size(), 1);
    EXPECT_EQ(watcher.shown[0].text, QString(limit, QChar(0x9519)) + "…");
}
