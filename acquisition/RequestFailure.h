#pragma once

#include <QString>

// A request to a meter that brought no reply, or an HTTP status other than 200: why, from its
// network error (QNetworkReply::NetworkError) and HTTP status, in words. One table says it
// for the Device, whose log and lights tell a meter that keeps failing, and for the
// add-device operation, which tells how its one try ended.
class RequestFailure
{
public:
    enum Kind {
        HttpStatus,
        ConnectionRefused,
        HostNotFound,
        ContentNotFound,
        ClosedWithoutAnswer,
        OtherError
    };

    // httpStatus 0: none was read.
    RequestFailure(int networkError, int httpStatus);
    static bool isFailure(int networkError, int httpStatus)
    {
        return networkError != 0 || (httpStatus != 0 && httpStatus != 200);
    }

    Kind kind() const { return m_kind; }
    // The meter keeps failing so, at address ("http://host:port").
    QString describe(const QString &address) const;
    // One try ended so; empty when asking again may bring an answer.
    QString describeTry() const;

private:
    Kind m_kind;
    int m_networkError;
    int m_httpStatus;
};
