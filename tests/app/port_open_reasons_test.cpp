// The serial port object's open failures on real devices: a device that does not exist and
// one another port object already holds give different reasons, each naming the device.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "tkvcom.h"

namespace {

const QString kOpenError = QStringLiteral("  Внимание: ошибка при попытке открыть порт связи ");

}  // namespace

TEST(PortOpenReasons, AMissingDeviceAndABusyOneAreToldApart) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString line = QString::fromLocal8Bit(::ptsname(master));
    {
        app::TKVCOM first([](std::span<const std::uint8_t>) {}, [] { return std::vector<std::uint8_t>{}; });
        EXPECT_FALSE(first.open(QStringLiteral("/dev/no-such-press-line"), QStringLiteral("COM3")));
        EXPECT_EQ(first.statusText(), kOpenError + QStringLiteral("COM3   \nУстройство /dev/no-such-press-line: не "
                                                                  "найдено (нет такого порта в системе)."));

        ASSERT_TRUE(first.open(line, QStringLiteral("COM1"))) << first.statusText().toStdString();
        app::TKVCOM second([](std::span<const std::uint8_t>) {}, [] { return std::vector<std::uint8_t>{}; });
        EXPECT_FALSE(second.open(line, QStringLiteral("COM2")));
        EXPECT_EQ(second.statusText(),
                  kOpenError + QStringLiteral("COM2   \nУстройство ") + line + QStringLiteral(": занято другой программой."));
    }
    ::close(master);
}
