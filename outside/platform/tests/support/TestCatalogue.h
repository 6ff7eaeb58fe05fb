#pragma once

#include "Catalogue.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace zr::platform::testing {

/// A catalogue document holding only its settings: the signing key (given as bytes), token and URL
/// lifetimes of 3600 and 600 seconds, and the program's newest release. The caller adds the
/// accounts and the public course tree.
Json::Value catalogueSettings(const std::string& signingKey, const std::string& app, const std::string& version,
                              const std::string& notes);

struct TestAccount {
    const char* userName;
    const char* password;
    int id;
    int accountId;
    const char* courseUuid;
    const char* lessonMedia;
};

/// A catalogue document in a temporary folder of its own, removed again by the destructor.
/// Two accounts with one course each; every course holds a folder with one lesson, and alice's
/// course a cover picture. The media files hold known bytes.
class TestCatalogue final {
public:
    static const TestAccount alice;
    static const TestAccount bob;
    static constexpr const char* kApp = "TestPlayer";
    static constexpr const char* kCover = "c1/cover.png";

    TestCatalogue();
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    const std::string& folder() const { return m_folder; }
    std::string path() const { return m_folder + "/catalogue.json"; }
    std::shared_ptr<const Catalogue> load() const;
    /// The bytes of a lesson in "media/".
    static std::string lessonBytes(const TestAccount& account);

private:
    std::string m_folder;
};

} // namespace zr::platform::testing
