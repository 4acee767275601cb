#include "operations/MapCatalogue.h"

namespace velmora {

// A build without SQLite keeps no catalogue: every load reads every file.
std::unique_ptr<TMapCatalogue> OpenMapCatalogue(const std::string&, std::vector<std::string>&) {
    return nullptr;
}

} // namespace velmora
