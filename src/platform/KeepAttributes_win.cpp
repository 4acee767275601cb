#include "platform/KeepAttributes.h"

namespace platform {

// Windows files have no permission bits or owners a copy takes over; their access rules come from the
// folder they are in.
void KeepAttributes(const std::string& source, FileHandle to, std::vector<std::string>& warnings,
                    const TKeptAttributes& keep) {
    (void)keep;
    (void)source;
    (void)to;
    (void)warnings;
}

} // namespace platform
