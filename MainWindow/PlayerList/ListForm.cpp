/*
 * Switches between the category page and the course page and links both to the player. A lesson
 * arrives through slot_play, which keeps its tree and passes the URL on with sg_play. Later
 * slot_play_next and slot_play_stop turn to that kept tree, the latter guided by m_mode. The mode
 * comes from outside through slot_mode or from the order menu through choose_mode.
 */
#include "ListForm.h"

#include "ui_ListForm.h"

#include "GData.h"
#include "HVTree.h"

#include <QActionGroup>
#include <QMenu>

ListForm::ListForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ListForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->pushButton_net->setCheckable(true);
    ui->pushButton_local->setCheckable(true);
    ui->pushButton_net->setChecked(true);
    ui->stackedWidget->setCurrentWidget(ui->page_second);
    ui->pushButton_net->hide();
    ui->pushButton_local->hide();
    connect(ui->page_category, &CategoryListForm::sg_showCourse, this, &ListForm::slot_showCourse);
    connect(ui->page_course, &CourseListForm::sg_back, this, &ListForm::slot_back);
    connect(ui->page_course, &CourseListForm::sg_play, this, &ListForm::slot_play);
    connect(ui->page_category, &CategoryListForm::sg_update_student, this, &ListForm::sg_update_student);
}

ListForm::~ListForm()
{
    delete ui;
}

void ListForm::slot_student(const QString& user_name, bool update)
{
    // Also leaves an open course page, so the chosen student's categories are in view.
    ui->stackedWidget_category_course->setCurrentWidget(ui->page_category);
    ui->page_category->slot_student(user_name, update);
}

void ListForm::slot_showCourse(const QString& user_name, int id, const QString& path)
{
    ui->stackedWidget_category_course->setCurrentWidget(ui->page_course);
    ui->page_course->slot_course(user_name, id, path);
}

void ListForm::slot_back()
{
    ui->stackedWidget_category_course->setCurrentWidget(ui->page_category);
}

void ListForm::slot_refresh()
{
    ui->page_category->slot_refresh();
}

void ListForm::slot_play(const QString& url, quintptr course, HVTree* tree)
{
    // Kept before the signal goes out, so a directly connected receiver that asks for the next
    // lesson already reaches this tree.
    m_tree = tree;
    emit sg_play(url, course);
}

void ListForm::slot_play_next(bool next)
{
    if (m_tree)
        m_tree->slot_play_next(next);
}

void ListForm::slot_play_stop()
{
    if (!m_tree)
        return;
    // Sequential goes on to the next lesson; Single starts the same one again.
    if (m_mode == Sequential)
        m_tree->slot_play_next(true);
    else if (m_mode == Single)
        m_tree->slot_replay();
}

void ListForm::slot_mode(int mode)
{
    // Other values leave the mode as it was. Unlike choose_mode this emits no sg_mode, so a mode
    // set from outside is not echoed back.
    if (mode == Sequential || mode == Single)
        m_mode = mode;
}

void ListForm::on_pushButton_net_clicked()
{
    // A click toggles a checkable button, so a second click on the active one would uncheck it;
    // setting both states keeps exactly one checked.
    ui->pushButton_net->setChecked(true);
    ui->pushButton_local->setChecked(false);
    ui->stackedWidget->setCurrentWidget(ui->page_second);
}

void ListForm::on_pushButton_local_clicked()
{
    ui->pushButton_net->setChecked(false);
    ui->pushButton_local->setChecked(true);
    ui->stackedWidget->setCurrentWidget(ui->page_top);
}

void ListForm::make_order_actions()
{
    const Language& texts = g_gdata->language;
    auto* clear = new QAction(texts.text(115), this);
    // An action made with a group as its parent joins that group, and a group lets only one of its
    // actions be checked. Two groups keep the sort choice and the play mode independent.
    auto* sorts = new QActionGroup(this);
    auto* defaultSort = new QAction(texts.text(125), sorts);
    auto* nameSort = new QAction(texts.text(126), sorts);
    auto* modes = new QActionGroup(this);
    m_single = new QAction(texts.text(127), modes);
    m_sequential = new QAction(texts.text(128), modes);
    for (QAction* action : {defaultSort, nameSort, m_single, m_sequential})
        action->setCheckable(true);
    nameSort->setChecked(true);
    connect(defaultSort, &QAction::triggered, this, [this] { ui->player_list->sortItems(0, Qt::AscendingOrder); });
    connect(nameSort, &QAction::triggered, this, [this] { ui->player_list->sortItems(0, Qt::DescendingOrder); });
    connect(m_single, &QAction::triggered, this, [this] { choose_mode(Single); });
    connect(m_sequential, &QAction::triggered, this, [this] { choose_mode(Sequential); });
    // The null entry marks where on_toolButton_order_clicked puts a separator.
    m_orderActions = {clear, defaultSort, nameSort, nullptr, m_single, m_sequential};
}

void ListForm::choose_mode(int mode)
{
    m_mode = mode;
    emit sg_mode(mode);
}

void ListForm::on_toolButton_order_clicked()
{
    // The actions are made at the first click and reused; until then m_single and m_sequential are
    // null.
    if (m_orderActions.isEmpty())
        make_order_actions();
    // slot_mode may have changed the mode since the menu was last open. setChecked does not emit
    // triggered, so choose_mode does not run here.
    m_single->setChecked(m_mode == Single);
    m_sequential->setChecked(m_mode == Sequential);
    // The menu lasts for this click only; the actions belong to the form and its groups and
    // outlive it.
    QMenu menu;
    for (QAction* action : m_orderActions) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    const QWidget* button = ui->toolButton_order;
    // Opens 2 pixels below the button's lower left corner (height 24 gives y = 26) and blocks
    // until the menu closes.
    menu.exec(button->mapToGlobal(QPoint(0, button->height() + 2)));
}
