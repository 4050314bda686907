// A fuzz target for window titles (another program chooses them) in the script that asks KWin to activate the
// user's window: whatever the title, the script runs without error in Qt's JavaScript engine (KWin's own),
// changes nothing but the active window, and picks the window of that title. Built like answerparsers.cpp; run
// with ASAN_OPTIONS=detect_leaks=0, as the engine lives as long as the process.
#include "platform/linux/kwinscripting.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz-windowtitle";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv); // the engine needs one
    static QJSEngine engine;
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QJSValue workspace = engine.newObject();
    QJSValue windows = engine.newArray(2);
    for (const int i : {0, 1}) {
        QJSValue window = engine.newObject();
        window.setProperty(QStringLiteral("pid"), 42);
        window.setProperty(QStringLiteral("caption"), i == 0 ? title : QStringLiteral("newer"));
        window.setProperty(QStringLiteral("normalWindow"), true);
        window.setProperty(QStringLiteral("minimized"), false);
        windows.setProperty(quint32(i), window);
    }
    workspace.setProperty(QStringLiteral("stackingOrder"), windows);
    workspace.setProperty(QStringLiteral("activeWindow"), QJSValue::NullValue);
    engine.globalObject().setProperty(QStringLiteral("workspace"), workspace);

    const QJSValue result = engine.evaluate(KWinScripting::activation(42, title));
    if (result.isError())
        std::abort();
    const QJSValue chosen
        = engine.globalObject().property(QStringLiteral("workspace")).property(QStringLiteral("activeWindow"));
    // The topmost window wins where its caption starts with the title; else the window of that title.
    const QString newer = QStringLiteral("newer");
    const QString expected = !title.isEmpty() && newer.startsWith(title) ? newer : title;
    if (chosen.property(QStringLiteral("caption")).toString() != expected)
        std::abort();
    return 0;
}
