#pragma once
// The file a conversion writes: a hidden temporary file in the output folder, which takes
// the output's name only when the conversion has succeeded. Until then whatever is at the
// output name stays as it was, and a failed or stopped conversion leaves nothing behind.
//
// The writer holds a lock (flock) on its temporary file from creation to commit or
// discard, so that a later run can tell the leftovers of a killed run (nobody holds them)
// from the files of a run going on in another instance.
#include <QString>
#include <QStringList>
#include <functional>

class PendingOutput
{
public:
    PendingOutput() = default;
    ~PendingOutput();  // removes a temporary file that was not committed
    PendingOutput(const PendingOutput &) = delete;
    PendingOutput &operator=(const PendingOutput &) = delete;

    // Creates a new empty temporary file beside output: "." + the output's base name +
    // ".orvelle-tmp-" + this machine's host name + "-XXXXXX" + the output's extension (so
    // the encoder picks the same container), and locks it. False, with errorText() telling why, when it cannot be
    // created.
    bool create(const QString &output);
    // Moves the temporary file onto the output name. When a file (or a link) is at that
    // name by then, whenTaken() is asked for another name to move to, and asked again
    // while the names it gives are taken too; the move never replaces a file on its way.
    // An empty name from whenTaken, or no whenTaken at all, replaces the file there (a
    // symbolic link itself, never its target), and the new file keeps the permission
    // bits of the one it replaces. output() is then the name used. False, with the
    // temporary file removed, when the file is missing or empty or the move fails.
    bool commit(const std::function<QString()> &whenTaken = {});
    // Removes the temporary file (nothing when none is pending).
    void discard();

    bool isPending() const { return !m_temp.isEmpty(); }
    QString tempPath() const { return m_temp; }
    QString output() const { return m_output; }
    QString errorText() const { return m_error; }

    // True when name has the form of a temporary output's name.
    static bool IsTemporaryName(const QString &name);
    // True when a temporary output's name carries this machine's host name.
    static bool IsThisHostsName(const QString &name);
    // Removes the temporary outputs in folder that no writer holds any more (left by a
    // run that was killed or lost its power); the files of runs going on, in this or
    // another instance, are left alone. In a folder shared over the network another
    // machine's lock cannot be seen: an unlocked file goes only when it carries this
    // machine's name or has not been written for a day. Returns the paths removed.
    static QStringList RemoveLeftovers(const QString &folder);

private:
    void release();

    QString m_output;
    QString m_temp;
    QString m_error;
    int m_fd = -1;  // open on the temporary file, holding its lock
};
