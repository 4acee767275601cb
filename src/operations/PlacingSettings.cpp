#include "operations/PlacingSettings.h"

#include "platform/IniFile.h"

namespace velmora {

int ReadMaxFitPixels(const std::string& settingsFile) {
    const int value = platform::IniFile(settingsFile)
                          .ReadInteger(MaxFitPixelsSection, MaxFitPixelsKey, DefaultMaxFitPixels);
    return value >= 1 ? value : DefaultMaxFitPixels;
}

} // namespace velmora
