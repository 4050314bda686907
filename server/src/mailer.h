#pragma once

#include <string>

// Mail for users (password-reset links). With an SMTP relay configured, messages go through it; without
// one, or when the relay fails, each message is written as an .eml file to the outbox folder (mode 0600)
// for the operator to deliver, so that no message is lost.
class Mailer
{
public:
    struct Relay
    {
        std::string url; // smtp://host:587 or smtps://host:465; empty: no relay
        std::string from; // the sender address
        std::string user; // credentials, from the environment only
        std::string password;
    };

    Mailer(std::string outbox, Relay relay);

    // Queues the message; delivery happens off the request's thread so that answers take the same time
    // whether or not a mail was sent. Returns false for a message that cannot be sent at all.
    bool send(const std::string &to, const std::string &subject, const std::string &body) const;

    [[nodiscard]] const std::string &outbox() const { return m_outbox; }

private:
    [[nodiscard]] std::string compose(const std::string &to, const std::string &subject, const std::string &body) const;
    bool relay(const std::string &to, const std::string &message) const;
    bool store(const std::string &message) const;

    std::string m_outbox;
    Relay m_relay;
};
