#include "Catalogue.h"

#include "Crypto.h"
#include "JsonUtil.h"

#include <cctype>
#include <filesystem>
#include <sstream>

namespace zr::platform {

namespace {

constexpr std::size_t kMinKeyBytes = 16;

bool readPassword(const Json::Value& object, PasswordRecord& out)
{
    const Json::Value* password = json::member(object, "password");
    if (!password)
        return false;
    const auto salt = crypto::unhex(json::text(*password, "salt"));
    const auto hash = crypto::unhex(json::text(*password, "hash"));
    const auto iterations = json::integer(*password, "iterations");
    if (!salt || salt->empty() || !hash || hash->size() != 32 || !iterations || *iterations <= 0
        || *iterations > 10'000'000)
        return false;
    out = {*salt, static_cast<unsigned>(*iterations), *hash};
    return true;
}

bool readAccount(const Json::Value& object, Account& out)
{
    const Json::Value* accInfo = json::member(object, "acc_info");
    const Json::Value* courses = json::member(object, "student_courses");
    const Json::Value* tree = json::member(object, "files_tree");
    const auto id = accInfo ? json::integer(*accInfo, "id") : std::nullopt;
    const auto accountId = accInfo ? json::integer(*accInfo, "account_id") : std::nullopt;
    out.userName = json::text(object, "user_name");
    if (out.userName.empty() || !id || !accountId || !courses || !courses->isArray() || !tree
        || !tree->isObject() || !readPassword(object, out.password))
        return false;
    out.id = static_cast<int>(*id);
    out.accountId = static_cast<int>(*accountId);
    out.accInfo = *accInfo;
    out.studentCourses = *courses;
    out.filesTree = *tree;
    return true;
}

Release readRelease(const Json::Value& document)
{
    const Json::Value* release = json::member(document, "release");
    if (!release)
        return {};
    return {json::text(*release, "app"), json::text(*release, "version"), json::text(*release, "oldest"),
            json::text(*release, "date"), json::text(*release, "notes")};
}

} // namespace

std::shared_ptr<const Catalogue> Catalogue::load(const std::string& path, std::string& error)
{
    std::string text;
    Json::Value document;
    if (!json::readFile(path, text)) {
        error = "无法读取本地课程目录（" + path + "），请重新安装播放器。";
        return nullptr;
    }
    if (!json::parseObject(text, document)) {
        error = "本地课程目录（" + path + "）不是有效的 JSON 文档，请重新安装播放器。";
        return nullptr;
    }
    auto catalogue = std::shared_ptr<Catalogue>(new Catalogue);
    catalogue->m_folder = std::filesystem::absolute(path).lexically_normal().parent_path().string();
    if (!catalogue->read(document, error)) {
        error = "本地课程目录（" + path + "）有误：" + error;
        return nullptr;
    }
    return catalogue;
}

bool Catalogue::read(const Json::Value& document, std::string& error)
{
    const auto key = crypto::unhex(json::text(document, "signing_key"));
    const auto tokenLifetime = json::integer(document, "token_lifetime_seconds");
    const auto urlLifetime = json::integer(document, "url_lifetime_seconds");
    const Json::Value* accounts = json::member(document, "accounts");
    if (!key || key->size() < kMinKeyBytes) {
        error = "signing_key 必须是至少 16 字节的十六进制文本。";
        return false;
    }
    if (!tokenLifetime || *tokenLifetime <= 0 || !urlLifetime || *urlLifetime <= 0) {
        error = "token_lifetime_seconds 与 url_lifetime_seconds 必须是正整数。";
        return false;
    }
    if (!accounts || !accounts->isArray()) {
        error = "缺少 accounts 数组。";
        return false;
    }
    m_signingKey = *key;
    m_tokenLifetime = *tokenLifetime;
    m_urlLifetime = *urlLifetime;
    for (Json::ArrayIndex i = 0; i < accounts->size(); ++i) {
        Account account;
        if (!readAccount((*accounts)[i], account)) {
            std::ostringstream text;
            text << "第 " << i + 1 << " 个账号不完整。";
            error = text.str();
            return false;
        }
        m_accounts.push_back(std::move(account));
    }
    if (const Json::Value* tree = json::member(document, "course_tree"); tree && tree->isArray())
        m_courseTree = *tree;
    m_release = readRelease(document);
    return true;
}

const Account* Catalogue::accountByName(const std::string& userName) const
{
    for (const Account& account : m_accounts)
        if (account.userName == userName)
            return &account;
    return nullptr;
}

const Account* Catalogue::accountById(int id) const
{
    for (const Account& account : m_accounts)
        if (account.id == id)
            return &account;
    return nullptr;
}

bool isSafeMediaName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    std::istringstream components(name);
    std::string component;
    while (std::getline(components, component, '/')) {
        if (component.empty() || component == "." || component == "..")
            return false;
        for (const char c : component)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
                return false;
    }
    return true;
}

} // namespace zr::platform
