#include "gui/catalogue/WindowState.h"

#include "platform/IniFile.h"

#include <charconv>
#include <cstdlib>

namespace velmora {
namespace {

constexpr const char* Section = "window";

// Sizes beyond this are taken for damage rather than for a screen.
constexpr int LargestSize = 1 << 15;

std::vector<int> ParseWidths(const std::string& text) {
    std::vector<int> widths;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || value <= 0 || value > LargestSize)
            return {};
        widths.push_back(value);
        p = next;
        if (p < end && *p++ != ',')
            return {};
    }
    return widths;
}

bool Plausible(int size) {
    return size > 0 && size <= LargestSize;
}

} // namespace

TWindowState ReadWindowState(const std::string& fileName) {
    const platform::IniFile ini(fileName);
    TWindowState state;
    const int left = ini.ReadInteger(Section, "Left", 0);
    const int top = ini.ReadInteger(Section, "Top", 0);
    const int width = ini.ReadInteger(Section, "Width", 0);
    const int height = ini.ReadInteger(Section, "Height", 0);
    if (ini.HasKey(Section, "Left") && ini.HasKey(Section, "Top") && Plausible(width) && Plausible(height) &&
        std::abs(left) <= LargestSize && std::abs(top) <= LargestSize)
        state.Geometry = QRect(left, top, width, height);
    state.Maximized = ini.ReadInteger(Section, "Maximized", 0) != 0;
    if (const int h = ini.ReadInteger(Section, "LogHeight", 0); Plausible(h))
        state.LogHeight = h;
    if (const int w = ini.ReadInteger(Section, "PanelColumnWidth", 0); Plausible(w))
        state.PanelColumnWidth = w;
    state.ColumnWidths = ParseWidths(ini.ReadString(Section, "ColumnWidths", ""));
    if (const int c = ini.ReadInteger(Section, "SortColumn", -1); c >= 0 && c < LargestSize)
        state.SortColumn = c;
    state.SortAscending = ini.ReadInteger(Section, "SortAscending", 1) != 0;
    state.Docks = QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(Section, "Docks", "")));
    return state;
}

platform::Result<void> WriteWindowState(const std::string& fileName, const TWindowState& state) {
    platform::IniFile ini(fileName);
    if (!state.Geometry.isNull()) {
        ini.WriteInteger(Section, "Left", state.Geometry.x());
        ini.WriteInteger(Section, "Top", state.Geometry.y());
        ini.WriteInteger(Section, "Width", state.Geometry.width());
        ini.WriteInteger(Section, "Height", state.Geometry.height());
    }
    ini.WriteInteger(Section, "Maximized", state.Maximized ? 1 : 0);
    if (state.LogHeight > 0)
        ini.WriteInteger(Section, "LogHeight", state.LogHeight);
    if (state.PanelColumnWidth > 0)
        ini.WriteInteger(Section, "PanelColumnWidth", state.PanelColumnWidth);
    if (!state.ColumnWidths.empty()) {
        std::string widths;
        for (int w : state.ColumnWidths)
            widths += (widths.empty() ? "" : ",") + std::to_string(w);
        ini.WriteString(Section, "ColumnWidths", widths);
    }
    ini.WriteInteger(Section, "SortColumn", state.SortColumn);
    ini.WriteInteger(Section, "SortAscending", state.SortAscending ? 1 : 0);
    if (!state.Docks.isEmpty())
        ini.WriteString(Section, "Docks", state.Docks.toBase64().toStdString());
    return ini.Save();
}

} // namespace velmora
