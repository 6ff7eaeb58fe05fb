#pragma once

#include <json/value.h>

#include <QString>

namespace tree {
struct ItemData;
}

// Library items from the nodes of the platform's trees: a folder from a node's `myself`, a
// file from an element of its `files`. Members missing or of the wrong type keep the item's
// defaults.
class ItemReader final
{
public:
    // The members that only some trees carry.
    enum Extra { NoExtra = 0, FilePath = 1, Remarks = 2 };

    ItemReader() = delete;

    static tree::ItemData* folder(const Json::Value& myself, int level, int extra);
    // A picture's path is its cached copy, whatever `extra` asks, in the user's cache folder.
    static tree::ItemData* file(const Json::Value& file, int level, int extra);
    // The same with the cache folder given, for readers off the GUI thread.
    static tree::ItemData* file(const Json::Value& file, int level, int extra, const QString& pictures);
};
