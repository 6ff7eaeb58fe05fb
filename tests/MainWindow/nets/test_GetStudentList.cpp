#include "GetStudentList.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "NetMgr.h"
#include "RequestJson.h"
#include "ScriptedNet.h"
#include "StudentData.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QThread>
#include <QVariant>

#include <mutex>

namespace {

const char* const kMd5 = "0123456789abcdef0123456789ABCDEF";

// What the program writes to the debug stream while it lives, with the thread that wrote it.
class MessageLog
{
public:
    struct Message
    {
        QThread* thread;
        QString text;
    };

    MessageLog() { s_previous = qInstallMessageHandler(&MessageLog::record); }
    ~MessageLog() { qInstallMessageHandler(s_previous); }

    static QList<Message> messages()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_messages;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_messages.append({QThread::currentThread(), text});
    }

    static inline std::mutex s_mutex;
    static inline QList<Message> s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

class Library : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
        m_student.user_name = "reader";
        m_student.account_id = 70;
        m_student.id = 11;
        m_student.token = "tok-2";
    }

    void TearDown() override
    {
        m_net->reset();
        LibraryTest::TearDown();
    }

    // Fetches the library with the reply; the spies see what the account and the request report.
    void fetch(const std::string& reply, bool update = false)
    {
        m_net->script("GetStudentList", true, reply);
        auto* request = NetMgr::instance()->create<GetStudentList>();
        m_okay = std::make_unique<QSignalSpy>(&m_student, &StudentData::sg_okay);
        m_finished = std::make_unique<QSignalSpy>(request, qOverload<int>(&NetObject::sg_finished));
        request->start(&m_student, update);
        ASSERT_TRUE(request->wait_answer(5000));
    }

    QStringList uuids() const
    {
        QStringList found;
        for (const tree::ItemData* item : m_student.items)
            found << item->uuid + ":" + QString::number(item->level);
        return found;
    }

    ScriptedNet* m_net = nullptr;
    StudentData m_student;
    std::unique_ptr<QSignalSpy> m_okay;
    std::unique_ptr<QSignalSpy> m_finished;
};

} // namespace

TEST_F(Library, SendsTheAccountsIdsWithItsToken)
{
    fetch(R"({"files_tree":{"children":[]}})");
    const std::vector<ScriptedNet::Call> calls = m_net->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "GetStudentList");
    EXPECT_EQ(calls[0].extra, "tok-2");
    const Json::Value sent = requestJson(calls[0].request);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent["account_id"].isInt());
    EXPECT_EQ(sent["account_id"].asInt(), 70);
    EXPECT_EQ(sent["id"].asInt(), 11);
}

TEST_F(Library, EveryFieldOfTheReplyReachesTheItemsDepthFirst)
{
    fetch(std::string(R"({"files_tree":{"children":[
        {"myself":{"account_id":70,"id":1,"uuid":"top","parent_uuid":"","category":6,"file_path":"/分类",
                   "name":"分类","discrible":"描述","order_num":3,"remark1":"r1","remark2":"{\"ad\":1}",
                   "preimg_uuid":"p1"},
         "files":[{"account_id":70,"id":77,"uuid":"f1","course_uuid":"top","name":"第一课","discrible":"d",
                   "order_num":2,"upload_finished":5,"preimg_uuid":"p2","src_md5":")") + kMd5 + R"(","md5":"m",
                   "zr_path":"z","duration":61,"file_type":0,"size":5000000000,"download_url":"https://h/f1.zr",
                   "upload_key":"k/f1.zr","file_path":"/fp"},
                  {"uuid":"pic","file_type":3,"src_md5":")" + kMd5 + R"(","upload_key":"cover.v2.png"}],
         "children":[{"myself":{"uuid":"course","category":8,"id":42,"parent_uuid":"top"},
                      "children":[{"myself":{"uuid":"deep","category":9}}]}]},
        {"myself":{"uuid":"second","category":6}}]}})",
          true);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    ASSERT_EQ(uuids(), QStringList({"top:0", "f1:1", "pic:1", "course:1", "deep:2", "second:0"}));

    const tree::ItemData* folder = m_student.items[0];
    const tree::ItemData* file = m_student.items[1];
    const struct {
        const char* field;
        QVariant read;
        QVariant expected;
    } fields[] = {
        {"folder account_id", folder->account_id, 70},
        {"folder id", folder->id, 1},
        {"folder parent_uuid", folder->parent_uuid, ""},
        {"folder category", folder->category, 6},
        {"folder path", folder->path, "/分类"},
        {"folder name", folder->name, "分类"},
        {"folder discrible", folder->discrible, "描述"},
        {"folder order_num", folder->order_num, 3},
        {"folder remark1", folder->remark1, "r1"},
        {"folder remark2", folder->remark2, "{\"ad\":1}"},
        {"folder preimg_uuid", folder->preimg_uuid, "p1"},
        {"folder file_type", folder->file_type, 0},
        {"folder local", folder->local, false},
        {"file account_id", file->account_id, 70},
        {"file id", file->id, 77},
        {"file parent_uuid", file->parent_uuid, "top"},
        {"file category", file->category, 11},
        {"file name", file->name, "第一课"},
        {"file discrible", file->discrible, "d"},
        {"file order_num", file->order_num, 2},
        {"file upload_finished", file->upload_finished, true},
        {"file preimg_uuid", file->preimg_uuid, "p2"},
        {"file src_md5", file->src_md5, kMd5},
        {"file md5", file->md5, "m"},
        {"file zr_path", file->zr_path, "z"},
        {"file duration", file->duration, 61},
        {"file file_type", file->file_type, 0},
        {"file size", file->size, 5000000000LL},
        {"file download_url", file->download_url, "https://h/f1.zr"},
        {"file upload_key", file->upload_key, "k/f1.zr"},
        {"file path", file->path, "/fp"},
        {"file remark1", file->remark1, ""},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.read, f.expected) << f.field << " reads " << f.read.toString().toStdString();

    // A picture is cached in the user's own cache folder under its MD5 and last extension.
    const tree::ItemData* picture = m_student.items[2];
    EXPECT_EQ(picture->path, LibraryPath::picture_folder() + "/" + kMd5 + ".png");
    EXPECT_TRUE(picture->path.startsWith(TestEnvironment::root() + "/cache/"));
    EXPECT_EQ(picture->name, "");
    EXPECT_EQ(picture->parent_uuid, "");

    EXPECT_EQ(m_student.items[3]->id, 42);
    EXPECT_EQ(m_student.items[3]->parent_uuid, "top");
    EXPECT_EQ(m_student.items[4]->name, "unknow");

    ASSERT_EQ(m_okay->count(), 1);
    EXPECT_EQ(m_okay->at(0), QVariantList({"reader", true}));
    EXPECT_EQ(m_finished->count(), 1);
}

// An empty reply is no library either, though it has no text to show.
// A library reply runs to megabytes: it is read on the worker thread, where the refusal of a
// picture's name is written, and only its length reaches the debug stream.
TEST_F(Library, TheReplyIsReadOnTheWorkerAndOnlyItsLengthIsPrinted)
{
    const std::string reply = R"({"files_tree":{"children":[{"myself":{"uuid":"n","name":"私密课程名"},
        "files":[{"uuid":"p","file_type":3,"src_md5":"../x","upload_key":"p.png"}]}]}})";
    const MessageLog log;
    fetch(reply);
    ASSERT_EQ(m_okay->count(), 1);
    QStringList texts;
    bool refusedOnWorker = false;
    for (const MessageLog::Message& message : log.messages()) {
        texts << message.text;
        refusedOnWorker |= message.text.contains("picture refused") && message.thread != QThread::currentThread();
    }
    EXPECT_TRUE(refusedOnWorker) << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.join('\n').contains("私密课程名")) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains(QString("library reply: %1 characters").arg(QString::fromStdString(reply).size())));
}

TEST_F(Library, MissingTreesAreErrorsAndAddNothing)
{
    const struct {
        std::string reply;
        QStringList shown;
    } cases[] = {
        {R"({"errmsg":"令牌过期"})", {"tree field is missing .."}},
        {R"({"files_tree":null})", {"tree field is missing .."}},
        {R"({"files_tree":{}})", {"tree children field is missing .."}},
        {R"({"files_tree":{"children":null}})", {"tree children field is missing .."}},
        {R"({"files_tree":7})", {"tree children field is missing .."}},
        {"<html>维护中</html>", {"<html>维护中</html>"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        fetch(c.reply);
        EXPECT_EQ(boxTexts(), c.shown) << c.reply;
        EXPECT_TRUE(m_student.items.isEmpty()) << c.reply;
        EXPECT_EQ(m_okay->count(), 0) << c.reply;
        EXPECT_EQ(m_finished->count(), 0) << c.reply;
    }
}

// Odd shapes build what they can, never fail, and still complete the account.
TEST_F(Library, NodesOfOddShapesBuildWhatTheyHold)
{
    const struct {
        std::string reply;
        QStringList items;
    } cases[] = {
        {R"({"files_tree":{"children":[]}})", {}},
        {R"({"files_tree":{"children":{"myself":{"uuid":"x"}}}})", {}},
        {R"({"files_tree":{"children":[{"myself":null,"files":[{"uuid":"a"},{"uuid":"b"}]}]}})", {"a:1", "b:1"}},
        {R"({"files_tree":{"children":[{"myself":{"uuid":"n"},"files":{"uuid":"a"},"children":"x"}]}})", {"n:0"}},
        {R"({"files_tree":{"children":[1,"s",null,[],{"myself":"t"},{"files":[3,{"uuid":"c"}]}]}})", {"c:1"}},
    };
    for (const auto& c : cases) {
        m_student.items.clear();
        fetch(c.reply);
        EXPECT_TRUE(m_boxes.isEmpty()) << c.reply;
        EXPECT_EQ(uuids(), c.items) << c.reply;
        EXPECT_EQ(m_okay->count(), 1) << c.reply;
        EXPECT_EQ(m_finished->count(), 1) << c.reply;
    }
}

TEST_F(Library, FieldsOfTheWrongTypeKeepTheirDefaults)
{
    fetch(R"({"files_tree":{"children":[{"myself":{"uuid":9,"category":"6","name":[],"order_num":2.7},
              "files":[{"uuid":"f","size":"big","duration":1e300,"upload_finished":true,"file_type":null,
                        "name":{},"id":-3000000000}]}]}})");
    ASSERT_EQ(m_student.items.size(), 2);
    const tree::ItemData* folder = m_student.items[0];
    EXPECT_EQ(folder->uuid, "");
    EXPECT_EQ(folder->category, 100);
    EXPECT_EQ(folder->name, "unknow");
    EXPECT_EQ(folder->order_num, 2);
    const tree::ItemData* file = m_student.items[1];
    EXPECT_EQ(file->size, 0);
    EXPECT_EQ(file->duration, 0);
    EXPECT_TRUE(file->upload_finished);
    EXPECT_EQ(file->file_type, -1);
    EXPECT_EQ(file->name, "");
    EXPECT_EQ(file->id, 0);
}

TEST_F(Library, PicturesWhoseNamesWouldLeaveTheCacheGetNoPath)
{
    fetch(std::string(R"({"files_tree":{"children":[{"files":[
        {"uuid":"md5","file_type":4,"src_md5":"../../../../etc/passwd","upload_key":"a.png"},
        {"uuid":"ext","file_type":3,"src_md5":")") + kMd5 + R"(","upload_key":"a./../../x"},
        {"uuid":"bare","file_type":3,"src_md5":")" + kMd5 + R"(","upload_key":"cover"}]}]}})");
    ASSERT_EQ(m_student.items.size(), 3);
    EXPECT_EQ(m_student.items[0]->path, "");
    EXPECT_EQ(m_student.items[1]->path, "");
    EXPECT_EQ(m_student.items[2]->path, LibraryPath::picture_folder() + "/" + kMd5 + "cover");
}
