/*
 * Splits and joins the byte ranges of a selection download into connections. plan cuts each range
 * by how many connection shares it spans. Ranges before the archive keep offset 0, and picked
 * ranges are packed back to back from the archive start. merge then joins adjacent connections
 * that share an offset and stay short together.
 */
#include "archive/selection_plan.h"

#include <algorithm>

namespace vantrel::SelectionPlan {

namespace {

// a / b to the nearest integer, a tie to the even one (b > 0).
qint64 roundedQuotient(qint64 a, qint64 b) {
    const qint64 q = a / b;
    const qint64 twice = 2 * (a % b);
    // Example: 7/2 gives 3 with remainder 1, twice 2 equals b and 3 is odd, so 4; 5/2 stays 2.
    if (twice > b || (twice == b && q % 2 == 1)) return q + 1;
    return q;
}

void addRange(QList<PlannedConnection>& out, ByteRange range, qint64 offset, qint64 mean,
              qint64 minHelpSize) {
    if (range.length <= 0) return;
    const qint64 k = mean > 0 ? roundedQuotient(range.length, mean) : 1;
    if (range.length < minHelpSize || k < 2) {
        out.append({range.position, range.end() - 1, offset});
        return;
    }
    // The +1 makes piece * k exceed the length, so at most k pieces cover it; e.g. 1000 bytes with
    // mean 300 give k 3 and pieces of 334, 334 and 332.
    const qint64 piece = range.length / k + 1;
    for (qint64 at = range.position; at < range.end(); at += piece)
        out.append({at, std::min(at + piece, range.end()) - 1, offset});
}

}  // namespace

qint64 mean(qint64 pickedTotal, int threads) {
    return threads > 0 ? roundedQuotient(pickedTotal, threads) : pickedTotal;
}

QList<PlannedConnection> plan(const QList<ByteRange>& otherItems, const QList<ByteRange>& picked,
                              qint64 archiveStart, qint64 mean, qint64 minHelpSize) {
    QList<PlannedConnection> out;
    for (const ByteRange& item : otherItems)
        addRange(out, item, 0, mean, minHelpSize);
    qint64 at = archiveStart;
    for (const ByteRange& range : picked) {
        // With archiveStart 100 and picks {500, 50} then {550, 20}, both offsets are 400, so the
        // picks land contiguously and merge may join them.
        addRange(out, range, range.position - at, mean, minHelpSize);
        at += range.length;
    }
    return out;
}

QList<PlannedConnection> merge(const QList<PlannedConnection>& connections, qint64 mean,
                               qint64 minHelpSize) {
    QList<PlannedConnection> out;
    for (const PlannedConnection& c : connections) {
        if (!out.isEmpty()) {
            PlannedConnection& last = out.last();
            if (c.regetPos == last.regetTo + 1 && c.offset == last.offset &&
                (last.regetTo - last.regetPos) + (c.regetTo - c.regetPos) < minHelpSize + mean) {
                last.regetTo = c.regetTo;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

}  // namespace vantrel::SelectionPlan
