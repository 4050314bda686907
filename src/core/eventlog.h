#pragma once

#include <QString>
#include <QVariantMap>

// Where usage events go; never fails and never waits.
class EventLog
{
public:
    virtual ~EventLog() = default;
    virtual void log(const QString &name, const QVariantMap &params = {}) = 0;
};
