#include "ItemReader.h"

#include "ItemData.h"
#include "JsonFields.h"
#include "LibraryPath.h"

#include <QDebug>

namespace {

void readShared(tree::ItemData* item, const Json::Value& node, int level, int extra)
{
    item->account_id = JsonFields::integer(node, "account_id");
    item->id = JsonFields::integer(node, "id");
    item->uuid = JsonFields::text(node, "uuid");
    item->level = level;
    item->discrible = JsonFields::text(node, "discrible");
    item->order_num = JsonFields::integer(node, "order_num");
    item->preimg_uuid = JsonFields::text(node, "preimg_uuid");
    if (extra & ItemReader::FilePath)
        item->path = JsonFields::text(node, "file_path");
}

} // namespace

tree::ItemData* ItemReader::folder(const Json::Value& myself, int level, int extra)
{
    auto* item = new tree::ItemData;
    readShared(item, myself, level, extra);
    item->parent_uuid = JsonFields::text(myself, "parent_uuid");
    item->category = JsonFields::integer(myself, "category", tree::ItemData::kNoCategory);
    item->name = JsonFields::text(myself, "name", QStringLiteral("unknow"));
    item->file_type = 0;
    if (extra & Remarks) {
        item->remark1 = JsonFields::text(myself, "remark1");
        item->remark2 = JsonFields::text(myself, "remark2");
    }
    return item;
}

tree::ItemData* ItemReader::file(const Json::Value& file, int level, int extra)
{
    return ItemReader::file(file, level, extra, LibraryPath::picture_folder());
}

tree::ItemData* ItemReader::file(const Json::Value& file, int level, int extra, const QString& pictures)
{
    auto* item = new tree::ItemData;
    readShared(item, file, level, extra);
    item->parent_uuid = JsonFields::text(file, "course_uuid");
    item->category = tree::ItemData::kFile;
    item->name = JsonFields::text(file, "name");
    item->upload_finished = JsonFields::integer(file, "upload_finished") != 0;
    item->src_md5 = JsonFields::text(file, "src_md5");
    item->md5 = JsonFields::text(file, "md5");
    item->zr_path = JsonFields::text(file, "zr_path");
    item->duration = JsonFields::integer(file, "duration");
    item->file_type = JsonFields::integer(file, "file_type", -1);
    item->size = JsonFields::int64(file, "size");
    item->download_url = JsonFields::text(file, "download_url");
    item->upload_key = JsonFields::text(file, "upload_key");
    if (item->is_picture()) {
        item->path = LibraryPath::picture(pictures, item->src_md5, item->upload_key);
        if (item->path.isEmpty())
            qWarning() << "picture refused, its name leaves the cache folder:" << item->src_md5 << item->upload_key;
    }
    return item;
}
