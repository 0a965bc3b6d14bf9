// The folder reads of this program stand in front of the C library's: the file system's
// folder model lists folders through them on its own thread.

#include "windowed/SlowFolders.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>

namespace {

std::atomic<int> pauseMs{0};
std::mutex slowLock;
std::set<DIR*>& slowFolders()
{
    static std::set<DIR*> folders;
    return folders;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace tarvex::test {

void setSlowFolderPauseMs(int ms)
{
    pauseMs = ms;
}

} // namespace tarvex::test

extern "C" {

DIR* opendir(const char* name)
{
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    DIR* dir = real(name);
    if (dir && std::strstr(name, tarvex::test::kSlowFoldersMark)) {
        const std::lock_guard lock(slowLock);
        slowFolders().insert(dir);
    }
    return dir;
}

struct dirent64* readdir64(DIR* dir)
{
    static const auto real = next<struct dirent64* (*)(DIR*)>("readdir64");
    bool slow = false;
    if (pauseMs > 0) {
        const std::lock_guard lock(slowLock);
        slow = slowFolders().count(dir) != 0;
    }
    if (slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs.load()));
    return real(dir);
}

int closedir(DIR* dir)
{
    static const auto real = next<int (*)(DIR*)>("closedir");
    {
        const std::lock_guard lock(slowLock);
        slowFolders().erase(dir);
    }
    return real(dir);
}

} // extern "C"
