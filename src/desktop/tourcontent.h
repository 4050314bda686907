#pragma once

#include "cloud/authservice.h"
#include "desktop/qmlinstance.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class InstalledApps;
class PromptStore;

// One example of a demonstration: the text as written and after the prompt ran, in a mock window of an app
// the user may have. `targetRow` is the demo menu row the mock pointer clicks.
struct DemoExample
{
    Q_GADGET
    QML_VALUE_TYPE(demoExample)
    Q_PROPERTY(QString app MEMBER app CONSTANT)
    Q_PROPERTY(QString iconSource MEMBER iconSource CONSTANT)
    Q_PROPERTY(QString before MEMBER before CONSTANT)
    Q_PROPERTY(QString after MEMBER after CONSTANT)
    Q_PROPERTY(QString prompt MEMBER prompt CONSTANT)
    Q_PROPERTY(int targetRow MEMBER targetRow CONSTANT)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName CONSTANT)

public:
    QString app;
    QString iconSource; // empty when the app is not installed: the mock window then shows no icon
    QString before;
    QString after;
    QString prompt;
    int targetRow = 1;
    QString accessibleName; // what a screen reader says for the whole animation
};

// A labelled line of the tour: an installed app's icon and name, a demo menu row's symbol and title, or a
// prompt's keys and title.
struct TourLine
{
    Q_GADGET
    QML_VALUE_TYPE(tourLine)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString iconSource MEMBER iconSource CONSTANT)
    Q_PROPERTY(QString keys MEMBER keys CONSTANT)

public:
    QString title;
    QString symbol;
    QString iconSource;
    QString keys;
};

// What the tour's steps show that is not fixed text: the user's first name, the installed apps, the
// examples of the two demonstrations, the first prompts with their hot keys, the permission's state in
// words, and the deployment's addresses.
class TourContent : public QObject, public QmlInstance<TourContent>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString welcomeTitle READ welcomeTitle NOTIFY userChanged)
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(QVariantList demoRows READ demoRows CONSTANT)
    Q_PROPERTY(QVariantList hotkeyRows READ hotkeyRows NOTIFY hotkeyRowsChanged)
    Q_PROPERTY(QString phoneText READ phoneText CONSTANT)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)

public:
    enum class Demo { HowItWorks, Everywhere };
    Q_ENUM(Demo)

    struct Parts
    {
        AuthService &auth;
        PromptStore &prompts;
        // Where desktop entries are looked for (the XDG data folders).
        QStringList dataFolders;
        // Asks for the accessibility access the text bridge needs.
        std::function<void()> requestTrust;
    };

    explicit TourContent(Parts parts, QObject *parent = nullptr);

    // "Hi Ada, your best AI prompts are now one click away."
    [[nodiscard]] QString welcomeTitle() const;
    // The first word of the user's name, or "there".
    [[nodiscard]] static QString firstName(const std::optional<AuthUser> &user);

    // The installed apps of the welcome strip, at most ten, as read by the last refresh() (none before).
    [[nodiscard]] QVariantList apps() const { return m_apps; }
    [[nodiscard]] QList<DemoExample> examples(Demo demo) const;
    // The example shown after `index` completed cycles.
    [[nodiscard]] Q_INVOKABLE DemoExample example(TourContent::Demo demo, int index) const;
    // The five pictured menu rows; they are not the user's prompts.
    [[nodiscard]] static QVariantList demoRows();
    // The number of the demo menu row titled `prompt`; "Fix grammar"'s when none is.
    [[nodiscard]] static int targetRow(const QString &prompt);
    // The first three prompts with the keys that run them ("Ctrl+Alt+1").
    [[nodiscard]] QVariantList hotkeyRows() const;
    [[nodiscard]] Q_INVOKABLE QString permissionTitle(bool granted) const;
    [[nodiscard]] Q_INVOKABLE QString permissionSubtitle(bool granted) const;
    [[nodiscard]] static QString phoneText();
    [[nodiscard]] static QString helpText();

    // Reads the installed apps again (the tour window calls it when it opens).
    Q_INVOKABLE void refresh();
    // "Allow Accessibility".
    Q_INVOKABLE void requestTrust();

Q_SIGNALS:
    void userChanged();
    void appsChanged();
    void hotkeyRowsChanged();

private:
    void resolveExamples(const InstalledApps &installed);

    Parts m_parts;
    QVariantList m_apps;
    QList<DemoExample> m_howItWorks;
    QList<DemoExample> m_everywhere;
};
