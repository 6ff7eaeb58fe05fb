#pragma once

#include <QListWidgetItem>

// A list item whose order follows a sort mode shared by the whole program.
class ListWidgetItem final : public QListWidgetItem
{
public:
    explicit ListWidgetItem(QListWidget* parent = nullptr);

    // 0: by text; 1: by the text of role Qt::UserRole + 1.
    static void set_sort_mode(int mode);

    bool operator<(const QListWidgetItem& other) const override;

private:
    static int s_sortMode;
};
