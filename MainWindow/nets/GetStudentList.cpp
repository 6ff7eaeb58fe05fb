#include "GetStudentList.h"

#include "INet.h"
#include "ItemReader.h"
#include "JsonFields.h"
#include "LibraryPath.h"
#include "StudentData.h"

#include <QDebug>

#include <malloc.h>

#include <string_view>

namespace {

// The length in UTF-16 code units of UTF-8 text, counted where it lies: a large reply is not
// converted only to be measured. Every byte but a continuation byte starts a character, and one
// of four bytes needs two code units.
qsizetype utf16_length(std::string_view text)
{
    qsizetype units = 0;
    for (const unsigned char byte : text)
        units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
    return units;
}

} // namespace

// The worker writes the library before it hands the answer over; call_back reads it after.
// Nothing reads the reply's text once the library is made of it, so it is not handed over, and
// the allocator is asked to give back what the reply and its parse took: it would otherwise
// keep it in the worker's arena, a few kilobytes for every lesson.
void GetStudentList::start(StudentData* data, bool update)
{
    this->data = data;
    this->update = update;
    m_library = std::make_shared<Library>();
    start_call([request = request_json(), token = data->token.toStdString(), pictures = LibraryPath::picture_folder(),
                library = m_library](share::INet& net, std::string& out) {
        if (!net.GetStudentList(request, out, token))
            return false;
        *library = read_library(out, pictures);
        std::string().swap(out);
        malloc_trim(0);
        return true;
    });
    release();
}

std::string GetStudentList::request_json() const
{
    Json::Value request(Json::objectValue);
    request["account_id"] = data->account_id;
    request["id"] = data->id;
    return JsonFields::styled(request);
}

void GetStudentList::build_tree(const Json::Value& children, int level, const QString& pictures,
                                QList<tree::ItemData*>& items)
{
    if (!children.isArray())
        return;
    const int extra = ItemReader::FilePath | ItemReader::Remarks;
    for (const Json::Value& node : children) {
        const Json::Value& myself = JsonFields::member(node, "myself");
        if (myself.isObject())
            items.append(ItemReader::folder(myself, level, extra));
        const Json::Value& files = JsonFields::member(node, "files");
        if (files.isArray()) {
            for (const Json::Value& file : files) {
                if (file.isObject())
                    items.append(ItemReader::file(file, level + 1, ItemReader::FilePath, pictures));
            }
        }
        build_tree(JsonFields::member(node, "children"), level + 1, pictures, items);
    }
}

QString GetStudentList::missing_tree()
{
    return tr("tree field is missing ..");
}

GetStudentList::Library GetStudentList::read_library(const std::string& reply, const QString& pictures)
{
    Library library;
    library.reply_length = utf16_length(reply);
    library.error = read_reply(reply, Errmsg::Ignored, [&](const Json::Value& root) {
        const Json::Value& tree = JsonFields::member(root, "files_tree");
        if (tree.isNull())
            return missing_tree();
        const Json::Value& children = JsonFields::member(tree, "children");
        if (children.isNull())
            return tr("tree children field is missing ..");
        build_tree(children, 0, pictures, library.items);
        library.index = LibraryIndex(library.items);
        library.built = true;
        return QString();
    });
    return library;
}

// The reply can be megabytes long: only its length goes to the debug output.
void GetStudentList::call_back(const QString&, const QString& error)
{
    qDebug() << "library reply:" << m_library->reply_length << "characters";
    show_error(error.isEmpty() ? adopt_library() : error);
}

QString GetStudentList::adopt_library()
{
    if (!m_library->built)
        return m_library->error;
    data->add_items(m_library->items, std::move(m_library->index));
    data->okay(update);
    emit sg_finished(id);
    return {};
}
