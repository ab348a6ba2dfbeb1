#pragma once
// Profiles: the catalogue, loading a profile into the three editors, writing the user's
// choices back, and building the encoder options from a profile and the editors.
#include "profiles/editorrows.h"

#include <QString>
#include <QStringList>

class AppLayout;

// The three profile editors, by the profile's "Sort" codes 1, 2 and 3.
struct ProfileEditors
{
    EditorRows *video = nullptr;
    EditorRows *audio = nullptr;
    EditorRows *advanced = nullptr;
    EditorRows *bySort(int sort) const
    {
        return sort == 1 ? video : sort == 2 ? audio : sort == 3 ? advanced : nullptr;
    }
};

// The rows the profile editors show before any profile is loaded.
inline QStringList DefaultVideoKeys()
{
    return {QStringLiteral("Video Codec"), QStringLiteral("Video Size"), QStringLiteral("Bit Rate"),
            QStringLiteral("Frame Rate"),  QStringLiteral("Aspect"),     QStringLiteral("Disable Video")};
}
inline QStringList DefaultAudioKeys()
{
    return {QStringLiteral("Audio Codec"), QStringLiteral("Audio Bitrate"), QStringLiteral("Sample Rate"),
            QStringLiteral("Channels"),    QStringLiteral("Volumn"),        QStringLiteral("Disable Audio")};
}
// The widest key and the widest caption of the shipped profiles' parameters: the profile
// pane is made wide enough for both at the first start (a test of the window checks that
// every shipped key and caption fits then).
inline const QString WidestShippedKey = QStringLiteral("Bit Exact Algorithms");
inline const QString WidestShippedCaption = QStringLiteral("MPEG-4 Part 2 (Xvid compatible)");

inline QStringList DefaultAdvancedKeys() { return {QStringLiteral("Bit Exact Algorithms"), QStringLiteral("Deinterlace")}; }

// File names (no folder) in the folder whose extension, A-Z lower-cased, equals ext
// (given with its dot), in listing order; folders are skipped.
QStringList ListFilesByExt(const QString &folder, const QString &ext);

// The profile catalogue of a program directory (appDir ends in "/"): the ".apf" files of
// its "Profiles/" folder (extension in any letter case) in ListFilesByExt's order, named
// without the extension, as the profile choosers show them.
QStringList ProfileNames(const QString &appDir);
// The file of the profile a chooser shows as name, in appDir's "Profiles/" folder.
QString ProfilePath(const QString &appDir, const QString &name);

// The catalogue over several profile folders (each ending in "/"), lowest priority
// first: the first folder's names in ListFilesByExt's order, then each later folder's
// names not listed yet, in its order. A name listed once stands for the file of the
// last folder that holds it (the user's profile wins over the shipped one).
QStringList ProfileNamesIn(const QStringList &folders);
// The file of the profile named name: in the last folder that holds it, the file
// name + ".apf" when it exists, else the folder's file whose extension is ".apf" in
// another letter case. A name no folder holds gives the last folder's name + ".apf".
// A file that takes the place of an earlier folder's profile (the user's in the place of
// a shipped one) and holds no parameter (empty, no "Para", "Para" 0 or less) raises
// DamagedProfileError; one that cannot be read raises FileError.
QString ProfilePathIn(const QStringList &folders, const QString &name);

// True when something other than a folder is at path. The profile operations below take
// such a path as a profile: a FIFO or a device there is reported as damaged when read.
bool ProfileFileExists(const QString &path);

// Items of a comma-terminated list: "a,b,c," gives a, b, c; text after the last comma is dropped.
QStringList SplitCommaList(const QString &text);

// The most parameters ("Para") a profile can hold. A profile declaring more is damaged:
// loading, saving and building options raise DamagedProfileError for it.
inline constexpr int MaxProfileParameters = 1000;

// Fills the editors from the profile at path and sets *outputExt ("." + Type) when
// outputExt is given. Nothing happens when the file does not exist. Raises
// ListIndexError for an Index outside its caption list (the rows made so far remain).
// With rewrite, the store's release rewrites the file (and may raise FileError).
void LoadProfileIntoEditors(const QString &path, const ProfileEditors &editors, QString *outputExt,
                            bool rewrite = true);

// Writes the user's choices held in the editors into the profile at path.
void SaveEditorsToProfile(const QString &path, const ProfileEditors &editors);

// Copies source over target, then writes the editors into the copy. Nothing happens
// when source does not exist.
void SaveProfileAs(const QString &source, const QString &target, const ProfileEditors &editors);

// OK of the settings dialog: writes the editors into the profile at path, an existing
// file. A shipped profile of an installed program is never written: it is copied into
// the user's profile folder (made when missing) and the copy is written; a copy that
// comes out byte for byte as the shipped file is removed again, so the shipped profile
// goes on serving. Returns the file that holds the choices.
QString SaveEditorsToUserProfile(const AppLayout &layout, const QString &path, const ProfileEditors &editors);

// False for a shipped profile of an installed program: loading it or building options
// from it only reads the file (the rewrite every load does elsewhere would fail there).
bool RewritesOnLoad(const AppLayout &layout, const QString &path);

// Where "Save as" writes the file the user chose as target: target itself, unless it
// lies in the shipped profile folder of an installed program, whose place the user's
// profile folder (made when missing) takes.
QString UserProfileTarget(const AppLayout &layout, const QString &target);

// The file name "Save as" writes for the name the user gave: with ".apf" added unless it
// ends so already. The save dialog adds it only to a name without a dot, and profile
// names often hold one ("H.264 small"): saved as it was typed, the profile would never be
// listed.
QString WithProfileExt(const QString &chosen);

// Appends the options of the profile at path and the editors' current choices to
// options. Raises ListIndexError when a pick has no value item.
void BuildEncoderOptions(const QString &path, const ProfileEditors &editors, QString &options, bool rewrite = true);
