#include "TitleBar.h"

#include "ui_TitleBar.h"

#include "AppData.h"
#include "Mgr.h"

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TitleBar)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->label_title->setText(g_mgr->appData->app_chinese_name());
}

TitleBar::~TitleBar()
{
    delete ui;
}

void TitleBar::set_title(const QString& title)
{
    ui->label_title->setText(title);
}

QString TitleBar::title() const
{
    return ui->label_title->text();
}
