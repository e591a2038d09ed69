#include "platform/memory_output.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, MemoryOutput*>& Registry() {
    static std::map<std::string, MemoryOutput*> outputs;
    return outputs;
}

// Lets every other open skip the lock while no output waits.
std::atomic<int> g_waiting{0};

} // namespace

// The stream functions of fopencookie over an MemoryOutput.
struct MemoryStream {
    static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
        auto* out = static_cast<MemoryOutput*>(cookie);
        if (out->m_position >= out->m_bytes.size())
            return 0;
        const std::size_t n = std::min(size, out->m_bytes.size() - out->m_position);
        std::memcpy(buffer, out->m_bytes.data() + out->m_position, n);
        out->m_position += n;
        return static_cast<ssize_t>(n);
    }

    static ssize_t Write(void* cookie, const char* buffer, std::size_t size) {
        auto* out = static_cast<MemoryOutput*>(cookie);
        if (out->m_position + size > out->m_bytes.size())
            out->m_bytes.resize(out->m_position + size);
        std::memcpy(&out->m_bytes[out->m_position], buffer, size);
        out->m_position += size;
        return static_cast<ssize_t>(size);
    }

    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto* out = static_cast<MemoryOutput*>(cookie);
        long long base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<long long>(out->m_position);
        else if (whence == SEEK_END)
            base = static_cast<long long>(out->m_bytes.size());
        else if (whence != SEEK_SET)
            return -1;
        const long long target = base + *offset;
        if (target < 0)
            return -1;
        out->m_position = static_cast<std::size_t>(target);
        *offset = target;
        return 0;
    }

    static int Close(void*) { return 0; }

    /// A stream over output: what was written before is dropped, as "wb" would.
    static std::FILE* Open(MemoryOutput& output) {
        output.m_bytes.clear();
        output.m_position = 0;
        output.m_opened = true;
        cookie_io_functions_t functions{};
        functions.read = &MemoryStream::Read;
        functions.write = &MemoryStream::Write;
        functions.seek = &MemoryStream::Seek;
        functions.close = &MemoryStream::Close;
        return fopencookie(&output, "w+", functions);
    }

    /// The stream of a waiting output named path, or null.
    static std::FILE* OpenRegistered(const char* path) {
        if (g_waiting.load() == 0 || !path)
            return nullptr;
        std::lock_guard<std::mutex> lock(RegistryLock());
        const auto it = Registry().find(path);
        return it == Registry().end() ? nullptr : Open(*it->second);
    }
};

MemoryOutput::MemoryOutput() {
    static std::atomic<unsigned long> serial{0};
    // /proc/self takes no new files, so an open that reaches the system fails.
    m_path = "/proc/self/oxalune-memory-output-" + std::to_string(++serial) + ".edf";
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry()[m_path] = this;
    ++g_waiting;
}

MemoryOutput::~MemoryOutput() {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().erase(m_path);
    --g_waiting;
}

} // namespace platform

extern "C" {

std::FILE* __real_fopen64(const char* path, const char* mode);

// The open of a library linked into the program (the link wraps fopen64; see MemoryOutput).
std::FILE* __wrap_fopen64(const char* path, const char* mode) {
    if (std::FILE* stream = platform::MemoryStream::OpenRegistered(path))
        return stream;
    return __real_fopen64(path, mode);
}
}
