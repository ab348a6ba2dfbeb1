#pragma once
// The file a conversion writes: a hidden temporary file in the output folder, which takes
// the output's name only when the conversion has succeeded. Until then whatever is at the
// output name stays as it was, and a failed or stopped conversion leaves nothing behind.
#include <QString>

class PendingOutput
{
public:
    PendingOutput() = default;
    ~PendingOutput();  // removes a temporary file that was not committed
    PendingOutput(const PendingOutput &) = delete;
    PendingOutput &operator=(const PendingOutput &) = delete;

    // Creates a new empty temporary file beside output: "." + the output's base name +
    // ".orvelle-tmp-XXXXXX" + the output's extension (so the encoder picks the same
    // container). False, with errorText() telling why, when it cannot be created.
    bool create(const QString &output);
    // Moves the temporary file onto the output name, replacing what is there (a
    // symbolic link itself, never its target). False, with the temporary file removed,
    // when the file is missing or empty or the move fails.
    bool commit();
    // Removes the temporary file (nothing when none is pending).
    void discard();

    bool isPending() const { return !m_temp.isEmpty(); }
    QString tempPath() const { return m_temp; }
    QString output() const { return m_output; }
    QString errorText() const { return m_error; }

private:
    QString m_output;
    QString m_temp;
    QString m_error;
};
