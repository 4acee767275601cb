#pragma once

// Program-wide records of the map commands.

#include <string>

namespace mapfiles {

/// A map's names as the name-list dialog shows and edits them.
struct TSingleMap {
    std::string MapFile;   // map file name without directory (text 1)
    std::string MapName;   // map name (text 2)
    std::string ImageName; // image file name without directory (text 3)
};

} // namespace mapfiles
