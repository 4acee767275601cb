#include "gui/catalogue/ProgramSettings.h"

#include "platform/IniFile.h"

namespace velmora {
namespace {
constexpr const char* Section = "main";
}

ProgramSettings ReadProgramSettings(const std::string& fileName) {
    platform::IniFile ini(fileName);
    ProgramSettings settings;
    settings.vlOziCommandTimeout = ini.ReadInteger(Section, "vlOziCommandTimeout", DefaultOziCommandTimeout);
    settings.vlWaitForOzi = ini.ReadInteger(Section, "vlWaitForOzi", DefaultWaitForOzi);
    settings.vlUseTolva = ini.ReadInteger(Section, "vlUseTolva", 0) != 0;
    settings.vlMaxFitPixels = ReadMaxFitPixels(fileName);
    return settings;
}

platform::Result<void> WriteProgramSettings(const std::string& fileName, const ProgramSettings& settings) {
    platform::IniFile ini(fileName);
    ini.WriteInteger(Section, "vlOziCommandTimeout", settings.vlOziCommandTimeout);
    ini.WriteInteger(Section, "vlWaitForOzi", settings.vlWaitForOzi);
    ini.WriteString(Section, "vlUseTolva", settings.vlUseTolva ? "1" : "0");
    ini.WriteInteger(MaxFitPixelsSection, MaxFitPixelsKey, settings.vlMaxFitPixels);
    return ini.Save();
}

} // namespace velmora
