#include "CatalogueService.h"

#include "Crypto.h"
#include "JsonUtil.h"
#include "Url.h"

#include <algorithm>

namespace zr::platform {

namespace {

enum ErrorCode { BadRequest = 1, WrongPassword = 2, TokenInvalid = 3, Forbidden = 4, NotFound = 5 };

Json::Value errorReply(ErrorCode code, const char* text)
{
    Json::Value reply;
    reply["errcode"] = code;
    reply["errmsg"] = text;
    return reply;
}

Json::Value okReply()
{
    Json::Value reply;
    reply["errcode"] = 0;
    return reply;
}

bool isPicture(const Json::Value& file)
{
    const auto type = json::integer(file, "file_type");
    return type && (*type == 3 || *type == 4);
}

// Stands in for an unknown user name, at the cost of the dearest account, so that a refused
// login takes as long whether the name exists or not.
PasswordRecord unknownNameRecord(const std::vector<Account>& accounts)
{
    unsigned iterations = 0;
    for (const Account& account : accounts)
        iterations = std::max(iterations, account.password.iterations);
    return {"no such user", iterations > 0 ? iterations : 100'000, std::string(32, '\0')};
}

// The ids a request carries must be the token's own: one account never reads another's data.
bool namesOtherAccount(const Json::Value& request, const Account& account)
{
    const auto differs = [&request](const char* key, int own) {
        const auto value = json::integer(request, key);
        return value && *value != own;
    };
    return differs("id", account.id) || differs("student_id", account.id)
        || differs("account_id", account.accountId);
}

Json::Value* arrayMember(Json::Value& node, const char* key)
{
    return node.isObject() && node.isMember(key) && node[key].isArray() ? &node[key] : nullptr;
}

const Json::Value* findCourseNode(const Json::Value& node, const std::string& uuid)
{
    const Json::Value* myself = json::member(node, "myself");
    if (myself && json::text(*myself, "uuid") == uuid && json::integer(*myself, "category") == 8)
        return &node;
    const Json::Value* children = json::member(node, "children");
    if (!children || !children->isArray())
        return nullptr;
    for (const Json::Value& child : *children)
        if (const Json::Value* found = findCourseNode(child, uuid))
            return found;
    return nullptr;
}

} // namespace

CatalogueService::CatalogueService(std::shared_ptr<const Catalogue> catalogue, std::string baseUrl, Clock clock,
                                   PasswordHash passwordHash)
    : m_catalogue(std::move(catalogue))
    , m_baseUrl(std::move(baseUrl))
    , m_signsMedia(isWebAddress(m_baseUrl))
    , m_signer(m_catalogue->signingKey(), std::move(clock), m_catalogue->tokenLifetime(), m_catalogue->urlLifetime())
    , m_passwordHash(std::move(passwordHash))
    , m_unknownNameRecord(unknownNameRecord(m_catalogue->accounts()))
{
    for (const Account& account : m_catalogue->accounts()) {
        Library library{account.filesTree, {}};
        resolveFiles(library.filesTree, library);
        m_libraries.emplace(account.id, std::move(library));
    }
}

const std::map<std::string, CatalogueService::Operation>& CatalogueService::operations()
{
    static const std::map<std::string, Operation> table = {
        {"StudentLogin", {&CatalogueService::login, false}},
        {"GetStudentList", {&CatalogueService::studentList, true}},
        {"GetCourseList", {&CatalogueService::courseList, true}},
        {"GetCourse", {&CatalogueService::course, false}},
        {"CheckVersion", {&CatalogueService::checkVersion, false}},
        {"GetSignedUrl", {&CatalogueService::signedUrl, true}},
        {"GetSignedDownloadUrl", {&CatalogueService::signedUrl, true}},
        {"start_bit", {&CatalogueService::startBit, true}},
    };
    return table;
}

bool CatalogueService::isOperation(const std::string& operation)
{
    return operations().count(operation) != 0;
}

std::string CatalogueService::handle(const std::string& operation, const std::string& requestText,
                                     const std::string& token) const
{
    const auto found = operations().find(operation);
    Json::Value request(Json::objectValue);
    if (found == operations().end() || (!requestText.empty() && !json::parseObject(requestText, request)))
        return json::write(errorReply(BadRequest, "请求格式不正确，请升级播放器后重试。"));
    const Account* account = nullptr;
    if (found->second.needsToken) {
        const auto id = m_signer.accountOfToken(token);
        account = id ? m_catalogue->accountById(*id) : nullptr;
        if (!account)
            return json::write(errorReply(TokenInvalid, "登录已失效，请重新登录。"));
    }
    return json::write((this->*found->second.handler)(request, account));
}

bool CatalogueService::acceptsMedia(const std::string& mediaName, const std::string& expires,
                                    const std::string& sig) const
{
    return m_signer.acceptsMedia(mediaName, expires, sig);
}

Json::Value CatalogueService::login(const Json::Value& request, const Account*) const
{
    const std::string password = json::text(request, "password");
    const Account* account = m_catalogue->accountByName(json::text(request, "username"));
    const bool matches = passwordMatches(account ? account->password : m_unknownNameRecord, password);
    if (!account || !matches)
        return errorReply(WrongPassword, "用户名或密码错误，请重新输入。");
    Json::Value reply = okReply();
    reply["acc_info"] = account->accInfo;
    // The program keeps the password of a saved account from this field; it is the one the
    // request carried, since the platform holds only its hash.
    reply["acc_info"]["user_pwd"] = password;
    reply["token"] = m_signer.issueToken(account->id);
    reply["student_courses"] = account->studentCourses;
    return reply;
}

Json::Value CatalogueService::studentList(const Json::Value& request, const Account* account) const
{
    if (namesOtherAccount(request, *account))
        return errorReply(Forbidden, "无权访问其他账号的课程内容。");
    Json::Value reply = okReply();
    reply["files_tree"] = library(*account).filesTree;
    return reply;
}

Json::Value CatalogueService::courseList(const Json::Value& request, const Account* account) const
{
    if (namesOtherAccount(request, *account))
        return errorReply(Forbidden, "无权访问其他账号的课程内容。");
    const Json::Value* node = findCourseNode(library(*account).filesTree, json::text(request, "course_uuid"));
    if (!node)
        return errorReply(NotFound, "未找到该课程，请刷新课程列表后重试。");
    Json::Value reply = okReply();
    reply["files_tree"] = *node;
    return reply;
}

Json::Value CatalogueService::course(const Json::Value&, const Account*) const
{
    Json::Value reply = okReply();
    reply["course_tree"] = m_catalogue->courseTree();
    return reply;
}

Json::Value CatalogueService::checkVersion(const Json::Value& request, const Account*) const
{
    const Release& release = m_catalogue->release();
    if (release.version.empty() || json::text(request, "app_name") != release.app)
        return errorReply(NotFound, "未找到该程序的版本信息。");
    Json::Value reply = okReply();
    Json::Value& info = reply["version_info"];
    info["value1"] = release.version;
    info["value2"] = release.oldest;
    info["value3"] = release.date;
    info["remark"] = release.notes;
    return reply;
}

Json::Value CatalogueService::signedUrl(const Json::Value& request, const Account* account) const
{
    if (namesOtherAccount(request, *account))
        return errorReply(Forbidden, "无权访问其他账号的课程内容。");
    const std::string url = json::text(request, "url");
    const auto& media = library(*account).mediaByUrl;
    const auto found = media.find(url);
    if (found == media.end())
        return errorReply(Forbidden, "无权访问该课程文件，请刷新课程列表后重试。");
    Json::Value reply = okReply();
    reply["signed_url"] = m_signsMedia ? url + "?" + m_signer.mediaQuery(found->second) : url;
    return reply;
}

Json::Value CatalogueService::startBit(const Json::Value&, const Account*) const
{
    return okReply();
}

bool CatalogueService::passwordMatches(const PasswordRecord& record, const std::string& password) const
{
    return crypto::equalConstantTime(m_passwordHash(password, record.salt, record.iterations), record.hash);
}

void CatalogueService::resolveFiles(Json::Value& node, Library& library) const
{
    if (Json::Value* files = arrayMember(node, "files"))
        for (Json::Value& file : *files) {
            const std::string name = json::text(file, "media");
            if (!isSafeMediaName(name))
                continue;
            const bool picture = isPicture(file);
            const std::string url = m_baseUrl + (picture ? "pictures/" : "media/") + name;
            file.removeMember("media");
            file["download_url"] = url;
            if (!picture)
                library.mediaByUrl.emplace(url, name);
        }
    if (Json::Value* children = arrayMember(node, "children"))
        for (Json::Value& child : *children)
            resolveFiles(child, library);
}

} // namespace zr::platform
