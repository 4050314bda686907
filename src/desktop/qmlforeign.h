#pragma once

#include "cloud/authservice.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/usageservice.h"
#include "desktop/qmlinstance.h"

#include <QtQml/qqml.h>

// The shared objects of the core and cloud libraries, which know nothing of QML, as singletons of the
// views' module: each create() returns the instance the app built at start-up.

struct AppSettingsForeign : QmlInstance<AppSettings>
{
    Q_GADGET
    QML_FOREIGN(AppSettings)
    QML_NAMED_ELEMENT(AppSettings)
    QML_SINGLETON
};

struct AuthServiceForeign : QmlInstance<AuthService>
{
    Q_GADGET
    QML_FOREIGN(AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_SINGLETON
};

struct PromptStoreForeign : QmlInstance<PromptStore>
{
    Q_GADGET
    QML_FOREIGN(PromptStore)
    QML_NAMED_ELEMENT(PromptStore)
    QML_SINGLETON
};

struct UsageServiceForeign : QmlInstance<UsageService>
{
    Q_GADGET
    QML_FOREIGN(UsageService)
    QML_NAMED_ELEMENT(UsageService)
    QML_SINGLETON
};

// The base of every list model, which Qt 6.4 describes to no QML tool: anonymous, so that qmllint and the
// QML compiler can follow a model's type up to it.
struct QAbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
