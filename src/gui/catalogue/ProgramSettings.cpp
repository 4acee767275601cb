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
    settings.vlReopenLast = ini.ReadInteger(Section, "vlReopenLast", 1) != 0;
    const int drop = ini.ReadInteger(Section, "vlDropSubdirs", static_cast<int>(TDropSubdirs::Ask));
    if (drop >= static_cast<int>(TDropSubdirs::Never) && drop <= static_cast<int>(TDropSubdirs::Ask))
        settings.vlDropSubdirs = static_cast<TDropSubdirs>(drop);
    settings.vlUseCatalogue = ini.ReadInteger(Section, "vlUseCatalogue", 1) != 0;
    return settings;
}

platform::Result<void> WriteProgramSettings(const std::string& fileName, const ProgramSettings& settings) {
    platform::IniFile ini(fileName);
    ini.WriteInteger(Section, "vlOziCommandTimeout", settings.vlOziCommandTimeout);
    ini.WriteInteger(Section, "vlWaitForOzi", settings.vlWaitForOzi);
    ini.WriteString(Section, "vlUseTolva", settings.vlUseTolva ? "1" : "0");
    ini.WriteInteger(MaxFitPixelsSection, MaxFitPixelsKey, settings.vlMaxFitPixels);
    ini.WriteString(Section, "vlReopenLast", settings.vlReopenLast ? "1" : "0");
    ini.WriteInteger(Section, "vlDropSubdirs", static_cast<int>(settings.vlDropSubdirs));
    ini.WriteString(Section, "vlUseCatalogue", settings.vlUseCatalogue ? "1" : "0");
    return ini.Save();
}

} // namespace velmora
