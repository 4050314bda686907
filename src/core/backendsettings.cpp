#include "core/backendsettings.h"

#include "core/appsettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

const QString kUrl = QStringLiteral("backend/url");
const QString kWebApiKey = QStringLiteral("backend/webApiKey");
const QString kProjectId = QStringLiteral("backend/projectId");

QString writeFailure(const QSettings &store)
{
    return store.status() == QSettings::NoError
        ? QString()
        : QStringLiteral("Scrivlo could not save its settings file (%1).").arg(store.fileName());
}

} // namespace

BackendSettings::BackendSettings(QString filePath)
    : m_path(filePath.isEmpty() ? AppSettings::defaultFilePath() : std::move(filePath))
{ }

BackendSettings::Values BackendSettings::read() const
{
    const QSettings store(m_path, QSettings::IniFormat);
    if (store.status() != QSettings::NoError)
        return {};
    const auto text = [&store](const QString &key) { return store.value(key).toString().trimmed(); };
    return {text(kUrl), text(kWebApiKey), text(kProjectId)};
}

QString BackendSettings::invalid(const Values &values)
{
    const QUrl url(values.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QStringLiteral("\"%1\" is not the address of a Scrivlo server (http://HOST:PORT or https://…)")
            .arg(values.url);
    static const QRegularExpression projectId(QStringLiteral("^[A-Za-z0-9-]{1,100}$"));
    if (!projectId.match(values.projectId).hasMatch())
        return QStringLiteral("the project id may hold only letters, digits and hyphens");
    static const QRegularExpression webApiKey(QStringLiteral("^[\\x21-\\x7e]{1,200}$"));
    if (!webApiKey.match(values.webApiKey).hasMatch())
        return QStringLiteral("the web API key must be one word of printable characters");
    return {};
}

QString BackendSettings::write(const Values &values) const
{
    if (QString problem = invalid(values); !problem.isEmpty())
        return problem;
    QSettings store(m_path, QSettings::IniFormat);
    store.setValue(kUrl, values.url);
    store.setValue(kWebApiKey, values.webApiKey);
    store.setValue(kProjectId, values.projectId);
    store.sync();
    return writeFailure(store);
}

QString BackendSettings::reset() const
{
    QSettings store(m_path, QSettings::IniFormat);
    store.remove(QStringLiteral("backend"));
    store.sync();
    return writeFailure(store);
}
