/*
 * Keeps one owner for each open folder handle as TFolder objects move, with -1 marking an object
 * that holds none, and splits relative paths into names.
 */
#include "platform/FolderHandle.h"

#include "platform/FolderHandle_p.h"

namespace platform {

TFolder::~TFolder() {
    Close();
}

TFolder::TFolder(TFolder&& other) noexcept
    : native_(other.native_), path_(std::move(other.path_)), id_(other.id_) {
    other.native_ = -1;
}

TFolder& TFolder::operator=(TFolder&& other) noexcept {
    if (this != &other) {
        Close();
        native_ = other.native_;
        path_ = std::move(other.path_);
        id_ = other.id_;
        other.native_ = -1;
    }
    return *this;
}

// "a/./b//../c" gives a, b, ".." and c. The views point into relative, whose text must outlive
// them.
std::vector<std::string_view> detail::RelativeNames(std::string_view relative) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of(PathSeparators, start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view name = relative.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

} // namespace platform
