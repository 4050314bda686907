#include "desktop/hotkeys.h"

#include "core/log.h"
#include "platform/hotkeygrabber.h"

#include <QKeySequence>

namespace {

constexpr Qt::KeyboardModifiers kModifiers = Qt::ControlModifier | Qt::AltModifier;

} // namespace

HotKeys::HotKeys(HotKeyGrabber &grabber, QObject *parent)
    : QObject(parent)
    , m_grabber(grabber)
{
    connect(&m_grabber, &HotKeyGrabber::pressed, this, [this](int id) {
        // Queued: the key event is finished with before anything runs.
        QMetaObject::invokeMethod(
            this, [this, id] { dispatch(id); }, Qt::QueuedConnection);
    });
}

QString HotKeys::describe(Qt::Key key)
{
    return QKeySequence(QKeyCombination(kModifiers, key)).toString(QKeySequence::PortableText);
}

void HotKeys::registerKey(int id, Qt::Key key, const QString &description, std::function<void()> action)
{
    m_handlers.insert(id, std::move(action));
    if (!m_grabber.grab(id, kModifiers, key, description))
        qCWarning(lcDesktop).noquote() << describe(key) << "is taken by another program; that shortcut will not work.";
}

void HotKeys::registerAll(Actions actions)
{
    registerKey(sidebarId, Qt::Key_Space, QStringLiteral("Show or hide the Scrivlo sidebar"), actions.toggleSidebar);
    for (int digit = 1; digit <= 9; ++digit)
        registerKey(digit, Qt::Key(Qt::Key_0 + digit),
                    QStringLiteral("Run Scrivlo prompt %1 on the selected text").arg(digit),
                    [run = actions.runPrompt, digit] { run(digit - 1); });
}

void HotKeys::dispatch(int id)
{
    if (const auto handler = m_handlers.constFind(id); handler != m_handlers.constEnd() && *handler)
        (*handler)();
}
