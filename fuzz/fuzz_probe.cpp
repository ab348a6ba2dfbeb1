// The probe parser on any encoder output; the first line is the probed path.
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
    return 0;
}
