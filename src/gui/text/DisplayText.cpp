#include "gui/text/DisplayText.h"

#include <QFile>

#include <array>

namespace velmora {
namespace {

// Code points of the bytes 0x80 to 0xBF in code page 1251; 0xC0 to 0xFF are U+0410 to U+044F in order.
// 0x98 is not assigned and shows as the replacement character.
constexpr std::array<char16_t, 64> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool IsAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        int follow;
        char32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3, min = 0x10000;
        } else {
            return false;
        }
        char32_t cp = c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            if (i + static_cast<size_t>(k) >= bytes.size())
                return false;
            auto f = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((f & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (f & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

QString FromCp1251(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b < 0x80    ? char16_t(b)
                       : b >= 0xC0 ? char16_t(0x0410 + (b - 0xC0))
                                   : Cp1251High[b - 0x80]);
    }
    return text;
}

} // namespace

QString DisplayText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), size);
    if (IsUtf8(bytes))
        return QString::fromUtf8(bytes.data(), size);
    return FromCp1251(bytes);
}

std::string FileSystemBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace velmora
