#include "core/appstate.h"

#include "core/appsettings.h"

#include <cmath>
#include <type_traits>

AppState::AppState(const QString &filePath)
    : m_store(filePath.isEmpty() ? AppSettings::defaultFilePath() : filePath, QSettings::IniFormat)
{ }

template<typename T>
T AppState::read(const QString &key, const T &fallback) const
{
    QVariant stored = m_store.value(key);
    if (!stored.isValid() || !stored.convert(QMetaType::fromType<T>()))
        return fallback;
    const T value = stored.value<T>();
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return fallback;
    }
    return value;
}

bool AppState::write(const QString &key, const QVariant &value)
{
    m_store.setValue(key, value);
    m_store.sync(); // persisted before the setter returns
    return m_store.status() == QSettings::NoError;
}

void AppState::remove(const QString &key)
{
    m_store.remove(key);
    m_store.sync();
    AppSettings::removeIfEmpty(m_store);
}

#define SCRIVLO_STATE_DEFINE(Type, name, Name, key, fallback)                                                          \
    Type AppState::name() const                                                                                        \
    {                                                                                                                  \
        return read<Type>(QStringLiteral(key), fallback);                                                              \
    }                                                                                                                  \
    bool AppState::set##Name(const Type &value)                                                                        \
    {                                                                                                                  \
        return write(QStringLiteral(key), QVariant::fromValue(value));                                                 \
    }                                                                                                                  \
    void AppState::reset##Name()                                                                                       \
    {                                                                                                                  \
        remove(QStringLiteral(key));                                                                                   \
    }
SCRIVLO_STATE(SCRIVLO_STATE_DEFINE)
#undef SCRIVLO_STATE_DEFINE
