// library_bench: how long the GUI thread stalls when an account with a large library logs in and
// when its largest course opens. The library is generated into a temporary folder as a catalogue
// that the real network module answers in-process; the log-in goes through the program's own
// requests, accounts window and list panel, and the course opens as the user opens it: its
// categories are expanded, then its row in the category tree is clicked. An event-loop watchdog
// (a 2 ms timer on the GUI thread) records the longest gap between its ticks in each phase, up
// to half a second after the phase's result is shown.
//
//   cmake --build build --target library_bench
//   build/bench/library/library_bench [--lessons N] [--largest M]     (defaults: 20000, 4000)
//
// Runs offscreen unless QT_QPA_PLATFORM names another platform. Target: a longest stall under
// 100 ms in each phase. Needs an idle machine: a busy one stalls any thread now and then.
#include "CategoryListForm.h"
#include "Config.h"
#include "Crypto.h"
#include "CourseDetailForm.h"
#include "CourseListForm.h"
#include "EventLoopWatchdog.h"
#include "GData.h"
#include "HVTree.h"
#include "ItemData.h"
#include "JsonUtil.h"
#include "ListForm.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "TestCatalogue.h"
#include "TreeWidget.h"
#include "TreeWidgetItem.h"
#include "UserData.h"

#include <json/value.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace crypto = zr::platform::crypto;

constexpr const char* kUser = "bench01";
constexpr const char* kPassword = "Bench#01";
constexpr int kAccountId = 101;
constexpr int kStudentId = 1;
constexpr int kLessonsPerCourse = 400;
constexpr int kLessonsPerChapter = 100;
constexpr int kFirstCourseId = 9000;
constexpr int kTopCategories = 4;
constexpr int kSubcategories = 3;

struct Shape
{
    int lessons = 20000;
    int largest = 4000;
};

bool parseArguments(int argc, char** argv, Shape& shape)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--lessons") == 0)
            shape.lessons = value;
        else if (std::strcmp(argv[i], "--largest") == 0)
            shape.largest = value;
        else
            return false;
    }
    return argc % 2 == 1 && shape.largest > 0 && shape.lessons >= shape.largest;
}

Json::Value node(const std::string& uuid, int category, int id, const std::string& name, int order)
{
    Json::Value myself;
    myself["uuid"] = uuid;
    myself["category"] = category;
    myself["id"] = id;
    myself["name"] = name;
    myself["discrible"] = "生成的课程库中的一门课程。";
    myself["order_num"] = order;
    myself["account_id"] = kAccountId;
    Json::Value made;
    made["myself"] = myself;
    return made;
}

std::string md5Like(int id)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032x", id);
    return text;
}

Json::Value file(int id, const std::string& parent, const std::string& name, int fileType, const std::string& media,
                 int order)
{
    Json::Value made;
    made["id"] = id;
    made["uuid"] = "file-" + std::to_string(id);
    made["course_uuid"] = parent;
    made["name"] = name;
    made["file_type"] = fileType;
    made["media"] = media;
    made["upload_key"] = media;
    made["size"] = 1'000'000 + id;
    made["duration"] = 600;
    made["src_md5"] = md5Like(id);
    made["md5"] = md5Like(id);
    made["upload_finished"] = 1;
    made["order_num"] = order;
    made["account_id"] = kAccountId;
    return made;
}

// A course with a cover picture and its lessons in chapters.
Json::Value course(int courseId, int lessons, int& nextFileId)
{
    const std::string uuid = "course-" + std::to_string(courseId);
    Json::Value made = node(uuid, 8, courseId, "课程 " + std::to_string(courseId), courseId);
    made["files"].append(file(nextFileId++, uuid, "封面", 3, "c" + std::to_string(courseId) + "/cover.png", 0));
    for (int first = 0, chapter = 1; first < lessons; first += kLessonsPerChapter, ++chapter) {
        const std::string chapterUuid = uuid + "-ch" + std::to_string(chapter);
        Json::Value folder = node(chapterUuid, 9, 0, "第 " + std::to_string(chapter) + " 章", chapter);
        folder["myself"]["parent_uuid"] = uuid;
        for (int lesson = first; lesson < std::min(lessons, first + kLessonsPerChapter); ++lesson) {
            const std::string media = "c" + std::to_string(courseId) + "/ch" + std::to_string(chapter) + "-"
                                      + std::to_string(lesson - first + 1) + ".mp4";
            folder["files"].append(file(nextFileId++, chapterUuid, "第 " + std::to_string(lesson + 1) + " 课", 1, media,
                                        lesson - first + 1));
        }
        made["children"].append(folder);
    }
    return made;
}

// One account: the largest course first, the other lessons in courses of kLessonsPerCourse,
// spread over the sub-categories.
Json::Value catalogue(const Shape& shape)
{
    Json::Value account;
    account["user_name"] = kUser;
    const std::string salt = "salt-of-bench";
    account["password"]["salt"] = crypto::hex(salt);
    account["password"]["iterations"] = 1000;
    account["password"]["hash"] = crypto::hex(crypto::pbkdf2Sha256(kPassword, salt, 1000));
    account["acc_info"]["id"] = kStudentId;
    account["acc_info"]["account_id"] = kAccountId;
    account["acc_info"]["platform"] = 1;
    account["acc_info"]["user_name"] = kUser;
    account["acc_info"]["user_num"] = "NO-1";
    account["student_courses"] = Json::Value(Json::arrayValue);

    Json::Value subcategories[kTopCategories][kSubcategories];
    for (int top = 0; top < kTopCategories; ++top) {
        for (int sub = 0; sub < kSubcategories; ++sub) {
            const std::string uuid = "cat-" + std::to_string(top) + "-" + std::to_string(sub);
            subcategories[top][sub] = node(uuid, 7, 0, "子分类 " + std::to_string(top * kSubcategories + sub), sub);
            subcategories[top][sub]["myself"]["parent_uuid"] = "cat-" + std::to_string(top);
        }
    }
    int nextFileId = 1;
    int courseIndex = 0;
    for (int left = shape.lessons; left > 0; ++courseIndex) {
        const int lessons = courseIndex == 0 ? shape.largest : std::min(left, kLessonsPerCourse);
        const int courseId = kFirstCourseId + courseIndex;
        Json::Value& parent = subcategories[courseIndex % kTopCategories][courseIndex / kTopCategories % kSubcategories];
        Json::Value made = course(courseId, lessons, nextFileId);
        made["myself"]["parent_uuid"] = parent["myself"]["uuid"];
        parent["children"].append(made);
        Json::Value entry;
        entry["course_id"] = courseId;
        entry["account_id"] = kAccountId;
        entry["id"] = 20000 + courseIndex;
        entry["student_id"] = kStudentId;
        entry["platform"] = 1;
        entry["play_type"] = 0;
        account["student_courses"].append(entry);
        left -= lessons;
    }
    for (int top = 0; top < kTopCategories; ++top) {
        Json::Value category = node("cat-" + std::to_string(top), 6, 0, "分类 " + std::to_string(top), top);
        for (Json::Value& sub : subcategories[top])
            category["children"].append(sub);
        account["files_tree"]["children"].append(category);
    }

    Json::Value document =
        zr::platform::testing::catalogueSettings("bench-signing-key-0123456789abcdef", "MqPlayer", "1.0.0", "");
    document["course_tree"] = Json::Value(Json::arrayValue);
    document["accounts"].append(account);
    return document;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The built-in edition with the catalogue as its platform, beside the program, where the
// module manager looks for it.
bool writeEdition(const QString& catalogue)
{
    QFile builtIn(":/different/MqPlayer/orvel.xml");
    if (!builtIn.open(QIODevice::ReadOnly))
        return false;
    QString edition = QString::fromUtf8(builtIn.readAll());
    edition.replace("<value>platform/demo-catalogue.json</value>", "<value>file://" + catalogue + "</value>");
    return writeFile(QCoreApplication::applicationDirPath() + "/orvel.xml", edition.toUtf8());
}

// Runs the event loop until `done` holds (checked every 10 ms) or the limit passes; true when
// it held. The loop then runs `settleMs` more, for the paints and queued work that follow.
bool runUntil(const std::function<bool()>& done, int limitMs, int settleMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    const bool held = done();
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

template <typename Widget>
Widget* shownPage(QWidget* form)
{
    auto* stack = form->findChild<QStackedWidget*>("stackedWidget", Qt::FindDirectChildrenOnly);
    return stack ? qobject_cast<Widget*>(stack->currentWidget()) : nullptr;
}

// The lesson rows of a course page: the rows without children (its chapters hold them).
int lessonRows(QTreeWidget* lessons)
{
    int count = 0;
    for (QTreeWidgetItemIterator row(lessons); *row; ++row)
        count += (*row)->childCount() == 0;
    return count;
}

QTreeWidgetItem* rowOfCourse(TreeWidget* tree, int courseId)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const tree::ItemData* item = static_cast<TreeWidgetItem*>(*it)->item();
        if (item && item->category == tree::ItemData::kCourse && item->id == courseId)
            return *it;
    }
    return nullptr;
}

void report(const char* phase, const char* shown, qint64 shownMs, qint64 stallMs)
{
    std::printf("%-8s %s after %lld ms; longest GUI-thread stall %lld ms (target < 100 ms)%s\n", phase, shown,
                static_cast<long long>(shownMs), static_cast<long long>(stallMs), stallMs < 100 ? "" : "  MISSED");
}

int run(const Shape& shape, const QString& root)
{
    const std::string document = zr::platform::json::write(catalogue(shape));
    const QString cataloguePath = root + "/catalogue.json";
    if (!writeFile(cataloguePath, QByteArray::fromStdString(document)) || !writeEdition(cataloguePath)) {
        std::fprintf(stderr, "library_bench: cannot write the catalogue or the edition beside the program\n");
        return 1;
    }
    // The cover that the largest course's page fetches.
    const QString coverFolder = root + "/pictures/c" + QString::number(kFirstCourseId);
    QImage cover(96, 54, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    if (!QDir().mkpath(coverFolder) || !cover.save(coverFolder + "/cover.png")) {
        std::fprintf(stderr, "library_bench: cannot write the course's cover\n");
        return 1;
    }
    QStringList boxes;
    zr::MessageBox::setHook([&boxes](const zr::MessageBox::Call& call) {
        boxes << call.text;
        return 0;
    });
    g_mgr = new share::Mgr("ZrPlayer");
    QFile::remove(QCoreApplication::applicationDirPath() + "/orvel.xml");
    if (!g_mgr->module("Tunekit")) {
        std::fprintf(stderr, "library_bench: the network module is not beside the program\n");
        return 1;
    }
    QDir().mkpath(root + "/downloads");
    g_mgr->config->setValue("cfg_local_dir", root + "/downloads");
    g_gdata = new GData;
    auto* window = new MainWindow(nullptr);
    g_gdata->set_main_window(window);
    window->resize(1280, 800);
    window->show();
    auto* list = window->findChild<ListForm*>();
    auto* categories = list->findChild<CategoryListForm*>();
    auto* courses = list->findChild<CourseListForm*>();
    runUntil([] { return false; }, 0, 500);

    std::printf("library: %d lessons in %d courses, reply %.1f MB; largest course %d lessons\n", shape.lessons,
                1 + (shape.lessons - shape.largest + kLessonsPerCourse - 1) / kLessonsPerCourse,
                double(document.size()) / 1e6, shape.largest);
    EventLoopWatchdog watchdog(2);
    QElapsedTimer phase;

    watchdog.restart();
    phase.start();
    QTimer::singleShot(0, [] { NetMgr::instance()->create<StudentLogin>()->start(kUser, kPassword); });
    qint64 shownMs = -1;
    const bool loggedIn = runUntil(
        [&] {
            auto* tree = shownPage<TreeWidget>(categories);
            if (tree && tree->account == kUser && shownMs < 0)
                shownMs = phase.elapsed();
            return shownMs >= 0;
        },
        60000, 500);
    if (!loggedIn) {
        std::fprintf(stderr, "library_bench: the log-in did not show the category tree: %s\n",
                     boxes.join(" | ").toLocal8Bit().constData());
        return 1;
    }
    report("log-in:", "category tree shown", shownMs, watchdog.longest_gap_ms());

    StudentData* account = g_gdata->userData->find_student(kUser);
    QTreeWidgetItem* row = rowOfCourse(account->tree_widget, kFirstCourseId);
    if (!row) {
        std::fprintf(stderr, "library_bench: the largest course has no row in the category tree\n");
        return 1;
    }
    watchdog.restart();
    phase.start();
    // As the user does: the course's categories are opened, then the course is clicked.
    QTimer::singleShot(0, [row] {
        for (QTreeWidgetItem* above = row->parent(); above; above = above->parent())
            above->setExpanded(true);
    });
    QTimer::singleShot(0, [account, row] { account->tree_widget->slot_itemClicked(row, 0); });
    shownMs = -1;
    const bool opened = runUntil(
        [&] {
            auto* page = shownPage<CourseDetailForm>(courses);
            if (page && lessonRows(page->lesson_tree()) == shape.largest && shownMs < 0)
                shownMs = phase.elapsed();
            return shownMs >= 0;
        },
        60000, 500);
    if (!opened) {
        std::fprintf(stderr, "library_bench: the course page did not show its %d lessons\n", shape.largest);
        return 1;
    }
    report("course:", "lesson list shown", shownMs, watchdog.longest_gap_ms());
    if (boxes.isEmpty())
        return 0;
    std::fprintf(stderr, "library_bench: boxes were shown: %s\n", boxes.join(" | ").toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Shape shape;
    if (!parseArguments(argc, argv, shape)) {
        std::fprintf(stderr, "usage: library_bench [--lessons N] [--largest M]   (N >= M > 0)\n");
        return 2;
    }
    // The accounts, settings, caches and secrets of the run stay in a folder of its own; no
    // Secret Service of the session is used.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = root.path() + "/" + variable;
        QDir().mkpath(folder);
        setenv(variable, folder.toLocal8Bit().constData(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return run(shape, root.path());
}
