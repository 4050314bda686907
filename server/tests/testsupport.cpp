#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PostgresCluster::PostgresCluster()
{
    const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin/");
    if (!QFile::exists(bin + "initdb"))
        return;
    QFile::setPermissions(m_dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                              | QFile::ReadGroup | QFile::ExeGroup);
    if (geteuid() == 0 && QProcess::execute("chown", {"nobody:nogroup", m_dir.path()}) != 0)
        return;
    const QString data = m_dir.filePath("data");
    if (run(bin + "initdb", {"-D", data, "-A", "trust", "-U", "scrivlo", "--no-sync", "-E", "UTF8", "--locale=C"})
        && run(bin + "pg_ctl",
               {"-D", data, "-l", m_dir.filePath("log"), "-w", "-o",
                "-k " + m_dir.path() + " -c listen_addresses='' -c fsync=off -c max_connections=300", "start"}))
        m_connection = "host=" + m_dir.path().toStdString() + " user=scrivlo dbname=postgres";
}

PostgresCluster::~PostgresCluster()
{
    if (!m_connection.empty())
        run(QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"), {"-D", m_dir.filePath("data"), "-m", "fast", "stop"});
}

bool PostgresCluster::run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (geteuid() == 0)
        process.start("runuser", QStringList{"-u", "nobody", "--", program} + args);
    else
        process.start(program, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int RawReply::status() const
{
    if (bytes.rfind("HTTP/1.1 ", 0) != 0 || bytes.size() < 12)
        return 0;
    return std::atoi(bytes.c_str() + 9);
}

int RawReply::count() const
{
    int answers = 0;
    for (size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos; at = bytes.find("HTTP/1.1 ", at + 1))
        ++answers;
    return answers;
}

RawReply exchangeRaw(int port, const std::string &request, int waitMs)
{
    RawReply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t count = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break; // the server may refuse and close before all of it is sent
        sent += size_t(count);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        pollfd readable{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (::poll(&readable, 1, int(std::max<int64_t>(1, left.count()))) <= 0)
            continue;
        char buffer[16384];
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            reply.closed = true;
            break;
        }
        reply.bytes.append(buffer, size_t(count));
    }
    ::close(fd);
    return reply;
}

int runOnBothStores(QObject &test, int argc, char **argv)
{
    int failures = QTest::qExec(&test, argc, argv);
    PostgresCluster cluster;
    if (cluster.connection().empty()) {
        qWarning("PostgreSQL could not be started: the suite ran on SQLite only");
        return 1;
    }
    ServerProcess::store = cluster.connection();
    failures += QTest::qExec(&test, argc, argv);
    ServerProcess::store.clear();
    return failures;
}
