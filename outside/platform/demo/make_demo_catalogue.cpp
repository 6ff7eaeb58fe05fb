// Builds the demo catalogue from its description: generates the lessons, attachments and course
// pictures into FOLDER/media and FOLDER/pictures, then writes FOLDER/demo-catalogue.json with their
// sizes and MD5s, a fresh signing key and each account's library.
//   usage: zr_make_demo_catalogue DESCRIPTION.json FOLDER
#include "Crypto.h"
#include "JsonUtil.h"
#include "MediaFixtures.h"
#include "PngWriter.h"

#include <json/value.h>
#include <mbedtls/md.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

namespace json = zr::platform::json;
namespace fs = std::filesystem;

// Thrown by the steps below with a text for the user; main() prints it and ends with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Each element of the node's array member; a member the node lacks is not created.
template <typename Visit>
void forEach(Json::Value& node, const char* key, Visit visit)
{
    if (node.isMember(key))
        for (Json::Value& element : node[key])
            visit(element);
}

std::string md5OfFile(const std::string& path)
{
    // An MD5 digest is 16 raw bytes and may contain zeros, so its size is passed along explicitly
    // when the string for hex() is made.
    unsigned char digest[16];
    if (mbedtls_md_file(mbedtls_md_info_from_type(MBEDTLS_MD_MD5), path.c_str(), digest) != 0)
        throw Failure("cannot read " + path);
    return zr::platform::crypto::hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Takes 32 bytes from the system's random source, so the signing key differs from run to run. A
// short read counts as a failure; a partly filled key is never returned.
std::string randomKey()
{
    std::string key(32, '\0');
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(key.data(), static_cast<std::streamsize>(key.size())))
        throw Failure("cannot read /dev/urandom");
    return zr::platform::crypto::hex(key);
}

// Moves from one value towards the other by weight, cutting off the fraction: mix(100, 255, 0.7)
// is 208. With both ends in 0 to 255 and a weight from 0 to 1 the result fits a byte.
unsigned char mix(int from, int to, double weight)
{
    return static_cast<unsigned char>(from + (to - from) * weight);
}

// A plain picture in the course's colour: a darkening gradient with a light disc in the middle.
zr::platform::RgbImage picture(const Json::Value& colour, int width, int height)
{
    zr::platform::RgbImage image{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    const int radius = height / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2;
            const int dy = y - height / 2;
            // Comparing squares avoids a root. At a height of 180 the radius is 45, so a point 27
            // across and 36 down from the centre, 729 + 1296 = 2025, lies just on the disc.
            const bool disc = dx * dx + dy * dy <= radius * radius;
            unsigned char* pixel = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const int base = colour[c].asInt();
                // The disc is one flat tint, 70% of the way to white. Outside it the weight grows
                // with y, so the top row has the base colour and the bottom one comes close to a
                // third of it: a base of 90 is 60 halfway down.
                pixel[c] = disc ? mix(base, 255, 0.7) : mix(base, base / 3, static_cast<double>(y) / height);
            }
        }
    return image;
}

// A long clip names a smaller picture and a lower rate, so that it is made in a moment.
void makeClip(const Json::Value& clip, const std::string& path)
{
    zr::fixtures::ClipSpec spec;
    spec.width = clip.get("width", 640).asInt();
    spec.height = clip.get("height", 360).asInt();
    spec.fps = clip.get("fps", spec.fps).asInt();
    spec.seconds = clip["seconds"].asDouble();
    spec.toneHz = clip["toneHz"].asDouble();
    std::string error;
    if (!zr::fixtures::writeClip(path, spec, &error))
        throw Failure(path + ": " + error);
}

void makePicture(const Json::Value& file, const std::string& path)
{
    // Files of type 4 get a 640 by 360 picture, the others one of half that width and height.
    const bool advertisement = file["file_type"].asInt() == 4;
    std::string error;
    if (!zr::platform::writePng(path, picture(file["picture"], advertisement ? 640 : 320, advertisement ? 360 : 180), error))
        throw Failure(path + ": " + error);
}

// An attachment: a short UTF-8 text document.
void makeText(const std::string& text, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    // The flush brings out an error that buffering would otherwise hide until the stream is
    // closed, when nobody looks.
    if (!(file << text) || !file.flush())
        throw Failure("cannot write " + path);
}

// Writes the file's media and fills in what the platform lists about it.
void completeFile(Json::Value& file, const std::string& folder)
{
    const std::string name = file["media"].asString();
    const bool isPicture = file.isMember("picture");
    const std::string path = folder + (isPicture ? "/pictures/" : "/media/") + name;
    // The media name may itself contain folders, so the parent of the full path is created and not
    // just the media or pictures folder.
    fs::create_directories(fs::path(path).parent_path());
    if (isPicture) {
        makePicture(file, path);
    } else if (file.isMember("text")) {
        makeText(file["text"].asString(), path);
    } else {
        makeClip(file["clip"], path);
        // The listed duration is in whole seconds with the fraction dropped: a clip of 2.5 seconds
        // is listed as 2. It has to be read here, before the clip member is removed.
        file["duration"] = file["clip"]["seconds"].asInt();
    }
    // These members only tell how to generate the file. They go once it is made, so that they
    // don't end up in the catalogue.
    file.removeMember("picture");
    file.removeMember("text");
    file.removeMember("clip");
    // Size and MD5 are taken from the finished file on disk, so this must follow the generating
    // step above.
    file["size"] = static_cast<Json::Int64>(fs::file_size(path));
    file["src_md5"] = md5OfFile(path);
    file["md5"] = file["src_md5"];
    file["upload_key"] = name;
    file["upload_finished"] = 1;
}

// The length of the node's array member; 0 when it has none.
int countOf(const Json::Value& node, const char* key)
{
    return static_cast<int>(node[key].size());
}

// Numbers the entries, listed in reading order, down to 1: the lesson tree shows a folder's
// sub-folders, then its files, each from the greatest order_num down.
void numberInReadingOrder(Json::Value& node)
{
    // Files and sub-folders are counted separately. Three files get 3, 2 and 1 in the order
    // listed, and the first sub-folder starts again from the number of sub-folders.
    int order = countOf(node, "files");
    forEach(node, "files", [&order](Json::Value& file) { file["order_num"] = order--; });
    order = countOf(node, "children");
    forEach(node, "children", [&order](Json::Value& child) { child["myself"]["order_num"] = order--; });
}

// Completes a course's content from the top down: each level is numbered, its files are generated,
// and then its sub-folders are treated the same way. The node is changed in place.
void completeContent(Json::Value& node, const std::string& folder)
{
    numberInReadingOrder(node);
    forEach(node, "files", [&folder](Json::Value& file) { completeFile(file, folder); });
    forEach(node, "children", [&folder](Json::Value& child) { completeContent(child, folder); });
}

// Gives every node and file its owner and its parent, as the platform lists them.
void stamp(Json::Value& node, int accountId, const std::string& parentUuid)
{
    Json::Value& myself = node["myself"];
    myself["account_id"] = accountId;
    myself["parent_uuid"] = parentUuid;
    // The uuid is handed on as the parent of the children and as the course_uuid of the files
    // directly in this node, so a file in a sub-folder names that sub-folder.
    const std::string uuid = myself["uuid"].asString();
    forEach(node, "files", [&](Json::Value& file) {
        file["account_id"] = accountId;
        file["course_uuid"] = uuid;
    });
    forEach(node, "children", [&](Json::Value& child) { stamp(child, accountId, uuid); });
}

// The category nodes that lead to the account's courses, with each course's content.
Json::Value library(const Json::Value& nodes, const Json::Value& content, const std::set<std::string>& owned)
{
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& node : nodes) {
        const std::string uuid = node["myself"]["uuid"].asString();
        // Works on a copy, because the same category tree is filtered again for the next account
        // and stamped with another owner.
        Json::Value copy = node;
        // Category 8 marks a course. It is kept only if the account owns it, and its files and
        // children come from the content, which is keyed by the course's uuid.
        if (node["myself"]["category"].asInt() == 8) {
            if (!owned.count(uuid))
                continue;
            for (const char* key : {"files", "children"})
                if (content[uuid].isMember(key))
                    copy[key] = content[uuid][key];
        } else {
            // Other nodes are kept for what lies below them: the children are filtered first, and
            // a branch left without an owned course is dropped.
            copy["children"] = library(node["children"], content, owned);
            if (copy["children"].empty())
                continue;
        }
        kept.append(copy);
    }
    return kept;
}

// Searches depth first and returns the first match, or null. The pointer leads into the tree that
// was passed in, so it is good only while that tree lives unchanged.
const Json::Value* courseNode(const Json::Value& nodes, const std::string& uuid)
{
    for (const Json::Value& node : nodes) {
        if (node["myself"]["uuid"].asString() == uuid)
            return &node;
        if (const Json::Value* found = courseNode(node["children"], uuid))
            return found;
    }
    return nullptr;
}

// Builds one account's record: its login, its list of courses and its own tree of files. The
// content must already be completed, since sizes, MD5s and numbers are copied from it.
Json::Value account(const Json::Value& description, const Json::Value& categories, const Json::Value& content)
{
    const Json::Value& accInfo = description["acc_info"];
    Json::Value record;
    record["user_name"] = description["user_name"];
    record["password"] = description["password"];
    record["acc_info"] = accInfo;
    record["acc_info"]["user_name"] = description["user_name"];
    record["student_courses"] = Json::Value(Json::arrayValue);
    std::set<std::string> owned;
    for (const Json::Value& course : description["courses"]) {
        const std::string uuid = course["uuid"].asString();
        const Json::Value* node = courseNode(categories, uuid);
        // A course must be both in the category tree and among the described contents; a mistyped
        // uuid stops the run and does not quietly give a smaller library.
        if (!node || !content.isMember(uuid))
            throw Failure("unknown course " + uuid);
        owned.insert(uuid);
        // The entry keeps what the description says about this enrolment. The uuid is replaced by
        // the course's numeric id, and the account's own ids are added.
        Json::Value entry = course;
        entry.removeMember("uuid");
        entry["course_id"] = (*node)["myself"]["id"];
        entry["account_id"] = accInfo["account_id"];
        entry["student_id"] = accInfo["id"];
        entry["platform"] = accInfo["platform"];
        record["student_courses"].append(entry);
    }
    Json::Value& tree = record["files_tree"]["children"];
    tree = library(categories, content, owned);
    // Stamping comes after filtering, so the account's id also reaches the files and folders that
    // library() has just put in. Top nodes get an empty parent.
    for (Json::Value& node : tree)
        stamp(node, accInfo["account_id"].asInt(), "");
    return record;
}

// Generates all media first and then assembles the catalogue, as each account copies the completed
// content.
Json::Value catalogue(const Json::Value& description, const std::string& folder)
{
    Json::Value content = description["courses"];
    for (const std::string& uuid : content.getMemberNames())
        completeContent(content[uuid], folder);
    Json::Value result;
    result["signing_key"] = randomKey();
    result["token_lifetime_seconds"] = description["token_lifetime_seconds"];
    result["url_lifetime_seconds"] = description["url_lifetime_seconds"];
    result["release"] = description["release"];
    result["course_tree"] = description["categories"];
    // The general course tree belongs to no account and is stamped with owner 0. It has the
    // categories as described, without the generated content.
    for (Json::Value& node : result["course_tree"])
        stamp(node, 0, "");
    // Each entry starts from the unstamped categories of the description, not from the course_tree
    // stamped above.
    for (const Json::Value& entry : description["accounts"])
        result["accounts"].append(account(entry, description["categories"], content));
    return result;
}

} // namespace

// Returns 0 on success, 1 when a step fails and 2 on a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zr_make_demo_catalogue DESCRIPTION.json FOLDER\n");
        return 2;
    }
    try {
        std::string text;
        Json::Value description;
        if (!json::readFile(argv[1], text) || !json::parseObject(text, description))
            throw Failure(std::string("cannot read ") + argv[1]);
        const std::string folder = argv[2];
        fs::create_directories(folder);
        const std::string output = folder + "/demo-catalogue.json";
        std::ofstream file(output, std::ios::binary);
        // The media and pictures are written while catalogue() runs; the JSON text follows only
        // when all of them are complete.
        if (!(file << catalogue(description, folder).toStyledString()) || !file.flush())
            throw Failure("cannot write " + output);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zr_make_demo_catalogue: %s\n", failure.what());
        return 1;
    }
    return 0;
}
