#pragma once

#include <QItemDelegate>

// Paints rows without a focus frame.
class ItemDelegate final : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
