// A course's header row asks before it asks to remove its course.
#include "GData.h"
#include "LibraryTest.h"
#include "TreeHead.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

class CourseHeader : public LibraryTest
{
};

} // namespace

TEST_F(CourseHeader, DeleteAsksAndRemovesOnlyOnTheConfirmingButton)
{
    QTreeWidgetItem row;
    // The name carries tags because a label that detects its format by itself would render them as
    // bold text.
    TreeHead head(&row, "课程<b>一</b>");
    EXPECT_EQ(head.findChild<QLabel*>("label_name")->text(), "课程<b>一</b>");
    // text() returns the raw string in either format, so this check is the one that shows the tags
    // are not rendered.
    EXPECT_EQ(head.findChild<QLabel*>("label_name")->textFormat(), Qt::PlainText);
    QSignalSpy removed(&head, &TreeHead::sg_remove);
    const Language& texts = g_gdata->language;
    // Both answers are tried on the same header. Two boxes but a single signal must result, so one
    // of the answers has to leave the course in place.
    for (int answer : {1, 0}) {
        zr::MessageBox::setHook([&](const zr::MessageBox::Call& call) {
            m_boxes.append(call);
            return answer;
        });
        head.on_toolButton_header_delete_clicked();
    }
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_EQ(m_boxes[0].title, texts.text(1));
    EXPECT_EQ(m_boxes[0].text, texts.text(200));
    EXPECT_EQ(m_boxes[0].buttons, (QStringList{texts.text(130), texts.text(3)}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].value<QTreeWidgetItem*>(), &row);
}
