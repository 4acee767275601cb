#include "RowText.h"

namespace velmora::cli {

void AppendEscaped(std::string& out, const std::string& text) {
    static const char* const Octal = "01234567";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) {
            out += c;
            continue;
        }
        out += '\\';
        switch (c) {
        case '\n':
            out += 'n';
            break;
        case '\t':
            out += 't';
            break;
        case '\r':
            out += 'r';
            break;
        default:
            out += Octal[(u >> 6) & 7];
            out += Octal[(u >> 3) & 7];
            out += Octal[u & 7];
            break;
        }
    }
}

void AppendHeaderLine(std::string& out) {
    for (int i = 0; i < mapfiles::ColumnCount; ++i) {
        out += mapfiles::ColumnCaptions[static_cast<size_t>(i)];
        out += i + 1 < mapfiles::ColumnCount ? '\t' : '\n';
    }
}

void AppendRowLine(std::string& out, const mapfiles::TMapTexts& texts) {
    for (int i = 0; i < mapfiles::ColumnCount; ++i) {
        AppendEscaped(out, texts[static_cast<size_t>(i)]);
        out += i + 1 < mapfiles::ColumnCount ? '\t' : '\n';
    }
}

} // namespace velmora::cli
