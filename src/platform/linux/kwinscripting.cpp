#include "platform/linux/kwinscripting.h"

#include "platform/log.h"

#include <QCoro/QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QTemporaryFile>
#include <QUuid>

namespace {

// Made outside the coroutine: GCC 12 does not compile QStringLiteral, a log line or a braced list in one.
QDBusMessage manager(const char *method, const QString &file, const QString &name)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                         QStringLiteral("org.kde.kwin.Scripting"), QString::fromLatin1(method));
    if (!file.isEmpty())
        call << file;
    call << name;
    return call;
}

// A loaded script's object: Plasma 6 keeps it under /Scripting, Plasma 5 at the root.
QDBusMessage runScript(int id, bool plasma5)
{
    const QString path = plasma5 ? QStringLiteral("/%1").arg(id) : QStringLiteral("/Scripting/Script%1").arg(id);
    return QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), path, QStringLiteral("org.kde.kwin.Script"),
                                          QStringLiteral("run"));
}

QString scriptFileTemplate()
{
    return QDir::tempPath() + QStringLiteral("/scrivlo-kwin-XXXXXX.js");
}

void refused(const QDBusMessage &answer)
{
    qCDebug(lcPlatform) << "KWin took no script:" << answer.errorMessage();
}

QString scriptName()
{
    return QStringLiteral("scrivlo-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

QCoro::Task<bool> KWinScripting::run(QString source)
{
    // KWin loads scripts from files; this one is readable by this user only, and gone once KWin ran it.
    QTemporaryFile file(scriptFileTemplate());
    if (!file.open() || file.write(source.toUtf8()) < 0 || !file.flush())
        co_return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = scriptName();
    const QDBusMessage load = manager("loadScript", file.fileName(), name);
    const QDBusMessage loaded = co_await bus.asyncCall(load, 2000);
    const int id = loaded.arguments().value(0).toInt();
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0) {
        refused(loaded);
        co_return false;
    }
    // KWin answers once it has read and run the script.
    QDBusMessage ran;
    for (const bool plasma5 : {false, true}) {
        const QDBusMessage run = runScript(id, plasma5);
        ran = co_await bus.asyncCall(run, 2000);
        if (ran.type() == QDBusMessage::ReplyMessage)
            break;
    }
    const QDBusMessage unload = manager("unloadScript", QString(), name);
    co_await bus.asyncCall(unload, 2000);
    co_return ran.type() == QDBusMessage::ReplyMessage;
}

QString KWinScripting::activation(qint64 pid)
{
    // Plasma 6 names them windowList and activeWindow, Plasma 5 clientList and activeClient.
    return QString::fromLatin1(R"(
        var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
        for (var i = windows.length - 1; i >= 0; --i) {
            var w = windows[i];
            if (w.pid === %1 && w.normalWindow && !w.minimized) {
                if (workspace.activeWindow !== undefined)
                    workspace.activeWindow = w;
                else
                    workspace.activeClient = w;
                break;
            }
        })")
        .arg(pid);
}
