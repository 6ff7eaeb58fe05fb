// course_page_bench: how long a course page of a large course takes from set_course to its
// first paint, and what one lesson row's widget costs. A course of 5,000 lessons in 100 folders
// (watched from downloaded files, so every row has its download) is generated in memory; the
// page is built as the course stack builds it and shown, and the time is taken when its lesson
// tree has been painted. Then every folder is opened at once, and the tree is scrolled down a
// page at a time, where the rows that come into view get their widgets, then back up and down
// again, where every row has one already: the difference over the widgets made is one widget's
// cost. The first pages, where the first widgets are made, are told apart from the rest of the
// course, which is the figure held against the target.
//
//   cmake --build build --target course_page_bench
//   build/bench/course_page_bench [--folders N] [--lessons M]     (defaults: 100, 5000)
//
// Runs on the X server of DISPLAY (start one with xvfb-run) and offscreen only without one or
// when QT_QPA_PLATFORM says so. Targets: the page painted under 1 s, a row widget at most 0.2 ms.
#include "CourseData.h"
#include "CourseFixture.h"
#include "CourseDetailForm.h"
#include "Config.h"
#include "GData.h"
#include "HVTree.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// About two screens of a tall window.
constexpr int kFirstPages = 3;
constexpr int kPagesAtOnce = 10;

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

void paintNow(QWidget* view, PaintSeen& painted, const QElapsedTimer& elapsed)
{
    painted.seen = false;
    view->update();
    while (!painted.seen && elapsed.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int rowCount(QTreeWidget* tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator row(tree); *row; ++row)
        ++count;
    return count;
}

int rowWidgets(QTreeWidget* tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator row(tree); *row; ++row)
        count += tree->itemWidget(*row, 0) != nullptr;
    return count;
}

// Scrolls `pages` pages down (or up), painting each page; returns the time.
qint64 scrollPages(QTreeWidget* tree, int pages, PaintSeen& painted)
{
    QScrollBar* bar = tree->verticalScrollBar();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int page = 0; page < std::abs(pages); ++page) {
        bar->setValue(bar->value() + (pages > 0 ? bar->pageStep() : -bar->pageStep()));
        paintNow(tree->viewport(), painted, elapsed);
    }
    return elapsed.elapsed();
}

struct WidgetCost
{
    int pages = 0;
    int made = 0;
    qint64 makingMs = 0;
    double paintMs = 0.0;

    WidgetCost& operator+=(const WidgetCost& other)
    {
        pages += other.pages;
        made += other.made;
        makingMs += other.makingMs;
        paintMs += other.paintMs;
        return *this;
    }
    double widgetMs() const { return made > 0 ? (double(makingMs) - paintMs) / made : 0.0; }
    void print(const char* which) const
    {
        std::printf("%s %d pages, making %d row widgets: %lld ms; the same pages with their widgets: %.0f ms "
                    "(%.3f ms a widget)\n",
                    which, pages, made, static_cast<long long>(makingMs), paintMs, widgetMs());
    }
};

// Scrolls `pages` pages down making the widgets of the rows that come into view, then up and
// down again over the same pages.
WidgetCost measureWidgets(QTreeWidget* tree, int pages, PaintSeen& painted)
{
    WidgetCost cost;
    cost.pages = pages;
    const int before = rowWidgets(tree);
    cost.makingMs = scrollPages(tree, pages, painted);
    cost.made = rowWidgets(tree) - before;
    cost.paintMs = double(scrollPages(tree, -pages, painted) + scrollPages(tree, pages, painted)) / 2;
    return cost;
}

// Folders below the course, each with its share of the lessons.
void generateCourse(const Shape& shape, CourseFixture& fixture)
{
    fixture.course()->course_item->discrible = "A generated course";
    std::vector<tree::ItemData*> folders;
    for (int folder = 0; folder < shape.folders; ++folder)
        folders.push_back(fixture.folder(QString("chapter %1").arg(folder + 1), nullptr, folder + 1));
    for (int lesson = 0; lesson < shape.lessons; ++lesson) {
        tree::ItemData* item = fixture.lesson(QString("lesson %1.mp4").arg(lesson + 1), folders[lesson % shape.folders],
                                              lesson / shape.folders + 1);
        item->size = 50 * 1024 * 1024;
    }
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
    if (!getenv("DISPLAY"))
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

    CourseFixture fixture(1);
    generateCourse(shape, fixture);
    CourseData* course = fixture.course();
    std::printf("course: %d lessons in %d folders, watched from downloaded files; platform %s\n", shape.lessons,
                shape.folders, qPrintable(QGuiApplication::platformName()));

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
    // A large course is put into the tree in slices, between events.
    HVTree* lessons = page->lesson_tree();
    while (rowCount(lessons) < shape.folders + shape.lessons && elapsed.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("set_course to every row in the tree: %lld ms\n", static_cast<long long>(elapsed.elapsed()));

    // Lessons get their row widgets as they come into view, not when their folder opens.
    elapsed.restart();
    for (int index = 0; index < lessons->topLevelItemCount(); ++index)
        lessons->topLevelItem(index)->setExpanded(true);
    paintNow(lessons->viewport(), painted, elapsed);
    std::printf("every folder opened at once, painted: %lld ms\n", static_cast<long long>(elapsed.elapsed()));

    // The first pages, then the rest of the course, each scrolled down making widgets, then up
    // and down again where every row has its widget. The viewport moves every widget it holds at
    // each scroll, so the rest is taken a few pages at a time: both passes then scroll past
    // nearly as many widgets.
    QScrollBar* bar = lessons->verticalScrollBar();
    const WidgetCost first = measureWidgets(lessons, kFirstPages, painted);
    WidgetCost rest;
    while (bar->value() < bar->maximum()) {
        const int pagesLeft = (bar->maximum() - bar->value() + bar->pageStep() - 1) / bar->pageStep();
        rest += measureWidgets(lessons, qMin(kPagesAtOnce, pagesLeft), painted);
    }
    first.print("the first");
    rest.print("the next");
    const double widgetMs = rest.widgetMs();
    std::printf("one row widget: %.3f ms (target <= 0.2 ms)%s\n", widgetMs, widgetMs <= 0.2 ? "" : "  MISSED");
    return 0;
}
