#include "mailer.h"

#include "api.h"
#include "crypto.h"

#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <filesystem>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

struct Upload
{
    const std::string &text;
    size_t offset = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *data)
{
    auto *upload = static_cast<Upload *>(data);
    const size_t length = std::min(size * count, upload->text.size() - upload->offset);
    std::memcpy(buffer, upload->text.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

bool hasLineBreak(const std::string &text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

Mailer::Mailer(std::string outbox, Relay relay)
    : m_outbox(std::move(outbox))
    , m_relay(std::move(relay))
{ }

std::string Mailer::compose(const std::string &to, const std::string &subject, const std::string &body) const
{
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return "Date: " + std::string(date) + "\r\nFrom: " + m_relay.from + "\r\nTo: " + to + "\r\nSubject: " + subject
        + "\r\nMessage-ID: <" + crypto::randomToken(12) + "@scrivlo-server>\r\nMIME-Version: 1.0\r\n"
        + "Content-Type: text/plain; charset=UTF-8\r\n\r\n" + body + "\r\n";
}

bool Mailer::send(const std::string &to, const std::string &subject, const std::string &body) const
{
    // Header lines must not carry a line break from user input.
    if (hasLineBreak(to) || hasLineBreak(subject))
        return false;
    std::string message = compose(to, subject, body);
    if (m_relay.url.empty())
        return store(message);
    std::thread([this, to, message = std::move(message)] {
        if (!relay(to, message)) {
            std::fprintf(stderr, "scrivlo-server: the SMTP relay refused a message; it waits in %s\n",
                         m_outbox.c_str());
            store(message);
        }
    }).detach();
    return true;
}

bool Mailer::relay(const std::string &to, const std::string &message) const
{
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    Upload upload{message};
    curl_slist *recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    const std::string from = m_relay.from.find('<') != std::string::npos ? m_relay.from.substr(m_relay.from.find('<'))
                                                                         : "<" + m_relay.from + ">";
    curl_easy_setopt(curl, CURLOPT_URL, m_relay.url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!m_relay.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_relay.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_relay.password.c_str());
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

bool Mailer::store(const std::string &message) const
{
    std::error_code error;
    std::filesystem::create_directories(m_outbox, error);
    if (error)
        return false;
    const auto path = std::filesystem::path(m_outbox) / (api::timestamp() + '-' + crypto::randomToken(6) + ".eml");
    // Created private, rather than through the process-wide umask, which other threads share.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < message.size()) {
        const ssize_t count = ::write(fd, message.data() + written, message.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += size_t(count);
    }
    const bool stored = written == message.size() && ::fsync(fd) == 0;
    ::close(fd);
    return stored;
}
