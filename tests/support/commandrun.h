#pragma once

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

namespace TestSupport {

// What a program run by a test left: its exit status (-1 when it crashed or did not end) and its output.
struct CommandResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program` with `args` in `env`, writing `input` to it, while the caller's event loop keeps serving the
// loopback servers the program reaches; gives up after a minute.
inline QCoro::Task<CommandResult> runCommand(QString program, QStringList args, QProcessEnvironment env,
                                             QByteArray input)
{
    QProcess process;
    process.setProcessEnvironment(env);
    co_await qCoro(process).start(program, args);
    process.write(input);
    process.closeWriteChannel();
    co_await qCoro(process).waitForFinished(std::chrono::seconds(60));
    co_return CommandResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                            QString::fromUtf8(process.readAllStandardOutput()),
                            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace TestSupport
