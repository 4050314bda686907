#include "desktop/runoutcome.h"

#include "core/timesaved.h"

QString RunOutcome::timeSaved() const
{
    return TimeSaved::format(secondsSaved);
}

QJsonObject RunOutcome::toJson() const
{
    return {{QStringLiteral("promptTitle"), promptTitle},     {QStringLiteral("output"), output},
            {QStringLiteral("appName"), appNameText()},       {QStringLiteral("replaced"), replaced},
            {QStringLiteral("fromSelection"), fromSelection}, {QStringLiteral("secondsSaved"), secondsSaved},
            {QStringLiteral("timeSaved"), timeSaved()},       {QStringLiteral("pasteFailed"), pasteFailed}};
}
