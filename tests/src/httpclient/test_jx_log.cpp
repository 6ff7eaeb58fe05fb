#include "jx_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" FileLogInstance* module_a_acquire();
extern "C" FileLogInstance* module_b_acquire();
extern "C" void module_a_log(int level, const char* text);
extern "C" void module_b_log(int level, const char* text);

namespace fs = std::filesystem;

namespace {

// Each test starts a fresh process state: its own working folder and no published instance.
class JxLog : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("jxlog-" + std::to_string(getpid()) + "-"
                                                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_previous = fs::current_path();
        fs::current_path(m_folder);
        retireInstance();
    }

    void TearDown() override
    {
        retireInstance();
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }

    // Forgets this module's instance as a new process would start without one. Instances stay
    // allocated, since other modules may still point at them.
    static void retireInstance()
    {
        static std::vector<std::unique_ptr<FileLogInstance>> retired;
        if (FileLogInstance* instance = jx_log_module_instance) {
            if (instance->owned)
                std::fclose(instance->file);
            instance->file = nullptr;
            instance->owned = false;
            retired.emplace_back(instance);
        }
        jx_log_module_instance = nullptr;
        unsetenv("jx_log_instance");
    }

    static std::string logName() { return std::string("tpw_") + jx_log_time("%Y-%m-%d") + ".log"; }

    static std::string logText()
    {
        std::ifstream file(logName());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static size_t count(const std::string& text, const std::string& part)
    {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    fs::path m_folder;
    fs::path m_previous;
};

} // namespace

TEST_F(JxLog, FirstAcquirePublishesTheInstanceWithTheProcessId)
{
    FileLogInstance* instance = jx_log_acquire();
    EXPECT_EQ(instance->mask, 0xffff);
    EXPECT_EQ(instance->file, nullptr);
    EXPECT_EQ(jx_log_acquire(), instance);

    const std::string expected = std::to_string(reinterpret_cast<std::uintptr_t>(instance)) + ":"
                                 + std::to_string(getpid());
    ASSERT_NE(std::getenv("jx_log_instance"), nullptr);
    EXPECT_EQ(std::getenv("jx_log_instance"), expected);
}

TEST_F(JxLog, ModulesOfOneProcessShareOneInstanceAndFile)
{
    FileLogInstance* instance = jx_log_acquire();
    jx_log(instance, 8, "[INFO ] from the program\n");
    EXPECT_EQ(module_a_acquire(), instance);
    module_a_log(4, "[ERROR] from module a");

    const std::string text = logText();
    EXPECT_EQ(count(text, "\n--- --- --- --- [ "), 1u) << text;
    EXPECT_NE(text.find("[INFO ] from the program\n"), std::string::npos);
    EXPECT_NE(text.find("---- load from env ["), std::string::npos);
    EXPECT_NE(text.find("[ERROR] from module a\n"), std::string::npos);
}

TEST_F(JxLog, MaskSelectsLevels)
{
    FileLogInstance* instance = jx_log_acquire();
    instance->mask = 0x0004;
    jx_log(instance, 8, "dropped\n");
    jx_log(instance, 4, "kept\n");
    const std::string text = logText();
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("kept\n"), std::string::npos);
}

TEST_F(JxLog, MaskZeroWritesNothingAndCreatesNoFile)
{
    FileLogInstance* instance = jx_log_acquire();
    instance->mask = 0;
    for (int level : {1, 2, 4, 8, 0xffff})
        jx_log(instance, level, "silent %d\n", level);
    module_b_log(4, "silent too");
    EXPECT_FALSE(fs::exists(logName()));
}

TEST_F(JxLog, EntryOfAnotherProcessIsIgnoredAndReplaced)
{
    FileLogInstance stranger;
    for (const std::string& entry :
         {std::to_string(reinterpret_cast<std::uintptr_t>(&stranger)) + ":" + std::to_string(getpid() + 1),
          std::to_string(reinterpret_cast<std::uintptr_t>(&stranger)), std::string("garbage")}) {
        retireInstance();
        setenv("jx_log_instance", entry.c_str(), 1);
        FileLogInstance* instance = jx_log_acquire();
        EXPECT_NE(instance, &stranger) << entry;
        EXPECT_NE(std::getenv("jx_log_instance"), entry) << entry;
    }
}

TEST_F(JxLog, ALaterRunOnTheSameDayAppendsWithANewBanner)
{
    jx_log(jx_log_acquire(), 4, "first run\n");
    retireInstance();
    jx_log(jx_log_acquire(), 4, "second run\n");

    const std::string text = logText();
    EXPECT_EQ(count(text, "\n--- --- --- --- [ "), 2u) << text;
    EXPECT_LT(text.find("first run"), text.find("second run"));
}
