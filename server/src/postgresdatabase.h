#pragma once

#include "database.h"

#include <mutex>
#include <thread>
#include <unordered_map>

struct pg_conn;

// PostgreSQL through libpq, for several servers sharing one database. Write transactions take one
// transaction-scoped advisory lock, so that they run one at a time across every server process, as they
// do in SQLite.
class PostgresDatabase : public Database
{
public:
    explicit PostgresDatabase(std::string connectionString);
    ~PostgresDatabase() override;

    Statement prepare(std::string_view sql) override;
    void exec(std::string_view sql) override;

protected:
    void begin() override;
    void commitTransaction() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

private:
    struct Connection;
    pg_conn *connection();
    // One connection per worker thread, owned here so that it closes with the database.
    std::mutex m_connectionsLock;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> m_connections;
    std::string m_connectionString;
};
