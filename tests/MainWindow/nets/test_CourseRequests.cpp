#include "AppData.h"
#include "CheckVersion.h"
#include "GetCourseList.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "RequestJson.h"
#include "ScriptedNet.h"

#include <QSignalSpy>

namespace {

class CourseRequests : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
    }

    void TearDown() override
    {
        m_net->reset();
        LibraryTest::TearDown();
    }

    ScriptedNet* m_net = nullptr;
};

QStringList uuids(const QList<tree::ItemData*>& items)
{
    QStringList found;
    for (const tree::ItemData* item : items)
        found << item->uuid + ":" + QString::number(item->level);
    return found;
}

} // namespace

TEST_F(CourseRequests, VersionCheckSendsTheEditionAndReportsTheNewestVersion)
{
    const QString own = g_mgr->appData->version();
    const struct {
        std::string reply;
        QList<QVariantList> versions;
        QStringList boxes;
        int finished;
    } cases[] = {
        {R"({"version_info":{"value1":"2.0.1","value2":"2.0","value3":"2","remark":"新版本"}})",
         {{"2.0.1", "2.0", "2", "新版本"}}, {}, 1},
        {R"({"errmsg":"","version_info":{"value2":"2.1","value3":9}})", {{own, "2.1", own, ""}}, {}, 1},
        {R"({"errmsg":7,"version_info":[1]})", {}, {"课程平台没有返回版本信息，请稍后重试。"}, 0},
        {R"({"errmsg":""})", {}, {"课程平台没有返回版本信息，请稍后重试。"}, 0},
        {R"({"errmsg":"无此应用","version_info":{"value1":"9"}})", {}, {"无此应用"}, 0},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        m_net->script("CheckVersion", true, c.reply);
        auto* request = NetMgr::instance()->create<CheckVersion>();
        QSignalSpy versions(request, &CheckVersion::sg_newversion);
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        request->start("检查");
        ASSERT_TRUE(request->wait_answer(5000));
        EXPECT_EQ(QList<QVariantList>(versions), c.versions) << c.reply;
        EXPECT_EQ(boxTexts(), c.boxes) << c.reply;
        EXPECT_EQ(finished.count(), c.finished) << c.reply;
    }

    const ScriptedNet::Call call = m_net->calls().at(0);
    EXPECT_EQ(call.extra, "检查");
    const Json::Value sent = requestJson(call.request);
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent["app_name"].asString(), g_mgr->appData->appname().toStdString());
    EXPECT_EQ(sent["app_version"].asString(), own.toStdString());
    EXPECT_EQ(sent["app_type"].asInt(), 1);
    EXPECT_EQ(sent["machine_id"].asString(), "win_machine");
}

TEST_F(CourseRequests, CourseListBuildsTheCoursesItemsAndPictures)
{
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    m_net->script("GetCourseList", true, R"({"files_tree":{
        "myself":{"uuid":"course","category":8,"name":"课程"},
        "files":[{"uuid":"intro","course_uuid":"course","file_type":0,"file_path":"/ignored"},
                 {"uuid":"cover","file_type":3,"src_md5":")" + md5 + R"(","upload_key":"c.jpg"}],
        "children":[{"myself":{"uuid":"chapter","category":9,"parent_uuid":"course","file_path":"/ignored","remark1":"r"},
                     "files":[{"uuid":"lesson","course_uuid":"chapter","size":12},
                              {"uuid":"ad","file_type":4,"duration":5}]}]}})");
    tree::ItemData course;
    course.account_id = 70;
    course.pictures = {new tree::ItemData};

    auto* request = NetMgr::instance()->create<GetCourseList>();
    QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
    request->start("course", &course, "tok-5");
    ASSERT_TRUE(request->wait_answer(5000));

    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(uuids(request->items), QStringList({"intro:0", "chapter:0", "lesson:1"}));
    EXPECT_EQ(uuids(course.pictures), QStringList({"cover:0", "ad:1"}));
    EXPECT_EQ(course.pictures[0]->path, LibraryPath::picture_folder() + "/" + QString::fromStdString(md5) + ".jpg");
    EXPECT_EQ(request->items[0]->path, "");
    EXPECT_EQ(request->items[0]->parent_uuid, "course");
    EXPECT_EQ(request->items[1]->path, "");
    EXPECT_EQ(request->items[1]->remark1, "");
    EXPECT_EQ(request->items[1]->parent_uuid, "course");
    EXPECT_EQ(request->items[2]->size, 12);

    const ScriptedNet::Call call = m_net->calls().at(0);
    EXPECT_EQ(call.extra, "tok-5");
    const Json::Value sent = requestJson(call.request);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent["account_id"].asInt(), 70);
    EXPECT_EQ(sent["course_uuid"].asString(), "course");
}

// A reply without the course's tree fails as the library request does.
TEST_F(CourseRequests, CourseListForAnotherNodeOrWithoutATreeChangesNothing)
{
    tree::ItemData course;
    auto* kept = new tree::ItemData;
    course.pictures = {kept};
    const struct {
        std::string reply;
        QStringList boxes;
        int finished;
    } cases[] = {
        {R"({"files_tree":{"myself":{"uuid":"other"},"files":[{"uuid":"f"}]}})", {"查询接口返回节点不对应！"}, 0},
        {R"({"files_tree":{"myself":{},"files":[{"uuid":"f"}]}})", {"查询接口返回节点不对应！"}, 0},
        {"{}", {"tree field is missing .."}, 0},
        {R"({"errmsg":"不读取","other":1})", {"tree field is missing .."}, 0},
        {R"({"files_tree":null})", {"tree field is missing .."}, 0},
        {R"({"files_tree":[{"myself":{"uuid":"course"},"files":[{"uuid":"f"}]}]})", {"tree field is missing .."}, 0},
        {R"({"files_tree":"course"})", {"tree field is missing .."}, 0},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        m_net->script("GetCourseList", true, c.reply);
        auto* request = NetMgr::instance()->create<GetCourseList>();
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        request->start("course", &course, "t");
        ASSERT_TRUE(request->wait_answer(5000));
        EXPECT_EQ(boxTexts(), c.boxes) << c.reply;
        EXPECT_EQ(finished.count(), c.finished) << c.reply;
        EXPECT_TRUE(request->items.isEmpty()) << c.reply;
        EXPECT_EQ(course.pictures, QList<tree::ItemData*>{kept}) << c.reply;
    }
}
