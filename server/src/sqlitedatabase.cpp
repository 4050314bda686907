#include "sqlitedatabase.h"

#include <sqlite3.h>
#include <unordered_map>

namespace {

// Whether this thread is inside a write transaction, which holds the writers' mutex already.
thread_local bool t_inTransaction = false;

void check(sqlite3 *db, int status, const char *what)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW)
        throw Database::Error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class SqliteStatement : public Database::Statement::Impl
{
public:
    SqliteStatement(sqlite3 *db, std::string_view sql, std::mutex &writers)
        : m_db(db)
        , m_writers(writers)
    {
        check(db, sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_statement, nullptr), "prepare");
    }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }

    void bind(int index, std::string_view text) override
    {
        check(m_db, sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT), "bind");
    }
    void bind(int index, int64_t number) override
    {
        check(m_db, sqlite3_bind_int64(m_statement, index, number), "bind");
    }
    bool step() override
    {
        // A write outside a transaction queues with the transactions for the one writer SQLite allows,
        // until it is finished, rather than on SQLite's busy handler, whose sleeps reach seconds under load.
        if (!t_inTransaction && !m_writing.owns_lock() && !sqlite3_stmt_readonly(m_statement))
            m_writing = std::unique_lock(m_writers);
        const int status = sqlite3_step(m_statement);
        check(m_db, status, "step");
        return status == SQLITE_ROW;
    }
    [[nodiscard]] std::string text(int column) const override
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
    }
    [[nodiscard]] int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    std::mutex &m_writers;
    std::unique_lock<std::mutex> m_writing; // released after finalize: members go after the destructor body
};

} // namespace

struct SqliteDatabase::Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

SqliteDatabase::~SqliteDatabase() = default;

SqliteDatabase::SqliteDatabase(std::string path)
    : m_path(std::move(path))
{ }

sqlite3 *SqliteDatabase::connection()
{
    const auto thread = std::this_thread::get_id();
    {
        std::lock_guard lock(m_connectionsLock);
        if (const auto found = m_connections.find(thread); found != m_connections.end())
            return found->second->db;
    }
    // Opened outside the lock: setting a connection up can wait on the database, and must not hold up the
    // other threads meanwhile.
    auto opened = std::make_unique<Connection>();
    const int status = sqlite3_open_v2(m_path.c_str(), &opened->db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK)
        throw Error("cannot open " + m_path + ": " + sqlite3_errstr(status));
    sqlite3_busy_timeout(opened->db, 10000);
    // Every answered write is on disk before the answer leaves: a crash or kill loses nothing answered.
    check(opened->db,
          sqlite3_exec(opened->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr,
                       nullptr, nullptr),
          "configure");
    std::lock_guard lock(m_connectionsLock);
    return (m_connections[thread] = std::move(opened))->db;
}

void SqliteDatabase::begin(std::string_view)
{
    m_writers.lock();
    try {
        exec("BEGIN IMMEDIATE");
    } catch (...) {
        m_writers.unlock();
        throw;
    }
    t_inTransaction = true;
}

void SqliteDatabase::commitTransaction()
{
    exec("COMMIT"); // when this throws, the transaction's rollback lets the next writer in
    t_inTransaction = false;
    m_writers.unlock();
}

void SqliteDatabase::rollback()
{
    const std::unique_lock lock(m_writers, std::adopt_lock);
    t_inTransaction = false;
    exec("ROLLBACK");
}

Database::Statement SqliteDatabase::prepare(std::string_view sql)
{
    return Statement(std::make_unique<SqliteStatement>(connection(), sql, m_writers));
}

void SqliteDatabase::exec(std::string_view sql)
{
    const std::string text(sql);
    check(connection(), sqlite3_exec(connection(), text.c_str(), nullptr, nullptr, nullptr), "exec");
}
