#pragma once

#include "Catalogue.h"
#include "Crypto.h"
#include "Signer.h"

#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zr::platform {

/// Derives the stored hash of a password from its salt and iteration count.
using PasswordHash = std::function<std::string(const std::string& password, const std::string& salt, unsigned iterations)>;

/// The platform's answers to the network module's operations, the same in-process and behind
/// the HTTP server. Every reply is a JSON object; a refusal carries a non-zero errcode and an
/// errmsg for the user. The token decides whose library a request reads. Safe for concurrent
/// calls: nothing changes after construction.
class CatalogueService final {
public:
    /// `baseUrl` ends with '/'; the catalogue's files are reached under "media/" and "pictures/"
    /// below it. Media URLs of an http(s) base are signed, those of a file: base are not.
    CatalogueService(std::shared_ptr<const Catalogue> catalogue, std::string baseUrl, Clock clock = systemClock,
                     PasswordHash passwordHash = crypto::pbkdf2Sha256);

    std::string handle(const std::string& operation, const std::string& request, const std::string& token) const;
    static bool isOperation(const std::string& operation);

    /// The media route's check of a signed URL.
    bool acceptsMedia(const std::string& mediaName, const std::string& expires, const std::string& sig) const;
    const Catalogue& catalogue() const { return *m_catalogue; }

private:
    using Handler = Json::Value (CatalogueService::*)(const Json::Value& request, const Account* account) const;
    struct Operation {
        Handler handler;
        bool needsToken;
    };
    struct Library {
        Json::Value filesTree;
        std::map<std::string, std::string> mediaByUrl; ///< download_url -> media name
    };
    static const std::map<std::string, Operation>& operations();

    Json::Value login(const Json::Value& request, const Account*) const;
    Json::Value studentList(const Json::Value& request, const Account* account) const;
    Json::Value courseList(const Json::Value& request, const Account* account) const;
    Json::Value course(const Json::Value& request, const Account*) const;
    Json::Value checkVersion(const Json::Value& request, const Account*) const;
    Json::Value signedUrl(const Json::Value& request, const Account* account) const;
    Json::Value startBit(const Json::Value& request, const Account*) const;

    bool passwordMatches(const PasswordRecord& record, const std::string& password) const;
    void resolveFiles(Json::Value& node, Library& library) const;
    const Library& library(const Account& account) const { return m_libraries.at(account.id); }

    std::shared_ptr<const Catalogue> m_catalogue;
    std::string m_baseUrl;
    bool m_signsMedia = false;
    Signer m_signer;
    PasswordHash m_passwordHash;
    PasswordRecord m_unknownNameRecord;
    std::map<int, Library> m_libraries;
};

} // namespace zr::platform
