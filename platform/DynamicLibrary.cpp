/*
 * Wraps one dlopen handle: load() first drops what was loaded before, symbol() looks addresses up
 * in it, and unload() or the destructor closes it, after which those addresses must not be used.
 */
#include "platform/DynamicLibrary.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace platform {

DynamicLibrary::~DynamicLibrary()
{
    unload();
}

bool DynamicLibrary::load(const std::string& path)
{
    unload();
    m_errorText.clear();
    // RTLD_NOW: a plug-in with an unresolved symbol is refused here instead
    // of failing in the middle of a call later.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* text = ::dlerror();
        m_errorText = text ? text : "dlopen failed";
        struct stat info
        {
        };
        // Set last, because the calls above may change errno. A file that exists gives ENOEXEC
        // even when what is missing is a library it depends on.
        errno = ::stat(path.c_str(), &info) != 0 ? ENOENT : ENOEXEC;
        return false;
    }
    m_path = path;
    return true;
}

void* DynamicLibrary::symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    ::dlerror();
    // Older errors were cleared just above, so a text read after a failure belongs to this lookup.
    void* address = ::dlsym(m_handle, name);
    if (!address) {
        const char* text = ::dlerror();
        m_errorText = text ? text : std::string("no symbol ") + name;
        errno = ENOENT;
    }
    return address;
}

void DynamicLibrary::unload()
{
    if (!m_handle)
        return;
    ::dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

} // namespace platform
