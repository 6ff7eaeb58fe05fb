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
    // The title is a lesson's name or address, shown as it is, never as rich text; the form's
    // bold comes from the font instead.
    QFont bold = ui->label_title->font();
    bold.setWeight(QFont::DemiBold);
    ui->label_title->setFont(bold);
    ui->label_title->setTextFormat(Qt::PlainText);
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
