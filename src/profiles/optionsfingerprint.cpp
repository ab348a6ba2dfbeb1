/*
 * Builds and checks fingerprint texts. OptionsFingerprint joins a 16-digit SHA-256 prefix of the
 * output type and option text with one 3-digit hash for each parameter. FingerprintDifferences
 * parses an expected text with the same pattern and accepts it when the options hash agrees;
 * otherwise it compares the parameter hashes group by group to name what differs.
 */
#include "profiles/optionsfingerprint.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {
constexpr int ParameterHexDigits = 3;

QString HexHash(const QString &text, int digits)
{
    // The lower-case hex of the SHA-256 of the UTF-8 text, cut to its first digits.
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hash.left(digits));
}

QString OptionsHash(const QString &outputExt, const QString &options)
{
    // The newline keeps the two parts apart: "mp4" with "x" hashes "mp4\nx", while "mp" with "4x"
    // hashes "mp\n4x".
    return HexHash(outputExt + QLatin1Char('\n') + options, 16);
}

QString Parameters(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 parameter") : QStringLiteral("%1 parameters").arg(count);
}

QString ParameterHashes(const QList<ProfileParameter> &parameters)
{
    QString text;
    for (const ProfileParameter &p : parameters)
        text += HexHash(p.Key + QChar(0) + p.Value, ParameterHexDigits);
    return text;
}
}  // namespace

QString OptionsFingerprint(const QString &outputExt, const QString &options, const QList<ProfileParameter> &parameters)
{
    return QStringLiteral("1-") + OptionsHash(outputExt, options) + QLatin1Char('-') + ParameterHashes(parameters);
}

namespace {
QRegularExpressionMatch MatchFingerprint(const QString &text)
{
    // The parameter part is a whole number of three-digit groups, possibly none.
    static const QRegularExpression form(QStringLiteral("\\A1-([0-9a-f]{16})-((?:[0-9a-f]{3})*)\\z"));
    return form.match(text);
}
}  // namespace

bool IsOptionsFingerprint(const QString &text) { return MatchFingerprint(text).hasMatch(); }

std::optional<QStringList> FingerprintDifferences(const QString &expected, const QString &outputExt,
                                                  const QString &options, const QList<ProfileParameter> &parameters)
{
    const QRegularExpressionMatch m = MatchFingerprint(expected);
    if (!m.hasMatch())
        return QStringList{QStringLiteral("\"%1\" is not a fingerprint of this program's options").arg(expected)};
    // An equal options hash settles it, whatever the parameter hashes say.
    if (m.captured(1) == OptionsHash(outputExt, options))
        return std::nullopt;
    const QString planned = m.captured(2);
    const QString here = ParameterHashes(parameters);
    if (planned.size() != here.size())
        return QStringList{QStringLiteral("the profile has %1 here, %2 where the plan was made")
                               .arg(Parameters(parameters.size()), Parameters(planned.size() / ParameterHexDigits))};
    QStringList differing;
    for (int i = 0; i < parameters.size(); ++i) {
        if (planned.mid(i * ParameterHexDigits, ParameterHexDigits) != here.mid(i * ParameterHexDigits, ParameterHexDigits))
            differing.append(QStringLiteral("%1 is \"%2\" here").arg(parameters[i].Key, parameters[i].Value));
    }
    // Every group agrees, yet the options hash differs.
    if (differing.isEmpty())
        differing.append(QStringLiteral("the profile builds other options from the same parameter values"));
    return differing;
}
