/*
 * Picks, loads, edits and describes a command-line profile, held in three row editors (video,
 * audio, advanced) filled from the profile file. ChooseProfileName settles the name. load fills
 * the rows and the output extension, and applySetting changes one row for each --set.
 * encoderOptions, parameters and describe then read the rows as they stand. Searching and listing
 * go through the editors in one order, video first.
 */
#include "app/cli/cliprofile.h"

#include "app/cli/clioptions.h"
#include "shell/strconv.h"

#include <QRegularExpression>

namespace {
const QString VideoSize = QStringLiteral("Video Size");
const QString CustomSize = QStringLiteral("Custom Size");

// A custom video size: two positive whole numbers joined by "x".
bool IsCustomSize(const QString &text)
{
    // Only ASCII digits and a lower-case x are taken: "320x240" passes, while "320X240" and "
    // 320x240" do not.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)x([0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const auto w = StrToIntStrict(m.captured(1));
    const auto h = StrToIntStrict(m.captured(2));
    // Both numbers must convert and be above zero, so "0x240" is refused although the pattern
    // matches it.
    return w && h && *w > 0 && *h > 0;
}

QString Choices(const EditorRows::Row &row)
{
    return row.items.join(QStringLiteral(" | "));
}
}  // namespace

QString ChooseProfileName(const QStringList &names, const std::optional<QString> &given, int storedPosition)
{
    if (given) {
        // An exact match wins even when other names differ from it only in letter case.
        if (names.contains(*given))
            return *given;
        QStringList folded;
        for (const QString &n : names) {
            if (n.compare(*given, Qt::CaseInsensitive) == 0)
                folded.append(n);
        }
        // Letter case is ignored only when that leaves one name. With "DVD" and "dvd" listed,
        // "Dvd" matches two and is refused.
        if (folded.size() == 1)
            return folded.first();
        throw CliUsageError(
            QStringLiteral("There is no profile \"%1\" (--list-profiles shows the profiles).").arg(*given));
    }
    if (names.isEmpty())
        throw CliUsageError(QStringLiteral("There is no profile in the program's Profiles folder."));
    // When no name is given, a stored position outside the list, such as -1, falls back to the
    // first name.
    return storedPosition >= 0 && storedPosition < names.size() ? names[storedPosition] : names.first();
}

void CliProfile::load(const QStringList &folders, const QString &profileName)
{
    // name is set and outputExt cleared before reading, so an error names the profile and a failed
    // load keeps no extension from an earlier one.
    name = profileName;
    outputExt.clear();
    try {
        path = ProfilePathIn(folders, profileName);
        ::LoadProfileIntoEditors(path, editors(), &outputExt, false);
    } catch (const AppError &e) {
        // An AppError from finding the path or from loading is raised again with the profile's
        // name in front.
        throw AppError(QStringLiteral("profile \"%1\" cannot be read: %2").arg(name, e.text()));
    }
}

void CliProfile::applySetting(const QString &setting)
{
    const int eq = setting.indexOf(QLatin1Char('='));
    // The key is trimmed but the value is kept exactly as written, spaces included; it is
    // everything after the first '='.
    const QString key = setting.left(eq).trimmed();
    const QString value = setting.mid(eq + 1);
    // The first editor in order that holds the key takes the value; ChangedSettings checks against
    // this same rule.
    for (EditorRows *rows : {&video, &audio, &advanced}) {
        const int i = rows->findRow(key);
        if (i < 0)
            continue;
        const EditorRows::Row &row = rows->row(i);
        if (row.pickList) {
            // The window asks for a size when "Custom Size" is picked in the video editor's
            // "Video Size" row.
            const bool sizeRow = rows == &video && row.key.compare(VideoSize, Qt::CaseInsensitive) == 0
                                 && row.items.contains(CustomSize);
            // A size is tried before the captions, so "640x480" is stored as the row's value
            // although it is not one of its items.
            if (sizeRow && IsCustomSize(value)) {
                rows->setValueAt(i, value);
                return;
            }
            for (const QString &item : row.items) {
                // Captions match without letter case, and the list's own spelling is the value
                // stored.
                if (item.compare(value, Qt::CaseInsensitive) != 0)
                    continue;
                // The "Custom Size" caption itself is refused, since only a WIDTHxHEIGHT value
                // gives a size.
                if (sizeRow && item == CustomSize)
                    throw CliUsageError(QStringLiteral("--set \"%1\": give the size itself, such as 320x240.")
                                            .arg(setting));
                rows->setValueAt(i, item);
                return;
            }
            // The error leaves "Custom Size" out of the listed choices and offers the size form
            // instead.
            QStringList items = row.items;
            if (sizeRow)
                items.removeAll(CustomSize);
            QString choices = items.join(QStringLiteral(" | "));
            if (sizeRow)
                choices += QStringLiteral(", or a size such as 320x240");
            throw CliUsageError(QStringLiteral("--set \"%1\": \"%2\" is not a choice of \"%3\" in \"%4\" (%5).")
                                    .arg(setting, value, row.key, name, choices));
        }
        // readOnly is checked only for rows that are not pick lists; any other row takes the value
        // unchanged.
        if (row.readOnly)
            throw CliUsageError(QStringLiteral("--set \"%1\": \"%2\" is fixed in \"%3\".").arg(setting, row.key, name));
        rows->setValueAt(i, value);
        return;
    }
    throw CliUsageError(QStringLiteral("--set \"%1\": \"%2\" has no parameter \"%3\" (--list-profiles shows them).")
                            .arg(setting, name, key));
}

QString CliProfile::encoderOptions()
{
    QString options;
    try {
        ::BuildEncoderOptions(path, editors(), options, false);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("profile \"%1\" cannot be used: %2").arg(name, e.text()));
    }
    return options;
}

QList<ProfileParameter> CliProfile::parameters() const
{
    QList<ProfileParameter> list;
    for (const EditorRows *rows : {&video, &audio, &advanced}) {
        for (const EditorRows::Row &row : rows->rows())
            list.append({row.key, row.value});
    }
    return list;
}

QString CliProfile::describe() const
{
    QString text = name + QLatin1Char('\n');
    // outputExt keeps its leading dot, which is dropped here: ".mp4" shows as mp4.
    text += QStringLiteral("  Output type: %1\n").arg(outputExt.mid(1));
    const std::pair<const char *, const EditorRows *> groups[] = {{"Video", &video}, {"Audio", &audio},
                                                                  {"Advanced", &advanced}};
    for (const auto &[title, rows] : groups) {
        // An editor with no rows prints no heading.
        if (rows->rowCount() == 0)
            continue;
        text += QStringLiteral("  %1\n").arg(QLatin1String(title));
        for (const EditorRows::Row &row : rows->rows()) {
            QString choices;
            if (row.pickList) {
                choices = Choices(row);
                if (rows == &video && row.key.compare(VideoSize, Qt::CaseInsensitive) == 0
                    && row.items.contains(CustomSize))
                    choices += QStringLiteral(" (WIDTHxHEIGHT)");
            } else {
                // A row without a list shows "fixed" or "any text" where the choices would be.
                choices = row.readOnly ? QStringLiteral("fixed") : QStringLiteral("any text");
            }
            text += QStringLiteral("    %1: %2 [%3]\n").arg(row.key, row.value, choices);
        }
    }
    return text;
}
