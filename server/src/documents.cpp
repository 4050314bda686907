#include "documents.h"

#include "api.h"
#include "context.h"
#include "crypto.h"
#include "documentstore.h"
#include "router.h"
#include "structuredquery.h"
#include "values.h"

#include <algorithm>
#include <vector>

namespace {

const std::string kPrefix = "/firestore/v1/";
constexpr int kMaxPageSize = 300;

// A parsed resource: the project and the segments after ".../documents", with an optional ":verb".
struct Resource
{
    std::string project;
    std::vector<std::string> segments;
    std::string verb;

    [[nodiscard]] bool isDocument() const { return !segments.empty() && segments.size() % 2 == 0; }
    [[nodiscard]] bool isCollection() const { return segments.size() % 2 == 1; }
    [[nodiscard]] std::string path() const
    {
        std::string joined;
        for (const std::string &segment : segments)
            joined += (joined.empty() ? "" : "/") + segment;
        return joined;
    }
    [[nodiscard]] std::string parent() const // the collection path of a document
    {
        const std::string full = path();
        return full.substr(0, full.rfind('/'));
    }
};

bool isValidId(const std::string &id)
{
    if (id.empty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

bool percentDecode(const std::string &text, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

// Parses "projects/{p}/databases/(default)/documents[/…][:verb]" (already without the URL prefix). Any
// segment that is empty, escapes ("..", an encoded "/") or is not a plain id is refused with 400.
Resource parseResource(const std::string &text, bool encoded)
{
    const ApiError badPath(400, "Invalid resource path.");
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        std::string piece = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string decoded;
        if (encoded ? !percentDecode(piece, decoded) : (decoded = piece, false))
            throw badPath;
        if (decoded.empty() || decoded.find('/') != std::string::npos)
            throw badPath;
        parts.push_back(decoded);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() < 5 || parts[0] != "projects" || parts[2] != "databases" || parts[3] != "(default)")
        throw ApiError(404, "Not found.");

    Resource resource{parts[1], {}, {}};
    // The verb rides on the last segment: "documents:commit", "…/users/{uid}:runQuery".
    std::string &last = parts.back();
    if (const size_t colon = last.find(':'); colon != std::string::npos) {
        resource.verb = last.substr(colon + 1);
        last.resize(colon);
    }
    if (parts[4] != "documents")
        throw badPath;
    for (size_t i = 5; i < parts.size(); ++i) {
        if (!isValidId(parts[i]))
            throw badPath;
        resource.segments.push_back(parts[i]);
    }
    return resource;
}

class Documents
{
public:
    explicit Documents(ServerContext &context)
        : m_context(context)
    { }

    void handle(const httplib::Request &request, httplib::Response &response);

private:
    Resource resource(const httplib::Request &request) const;
    void checkProject(const Resource &resource) const;
    void checkAccess(const Resource &resource, const std::string &uid, bool write) const;
    void checkAccountExists(const std::string &uid) const;
    [[nodiscard]] std::string name(const std::string &path) const;
    [[nodiscard]] json document(const std::string &path, const std::string &fields, const std::string &created,
                                const std::string &updated) const;
    std::optional<json> load(const std::string &path, std::string *created = nullptr);
    void store(const Resource &resource, const json &fields, const std::string &created, const std::string &now);

    void get(const Resource &resource, httplib::Response &response);
    void list(const Resource &resource, const httplib::Request &request, httplib::Response &response);
    void patch(const Resource &resource, const httplib::Request &request, httplib::Response &response);
    void remove(const Resource &resource, httplib::Response &response);
    void commit(const std::string &uid, const httplib::Request &request, httplib::Response &response);
    void runQuery(const Resource &resource, const httplib::Request &request, httplib::Response &response);

    ServerContext &m_context;
};

Resource Documents::resource(const httplib::Request &request) const
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    return parseResource(path.substr(kPrefix.size()), true);
}

void Documents::checkAccountExists(const std::string &uid) const
{
    // Inside the account's write lock: a deletion that got there first leaves nothing to write to.
    auto account = m_context.db.prepare("SELECT 1 FROM accounts WHERE uid = ?");
    account.bind(1, uid);
    if (!account.step())
        throw ApiError(401, "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                            "login cookie or other valid authentication credential.");
}

void Documents::checkProject(const Resource &resource) const
{
    if (resource.project != m_context.config.projectId)
        throw ApiError(404, "Project \"" + resource.project + "\" not found.");
}

void Documents::checkAccess(const Resource &resource, const std::string &uid, bool write) const
{
    const auto &s = resource.segments;
    const bool own = s.size() >= 2 && s[0] == "users" && s[1] == uid;
    // Hosted-run counters are the server's to write; callers only read them.
    const bool serverOwned = s.size() >= 3 && s[2] == "daily";
    if (!own || (write && serverOwned))
        throw ApiError(403, "Missing or insufficient permissions.");
}

std::string Documents::name(const std::string &path) const
{
    return "projects/" + m_context.config.projectId + "/databases/(default)/documents/" + path;
}

json Documents::document(const std::string &path, const std::string &fields, const std::string &created,
                         const std::string &updated) const
{
    json parsed = json::parse(fields, nullptr, false);
    return {{"name", name(path)},
            {"fields", parsed.is_object() ? parsed : json::object()},
            {"createTime", created},
            {"updateTime", updated}};
}

std::optional<json> Documents::load(const std::string &path, std::string *created)
{
    auto stored = documentstore::load(m_context.db, path);
    if (!stored)
        return std::nullopt;
    if (created)
        *created = stored->created;
    return stored->fields;
}

void Documents::store(const Resource &resource, const json &fields, const std::string &created, const std::string &now)
{
    documentstore::store(m_context.db, resource.path(), fields, created, now);
}

void Documents::handle(const httplib::Request &request, httplib::Response &response)
{
    const Resource target = resource(request);
    checkProject(target);
    const std::string uid = m_context.authenticate(request);
    const std::string &method = request.method;

    if (target.verb == "commit" && method == "POST" && target.segments.empty())
        return commit(uid, request, response);
    if (target.verb == "runQuery" && method == "POST" && (target.isDocument() || target.segments.empty())) {
        checkAccess(target, uid, false);
        return runQuery(target, request, response);
    }
    if (!target.verb.empty())
        throw ApiError(400, "Unknown method \"" + target.verb + "\" for this resource.");

    const bool write = method == "PATCH" || method == "DELETE";
    checkAccess(target, uid, write);
    if (method == "GET")
        return target.isDocument() ? get(target, response) : list(target, request, response);
    if (!target.isDocument())
        throw ApiError(400, "This operation needs a document path.");
    if (method == "PATCH")
        return patch(target, request, response);
    if (method == "DELETE")
        return remove(target, response);
    throw ApiError(405, "Method " + method + " is not allowed here.");
}

void Documents::get(const Resource &resource, httplib::Response &response)
{
    auto query = m_context.db.prepare("SELECT fields, create_time, update_time FROM documents WHERE path = ?");
    query.bind(1, resource.path());
    if (!query.step())
        throw ApiError(404, "Document \"" + name(resource.path()) + "\" not found.");
    api::send(response, 200, document(resource.path(), query.text(0), query.text(1), query.text(2)));
}

void Documents::list(const Resource &resource, const httplib::Request &request, httplib::Response &response)
{
    int pageSize = kMaxPageSize;
    if (request.has_param("pageSize")) {
        const std::string text = request.get_param_value("pageSize");
        char *end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < 0)
            throw ApiError(400, "Invalid value for pageSize.");
        pageSize = value == 0 ? kMaxPageSize : int(std::min<long>(value, kMaxPageSize));
    }
    std::string after;
    if (const std::string token = request.get_param_value("pageToken"); !token.empty()) {
        if (!crypto::fromBase64url(token, after) || !isValidId(after))
            throw ApiError(400, "Invalid page token.");
    }

    auto query = m_context.db.prepare("SELECT path, fields, create_time, update_time, id FROM documents "
                                      "WHERE parent = ? AND id > ? ORDER BY id LIMIT ?");
    query.bind(1, resource.path()).bind(2, after).bind(3, int64_t(pageSize) + 1);
    json documents = json::array();
    std::string lastId;
    bool more = false;
    while (query.step()) {
        if (int(documents.size()) == pageSize) {
            more = true;
            break;
        }
        documents.push_back(document(query.text(0), query.text(1), query.text(2), query.text(3)));
        lastId = query.text(4);
    }
    json answer = json::object();
    if (!documents.empty())
        answer["documents"] = documents;
    if (more)
        answer["nextPageToken"] = crypto::base64url(lastId);
    api::send(response, 200, answer);
}

// The top-level field names of updateMask.fieldPaths; nested paths are not supported.
std::vector<std::string> maskPaths(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths)
        if (path.empty() || path.find_first_of(".`") != std::string::npos)
            throw ApiError(400, "Only top-level field paths are supported: \"" + path + "\".");
    return paths;
}

void applyUpdate(json &stored, const json &fields, const std::optional<std::vector<std::string>> &mask)
{
    if (!mask) {
        stored = fields;
        return;
    }
    for (const std::string &path : *mask) {
        if (fields.contains(path))
            stored[path] = fields[path];
        else
            stored.erase(path);
    }
}

void Documents::patch(const Resource &resource, const httplib::Request &request, httplib::Response &response)
{
    json body = api::parseObject(request);
    json fields = body.contains("fields") ? body["fields"] : json::object();
    if (const std::string error = values::normalizeFields(fields); !error.empty())
        throw ApiError(400, error);
    std::optional<std::vector<std::string>> mask;
    if (const size_t count = request.get_param_value_count("updateMask.fieldPaths"); count > 0) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < count; ++i)
            paths.push_back(request.get_param_value("updateMask.fieldPaths", i));
        mask = maskPaths(paths);
    }

    Database::Transaction transaction(m_context.db, resource.segments[1]);
    checkAccountExists(resource.segments[1]);
    std::string created;
    json stored = load(resource.path(), &created).value_or(json::object());
    applyUpdate(stored, fields, mask);
    const std::string now = api::timestamp();
    store(resource, stored, created, now);
    transaction.commit();
    api::send(response, 200, document(resource.path(), stored.dump(), created.empty() ? now : created, now));
}

void Documents::remove(const Resource &resource, httplib::Response &response)
{
    m_context.db.prepare("DELETE FROM documents WHERE path = ?").bind(1, resource.path()).run();
    api::send(response, 200, json::object()); // a missing document is already gone
}

void Documents::commit(const std::string &uid, const httplib::Request &request, httplib::Response &response)
{
    const json body = api::parseObject(request);
    const json writes = body.value("writes", json::array());
    if (!writes.is_array() || writes.empty() || writes.size() > 500)
        throw ApiError(400, "A commit needs 1 to 500 writes.");

    struct Write
    {
        Resource target;
        bool isDelete = false;
        json fields;
        std::optional<std::vector<std::string>> mask;
        std::vector<std::pair<std::string, json>> increments;
    };
    std::vector<Write> planned;
    for (const json &write : writes) {
        if (!write.is_object())
            throw ApiError(400, "Each write must be an object.");
        Write next;
        std::string resourceName;
        if (write.contains("delete") && write["delete"].is_string()) {
            next.isDelete = true;
            resourceName = write["delete"].get<std::string>();
        } else if (write.contains("update") && write["update"].is_object()
                   && write["update"].value("name", json()).is_string()) {
            resourceName = write["update"]["name"].get<std::string>();
            next.fields = write["update"].value("fields", json::object());
            if (const std::string error = values::normalizeFields(next.fields); !error.empty())
                throw ApiError(400, error);
        } else {
            throw ApiError(400, "Each write needs an update with a name, or a delete.");
        }
        next.target = parseResource(resourceName, false);
        checkProject(next.target);
        if (!next.target.isDocument() || !next.target.verb.empty())
            throw ApiError(400, "A write needs a document name.");
        checkAccess(next.target, uid, true);

        if (const auto mask = write.find("updateMask"); mask != write.end()) {
            const json &listed = api::member(*mask, "fieldPaths");
            const json paths = listed.is_null() ? json::array() : listed;
            if (!mask->is_object() || !paths.is_array()
                || !std::all_of(paths.begin(), paths.end(), [](const json &p) { return p.is_string(); }))
                throw ApiError(400, "updateMask.fieldPaths must be a list of names.");
            next.mask = maskPaths(paths.get<std::vector<std::string>>());
        }
        const json &transforms = api::member(write, "updateTransforms");
        if (!transforms.is_null() && !transforms.is_array())
            throw ApiError(400, "updateTransforms must be a list.");
        for (const json &transform : transforms.is_array() ? transforms : json::array()) {
            const json &path = api::member(transform, "fieldPath");
            if (!path.is_string() || !transform.contains("increment"))
                throw ApiError(400, "Only increment transforms with a fieldPath are supported.");
            maskPaths({path.get<std::string>()});
            next.increments.emplace_back(path.get<std::string>(), transform["increment"]);
        }
        planned.push_back(std::move(next));
    }

    // Every write of the commit lands together or not at all.
    Database::Transaction transaction(m_context.db, uid);
    checkAccountExists(uid);
    const std::string now = api::timestamp();
    json results = json::array();
    for (Write &write : planned) {
        if (write.isDelete) {
            m_context.db.prepare("DELETE FROM documents WHERE path = ?").bind(1, write.target.path()).run();
            results.push_back({{"updateTime", now}});
            continue;
        }
        std::string created;
        json stored = load(write.target.path(), &created).value_or(json::object());
        applyUpdate(stored, write.fields, write.mask);
        json transformResults = json::array();
        for (const auto &[path, amount] : write.increments) {
            json &field = stored[path];
            std::string error;
            if (!values::addIncrement(field, amount, error))
                throw ApiError(400, error);
            transformResults.push_back(field);
        }
        store(write.target, stored, created, now);
        results.push_back({{"updateTime", now}, {"transformResults", transformResults}});
    }
    transaction.commit();
    api::send(response, 200, {{"writeResults", results}, {"commitTime", now}});
}

void Documents::runQuery(const Resource &resource, const httplib::Request &request, httplib::Response &response)
{
    const StructuredQuery query = StructuredQuery::parse(api::parseObject(request));
    if (!isValidId(query.collection))
        throw ApiError(400, "Invalid collection id.");

    const std::string parent = resource.path() + "/" + query.collection;
    auto rows = m_context.db.prepare("SELECT path, fields, create_time, update_time FROM documents WHERE parent = ? "
                                     "ORDER BY id");
    rows.bind(1, parent);
    const std::string readTime = api::timestamp();
    json answer = json::array();
    while (rows.step()) {
        json doc = document(rows.text(0), rows.text(1), rows.text(2), rows.text(3));
        if (!query.matches(doc["fields"]))
            continue;
        answer.push_back({{"document", doc}, {"readTime", readTime}});
    }
    if (answer.empty())
        answer.push_back({{"readTime", readTime}});
    api::send(response, 200, answer);
}

} // namespace

void addDocumentRoutes(Router &router, ServerContext &context)
{
    auto documents = std::make_shared<Documents>(context);
    const auto handle = [documents](const httplib::Request &request, httplib::Response &response) {
        documents->handle(request, response);
    };
    for (const char *method : {"GET", "PATCH", "DELETE", "POST"})
        router.addPrefix(method, kPrefix, handle);
}
