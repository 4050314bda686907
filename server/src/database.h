#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The server's storage: SQLite in the data folder by default, or PostgreSQL when a connection string is
// given, so that several servers can share one database. One connection per worker thread; values reach
// SQL only as bound parameters ("?" in the SQL text, whichever the store).
class Database
{
public:
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // One statement's parameters and result rows.
    class Statement
    {
    public:
        class Impl
        {
        public:
            virtual ~Impl() = default;
            virtual void bind(int index, std::string_view text) = 0;
            virtual void bind(int index, int64_t number) = 0;
            virtual bool step() = 0;
            [[nodiscard]] virtual std::string text(int column) const = 0;
            [[nodiscard]] virtual int64_t integer(int column) const = 0;
        };

        explicit Statement(std::unique_ptr<Impl> impl)
            : m_impl(std::move(impl))
        { }

        Statement &bind(int index, std::string_view text)
        {
            m_impl->bind(index, text);
            return *this;
        }
        Statement &bind(int index, int64_t number)
        {
            m_impl->bind(index, number);
            return *this;
        }
        Statement &bind(int index, int number) { return bind(index, int64_t(number)); }
        bool step() { return m_impl->step(); } // true while a row is available
        void run()
        {
            while (step()) { }
        }
        [[nodiscard]] std::string text(int column) const { return m_impl->text(column); }
        [[nodiscard]] int64_t integer(int column) const { return m_impl->integer(column); }

    private:
        std::unique_ptr<Impl> m_impl;
    };

    // A write transaction, rolled back when left by an exception. `lockKey` names what it writes (an
    // account's uid, an e-mail address): transactions with the same key run one after the other across
    // every server process, others side by side where the store can (PostgreSQL; SQLite has one writer).
    class Transaction
    {
    public:
        explicit Transaction(Database &db, std::string_view lockKey = {});
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        Database &m_db;
        bool m_done = false;
    };

    virtual ~Database() = default;

    // SQLite at a file path, or PostgreSQL for a "postgresql://…" or "host=… dbname=…" connection string.
    static std::unique_ptr<Database> open(const std::string &location);

    // Creates the schema; call once at start-up.
    void migrate();
    // Opens the calling thread's connection ahead of its first request, which would otherwise wait for it
    // (a PostgreSQL connection costs a new backend process). Failures are left for that request to meet.
    void connectThisThread() noexcept;

    virtual Statement prepare(std::string_view sql) = 0;
    virtual void exec(std::string_view sql) = 0;

protected:
    virtual void begin(std::string_view lockKey) = 0;
    virtual void commitTransaction() = 0;
    virtual void rollback() = 0;
};
