#include "preview/ui/previewmedia.h"

#include <QFileInfo>
#include <QLibrary>

TPreviewMedia *CreatePreviewMedia(const QString &modulePath, QWidget *videoArea, QString *error)
{
    if (!QFileInfo::exists(modulePath)) {
        if (error)
            *error = QStringLiteral("the program's media module %1 is missing.").arg(modulePath);
        return nullptr;
    }
    // The module stays loaded for the rest of the process: the players it made may
    // outlive any one caller, and unloading Qt Multimedia is not supported anyway.
    QLibrary module(modulePath);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const auto create = reinterpret_cast<CreatePreviewMediaFunction>(module.resolve(ORVELLE_PREVIEW_MEDIA_ENTRY));
    if (!create) {
        if (error)
            *error = module.errorString();
        return nullptr;
    }
    return create(videoArea);
}
