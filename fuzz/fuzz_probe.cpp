// The probe parser on any encoder output; the first line is the probed path. The same
// output read as a batch probe's: a file's part, when found, is a whole part of the output
// that begins with its "Input #k, " line, the only line that begins so, and names the
// file there.
#include "conversion/probe.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(InputBytes(data, size));
    const int nl = text.indexOf(QLatin1Char('\n'));
    const QString path = nl < 0 ? QString() : text.left(nl);
    const ProbeResults r = ParseProbeOutput(nl < 0 ? text : text.mid(nl + 1), path);
    Require(r.End == r.Duration, "the end is the duration");
    Require(r.Start == QLatin1String(ProbeStartText), "the start is the file's start");
    const QString output = nl < 0 ? text : text.mid(nl + 1);
    for (int k = 0; k < 3; ++k) {
        const QString section = BatchProbeSection(output, k, path);
        if (section.isEmpty())
            continue;
        Require(section.startsWith(QStringLiteral("Input #%1, ").arg(k)), "a part begins with its input line");
        Require(output.contains(section), "a part is a piece of the output");
        Require(section.contains(path), "a part names its file");
        const QString header = QStringLiteral("Input #%1, ").arg(k);
        Require(output.count(QLatin1Char('\n') + header) + (output.startsWith(header) ? 1 : 0) == 1,
                "a part's header is there once");
    }
    return 0;
}
