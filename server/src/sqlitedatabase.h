#pragma once

#include "database.h"

#include <mutex>
#include <thread>
#include <unordered_map>

struct sqlite3;

// SQLite in WAL mode; every committed write is synced before the answer leaves.
class SqliteDatabase : public Database
{
public:
    explicit SqliteDatabase(std::string path);
    ~SqliteDatabase() override;

    Statement prepare(std::string_view sql) override;
    void exec(std::string_view sql) override;

protected:
    // SQLite has one writer at a time: writers of this process queue on a mutex rather than on SQLite's
    // busy handler, which polls.
    void begin(std::string_view lockKey) override;
    void commitTransaction() override;
    void rollback() override;

private:
    struct Connection;
    sqlite3 *connection();
    // One connection per worker thread, owned here so that it closes with the database.
    std::mutex m_connectionsLock;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> m_connections;
    std::string m_path;
    std::mutex m_writers;
};
