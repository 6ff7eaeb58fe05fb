#pragma once

#include <QListWidget>

namespace tree {
struct ItemData;
}

// The lessons a search found; a double click on one asks to play it.
class SearchListWidget final : public QListWidget
{
    Q_OBJECT

public:
    explicit SearchListWidget(QWidget* parent = nullptr);

    // Replaces the results.
    void set_items(const QList<tree::ItemData*>& items);
    void add_item(tree::ItemData* item);

signals:
    void sg_playItem(tree::ItemData* item);

public slots:
    void slot_itemDoubleClicked(QListWidgetItem* row);
};
