/*
 * Shows a name in a header row and, when the delete question is answered with 0, emits sg_remove
 * with the tree item it was given; it removes nothing itself.
 */
#include "TreeHead.h"

#include "GData.h"
#include "MessageBox.h"
#include "ui_TreeHead.h"

TreeHead::TreeHead(QTreeWidgetItem* item, const QString& name, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TreeHead>())
    , m_item(item)
{
    ui->setupUi(this);
    ui->toolButton_header_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->toolButton_header_icon->hide();
    ui->toolButton_header_dir->hide();
    ui->toolButton_header_delete->hide();
    ui->label_name->setText(name);
}

// Defaulted here because deleting through the unique_ptr needs the complete Ui::TreeHead, which
// the header only declares.
TreeHead::~TreeHead() = default;

void TreeHead::set_checked(bool checked)
{
    ui->toolButton_header_icon->setChecked(checked);
}

void TreeHead::on_toolButton_header_delete_clicked()
{
    const Language& texts = g_gdata->language;
    if (zr::MessageBox::information(this, texts.text(1), texts.text(200), {texts.text(130), texts.text(3)}, 1) == 0)
        emit sg_remove(m_item);
}
