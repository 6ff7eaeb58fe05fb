#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr::platform {

struct PasswordRecord {
    std::string salt; ///< bytes
    unsigned iterations = 0;
    std::string hash; ///< PBKDF2-HMAC-SHA256 of the password, bytes
};

struct Account {
    int id = 0;        ///< acc_info.id, the student
    int accountId = 0; ///< acc_info.account_id
    std::string userName;
    PasswordRecord password;
    Json::Value accInfo;
    Json::Value studentCourses; ///< array
    Json::Value filesTree;      ///< object with "children"
};

struct Release {
    std::string app;
    std::string version;
    std::string oldest;
    std::string date;
    std::string notes;
};

/// A catalogue document: the platform's settings, its accounts with their libraries, the public
/// category tree and the program's newest release. Media files lie in "media/" (signed) and
/// "pictures/" (public) beside the document. Read once, never changed.
class Catalogue final {
public:
    /// The document at `path`, or null with a text for the user in `error`.
    static std::shared_ptr<const Catalogue> load(const std::string& path, std::string& error);

    const std::string& folder() const { return m_folder; }
    std::string mediaFolder() const { return m_folder + "/media"; }
    std::string pictureFolder() const { return m_folder + "/pictures"; }
    const std::string& signingKey() const { return m_signingKey; }
    std::int64_t tokenLifetime() const { return m_tokenLifetime; }
    std::int64_t urlLifetime() const { return m_urlLifetime; }
    const std::vector<Account>& accounts() const { return m_accounts; }
    const Account* accountByName(const std::string& userName) const;
    const Account* accountById(int id) const;
    const Json::Value& courseTree() const { return m_courseTree; }
    const Release& release() const { return m_release; }

private:
    bool read(const Json::Value& document, std::string& error);

    std::string m_folder;
    std::string m_signingKey;
    std::int64_t m_tokenLifetime = 0;
    std::int64_t m_urlLifetime = 0;
    std::vector<Account> m_accounts;
    Json::Value m_courseTree{Json::arrayValue};
    Release m_release;
};

/// A media name that stays inside its folder: relative, components of letters, digits, '-', '_'
/// and '.', none of them "." or "..".
bool isSafeMediaName(const std::string& name);

} // namespace zr::platform
