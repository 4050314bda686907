#include "platform/xdgautostartentry.h"

#include "core/safefile.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Far above any desktop entry; a larger file is not one.
constexpr qint64 kMaxEntrySize = 64 * 1024;

const QByteArray kGroup = QByteArrayLiteral("[Desktop Entry]");
const QByteArray kHidden = QByteArrayLiteral("Hidden");
const QByteArray kGnomeEnabled = QByteArrayLiteral("X-GNOME-Autostart-enabled");

QStringList split(const QByteArray &variable, const QStringList &fallback)
{
    const QStringList parts = qEnvironmentVariable(variable.constData()).split(u':', Qt::SkipEmptyParts);
    return parts.isEmpty() ? fallback : parts;
}

// The key of a "Key=Value" line, without the spaces the format allows around "=".
QByteArray keyOf(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// An argument of an Exec line, quoted where the desktop entry format asks for it.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    if (!argument.isEmpty()
        && std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); }))
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The Exec value is itself a string whose backslashes are escaped, and a percent sign is doubled.
    return quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("%%"));
}

} // namespace

XdgAutostartEntry::Places XdgAutostartEntry::systemPlaces()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            split("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")}),
            split("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")})};
}

XdgAutostartEntry::XdgAutostartEntry(QString appId, QString program, Places places)
    : m_appId(std::move(appId))
    , m_program(std::move(program))
    , m_places(std::move(places))
{ }

QString XdgAutostartEntry::path() const
{
    return m_places.configHome + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
}

bool XdgAutostartEntry::startsAtLogin(const QByteArray &entry)
{
    bool inGroup = false;
    bool starts = true;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == kGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const QByteArray key = keyOf(line);
        const QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
        if (key == kHidden && value == "true")
            starts = false;
        else if (key == kGnomeEnabled && value == "false")
            starts = false;
    }
    return starts;
}

QByteArray XdgAutostartEntry::withStart(const QByteArray &entry, bool start)
{
    QByteArrayList lines;
    bool inGroup = false;
    bool sawGroup = false;
    const QByteArrayList keys{kHidden + (start ? "=false" : "=true"), kGnomeEnabled + (start ? "=true" : "=false")};
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == kGroup;
            lines << raw;
            if (inGroup && !sawGroup) {
                sawGroup = true;
                lines << keys;
            }
            continue;
        }
        if (inGroup && (keyOf(line) == kHidden || keyOf(line) == kGnomeEnabled))
            continue;
        lines << raw;
    }
    if (!sawGroup)
        lines = QByteArrayList{kGroup} + keys + lines;
    QByteArray text = lines.join('\n');
    if (!text.endsWith('\n'))
        text += '\n';
    return text;
}

QByteArray XdgAutostartEntry::entryText() const
{
    // The entry the package installs, so that the autostarted Scrivlo looks and starts like the one in the menu.
    for (const QString &dir : m_places.dataDirs) {
        const QString installed = dir + QStringLiteral("/applications/") + m_appId + QStringLiteral(".desktop");
        if (const std::optional<QByteArray> text = SafeFile::read(installed, kMaxEntrySize);
            text && text->contains(kGroup))
            return withStart(*text, true);
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Scrivlo\n"
                                        "Comment=Reusable AI prompts for any text on your computer.\n"
                                        "Exec=%1\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "Categories=Utility;\n")
                             .arg(execArgument(m_program), m_appId);
    return withStart(text.toUtf8(), true);
}

bool XdgAutostartEntry::systemEntryStarts() const
{
    for (const QString &dir : m_places.configDirs) {
        const QString system = dir + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
        if (const std::optional<QByteArray> text = SafeFile::read(system, kMaxEntrySize))
            return startsAtLogin(*text); // the first one found is the one that counts
    }
    return false;
}

bool XdgAutostartEntry::isEnabled() const
{
    if (QFile::exists(path())) {
        const std::optional<QByteArray> text = SafeFile::read(path(), kMaxEntrySize);
        return text && startsAtLogin(*text);
    }
    return systemEntryStarts();
}

bool XdgAutostartEntry::setEnabled(bool enabled)
{
    constexpr QFileDevice::Permissions readable
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    bool done = false;
    if (enabled) {
        // A line break in the program's path would end the Exec line and start a key of its own.
        if (m_program.trimmed().isEmpty() || m_program.contains(u'\n') || m_program.contains(u'\r')) {
            qCWarning(lcPlatform) << "No autostart entry for a program path that cannot be written in one";
            return false;
        }
        done = SafeFile::write(path(), entryText(), readable);
    } else {
        done = !QFile::exists(path()) || QFile::remove(path());
        if (done && systemEntryStarts()) {
            // Only an entry of the user's own, hiding it, keeps the system-wide one from starting Scrivlo.
            for (const QString &dir : m_places.configDirs) {
                const QString system = dir + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
                if (const std::optional<QByteArray> text = SafeFile::read(system, kMaxEntrySize)) {
                    done = SafeFile::write(path(), withStart(*text, false), readable);
                    break;
                }
            }
        }
    }
    if (!done)
        qCWarning(lcPlatform) << "Could not change the autostart entry" << path();
    return done && isEnabled() == enabled;
}
