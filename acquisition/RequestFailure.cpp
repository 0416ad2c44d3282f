/*
 * Turns a failed request's Qt network error and HTTP status into one of six kinds, then into words
 * from one table. describe fills the kind's ongoing text with the address and a code, and
 * describeTry returns its one-try text. The kind is fixed in the constructor, so the two texts
 * always agree on it.
 */
#include "RequestFailure.h"

#include <QNetworkReply>

namespace {

struct FailureWords
{
    RequestFailure::Kind kind;
    // %1 the address, %2 the HTTP status or the network error.
    const char *ongoing;
    const char *oneTry;
};

// clang-format off
constexpr FailureWords kWords[] = {
    {RequestFailure::HttpStatus, "the meter at %1 answers HTTP %2 instead of 200", ""},
    {RequestFailure::ConnectionRefused,
     "the meter at %1 refuses the connection (nothing listens there)",
     "the connection was refused"},
    {RequestFailure::HostNotFound, "the meter's address %1 is not found (host not found)",
     "the address was not found"},
    {RequestFailure::ContentNotFound, "the request to the meter at %1 fails (network error %2)",
     "the meter's configuration was not found there"},
    {RequestFailure::ClosedWithoutAnswer,
     "the meter at %1 closes the connection without an answer", ""},
    {RequestFailure::OtherError, "the request to the meter at %1 fails (network error %2)", ""},
};
// clang-format on

const FailureWords &wordsOf(RequestFailure::Kind kind)
{
    for (const FailureWords &words : kWords)
        if (words.kind == kind)
            return words;
    // Every kind has a row in kWords, so only a value outside the enum gets here; the rows follow
    // the enum's order, so this index is the OtherError row.
    return kWords[RequestFailure::OtherError];
}

RequestFailure::Kind kindOf(int networkError, int httpStatus)
{
    // A status other than 200 wins over the network error: a reply with status 404 and
    // ContentNotFoundError is told as HttpStatus with 404.
    if (httpStatus != 0 && httpStatus != 200)
        return RequestFailure::HttpStatus;
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
        return RequestFailure::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return RequestFailure::HostNotFound;
    case QNetworkReply::ContentNotFoundError:
        return RequestFailure::ContentNotFound;
    case QNetworkReply::RemoteHostClosedError:
        return RequestFailure::ClosedWithoutAnswer;
    default:
        return RequestFailure::OtherError;
    }
}

} // namespace

RequestFailure::RequestFailure(int networkError, int httpStatus)
    : m_kind(kindOf(networkError, httpStatus)), m_networkError(networkError),
      m_httpStatus(httpStatus)
{
}

QString RequestFailure::describe(const QString &address) const
{
    const QString text = QString::fromLatin1(wordsOf(m_kind).ongoing);
    const int code = m_kind == HttpStatus ? m_httpStatus : m_networkError;
    // Only texts with %2 get the code, which is the HTTP status for HttpStatus and the network
    // error otherwise; ConnectionRefused's text has %1 alone and gets just the address.
    return text.contains(QLatin1String("%2")) ? text.arg(address, QString::number(code))
                                              : text.arg(address);
}

QString RequestFailure::describeTry() const
{
    return QString::fromLatin1(wordsOf(m_kind).oneTry);
}
