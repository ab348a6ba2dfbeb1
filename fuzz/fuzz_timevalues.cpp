// Time texts and seconds: any text read; the input's first eight bytes as a double written
// and read back, which gives the same seconds to a tenth and never flips the sign.
#include "fuzzutil.h"
#include "tasks/timevalues.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = InputBytes(data, size);
    const double read = TimeToSeconds(QString::fromUtf8(input));
    Require(read == -1 || std::fabs(read) < TimeRangeSeconds, "a read time is in the range");
    if (read != -1) {
        const QString again = SecondsToTime(read);
        if (again.isEmpty())
            Require(std::fabs(read) >= TimeRangeSeconds - 0.05, "a read time can be written");
        else
            Require(std::fabs(TimeToSeconds(again) - read) <= 0.05 + 1e-6, "rewritten time keeps its tenth");
    }
    if (size >= sizeof(double)) {
        double x;
        std::memcpy(&x, data, sizeof x);
        const QString text = SecondsToTime(x);
        if (!(std::fabs(x) < TimeRangeSeconds)) {
            Require(text.isEmpty(), "no text outside the range");
        } else if (text.isEmpty()) {
            Require(std::fabs(x) >= TimeRangeSeconds - 0.05, "a time in the range is written");
        } else {
            const double back = TimeToSeconds(text);
            // -1 itself reads as "not a time"; whatever reads as -1 is that value.
            Require(std::fabs(back - x) <= 0.05 + 1e-6, "written time reads back to a tenth");
            Require(!(x < 0 && back > 0), "a negative time never reads back positive");
        }
    }
    return 0;
}
