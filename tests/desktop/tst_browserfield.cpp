#include "agentprocess.h"
#include "firefoxprofile.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace TestDesktop;
using namespace std::chrono_literals;

namespace {

// A rich-text field as web mail has it: a link inside the line, a block below. The page tells the test what
// the field holds and what is selected in it, and where the words to select are on the screen.
const QByteArray kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Reply</title>
<style>body { margin: 40px } #field { font: 32px/1.5 monospace; width: 1200px; padding: 8px; border: 1px solid }</style>
</head><body>
<div id="field" contenteditable="true">Please read <a href="#draft">the draft</a> and reply soon.<div>Thanks, Ada</div></div>
<script>
const field = document.getElementById('field');
function box(node, from) {
    const range = document.createRange();
    range.setStart(node, from);
    range.setEnd(node, from + 1);
    const r = range.getBoundingClientRect();
    const scale = window.devicePixelRatio;
    return { x: Math.round((mozInnerScreenX + r.left) * scale), y: Math.round((mozInnerScreenY + r.top) * scale),
             width: Math.round(r.width * scale), height: Math.round(r.height * scale) };
}
function report(kind) {
    const state = { kind, text: field.innerText, selection: String(getSelection()) };
    if (kind === 'ready') {
        const first = field.firstChild, last = field.childNodes[2];
        state.from = box(first, first.data.indexOf('read'));
        state.to = box(last, last.data.indexOf('reply') + 4);
    }
    fetch('/state', { method: 'POST', body: JSON.stringify(state) });
}
document.addEventListener('selectionchange', () => report('selection'));
field.addEventListener('input', () => report('input'));
window.addEventListener('load', () => { field.focus(); report('ready'); });
</script></body></html>
)";

bool xdotool(const QStringList &args)
{
    return QProcess::execute("xdotool", args) == 0;
}

QPoint pointOf(const QJsonObject &box, bool rightEdge)
{
    // One pixel inside the character's outer edge: the caret goes to that side of it.
    const int x = box["x"].toInt() + (rightEdge ? box["width"].toInt() - 2 : 1);
    return {x, box["y"].toInt() + box["height"].toInt() / 2};
}

// A drag with the left button, with the pauses of a hand.
bool drag(QPoint from, QPoint to)
{
    if (!xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}))
        return false;
    QTest::qWait(100);
    if (!xdotool({"mousedown", "1"}))
        return false;
    for (int i = 1; i <= 3; ++i) {
        QTest::qWait(100);
        const QPoint at = from + (to - from) * i / 3;
        if (!xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}))
            return false;
    }
    QTest::qWait(100);
    return xdotool({"mouseup", "1"});
}

} // namespace

// The text bridge in a browser's rich-text field: Firefox ESR shows a page of this test's loopback server,
// with accessibility on. The field's accessible text holds U+FFFC for its link and block, so the agent reads
// the selection with the copy chord; the model must get the user's words, the answer must take the place of
// the selection alone, and the user's clipboard must come back.
class TestBrowserField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void richTextSelectionIsReadByCopyAndReplaced();

private:
    // The page's last report, and its first (when it had loaded).
    [[nodiscard]] QJsonObject pageState() const;
    [[nodiscard]] QJsonObject readyState() const;

    LoopbackServer m_model;
    LoopbackServer m_web; // the page, and the proxy for anything Firefox would send elsewhere
    std::unique_ptr<AgentProcess> m_agent;
    std::unique_ptr<QTemporaryDir> m_profile;
    LinuxPlatform m_platform;
    QProcess m_firefox;
};

void TestBrowserField::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    if (QStandardPaths::findExecutable("firefox-esr").isEmpty())
        QSKIP("firefox-esr is not installed (scripts/setup test installs it)");
    m_model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished"));
    m_web.on("GET", "/field.html", ScriptedReply::text(200, kPage, "text/html; charset=utf-8"));
    m_web.on("POST", "/state", ScriptedReply::text(204, {}));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QVERIFY(AgentProcess::hideFirstLaunchSidebar());

    // A throwaway profile in the session's home; anything Firefox would send off loopback goes to the page's
    // server, as to a proxy, and is recorded there.
    m_profile = std::make_unique<QTemporaryDir>(QDir::home().filePath("firefox-XXXXXX"));
    QVERIFY(FirefoxProfile::write(m_profile->path(), m_web.port()));
    m_firefox.setProcessEnvironment(FirefoxProfile::environment());
    m_firefox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_firefox.setStandardOutputFile(QProcess::nullDevice());
    m_firefox.start("firefox-esr", FirefoxProfile::arguments(m_profile->path(), m_web.url("/field.html").toString()));
    // A cold start on a busy machine takes a while: wait for the page, then for its window to be active.
    QTRY_VERIFY_WITH_TIMEOUT(!readyState().isEmpty(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(m_platform.windows().activeWindow()
                                 && m_platform.windows().activeWindow()->pid == m_firefox.processId(),
                             30000);
}

void TestBrowserField::cleanupTestCase()
{
    if (m_firefox.state() != QProcess::NotRunning) {
        m_firefox.terminate();
        if (!m_firefox.waitForFinished(15000))
            m_firefox.kill();
        m_firefox.waitForFinished();
    }
    m_agent.reset();
}

QJsonObject TestBrowserField::pageState() const
{
    const QList<RecordedRequest> states = m_web.requests("/state");
    return states.isEmpty() ? QJsonObject() : states.last().json().toObject();
}

QJsonObject TestBrowserField::readyState() const
{
    for (const RecordedRequest &request : m_web.requests("/state"))
        if (request.json()["kind"].toString() == u"ready")
            return request.json().toObject();
    return {};
}

void TestBrowserField::richTextSelectionIsReadByCopyAndReplaced()
{
    const QJsonObject ready = readyState();
    QVERIFY(!ready.isEmpty());
    const QString before = ready["text"].toString();
    const QString words = QStringLiteral("read the draft and reply");
    QVERIFY2(before.startsWith(QStringLiteral("Please %1 soon.").arg(words)), qPrintable(before));

    // The user drags across the link; again if the page had not settled under the mouse yet.
    const QPoint from = pointOf(ready["from"].toObject(), false);
    const QPoint to = pointOf(ready["to"].toObject(), true);
    for (int attempt = 0; attempt < 5 && pageState()["selection"].toString() != words; ++attempt) {
        QVERIFY(drag(from, to));
        (void)QTest::qWaitFor([&] { return pageState()["selection"].toString() == words; }, 2000);
    }
    QCOMPARE(pageState()["selection"].toString(), words);

    // What accessibility offers for it holds U+FFFC in place of the link: the case at hand.
    std::optional<FocusedText> focused;
    QTRY_VERIFY_WITH_TIMEOUT((focused = runTask(m_platform.accessibility().focused(m_firefox.processId(), 2000ms)))
                                 && focused->embedsObjects,
                             20000);

    ClipboardAccess &clipboard = m_platform.clipboard();
    const ClipboardSnapshot users{{{"image/png", QByteArray("\x89PNG\r\n\x1a\n-user-", 14)}, {"text/plain", "mine"}}};
    runTask(clipboard.restore(users));
    QTRY_COMPARE(clipboard.text(), QStringLiteral("mine"));

    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 1, 15000);
    QString sent;
    for (const QJsonValue &message : m_model.requests("/v1/chat/completions").first().json()["messages"].toArray())
        sent += message["content"].toString() + u'\n';
    QVERIFY2(sent.contains(words), qPrintable(sent));
    QVERIFY2(!sent.contains(QChar(0xFFFC)), qPrintable(sent));

    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 15000);
    QCOMPARE(AgentProcess::status()["outcome"].toObject()["replaced"].toBool(), true);
    QString expected = before;
    expected.replace(expected.indexOf(words), words.size(), QStringLiteral("Polished"));
    // Firefox's editor turns the space beside an insertion into a no-break space, which shows the same.
    const auto fieldText = [this] { return pageState()["text"].toString().replace(QChar(0xA0), u' '); };
    QTRY_COMPARE_WITH_TIMEOUT(fieldText(), expected, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard.text(), QStringLiteral("mine"), 3000); // put back after the paste
    QCOMPARE(clipboard.snapshot().formats.first(), users.formats.first());

    // Nothing went past loopback: the proxy saw no request.
    for (const RecordedRequest &request : m_web.requests())
        QVERIFY2(request.method != "CONNECT" && !request.target.startsWith("http"), request.target.constData());
}

QTEST_MAIN(TestBrowserField)
#include "tst_browserfield.moc"
