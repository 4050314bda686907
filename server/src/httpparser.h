#pragma once

#include <httplib.h>
#include <string>

// Reads HTTP/1.1 requests out of a connection's bytes, one at a time. What two parties could read two ways
// is refused rather than guessed at: both Content-Length and Transfer-Encoding, differing lengths, any
// transfer coding other than a plain "chunked", folded or malformed header lines, bare CR or LF. A body of
// any framing is refused with 413 as soon as it announces or reaches more than the limit, before it is read.
class HttpParser
{
public:
    struct Limits
    {
        size_t maxHeadBytes = 64 * 1024;
        size_t maxBodyBytes = 1 << 20;
    };

    enum class Result
    {
        NeedMore, // feed more bytes
        Done, // request() holds a complete request; the bytes after it stay in the input
        Failed, // errorStatus() and errorMessage() say why; the connection must close
    };

    explicit HttpParser(Limits limits);

    // Consumes what it can from the front of `input`.
    Result parse(std::string &input);
    // Forgets the request read so far, for the next one on the same connection.
    void reset();

    // True once the head of the current request has been read.
    [[nodiscard]] bool headDone() const { return m_state != State::Head; }
    // The client waits for "100 Continue" before sending the body it announced.
    [[nodiscard]] bool expectsContinue() const { return m_expectContinue; }
    [[nodiscard]] bool keepAlive() const { return m_keepAlive; }
    [[nodiscard]] httplib::Request &request() { return m_request; }
    [[nodiscard]] int errorStatus() const { return m_errorStatus; }
    [[nodiscard]] const std::string &errorMessage() const { return m_errorMessage; }

private:
    enum class State
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        Trailers,
        Complete,
        Error,
    };

    Result fail(int status, std::string message);
    Result parseHead(std::string &input);
    bool readHead(std::string_view head);
    Result parseChunked(std::string &input);
    Result finish();

    Limits m_limits;
    State m_state = State::Head;
    httplib::Request m_request;
    size_t m_scanned = 0; // bytes of the head already searched for its end
    size_t m_remaining = 0; // body or chunk bytes still to come
    size_t m_trailerBytes = 0;
    bool m_expectContinue = false;
    bool m_keepAlive = true;
    int m_errorStatus = 0;
    std::string m_errorMessage;
};
