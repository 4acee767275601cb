/*
 * Answers from the default QLocale, read anew on each call, and folds case through QString.
 */
#include "platform/LocaleText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

std::string LocaleDecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

std::string LocaleClockText(int64_t ms) {
    // Qt's long format carries the time-zone name, and some locales put "." between the fields.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Takes the blanks before the zone letters too: "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    // The lookahead leaves the next field letter unconsumed, so in "H.m.s" the m can also start
    // the second match.
    format.replace(QRegularExpression(QStringLiteral("([hHms])[.,](?=[hHms])")), QStringLiteral("\\1:"));
    format = format.trimmed();
    const QDateTime at = QDateTime::currentDateTime().addMSecs(ms);
    return QLocale().toString(at, format).toStdString();
}

bool FoldCaseUtf8(const std::string& text, std::string& out) {
    // Stateless makes a sequence cut off at the end an error instead of a state kept for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError())
        return false;
    out = decoded.toCaseFolded().toStdString();
    return true;
}

} // namespace platform
