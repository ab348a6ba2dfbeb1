// Reading a ".tmp" list of paths: any bytes give paths without line ends.
#include "fuzzutil.h"
#include "shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = ScratchFile(QStringLiteral("list.tmp"), InputBytes(data, size));
    QString error;
    const QStringList paths = CommandLinePaths({path}, &error);
    for (const QString &p : paths)
        Require(!p.contains(QLatin1Char('\n')) && !p.contains(QLatin1Char('\r')), "a path holds no line end");
    return 0;
}
