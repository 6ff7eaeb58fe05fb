// Writes the seed corpora of the fuzz targets that read platform replies, from the platform's own
// answers on a catalogue document:
//   usage: zr_make_reply_seeds CATALOGUE.json EDITION.xml FOLDER
// FOLDER/fuzz_library holds each account's library reply, fuzz_text_strip the text strips of its
// courses, fuzz_download_list its lessons as a download list, course by course, and
// fuzz_envelope those replies in envelopes encrypted under the edition's key, with a refusal.
#include "AppData.h"
#include "CatalogueService.h"
#include "EnvelopeKey.h"
#include "FormEnvelope.h"
#include "JsonUtil.h"

#include <json/value.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace json = zr::platform::json;
using zr::platform::Account;
using zr::platform::CatalogueService;

// Thrown by the helpers below with a message fit for the user; main prints it and returns 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SeedFolder final {
public:
    // Emptied first, so that a seed the document no longer gives is gone.
    SeedFolder(const fs::path& root, const char* target) : m_folder(root / target)
    {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }

    void write(const std::string& name, const std::string& text) const
    {
        // A file that did not open has its fail state set, so the check of the write below covers
        // the open as well.
        std::ofstream file(m_folder / name, std::ios::binary | std::ios::trunc);
        if (!file.write(text.data(), static_cast<std::streamsize>(text.size())))
            throw Failure("cannot write " + (m_folder / name).string());
    }

private:
    fs::path m_folder;
};

Json::Value parsed(const std::string& reply)
{
    Json::Value root;
    if (!json::parseObject(reply, root))
        throw Failure("the platform's reply is no JSON object");
    return root;
}

// Visits a node before its children and the children in document order: a root with children A and
// B, where A holds A1, is visited as root, A, A1, B. A node without "children" is a leaf.
template <typename Visit>
void forEachNode(const Json::Value& node, const Visit& visit)
{
    visit(node);
    if (node.isMember("children"))
        for (const Json::Value& child : node["children"])
            forEachNode(child, visit);
}

// Collects the strips in tree order, which decides the numbers in their file names. Nodes with an
// empty strip are left out, so they give no seed.
std::vector<std::string> textStrips(const Json::Value& library)
{
    std::vector<std::string> strips;
    forEachNode(library["files_tree"], [&](const Json::Value& node) {
        const std::string strip = json::text(node["myself"], "remark2");
        if (!strip.empty())
            strips.push_back(strip);
    });
    return strips;
}

Json::Value downloadEntries(const Json::Value& course)
{
    Json::Value entries(Json::arrayValue);
    // The code and the course name of each entry come from the course node itself, however deep
    // below it the file lies; the rest comes from the file.
    const Json::Value& myself = course["myself"];
    forEachNode(course, [&](const Json::Value& node) {
        // This return skips only the current node's files; the walk still goes on to its children.
        if (!node.isMember("files"))
            return;
        for (const Json::Value& file : node["files"]) {
            Json::Value entry;
            entry["m_id"] = file["uuid"];
            entry["code"] = myself["uuid"];
            entry["course_name"] = myself["name"];
            entry["name"] = file["name"];
            entry["url"] = file["download_url"];
            entry["size"] = file["size"];
            entry["timestamp"] = 0;
            entries.append(entry);
        }
    });
    return entries;
}

std::string downloadList(const Json::Value& library)
{
    Json::Value reply;
    reply["errcode"] = 0;
    // Set to an empty array first, so that a library without courses gives [] and not null.
    reply["data"] = Json::Value(Json::arrayValue);
    // "data" holds one inner array for each course node: courses of 3 files and 1 file give two
    // arrays, of 3 entries and 1 entry. A course without files still adds an empty one.
    forEachNode(library["files_tree"], [&](const Json::Value& node) {
        if (node["myself"]["category"] == 8)
            reply["data"].append(downloadEntries(node));
    });
    return json::write(reply);
}

// Wraps replies in the outer form of the protocol. Both kinds share the head, but only an accepted
// reply has a "result" and needs the key, which is why refused is static.
class Envelopes final {
public:
    explicit Envelopes(const std::string& key) : m_key(key) {}

    std::string accepted(const std::string& result) const
    {
        // The result is encrypted as a whole, as JSON text, and stands as one string in the outer
        // reply.
        const auto cipher = zr::platform::envelope::encrypt(result, m_key);
        if (!cipher)
            throw Failure("the edition's envelope key is not 16 bytes");
        Json::Value reply = head(0, "");
        reply["result"] = *cipher;
        return json::write(reply);
    }

    static std::string refused(const Json::Value& refusal)
    {
        return json::write(head(refusal["errcode"].asInt(), refusal["errmsg"].asString()));
    }

private:
    static Json::Value head(int errcode, const std::string& errmsg)
    {
        Json::Value reply;
        reply["errcode"] = errcode;
        reply["errmsg"] = errmsg;
        reply["version"] = envelopeVersion();
        return reply;
    }

    std::string m_key;
};

// A document that cannot be loaded is reported by a thrown const char*, which passes through
// writeSeeds to main.
std::string envelopeKeyOf(const char* edition)
{
    zr::AppData document("seeds");
    document.load(QString::fromLocal8Bit(edition));
    return document.others("envelope_key").toStdString();
}

// Asks the service in this process, without a network, with a token issued for the same account id
// that the request names.
std::string libraryReply(const CatalogueService& service, const zr::platform::Signer& signer, const Account& account)
{
    Json::Value request;
    request["account_id"] = account.accountId;
    request["id"] = account.id;
    return service.handle("GetStudentList", json::write(request), signer.issueToken(account.id));
}

void writeSeeds(const char* cataloguePath, const char* edition, const fs::path& root)
{
    std::string error;
    const auto catalogue = zr::platform::Catalogue::load(cataloguePath, error);
    if (!catalogue)
        throw Failure(error);
    const CatalogueService service(catalogue, "http://127.0.0.1/");
    const zr::platform::Signer signer(catalogue->signingKey(), zr::platform::systemClock, catalogue->tokenLifetime(),
                                      catalogue->urlLifetime());
    // The catalogue and the edition are read before the first SeedFolder is made, since making one
    // empties it: if either cannot be loaded, the old corpora stay as they are.
    const Envelopes envelopes(envelopeKeyOf(edition));
    const SeedFolder libraries(root, "fuzz_library");
    const SeedFolder strips(root, "fuzz_text_strip");
    const SeedFolder downloads(root, "fuzz_download_list");
    const SeedFolder envelope(root, "fuzz_envelope");

    // User names become file names, so they must differ between accounts, or a later account
    // overwrites an earlier one's seeds.
    for (const Account& account : catalogue->accounts()) {
        const std::string name = account.userName + ".json";
        const std::string reply = libraryReply(service, signer, account);
        const Json::Value library = parsed(reply);
        libraries.write(name, reply);
        downloads.write(name, downloadList(library));
        envelope.write(name, envelopes.accepted(reply));
        // Counts from 1 within each account: two strips of user "demo" become demo-1.json and
        // demo-2.json.
        int n = 0;
        for (const std::string& strip : textStrips(library))
            strips.write(account.userName + "-" + std::to_string(++n) + ".json", strip);
    }
    envelope.write("course-tree.json", envelopes.accepted(service.handle("GetCourse", "", "")));
    // The service is given a token it did not issue, and the code and message of its refusal are
    // put into a fresh head.
    envelope.write("refused.json", Envelopes::refused(parsed(service.handle("GetStudentList", "", "no token"))));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CATALOGUE.json EDITION.xml FOLDER\n", argv[0]);
        return 2;
    }
    try {
        writeSeeds(argv[1], argv[2], argv[3]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reply seeds: %s\n", failure.what());
        return 1;
    } catch (const char* failure) {
        std::fprintf(stderr, "reply seeds: the edition document: %s\n", failure);
        return 1;
    }
    return 0;
}
