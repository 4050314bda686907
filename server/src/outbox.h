#pragma once

#include <string>

// Mail for users (password-reset links). Without an SMTP relay, each message is written as an .eml file to
// the outbox folder (mode 0600) for the operator to deliver.
class Outbox
{
public:
    explicit Outbox(std::string folder);

    // Returns false when the message could not be stored.
    bool send(const std::string &to, const std::string &subject, const std::string &body) const;

    [[nodiscard]] const std::string &folder() const { return m_folder; }

private:
    std::string m_folder;
};
