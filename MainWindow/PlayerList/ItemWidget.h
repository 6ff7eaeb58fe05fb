#pragma once

#include <QWidget>

namespace tree {
struct ItemData;
}

namespace Ui {
class ItemWidget;
}

// The widget of one category tree row: the icon of its kind, its name and its buttons.
class ItemWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit ItemWidget(tree::ItemData* item, QWidget* parent = nullptr);
    ~ItemWidget() override;

    // Shows the row's expansion, selection and kind.
    void update_state();

    tree::ItemData* const item;

signals:
    void sg_category(const QString& uuid, int category);
    void sg_course(const QString& uuid);
    void sg_edit(const QString& uuid);
    void sg_delete(const QString& uuid);

public slots:
    void on_pushButton_category_clicked();
    void on_pushButton_course_clicked();
    void on_pushButton_hide_clicked();
    void on_pushButton_show_clicked();
    void on_pushButton_cedit_clicked();
    void on_pushButton_delete_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool row_selected() const;
    void show_icon(int category);

    Ui::ItemWidget* ui;
};
