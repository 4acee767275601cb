#pragma once

// Rows of map files one at a time through the map catalogue, for a command that hands each row on as soon
// as it is made and keeps none (velmora-cli list): it runs in the same memory for any number of maps, so
// only the entries of the folder at hand are in memory, and what was read goes into the catalogue in
// groups.

#include "operations/MapCatalogue.h"
#include "operations/MapList.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class TCatalogueStream {
public:
    /// Opens the catalogue at path (OpenMapCatalogue); an empty path keeps none: every file is read.
    explicit TCatalogueStream(const std::string& path);
    ~TCatalogueStream();
    TCatalogueStream(const TCatalogueStream&) = delete;
    TCatalogueStream& operator=(const TCatalogueStream&) = delete;

    /// Makes row a new row for mapFile as ReloadRow would (ReadNewRow).
    void Read(const std::string& mapFile, TMapRow& row);

    /// Writes what is still to be written; returns the lines for the log (a catalogue set aside, one that
    /// cannot be used or written).
    std::vector<std::string> Finish();

private:
    void WritePending();

    std::string path_;
    std::unique_ptr<TMapCatalogue> catalogue_;
    int64_t startNs_ = 0;
    std::string folder_; // the folder whose entries are loaded
    std::vector<std::pair<std::string, TCatalogueEntry>> pending_;
    std::vector<std::string> notes_;
    bool writeFailed_ = false;
};

} // namespace velmora
