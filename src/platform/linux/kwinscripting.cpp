#include "platform/linux/kwinscripting.h"

#include "platform/log.h"

#include <QCoro/QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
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
    const QDBusMessage run = runScript(id, false);
    QDBusMessage ran = co_await bus.asyncCall(run, 2000);
    if (ran.type() != QDBusMessage::ReplyMessage) {
        const QDBusMessage runOnPlasma5 = runScript(id, true);
        ran = co_await bus.asyncCall(runOnPlasma5, 2000);
    }
    const QDBusMessage unload = manager("unloadScript", QString(), name);
    co_await bus.asyncCall(unload, 2000);
    co_return ran.type() == QDBusMessage::ReplyMessage;
}

QString KWinScripting::activation(qint64 pid, const QString &title)
{
    // The title comes from another program: it goes in as a JSON string, which is a JavaScript string literal
    // once the two line separators JSON leaves alone are escaped too.
    QString quotedTitle = QString::fromUtf8(QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact));
    quotedTitle = quotedTitle.mid(1, quotedTitle.size() - 2)
                      .replace(QChar(0x2028), QLatin1String("\\u2028"))
                      .replace(QChar(0x2029), QLatin1String("\\u2029"));
    // Plasma 6 names them stackingOrder (bottom to top) and activeWindow, Plasma 5 clientList (oldest first) and
    // activeClient.
    return QString::fromLatin1(R"(
        var windows = workspace.stackingOrder ? workspace.stackingOrder : workspace.clientList();
        var title = %2;
        var chosen = null;
        for (var i = windows.length - 1; i >= 0; --i) {
            var w = windows[i];
            if (w.pid !== %1 || !w.normalWindow || w.minimized)
                continue;
            if (w.caption === title || (title !== "" && w.caption.indexOf(title) === 0)) {
                chosen = w;
                break;
            }
            if (chosen === null)
                chosen = w;
        }
        if (chosen !== null) {
            if (workspace.activeWindow !== undefined)
                workspace.activeWindow = chosen;
            else
                workspace.activeClient = chosen;
        })")
        .arg(pid)
        .arg(quotedTitle);
}
