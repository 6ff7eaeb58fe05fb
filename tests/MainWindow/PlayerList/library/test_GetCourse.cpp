// The public category tree request, filling a category tree widget.
#include "GetCourse.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "NetMgr.h"
#include "ScriptedNet.h"
#include "TreeWidget.h"
#include "TreeWidgetItem.h"

#include <QSignalSpy>

namespace {

// The test answers the category request with scripted replies and compares the rows of the tree,
// the message boxes and the finished signal. This helper flattens the tree from top to bottom,
// parents before their children, into "uuid:level:path" texts, so one list comparison covers
// order, nesting and paths.
QStringList rows(TreeWidget& tree)
{
    QStringList found;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const tree::ItemData* item = static_cast<TreeWidgetItem*>(*it)->item();
        found << item->uuid + ":" + QString::number(item->level) + ":" + item->path;
    }
    return found;
}

} // namespace

TEST_F(LibraryTest, CategoryTreeRequestFillsTheTreeOrShowsItsError)
{
    ScriptedNet& net = ScriptedNet::install();
    // In the nested reply "b" comes before "a" because its order_num is 1 against 2; "c" sits one
    // level deeper, and the file "f" gets no row.
    const struct {
        const char* what;
        bool ok;
        std::string reply;
        QStringList rows;
        QStringList boxes;
    } cases[] = {
        {"nested categories",
         true,
         R"({"course_tree":[{"myself":{"uuid":"a","category":6,"name":"A","file_path":"p/a","order_num":2},
                             "children":[{"myself":{"uuid":"c","category":8,"parent_uuid":"a","name":"C"},"files":[{"uuid":"f"}]}]},
                            {"myself":{"uuid":"b","category":6,"name":"B","order_num":1}}]})",
         {"b:0:", "a:0:p/a", "c:1:"},
         {}},
        {"empty tree", true, R"({"course_tree":[]})", {}, {}},
        {"no tree", true, "{}", {"keep:0:"}, {"tree field is missing .."}},
        {"tree of the wrong shape", true, R"({"course_tree":{"myself":{"uuid":"x"}}})", {"keep:0:"},
         {"tree field is missing .."}},
        {"not JSON", true, "<html>busy</html>", {"keep:0:"}, {"<html>busy</html>"}},
        {"module failure", false, "网络错误", {"keep:0:"}, {"网络错误"}},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        net.reset();
        net.script("GetCourse", c.ok, c.reply);
        TreeWidget tree;
        tree::ItemData kept;
        // This row tells a replaced tree from an untouched one: an empty course_tree removes it,
        // while a reply that cannot be used leaves it in place.
        kept.uuid = "keep";
        kept.category = 6;
        tree.set_items({&kept}, "");
        GetCourse* request = NetMgr::instance()->get_course(&tree);
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        ASSERT_TRUE(request->wait_answer(5000)) << c.what;
        EXPECT_EQ(request->request_json(), "") << c.what;
        EXPECT_EQ(rows(tree), c.rows) << c.what;
        EXPECT_EQ(boxTexts(), c.boxes) << c.what;
        // The finished signal is expected only where no error box was shown.
        EXPECT_EQ(finished.size(), c.boxes.isEmpty() ? 1 : 0) << c.what;
        NetMgr::instance()->slot_result(request->id);
    }
    ScriptedNet::uninstall();
}
