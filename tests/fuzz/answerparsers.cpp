// One fuzz target for the client's readers of server answers: the first byte picks the reader, the rest is
// the body as it came off the wire. Built with clang's libFuzzer when available, and always as a replay
// driver (replaymain.cpp) that runs the committed corpus under ctest.
#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "core/aiservice.h"
#include "core/apperror.h"
#include "core/http.h"
#include "core/json.h"
#include "core/ownkey.h"
#include "core/updatechecker.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

enum Reader : std::uint8_t {
    ListPage,
    QueryResult,
    DocumentFields,
    OpenAiAnswer,
    AnthropicAnswer,
    GeminiAnswer,
    UpdateFeed,
    ErrorMessage,
    StoredUser,
    HostedRun,
    TokenAnswer,
    ReaderCount,
};

void read(Reader reader, const QByteArray &body)
{
    const std::optional<QJsonValue> json = HTTP::decode(body);
    const QJsonObject object = Json::objectOrEmpty(json);
    switch (reader) {
    case ListPage:
        (void)Firestore::documentsOf(Json::array(object, u"documents").value_or(QJsonArray{}), false);
        break;
    case QueryResult:
        (void)Firestore::documentsOf(json && json->isArray() ? json->toArray() : QJsonArray{}, true);
        break;
    case DocumentFields:
        (void)Firestore::decodeFields(Json::object(object, u"fields").value_or(QJsonObject{}));
        break;
    case OpenAiAnswer:
        (void)OwnKey::parseAnswer(Provider::OpenAI, object);
        break;
    case AnthropicAnswer:
        (void)OwnKey::parseAnswer(Provider::Anthropic, object);
        break;
    case GeminiAnswer:
        (void)OwnKey::parseAnswer(Provider::Gemini, object);
        break;
    case UpdateFeed:
        (void)UpdateChecker::readFeed(200, json, QStringLiteral("1.0.0"));
        break;
    case ErrorMessage:
        (void)HTTP::errorMessage(json);
        break;
    case StoredUser:
        (void)AuthUser::fromJson(body);
        break;
    case HostedRun:
        (void)AIService::readHostedRun(object);
        break;
    case TokenAnswer:
        (void)QDateTime::currentDateTimeUtc().addSecs(AuthService::tokenLifetime(object, u"expires_in"));
        break;
    case ReaderCount:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto reader = Reader(data[0] % ReaderCount);
    try {
        read(reader, QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    } catch (const AppError &) {
        // Refusing an answer in the user's words is the expected outcome for most inputs.
    }
    return 0;
}
