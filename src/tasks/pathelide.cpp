#include "tasks/pathelide.h"

namespace {
const QString Ellipsis = QStringLiteral("\u2026");

// The most characters of text, taken from both ends around the ellipsis, for which
// shown(kept) still fits; kept characters split as head (the larger half) and tail.
QString KeepBothEnds(const QString &text, const QString &after, int width,
                     const std::function<int(const QString &)> &measure)
{
    const auto shown = [&](int keep) {
        const int head = (keep + 1) / 2;
        return text.left(head) + Ellipsis + text.right(keep - head) + after;
    };
    int low = 0, high = text.size() - 1;  // keep counts that are tried; low always fits or is 0
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (measure(shown(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return shown(std::max(0, low));
}
}  // namespace

QString ElidePath(const QString &path, int width, const std::function<int(const QString &)> &measure)
{
    if (measure(path) <= width)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = path.left(slash + 1);  // with its last "/"
    if (folder.isEmpty() || measure(Ellipsis + QLatin1Char('/') + name) > width)
        return KeepBothEnds(name, QString(), width, measure);
    // The folder's last "/" stays before the name.
    return KeepBothEnds(folder.chopped(1), QStringLiteral("/") + name, width, measure);
}
