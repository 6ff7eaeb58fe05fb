// course_page_bench: how long a course page of a large course takes from set_course to its
// first paint. A course of 5,000 lessons in 100 folders (watched from downloaded files, so
// every row has its download) is generated in memory; the page is built as the course stack
// builds it and shown, and the time is taken when its lesson tree has been painted.
//
//   cmake --build build --target course_page_bench
//   build/bench/course_page_bench [--folders N] [--lessons M]     (defaults: 100, 5000)
//
// Runs offscreen unless QT_QPA_PLATFORM names another platform. Target: under 1 s.
#include "CourseData.h"
#include "CourseDetailForm.h"
#include "Config.h"
#include "GData.h"
#include "HVTree.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kAccountId = 101;

struct Shape
{
    int folders = 100;
    int lessons = 5000;
};

bool parseArguments(int argc, char** argv, Shape& shape)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--folders") == 0)
            shape.folders = value;
        else if (std::strcmp(argv[i], "--lessons") == 0)
            shape.lessons = value;
        else
            return false;
    }
    return shape.folders > 0 && shape.lessons > 0;
}

// Notes the first paint of a widget.
class PaintSeen final : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// The course item, then the folders, then their lessons: the order of the course's files.
CourseData* generateCourse(const Shape& shape, const QString& downloads, std::vector<std::unique_ptr<tree::ItemData>>& items)
{
    auto* course = new CourseData;
    course->play_type = 1;
    course->account_id = kAccountId;
    const auto add = [&](const QString& uuid, int category, int level, const QString& parent, int order) {
        items.push_back(std::make_unique<tree::ItemData>());
        tree::ItemData* item = items.back().get();
        item->uuid = uuid;
        item->name = uuid;
        item->category = category;
        item->level = level;
        item->parent_uuid = parent;
        item->order_num = order;
        item->account_id = kAccountId;
        item->play_type = course->play_type;
        return item;
    };
    course->course_item = add("course", tree::ItemData::kCourse, 1, "category", 0);
    course->course_item->discrible = "A generated course";
    for (int folder = 0; folder < shape.folders; ++folder)
        course->files.append(add(QString("chapter %1").arg(folder + 1), 9, 2, "course", folder + 1));
    for (int lesson = 0; lesson < shape.lessons; ++lesson) {
        const int folder = lesson % shape.folders;
        tree::ItemData* item = add(QString("lesson %1.mp4").arg(lesson + 1), tree::ItemData::kFile, 3,
                                   QString("chapter %1").arg(folder + 1), lesson / shape.folders + 1);
        item->file_type = 1;
        item->size = 50 * 1024 * 1024;
        item->upload_key = QString("media/%1.mp4").arg(lesson + 1);
        item->download_url = "http://127.0.0.1:1/" + item->upload_key;
        item->path = LibraryPath::lesson(downloads, kAccountId, item->upload_key);
        course->files.append(item);
    }
    return course;
}

} // namespace

int main(int argc, char** argv)
{
    Shape shape;
    if (!parseArguments(argc, argv, shape)) {
        std::fprintf(stderr, "usage: course_page_bench [--folders N] [--lessons M]\n");
        return 2;
    }
    QTemporaryDir root;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = root.path() + '/' + variable;
        QDir().mkpath(folder);
        setenv(variable, folder.toLocal8Bit().constData(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    zr::MessageBox::setHook([](const zr::MessageBox::Call&) { return 0; });
    g_mgr = new share::Mgr("ZrPlayer");
    const QString downloads = root.path() + "/downloads";
    QDir().mkpath(downloads);
    g_mgr->config->setValue("cfg_local_dir", downloads);
    g_gdata = new GData;
    g_gdata->set_main_window(new MainWindow(nullptr));
    QElapsedTimer wait;
    wait.start();
    while (g_gdata->download_dir() != downloads && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::vector<std::unique_ptr<tree::ItemData>> items;
    CourseData* course = generateCourse(shape, downloads, items);
    std::printf("course: %d lessons in %d folders, watched from downloaded files\n", shape.lessons, shape.folders);

    auto* page = new CourseDetailForm(nullptr);
    page->resize(264, 700);
    PaintSeen painted;
    page->lesson_tree()->viewport()->installEventFilter(&painted);
    QElapsedTimer elapsed;
    elapsed.start();
    page->set_course(course);
    const qint64 builtMs = elapsed.elapsed();
    page->show();
    while (!painted.seen && elapsed.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 paintedMs = elapsed.elapsed();
    if (!painted.seen) {
        std::fprintf(stderr, "course_page_bench: the lesson tree was never painted\n");
        return 1;
    }
    std::printf("set_course: %lld ms; set_course to the page painted: %lld ms (target < 1000 ms)\n",
                static_cast<long long>(builtMs), static_cast<long long>(paintedMs));

    // Lessons get their row widgets when their folder opens; opening every folder builds them all.
    elapsed.restart();
    const QTreeWidget* lessons = page->lesson_tree();
    for (int index = 0; index < lessons->topLevelItemCount(); ++index)
        lessons->topLevelItem(index)->setExpanded(true);
    painted.seen = false;
    while (!painted.seen && elapsed.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("every folder opened at once, painted: %lld ms (one folder of %d lessons: about %lld ms)\n",
                static_cast<long long>(elapsed.elapsed()), shape.lessons / shape.folders,
                static_cast<long long>(elapsed.elapsed() / shape.folders));
    return 0;
}
