#pragma once
// What a batch run is told before it starts: the encoder, where the outputs go, the
// profile's options and how the run behaves.
#include <QHash>
#include <QString>
#include <functional>

struct BatchRunConfig
{
    QString EncoderPath;
    QString OutputFolder;  // the output folder's text; a trailing "/" is added when missing
    QString OutputExt;     // with its dot
    QString RunOptions;    // the profile's option text
    // Read when an output file already exists: true renames, false overwrites.
    std::function<bool()> RenameSetting;
    // How long a stopped encoder may take to end after SIGTERM before it is killed.
    int KillDelayMs = 5000;
    // Runs each encoder in a process group of its own, so that a Ctrl-C typed at the
    // terminal reaches only this program (which then stops the encoder as stop() does),
    // and has it sent SIGTERM should this program end without stopping it.
    bool OwnProcessGroup = false;
    // The folder of the run's log file; empty: no log file.
    QString LogDir;
    // How many tasks convert at the same time (each with its own encoder), at least 1.
    // With 1 the run converts one task after another.
    int Jobs = 1;
    // Plans each task's options for what its source holds (PlanConversion): a source the
    // intake did not describe is probed first. Off: the profile's options as they are.
    bool PlanStreams = false;
    // After a read of an encoder's output, how long the next waits (0: each write is read
    // as it comes). An encoder writes its text a few bytes at a time, each write waking
    // the program; waiting gathers them, and its progress is still read several times a
    // second. A read that finds much output (an encoder repeating a warning) does not
    // wait, so that the encoder never stops on a full pipe.
    int ReadPauseMs = 0;
    // Decodes each output completely before it takes its name; an output that does not
    // decode fails its task with the decoder's message.
    bool VerifyOutputs = false;
    // Tasks refused before the run, by row, with the reason (a cut its source cannot
    // have): each fails with it, and no encoder starts for it.
    QHash<int, QString> RefusedTasks;
};
