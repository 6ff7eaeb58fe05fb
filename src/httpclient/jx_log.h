#pragma once

// The process-wide file logger shared by every module. The first module to need it creates
// the instance and publishes its address, the process id and the instance's random token in the
// environment entry `jx_log_instance`; the other modules of the process take it from there. An
// entry is used only when the instance it names holds its token: one inherited by a child, or
// kept across an exec, which keeps the process id but not the memory, is ignored and replaced.

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include <sys/uio.h>
#include <unistd.h>

struct FileLogInstance
{
    int mask = 0xffff;
    FILE* file = nullptr;
    bool owned = false;
    std::uint64_t token = 0;
};

// One pointer per module: hidden visibility keeps each shared library's copy its own.
inline FileLogInstance* jx_log_module_instance __attribute__((visibility("hidden"))) = nullptr;

inline constexpr char kJxLogTimeFormat[] = "%Y-%m-%d %H:%M:%S  ";

inline const char* jx_log_format_time(char* text, size_t size, const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(text, size, format, &local) == 0)
        text[0] = '\0';
    return text;
}

// The local time in a strftime format, in a buffer that the next call overwrites.
inline const char* jx_log_time(const char* format)
{
    static thread_local char text[64];
    return jx_log_format_time(text, sizeof text, format);
}

inline void jx_log_open(FileLogInstance* instance)
{
    char date[16];
    char name[32];
    std::snprintf(name, sizeof name, "tpw_%s.log", jx_log_format_time(date, sizeof date, "%Y-%m-%d"));
    instance->file = std::fopen(name, "a+");
    instance->owned = instance->file != nullptr;
    if (!instance->owned) {
        instance->file = stdout;
        return;
    }
    char time[64];
    std::fprintf(instance->file, "\n--- --- --- --- [ %s ] --- --- --- ---\n",
                 jx_log_format_time(time, sizeof time, kJxLogTimeFormat));
    std::fflush(instance->file);
}

inline void jx_log(FileLogInstance* instance, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

inline void jx_log(FileLogInstance* instance, int level, const char* format, ...)
{
    if ((level & instance->mask) == 0)
        return;
    if (!instance->file)
        jx_log_open(instance);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(instance->file, format, arguments);
    va_end(arguments);
    std::fflush(instance->file);
}

// The token at an address, read through the kernel: an address that is not mapped in this
// process gives nothing instead of a crash.
inline bool jx_log_read_token(std::uintptr_t address, std::uint64_t& token)
{
    iovec into{&token, sizeof token};
    iovec from{reinterpret_cast<void*>(address + offsetof(FileLogInstance, token)), sizeof token};
    return process_vm_readv(getpid(), &into, 1, &from, 1, 0) == ssize_t(sizeof token);
}

inline FileLogInstance* jx_log_from_environment()
{
    const char* entry = std::getenv("jx_log_instance");
    std::uintptr_t address = 0;
    int pid = 0;
    std::uint64_t token = 0;
    if (!entry || std::sscanf(entry, "%" SCNuPTR ":%d:%" SCNu64, &address, &pid, &token) != 3)
        return nullptr;
    std::uint64_t held = 0;
    if (pid != getpid() || token == 0 || !jx_log_read_token(address, held) || held != token)
        return nullptr;
    return reinterpret_cast<FileLogInstance*>(address);
}

inline std::uint64_t jx_log_new_token()
{
    std::random_device random;
    return std::uint64_t(random()) << 32 | random();
}

inline FileLogInstance* jx_log_acquire()
{
    if (jx_log_module_instance)
        return jx_log_module_instance;
    if (FileLogInstance* shared = jx_log_from_environment()) {
        jx_log_module_instance = shared;
        jx_log(shared, 2, "---- load from env [%s] ---\n", jx_log_time(kJxLogTimeFormat));
        return shared;
    }
    jx_log_module_instance = new FileLogInstance;
    jx_log_module_instance->token = jx_log_new_token();
    char entry[96];
    std::snprintf(entry, sizeof entry, "%" PRIuPTR ":%d:%" PRIu64,
                  reinterpret_cast<std::uintptr_t>(jx_log_module_instance), int(getpid()),
                  jx_log_module_instance->token);
    setenv("jx_log_instance", entry, 1);
    return jx_log_module_instance;
}
