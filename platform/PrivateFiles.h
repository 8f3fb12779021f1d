#pragma once

#include <string>

namespace platform {

// Files and folders that hold the user's own data (the settings with their
// enciphered passwords, the log with callers' names and numbers): nobody but
// their owner may read them. Whatever Qt or Boost later opens there is made
// here first, with owner-only modes, so their own defaults never apply.
// Each call returns 0, or the errno of the step that failed.
class PrivateFiles
{
public:
    // Creates path and every missing folder above it with mode 0700. Folders
    // that exist already are left as they are.
    static int makeFolders(const std::string& path);

    // Takes group and other access away from an existing file or folder;
    // never adds any.
    static int makeOwnerOnly(const std::string& path);

    // Makes sure file exists as a regular file with mode 0600 in a folder of
    // mode 0700: missing folders and the file are created so, existing ones
    // tightened. The file's contents are left alone.
    static int prepareFile(const std::string& file);
};

} // namespace platform
