#pragma once

#include "DownloadCatalogue.h"
#include "LibraryTest.h"
#include "LoopbackPlatform.h"

#include <memory>

class HVTree;
class PlayItemWidget;
struct CourseData;

// Logged in on the loopback test platform (the program that the test names) serving the
// download catalogue, with the real network module beside the test program.
class DownloadPlatformTest : public LibraryTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The course watched from downloaded files, logged in once per program.
    CourseData* course() const;
    // The row of the lesson with this upload key in `lessons`.
    static PlayItemWidget* row(const HVTree& lessons, const QString& key);
    // The lesson's local path.
    static QString lessonPath(const QString& key);
    // Removes every downloaded lesson and part file of the course; its folder stays.
    static void clearDownloads();
    // Waits until no download of the program runs.
    static bool allEnded(int limitMs = 30000);

    static inline std::unique_ptr<DownloadCatalogue> s_catalogue;
    static inline std::unique_ptr<LoopbackPlatform> s_platform;
};
