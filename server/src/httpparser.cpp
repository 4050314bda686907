#include "httpparser.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr size_t kMaxHeaders = 100;
constexpr size_t kMaxChunkLine = 4096;
constexpr size_t kMaxTrailerBytes = 8192;

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value names `token` (Connection: keep-alive, Upgrade).
bool listHas(std::string_view value, std::string_view token)
{
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = std::min(value.find(',', start), value.size());
        if (lower(trimmed(value.substr(start, comma - start))) == token)
            return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

HttpParser::HttpParser(Limits limits)
    : m_limits(limits)
{ }

void HttpParser::reset()
{
    m_state = State::Head;
    m_request = httplib::Request();
    m_scanned = 0;
    m_remaining = 0;
    m_trailerBytes = 0;
    m_expectContinue = false;
    m_keepAlive = true;
}

HttpParser::Result HttpParser::fail(int status, std::string message)
{
    m_state = State::Error;
    m_errorStatus = status;
    m_errorMessage = std::move(message);
    m_keepAlive = false;
    return Result::Failed;
}

HttpParser::Result HttpParser::parse(std::string &input)
{
    if (m_state == State::Error)
        return Result::Failed;
    if (m_state == State::Head) {
        const Result head = parseHead(input);
        if (head != Result::Done)
            return head;
    }
    if (m_state == State::Body) {
        const size_t take = std::min(m_remaining, input.size());
        m_request.body.append(input, 0, take);
        input.erase(0, take);
        m_remaining -= take;
        if (m_remaining > 0)
            return Result::NeedMore;
        return finish();
    }
    if (m_state == State::ChunkSize || m_state == State::ChunkData || m_state == State::Trailers)
        return parseChunked(input);
    return m_state == State::Complete ? Result::Done : Result::NeedMore;
}

HttpParser::Result HttpParser::parseHead(std::string &input)
{
    // Empty lines before a request line are tolerated, as some clients send one after a body.
    if (m_scanned == 0) {
        size_t blank = 0;
        while (input.compare(blank, 2, "\r\n") == 0)
            blank += 2;
        input.erase(0, blank);
    }
    const size_t from = m_scanned >= 3 ? m_scanned - 3 : 0;
    const size_t end = input.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        m_scanned = input.size();
        if (input.size() > m_limits.maxHeadBytes)
            return fail(431, "Request header fields too large.");
        return Result::NeedMore;
    }
    if (end + 4 > m_limits.maxHeadBytes)
        return fail(431, "Request header fields too large.");
    const std::string head = input.substr(0, end + 2);
    input.erase(0, end + 4);
    if (!readHead(head))
        return Result::Failed;
    return m_state == State::Complete ? finish() : Result::Done;
}

bool HttpParser::readHead(std::string_view head)
{
    const auto refuse = [this](int status, std::string message) {
        fail(status, std::move(message));
        return false;
    };
    // Every line ends in CRLF; a CR or LF anywhere else could be read as a line end by someone else.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < head.size()) {
        const size_t crlf = head.find("\r\n", start);
        const std::string_view line = head.substr(start, crlf - start);
        if (line.find_first_of("\r\n") != std::string_view::npos)
            return refuse(400, "Malformed request: stray line break.");
        lines.push_back(line);
        start = crlf + 2;
    }
    if (lines.empty() || lines.size() - 1 > kMaxHeaders)
        return refuse(lines.empty() ? 400 : 431, "Malformed request head.");

    const std::string_view requestLine = lines.front();
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : requestLine.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos || requestLine.find(' ', secondSpace + 1) != std::string_view::npos)
        return refuse(400, "Malformed request line.");
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(secondSpace + 1);
    if (!isToken(method))
        return refuse(400, "Malformed request method.");
    if (target.empty() || target.front() != '/'
        || !std::all_of(target.begin(), target.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
        return refuse(400, "Malformed request target.");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        const bool looksLikeHttp = version.size() == 8 && version.substr(0, 5) == "HTTP/" && std::isdigit(version[5])
            && version[6] == '.' && std::isdigit(version[7]);
        return refuse(looksLikeHttp ? 505 : 400, "Unsupported HTTP version.");
    }

    httplib::Request &request = m_request;
    request.method = std::string(method);
    request.target = std::string(target);
    request.version = std::string(version);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t colon = line.find(':');
        // No folded lines, and no space between a name and its colon.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refuse(400, "Malformed header line.");
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(),
                        [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }))
            return refuse(400, "Malformed header value.");
        request.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
    }

    const bool http10 = version == "HTTP/1.0";
    const std::string connection = lower(request.get_header_value("Connection"));
    m_keepAlive = http10 ? listHas(connection, "keep-alive") : !listHas(connection, "close");
    if (request.get_header_value_count("Host") > 1)
        return refuse(400, "More than one Host header.");

    // Framing: exactly one way to find where the body ends.
    const size_t codings = request.get_header_value_count("Transfer-Encoding");
    const size_t lengths = request.get_header_value_count("Content-Length");
    if (codings > 0 && lengths > 0)
        return refuse(400, "Both Content-Length and Transfer-Encoding were given.");
    if (codings > 0) {
        if (http10 || codings > 1 || lower(request.get_header_value("Transfer-Encoding")) != "chunked")
            return refuse(400, "Only a single \"Transfer-Encoding: chunked\" is accepted.");
        m_state = State::ChunkSize;
    } else if (lengths > 0) {
        uint64_t length = 0;
        for (size_t i = 0; i < lengths; ++i) {
            const std::string value = request.get_header_value("Content-Length", i);
            uint64_t parsed = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
            if (value.empty() || value.size() > 19 || error != std::errc() || end != value.data() + value.size()
                || (i > 0 && parsed != length))
                return refuse(400, "Invalid or conflicting Content-Length.");
            length = parsed;
        }
        if (length > m_limits.maxBodyBytes)
            return refuse(413, "Request body too large.");
        m_remaining = size_t(length);
        m_state = m_remaining > 0 ? State::Body : State::Complete;
    } else {
        m_state = State::Complete; // a request without either has no body
    }

    if (const std::string encoding = lower(request.get_header_value("Content-Encoding"));
        !encoding.empty() && encoding != "identity")
        return refuse(415, "Compressed request bodies are not accepted.");
    if (request.has_header("Expect")) {
        if (lower(request.get_header_value("Expect")) != "100-continue")
            return refuse(417, "Only \"Expect: 100-continue\" is understood.");
        m_expectContinue = !http10 && m_state != State::Complete;
    }
    return true;
}

HttpParser::Result HttpParser::parseChunked(std::string &input)
{
    while (true) {
        if (m_state == State::ChunkSize) {
            const size_t end = input.find("\r\n");
            if (end == std::string::npos) {
                if (input.size() > kMaxChunkLine)
                    return fail(400, "Malformed chunk.");
                return Result::NeedMore;
            }
            const std::string_view line(input.data(), end);
            size_t digits = 0;
            while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits])))
                ++digits;
            // Extensions may follow the size after a ";"; nothing else may.
            const std::string_view rest = trimmed(line.substr(digits));
            if (digits == 0 || end > kMaxChunkLine || (!rest.empty() && rest.front() != ';')
                || line.find_first_of("\r\n") != std::string_view::npos)
                return fail(400, "Malformed chunk size.");
            uint64_t size = 0;
            const auto [last, error] = std::from_chars(line.data(), line.data() + digits, size, 16);
            if (error != std::errc() || size > m_limits.maxBodyBytes - m_request.body.size())
                return fail(413, "Request body too large.");
            input.erase(0, end + 2);
            if (size == 0) {
                m_state = State::Trailers;
                continue;
            }
            m_remaining = size_t(size);
            m_request.body.reserve(m_request.body.size() + m_remaining);
            m_state = State::ChunkData;
        } else if (m_state == State::ChunkData) {
            const size_t take = std::min(m_remaining, input.size());
            m_request.body.append(input, 0, take);
            input.erase(0, take);
            m_remaining -= take;
            if (m_remaining > 0 || input.size() < 2)
                return Result::NeedMore;
            if (input.compare(0, 2, "\r\n") != 0)
                return fail(400, "Malformed chunk.");
            input.erase(0, 2);
            m_state = State::ChunkSize;
        } else { // trailers: header lines that are read and dropped, up to an empty line
            const size_t end = input.find("\r\n");
            if (end == std::string::npos) {
                if (m_trailerBytes + input.size() > kMaxTrailerBytes)
                    return fail(400, "Trailers too large.");
                return Result::NeedMore;
            }
            const std::string_view line(input.data(), end);
            m_trailerBytes += end + 2;
            if (m_trailerBytes > kMaxTrailerBytes || line.find_first_of("\r\n") != std::string_view::npos)
                return fail(400, "Malformed trailers.");
            if (!line.empty()) {
                const size_t colon = line.find(':');
                if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
                    return fail(400, "Malformed trailers.");
            }
            input.erase(0, end + 2);
            if (line.empty())
                return finish();
        }
    }
}

HttpParser::Result HttpParser::finish()
{
    m_state = State::Complete;
    httplib::Request &request = m_request;
    const size_t query = request.target.find('?');
    request.path = httplib::detail::decode_url(request.target.substr(0, query), false);
    if (query != std::string::npos)
        httplib::detail::parse_query_text(request.target.substr(query + 1), request.params);
    // Forms post their fields in the body; they join the query's parameters, as handlers expect.
    if (lower(request.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0)
        httplib::detail::parse_query_text(request.body, request.params);
    return Result::Done;
}
