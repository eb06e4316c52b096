#include "platform/foundation/Timer.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

void scheduleOnce(double seconds, QObject* context, std::function<void()> fn) {
    if (!context || !fn) return;
    // Negative or NaN means now; a day caps what fits the millisecond count.
    const double s = seconds > 0 ? std::min(seconds, 86400.0) : 0.0;
    const int ms = static_cast<int>(std::lround(s * 1000.0));
    // A precise timer never fires early; a coarse one may come a few percent before its time.
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
}
