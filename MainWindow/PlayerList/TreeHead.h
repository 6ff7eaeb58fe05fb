#pragma once

#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TreeHead;
}

// A header row for a course beside a lesson tree: its name and a delete button that asks
// first.
class TreeHead final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreeHead)

public:
    TreeHead(QTreeWidgetItem* item, const QString& name, QWidget* parent = nullptr);
    ~TreeHead() override;

    void set_checked(bool checked);

signals:
    void sg_remove(QTreeWidgetItem* item);

public slots:
    void on_toolButton_header_delete_clicked();

private:
    std::unique_ptr<Ui::TreeHead> ui;
    QTreeWidgetItem* m_item = nullptr;
};
