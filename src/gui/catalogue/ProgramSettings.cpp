#include "gui/catalogue/ProgramSettings.h"

#include "platform/IniFile.h"

namespace velmora {

int vlOziCommandTimeout = DefaultOziCommandTimeout;
int vlWaitForOzi = DefaultWaitForOzi;
bool vlUseTolva = false;

TDirList DirsInUse;
bool ListChanged = false;

namespace {
constexpr const char* Section = "main";
}

void ReadProgramSettings(const std::string& fileName) {
    platform::IniFile ini(fileName);
    vlOziCommandTimeout = ini.ReadInteger(Section, "vlOziCommandTimeout", DefaultOziCommandTimeout);
    vlWaitForOzi = ini.ReadInteger(Section, "vlWaitForOzi", DefaultWaitForOzi);
    vlUseTolva = ini.ReadInteger(Section, "vlUseTolva", 0) != 0;
}

platform::Result<void> WriteProgramSettings(const std::string& fileName) {
    platform::IniFile ini(fileName);
    ini.WriteInteger(Section, "vlOziCommandTimeout", vlOziCommandTimeout);
    ini.WriteInteger(Section, "vlWaitForOzi", vlWaitForOzi);
    ini.WriteString(Section, "vlUseTolva", vlUseTolva ? "1" : "0");
    return ini.Save();
}

} // namespace velmora
