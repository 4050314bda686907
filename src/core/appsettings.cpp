#include "core/appsettings.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/secretstore.h"

#include <QDir>
#include <QMetaProperty>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

const QString kProvider = QStringLiteral("provider");
const QString kAutoReplace = QStringLiteral("autoReplace");
const QString kRestoreClipboard = QStringLiteral("restoreClipboard");
const QString kAnalyticsEnabled = QStringLiteral("analyticsEnabled");
const QString kCustomBaseURL = QStringLiteral("customBaseURL");
const QString kShowEdgeTab = QStringLiteral("showEdgeTab");
const QString kShowMenuBarIcon = QStringLiteral("showMenuBarIcon");
const QString kShowInDock = QStringLiteral("showInDock");
const QString kEdgeTabOpacity = QStringLiteral("edgeTabOpacity");
const QString kWelcomeSeen = QStringLiteral("welcomeSeen");
const QString kShowSelectionButton = QStringLiteral("showSelectionButton");
const QString kTourDone = QStringLiteral("tourDone");
const QString kEdgeTabPosition = QStringLiteral("edgeTabPosition");

constexpr double kDefaultEdgeTabPosition = 0.62;

// Values the store answers for absent keys. They are never written, so a later change of a default
// reaches every user who never chose otherwise.
const QVariantMap &registeredDefaults()
{
    static const QVariantMap defaults{
        {kAutoReplace, true},     {kRestoreClipboard, true}, {kAnalyticsEnabled, true}, {kShowEdgeTab, true},
        {kShowMenuBarIcon, true}, {kShowInDock, false},      {kEdgeTabOpacity, 0.35},   {kShowSelectionButton, true},
    };
    return defaults;
}

std::optional<bool> parseBool(const QVariant &value)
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

std::optional<double> parseDouble(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

} // namespace

AppSettings::AppSettings(SecretStore &secrets, const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_secrets(secrets)
    , m_store(filePath.isEmpty() ? defaultFilePath() : filePath, QSettings::IniFormat)
{
    m_provider = Providers::fromRawValue(m_store.value(kProvider).toString()).value_or(Provider::Scrivlo);
    m_autoReplace = readBool(kAutoReplace);
    m_restoreClipboard = readBool(kRestoreClipboard);
    m_analyticsEnabled = readBool(kAnalyticsEnabled);
    const QVariant base = m_store.value(kCustomBaseURL);
    m_customBaseURL = base.isValid() ? base.toString() : Config::routerURL().toString();
    m_showEdgeTab = readBool(kShowEdgeTab);
    m_showMenuBarIcon = readBool(kShowMenuBarIcon);
    m_showInDock = readBool(kShowInDock);
    m_edgeTabOpacity = std::clamp(
        parseDouble(m_store.value(kEdgeTabOpacity)).value_or(registeredDefaults().value(kEdgeTabOpacity).toDouble()),
        0.15, 1.0);
    m_welcomeSeen = readBool(kWelcomeSeen);
    m_showSelectionButton = readBool(kShowSelectionButton);
    m_tourDone = readBool(kTourDone);
}

AppSettings::~AppSettings() = default;

QString AppSettings::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Scrivlo/Scrivlo.conf");
}

bool AppSettings::readBool(const QString &key) const
{
    const bool fallback = registeredDefaults().value(key, false).toBool();
    return parseBool(m_store.value(key)).value_or(fallback);
}

void AppSettings::write(const QString &key, const QVariant &value)
{
    m_store.setValue(key, value);
    m_store.sync(); // persisted before the setter returns
}

template<typename T>
void AppSettings::update(T &member, const T &value, const QString &key, void (AppSettings::*changed)())
{
    if (member == value)
        return;
    member = value;
    write(key, QVariant::fromValue(value));
    Q_EMIT(this->*changed)();
}

void AppSettings::setProvider(Provider provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    write(kProvider, Providers::rawValue(provider));
    Q_EMIT providerChanged();
}

void AppSettings::setProviderId(const QString &raw)
{
    if (const auto provider = Providers::fromRawValue(raw))
        setProvider(*provider);
}

void AppSettings::setAutoReplace(bool on)
{
    update(m_autoReplace, on, kAutoReplace, &AppSettings::autoReplaceChanged);
}

void AppSettings::setRestoreClipboard(bool on)
{
    update(m_restoreClipboard, on, kRestoreClipboard, &AppSettings::restoreClipboardChanged);
}

void AppSettings::setAnalyticsEnabled(bool on)
{
    update(m_analyticsEnabled, on, kAnalyticsEnabled, &AppSettings::analyticsEnabledChanged);
}

void AppSettings::setCustomBaseURL(const QString &url)
{
    update(m_customBaseURL, url, kCustomBaseURL, &AppSettings::customBaseURLChanged);
}

void AppSettings::setShowEdgeTab(bool on)
{
    update(m_showEdgeTab, on, kShowEdgeTab, &AppSettings::showEdgeTabChanged);
}

void AppSettings::setShowMenuBarIcon(bool on)
{
    update(m_showMenuBarIcon, on, kShowMenuBarIcon, &AppSettings::showMenuBarIconChanged);
}

void AppSettings::setShowInDock(bool on)
{
    update(m_showInDock, on, kShowInDock, &AppSettings::showInDockChanged);
}

void AppSettings::setEdgeTabOpacity(double opacity)
{
    update(m_edgeTabOpacity, opacity, kEdgeTabOpacity, &AppSettings::edgeTabOpacityChanged);
}

void AppSettings::setWelcomeSeen(bool seen)
{
    update(m_welcomeSeen, seen, kWelcomeSeen, &AppSettings::welcomeSeenChanged);
}

void AppSettings::setShowSelectionButton(bool on)
{
    update(m_showSelectionButton, on, kShowSelectionButton, &AppSettings::showSelectionButtonChanged);
}

void AppSettings::setTourDone(bool done)
{
    update(m_tourDone, done, kTourDone, &AppSettings::tourDoneChanged);
}

QString AppSettings::model(Provider provider) const
{
    const QVariant stored = m_store.value(QStringLiteral("model.") + Providers::rawValue(provider));
    const QString model = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    return model.isEmpty() ? Providers::defaultModel(provider) : model;
}

void AppSettings::setModel(const QString &model, Provider provider)
{
    write(QStringLiteral("model.") + Providers::rawValue(provider), model.trimmed());
    Q_EMIT modelChanged(provider);
}

QCoro::Task<> AppSettings::setAPIKey(std::optional<QString> key, Provider provider)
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

double AppSettings::edgeTabPosition() const
{
    return parseDouble(m_store.value(kEdgeTabPosition)).value_or(kDefaultEdgeTabPosition);
}

void AppSettings::setEdgeTabPosition(double position)
{
    write(kEdgeTabPosition, position);
    Q_EMIT edgeTabPositionChanged();
}

QVariant AppSettings::value(const QString &key, const QVariant &fallback) const
{
    return m_store.value(key, fallback);
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    write(key, value);
}

void AppSettings::remove(const QString &key)
{
    m_store.remove(key);
    m_store.sync();
    if (key == kTourDone && m_tourDone) { // a removed field reads as its default again
        m_tourDone = false;
        Q_EMIT tourDoneChanged();
    }
}

const QStringList &AppSettings::fieldKeys()
{
    static const QStringList keys{kProvider,       kAutoReplace, kRestoreClipboard,    kAnalyticsEnabled,
                                  kCustomBaseURL,  kShowEdgeTab, kShowMenuBarIcon,     kShowInDock,
                                  kEdgeTabOpacity, kWelcomeSeen, kShowSelectionButton, kTourDone};
    return keys;
}

std::optional<QString> AppSettings::text(const QString &key) const
{
    if (!fieldKeys().contains(key))
        return std::nullopt;
    const QVariant value = metaObject()->property(metaObject()->indexOfProperty(key.toLatin1())).read(this);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

bool AppSettings::setText(const QString &key, const QString &text)
{
    if (!fieldKeys().contains(key))
        return false;
    const QMetaProperty property = metaObject()->property(metaObject()->indexOfProperty(key.toLatin1()));
    switch (property.typeId()) {
    case QMetaType::Bool:
        if (const auto on = parseBool(text))
            return property.write(this, *on);
        return false;
    case QMetaType::Double:
        if (const auto number = parseDouble(text))
            return property.write(this, *number);
        return false;
    default:
        if (key == kProvider && !Providers::fromRawValue(text))
            return false;
        return property.write(this, text);
    }
}
