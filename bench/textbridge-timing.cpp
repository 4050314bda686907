// How long the text bridge takes against a real GTK editor: capture through AT-SPI, capture through the
// copy fallback, and replace up to the moment the paste chord is sent. Run inside a desktop session
// (bench/text-bridge starts one).
#include "core/appsettings.h"
#include "core/secretstore.h"
#include "desktop/textbridge.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/linuxplatform.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Notes when the paste chord leaves, then passes it on.
class TimedInput : public InputInjector
{
public:
    explicit TimedInput(InputInjector &inner)
        : m_inner(inner)
    { }
    void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) override
    {
        if (key == Qt::Key_V)
            pasteAt = clock.nsecsElapsed();
        m_inner.sendChord(modifiers, key);
    }
    QElapsedTimer clock;
    qint64 pasteAt = 0;

private:
    InputInjector &m_inner;
};

class NullSecrets : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> get(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> set(std::optional<QString>, QString) override { co_return true; }
};

template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(task);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void selectAll()
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("The quick brown fox jumps over the lazy dog.");
    file.close();

    LinuxPlatform platform;
    ActiveWindowTracker &desktop = platform.windows();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral("l3afpad"), {file.fileName()});
    QElapsedTimer started;
    started.start();
    while (!(desktop.activeWindow() && desktop.activeWindow()->pid == editor.processId())) {
        if (started.elapsed() > 30000)
            return 1;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }

    NullSecrets secrets;
    AppSettings settings(secrets, dir.filePath(QStringLiteral("Scrivlo.conf")));
    FakeAccessibility silent;
    TimedInput input(platform.input());
    TextBridge viaAccessibility({desktop, input, platform.modifiers(), platform.clipboard(), platform.accessibility(),
                                 platform.screens(), platform.primary()},
                                settings);
    TextBridge viaCopy(
        {desktop, input, platform.modifiers(), platform.clipboard(), silent, platform.screens(), platform.primary()},
        settings);

    constexpr int rounds = 15;
    QList<double> atspi, copy, paste;
    for (int i = 0; i < rounds; ++i) {
        selectAll();
        QElapsedTimer clock;
        clock.start();
        wait(viaAccessibility.captureSelection());
        atspi << clock.nsecsElapsed() / 1e6;
        clock.restart();
        wait(viaCopy.captureSelection());
        copy << clock.nsecsElapsed() / 1e6;
        settings.setRestoreClipboard(false);
        input.clock.restart();
        wait(viaCopy.replaceSelection(QStringLiteral("The quick brown fox jumps over the lazy dog.")));
        paste << input.pasteAt / 1e6;
    }
    editor.kill();
    editor.waitForFinished();
    std::printf("capture via AT-SPI:         median %.1f ms (accessibility calls only, no waits)\n", median(atspi));
    std::printf("capture via copy fallback:  median %.1f ms (the waits allow up to about 1960 ms)\n", median(copy));
    std::printf(
        "replace to the paste chord: median %.1f ms (the waits allow up to about 360 ms of focus polls + 60 ms)\n",
        median(paste));
    return 0;
}
