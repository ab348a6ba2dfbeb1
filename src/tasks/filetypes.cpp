#include "tasks/filetypes.h"

namespace {
SourceFileType Type(const char *ext, QStringList mimeTypes, bool previewPlays = true)
{
    return {QString::fromLatin1(ext), std::move(mimeTypes), previewPlays};
}
}  // namespace

const QList<SourceFileType> &SourceFileTypes()
{
    // Each is a file the encoder reads; a raw MPEG video stream (.m2v) tells no length,
    // so its task learns it from the conversion.
    static const QList<SourceFileType> types{
        Type(".avi", {"video/x-msvideo"}),
        Type(".mpg", {"video/mpeg"}),
        Type(".mpeg", {"video/mpeg"}),
        Type(".mp4", {"video/mp4"}),
        Type(".wmv", {"video/x-ms-wmv"}),
        Type(".mov", {"video/quicktime"}),
        Type(".vob", {"video/mpeg"}),
        Type(".asf", {"application/vnd.ms-asf", "video/x-ms-asf"}),
        Type(".mkv", {"video/x-matroska"}),
        Type(".webm", {"video/webm"}),
        Type(".m4v", {"video/x-m4v"}),
        Type(".ogv", {"video/ogg"}),
        Type(".ogg", {"video/ogg", "video/x-theora+ogg"}),
        Type(".flv", {"video/x-flv"}),
        Type(".3gp", {"video/3gpp"}),
        Type(".ts", {"video/mp2t"}),
        Type(".mts", {"video/mp2t"}),
        Type(".m2ts", {"video/mp2t"}),
        // Camcorders (DV tape, JVC's MPEG-2 .mod and .tod), discs and recorders (DVD-VR),
        // broadcast and studio files, and the older web and PC formats.
        Type(".dv", {"video/dv"}),
        Type(".divx", {"video/x-msvideo"}),
        Type(".m2v", {"video/mpeg"}),
        Type(".m2t", {"video/mp2t"}),
        Type(".mod", {"video/mpeg"}),
        Type(".tod", {"video/mp2t"}),
        Type(".vro", {"video/mpeg"}),
        Type(".mpe", {"video/mpeg"}),
        Type(".mxf", {"application/mxf"}),
        Type(".f4v", {"video/mp4"}),
        Type(".rm", {"application/vnd.rn-realmedia"}),
        Type(".rmvb", {"application/vnd.rn-realmedia", "application/vnd.rn-realmedia-vbr"}),
        Type(".ogm", {"video/x-ogm+ogg"}),
        Type(".3g2", {"video/3gpp2"}),
        Type(".qt", {"video/quicktime"}),
        Type(".wtv", {}, false),  // GStreamer shows its picture without its sound
        Type(".dvr-ms", {}),
    };
    return types;
}

QStringList DefaultInputExts()
{
    QStringList exts;
    for (const SourceFileType &t : SourceFileTypes())
        exts << t.ext;
    return exts;
}

QString BuildFolderMask(const QStringList &exts)
{
    QString mask;
    for (const QString &e : exts)
        mask += QLatin1Char('*') + e + QLatin1Char(';');
    return mask;
}

QStringList DesktopMimeTypes()
{
    QStringList names;
    for (const SourceFileType &t : SourceFileTypes()) {
        for (const QString &m : t.mimeTypes) {
            if (!names.contains(m))
                names << m;
        }
    }
    return names;
}

QStringList PreviewMayNotPlayExts()
{
    QStringList exts;
    for (const SourceFileType &t : SourceFileTypes()) {
        if (!t.previewPlays)
            exts << t.ext;
    }
    return exts;
}
