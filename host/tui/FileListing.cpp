// Reading a directory for a file panel.
#include "FileListing.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "PanelModel.h"

// Reads a directory into panel items and works out the path that entering one of them leads to.
// ListDirectory collects folders and files apart, sorts each group and only then replaces the
// caller's items, so they stay untouched when the directory cannot be opened. EnterDirectory works
// on the path text alone and does not look at the disk.
bool ListDirectory(const std::string& directory, std::vector<PanelItem>& items)
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(directory.c_str()), closedir);
    if (!folder)
        return false;
    std::vector<PanelItem> folders, files;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        // A name has to be shorter than the record's field, which leaves room for the ending zero.
        if (name == "." || name == ".." || name.size() >= sizeof(PanelItem::Name))
            continue;
        struct stat status = {};
        // stat follows symbolic links, so a link to a folder is listed as a folder and a dangling
        // one is left out.
        if (stat((directory + "/" + name).c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            folders.push_back(PanelModel::FileItem(name, 0, FileAttributeDirectory));
        else {
            // The whole size, past 4 GB too, as the high and low words.
            const uint64_t size = static_cast<uint64_t>(std::max<off_t>(0, status.st_size));
            files.push_back(PanelModel::FileItem(name, static_cast<uint32_t>(size), 0));
            files.back().SizeHigh = static_cast<uint32_t>(size >> 32);
        }
    }
    // strcmp orders by bytes, so "Z" comes before "a".
    auto byName = [](const PanelItem& first, const PanelItem& second) { return std::strcmp(first.Name, second.Name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    items.clear();
    if (directory != "/")
        items.push_back(PanelModel::FileItem("..", 0, FileAttributeDirectory));
    items.insert(items.end(), folders.begin(), folders.end());
    items.insert(items.end(), files.begin(), files.end());
    return true;
}

std::string EnterDirectory(const std::string& directory, const std::string& name)
{
    if (name != "..")
        return directory == "/" ? "/" + name : directory + "/" + name;
    // "/home/user" gives "/home", while "/home" has its only slash at 0 and gives "/".
    const size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return directory.substr(0, slash);
}
