// The demo catalogue as built into the program folder: its accounts log in with the documented
// passwords, and every file it lists is there, with the listed size and MD5 and a name that the
// program accepts.
#include "CatalogueService.h"
#include "Crypto.h"
#include "JsonUtil.h"

#include <gtest/gtest.h>
#include <mbedtls/md.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace zr::platform {
namespace {

struct DemoAccount {
    const char* userName;
    const char* password;
};
constexpr DemoAccount kAccounts[] = {{"demo01", "MqDemo#01"}, {"demo02", "MqDemo#02"}};

std::string md5OfFile(const std::string& path)
{
    unsigned char digest[16] = {};
    mbedtls_md_file(mbedtls_md_info_from_type(MBEDTLS_MD_MD5), path.c_str(), digest);
    return crypto::hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string head(const std::string& path, std::size_t size)
{
    std::string bytes(size, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

void forEachFile(const Json::Value& node, const std::function<void(const Json::Value&)>& visit)
{
    for (const Json::Value& file : node["files"])
        visit(file);
    for (const Json::Value& child : node["children"])
        forEachFile(child, visit);
}

class DemoCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        catalogue = Catalogue::load(ZR_DEMO_CATALOGUE, error);
        ASSERT_NE(catalogue, nullptr) << error;
        base = "file://" + catalogue->folder() + "/";
        service = std::make_unique<CatalogueService>(catalogue, base);
    }

    Json::Value call(const std::string& operation, const Json::Value& request, const std::string& token = {})
    {
        Json::Value reply;
        EXPECT_TRUE(json::parseObject(service->handle(operation, json::write(request), token), reply));
        return reply;
    }

    Json::Value login(const DemoAccount& account)
    {
        Json::Value request;
        request["username"] = account.userName;
        request["password"] = account.password;
        return call("StudentLogin", request);
    }

    std::shared_ptr<const Catalogue> catalogue;
    std::string base;
    std::unique_ptr<CatalogueService> service;
};

TEST_F(DemoCatalogueTest, AccountsLogInWithTheDocumentedPasswords)
{
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        EXPECT_EQ(reply["errcode"].asInt(), 0) << account.userName;
        EXPECT_FALSE(reply["student_courses"].empty());
        EXPECT_EQ(login({account.userName, "MqDemo#00"})["errcode"].asInt(), 2);
    }
}

TEST_F(DemoCatalogueTest, EveryListedFileIsThereAsListed)
{
    const std::regex md5("[0-9a-f]{32}");
    const std::regex key("([A-Za-z0-9_-][A-Za-z0-9._-]*/)*[A-Za-z0-9_-][A-Za-z0-9._-]*\\.[A-Za-z0-9]{1,10}");
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
        int lessons = 0;
        forEachFile(library["files_tree"], [&](const Json::Value& file) {
            const std::string url = file["download_url"].asString();
            ASSERT_EQ(url.rfind(base, 0), 0u) << url;
            const std::string path = url.substr(7);
            const bool picture = file["file_type"].asInt() == 3 || file["file_type"].asInt() == 4;
            EXPECT_EQ(std::filesystem::file_size(path), file["size"].asUInt64()) << path;
            EXPECT_EQ(md5OfFile(path), file["src_md5"].asString()) << path;
            EXPECT_TRUE(std::regex_match(file["src_md5"].asString(), md5));
            EXPECT_TRUE(std::regex_match(file["upload_key"].asString(), key)) << file["upload_key"].asString();
            EXPECT_EQ(file["account_id"].asInt(), reply["acc_info"]["account_id"].asInt());
            if (picture) {
                EXPECT_EQ(head(path, 8), "\x89PNG\r\n\x1a\n") << path;
            } else {
                EXPECT_EQ(head(path, 8).substr(4), "ftyp") << path;
                EXPECT_GT(file["duration"].asInt(), 0);
                ++lessons;
            }
        });
        EXPECT_GE(lessons, 3) << account.userName;
    }
}

TEST_F(DemoCatalogueTest, EveryCourseOfAnAccountIsInItsLibraryWithACover)
{
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        const std::string token = reply["token"].asString();
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), token);
        for (const Json::Value& course : reply["student_courses"]) {
            EXPECT_EQ(course["student_id"].asInt(), reply["acc_info"]["id"].asInt());
            std::function<const Json::Value*(const Json::Value&)> find = [&](const Json::Value& node) -> const Json::Value* {
                if (node["myself"]["category"].asInt() == 8 && node["myself"]["id"] == course["course_id"])
                    return &node;
                for (const Json::Value& child : node["children"])
                    if (const Json::Value* found = find(child))
                        return found;
                return nullptr;
            };
            const Json::Value* node = find(library["files_tree"]);
            ASSERT_NE(node, nullptr) << account.userName << " " << course["course_id"].asInt();
            int covers = 0;
            for (const Json::Value& file : (*node)["files"])
                covers += file["file_type"].asInt() == 3;
            EXPECT_EQ(covers, 1);
        }
    }
}

} // namespace
} // namespace zr::platform
