#pragma once

#include <string>

namespace platform {

// A shared object loaded with dlopen. Unloading is the owner's decision: the
// destructor unloads, so the owner must make sure first that no code of the
// library runs any more.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the file at path (resolving every symbol now); false with
    // errorText() and errno (ENOENT for a missing file, else ENOEXEC).
    bool load(const std::string& path);
    bool isLoaded() const { return m_handle != nullptr; }
    const std::string& path() const { return m_path; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // The loader's own description of the last failure.
    const std::string& errorText() const { return m_errorText; }
    // Unloads; nothing when not loaded.
    void unload();

private:
    void* m_handle = nullptr;
    std::string m_path;
    mutable std::string m_errorText;
};

} // namespace platform
