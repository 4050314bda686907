#include "outbox.h"

#include "api.h"
#include "crypto.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

Outbox::Outbox(std::string folder)
    : m_folder(std::move(folder))
{
}

bool Outbox::send(const std::string &to, const std::string &subject, const std::string &body) const
{
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error)
        return false;
    // Header lines must not carry a line break from user input.
    if (to.find_first_of("\r\n") != std::string::npos || subject.find_first_of("\r\n") != std::string::npos)
        return false;
    const std::string name = api::timestamp() + '-' + crypto::randomToken(6) + ".eml";
    const auto path = std::filesystem::path(m_folder) / name;
    const mode_t old = umask(0077);
    std::ofstream out(path, std::ios::binary);
    umask(old);
    out << "To: " << to << "\r\nSubject: " << subject << "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
        << body << "\r\n";
    return out.good();
}
