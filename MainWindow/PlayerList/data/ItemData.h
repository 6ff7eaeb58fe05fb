#pragma once

#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace tree {

// One node of an account's library: a category, a course, a folder of a course or a file.
// Built from the platform's replies and never destroyed: trees, pages, downloads and playback
// keep plain pointers to it.
struct ItemData
{
    static constexpr int kFile = 11;
    static constexpr int kCourse = 8;
    static constexpr int kNoCategory = 100;
    static constexpr int kCoverPicture = 3;
    static constexpr int kAdPicture = 4;

    bool is_picture() const { return file_type == kCoverPicture || file_type == kAdPicture; }
    bool is_category() const { return category >= 6 && category <= kCourse; }

    int account_id = 0;
    int id = 0;
    QString uuid;
    QString parent_uuid;
    int category = kNoCategory;
    int level = 0;
    QString path;
    QString name;
    QString discrible;
    int order_num = 0;
    QTreeWidgetItem* item = nullptr;
    QTreeWidget* tree = nullptr;
    bool upload_finished = false;
    QString remark1;
    QString remark2;
    QList<ItemData*> pictures;
    QString preimg_uuid;
    QString src_md5;
    QString md5;
    QString zr_path;
    int duration = 0;
    int file_type = 0;
    qint64 size = 0;
    QString download_url;
    QString play_url;
    bool local = false;
    QString upload_key;
    int play_type = 0;
};

} // namespace tree
