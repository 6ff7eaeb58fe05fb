/*
 * Tests how a logger instance is published in the environment as address:pid:token and found again
 * by other modules of the process. The fixture gives each test an empty working folder, since the
 * log is looked up by relative name, and clears both the module's pointer and the variable, so the
 * next jx_log_acquire() starts from nothing. The last two tests work as a pair across exec: the
 * parent forges an entry, the child acquires under it and leaves the entry it then finds in a
 * file, which the parent parses.
 */
#include "jx_log.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern "C" FileLogInstance* module_a_acquire();
extern "C" FileLogInstance* module_b_acquire();
extern "C" void module_a_log(int level, const char* text);
extern "C" void module_b_log(int level, const char* text);

namespace fs = std::filesystem;

namespace {

// Set only in the forked child before it execs; in an ordinary run its absence makes JxLogChild
// skip.
constexpr const char* kForgedVariable = "ZR_JX_LOG_FORGED";
constexpr const char* kChildEntryFile = "child-entry";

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
        // Also drops an entry inherited from the environment that started the program.
        retireInstance();
    }

    void TearDown() override
    {
        // Closes the log before its folder is removed; the working folder is likewise left first.
        retireInstance();
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }

    // Forgets this module's instance as a new process would start without one. Instances stay
    // allocated, since other modules may still point at them.
    static void retireInstance()
    {
        // Takes ownership, so the instances are deleted only when the program ends.
        static std::vector<std::unique_ptr<FileLogInstance>> retired;
        if (FileLogInstance* instance = jx_log_module_instance) {
            if (instance->owned)
                std::fclose(instance->file);
            // A module that still holds the pointer must not find a closed FILE here, nor close it
            // a second time.
            instance->file = nullptr;
            instance->owned = false;
            retired.emplace_back(instance);
        }
        jx_log_module_instance = nullptr;
        // The retired instance keeps its token, so an entry left behind would still match it.
        unsetenv("jx_log_instance");
    }

    static std::string logName() { return std::string("tpw_") + jx_log_time("%Y-%m-%d") + ".log"; }

    // A missing file gives an empty string, so a check that some text is absent needs a second one
    // that other text is present.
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

TEST_F(JxLog, FirstAcquirePublishesTheInstanceWithTheProcessIdAndItsToken)
{
    FileLogInstance* instance = jx_log_acquire();
    EXPECT_EQ(instance->mask, 0xffff);
    EXPECT_EQ(instance->file, nullptr);
    EXPECT_NE(instance->token, 0u);
    EXPECT_EQ(jx_log_acquire(), instance);

    // The address is written in decimal: an instance at 0x1000 in process 42 with token 7 gives
    // "4096:42:7".
    const std::string expected = std::to_string(reinterpret_cast<std::uintptr_t>(instance)) + ":"
                                 + std::to_string(getpid()) + ":" + std::to_string(instance->token);
    // Stops the test here if the variable is unset, because the comparison below would read a null
    // pointer.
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
    // The header must appear once: a second one would mean that module a had started the log anew.
    EXPECT_EQ(count(text, "\n--- --- --- --- [ "), 1u) << text;
    EXPECT_NE(text.find("[INFO ] from the program\n"), std::string::npos);
    EXPECT_NE(text.find("---- load from env ["), std::string::npos);
    EXPECT_NE(text.find("[ERROR] from module a\n"), std::string::npos);
}

TEST_F(JxLog, MaskSelectsLevels)
{
    FileLogInstance* instance = jx_log_acquire();
    // Level 8 shares no bit with mask 4 and is dropped; level 4 does and is kept.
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
    // Module b must reach the instance whose mask was cleared here; one with the default 0xffff
    // would write.
    module_b_log(4, "silent too");
    EXPECT_FALSE(fs::exists(logName()));
}

// An entry is used only when the instance it names holds the entry's token.
TEST_F(JxLog, EntryThatNamesNoInstanceOfThisProcessIsIgnoredAndReplaced)
{
    // Lives through the whole loop, so the address in the entries names readable memory and the
    // pid or token has to give the mismatch.
    FileLogInstance stranger;
    stranger.token = 1234;
    const std::string at = std::to_string(reinterpret_cast<std::uintptr_t>(&stranger));
    const std::string pid = std::to_string(getpid());
    for (const std::string& entry : {
             at + ":" + std::to_string(getpid() + 1) + ":1234", // another process
             at + ":" + pid + ":4321",                          // a token the instance does not hold
             at + ":" + pid,                                    // no token
             at,
             std::string("garbage"),
         }) {
        // Has to come before setenv, since it unsets the variable.
        retireInstance();
        setenv("jx_log_instance", entry.c_str(), 1);
        FileLogInstance* instance = jx_log_acquire();
        EXPECT_NE(instance, &stranger) << entry;
        EXPECT_NE(std::getenv("jx_log_instance"), entry) << entry;
    }
}

// A process that sets an entry naming itself and then execs keeps its process id, but not the
// memory the entry names.
TEST_F(JxLog, AnEntryForgedForAProcessThatExecsIsNotUsed)
{
    // Nothing is mapped at address 8, so a logger that followed the entry would die by a signal.
    // In process 500 the second form becomes "8:500:1".
    for (const char* forged : {"8:%d", "8:%d:1"}) {
        // Removes the file of the previous round, so that it can't pass for this child's answer.
        fs::remove(kChildEntryFile);
        const pid_t child = fork();
        if (child == 0) {
            char entry[64];
            std::snprintf(entry, sizeof entry, forged, int(getpid()));
            setenv("jx_log_instance", entry, 1);
            setenv(kForgedVariable, "1", 1);
            // Starts this same test binary again; it inherits the working folder, so its file
            // lands where the parent looks.
            execl("/proc/self/exe", "test_jx_log", "--gtest_filter=JxLogChild.*", nullptr);
            // Reached only if execl fails; _exit ends the copy without running the parent's exit
            // handlers.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child) << forged;
        ASSERT_TRUE(WIFEXITED(status)) << forged << ": signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << forged;

        std::string entry;
        std::ifstream(kChildEntryFile) >> entry;
        std::uintptr_t address = 0;
        int pid = 0;
        std::uint64_t token = 0;
        // If the child wrote no file, the entry is empty and the scan doesn't yield three fields.
        ASSERT_EQ(std::sscanf(entry.c_str(), "%" SCNuPTR ":%d:%" SCNu64, &address, &pid, &token), 3)
            << forged << ": " << entry;
        EXPECT_EQ(pid, child) << entry;
        EXPECT_NE(address, 8u) << entry;
    }
}

// Run by AnEntryForgedForAProcessThatExecsIsNotUsed in the process whose entry it forged: leaves
// the entry that the logger published in the working folder.
TEST(JxLogChild, AcquiresUnderAForgedEntry)
{
    // This is a plain TEST, not a JxLog one: the fixture's SetUp would clear the forged entry
    // before it could be tried.
    if (!std::getenv(kForgedVariable))
        GTEST_SKIP() << "runs in a process with a forged entry";
    // Acquiring replaces the entry, so it must come before the variable is read below.
    jx_log_acquire()->mask = 0;
    std::ofstream(kChildEntryFile) << std::getenv("jx_log_instance");
}
