#pragma once
// A short text that stands for the encoder options a profile builds, so that a command
// planned on one machine is not carried out on another whose copy of the profile builds
// other options (its user profile differs): same output type, same option text.
//
// "1-<16 hex>-<3 hex a parameter>": the first part is a hash of the output type and the
// whole option text; then one short hash of each parameter's name and value, in the
// editors' order, so that a machine whose options differ can name the parameters that
// differ. Short hashes may meet by chance: then the parameter is not named, but the
// options still differ by the first part.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ProfileParameter
{
    QString Key;
    QString Value;
};

QString OptionsFingerprint(const QString &outputExt, const QString &options, const QList<ProfileParameter> &parameters);
// True for a text of the fingerprint's form.
bool IsOptionsFingerprint(const QString &text);

// Empty when the fingerprint is the one these options give; otherwise what differs, for
// a message: "Video Size is \"1280x720\" here", a different number of parameters, the options
// themselves (the profile's files differ in what they build from the same values), or a
// text that is no fingerprint.
std::optional<QStringList> FingerprintDifferences(const QString &expected, const QString &outputExt,
                                                  const QString &options, const QList<ProfileParameter> &parameters);
