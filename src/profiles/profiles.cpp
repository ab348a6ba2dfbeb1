#include "profiles/profiles.h"

#include "profiles/newinifile.h"
#include "shell/apperror.h"
#include "shell/applayout.h"
#include "shell/filecopy.h"
#include "tasks/taskrecord.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

QStringList ListFilesByExt(const QString &folder, const QString &ext)
{
    const QString wanted = LowerAscii(ext);
    QStringList names;
    // The folder is listed in name order without regard to case, so the chooser (and the
    // position the preferences remember) stays the same from one start to the next.
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : entries) {
        if (info.isDir())
            continue;
        const QString name = info.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString e = dot < 0 ? QString() : name.mid(dot);
        if (LowerAscii(e) == wanted)
            names.append(name);
    }
    return names;
}

QStringList ProfileNames(const QString &appDir) { return ProfileNamesIn({appDir + QStringLiteral("Profiles/")}); }

QString ProfilePath(const QString &appDir, const QString &name)
{
    return ProfilePathIn({appDir + QStringLiteral("Profiles/")}, name);
}

namespace {
const QString ProfileExt = QStringLiteral(".apf");

// The file of the profile name in one folder (empty when the folder has none): the
// lower-case extension first, so a folder holding both spellings loads the same file
// whichever way it is listed.
QString ProfileFileIn(const QString &folder, const QString &name)
{
    const QString exact = folder + name + ProfileExt;
    if (ProfileFileExists(exact))
        return exact;
    for (const QString &file : ListFilesByExt(folder, ProfileExt)) {
        if (StripExtension(file) == name)
            return folder + file;
    }
    return QString();
}
}  // namespace

bool ProfileFileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QStringList ProfileNamesIn(const QStringList &folders)
{
    QStringList names;
    for (int i = 0; i < folders.size(); ++i) {
        for (const QString &file : ListFilesByExt(folders[i], ProfileExt)) {
            const QString name = StripExtension(file);
            // A later folder's profile of a listed name replaces it in its place.
            if (i == 0 || !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

namespace {
// A profile that takes the place of one of an earlier folder (the user's in the place of
// a shipped one) and holds no parameter is damaged (an empty file, a cut-off copy): it
// would convert with no options at all in the place of a working profile.
void CheckShadowingProfile(const QStringList &folders, int folder, const QString &name, const QString &file)
{
    bool shadows = false;
    for (int j = 0; j < folder && !shadows; ++j)
        shadows = !ProfileFileIn(folders[j], name).isEmpty();
    if (!shadows)
        return;
    const TNewInifile store(file);
    if (store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Para"), 0) <= 0)
        throw DamagedProfileError(file, QStringLiteral("it holds no parameters, and it takes the place of the "
                                                       "shipped profile \"%1\"")
                                            .arg(name));
}
}  // namespace

QString ProfilePathIn(const QStringList &folders, const QString &name)
{
    for (int i = folders.size() - 1; i >= 0 && !name.isEmpty(); --i) {
        const QString file = ProfileFileIn(folders[i], name);
        if (!file.isEmpty()) {
            CheckShadowingProfile(folders, i, name, file);
            return file;
        }
    }
    return folders.value(folders.size() - 1) + name + ProfileExt;
}

QStringList SplitCommaList(const QString &text)
{
    QStringList items = text.split(QLatin1Char(','));
    items.removeLast();  // the text after the last comma is not an item
    return items;
}

namespace {

const QString Main = QStringLiteral("Main");

// A store kept for one operation. Released through SaveAndFree (which rewrites the
// file) when the operation ran through and rewriting is wanted; an error on the way
// drops it without writing.
class ProfileStore
{
public:
    explicit ProfileStore(const QString &path) : m_store(new TNewInifile(path)) {}
    TNewInifile *operator->() const { return m_store.get(); }
    void release(bool rewrite)
    {
        TNewInifile *store = m_store.release();
        if (rewrite) {
            SaveAndFree(store);
        } else {
            delete store;
        }
    }

private:
    std::unique_ptr<TNewInifile> m_store;
};

// The number of parameters the profile declares ("Para" of "Main"). More than a profile
// can hold means a damaged file; reading that many would take hours.
int ParameterCount(const ProfileStore &store)
{
    const int n = store->ReadInteger(Main, QStringLiteral("Para"), 0);
    if (n > MaxProfileParameters)
        throw DamagedProfileError(store->FileName(), n, MaxProfileParameters);
    return n;
}

// The parameter names in the order of the numbered keys of "Main".
QString ParameterName(const ProfileStore &store, int i)
{
    return store->ReadString(Main, QString::number(i), QString());
}

// The editor of a parameter: by its "Sort" code, or the previous parameter's editor.
EditorRows *EditorFor(const ProfileStore &store, const QString &name, const ProfileEditors &editors,
                      EditorRows *previous)
{
    EditorRows *editor = editors.bySort(store->ReadInteger(name, QStringLiteral("Sort"), -1));
    return editor ? editor : previous;
}

// Position of text among items without regard to case, the first match counting; -1 when absent.
int IndexOfNoCase(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}  // namespace

void LoadProfileIntoEditors(const QString &path, const ProfileEditors &editors, QString *outputExt, bool rewrite)
{
    if (!ProfileFileExists(path))
        return;
    // Each editor takes its new rows at once, also when a bad index ends the load.
    const EditorRows::Fill videoFill(editors.video), audioFill(editors.audio), advancedFill(editors.advanced);
    for (EditorRows *rows : {editors.video, editors.audio, editors.advanced}) {
        if (rows)
            rows->clear();
    }
    ProfileStore store(path);
    if (outputExt)
        *outputExt = QLatin1Char('.') + store->ReadString(Main, QStringLiteral("Type"), QStringLiteral("mp4"));
    const int n = ParameterCount(store);
    EditorRows *editor = nullptr;
    for (int i = 0; i < n; ++i) {
        const QString name = ParameterName(store, i);
        editor = EditorFor(store, name, editors, editor);
        // A first parameter without a valid "Sort" has no editor to go into.
        if (!editor)
            continue;
        const bool readOnly = store->ReadBool(name, QStringLiteral("ReadOnly"), false);
        editor->appendRow(name);
        editor->setReadOnly(name, readOnly);
        const bool list = store->ReadBool(name, QStringLiteral("List"), true);
        const QString caption = store->ReadString(name, QStringLiteral("Caption"), QString());
        if (list) {
            const QStringList items = SplitCommaList(caption);
            editor->setPickList(name, items);
            const int k = store->ReadInteger(name, QStringLiteral("Index"), 0);
            if (k < 0 || k >= items.size())
                throw ListIndexError(k);
            editor->setValue(name, items[k]);
            editor->setReadOnly(name, true);
        } else {
            editor->setValue(name, caption);
        }
    }
    store.release(rewrite);
    for (EditorRows *rows : {editors.video, editors.audio, editors.advanced}) {
        if (rows)
            rows->setHeight((EditorRows::RowHeight + 1) * rows->shownRowCount());
    }
}

void SaveEditorsToProfile(const QString &path, const ProfileEditors &editors)
{
    if (!ProfileFileExists(path))
        return;
    ProfileStore store(path);
    const int n = ParameterCount(store);
    EditorRows *editor = nullptr;
    for (int i = 0; i < n; ++i) {
        const QString name = ParameterName(store, i);
        // Every parameter moves the editor on, skipped ones included, so each is read from
        // the editor the loader put it in.
        editor = EditorFor(store, name, editors, editor);
        if (store->ReadBool(name, QStringLiteral("ReadOnly"), false))
            continue;
        // A parameter the editors do not show (no editor, or the file gained it after
        // loading) keeps what the file says.
        if (!editor || editor->findRow(name) < 0)
            continue;
        const QString v = editor->value(name);
        if (store->ReadBool(name, QStringLiteral("List"), true)) {
            store->WriteInteger(name, QStringLiteral("Index"), IndexOfNoCase(editor->pickItems(name), v));
        } else {
            // The row shows the caption; when it is unchanged its bytes (UTF-8 or not) are
            // what both keys get.
            const QByteArray section = name.toUtf8();
            const QByteArray caption = store->ReadString(section, QByteArray("Caption"), QByteArray());
            const QByteArray bytes = QString::fromUtf8(caption) == v ? caption : v.toUtf8();
            store->WriteString(section, QByteArray("Caption"), bytes);
            store->WriteString(section, QByteArray("Value"), bytes);
        }
    }
    store.release(true);
}

void SaveProfileAs(const QString &source, const QString &target, const ProfileEditors &editors)
{
    const QFileInfo from(source);
    if (!from.isFile())
        return;
    // Saving a profile onto itself only writes the choices.
    if (from.canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        CopyFileWhole(source, target);
    SaveEditorsToProfile(target, editors);
}

namespace {
// True when file lies directly in the shipped profile folder of an installed program.
bool InShippedFolder(const AppLayout &layout, const QString &file)
{
    if (layout.isPortable())
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    const QString shipped = QDir::cleanPath(layout.shippedProfilesDir());
    return folder == shipped || QFileInfo(folder).canonicalFilePath() == QFileInfo(shipped).canonicalFilePath();
}

QString UserFolderOrFail(const AppLayout &layout)
{
    const QString folder = layout.userProfilesDir();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create folder \"%1\".").arg(folder));
    return folder;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

QString SaveEditorsToUserProfile(const AppLayout &layout, const QString &path, const ProfileEditors &editors)
{
    if (!InShippedFolder(layout, path)) {
        SaveEditorsToProfile(path, editors);
        return path;
    }
    const QString copy = UserFolderOrFail(layout) + QFileInfo(path).fileName();
    SaveProfileAs(path, copy, editors);
    const QByteArray shipped = FileBytes(path);
    if (!shipped.isEmpty() && FileBytes(copy) == shipped) {
        QFile::remove(copy);
        return path;
    }
    return copy;
}

bool RewritesOnLoad(const AppLayout &layout, const QString &path) { return !InShippedFolder(layout, path); }

QString UserProfileTarget(const AppLayout &layout, const QString &target)
{
    if (!InShippedFolder(layout, target))
        return target;
    return UserFolderOrFail(layout) + QFileInfo(target).fileName();
}

QString WithProfileExt(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".apf"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(".apf");
}

void BuildEncoderOptions(const QString &path, const ProfileEditors &editors, QString &options, bool rewrite)
{
    if (!ProfileFileExists(path))
        return;
    ProfileStore store(path);
    const int n = ParameterCount(store);
    QString built;
    EditorRows *editor = nullptr;
    for (int i = 0; i < n; ++i) {
        const QString name = ParameterName(store, i);
        editor = EditorFor(store, name, editors, editor);
        const bool readOnly = store->ReadBool(name, QStringLiteral("ReadOnly"), false);
        const QString cmd = store->ReadString(name, QStringLiteral("cmd"), QString());
        const bool list = store->ReadBool(name, QStringLiteral("List"), true);
        const QString caption = store->ReadString(name, QStringLiteral("Caption"), QString());
        const QString valueText = store->ReadString(name, QStringLiteral("Value"), QString());
        const QString shown = editor ? editor->value(name) : QString();
        QString v;
        if (list) {
            // The pick's value item; an entry that is not a caption (a custom size) as it stands.
            const int k = IndexOfNoCase(SplitCommaList(caption), shown);
            if (k >= 0) {
                const QStringList values = SplitCommaList(valueText);
                if (k >= values.size())
                    throw ListIndexError(k);
                v = values[k];
            } else {
                v = shown;
            }
        } else if (readOnly) {
            v = valueText;
        } else {
            v = shown;
        }
        if (cmd.isEmpty() || v.isEmpty())
            continue;
        if (v == QLatin1String("\\"))
            v.clear();  // an option without argument
        built += QLatin1Char(' ') + cmd + QLatin1Char(' ') + v;
    }
    store.release(rewrite);
    options += built;
}
