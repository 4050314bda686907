#include "postgresdatabase.h"

#include <libpq-fe.h>
#include <optional>
#include <unordered_map>

namespace {

struct Result
{
    PGresult *result = nullptr;
    ~Result() { PQclear(result); }
};

// "?" placeholders become "$1", "$2", …; the SQL of this server has no "?" inside string literals.
std::string numbered(std::string_view sql)
{
    std::string out;
    int index = 0;
    for (const char c : sql) {
        if (c == '?')
            out += '$' + std::to_string(++index);
        else
            out += c;
    }
    return out;
}

void check(PGconn *conn, PGresult *result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw Database::Error(std::string("postgresql: ") + PQerrorMessage(conn));
}

class PostgresStatement : public Database::Statement::Impl
{
public:
    PostgresStatement(PGconn *conn, std::string_view sql)
        : m_conn(conn)
        , m_sql(numbered(sql))
    { }

    void bind(int index, std::string_view text) override { value(index) = std::string(text); }
    void bind(int index, int64_t number) override { value(index) = std::to_string(number); }

    bool step() override
    {
        if (!m_result.result) {
            std::vector<const char *> values;
            for (const auto &parameter : m_parameters)
                values.push_back(parameter ? parameter->c_str() : nullptr);
            m_result.result
                = PQexecParams(m_conn, m_sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
            check(m_conn, m_result.result);
            m_row = -1;
        }
        return ++m_row < PQntuples(m_result.result);
    }
    [[nodiscard]] std::string text(int column) const override { return PQgetvalue(m_result.result, m_row, column); }
    [[nodiscard]] int64_t integer(int column) const override
    {
        return std::strtoll(PQgetvalue(m_result.result, m_row, column), nullptr, 10);
    }

private:
    std::optional<std::string> &value(int index)
    {
        if (size_t(index) > m_parameters.size())
            m_parameters.resize(size_t(index));
        return m_parameters[size_t(index) - 1];
    }

    PGconn *m_conn;
    std::string m_sql;
    std::vector<std::optional<std::string>> m_parameters;
    Result m_result;
    int m_row = -1;
};

} // namespace

struct PostgresDatabase::Connection
{
    PGconn *conn = nullptr;
    ~Connection() { PQfinish(conn); }
};

PostgresDatabase::~PostgresDatabase() = default;

PostgresDatabase::PostgresDatabase(std::string connectionString)
    : m_connectionString(std::move(connectionString))
{ }

pg_conn *PostgresDatabase::connection()
{
    const auto thread = std::this_thread::get_id();
    {
        std::lock_guard lock(m_connectionsLock);
        if (const auto found = m_connections.find(thread); found != m_connections.end()) {
            if (PQstatus(found->second->conn) != CONNECTION_OK)
                PQreset(found->second->conn); // the server restarted: try once more
            return found->second->conn;
        }
    }
    auto opened = std::make_unique<Connection>();
    opened->conn = PQconnectdb(m_connectionString.c_str());
    if (PQstatus(opened->conn) != CONNECTION_OK)
        throw Error(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(opened->conn));
    Result quiet{PQexec(opened->conn, "SET client_min_messages = warning")};
    std::lock_guard lock(m_connectionsLock);
    return (m_connections[thread] = std::move(opened))->conn;
}

Database::Statement PostgresDatabase::prepare(std::string_view sql)
{
    return Statement(std::make_unique<PostgresStatement>(connection(), sql));
}

void PostgresDatabase::exec(std::string_view sql)
{
    PGconn *conn = connection();
    Result result{PQexec(conn, std::string(sql).c_str())};
    check(conn, result.result);
}

void PostgresDatabase::begin(std::string_view lockKey)
{
    if (lockKey.empty())
        return exec("BEGIN");
    // One round trip for both; the key is quoted by libpq.
    PGconn *conn = connection();
    char *quoted = PQescapeLiteral(conn, lockKey.data(), lockKey.size());
    if (!quoted)
        throw Error(std::string("postgresql: ") + PQerrorMessage(conn));
    const std::string sql = "BEGIN; SELECT pg_advisory_xact_lock(hashtextextended(" + std::string(quoted) + ", 0))";
    PQfreemem(quoted);
    try {
        exec(sql);
    } catch (...) {
        Result ended{PQexec(conn, "ROLLBACK")}; // leave no failed transaction open on the connection
        throw;
    }
}
