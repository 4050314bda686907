#include "database.h"

#include "postgresdatabase.h"
#include "sqlitedatabase.h"

std::unique_ptr<Database> Database::open(const std::string &location)
{
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0
        || location.find("dbname=") != std::string::npos || location.find("host=") != std::string::npos)
        return std::make_unique<PostgresDatabase>(location);
    return std::make_unique<SqliteDatabase>(location);
}

Database::Transaction::Transaction(Database &db, std::string_view lockKey)
    : m_db(db)
{
    m_db.begin(lockKey);
}

Database::Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
            // The connection is gone: nothing was written.
        }
    }
}

void Database::Transaction::commit()
{
    m_db.commitTransaction();
    m_done = true;
}

void Database::connectThisThread() noexcept
{
    try {
        prepare("SELECT 1").run();
    } catch (...) { }
}

void Database::migrate()
{
    // Written for both stores: BIGINT is an integer in SQLite too, and e-mail addresses are unique
    // without regard to case through an index on lower(email).
    exec(R"sql(
        CREATE TABLE IF NOT EXISTS accounts (
            uid TEXT PRIMARY KEY,
            email TEXT NOT NULL,
            password_hash TEXT NOT NULL,
            display_name TEXT NOT NULL DEFAULT '',
            disabled BIGINT NOT NULL DEFAULT 0,
            created_at BIGINT NOT NULL,
            tokens_valid_after BIGINT NOT NULL DEFAULT 0
        );
        CREATE UNIQUE INDEX IF NOT EXISTS accounts_email ON accounts (lower(email));
        CREATE TABLE IF NOT EXISTS refresh_tokens (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            expires_at BIGINT NOT NULL
        );
        CREATE INDEX IF NOT EXISTS refresh_tokens_uid ON refresh_tokens(uid);
        CREATE TABLE IF NOT EXISTS reset_codes (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            expires_at BIGINT NOT NULL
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
            runs BIGINT NOT NULL,
            PRIMARY KEY (uid, day)
        );
        CREATE TABLE IF NOT EXISTS shortcut_keys (
            hash TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            created_at BIGINT NOT NULL
        );
        CREATE TABLE IF NOT EXISTS attempts (
            key TEXT NOT NULL,
            slot BIGINT NOT NULL,
            count BIGINT NOT NULL,
            expires_at BIGINT NOT NULL,
            PRIMARY KEY (key, slot)
        );
        CREATE INDEX IF NOT EXISTS shortcut_keys_uid ON shortcut_keys(uid);
        CREATE INDEX IF NOT EXISTS reset_codes_uid ON reset_codes(uid);
        CREATE TABLE IF NOT EXISTS events (
            time BIGINT NOT NULL,
            name TEXT NOT NULL,
            params TEXT NOT NULL,
            properties TEXT NOT NULL
        );
    )sql");
}
