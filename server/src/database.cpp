#include "database.h"

#include <memory>
#include <unordered_map>

namespace {

void check(sqlite3 *db, int status, const char *what)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW)
        throw Database::Error(std::string(what) + ": " + sqlite3_errmsg(db));
}

struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

Database::Statement::Statement(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    check(db, sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_statement, nullptr), "prepare");
}

Database::Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Database::Statement &Database::Statement::bind(int index, std::string_view text)
{
    check(m_db, sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Database::Statement &Database::Statement::bind(int index, int64_t number)
{
    check(m_db, sqlite3_bind_int64(m_statement, index, number), "bind");
    return *this;
}

Database::Statement &Database::Statement::bindNull(int index)
{
    check(m_db, sqlite3_bind_null(m_statement, index), "bind");
    return *this;
}

bool Database::Statement::step()
{
    const int status = sqlite3_step(m_statement);
    check(m_db, status, "step");
    return status == SQLITE_ROW;
}

std::string Database::Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return data ? std::string(data, size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
}

int64_t Database::Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool Database::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Database::Transaction::Transaction(Database &db)
    : m_db(db)
    , m_lock(db.m_writers)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_db.connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}

Database::Database(std::string path)
    : m_path(std::move(path))
{ }

sqlite3 *Database::connection()
{
    // Each worker thread keeps its own connection for the life of the process.
    thread_local std::unordered_map<const Database *, std::unique_ptr<Connection>> connections;
    auto &slot = connections[this];
    if (!slot) {
        slot = std::make_unique<Connection>();
        const int status = sqlite3_open_v2(m_path.c_str(), &slot->db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (status != SQLITE_OK)
            throw Error("cannot open " + m_path + ": " + sqlite3_errstr(status));
        sqlite3_busy_timeout(slot->db, 10000);
        // Every answered write is on disk before the answer leaves: a crash or kill loses nothing answered.
        check(slot->db,
              sqlite3_exec(slot->db,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                           "PRAGMA foreign_keys=ON;",
                           nullptr, nullptr, nullptr),
              "configure");
    }
    return slot->db;
}

Database::Statement Database::prepare(std::string_view sql)
{
    return Statement(connection(), sql);
}

void Database::exec(std::string_view sql)
{
    const std::string text(sql);
    check(connection(), sqlite3_exec(connection(), text.c_str(), nullptr, nullptr, nullptr), "exec");
}

void Database::migrate()
{
    exec(R"sql(
        CREATE TABLE IF NOT EXISTS accounts (
            uid TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE COLLATE NOCASE,
            password_hash TEXT NOT NULL,
            display_name TEXT NOT NULL DEFAULT '',
            disabled INTEGER NOT NULL DEFAULT 0,
            created_at INTEGER NOT NULL,
            tokens_valid_after INTEGER NOT NULL DEFAULT 0
        );
        CREATE TABLE IF NOT EXISTS refresh_tokens (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL
        );
        CREATE INDEX IF NOT EXISTS refresh_tokens_uid ON refresh_tokens(uid);
        CREATE TABLE IF NOT EXISTS reset_codes (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL
        );
        CREATE TABLE IF NOT EXISTS documents (
            path TEXT PRIMARY KEY,
            parent TEXT NOT NULL,
            id TEXT NOT NULL,
            fields TEXT NOT NULL,
            create_time TEXT NOT NULL,
            update_time TEXT NOT NULL
        );
        CREATE INDEX IF NOT EXISTS documents_parent ON documents(parent, id);
        CREATE TABLE IF NOT EXISTS usage_days (
            uid TEXT NOT NULL,
            day TEXT NOT NULL,
            runs INTEGER NOT NULL,
            PRIMARY KEY (uid, day)
        );
        CREATE TABLE IF NOT EXISTS shortcut_keys (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            created_at INTEGER NOT NULL
        );
        CREATE TABLE IF NOT EXISTS events (
            time INTEGER NOT NULL,
            name TEXT NOT NULL,
            params TEXT NOT NULL,
            properties TEXT NOT NULL
        );
    )sql");
}
