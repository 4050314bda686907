#pragma once

#include "database.h"

#include <mutex>
#include <thread>
#include <unordered_map>

struct pg_conn;

// PostgreSQL through libpq, for several servers sharing one database. A write transaction takes a
// transaction-scoped advisory lock on its key (an account, an e-mail address), so that writes of one
// account run one at a time across every server process and writes of different accounts in parallel.
class PostgresDatabase : public Database
{
public:
    explicit PostgresDatabase(std::string connectionString);
    ~PostgresDatabase() override;

    Statement prepare(std::string_view sql) override;
    void exec(std::string_view sql) override;

protected:
    void begin(std::string_view lockKey) override;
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
