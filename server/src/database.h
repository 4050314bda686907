#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>

// SQLite, one connection per worker thread (WAL lets readers run beside the one writer). Values reach SQL
// only as bound parameters.
class Database
{
public:
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    class Statement
    {
    public:
        Statement(sqlite3 *db, std::string_view sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        Statement &bind(int index, std::string_view text);
        Statement &bind(int index, int64_t number);
        Statement &bindNull(int index);
        bool step(); // true while a row is available
        void run()
        {
            while (step()) { }
        }

        [[nodiscard]] std::string text(int column) const;
        [[nodiscard]] int64_t integer(int column) const;
        [[nodiscard]] bool isNull(int column) const;

    private:
        sqlite3 *m_db;
        sqlite3_stmt *m_statement = nullptr;
    };

    // BEGIN IMMEDIATE … COMMIT, rolled back when left by an exception. Writers of this process queue on a
    // mutex rather than in SQLite's busy handler, whose growing sleeps made the slowest requests wait long.
    class Transaction
    {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();

    private:
        Database &m_db;
        std::unique_lock<std::mutex> m_lock;
        bool m_done = false;
    };

    explicit Database(std::string path);

    // Creates the schema; call once at start-up from the main thread.
    void migrate();

    Statement prepare(std::string_view sql);
    void exec(std::string_view sql);

private:
    sqlite3 *connection();
    std::string m_path;
    std::mutex m_writers;
};
