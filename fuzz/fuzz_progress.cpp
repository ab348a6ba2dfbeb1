// The progress parser on any read of the encoder's output: the time reached never goes
// back and is always a number.
#include "conversion/batchrun.h"
#include "fuzzutil.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = InputBytes(data, size);
    for (const double before : {0.0, 2.5, 1e9}) {
        const double after = ReadProgressSeconds(text, before);
        Require(std::isfinite(after), "the time reached is a number");
        Require(after >= before, "the time reached never goes back");
    }
    return 0;
}
