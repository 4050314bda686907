#include "desktop/cardscontroller.h"

#include "core/log.h"
#include "core/textformat.h"
#include "desktop/appmodel.h"
#include "platform/clipboardaccess.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStyleHints>

CardsController::CardsController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, &CardsController::copiedChanged);
    connect(&m_parts.model, &AppModel::noticeChanged, this, &CardsController::noticeChanged);
    connect(&m_parts.model, &AppModel::outcomeChanged, this, [this] {
        // A new result starts with "Copy" again.
        if (m_copiedTimer.isActive()) {
            m_copiedTimer.stop();
            Q_EMIT copiedChanged();
        }
        Q_EMIT resultChanged();
    });
    connect(&m_parts.model, &AppModel::scratchOpenChanged, this, &CardsController::scratchChanged);
    connect(&m_parts.model, &AppModel::scratchTextChanged, this, &CardsController::scratchChanged);
    connect(&m_parts.model, &AppModel::scratchTextChanged, this, &CardsController::steadyCaretForLongText);
}

void CardsController::steadyCaretForLongText()
{
    // Each blink of the caret lays out again the paragraph it stands in: in a pasted megabyte without line
    // breaks that kept an idle agent busy. A caret that does not blink costs nothing while the text is long.
    QStyleHints *hints = QGuiApplication::styleHints();
    if (!hints)
        return;
    const bool steady = m_parts.model.scratchText().size() > kSteadyCaretLength;
    if (steady == m_blinkBefore.has_value())
        return;
    if (steady) {
        m_blinkBefore = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else {
        hints->setCursorFlashTime(*std::exchange(m_blinkBefore, std::nullopt));
    }
}

bool CardsController::noticeShown() const
{
    return noticeKind() != NoticeKind::Kind::None;
}

NoticeKind::Kind CardsController::noticeKind() const
{
    return m_parts.model.notice().kind;
}

QString CardsController::noticeText() const
{
    return m_parts.model.notice().text;
}

QString CardsController::noticeSymbol() const
{
    switch (noticeKind()) {
    case NoticeKind::Kind::Info:
        return QStringLiteral("info.circle");
    case NoticeKind::Kind::Error:
        return QStringLiteral("exclamationmark.triangle.fill");
    case NoticeKind::Kind::Limit:
        return QStringLiteral("hourglass");
    case NoticeKind::Kind::None:
        break;
    }
    return {};
}

bool CardsController::noticeOffersOwnKey() const
{
    return noticeKind() == NoticeKind::Kind::Limit;
}

void CardsController::closeNotice()
{
    m_parts.model.setNotice({});
}

void CardsController::addOwnKey()
{
    if (m_parts.openAiSettings)
        m_parts.openAiSettings();
}

bool CardsController::resultShown() const
{
    return m_parts.model.hasOutcome();
}

QString CardsController::resultTitle() const
{
    const auto &outcome = m_parts.model.outcome();
    if (!outcome)
        return {};
    if (outcome->replaced) {
        const QString app = outcome->appName.value_or(QString());
        return QStringLiteral("Replaced in ") + (app.isEmpty() ? QStringLiteral("your app") : app);
    }
    if (outcome->pasteFailed)
        return outcome->problem();
    return outcome->promptTitle;
}

QString CardsController::resultSymbol() const
{
    const auto &outcome = m_parts.model.outcome();
    if (outcome && outcome->pasteFailed)
        return QStringLiteral("exclamationmark.circle");
    return outcome && outcome->replaced ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("text.alignleft");
}

QString CardsController::resultText() const
{
    const auto &outcome = m_parts.model.outcome();
    return outcome ? TextFormat::display(outcome->output) : QString();
}

bool CardsController::offersReplace() const
{
    const auto &outcome = m_parts.model.outcome();
    return outcome && outcome->fromSelection && !outcome->replaced;
}

bool CardsController::offersUndo() const
{
    const auto &outcome = m_parts.model.outcome();
    return outcome && outcome->fromSelection && outcome->replaced;
}

bool CardsController::offersUseAsInput() const
{
    const auto &outcome = m_parts.model.outcome();
    return outcome && !outcome->fromSelection;
}

QString CardsController::savedText() const
{
    const auto &outcome = m_parts.model.outcome();
    if (!outcome || outcome->secondsSaved < 1)
        return {};
    return QStringLiteral("~") + outcome->timeSaved() + QStringLiteral(" saved");
}

QString CardsController::copyLabel() const
{
    return copied() ? QStringLiteral("Copied") : QStringLiteral("Copy");
}

QString CardsController::copySymbol() const
{
    return copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void CardsController::copy()
{
    const auto &outcome = m_parts.model.outcome();
    if (!outcome)
        return;
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    Log::detach(m_parts.clipboard.restore(ClipboardSnapshot{TextFormat::clipboardFormats(outcome->output, family)}),
                "Copying the result", lcDesktop());
    if (!m_copiedTimer.isActive()) { // quick clicks keep the first one's 1.4 s
        m_copiedTimer.start();
        Q_EMIT copiedChanged();
    }
}

void CardsController::replace()
{
    Log::detach(m_parts.model.replaceWithOutcome(), "Replacing with the result", lcDesktop());
}

void CardsController::undo()
{
    Log::detach(m_parts.model.undoOutcome(), "Undoing the replacement", lcDesktop());
}

void CardsController::useAsInput()
{
    m_parts.model.useOutcomeAsInput();
}

void CardsController::closeResult()
{
    m_parts.model.clearOutcome();
}

bool CardsController::scratchPlaceholderShown() const
{
    return m_parts.model.scratchText().isEmpty();
}

QString CardsController::scratchSymbol() const
{
    return m_parts.model.scratchOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
}

void CardsController::toggleScratch()
{
    m_parts.model.setScratchOpen(!m_parts.model.scratchOpen());
}
