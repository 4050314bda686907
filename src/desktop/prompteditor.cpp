#include "desktop/prompteditor.h"

#include "cloud/promptstore.h"
#include "core/apperror.h"
#include "core/defaultprompts.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "desktop/symbols.h"

namespace {

const QString kDefaultIcon = QStringLiteral("sparkles");

// The event's "prompt": the default it came from, or "custom".
QVariantMap about(const Prompt &prompt)
{
    return {{QStringLiteral("prompt"), prompt.templateKey.value_or(QStringLiteral("custom"))}};
}

} // namespace

PromptEditor::PromptEditor(PromptStore &store, EventLog &events, std::optional<Prompt> original, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_events(events)
    , m_original(std::move(original))
    , m_iconChoices(new SymbolListModel(icons(), this))
{
    if (m_original) {
        m_draft = *m_original;
    } else {
        m_draft.id = Prompt::newId();
        m_draft.icon = kDefaultIcon;
    }
    m_canSave = canSave();
}

QString PromptEditor::heading() const
{
    return isNew() ? QStringLiteral("New prompt") : QStringLiteral("Edit prompt");
}

QString PromptEditor::saveLabel() const
{
    return isNew() ? QStringLiteral("Create prompt") : QStringLiteral("Save");
}

QString PromptEditor::iconName() const
{
    return Symbols::label(m_draft.icon);
}

QStringList PromptEditor::icons()
{
    return DefaultPrompts::icons();
}

void PromptEditor::draftEdited()
{
    Q_EMIT draftChanged();
    if (const bool can = canSave(); can != m_canSave) {
        m_canSave = can;
        Q_EMIT canSaveChanged();
    }
}

void PromptEditor::setTitle(const QString &title)
{
    if (title == m_draft.title)
        return;
    m_draft.title = title;
    draftEdited();
}

void PromptEditor::setInstruction(const QString &instruction)
{
    if (instruction == m_draft.instruction)
        return;
    m_draft.instruction = instruction;
    draftEdited();
}

void PromptEditor::setIcon(const QString &icon)
{
    if (!icons().contains(icon))
        return;
    setShowIcons(false);
    if (icon == m_draft.icon)
        return;
    m_draft.icon = icon;
    draftEdited();
}

bool PromptEditor::canSave() const
{
    // QString::trimmed() removes white space and line breaks alike.
    return !m_draft.title.trimmed().isEmpty() && !m_draft.instruction.trimmed().isEmpty() && !m_busy;
}

void PromptEditor::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    draftEdited();
}

void PromptEditor::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void PromptEditor::setShowIcons(bool show)
{
    if (show == m_showIcons)
        return;
    m_showIcons = show;
    Q_EMIT showIconsChanged();
}

void PromptEditor::setConfirmDelete(bool confirm)
{
    confirm = confirm && !isNew();
    if (confirm == m_confirmDelete)
        return;
    m_confirmDelete = confirm;
    Q_EMIT confirmDeleteChanged();
}

QString PromptEditor::deleteTitle() const
{
    return QStringLiteral("Delete “") + m_draft.title + QStringLiteral("”?");
}

void PromptEditor::save()
{
    if (!canSave())
        return;
    Log::detach(saveNow(), "Saving a prompt", lcDesktop());
}

QCoro::Task<> PromptEditor::saveNow()
{
    if (!canSave())
        co_return;
    setError({});
    setBusy(true);
    Prompt saved = m_draft;
    saved.title = saved.title.trimmed();
    saved.instruction = saved.instruction.trimmed();
    const bool created = isNew();
    EventLog &events = m_events;
    // The window may be closed while the server answers: the editor is gone then, the save goes on.
    const QPointer<PromptEditor> self(this);
    try {
        co_await m_store.save(saved);
    } catch (const std::exception &error) {
        if (self) {
            setError(describeError(error));
            setBusy(false);
        }
        co_return;
    }
    events.log(created ? QStringLiteral("prompt_created") : QStringLiteral("prompt_edited"), about(saved));
    if (self) {
        Q_EMIT closeRequested();
        setBusy(false);
    }
}

void PromptEditor::deleteOriginal()
{
    setConfirmDelete(false);
    if (m_original)
        Log::detach(deleteNow(), "Deleting a prompt", lcDesktop());
}

QCoro::Task<> PromptEditor::deleteNow()
{
    if (!m_original)
        co_return;
    const Prompt removed = *m_original;
    EventLog &events = m_events;
    const QPointer<PromptEditor> self(this);
    try {
        co_await m_store.remove(removed);
    } catch (const std::exception &error) {
        if (self)
            setError(describeError(error));
        co_return;
    }
    events.log(QStringLiteral("prompt_deleted"), about(removed));
    if (self)
        Q_EMIT closeRequested();
}

void PromptEditor::cancel()
{
    Q_EMIT closeRequested();
}
