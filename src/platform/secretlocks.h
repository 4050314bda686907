#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

// Whether the desktop's secret store holds items that it keeps locked. A store whose unlock prompt is
// cancelled, or cannot show, answers a read as if the item were absent; this tells the two apart. The
// desktop implementation asks the Secret Service (linux/secretservicelocks.h).
class SecretLocks
{
public:
    virtual ~SecretLocks() = default;
    // True when an item with all these attributes exists and is locked; false when none is, or the store
    // cannot say.
    [[nodiscard]] virtual QCoro::Task<bool> anyLocked(QMap<QString, QString> attributes) = 0;
};
