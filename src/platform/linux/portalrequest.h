#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

#include <optional>

// The desktop portal's bus name and object.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// One call to an interface of the desktop portal (org.freedesktop.portal.Desktop) that answers later, with
// a Response signal on a request object: the interactive screenshot and the file chooser.
class PortalRequest : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        uint response = 2; // 0 done, 1 cancelled by the user, 2 ended otherwise
        QVariantMap results;
    };

    // Whether the portal offers `interface` at all (its version property answers).
    [[nodiscard]] static QCoro::Task<bool> offers(QString interface);
    // Calls `method` of `interface` with `arguments`, then the options with a handle token added; nothing when
    // the call itself fails (no portal, no such method).
    [[nodiscard]] static QCoro::Task<std::optional<Answer>> call(QString interface, QString method,
                                                                 QVariantList arguments, QVariantMap options);

Q_SIGNALS:
    void responded();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results);

private:
    Answer m_answer;
};
