#include "desktop/clickcounter.h"

#include <cstdlib>

ClickCounter::ClickCounter(int interval, int distance)
    : m_interval(interval)
    , m_distance(distance)
{ }

int ClickCounter::press(QPoint position, quint32 time)
{
    // Unsigned difference: the desktop's clock wraps after 49 days.
    const bool soon = m_last && quint32(time - m_last->second) <= quint32(m_interval);
    const bool close = m_last && std::abs(position.x() - m_last->first.x()) <= m_distance
        && std::abs(position.y() - m_last->first.y()) <= m_distance;
    m_count = soon && close ? m_count + 1 : 1;
    m_last = {position, time};
    return m_count;
}
