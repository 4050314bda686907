#pragma once

#include <QString>

// The Scrivlo server this computer uses when it is not the built-in one: written by `scrivlo backend set`
// (and so by scripts/run --local-server) into the [backend] group of the settings file, so that every
// later command and the agent reach it without environment variables. Config reads it beneath the
// environment variables and above the built-in values.
class BackendSettings
{
public:
    struct Values
    {
        QString url; // the server's base, as SCRIVLO_BACKEND takes it; empty: the built-in service
        QString webApiKey;
        QString projectId;
    };

    // `filePath` empty means the settings file of AppSettings.
    explicit BackendSettings(QString filePath = {});

    // What the file holds; empty values when it holds nothing readable.
    [[nodiscard]] Values read() const;
    // Checks and stores all three values; the error for the user, or empty when written.
    [[nodiscard]] QString write(const Values &values) const;
    // Goes back to the built-in service; the error for the user, or empty.
    [[nodiscard]] QString reset() const;

    [[nodiscard]] const QString &filePath() const { return m_path; }

    // Why `values` cannot be stored, or empty: an http(s) URL with a host, a project id of letters, digits
    // and hyphens, a web API key without spaces or control characters.
    [[nodiscard]] static QString invalid(const Values &values);

private:
    QString m_path;
};
