#include "documentstore.h"

namespace documentstore {

std::optional<Stored> load(Database &db, const std::string &path)
{
    auto query = db.prepare("SELECT fields, create_time FROM documents WHERE path = ?");
    query.bind(1, path);
    if (!query.step())
        return std::nullopt;
    nlohmann::json fields = nlohmann::json::parse(query.text(0), nullptr, false);
    return Stored{fields.is_object() ? fields : nlohmann::json::object(), query.text(1)};
}

void store(Database &db, const std::string &path, const nlohmann::json &fields, const std::string &created,
           const std::string &now)
{
    const size_t slash = path.rfind('/');
    db.prepare("INSERT INTO documents (path, parent, id, fields, create_time, update_time) VALUES (?, ?, ?, ?, ?, ?) "
               "ON CONFLICT(path) DO UPDATE SET fields = excluded.fields, update_time = excluded.update_time")
        .bind(1, path)
        .bind(2, path.substr(0, slash))
        .bind(3, path.substr(slash + 1))
        .bind(4, fields.dump())
        .bind(5, created.empty() ? now : created)
        .bind(6, now)
        .run();
}

void removeTree(Database &db, const std::string &path)
{
    // A prefix test, not a range: ranges of text depend on the store's collation.
    const std::string prefix = path + "/";
    db.prepare("DELETE FROM documents WHERE path = ? OR substr(path, 1, ?) = ?")
        .bind(1, path)
        .bind(2, int64_t(prefix.size()))
        .bind(3, prefix)
        .run();
}

} // namespace documentstore
