// The sidebar's prompt list with 500 prompts, as the agent builds it (the real models and QML views on an X
// server): the time from one typed search character to the next frame on screen, the time of the search
// itself, a scroll from top to bottom, and the process's memory after the list was shown and hidden again.
// Run by bench/sidebar inside a desktop session.
//
//     sidebar-list                 the figures above, offline, from a cached list of 500 prompts
//     sidebar-list --seed N        N prompts saved to the signed-in account of the environment's server
#include "benchsupport.h"
#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "core/secretstore.h"
#include "core/usageservice.h"
#include "desktop/appmodel.h"
#include "desktop/presenter.h"
#include "desktop/promptlistmodel.h"
#include "desktop/sidebarviewmodel.h"
#include "desktop/textbridge.h"
#include "platform/fake/fakedesktop.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

Q_IMPORT_QML_PLUGIN(Scrivlo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Scrivlo_UiPlugin)

using namespace BenchSupport;

namespace {

constexpr int kPrompts = 500;
constexpr double kFrameGoalMs = 16.0;

class NoRunner : public PromptRunner
{
public:
    QCoro::Task<RunResult> run(QString, QString) override { co_return RunResult{}; }
};

class NoPresenter : public Presenter
{
public:
    [[nodiscard]] bool sidebarVisible() const override { return true; }
    void showSidebar(const QString &) override { }
    void showHud(const HudMessage &) override { }
};

class NoEvents : public EventLog
{
public:
    void log(const QString &, const QVariantMap &) override { }
};

class MemorySecrets : public SecretStore
{
public:
    QMap<QString, QString> items;
    QCoro::Task<std::optional<QString>> get(QString name) override
    {
        co_return items.contains(name) ? std::optional(items.value(name)) : std::nullopt;
    }
    QCoro::Task<bool> set(std::optional<QString> value, QString name) override
    {
        items.remove(name);
        if (value && !value->isEmpty())
            items.insert(name, *value);
        co_return true;
    }
};

// Titles and instructions of the lengths people write, all different.
Prompt made(int i)
{
    static const QStringList verbs{"Rewrite", "Shorten", "Explain", "Translate", "Summarize", "Polish", "Answer"};
    static const QStringList things{"the email", "this note", "the report", "my reply", "the post", "this text"};
    const QString verb = verbs[i % verbs.size()];
    const QString thing = things[(i / verbs.size()) % things.size()];
    return Prompt{Prompt::newId(),
                  QStringLiteral("%1 %2 #%3").arg(verb, thing).arg(i + 1),
                  QStringLiteral("%1 %2 so that it reads clearly, keeps every key point and sounds like me. "
                                 "Keep the length about the same and do not add anything new (variant %3).")
                      .arg(verb, thing)
                      .arg(i + 1),
                  QStringLiteral("sparkles"),
                  double(i),
                  std::nullopt};
}

// Milliseconds from `change` to the next frame the window put on screen.
double toNextFrame(QQuickView &view, const std::function<void()> &change)
{
    bool swapped = false;
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer clock;
    clock.start();
    change();
    view.update();
    (void)QTest::qWaitFor([&] { return swapped; }, 5000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return ms;
}

int seed(int count)
{
    MemorySecrets secrets;
    QTemporaryDir home;
    AppState state(home.filePath(QStringLiteral("Scrivlo.conf")));
    AuthService auth(state, secrets);
    Firestore database(auth);
    auth.setDatabase(&database);
    PromptStore store(auth, database);
    const QString email = qEnvironmentVariable("SCRIVLO_BENCH_EMAIL");
    const QString password = qEnvironmentVariable("SCRIVLO_BENCH_PASSWORD");
    int failures = 0;
    const auto work = [&]() -> QCoro::Task<> {
        co_await auth.signIn(email, password);
        co_await store.sync();
        for (int i = int(store.prompts().size()); i < count; ++i) {
            try {
                co_await store.save(made(i));
            } catch (const std::exception &) {
                ++failures;
            }
        }
    };
    bool done = false;
    QCoro::connect(work(), qApp, [&] { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, 600000);
    std::printf("seeded: %lld prompts on the account (%d failed saves)\n", qlonglong(store.prompts().size()), failures);
    return done && failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--seed") == 0)
        return seed(QByteArray(argv[2]).toInt());

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    MemorySecrets secrets;
    AppSettings settings(secrets, home.filePath(QStringLiteral("Scrivlo.conf")));
    AppState state(home.filePath(QStringLiteral("Scrivlo.conf")));
    AuthService auth(state, secrets);
    Firestore database(auth);
    PromptStore prompts(auth, database);
    UsageService usage;
    FakeWindows windows;
    FakeInput input;
    FakeModifiers modifiers;
    FakeClipboard clipboard;
    FakeAccessibility accessibility;
    FakeScreens screens;
    FakePrimary primary;
    TextBridge bridge({windows, input, modifiers, clipboard, accessibility, screens, primary}, settings);
    NoRunner runner;
    NoPresenter presenter;
    NoEvents events;
    AppModel model({settings, auth, prompts, runner, bridge, events, presenter});

    // A signed-in account whose 500 prompts are in the cache, as at a start with a big list.
    secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    state.setAuthUser(AuthUser{"bench", "bench@example.org", "Bench"}.toJson());
    bool restored = false;
    QCoro::connect(auth.restore(), &app, [&] { restored = true; });
    (void)QTest::qWaitFor([&] { return restored; }, 5000);
    QJsonArray cached;
    for (int i = 0; i < kPrompts; ++i)
        cached.append(made(i).toJson());
    QFile cache(PromptStore::cachePath(QStringLiteral("bench")));
    QDir().mkpath(QFileInfo(cache).absolutePath());
    if (!cache.open(QIODevice::WriteOnly))
        return 1;
    cache.write(QJsonDocument(cached).toJson());
    cache.close();
    const double before = residentMegabytes();

    PromptListModel list(prompts, model);
    SidebarViewModel sidebar({model, prompts, list, settings, usage, events, [](const std::optional<Prompt> &) {},
                              [](SidebarViewModel::SettingsTab) {}, [] {}, [] {}, [] {}, [] {}});
    SidebarViewModel::setQmlInstance(&sidebar);
    prompts.loadCache();
    if (prompts.prompts().size() != kPrompts)
        return 1;

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); // as the agent draws
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/sidebar/PromptList.qml")));
    if (!view.rootObject())
        return 1;
    view.resize(340, 760);
    QElapsedTimer opening;
    opening.start();
    view.show();
    (void)QTest::qWaitFor([&] { return view.isExposed(); }, 5000);
    const double shownMs = double(opening.nsecsElapsed()) / 1e6;
    QTest::qWait(300);

    // One character typed into an empty search, the way a search begins; each letter a few times.
    QList<double> frames;
    QList<double> filters;
    const QString letters = QStringLiteral("aeiostrnmx");
    for (int round = 0; round < 5; ++round) {
        for (const QChar letter : letters) {
            toNextFrame(view, [&] { model.setSearch(QString()); });
            frames.append(toNextFrame(view, [&] {
                QElapsedTimer filter;
                filter.start();
                model.setSearch(QString(letter));
                filters.append(double(filter.nsecsElapsed()) / 1e6);
            }));
        }
    }
    toNextFrame(view, [&] { model.setSearch(QString()); });
    auto *listView = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("promptList"));
    const double scrollMs = toNextFrame(view, [&] { QMetaObject::invokeMethod(listView, "positionViewAtEnd"); });
    QTest::qWait(200);
    const double shown = residentMegabytes();
    view.hide();
    QTest::qWait(500);
    malloc_trim(0);
    const double atRest = residentMegabytes();

    const double worst = *std::max_element(frames.begin(), frames.end());
    std::printf("sidebar list, %d prompts: shown in %.1f ms; one typed character to the next frame: median %.2f ms, "
                "worst %.2f ms (goal under %.0f ms, one frame: %s); the search alone: median %.3f ms; scrolled to "
                "the end in %.2f ms\n",
                kPrompts, shownMs, median(frames), worst, kFrameGoalMs, worst < kFrameGoalMs ? "met" : "missed",
                median(filters), scrollMs);
    std::printf("memory: %.1f MiB before the list, %.1f MiB with it shown, %.1f MiB at rest after it was hidden\n",
                before, shown, atRest);
    return 0;
}
