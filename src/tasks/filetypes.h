#pragma once
// The file types the program takes as sources. One list: the open dialog's filter, Add
// Directory, drops and the command line in the window, orvelle-cli's intake and the
// desktop entry's MimeType all come from it.
#include <QList>
#include <QString>
#include <QStringList>

struct SourceFileType
{
    QString ext;            // lower case, with its dot
    QStringList mimeTypes;  // the desktop's names for such files (none where there is no name)
    bool previewPlays;      // the preview plays it with the GStreamer plugins the package pulls in
};

// Every source type, in the open dialog's order: the eight classic types first, then the
// containers the shipped profiles write, then camera, disc and broadcast files.
const QList<SourceFileType> &SourceFileTypes();

// The extensions of SourceFileTypes(), in its order.
QStringList DefaultInputExts();
// "*" + ext + ";" for each extension, joined.
QString BuildFolderMask(const QStringList &exts);
// The desktop entry's MimeType list: the names of every type, each once, in the list's order.
QStringList DesktopMimeTypes();
// The extensions of the types the preview may not play.
QStringList PreviewMayNotPlayExts();
