#include "core/autostartentry.h"

#include "core/config.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr qint64 kMaxEntrySize = 64 * 1024;

// One argument of Exec: quoted when it holds a reserved character, with ", `, $ and \ escaped inside the
// quotes; then every \ escaped once more, because the value of any key is itself an escaped string.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted = u'"' + quoted + u'"';
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

AutostartEntry::AutostartEntry(QString directory, QString appId)
    : m_directory(directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + QStringLiteral("/autostart")
                                      : std::move(directory))
    , m_appId(appId.isEmpty() ? Config::appId() : std::move(appId))
{ }

QString AutostartEntry::filePath() const
{
    return m_directory + u'/' + m_appId + QStringLiteral(".desktop");
}

bool AutostartEntry::isEnabled() const
{
    const std::optional<QByteArray> text = SafeFile::read(filePath(), kMaxEntrySize);
    if (!text)
        return false;
    for (const QByteArray &raw : text->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool AutostartEntry::setEnabled(bool enabled, const QString &executable)
{
    if (!enabled)
        return !QFileInfo::exists(filePath()) || QFile::remove(filePath());
    const QByteArray text = contents(m_appId, executable);
    if (text.isEmpty() || !QDir().mkpath(m_directory))
        return false;
    return SafeFile::write(filePath(), text,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
}

QByteArray AutostartEntry::contents(const QString &appId, const QString &executable)
{
    if (executable.trimmed().isEmpty() || std::any_of(executable.begin(), executable.end(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        }))
        return {};
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Scrivlo\n"
                                        "Comment=Start Scrivlo in the system tray at login\n"
                                        "Exec=%1\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executable), appId);
    return text.toUtf8();
}
