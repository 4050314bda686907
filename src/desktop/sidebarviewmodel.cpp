#include "desktop/sidebarviewmodel.h"

#include "cloud/promptstore.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "core/usageservice.h"
#include "desktop/appmodel.h"
#include "desktop/promptlistmodel.h"

#include <algorithm>

SidebarViewModel::SidebarViewModel(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    m_filter.setSourceModel(&m_parts.list);
    m_filter.setSearch(m_parts.model.search());
    connect(&m_parts.model, &AppModel::searchChanged, this, &SidebarViewModel::searchChanged);
    // Whatever changes the searched rows may change the state, the no-match line and the selected row.
    const auto rowsChanged = [this] {
        Q_EMIT listChanged();
        Q_EMIT selectionChanged();
        Q_EMIT menuChanged();
    };
    connect(&m_filter, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(&m_filter, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(&m_filter, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(&m_filter, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(&m_filter, &QAbstractItemModel::rowsMoved, this, rowsChanged);
    connect(&m_parts.store, &PromptStore::isLoadingChanged, this, &SidebarViewModel::listChanged);
    connect(&m_parts.store, &PromptStore::errorMessageChanged, this, &SidebarViewModel::listChanged);
    connect(&m_parts.settings, &AppSettings::welcomeSeenChanged, this, &SidebarViewModel::welcomeChanged);
    connect(&m_parts.settings, &AppSettings::providerChanged, this, &SidebarViewModel::footerChanged);
    connect(&m_parts.usage, &UsageService::changed, this, &SidebarViewModel::footerChanged);
    connect(&m_parts.model, &AppModel::accessibilityOkChanged, this, &SidebarViewModel::bannerChanged);
}

SidebarViewModel::ListState SidebarViewModel::listState() const
{
    if (!m_parts.store.prompts().isEmpty())
        return ListState::Prompts;
    return m_parts.store.isLoading() ? ListState::Loading : ListState::Empty;
}

QString SidebarViewModel::noMatchText() const
{
    if (m_parts.store.prompts().isEmpty() || m_filter.rowCount() > 0)
        return {};
    return QStringLiteral("No prompts match “") + m_parts.model.search() + QStringLiteral("”");
}

QString SidebarViewModel::emptyDetail() const
{
    const QString error = m_parts.store.errorMessage();
    return error.isEmpty() ? QStringLiteral("Create your first reusable prompt.") : error;
}

QString SidebarViewModel::staleNote() const
{
    const QString error = m_parts.store.errorMessage();
    if (m_parts.store.prompts().isEmpty() || error.isEmpty())
        return {};
    return QStringLiteral("Couldn't update your prompts, so this list may be out of date. ") + error;
}

bool SidebarViewModel::offersRetry() const
{
    return !m_parts.store.errorMessage().isEmpty();
}

bool SidebarViewModel::searching() const
{
    return !m_parts.model.search().isEmpty();
}

int SidebarViewModel::selectedRow() const
{
    if (m_selectedId.isEmpty())
        return -1;
    const int row = m_parts.list.rowOf(m_selectedId);
    return row < 0 ? -1 : m_filter.mapFromSource(m_parts.list.index(row)).row();
}

QString SidebarViewModel::idAt(int row) const
{
    return m_filter.index(row, 0).data(PromptListModel::PromptIdRole).toString();
}

std::optional<Prompt> SidebarViewModel::find(const QString &promptId) const
{
    return m_parts.list.prompt(promptId);
}

QString SidebarViewModel::deleteTitle() const
{
    return m_pendingDelete ? QStringLiteral("Delete “") + m_pendingDelete->title + QStringLiteral("”?") : QString();
}

bool SidebarViewModel::welcomeShown() const
{
    return !m_parts.settings.welcomeSeen();
}

bool SidebarViewModel::bannerShown() const
{
    return !m_parts.model.accessibilityOk();
}

QString SidebarViewModel::footerSource() const
{
    return Providers::title(m_parts.settings.provider());
}

QString SidebarViewModel::footerStatus() const
{
    if (m_parts.settings.provider() != Provider::Scrivlo)
        return QStringLiteral("Your API key");
    if (!m_parts.usage.todayKnown())
        return QStringLiteral("Runs left today unknown");
    const qint64 left = std::max<qint64>(0, UsageService::dailyAllowance - m_parts.usage.usedToday());
    return QStringLiteral("%1 of %2 left today").arg(left).arg(UsageService::dailyAllowance);
}

void SidebarViewModel::run(const QString &promptId)
{
    const std::optional<QString> &running = m_parts.model.runningId();
    if (running && *running != promptId)
        return; // a dimmed row: another prompt runs
    if (!find(promptId))
        return;
    if (m_parts.endTyping)
        m_parts.endTyping(); // the keyboard back to the application whose selection is read
    m_parts.model.runFromSidebar(promptId);
}

void SidebarViewModel::openMenu(const QString &promptId)
{
    m_menuId = promptId;
    Q_EMIT menuChanged();
}

bool SidebarViewModel::menuCanMoveUp() const
{
    return !searching() && m_parts.list.rowOf(m_menuId) >= 1;
}

bool SidebarViewModel::menuCanMoveDown() const
{
    const int row = m_parts.list.rowOf(m_menuId);
    return !searching() && row >= 0 && row < m_parts.list.rowCount() - 1;
}

void SidebarViewModel::edit(const QString &promptId)
{
    if (const auto prompt = find(promptId))
        m_parts.openEditor(*prompt);
}

void SidebarViewModel::duplicate(const QString &promptId)
{
    Log::detach(duplicateNow(promptId), "Duplicating a prompt", lcDesktop());
}

QCoro::Task<> SidebarViewModel::duplicateNow(QString promptId)
{
    std::optional<Prompt> copy = find(promptId);
    if (!copy)
        co_return;
    copy->id = Prompt::newId();
    copy->title += QStringLiteral(" copy");
    copy->templateKey.reset();
    try {
        co_await m_parts.store.save(*copy); // a new id: it goes to the end
    } catch (const std::exception &error) {
        Log::swallowed(error, "A failed duplicate is not shown", lcDesktop());
    }
}

void SidebarViewModel::move(const QString &promptId, int step)
{
    if (searching())
        return; // only the whole list is reordered
    if (const auto prompt = find(promptId))
        m_parts.store.move(*prompt, step);
}

void SidebarViewModel::requestDelete(const QString &promptId)
{
    if (const auto prompt = find(promptId)) {
        m_pendingDelete = prompt;
        Q_EMIT deleteChanged();
    }
}

void SidebarViewModel::cancelDelete()
{
    if (m_pendingDelete) {
        m_pendingDelete.reset();
        Q_EMIT deleteChanged();
    }
}

void SidebarViewModel::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    const Prompt prompt = *std::exchange(m_pendingDelete, std::nullopt);
    Q_EMIT deleteChanged();
    Log::detach(deleteNow(prompt), "Deleting a prompt", lcDesktop());
}

QCoro::Task<> SidebarViewModel::deleteNow(Prompt prompt)
{
    try {
        co_await m_parts.store.remove(prompt);
        m_parts.events.log(QStringLiteral("prompt_deleted"),
                           {{QStringLiteral("prompt"), prompt.templateKey.value_or(QStringLiteral("custom"))}});
    } catch (const std::exception &error) {
        m_parts.model.setNotice(Notice::error(describeError(error)));
    }
}

void SidebarViewModel::searchChanged()
{
    m_filter.setSearch(m_parts.model.search());
    // Typing picks the first match, so that Enter runs it; a cleared search leaves no row picked, so that
    // the keyboard's highlight never stays beside the pointer's.
    m_selectedId = m_parts.model.search().trimmed().isEmpty() ? QString() : idAt(0);
    Q_EMIT listChanged();
    Q_EMIT selectionChanged();
    Q_EMIT menuChanged();
}

void SidebarViewModel::select(int row)
{
    const QString id = row >= 0 && row < m_filter.rowCount() ? idAt(row) : QString();
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    Q_EMIT selectionChanged();
}

void SidebarViewModel::moveSelection(int step)
{
    const int rows = m_filter.rowCount();
    if (rows == 0)
        return;
    const int current = selectedRow();
    const int next = current < 0 ? (step > 0 ? 0 : rows - 1) : std::clamp(current + step, 0, rows - 1);
    select(next);
}

void SidebarViewModel::runSelected()
{
    const int row = selectedRow();
    if (row >= 0)
        run(m_selectedId);
}

void SidebarViewModel::escape()
{
    if (!m_parts.model.search().isEmpty())
        clearSearch();
    else
        hide();
}

void SidebarViewModel::clearSearch()
{
    m_parts.model.setSearch(QString());
}

void SidebarViewModel::newPrompt()
{
    m_parts.openEditor(std::nullopt);
}

void SidebarViewModel::openSettings()
{
    m_parts.openSettings(SettingsTab::General);
}

void SidebarViewModel::openAiSettings()
{
    m_parts.openSettings(SettingsTab::AI);
}

void SidebarViewModel::showTour()
{
    m_parts.showTour();
}

void SidebarViewModel::hide()
{
    m_parts.hideSidebar();
}

void SidebarViewModel::retry()
{
    Log::detach(m_parts.store.sync(), "Prompt sync", lcDesktop());
}

void SidebarViewModel::dismissWelcome()
{
    m_parts.settings.setWelcomeSeen(true);
    m_parts.events.log(QStringLiteral("onboarding_done"));
}

void SidebarViewModel::allowAccess()
{
    m_parts.requestTrust();
}
