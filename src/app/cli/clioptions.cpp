/*
 * Parses orvelle-cli's arguments into a CliOptions with QCommandLineParser and checks them,
 * raising CliUsageError at the first problem. A repeated value option keeps its last value, except
 * --set, which keeps them all. The checks on --fingerprint, --log-dir, --rename/--overwrite,
 * --jobs and the exclusive modes run before --help or --version returns. The checks on --start,
 * --end and --set run only after that return, so help and version still print with a malformed
 * time or setting. CliUsageText returns the text --help prints.
 */
#include "app/cli/clioptions.h"

#include "profiles/optionsfingerprint.h"
#include "tasks/timevalues.h"

#include <QCommandLineParser>

namespace {
// An absent option gives nullopt, so "not given" stays apart from a value given empty, as in
// --log-dir "", which is refused below.
std::optional<QString> ValueOf(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.value(name);  // the last one given
}

void CheckTime(const std::optional<QString> &text, const char *option)
{
    // A result of -1 from TimeToSeconds is taken as not a time; an option not given passes.
    if (text && TimeToSeconds(*text) == -1)
        throw CliUsageError(QStringLiteral("%1 \"%2\" is not a time (hh:mm:ss or hh:mm:ss.t).")
                                .arg(QLatin1String(option), *text));
}

// --plan prints commands and converts nothing: it goes with neither --dry-run nor --json.
void CheckExclusive(const CliOptions &o)
{
    if (o.plan && o.dryRun)
        throw CliUsageError(QStringLiteral("--plan and --dry-run exclude each other."));
    if (o.plan && o.json)
        throw CliUsageError(QStringLiteral("--plan and --json exclude each other."));
}
}  // namespace

CliOptions ParseCliOptions(const QStringList &args)
{
    QCommandLineParser parser;
    // A single-dash word such as -version is read as --version, not as the letters -v -e -r and so
    // on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option that follows a path, as in "a.mp4 --jobs 2", is still read as an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QString valueName = QStringLiteral("value");
    // Entries with valueName take a value, the others are flags; only help has a one-letter name,
    // h.
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {QStringLiteral("version"), QString()},
        {QStringLiteral("list-profiles"), QString()},
        {QStringLiteral("dry-run"), QString()},
        {QStringLiteral("json"), QString()},
        {QStringLiteral("plan"), QString()},
        {QStringLiteral("verify"), QString()},
        {QStringLiteral("name"), QString(), valueName},
        {QStringLiteral("rename"), QString()},
        {QStringLiteral("overwrite"), QString()},
        {QStringLiteral("profile"), QString(), valueName},
        {QStringLiteral("output"), QString(), valueName},
        {QStringLiteral("set"), QString(), valueName},
        {QStringLiteral("start"), QString(), valueName},
        {QStringLiteral("end"), QString(), valueName},
        {QStringLiteral("jobs"), QString(), valueName},
        {QStringLiteral("fingerprint"), QString(), valueName},
        {QStringLiteral("log-dir"), QString(), valueName},
    });
    // The parser wants the program name first.
    if (!parser.parse(QStringList{QStringLiteral("orvelle-cli")} + args))
        throw CliUsageError(parser.errorText());

    CliOptions o;
    o.help = parser.isSet(QStringLiteral("help"));
    o.version = parser.isSet(QStringLiteral("version"));
    o.listProfiles = parser.isSet(QStringLiteral("list-profiles"));
    o.dryRun = parser.isSet(QStringLiteral("dry-run"));
    o.json = parser.isSet(QStringLiteral("json"));
    o.plan = parser.isSet(QStringLiteral("plan"));
    o.verify = parser.isSet(QStringLiteral("verify"));
    o.name = ValueOf(parser, QStringLiteral("name"));
    o.profile = ValueOf(parser, QStringLiteral("profile"));
    o.output = ValueOf(parser, QStringLiteral("output"));
    // values() keeps every --set in the order given, where ValueOf keeps only the last.
    o.settings = parser.values(QStringLiteral("set"));
    o.start = ValueOf(parser, QStringLiteral("start"));
    o.end = ValueOf(parser, QStringLiteral("end"));
    o.fingerprint = ValueOf(parser, QStringLiteral("fingerprint"));
    // Only the form of the fingerprint is checked here, not whether it matches the profile.
    if (o.fingerprint && !IsOptionsFingerprint(*o.fingerprint))
        throw CliUsageError(QStringLiteral("--fingerprint \"%1\" is not a fingerprint that --plan writes.")
                                .arg(*o.fingerprint));
    o.logDir = ValueOf(parser, QStringLiteral("log-dir"));
    if (o.logDir && o.logDir->isEmpty())
        throw CliUsageError(QStringLiteral("--log-dir: give a folder."));
    const bool rename = parser.isSet(QStringLiteral("rename"));
    const bool overwrite = parser.isSet(QStringLiteral("overwrite"));
    if (rename && overwrite)
        throw CliUsageError(QStringLiteral("--rename and --overwrite exclude each other."));
    // rename stays empty when neither flag is given; --rename makes it true and --overwrite false.
    if (rename || overwrite)
        o.rename = rename;
    if (const auto jobs = ValueOf(parser, QStringLiteral("jobs"))) {
        bool number = false;
        // The value must be an integer of 1 or more: "0", "-1" and "2x" are refused, "3" gives 3.
        const int n = jobs->toInt(&number);
        if (!number || n < 1)
            throw CliUsageError(QStringLiteral("--jobs \"%1\": give a number of 1 or more.").arg(*jobs));
        o.jobs = n;
    }
    // The exclusive modes are checked before the help return, so "--plan --dry-run --help" is
    // still a usage error.
    CheckExclusive(o);
    o.paths = parser.positionalArguments();
    // Paths are already set when help or version returns.
    if (o.help || o.version)
        return o;
    CheckTime(o.start, "--start");
    CheckTime(o.end, "--end");
    for (const QString &s : std::as_const(o.settings)) {
        // indexOf at or below 0 refuses a text without "=" (-1) and an empty name such as "=x"
        // (0). "Video Size=320x240" passes with index 10, and an empty value such as "A=" passes
        // too.
        if (s.indexOf(QLatin1Char('=')) <= 0)
            throw CliUsageError(QStringLiteral("--set \"%1\": write it as \"PARAMETER=VALUE\".").arg(s));
    }
    return o;
}

QString CliUsageText()
{
    // The text describes each option that ParseCliOptions adds to the parser, and the exit
    // statuses of CliExit.
    return QStringLiteral(
        "Usage: orvelle-cli [options] PATH...\n"
        "Converts video files with a profile of Orvelle Video Converter, without a window.\n"
        "PATH is a video file, a folder (its video files are added) or a \".tmp\" file that\n"
        "lists paths one a line. Paths that are missing or not supported are skipped.\n"
        "\n"
        "Options:\n"
        "  --profile NAME      the profile, named as the window's chooser shows it\n"
        "                      (default: the profile chosen in the window, else the first)\n"
        "  --output DIR        the output folder (default: the window's output folder)\n"
        "  --set \"NAME=VALUE\"  sets a parameter of the profile: a caption of its list, or\n"
        "                      the text of a free parameter; \"Video Size\" also takes a size\n"
        "                      such as 320x240. May be given more than once.\n"
        "  --start TIME        converts each file from TIME (hh:mm:ss or hh:mm:ss.t)\n"
        "  --end TIME          converts each file up to TIME\n"
        "  --rename            gives a new file another name when its name is taken\n"
        "  --overwrite         replaces a file of the same name\n"
        "                      (default: what the window's settings say)\n"
        "  --jobs N            converts N files at the same time, each with its own encoder\n"
        "                      (default: the window's \"Simultaneous conversions\", 1 unless\n"
        "                      changed there)\n"
        "  --name NAME         the output's file name, without its folder (one source only;\n"
        "                      the output type's extension is added when NAME lacks it)\n"
        "  --verify            decodes each output whole before it counts; one that does not\n"
        "                      decode fails its task (default: the window's \"Check each\n"
        "                      output by decoding it\")\n"
        "  --log-dir DIR       writes the run's log into DIR (made when missing) instead of\n"
        "                      the program's log folder\n"
        "  --dry-run           shows each task and its encoder command line; converts nothing\n"
        "  --plan              prints one shell command line per task that converts exactly\n"
        "                      that task (for GNU parallel, job arrays...); converts nothing\n"
        "  --fingerprint F     converts only when the profile and the settings build the\n"
        "                      encoder options that --plan's F stands for; exit status 2\n"
        "                      otherwise (a machine whose copy of the profile differs)\n"
        "  --json              reports the run as JSON objects, one a line, on standard output\n"
        "                      (other text goes to standard error); with --dry-run only the\n"
        "                      run-start object\n"
        "  --list-profiles     lists the profiles with their output types and parameters\n"
        "  -h, --help          shows this text\n"
        "  --version           shows the version\n"
        "\n"
        "Profiles and preferences are read and never changed: Profiles/ and Preferences.ini\n"
        "of the program's folder when it has a Profiles folder; otherwise the installed\n"
        "profiles and ~/.local/share/orvelle/Profiles/ (the user's win), and\n"
        "~/.config/orvelle/Preferences.ini (the installed one until the window has run).\n"
        "\n"
        "Exit status: 0 every task completed; 1 a task failed; 2 a usage error, no task,\n"
        "an output folder that does not exist, or options other than --fingerprint's;\n"
        "3 every task completed, but with warnings (a source that ends early or holds\n"
        "damage) or with paths skipped; 130 stopped by Ctrl-C (or SIGTERM).\n");
}
