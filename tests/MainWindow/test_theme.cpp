/*
 * Loads the application's style sheet from the resources and checks what Qt makes of it on real
 * widgets. The Theme fixture applies the sheet once for the suite and takes it off at the end, so
 * a test only builds widgets with the object names the sheet selects by and lets Qt polish them.
 * Sizes, palettes and grabbed pixels are then compared with fixed values. Meanwhile a message
 * handler collects Qt's warnings in a shared list, which the parsing test clears and reads. A test
 * that swaps the sheet must put it back for the others.
 */
#include "AdLabel.h"
#include "SkinForm.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>
#include <set>

// Readable failures for the values compared below.
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << " x " << size.height();
}

namespace {

const char* const kSheet = ":/themes/zrplayer100.css";

// Returns empty text both for a missing resource and for bytes that are not valid UTF-8, so one
// isEmpty() check covers both.
QString readSheet()
{
    QFile file(kSheet);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end an error, where a decoder with state would
    // wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The QString type matters: the decoder returns a lazy object that decodes on conversion, and
    // hasError() knows nothing before that.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString() : text;
}

// Warnings Qt prints while it parses and applies a sheet.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

// Passes each message on as well, so it still reaches the handler that was there before.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages << text;
    g_previous(type, context, text);
}

// The name is what the sheet's # selectors and findChild() go by. The parent owns the widget.
template <class T>
T* named(const char* name, QWidget* parent)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// A title strip shaped like the skin frame's form, with the texts the form carries.
struct TitleStrip {
    // Declared first because head and title are built as its children. Destroying it destroys them
    // all.
    QWidget window;
    QWidget* head = named<QWidget>("widget_head", &window);
    QLabel* title = named<QLabel>("label_title", head);
    QList<QToolButton*> buttons;

    TitleStrip()
    {
        auto* outer = new QHBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(head);
        auto* row = new QHBoxLayout(head);
        row->setContentsMargins(11, 8, 11, 8);
        title->setText("ZrPlayer");
        row->addWidget(title, 1);
        for (const char* name :
             {"toolButton_user", "toolButton_other", "toolButton_min", "toolButton_max", "toolButton_close"}) {
            auto* button = named<QToolButton>(name, head);
            button->setText(" x");
            row->addWidget(button);
            buttons << button;
        }
        window.resize(600, 60);
        window.show();
        // Lets Qt polish and lay out the shown window, so sizes and palettes are final when the
        // constructor returns.
        QApplication::processEvents();
    }
};

class Theme : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The handler goes in before the sheet, so warnings from applying the sheet are caught
        // too.
        g_previous = qInstallMessageHandler(recordMessage);
        sheet = new QString(readSheet());
        qApp->setStyleSheet(*sheet);
    }
    static void TearDownTestSuite()
    {
        qApp->setStyleSheet(QString());
        qInstallMessageHandler(g_previous);
        delete sheet;
    }
    static QString* sheet;
};

QString* Theme::sheet = nullptr;

TEST_F(Theme, SheetIsUtf8AndQtParsesIt)
{
    ASSERT_FALSE(sheet->isEmpty()) << "missing or not UTF-8: " << kSheet;
    g_messages.clear();
    // Qt parses the sheet when it styles a widget, so the strip and the menu are there to make it
    // do so.
    TitleStrip strip;
    QMenu menu;
    menu.ensurePolished();
    EXPECT_FALSE(g_messages.join('\n').contains("Could not parse")) << g_messages.join('\n').toStdString();

    // The same watch sees a broken sheet, so the check above can fail.
    qApp->setStyleSheet("QWidget#widget_head { color: red");
    // The sheet above lacks its closing brace. A new widget makes Qt try to parse it.
    QLabel probe;
    probe.ensurePolished();
    const bool seen = g_messages.join('\n').contains("Could not parse application stylesheet");
    // Put back at once, since the later tests share the application's sheet.
    qApp->setStyleSheet(*sheet);
    EXPECT_TRUE(seen);
}

// Each picture the sheet names is a resource whose size is the one its name carries, and
// no sized picture of the theme's folders goes unused. Pictures that code loads carry no size.
TEST_F(Theme, EveryPictureExistsAndHasTheSizeInItsName)
{
    // Captures the path without the blanks around it. In the next pattern a name ending in
    // 16x20.png gives 16 and 20.
    const QRegularExpression url("url\\(\\s*([^)\\s]+)\\s*\\)");
    const QRegularExpression size("(\\d+)x(\\d+)\\.png$");
    // A set, so a picture named in several rules counts once and the total can be compared with
    // the number of files.
    std::set<QString> used;
    for (const auto& match : url.globalMatch(*sheet)) {
        const QString path = match.captured(1);
        used.insert(path);
        EXPECT_TRUE(path.startsWith(":/themes/images/")) << path.toStdString();
        const QPixmap picture(path);
        ASSERT_FALSE(picture.isNull()) << "no picture " << path.toStdString();
        const auto dims = size.match(path);
        ASSERT_TRUE(dims.hasMatch()) << "no size in the name " << path.toStdString();
        const QSize expected(dims.captured(1).toInt(), dims.captured(2).toInt());
        EXPECT_EQ(picture.size(), expected) << path.toStdString();
        EXPECT_TRUE(QImage(path).hasAlphaChannel()) << path.toStdString();
    }
    // Guards the loop above, which would pass without a single check if the pattern matched
    // nothing.
    EXPECT_GE(used.size(), 100u);

    const std::set<QString> folders = {"titlebar", "playbar", "category", "playerlist",
                                       "progressbar", "course", "user", "center"};
    QDirIterator it(":/themes/images", QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!size.match(path).hasMatch())
            continue;
        ++files;
        EXPECT_EQ(used.count(path), 1u) << "unused picture " << path.toStdString();
        // In :/themes/images/titlebar/a.png the parts are ":", themes, images, titlebar, so
        // section 3, counted from 0, is the folder.
        EXPECT_EQ(folders.count(path.section('/', 3, 3)), 1u)
            << "outside the theme's folders " << path.toStdString();
    }
    // With each file found in used, equal counts mean the two sets are the same.
    EXPECT_EQ(files, int(used.size()));
}

TEST_F(Theme, AddressesEveryDesignerName)
{
    const QStringList names = {
        "ListForm", "StartForm", "back_widget", "horizontalSlider_seek", "horizontalSlider_volume",
        "label_allcourse_title", "label_categoryname", "label_course_describle", "label_course_title",
        "label_emptyresutl", "label_folder_name", "label_list_name", "label_match", "label_name",
        "label_playmovie", "label_progress", "label_searchtitle", "label_speed_left", "label_speed_right",
        "label_time", "label_title", "label_user", "lineEdit_searchtext", "lineEdit_student_account",
        "lineEdit_student_pwd", "listWidget_search", "page_empty", "player_list", "pushButton_addaccount",
        "pushButton_bindfolder", "pushButton_category", "pushButton_cedit", "pushButton_course",
        "pushButton_courseBack", "pushButton_courseicon", "pushButton_createcategory", "pushButton_createcourse",
        "pushButton_delete", "pushButton_dosearch", "pushButton_full", "pushButton_groupicon", "pushButton_hide",
        "pushButton_local", "pushButton_net", "pushButton_play", "pushButton_refresh", "pushButton_search",
        "pushButton_searchback", "pushButton_show", "pushButton_student_add", "pushButton_student_del",
        "pushButton_topicon", "tableWidget", "tablehorizontal_bar", "tablevertical_bar", "tb_bold", "tb_italic",
        "tb_open", "tb_strikeOut", "tb_underLine", "toolButton_Split", "toolButton_close", "toolButton_delete",
        "toolButton_dir", "toolButton_download", "toolButton_fast", "toolButton_header_delete",
        "toolButton_header_dir", "toolButton_header_icon", "toolButton_max", "toolButton_min", "toolButton_mode",
        "toolButton_open", "toolButton_order", "toolButton_other", "toolButton_seek_next", "toolButton_seek_pre",
        "toolButton_shot", "toolButton_silence", "toolButton_slow", "toolButton_stop", "toolButton_user",
        "treeWidget", "widget_bottom", "widget_categoryitem", "widget_course_empty", "widget_course_empty_back",
        "widget_courseall_top", "widget_coursefile_back", "widget_coursefile_top", "widget_head",
        "widget_searchheader", "widget_tab", "widget_title", "widget_user_empty", "xtreeWidget"};
    // The # stops treeWidget from being found inside xtreeWidget, and the lookahead stops
    // pushButton_search from being satisfied by pushButton_searchback.
    for (const QString& name : names)
        EXPECT_TRUE(sheet->contains(QRegularExpression("#" + name + "(?![A-Za-z0-9_])"))) << name.toStdString();
}

TEST_F(Theme, TitleStripKeepsItsSizesAndHidesTheButtonTexts)
{
    TitleStrip strip;
    // The window is 60 high, so a strip of 36 shows that the sheet, not the layout, sets the
    // height.
    EXPECT_EQ(strip.head->minimumHeight(), 36);
    EXPECT_EQ(strip.head->maximumHeight(), 36);
    EXPECT_EQ(strip.head->height(), 36);
    EXPECT_EQ(strip.title->palette().color(QPalette::WindowText), QColor("#ebebf2"));
    for (QToolButton* button : strip.buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->width(), 24);
        EXPECT_EQ(button->maximumWidth(), 24);
        // The text " x" is still set; a fully transparent colour is what hides it.
        EXPECT_EQ(button->palette().color(QPalette::ButtonText).alpha(), 0);
    }

    // The close picture is drawn: a light cross in the middle of the blue strip.
    const QImage shot = strip.head->grab().toImage();
    const QToolButton* close = strip.buttons.last();
    // geometry() is relative to head, the widget that was grabbed, so its points index the image
    // directly.
    const QColor middle = shot.pixelColor(close->geometry().center());
    const QColor edge = shot.pixelColor(close->geometry().topLeft() + QPoint(1, 1));
    EXPECT_GT(middle.lightness(), 200) << middle.name().toStdString();
    // #399bff, for example, has lightness 156 and blue 255 against red 57, so it passes both edge
    // checks.
    EXPECT_LT(edge.lightness(), 180) << edge.name().toStdString();
    EXPECT_GT(edge.blue(), edge.red() + 100) << edge.name().toStdString();
}

// The skin frame's own form gets the same strip.
TEST_F(Theme, SkinFrameTitleStrip)
{
    zr::SkinForm frame(new QWidget, false, false);
    frame.show();
    QApplication::processEvents();
    const auto* head = frame.findChild<QWidget*>("widget_head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->height(), 36);
    EXPECT_EQ(frame.findChild<QLabel*>("label_title")->palette().color(QPalette::WindowText), QColor("#ebebf2"));
    for (const char* name : {"toolButton_other", "toolButton_min", "toolButton_max", "toolButton_close"}) {
        SCOPED_TRACE(name);
        const auto* button = frame.findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->width(), 24);
        EXPECT_EQ(button->palette().color(QPalette::ButtonText).alpha(), 0);
    }
}

// A lesson row's button names the row's state, so its text is drawn in full.
TEST_F(Theme, DownloadButtonShowsItsStateText)
{
    // Short, long and Latin texts, so a width fixed for one of them fails on another.
    for (const char* text : {"下载", "等待", "继续", "重新下载", "Continue"}) {
        SCOPED_TRACE(text);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* button = named<QToolButton>("toolButton_download", &row);
        button->setText(QString::fromUtf8(text));
        layout->addWidget(button);
        row.show();
        QApplication::processEvents();
        EXPECT_GT(button->palette().color(QPalette::ButtonText).alpha(), 0);
        // Room for 16 pixels beside the text is the least that is asked; padding may add more.
        EXPECT_GE(button->width(), 16 + button->fontMetrics().horizontalAdvance(button->text()));
        EXPECT_EQ(button->height(), 24);
    }
}

// kind picks the widget class, since a selector may name the class as well as the object name.
struct FixedSize {
    const char* kind;
    const char* name;
    QSize size;
};

TEST_F(Theme, StartPageAndSplitterHaveTheirFixedSizes)
{
    const FixedSize cases[] = {
        {"QWidget", "back_widget", {383, 209}},
        {"QToolButton", "tb_open", {156, 44}},
        {"QToolButton", "toolButton_Split", {21, 100}},
        {"QPushButton", "pushButton_refresh", {24, 24}},
        {"QPushButton", "pushButton_student_del", {24, 24}},
    };
    for (const FixedSize& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        // The cast gives the two branches a common type: a QToolButton* and a QPushButton* do not
        // convert to each other.
        QWidget* widget = QString(c.kind) == "QWidget"       ? new QWidget
                          : QString(c.kind) == "QToolButton" ? static_cast<QWidget*>(new QToolButton)
                                                             : new QPushButton("text");
        widget->setObjectName(c.name);
        layout->addWidget(widget);
        // Larger than every size in the table, so a widget without a maximum could be stretched by
        // the layout.
        window.resize(800, 400);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(widget->size(), c.size);
        EXPECT_EQ(widget->minimumSize(), c.size);
        EXPECT_EQ(widget->maximumSize(), c.size);
    }
}

TEST_F(Theme, FontsAndMenu)
{
    QLabel label("课程");
    label.ensurePolished();
    EXPECT_EQ(label.font().pointSizeF(), 9.0);
    EXPECT_EQ(label.font().families().value(0), "Microsoft YaHei");
    // The first family may not be installed. What Qt falls back to must then be another family of
    // the label's own list.
    const QString resolved = QFontInfo(label.font()).family();
    EXPECT_TRUE(label.font().families().contains(resolved)) << "falls back to " << resolved.toStdString();

    QMenu menu;
    menu.ensurePolished();
    EXPECT_EQ(menu.font().pixelSize(), 13);
    EXPECT_EQ(menu.palette().color(QPalette::Window), QColor(Qt::white));
}

// The colours are compared as text with QColor::name(), so they must be written as lower-case
// #rrggbb.
struct StateColours {
    const char* name;
    const char* enabled;
    const char* disabled;
};

// The rows mark their current entry by disabling a label; the sheet gives that state its colour.
TEST_F(Theme, RowLabelsShowTheirState)
{
    const StateColours cases[] = {
        {"label_categoryname", "#399bff", "#333333"},
        {"label_name", "#333333", "#73d13d"},
    };
    for (const StateColours& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label("x");
        label.setObjectName(c.name);
        label.ensurePolished();
        // The palette holds both states at once, so the label need not be disabled to read the
        // second.
        EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText).name().toStdString(), c.enabled);
        EXPECT_EQ(label.palette().color(QPalette::Disabled, QPalette::WindowText).name().toStdString(), c.disabled);
    }
}

} // namespace

// Without a colour of its own the text strip is white on its dark band, not black on the video.
TEST_F(Theme, TextStripIsReadableWithoutAColourOfItsOwn)
{
    AdLabel strip;
    strip.apply(R"({"text":"sale"})");
    strip.resize(200, 40);
    strip.ensurePolished();
    // An empty sheet shows that apply() adds no style when the text comes without a colour.
    EXPECT_TRUE(strip.styleSheet().isEmpty());
    EXPECT_GT(strip.palette().color(strip.foregroundRole()).lightness(), 200);
    // Ten pixels from the right and bottom edges, to read the band and not the letters.
    const QColor band = strip.grab().toImage().pixelColor(190, 30);
    EXPECT_LT(band.lightness(), 100) << band.name().toStdString();
}
