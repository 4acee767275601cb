#pragma once

// The map catalogue: what each map file gave when it was last read, kept between runs so that opening a
// collection again reads only the files that changed. It is a cache and nothing more: an entry is used only
// while the file is provably the one it was made from, a catalogue that is not ours is set aside and built
// anew, and deleting it loses nothing.
//
// An entry holds the file's identity, when the load that stored it began, and the row's facts
// (CatalogueRows.h). A load loads the entries of its folders into memory first, looks every file up there
// from any thread, and writes what it read in one go at its end.

#include "platform/FileIdentity.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct TCatalogueEntry {
    platform::TFileIdentity Identity; // the file the facts were read from
    int64_t StoredAtNs = 0;           // the wall clock when the load that read it began
    std::string Facts;                // the row as reading the file gave it (EncodeRowFacts)
};

class TMapCatalogue {
public:
    virtual ~TMapCatalogue() = default;

    /// The entries of the map files in dir (recursive: and in every folder below it), by the paths a load
    /// gives them (dir, a separator, the name), added to those loaded before. A catalogue found damaged
    /// here is set aside and the load goes on with none of its entries (the reason in notes).
    virtual void LoadFolder(const std::string& dir, bool recursive, std::vector<std::string>& notes) = 0;

    /// Lets go of the entries loaded, for a command that goes through a tree a folder at a time.
    virtual void ForgetLoaded() = 0;

    /// The entry loaded for a map file; null when there is none. Safe from several threads at once while
    /// nothing is loaded or written.
    virtual const TCatalogueEntry* Find(const std::string& path) const = 0;

    /// Stores the fresh entries and forgets the files that are gone, in one transaction.
    virtual platform::Result<void> Write(const std::vector<std::pair<std::string, TCatalogueEntry>>& fresh,
                                         const std::vector<std::string>& gone) = 0;

    /// Calls f with the path of every entry loaded, for a load to tell which of its files are gone.
    virtual void ForEachLoaded(const std::function<void(const std::string& path)>& f) const = 0;
};

/// Where the catalogue lies: one file in platform::CacheDir().
std::string MapCataloguePath();

/// The log's line for a catalogue at path that could not take a load's entries.
std::string CatalogueNotWritten(const std::string& path, const platform::Error& error);

/// Opens the catalogue at path, making it and its folder when missing. A file there that is not our
/// catalogue (not SQLite, cut short, another schema, another application or version) is renamed beside it
/// with a suffix and a new one made; notes receive a line for the log that says so. Null when no catalogue
/// can be used (the line in notes says why) and in a build without one (no line): the load then reads every
/// file.
std::unique_ptr<TMapCatalogue> OpenMapCatalogue(const std::string& path, std::vector<std::string>& notes);

} // namespace velmora
