#include "phone.h"

#include "api.h"
#include "context.h"
#include "crypto.h"
#include "hosted.h"
#include "identity.h"
#include "router.h"

#include <algorithm>

namespace {

const std::string kInvalidKey = "This key isn't valid. Open the setup page again and tap Connect.";

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string form(const std::string &note)
{
    return note
        + "<p>Sign in with your Scrivlo account and tap Connect. This phone then gets a key for the Scrivlo "
          "shortcut.</p><form method=\"post\" action=\"/iphone\"><label for=\"e\">Email</label><input id=\"e\" "
          "type=\"email\" name=\"email\" required autocomplete=\"username\"><label for=\"p\">Password</label>"
          "<input id=\"p\" type=\"password\" name=\"password\" required autocomplete=\"current-password\">"
          "<button type=\"submit\">Connect</button></form>";
}

void setupPage(const httplib::Request &, httplib::Response &response)
{
    sendPage(response, 200, "Scrivlo on your phone", form({}));
}

void connect(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    if (!sameOrigin(context, request))
        return sendPage(response, 403, "Scrivlo on your phone", "<p>This form must be sent from its own page.</p>");
    std::string uid;
    int64_t validAfter = 0;
    try {
        uid = verifyCredentials(context, request.get_param_value("email"), request.get_param_value("password"),
                                request.remote_addr, &validAfter);
    } catch (const ApiError &error) {
        if (error.code() == 503)
            return sendPage(response, 503, "Scrivlo on your phone",
                            form("<p>The server is busy. Please try again in a moment.</p>"));
        const bool tooMany = std::string(error.what()).rfind("TOO_MANY_ATTEMPTS", 0) == 0;
        return sendPage(response, 400, "Scrivlo on your phone",
                        form(tooMany ? "<p>Too many attempts. Please wait a few minutes and try again.</p>"
                                     : "<p>Email or password is incorrect.</p>"));
    }
    const std::string key = crypto::randomToken(32);
    {
        // A password reset since the check revokes keys: this one must not slip in after it.
        Database::Transaction transaction(context.db, uid);
        auto account = context.db.prepare("SELECT 1 FROM accounts WHERE uid = ? AND tokens_valid_after = ?");
        account.bind(1, uid).bind(2, validAfter);
        if (!account.step())
            return sendPage(response, 400, "Scrivlo on your phone", form("<p>Email or password is incorrect.</p>"));
        context.db.prepare("INSERT INTO shortcut_keys (hash, uid, created_at) VALUES (?, ?, ?)")
            .bind(1, crypto::sha256Hex(key))
            .bind(2, uid)
            .bind(3, api::nowSeconds())
            .run();
        transaction.commit();
    }
    const std::string endpoint = context.config.publicURL + "/api/shortcut/run";
    sendPage(response, 200, "Connected",
             "<p>Your key is shown only now. Put it in the Scrivlo shortcut:</p><p><code>" + escapeHtml(key)
                 + "</code></p><p>The shortcut sends a POST request to <code>" + escapeHtml(endpoint)
                 + "</code> with the header <code>Authorization: Bearer</code> and the key, and a JSON body with "
                   "<code>prompt</code> (the title of one of your prompts, such as Fix grammar) and "
                   "<code>text</code> (the shared text). It runs on your 50 free runs a day.</p>"
                   "<p>On Android, any app that sends web requests (HTTP Shortcuts, for example) can do the same: "
                   "make it send that request with the key, and share text to it.</p>");
}

void runShortcut(ServerContext &context, Hosted &hosted, const httplib::Request &request, httplib::Response &response)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0)
        return Hosted::fail(response, 401, kInvalidKey);
    // A key works only for an account that still exists and is enabled; a password reset deleted the
    // keys issued before it.
    auto key = context.db.prepare("SELECT k.uid FROM shortcut_keys k JOIN accounts a ON a.uid = k.uid "
                                  "WHERE k.hash = ? AND a.disabled = 0");
    key.bind(1, crypto::sha256Hex(header.substr(prefix.size())));
    if (!key.step())
        return Hosted::fail(response, 401, kInvalidKey);
    const std::string uid = key.text(0);

    const json body = api::parseJson(request.body);
    if (!api::member(body, "prompt").is_string() || !api::member(body, "text").is_string())
        return Hosted::fail(response, 400, "A run needs a prompt and a text.");
    const std::string wanted = lower(body["prompt"].get<std::string>());

    auto prompts = context.db.prepare("SELECT fields FROM documents WHERE parent = ? ORDER BY id");
    prompts.bind(1, "users/" + uid + "/prompts");
    while (prompts.step()) {
        const json fields = api::parseJson(prompts.text(0));
        // Prompts of the user's own have no template key, and any field may be missing or of another kind.
        const auto text = [&fields](const char *name) {
            const json &value = api::member(api::member(fields, name), "stringValue");
            return value.is_string() ? value.get<std::string>() : std::string();
        };
        if (!text("instruction").empty() && (lower(text("title")) == wanted || text("templateKey") == wanted))
            return hosted.runFor(uid, text("instruction"), body["text"].get<std::string>(), response);
    }
    Hosted::fail(response, 404, "No prompt is called \"" + body["prompt"].get<std::string>() + "\".");
}

} // namespace

void addPhoneRoutes(Router &router, ServerContext &context, std::shared_ptr<Hosted> hosted)
{
    router.add("GET", "/iphone", &setupPage);
    router.add("POST", "/iphone", [&context](const httplib::Request &request, httplib::Response &response) {
        connect(context, request, response);
    });
    router.add("POST", "/api/shortcut/run",
               [&context, hosted](const httplib::Request &request, httplib::Response &response) {
                   runShortcut(context, *hosted, request, response);
               });
}
