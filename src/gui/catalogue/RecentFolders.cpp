#include "gui/catalogue/RecentFolders.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr const char* Section = "recent";

std::string FolderKey(std::size_t i) {
    return "Folder" + std::to_string(i + 1);
}

std::string SubdirsKey(std::size_t i) {
    return "Subdirs" + std::to_string(i + 1);
}

} // namespace

TRecentFolders ReadRecentFolders(const std::string& fileName) {
    const platform::IniFile ini(fileName);
    TRecentFolders folders;
    for (std::size_t i = 0; i < RecentFoldersKept; ++i) {
        TRecentFolder folder{ini.ReadString(Section, FolderKey(i), ""),
                             ini.ReadInteger(Section, SubdirsKey(i), 0) != 0};
        if (!folder.Folder.empty())
            folders.push_back(std::move(folder));
    }
    return folders;
}

platform::Result<void> WriteRecentFolders(const std::string& fileName, const TRecentFolders& folders) {
    platform::IniFile ini(fileName);
    for (std::size_t i = 0; i < RecentFoldersKept; ++i) {
        const bool used = i < folders.size();
        ini.WriteString(Section, FolderKey(i), used ? folders[i].Folder : std::string());
        ini.WriteInteger(Section, SubdirsKey(i), used && folders[i].WithSubdirs ? 1 : 0);
    }
    return ini.Save();
}

void AddRecentFolder(TRecentFolders& folders, const TRecentFolder& folder) {
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const TRecentFolder& f) { return f.Folder == folder.Folder; }),
                  folders.end());
    folders.insert(folders.begin(), folder);
    if (folders.size() > RecentFoldersKept)
        folders.resize(RecentFoldersKept);
}

} // namespace velmora
