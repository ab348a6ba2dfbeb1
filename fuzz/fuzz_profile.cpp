// The profile loader, the option builder and the writer on any profile text.
#include "fuzzutil.h"
#include "profiles/profiles.h"
#include "shell/apperror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = ScratchFile(QStringLiteral("p.apf"), InputBytes(data, size));
    EditorRows video, audio, advanced;
    const ProfileEditors editors{&video, &audio, &advanced};
    QString ext;
    try {
        LoadProfileIntoEditors(path, editors, &ext, false);
    } catch (const AppError &) {
        // A damaged profile or a list position it does not have: reported to the user.
    }
    for (EditorRows *rows : {&video, &audio, &advanced})
        Require(rows->rowCount() <= MaxProfileParameters, "no more rows than a profile can hold");
    try {
        QString options = QStringLiteral("pre");
        BuildEncoderOptions(path, editors, options, false);
        Require(options.startsWith(QLatin1String("pre")), "options are appended");
    } catch (const AppError &) {
    }
    // The user's choices written back, a line break among them.
    if (video.rowCount() > 0)
        video.setValueAt(0, QStringLiteral("line1\nline2"));
    try {
        SaveEditorsToProfile(path, editors);
    } catch (const AppError &) {
    }
    return 0;
}
