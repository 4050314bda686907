#include "core/appsettings.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/filechangewatcher.h"
#include "core/log.h"
#include "core/secretstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kModelPrefix = QStringLiteral("model.");

// An edge tab fainter than this could no longer be found.
double visibleOpacity(double opacity)
{
    return std::clamp(opacity, 0.15, 1.0);
}

// How a preference of each type is read from the file or the command line, written to the file, and shown
// as text. parse() answers nothing for a value it cannot read, which then counts as absent.
template<typename T>
struct Codec;

template<>
struct Codec<bool>
{
    static std::optional<bool> parse(const QVariant &value)
    {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        return std::nullopt;
    }
    static QVariant stored(bool value) { return value; }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

template<>
struct Codec<double>
{
    static std::optional<double> parse(const QVariant &value)
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    static QVariant stored(double value) { return value; }
    static QString text(double value) { return QVariant(value).toString(); }
};

template<>
struct Codec<QString>
{
    // An empty string is a value of its own: a stored empty base URL stays empty.
    static std::optional<QString> parse(const QVariant &value)
    {
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }
    static QVariant stored(const QString &value) { return value; }
    static QString text(const QString &value) { return value; }
};

template<>
struct Codec<Provider>
{
    static std::optional<Provider> parse(const QVariant &value) { return Providers::fromRawValue(value.toString()); }
    static QVariant stored(Provider value) { return Providers::rawValue(value); }
    static QString text(Provider value) { return Providers::rawValue(value); }
};

template<>
struct Codec<QStringList>
{
    // The file holds "a, b" as a list already; text from the command line is split here.
    static std::optional<QStringList> parse(const QVariant &value)
    {
        if (!value.isValid())
            return std::nullopt;
        const QStringList items
            = value.typeId() == QMetaType::QString ? value.toString().split(u',') : value.toStringList();
        QStringList trimmed;
        for (const QString &item : items)
            if (!item.trimmed().isEmpty())
                trimmed.append(item.trimmed());
        return trimmed;
    }
    static QVariant stored(const QStringList &value) { return value; }
    static QString text(const QStringList &value) { return value.join(u", "); }
};

} // namespace

AppSettings::AppSettings(SecretStore &secrets, const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_secrets(secrets)
    , m_path(filePath.isEmpty() ? defaultFilePath() : filePath)
    , m_setAsideNotice(setAsideIfUnreadable(m_path))
    , m_store(m_path, QSettings::IniFormat)
    , m_stored(readStored())
    , m_models(readModels())
    , m_watcher(std::make_unique<FileChangeWatcher>(m_store.fileName()))
{
    m_values = m_stored;
    m_values.edgeTabOpacity = visibleOpacity(m_values.edgeTabOpacity);
    connect(m_watcher.get(), &FileChangeWatcher::changed, this, &AppSettings::reload);
}

AppSettings::~AppSettings() = default;

QString AppSettings::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Scrivlo/Scrivlo.conf");
}

AppSettings::Values AppSettings::defaults()
{
    Values values;
#define SCRIVLO_PREFERENCE_DEFAULT(Type, name, Name, key, fallback) values.name = fallback;
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_DEFAULT)
#undef SCRIVLO_PREFERENCE_DEFAULT
    return values;
}

// Defaults are never written, so a later change of a default reaches every user who never chose otherwise.
AppSettings::Values AppSettings::readStored() const
{
    Values values = defaults();
#define SCRIVLO_PREFERENCE_READ(Type, name, Name, key, fallback)                                                       \
    if (const auto stored = Codec<Type>::parse(m_store.value(QStringLiteral(key))))                                    \
        values.name = *stored;
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_READ)
#undef SCRIVLO_PREFERENCE_READ
    return values;
}

QMap<Provider, QString> AppSettings::readModels() const
{
    QMap<Provider, QString> models;
    for (const Provider provider : Providers::all()) {
        const QVariant stored = m_store.value(kModelPrefix + Providers::rawValue(provider));
        models.insert(provider, stored.typeId() == QMetaType::QString ? stored.toString() : QString());
    }
    return models;
}

void AppSettings::write(const QString &key, const QVariant &value)
{
    m_store.setValue(key, value);
    m_store.sync(); // persisted before the setter returns
    checkWritten();
}

QString AppSettings::cannotSaveText(const QString &path)
{
    return QStringLiteral("Couldn't save your settings: %1 can't be written. Check that the disk has space and "
                          "that the file and its folder are yours to write.")
        .arg(QDir::toNativeSeparators(path));
}

void AppSettings::checkWritten()
{
    if (m_store.status() == QSettings::NoError) {
        m_writeError.clear();
        return;
    }
    m_writeError = cannotSaveText(m_path);
    qCDebug(lcCore).noquote() << "Writing the settings file failed:" << m_store.status();
    Q_EMIT writeFailed(m_writeError);
}

void AppSettings::removeIfEmpty(QSettings &store)
{
    // No keys left: no file, rather than an empty one, which only a damaged disk leaves.
    if (store.status() == QSettings::NoError && store.allKeys().isEmpty() && QFileInfo(store.fileName()).size() == 0)
        QFile::remove(store.fileName());
}

QString AppSettings::setAsideIfUnreadable(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    bool readable = file.size() <= maxFileSize && file.open(QIODevice::ReadOnly);
    if (readable) {
        const QByteArray content = file.readAll();
        file.close();
        // Scrivlo writes UTF-8 text; NUL bytes or invalid UTF-8 mean something else wrote here. Every line it
        // writes ends in a line break, and it never leaves an empty file: an empty file, or one cut off
        // mid-line, is what a crash or a full disk leaves, and would read as "signed out, all defaults".
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8(content)); // decoded only to learn whether it is UTF-8
        readable = !content.contains('\0') && !utf8.hasError() && content.endsWith('\n');
        if (readable)
            readable = QSettings(path, QSettings::IniFormat).status() == QSettings::NoError;
    }
    if (readable)
        return {};
    const QString aside = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) {
        qCDebug(lcCore) << "An unreadable settings file could not be put aside";
        return QStringLiteral("Your settings file %1 can't be read, and Scrivlo couldn't put it aside. Scrivlo "
                              "uses its default settings for now.")
            .arg(QDir::toNativeSeparators(path));
    }
    return QStringLiteral("Your settings file couldn't be read, so Scrivlo put it aside as %1 and started with "
                          "default settings.")
        .arg(QDir::toNativeSeparators(aside));
}

template<typename T>
void AppSettings::store(T Values::*field, const T &value, const QString &key, void (AppSettings::*changed)())
{
    if (m_values.*field == value)
        return;
    m_values.*field = value;
    m_stored.*field = value;
    write(key, Codec<T>::stored(value));
    Q_EMIT(this->*changed)();
}

template<typename T>
void AppSettings::reset(T Values::*field, const QString &key, void (AppSettings::*changed)())
{
    m_store.remove(key);
    m_store.sync();
    checkWritten();
    removeIfEmpty(m_store);
    const T fallback = defaults().*field;
    m_stored.*field = fallback;
    if (m_values.*field == fallback)
        return;
    m_values.*field = fallback;
    Q_EMIT(this->*changed)();
}

#define SCRIVLO_PREFERENCE_SETTERS(Type, name, Name, key, fallback)                                                    \
    void AppSettings::set##Name(const Type &value)                                                                     \
    {                                                                                                                  \
        store(&Values::name, value, QStringLiteral(key), &AppSettings::name##Changed);                                 \
    }                                                                                                                  \
    void AppSettings::reset##Name()                                                                                    \
    {                                                                                                                  \
        reset(&Values::name, QStringLiteral(key), &AppSettings::name##Changed);                                        \
    }
SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_SETTERS)
#undef SCRIVLO_PREFERENCE_SETTERS

void AppSettings::setProviderId(const QString &raw)
{
    if (const auto provider = Providers::fromRawValue(raw))
        setProvider(*provider);
}

void AppSettings::reload()
{
    m_store.sync();
    const Values stored = readStored();
    const Values before = m_values;
    // Only what changed in the file counts: a value set here and stored as given stays as it was set.
#define SCRIVLO_PREFERENCE_TAKE(Type, name, Name, key, fallback)                                                       \
    if (stored.name != m_stored.name)                                                                                  \
        m_values.name = stored.name;
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_TAKE)
#undef SCRIVLO_PREFERENCE_TAKE
    if (stored.edgeTabOpacity != m_stored.edgeTabOpacity)
        m_values.edgeTabOpacity = visibleOpacity(m_values.edgeTabOpacity);
    m_stored = stored;
    const QMap<Provider, QString> models = readModels();
    const QMap<Provider, QString> modelsBefore = std::exchange(m_models, models);

    // Announced once every value is in place, so that a handler sees them all as they now are.
#define SCRIVLO_PREFERENCE_ANNOUNCE(Type, name, Name, key, fallback)                                                   \
    if (m_values.name != before.name)                                                                                  \
        Q_EMIT name##Changed();
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_ANNOUNCE)
#undef SCRIVLO_PREFERENCE_ANNOUNCE
    for (const Provider provider : Providers::all())
        if (models.value(provider) != modelsBefore.value(provider))
            Q_EMIT modelChanged(provider);
}

QString AppSettings::model(Provider provider) const
{
    const QVariant stored = m_store.value(kModelPrefix + Providers::rawValue(provider));
    const QString model = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    return model.isEmpty() ? Providers::defaultModel(provider) : model;
}

void AppSettings::setModel(const QString &model, Provider provider)
{
    m_models.insert(provider, model.trimmed());
    write(kModelPrefix + Providers::rawValue(provider), model.trimmed());
    Q_EMIT modelChanged(provider);
}

QCoro::Task<> AppSettings::setApiKey(std::optional<QString> key, Provider provider)
{
    if (key)
        key = key->trimmed();
    const bool stored = co_await m_secrets.set(key, Providers::keyItemName(provider));
    ++m_keyVersion;
    Q_EMIT keyVersionChanged();
    if (!stored)
        throw AppError::message(QStringLiteral(
            "No secure storage is available, so your key was not saved. Install or unlock a keyring such as "
            "GNOME Keyring or KWallet, then try again."));
}

const QStringList &AppSettings::fieldKeys()
{
    static const QStringList keys{
#define SCRIVLO_PREFERENCE_KEY(Type, name, Name, key, fallback) QStringLiteral(key),
        SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_KEY)
#undef SCRIVLO_PREFERENCE_KEY
    };
    return keys;
}

std::optional<QString> AppSettings::text(const QString &key) const
{
#define SCRIVLO_PREFERENCE_TEXT(Type, name, Name, fieldKey, fallback)                                                  \
    if (key == QLatin1String(fieldKey))                                                                                \
        return Codec<Type>::text(m_values.name);
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_TEXT)
#undef SCRIVLO_PREFERENCE_TEXT
    return std::nullopt;
}

bool AppSettings::setText(const QString &key, const QString &text)
{
#define SCRIVLO_PREFERENCE_SET_TEXT(Type, name, Name, fieldKey, fallback)                                              \
    if (key == QLatin1String(fieldKey)) {                                                                              \
        const auto value = Codec<Type>::parse(text);                                                                   \
        if (value)                                                                                                     \
            set##Name(*value);                                                                                         \
        return value.has_value();                                                                                      \
    }
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_SET_TEXT)
#undef SCRIVLO_PREFERENCE_SET_TEXT
    return false;
}
