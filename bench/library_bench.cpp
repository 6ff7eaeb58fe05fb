// library_bench: how an account with a large library logs in and how its largest course opens.
// The library is generated into a temporary folder as a catalogue that the real network module
// answers in-process; the log-in goes through the program's own requests, accounts window and
// list panel, and the course opens as the user opens it: its categories are expanded, then, a
// moment later, its row in the category tree is clicked, and the opening is timed from the
// click. For each library size it prints the time from the log-in to the category tree shown,
// the longest GUI-thread freeze at log-in and at course opening (an event-loop watchdog, a 2 ms
// timer on the GUI thread, records the longest gap between its ticks, up to half a second after
// the phase's result is shown) and the memory the log-in adds per lesson (resident memory after
// the log-in less before it).
//
//   cmake --build build --target library_bench
//   build/bench/library/library_bench                            (5,000, 20,000 and 50,000 lessons)
//   build/bench/library/library_bench --lessons N [--largest M]  (one size; largest default N / 5)
//
// Each size runs in a process of its own, so that one size's memory does not weigh on the next.
// Runs on the X server of DISPLAY (start one with xvfb-run) and offscreen only without one or
// when QT_QPA_PLATFORM says so: offscreen hides most of the cost of painting rows. The stand-in
// platform lives in the same process and loads its catalogue on its first request; that is done
// before the log-in and printed apart, since a real platform has its catalogue loaded already.
// Targets: freezes under 100 ms, log-in at most 800 ms and at most 3 KiB per lesson at 20,000
// lessons. Needs an idle machine: a busy one stalls any thread now and then.
#include "CategoryListForm.h"
#include "Config.h"
#include "Crypto.h"
#include "CourseDetailForm.h"
#include "CourseListForm.h"
#include "EventLoopWatchdog.h"
#include "GData.h"
#include "HVTree.h"
#include "INet.h"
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
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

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

constexpr int kEverySize[] = {5000, 20000, 50000};
constexpr double kKiB = 1024.0;

// No lessons: every size of kEverySize, each in a process of its own.
struct Shape
{
    int lessons = 0;
    int largest = 0;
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
    if (shape.largest == 0)
        shape.largest = shape.lessons / 5;
    return argc % 2 == 1 && (shape.lessons == 0 || (shape.largest > 0 && shape.lessons >= shape.largest));
}

qint64 residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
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

// A course with a cover picture, whose content has the digest `coverMd5`, and its lessons in
// chapters.
Json::Value course(int courseId, int lessons, int& nextFileId, const std::string& coverMd5)
{
    const std::string uuid = "course-" + std::to_string(courseId);
    Json::Value made = node(uuid, 8, courseId, "课程 " + std::to_string(courseId), courseId);
    Json::Value cover = file(nextFileId++, uuid, "封面", 3, "c" + std::to_string(courseId) + "/cover.png", 0);
    cover["src_md5"] = coverMd5;
    made["files"].append(cover);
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
// spread over the sub-categories. Every course's cover has the content of the largest one's.
Json::Value catalogue(const Shape& shape, const std::string& coverMd5)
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
        Json::Value made = course(courseId, lessons, nextFileId, coverMd5);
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

void report(const char* phase, const char* shown, qint64 shownMs, const char* shownTarget, qint64 stallMs)
{
    std::printf("%-8s %s after %lld ms%s; longest GUI-thread freeze %lld ms (target < 100 ms)%s\n", phase, shown,
                static_cast<long long>(shownMs), shownTarget, static_cast<long long>(stallMs),
                stallMs < 100 ? "" : "  MISSED");
}

// The cover that the largest course's page fetches; returns its MD5 in hex, empty on failure.
std::string writeCover(const QString& root)
{
    const QString folder = root + "/pictures/c" + QString::number(kFirstCourseId);
    QImage cover(96, 54, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    if (!QDir().mkpath(folder) || !cover.save(folder + "/cover.png"))
        return {};
    QFile saved(folder + "/cover.png");
    if (!saved.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Md5).toHex().toStdString();
}

// The download folder is read from the settings a moment after the window is made; lessons
// listed before it would all be refused.
bool waitForDownloadFolder(const QString& folder)
{
    return runUntil([&folder] { return g_gdata->download_dir() == folder; }, 5000, 0);
}

// The stand-in platform loads its catalogue on its first request, in this process; a real
// platform has it loaded already.
void warmPlatform()
{
    auto* net = dynamic_cast<share::INet*>(g_mgr->module("Tunekit"));
    const qint64 before = residentBytes();
    QElapsedTimer clock;
    clock.start();
    std::string out;
    net->GetCourse(out);
    std::printf("platform: the in-process stand-in loaded its catalogue in %lld ms and %.0f MiB (not counted below)\n",
                static_cast<long long>(clock.elapsed()), double(residentBytes() - before) / kKiB / kKiB);
}

void reportMemory(const Shape& shape, qint64 before, qint64 after)
{
    const double perLesson = double(after - before) / kKiB / shape.lessons;
    std::printf("memory:  %.0f MiB after the log-in, %.0f MiB more than before it: %.2f KiB per lesson "
                "(target <= 3 KiB)%s\n",
                double(after) / kKiB / kKiB, double(after - before) / kKiB / kKiB, perLesson,
                perLesson <= 3.0 ? "" : "  MISSED");
}

int run(const Shape& shape, const QString& root)
{
    const std::string coverMd5 = writeCover(root);
    const std::string document = zr::platform::json::write(catalogue(shape, coverMd5));
    const QString cataloguePath = root + "/catalogue.json";
    if (coverMd5.empty() || !writeFile(cataloguePath, QByteArray::fromStdString(document))
        || !writeEdition(cataloguePath)) {
        std::fprintf(stderr, "library_bench: cannot write the cover, the catalogue or the edition beside the program\n");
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
    const QString downloads = root + "/downloads";
    QDir().mkpath(downloads);
    g_mgr->config->setValue("cfg_local_dir", downloads);
    g_gdata = new GData;
    auto* window = new MainWindow(nullptr);
    g_gdata->set_main_window(window);
    window->resize(1280, 800);
    window->show();
    auto* list = window->findChild<ListForm*>();
    auto* categories = list->findChild<CategoryListForm*>();
    auto* courses = list->findChild<CourseListForm*>();
    if (!waitForDownloadFolder(downloads)) {
        std::fprintf(stderr, "library_bench: the download folder was never read from the settings\n");
        return 1;
    }
    runUntil([] { return false; }, 0, 500);

    std::printf("library: %d lessons in %d courses, catalogue %.1f MB; largest course %d lessons; platform %s\n",
                shape.lessons, 1 + (shape.lessons - shape.largest + kLessonsPerCourse - 1) / kLessonsPerCourse,
                double(document.size()) / 1e6, shape.largest, qPrintable(QGuiApplication::platformName()));
    warmPlatform();
    EventLoopWatchdog watchdog(2);
    QElapsedTimer phase;

    const qint64 residentBefore = residentBytes();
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
    report("log-in:", "category tree shown", shownMs, " (target <= 800 ms at 20,000 lessons)", watchdog.longest_gap_ms());
    reportMemory(shape, residentBefore, residentBytes());

    StudentData* account = g_gdata->userData->find_student(kUser);
    QTreeWidgetItem* row = rowOfCourse(account->tree_widget, kFirstCourseId);
    if (!row) {
        std::fprintf(stderr, "library_bench: the largest course has no row in the category tree\n");
        return 1;
    }
    // As the user does: the course's categories are opened, then, a moment later, the course is
    // clicked; the course opening is timed from the click.
    for (QTreeWidgetItem* above = row->parent(); above; above = above->parent())
        above->setExpanded(true);
    runUntil([] { return false; }, 0, 500);
    watchdog.restart();
    phase.start();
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
    report("course:", "lesson list shown", shownMs, "", watchdog.longest_gap_ms());
    if (boxes.isEmpty())
        return 0;
    std::fprintf(stderr, "library_bench: boxes were shown: %s\n", boxes.join(" | ").toLocal8Bit().constData());
    return 1;
}

int runEverySize(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool failed = false;
    for (const int lessons : kEverySize) {
        std::printf("\n%d lessons\n", lessons);
        std::fflush(stdout);
        QProcess size;
        size.setProcessChannelMode(QProcess::ForwardedChannels);
        size.start(QCoreApplication::applicationFilePath(), {"--lessons", QString::number(lessons)});
        failed |= !size.waitForFinished(-1) || size.exitStatus() != QProcess::NormalExit || size.exitCode() != 0;
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    Shape shape;
    if (!parseArguments(argc, argv, shape)) {
        std::fprintf(stderr, "usage: library_bench [--lessons N [--largest M]]   (N >= M > 0)\n");
        return 2;
    }
    if (shape.lessons == 0)
        return runEverySize(argc, argv);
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
    if (!getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return run(shape, root.path());
}
