/*
 * Drives the main board's sysfs and flag files through two primitives: readSysIoFile and
 * writeSysIoFile open the mapped path, do one read or write, close it again and turn every failure
 * into a warning. writeFlag writes a single '1' or '0' byte for the relay, reset and LED lines.
 * readSysNumber reads up to 63 bytes, terminates them and hands them to parseSysNumber; the power
 * check, the fan PWM and fault getters and the chassis temperature all read through it. The LM35
 * divisor and offset are shared static state, set by setLM35Calibration and read on every
 * getChassisTemperature call.
 */
#include "module_if/Translation/A5_GPIO_Control.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const mcszInvalidParameter = "INVALID FUNCTION PARAMETER";
const std::uint64_t mcuResetPulseMsecs = 50;
const std::uint64_t mcuResetRecoveryMsecs = 1000;
const unsigned mcuFanCount = 3;
const unsigned mcuChassisSensorCount = 3;
const unsigned mcuLedCount = 6;

// Every path goes through SystemPaths::mapLocal before it is opened; mode only matters together
// with O_CREAT, as writeSysIoFile passes it.
int openMapped(const char* path, int flags, mode_t mode = 0)
{
    return ::open(platform::SystemPaths::mapLocal(path).constData(), flags, mode);
}
} // namespace

const char* const A5_GPIO_Control::mcszLedSecurityRelay = "/sys/class/leds/module_power_relay/brightness";
const char* const A5_GPIO_Control::mcszLedModuleReset = "/sys/class/leds/module_reset/brightness";
const char* const A5_GPIO_Control::mcszPowerCheck = "/tmp/power_check";
const char* const A5_GPIO_Control::mcszOMBLedOutput[6] = {
    "/sys/class/leds/led_1/brightness", "/sys/class/leds/led_2/brightness", "/sys/class/leds/led_3/brightness",
    "/sys/class/leds/led_4/brightness", "/sys/class/leds/led_5/brightness", "/sys/class/leds/led_6/brightness",
};
const char* const A5_GPIO_Control::mcszChassisTemperature[3] = {
    "/sys/bus/platform/drivers/at91_adc/f8018000.adc/iio:device0/in_voltage4_raw",
    "/sys/bus/platform/drivers/at91_adc/f8018000.adc/iio:device0/in_voltage6_raw",
    "/sys/bus/platform/drivers/at91_adc/f8018000.adc/iio:device0/in_voltage11_raw",
};
const char* const A5_GPIO_Control::mcszFanFault[3] = {"/tmp/fan_1_fault", "/tmp/fan_2_fault", "/tmp/fan_3_fault"};
const char* const A5_GPIO_Control::mcszLedFanSpeed[3] = {
    "/sys/class/pwm/pwmchip0/pwm0/duty_cycle",
    "/sys/class/pwm/pwmchip0/pwm1/duty_cycle",
    "/sys/class/pwm/pwmchip0/pwm2/duty_cycle",
};
const char* const A5_GPIO_Control::gcszOne = "1";
const char* const A5_GPIO_Control::gcszZero = "0";
int A5_GPIO_Control::giLM35Divisor = 20;
int A5_GPIO_Control::giLM35Offset = -5;

bool A5_GPIO_Control::readSysIoFile(const char* path, char* buffer, std::size_t size, int* length)
{
    // Set to -1 first, so the caller sees -1 on every early return, including an empty path or a
    // missing buffer.
    if (length)
        *length = -1;
    if (!path || path[0] == '\0') {
        ConsolePrintOut::printWarning("readSysIoFile( '%s' ) failed\n", mcszInvalidParameter);
        return false;
    }
    const int descriptor = openMapped(path, O_RDONLY);
    if (descriptor == -1) {
        ConsolePrintOut::printWarning("readSysIoFile( '%s' ) failed\n", path);
        return false;
    }
    ssize_t count = 0;
    // Without a buffer, or with size 0, the file is only opened and closed; count stays 0, so the
    // answer is false even though the open worked.
    if (buffer && size > 0) {
        count = ::read(descriptor, buffer, size);
        if (length)
            *length = static_cast<int>(count);
        if (count < 0)
            ConsolePrintOut::printWarning("readSysIoFile( '%s' ) failed\n", path);
    }
    if (::close(descriptor) != 0)
        ConsolePrintOut::printWarning("readSysIoFile( '%s' ) close() failed\n", path);
    // A read of 0 bytes (an empty file) also gives false, but without a warning.
    return count > 0;
}

bool A5_GPIO_Control::writeSysIoFile(const char* path, const char* data, int length)
{
    if (!path || path[0] == '\0') {
        ConsolePrintOut::printWarning("writeSysIoFile( '%s' ) failed\n", mcszInvalidParameter);
        return false;
    }
    const int descriptor = openMapped(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor == -1) {
        ConsolePrintOut::printWarning("writeSysIoFile( '%s' ) failed\n", path);
        return false;
    }
    // A length of 0 still creates or truncates the file, yet the answer is false.
    bool result = length != 0;
    // A short write counts as a failure: both -1 and any count below length compare below length.
    if (length > 0 && data && ::write(descriptor, data, static_cast<std::size_t>(length)) < length) {
        ConsolePrintOut::printWarning("writeSysIoFile( '%s' )\n", path);
        result = false;
    }
    if (::close(descriptor) != 0)
        ConsolePrintOut::printWarning("writeSysIoFile( '%s' ) close() failed\n", path);
    return result;
}

bool A5_GPIO_Control::writeFlag(const char* path, bool on)
{
    // Exactly one byte, '1' or '0', with no line feed.
    return writeSysIoFile(path, on ? gcszOne : gcszZero, 1);
}

bool A5_GPIO_Control::switchSecurityRelay(bool on)
{
    return writeFlag(mcszLedSecurityRelay, on);
}

bool A5_GPIO_Control::parseSysNumber(const char* text, bool skipMinus, unsigned long* number)
{
    // Only the sign is dropped, so "-5" parses as 5; the power check and the fan faults use this
    // and only compare the value against 0.
    if (*text == '-') {
        if (!skipMinus)
            return false;
        ++text;
    }
    unsigned long value = 0;
    // The loop stops at the first line end, so sysfs's "1\n" parses as 1; any other non-digit, a
    // space included, makes the text invalid.
    for (; *text != '\0' && *text != '\r' && *text != '\n'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(*text - '0');
    }
    *number = value;
    return true;
}

bool A5_GPIO_Control::readSysNumber(const char* path, bool skipMinus, unsigned long* number)
{
    char text[64];
    int length = -1;
    // At most 63 bytes are read, which leaves room for the terminator; readSysIoFile is true only
    // when length is at least 1, so text[length] stays inside the array.
    if (!readSysIoFile(path, text, sizeof text - 1, &length))
        return false;
    text[length] = '\0';
    return parseSysNumber(text, skipMinus, number);
}

bool A5_GPIO_Control::readPowerCheck(bool* flag)
{
    unsigned long number = 0;
    if (!readSysNumber(mcszPowerCheck, true, &number))
        return false;
    *flag = number != 0;
    return true;
}

// The reset line is held for 50 ms, then the call waits another 1000 ms after releasing it, so it
// blocks for about 1.05 s.
void A5_GPIO_Control::pulseModuleReset()
{
    const platform::Clock& clock = platform::Clock::instance();
    writeFlag(mcszLedModuleReset, true);
    clock.sleepMs(mcuResetPulseMsecs);
    writeFlag(mcszLedModuleReset, false);
    clock.sleepMs(mcuResetRecoveryMsecs);
}

bool A5_GPIO_Control::turnUARTPowerOnOff(bool on)
{
    // Only logs: no output is switched, and the answer is always true.
    ConsolePrintOut::printInfo("turnUARTPowerOnOff( %s ) [function disabled]\n", on ? "true" : "false");
    return true;
}

bool A5_GPIO_Control::isValidFullScale(unsigned fullScale)
{
    // A fullScale of 0 would divide by zero in the PWM scaling, and above 1000000 the integer step
    // mcuPwmPeriod / fullScale would be 0.
    return fullScale >= 1 && fullScale <= mcuPwmPeriod;
}

bool A5_GPIO_Control::setFanPwm(unsigned fan, unsigned value, unsigned fullScale)
{
    if (fan >= mcuFanCount || !isValidFullScale(fullScale))
        return false;
    // Each unit of value is mcuPwmPeriod / fullScale nanoseconds, truncated, and the result is
    // capped at the period. With fullScale 100 the step is 10000, so value 40 gives 400000 and
    // value 150 gives 1500000, capped to 1000000; with fullScale 3 the step is 333333, so value 3
    // gives 999999.
    const unsigned long long dutyCycle =
        std::min<unsigned long long>(static_cast<unsigned long long>(value) * (mcuPwmPeriod / fullScale), mcuPwmPeriod);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(dutyCycle));
    return writeSysIoFile(mcszLedFanSpeed[fan], text, length);
}

int A5_GPIO_Control::getFanPwm(unsigned fan, unsigned fullScale)
{
    unsigned long dutyCycle = 0;
    if (fan >= mcuFanCount || !isValidFullScale(fullScale) || !readSysNumber(mcszLedFanSpeed[fan], false, &dutyCycle))
        return -1;
    // Undoes the scaling with truncation: 400000 / 10000 gives 40 for fullScale 100. A duty cycle
    // written with another scale reads back rounded down.
    return static_cast<int>(dutyCycle / (mcuPwmPeriod / fullScale));
}

bool A5_GPIO_Control::getFanFault(unsigned fan)
{
    unsigned long number = 0;
    // An unknown fan or an unreadable flag file counts as a fault.
    if (fan >= mcuFanCount || !readSysNumber(mcszFanFault[fan], true, &number))
        return true;
    return number != 0;
}

void A5_GPIO_Control::setLM35Calibration(int divisor, int offset)
{
    // Neither value is checked here; getChassisTemperature refuses a divisor of 0 or less.
    giLM35Divisor = divisor;
    giLM35Offset = offset;
}

int A5_GPIO_Control::getChassisTemperature(unsigned sensor)
{
    unsigned long raw = 0;
    // A divisor of 0 or less would give no temperature, only a fault.
    if (sensor >= mcuChassisSensorCount || giLM35Divisor <= 0 ||
        !readSysNumber(mcszChassisTemperature[sensor], false, &raw))
        return -1;
    // The raw count is divided with rounding, then the offset is added. With the defaults 20 and
    // -5, raw 500 gives (500 + 10) / 20 - 5 = 20 degrees, raw 90 gives 5 - 5 = 0, and raw 80 gives
    // 4 - 5 = -1.
    const long long degrees =
        (static_cast<long long>(raw) + giLM35Divisor / 2) / giLM35Divisor + static_cast<long long>(giLM35Offset);
    // Any negative result comes back as -1, the same as a read failure, so 0 is the lowest
    // reading; values above INT_MAX are capped.
    return degrees < 0 ? -1 : static_cast<int>(std::min<long long>(degrees, 0x7FFFFFFF));
}

bool A5_GPIO_Control::setOmbLed(unsigned led, bool on)
{
    // The LEDs are numbered 0 to 5, matching mcszOMBLedOutput.
    if (led >= mcuLedCount)
        return false;
    return writeFlag(mcszOMBLedOutput[led], on);
}
