#pragma once

#include <QString>

// What the simulator's request handling and its replies share of the meter's protocol.
namespace MeterProtocol {

inline const QString kLoginPath = QStringLiteral("/login");
inline const QString kConfigPath = QStringLiteral("/getConfiguration");
inline const QString kDataPath = QStringLiteral("/getData");

// Values are sent with two decimals, as the meter does.
inline QString number(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace MeterProtocol
