#include "desktop/tourcontent.h"

#include "cloud/promptstore.h"
#include "core/config.h"
#include "desktop/installedapps.h"

#include <array>

namespace {

struct Row
{
    const char *symbol;
    const char *title;
};
constexpr auto kDemoRows = std::to_array<Row>({{"sparkles", "Polish"},
                                               {"checkmark.circle", "Fix grammar"},
                                               {"scissors", "Make shorter"},
                                               {"briefcase", "Make professional"},
                                               {"arrowshape.turn.up.left", "Quick reply"}});

// An example before the installed apps are known: the apps that may stand in the mock window, the first
// installed one winning, else the first named without an icon.
struct Example
{
    QStringList apps;
    const char *before;
    const char *after;
    const char *prompt;
};

const QStringList kMail{QStringLiteral("Thunderbird"), QStringLiteral("Evolution"), QStringLiteral("KMail")};

const Example kHowItWorks{kMail, "hey can u send me the report tmrw? i forgot to atach it",
                          "Hi! Could you send me the report tomorrow? I forgot to attach it.", "Fix grammar"};

const std::array<Example, 4> kEverywhere{{
    {kMail, "cant make it friday, can we do next week sometime",
     "Unfortunately I can't make it on Friday. Could we find a time next week instead?", "Make professional"},
    {{QStringLiteral("Slack"), QStringLiteral("Element"), QStringLiteral("Discord")},
     "Can you review the Q3 deck before tomorrow's client call?",
     "Sure! I'll go through it this afternoon and send notes before the call.",
     "Quick reply"},
    {{QStringLiteral("Text Editor"), QStringLiteral("Kate"), QStringLiteral("gedit")},
     "So basically the main idea of the meeting today was that we should probably try to launch earlier than "
     "planned",
     "Key takeaway: launch earlier than planned.",
     "Make shorter"},
    {{QStringLiteral("Telegram"), QStringLiteral("Signal"), QStringLiteral("WhatsApp")},
     "sorry was in a meeting, whats up",
     "Sorry, I was in a meeting. What's up?",
     "Fix grammar"},
}};

DemoExample resolve(const Example &example, const InstalledApps &installed)
{
    DemoExample out;
    out.app = example.apps.first();
    for (const QString &name : example.apps) {
        const auto candidate = InstalledApps::candidate(name);
        if (const auto app = candidate ? installed.find(*candidate) : std::nullopt) {
            out.app = app->name;
            out.iconSource = InstalledApps::iconSource(app->icon);
            break;
        }
    }
    out.before = QString::fromUtf8(example.before);
    out.after = QString::fromUtf8(example.after);
    out.prompt = QString::fromUtf8(example.prompt);
    out.targetRow = TourContent::targetRow(out.prompt);
    out.accessibleName = QStringLiteral("Animation: text is selected in ") + out.app + QStringLiteral(", the ")
        + out.prompt + QStringLiteral(" prompt is clicked, and the text is replaced.");
    return out;
}

} // namespace

TourContent::TourContent(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    connect(&m_parts.auth, &AuthService::userChanged, this, &TourContent::userChanged);
    connect(&m_parts.prompts, &PromptStore::promptsChanged, this, &TourContent::hotkeyRowsChanged);
    // The examples without installed apps until the first refresh(): the folders are read only when a tour opens.
    resolveExamples(InstalledApps(DesktopEntries({})));
}

QString TourContent::welcomeTitle() const
{
    return QStringLiteral("Hi ") + firstName(m_parts.auth.user())
        + QStringLiteral(", your best AI prompts are now one click away.");
}

QString TourContent::firstName(const std::optional<AuthUser> &user)
{
    const QStringList words = user ? user->name.trimmed().split(u' ', Qt::SkipEmptyParts) : QStringList();
    return words.isEmpty() ? QStringLiteral("there") : words.first();
}

QList<DemoExample> TourContent::examples(Demo demo) const
{
    return demo == Demo::HowItWorks ? m_howItWorks : m_everywhere;
}

DemoExample TourContent::example(Demo demo, int index) const
{
    const QList<DemoExample> &list = demo == Demo::HowItWorks ? m_howItWorks : m_everywhere;
    if (list.isEmpty())
        return {};
    const qsizetype count = list.size();
    return list.at(((index % count) + count) % count);
}

QVariantList TourContent::demoRows()
{
    QVariantList rows;
    for (const Row &row : kDemoRows)
        rows.append(QVariant::fromValue(
            TourLine{QString::fromUtf8(row.title), QString::fromUtf8(row.symbol), QString(), QString()}));
    return rows;
}

int TourContent::targetRow(const QString &prompt)
{
    for (qsizetype i = 0; i < qsizetype(kDemoRows.size()); ++i) {
        if (prompt == QLatin1String(kDemoRows[i].title))
            return int(i);
    }
    return 1;
}

QVariantList TourContent::hotkeyRows() const
{
    QVariantList rows;
    const QList<Prompt> &prompts = m_parts.prompts.prompts();
    for (qsizetype i = 0; i < std::min<qsizetype>(3, prompts.size()); ++i)
        rows.append(QVariant::fromValue(
            TourLine{prompts[i].title, QString(), QString(), QStringLiteral("Ctrl+Alt+%1").arg(i + 1)}));
    return rows;
}

QString TourContent::permissionTitle(bool granted) const
{
    return granted ? QStringLiteral("You're all set up.") : QStringLiteral("One permission so it works in every app.");
}

QString TourContent::permissionSubtitle(bool granted) const
{
    return granted ? QStringLiteral("Scrivlo already has Accessibility access, so it can read your selection and "
                                    "paste the result back.")
                   : QStringLiteral("Your desktop's accessibility support lets Scrivlo read the text you select. "
                                    "To paste the result back it also needs an X11 session, or on Wayland your "
                                    "desktop's permission to type.");
}

QString TourContent::phoneText()
{
    const QUrl page = Config::iphoneSetupUrl();
    const QString address = page.host() + page.path();
    return QStringLiteral("Open ") + address
        + QStringLiteral(" on your phone, or scan the code in Settings \u2192 Phone.");
}

QString TourContent::helpText()
{
    return QStringLiteral("Settings \u2192 Help & support, or email ") + Config::supportEmail() + u'.';
}

void TourContent::refresh()
{
    const DesktopEntries entries(m_parts.dataFolders);
    const InstalledApps installed(entries);
    QVariantList apps;
    for (const InstalledApps::App &app : installed.list(10))
        apps.append(QVariant::fromValue(TourLine{app.name, QString(), InstalledApps::iconSource(app.icon), QString()}));
    resolveExamples(installed);
    m_apps = apps;
    Q_EMIT appsChanged();
}

void TourContent::resolveExamples(const InstalledApps &installed)
{
    m_howItWorks = {resolve(kHowItWorks, installed)};
    m_everywhere.clear();
    for (const Example &example : kEverywhere)
        m_everywhere.append(resolve(example, installed));
}

void TourContent::requestTrust()
{
    if (m_parts.requestTrust)
        m_parts.requestTrust();
}
